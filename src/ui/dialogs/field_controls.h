#pragma once
// A checksum field and a counter field as the dialogs show them, each in three controls: a
// list whose first item "无" means no field (the algorithm, or the width), an edit (the range
// "FROM:TO", or the offset) and the byte order. Read by the parsers the command line uses.

#include "engine/message_fields.h"

#include <optional>

class QComboBox;
class QLineEdit;
class QObject;

namespace tembrel {

class FieldReader;

struct ChecksumControls {
    QComboBox* algorithm;
    QLineEdit* range;
    QComboBox* order;
};

struct CounterControls {
    QComboBox* width;
    QLineEdit* offset;
    QComboBox* order;
};

void LoadChecksum(const ChecksumControls& controls, const std::optional<ChecksumField>& field);
// Nothing for "无", and after a failure (reported through `reader`).
std::optional<ChecksumField> ReadChecksum(FieldReader& reader, const ChecksumControls& controls);
// A newly chosen algorithm brings its usual byte order; the user may still change it.
void FollowUsualOrder(const ChecksumControls& controls, QObject* context);

void LoadCounter(const CounterControls& controls, const std::optional<CounterField>& field);
std::optional<CounterField> ReadCounter(FieldReader& reader, const CounterControls& controls);

} // namespace tembrel
