#pragma once
// The one home of the conversion between the widgets' Unicode and the display's code page
// (GBK, code page 936). User-interface thread only: the codec objects are shared.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tembrel {

// Characters GBK cannot hold become "?".
QByteArray ToGbk(const QString& text);
// Bytes that are not GBK become U+FFFD.
QString FromGbk(QByteArrayView bytes);

// Text of a multi-line edit for the engine: every line break becomes CRLF, as the system
// always wrote them.
QString WithCrlfLineBreaks(const QString& text);
// The reverse, for showing stored text in a multi-line edit: every line break becomes LF.
QString WithLfLineBreaks(const QString& text);

} // namespace tembrel
