// The display pump's work per record (FormatDisplayText) and the cost of turning a message
// text into a send record (FillSendRecord), for the largest payloads.

#include "engine/display_formatter.h"
#include "engine/send_schedule.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <ctime>
#include <string>

namespace tembrel {
namespace {

MessageRecord FullRecord()
{
    MessageRecord record;
    // The payload is filled to the largest size, cycling through the letters: byte 0 is 'A', byte
    // 26 'A' again, byte 27 'B'.
    record.length = static_cast<std::uint16_t>(MaxPayload);
    for (std::size_t i = 0; i < MaxPayload; ++i)
        record.payload[i] = static_cast<std::uint8_t>('A' + i % 26);
    record.sender.sin_addr.s_addr = htonl(0xC0A80117); // 192.168.1.23
    return record;
}

std::tm Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

void Format(benchmark::State& state, const DisplaySettings& settings)
{
    const MessageRecord record = FullRecord();
    const ComparisonWords words = ComparisonWords::FromStringTable();
    const FormatFlags flags;
    // Local time is taken once, outside the loop, so the timing covers formatting only.
    const std::tm now = Now();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatDisplayText(record, settings, flags, words, now));
    state.SetItemsProcessed(state.iterations());
    // Bytes are counted as payload bytes, so the reported rate is payload throughput.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(record.length));
}

void FormatHex1600(benchmark::State& state) { Format(state, DisplaySettings{}); }

void FormatAscii1600(benchmark::State& state)
{
    DisplaySettings settings;
    settings.format = TextFormat::Ascii;
    Format(state, settings);
}

void FormatHex1600WithSenderAndTime(benchmark::State& state)
{
    DisplaySettings settings;
    settings.showSender = 1;
    settings.showTime = 1;
    Format(state, settings);
}

void FormatFilteredOut(benchmark::State& state)
{
    DisplaySettings settings;
    settings.rule1Enabled = 1; // show only 8-byte messages: a 1600-byte one is dropped
    Format(state, settings);
}

void Fill(benchmark::State& state, TextFormat format, const std::string& text)
{
    // One record is reused across iterations, so each fill overwrites the last.
    MessageRecord record;
    for (auto _ : state) {
        FillSendRecord(record, 1, format, text);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
    // Bytes here are counted as characters of the message text, not as bytes of the resulting
    // record.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

void FillHexText1600(benchmark::State& state)
{
    std::string text;
    // Grows by two characters at a time, so the text ends at MaxPayload characters, or one more if
    // MaxPayload is odd.
    while (text.size() < MaxPayload)
        text += "A5";
    Fill(state, TextFormat::Hex, text);
}

void FillAscii1600(benchmark::State& state) { Fill(state, TextFormat::Ascii, std::string(MaxPayload, 'x')); }

// Registers each function with Google Benchmark under its own name.
BENCHMARK(FormatHex1600);
BENCHMARK(FormatAscii1600);
BENCHMARK(FormatHex1600WithSenderAndTime);
BENCHMARK(FormatFilteredOut);
BENCHMARK(FillHexText1600);
BENCHMARK(FillAscii1600);

} // namespace
} // namespace tembrel
