#pragma once
// How one port shows its records: format, extra information and the three filter rules.
// The rule actions and comparisons are the texts the user chose (UTF-8); the formatter
// decides by comparing them with the words of the string table.

#include "engine/port_settings.h"

#include <string>

namespace tembrel {

struct DisplaySettings {
    int noDisplayLimit = 0;
    int hideSerialMarks = 0;
    int hideSerialSent = 0;
    int showSender = 0;
    int showTime = 0;
    TextFormat format = TextFormat::Hex;
    int rule1Enabled = 0;
    int rule2Enabled = 0;
    int rule3Enabled = 0;
    std::string rule1Action = "显示";
    std::string rule2Action = "显示";
    std::string rule3Action = "显示";
    std::string rule1Comparison = "等于";
    std::string rule2Comparison = "等于";
    int rule1Length = 8;
    int rule2Length = 8;
    int rule3Index = 8;
    int rule3Value = 8;
    PortKind portKind = PortKind::UdpReceive;
    // Every message, one batch per display pace through a large buffer, with the arrival
    // time to the millisecond; off: at most one message per display pace, as always.
    int showAllMessages = 0;
};

} // namespace tembrel
