/*
 * Checks FailureReason against a table. For the serial open-failed and line-lost strings, EBUSY
 * gives the program's own busy-line text. Other errors give the system's strerror text, and error
 * 0 gives an empty string.
 */
#include "engine/failure_reason.h"

#include "res/string_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tembrel {
namespace {

TEST(FailureReason, OwnWordsOnlyWhereTheSystemsWouldMislead)
{
    const std::string busy(LoadResourceString(ids::IDS_SERIAL_LINE_BUSY));
    // An empty busy text could not be told apart from the empty result expected for error 0.
    ASSERT_FALSE(busy.empty());
    struct Row {
        int stringId;
        int osError;
        std::string expected;
    };
    const Row rows[] = {
        {ids::IDS_SERIAL_OPEN_FAILED, EBUSY, busy},
        {ids::IDS_SERIAL_LINE_LOST, EBUSY, busy},
        {ids::IDS_SERIAL_OPEN_FAILED, ENOENT, std::strerror(ENOENT)},
        {ids::IDS_SERIAL_LINE_LOST, EIO, std::strerror(EIO)},
        {ids::IDS_RECEIVE_SOCKET_FAILED, EBUSY, std::strerror(EBUSY)}, // not a serial line
        {ids::IDS_SERIAL_OPEN_FAILED, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.stringId) + " " + std::to_string(row.osError));
        EXPECT_EQ(FailureReason(row.stringId, row.osError), row.expected);
    }
}

} // namespace
} // namespace tembrel
