#pragma once
// Turns one record into the text its port shows, after the pause and the filter rules.
// Pure: the caller supplies the settings snapshot, the view's flags and the local time.

#include "engine/display_settings.h"
#include "engine/message_record.h"

#include <ctime>
#include <optional>
#include <string>

namespace tembrel {

enum class Comparison : int { Equal = 0, Greater = 1, Less = 2 };

// One length rule: the condition (length compared with limit), negated when !show.
bool RuleMatches(bool show, Comparison comparison, int length, int limit);

// The words rule texts are compared with, from the string table.
struct ComparisonWords {
    std::string show;    // "显示"
    std::string equal;   // "等于"
    std::string greater; // "大于"
    static ComparisonWords FromStringTable();
};

struct FormatFlags {
    bool paused = false;
    bool separateSent = false;
    PortKind portKind = PortKind::UdpReceive;
    // Another line came after the continued message's line: the continuation starts a new
    // line of its own, as received data, instead of joining that other line.
    bool continuationOnNewLine = false;
    bool arrivalTimeInMilliseconds = false; // the record's own time, to the ms, instead of `now`
};

enum class DisplayTarget { View, Separated };

struct FormattedRecord {
    std::string text;
    DisplayTarget target = DisplayTarget::View;
};

// The text to append for `record`, or nothing when the pause or a rule keeps it off the
// display. The rules judge a message by its first piece: a continuation record passes them,
// and whether it belongs on the display is its caller's to decide. `now` is the local time
// the record is formatted at.
std::optional<FormattedRecord> FormatDisplayText(const MessageRecord& record,
                                                 const DisplaySettings& settings,
                                                 const FormatFlags& flags,
                                                 const ComparisonWords& words,
                                                 const std::tm& now);

// One line of a text log: `record` in the display's format (payload format, sender, serial
// direction marks, the notice of bytes a line did not take) with its arrival time to the
// millisecond, whatever the pause and the filter rules say, ending in CRLF. A serial piece is
// a line of its own.
std::string FormatLogLine(const MessageRecord& record, const DisplaySettings& settings, PortKind kind);

} // namespace tembrel
