// The display's GBK stream converted chunk by chunk: the pieces the end-to-end tests cannot
// place, a character split between two appends and one left unfinished at the end.

#include "cli/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tembrel::cli {
namespace {

struct ChunkCase {
    const char* name;
    std::vector<std::string> chunks;
    std::string expected; // UTF-8, after Finish()
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class GbkChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(GbkChunks, ConvertToUtf8AsOneStream)
{
    auto converter = GbkToTerminal::Open("UTF-8");
    ASSERT_TRUE(converter);
    std::string out;
    for (const std::string& chunk : GetParam().chunks)
        out += converter->Convert(chunk);
    out += converter->Finish();
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GbkChunks,
    ::testing::Values(ChunkCase{"Whole", {"\xd6\xd0\xce\xc4"}, "中文"},
                      ChunkCase{"SplitCharacter", {"a\xd6", "\xd0" "b"}, "a中b"},
                      ChunkCase{"SplitThenLineBreak", {"\xd6", "\r\n"}, "\xef\xbf\xbd\r\n"},
                      ChunkCase{"UnfinishedAtTheEnd", {"x\xce"}, "x\xef\xbf\xbd"},
                      ChunkCase{"EmptyChunks", {"", "\xd6", "", "\xd0", ""}, "中"},
                      ChunkCase{"UndefinedPairIsOneReplacement", {"\xa2\xa0" "z"}, "\xef\xbf\xbdz"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tembrel::cli
