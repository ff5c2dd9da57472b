/*
 * Converts checksum and counter fields between optional values and three dialog controls each.
 * Loading writes indexes and text directly. Reading rebuilds the spec string the command-line
 * parsers take (the algorithm name, an optional "FROM:TO" range, then ":le" or ":be"), so the
 * dialog accepts exactly what ParseChecksumField and ParseCounterField accept. Parse failures are
 * reported through the shared FieldReader, and item 0 of each list stands for no field.
 */
#include "ui/dialogs/field_controls.h"

#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/gbk_text.h"
#include "ui/dialogs/data_exchange.h"

#include <QComboBox>
#include <QLineEdit>

#include <iterator>
#include <string>

namespace tembrel {
namespace {

// Index of the "无" item, which means no field.
constexpr int kNoField = 0;
// Width list index to byte width; entry 0 stands for "无". For example, list index 3 gives a 4-byte
// counter.
constexpr int kFieldWidths[] = {0, 1, 2, 4};

// Wraps the parser's reason string in the general bad-field message.
QString Why(int stringId) { return ResourceString(ids::IDS_FIELD_BAD).arg(ResourceString(stringId)); }

std::string OrderSuffix(const QComboBox* order)
{
    // Any index other than Little, including -1 for no selection, gives ":be".
    return ReadComboIndex(order) == static_cast<int>(ByteOrder::Little) ? ":le" : ":be";
}

} // namespace

void LoadChecksum(const ChecksumControls& controls, const std::optional<ChecksumField>& field)
{
    const ChecksumField shown = field.value_or(ChecksumField{});
    // Item i+1 shows enum value i, one past "无". Read maps back through
    // AllChecksumAlgorithms[algorithm - 1], so both agree only while that array lists algorithms
    // in enum order.
    WriteComboIndex(controls.algorithm, field ? static_cast<int>(shown.algorithm) + 1 : kNoField);
    // The whole message, the usual case, shows as an empty range.
    controls.range->setText(shown.from == 0 && shown.to == -1 ? QString()
                                                              : QStringLiteral("%1:%2").arg(shown.from).arg(shown.to));
    WriteComboIndex(controls.order, static_cast<int>(shown.order));
}

std::optional<ChecksumField> ReadChecksum(FieldReader& reader, const ChecksumControls& controls)
{
    const int algorithm = ReadComboIndex(controls.algorithm);
    // After an earlier failure nothing is parsed, so only the first error reaches the user.
    if (algorithm <= kNoField || !reader.Ok())
        return std::nullopt;
    std::string spec(ChecksumName(AllChecksumAlgorithms[algorithm - 1]));
    // The range is trimmed and converted to GBK. A range "2:5" with Little order builds
    // "NAME:2:5:le", where NAME is the algorithm's name.
    const std::string range = ToGbk(controls.range->text().trimmed()).toStdString();
    if (!range.empty())
        spec += ":" + range;
    const auto parsed = ParseChecksumField(spec + OrderSuffix(controls.order));
    if (const auto* failure = std::get_if<ParseFailure>(&parsed)) {
        // Require with false always fails. The message is attached to the range edit even when the
        // fault lies in another part of the spec.
        reader.Require(controls.range, false, Why(failure->stringId));
        return std::nullopt;
    }
    return std::get<ChecksumField>(parsed);
}

void FollowUsualOrder(const ChecksumControls& controls, QObject* context)
{
    // activated fires only when the user picks an item, so Load's setCurrentIndex never overrides
    // a stored byte order.
    QObject::connect(controls.algorithm, &QComboBox::activated, context, [controls](int index) {
        if (index <= kNoField)
            return;
        // Parsing the bare name yields the algorithm's default field, whose order is copied to the
        // order list.
        const auto parsed = ParseChecksumField(ChecksumName(AllChecksumAlgorithms[index - 1]));
        if (const auto* field = std::get_if<ChecksumField>(&parsed))
            WriteComboIndex(controls.order, static_cast<int>(field->order));
    });
}

void LoadCounter(const CounterControls& controls, const std::optional<CounterField>& field)
{
    const CounterField shown = field.value_or(CounterField{});
    int widthIndex = kNoField;
    // The loop starts past the placeholder. With no field, or a width missing from the table, the
    // list shows "无".
    for (int i = 1; field && i < static_cast<int>(std::size(kFieldWidths)); ++i)
        if (kFieldWidths[i] == shown.width)
            widthIndex = i;
    WriteComboIndex(controls.width, widthIndex);
    WriteInt(controls.offset, shown.offset);
    WriteComboIndex(controls.order, static_cast<int>(shown.order));
}

std::optional<CounterField> ReadCounter(FieldReader& reader, const CounterControls& controls)
{
    const int width = ReadComboIndex(controls.width);
    if (width <= kNoField || !reader.Ok())
        return std::nullopt;
    int offset = 0;
    // A non-integer offset fails with the integer message. Offset 6 with width index 2 and Big
    // order builds "6:2:be".
    reader.Int(controls.offset, offset);
    if (!reader.Ok())
        return std::nullopt;
    const auto parsed = ParseCounterField(std::to_string(offset) + ":" + std::to_string(kFieldWidths[width]) +
                                          OrderSuffix(controls.order));
    if (const auto* failure = std::get_if<ParseFailure>(&parsed)) {
        reader.Require(controls.offset, false, Why(failure->stringId));
        return std::nullopt;
    }
    return std::get<CounterField>(parsed);
}

} // namespace tembrel
