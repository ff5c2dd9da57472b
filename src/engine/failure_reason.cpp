/*
 * Turns an errno value into the reason text shown with a failure message, using the program's own
 * wording for EBUSY on a serial failure, else the system's text.
 */
#include "engine/failure_reason.h"

#include "res/string_table.h"

#include <cerrno>
#include <cstring>

namespace tembrel {
namespace {

bool IsSerialFailure(int stringId)
{
    return stringId == ids::IDS_SERIAL_OPEN_FAILED || stringId == ids::IDS_SERIAL_LINE_LOST;
}

} // namespace

std::string FailureReason(int stringId, int osError)
{
    if (osError == 0)
        return {};
    if (osError == EBUSY && IsSerialFailure(stringId))
        return std::string(LoadResourceString(ids::IDS_SERIAL_LINE_BUSY));
    char buffer[256];
    return strerror_r(osError, buffer, sizeof buffer); // GNU: may return a static text
}

} // namespace tembrel
