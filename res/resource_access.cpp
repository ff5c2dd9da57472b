#include "res/resource_access.h"

#include "res/string_table.h"

namespace tembrel {

QString ResourceString(int id)
{
    const std::string_view text = LoadResourceString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace tembrel
