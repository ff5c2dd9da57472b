/*
 * Converts between QString and GBK bytes through one static encoder and one static decoder, and
 * unifies line breaks to LF or CRLF.
 */
#include "ui/controls/gbk_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tembrel {
namespace {

// Reused: creating an ICU converter per call costs far more than the conversion.
QStringEncoder& Encoder()
{
    // Stateless: each call converts on its own, carrying no partial sequence over from the call
    // before.
    static QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

QStringDecoder& Decoder()
{
    static QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder;
}

} // namespace

QByteArray ToGbk(const QString& text)
{
    return QByteArray(Encoder().encode(text));
}

QString FromGbk(QByteArrayView bytes)
{
    return QString(Decoder().decode(bytes));
}

QString WithLfLineBreaks(const QString& text)
{
    QString unified = text;
    // CRLF is replaced first so it becomes one LF, not two. Example: "a\r\nb\rc" becomes
    // "a\nb\nc".
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified;
}

QString WithCrlfLineBreaks(const QString& text)
{
    // Unifying to LF first keeps an existing CRLF from turning into CR CR LF.
    return WithLfLineBreaks(text).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace tembrel
