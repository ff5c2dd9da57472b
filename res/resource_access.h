#pragma once
// Qt access to the resource script.

#include <QString>

namespace tembrel {

// String `id` of the string table; empty when there is none.
QString ResourceString(int id);

} // namespace tembrel
