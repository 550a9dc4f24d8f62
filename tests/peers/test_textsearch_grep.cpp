// The text searches against GNU grep: every match of a pattern in a small UTF-8 fixture, with and
// without case and as whole words, must be the byte offsets that `grep -abo -F` reports.
#include "foundation/textsearch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "platform/win16/codepage.h"

namespace {

// Grep and ReadFixture both open this path, so their byte offsets refer to the same data. It goes
// into a single-quoted shell argument and must not contain a single quote.
const std::string Fixture = std::string(KV_TEST_DATA) + "/foundation/textsearch.txt";

// Runs grep through the shell and keeps the number that -b puts before each match that -o prints.
// No match gives an empty set, and so does a pipe that fails to open.
std::set<long> GrepOffsets(const std::string& pattern, const std::string& flags)
{
    // The UTF-8 locale makes grep fold case and judge word edges by character, while -b still
    // counts bytes.
    const std::string cmd = "LC_ALL=C.UTF-8 grep -abo -F " + flags + " -e '" + pattern + "' '" +
                            Fixture + "'";
    std::set<long> offsets;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe)
        return offsets;
    char line[512];
    // strtol stops at the colon, so "17:cat" yields 17. The patterns are short enough for each
    // output line to fit the buffer.
    while (std::fgets(line, sizeof line, pipe))
        offsets.insert(std::strtol(line, nullptr, 10));
    ::pclose(pipe);
    return offsets;
}

std::string ReadFixture()
{
    // Binary mode keeps every byte, so string indexes equal grep's offsets.
    std::ifstream in(Fixture, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every match, walking forward from each hit one byte on.
template <typename Find>
std::set<long> AllForward(const std::string& text, Find&& find)
{
    std::set<long> out;
    // A negative result ends the walk. A hit on the last byte makes the next start equal
    // text.size(), which the search must accept.
    for (long q = find(0); q >= 0; q = find(static_cast<std::size_t>(q) + 1))
        out.insert(q);
    return out;
}

// Every match, walking backward from the end, one byte before each hit.
template <typename Find>
std::set<long> AllBackward(const std::string& text, Find&& find)
{
    std::set<long> out;
    // A hit at 0 ends the walk here, because subtracting 1 from an unsigned zero would wrap to a
    // huge start.
    for (long q = find(text.size()); q >= 0; q = q == 0 ? -1 : find(static_cast<std::size_t>(q) - 1))
        out.insert(q);
    return out;
}

// None of these overlaps itself, so grep's matches are all the matches.
const char* const Patterns[] = {"cat", "CAT", "ärger", "Ärger", "σοφια", "привет", "ПРИВЕТ",
                                "straße", "naïve", "at", "ü", "e"};

} // namespace

TEST(TextSearchGrep, ForwardAndBackwardAgreeWithGrep)
{
    const std::string text = ReadFixture();
    // With an empty text, both sides could report no matches and agree without testing anything.
    ASSERT_FALSE(text.empty());
    for (const char* pat : Patterns) {
        const std::string exact = pat;
        std::string lower = exact;
        // The case-blind searches get the pattern already lowered, while grep gets it as written
        // and folds it itself.
        AnsiLowerBuff(lower.data(), static_cast<UINT>(lower.size()));
        const auto* t = text.data();
        const std::size_t n = text.size();
        SCOPED_TRACE(exact);
        {
            SCOPED_TRACE("case");
            const auto expect = GrepOffsets(exact, "");
            EXPECT_EQ(AllForward(text, [&](std::size_t s) { return FindTextCase(t, exact.data(), n, exact.size(), s); }), expect);
            EXPECT_EQ(AllBackward(text, [&](std::size_t s) { return FindTextBackCase(t, exact.data(), n, exact.size(), s); }), expect);
        }
        {
            SCOPED_TRACE("-i");
            const auto expect = GrepOffsets(exact, "-i");
            EXPECT_EQ(AllForward(text, [&](std::size_t s) { return FindText(t, lower.data(), n, lower.size(), s, true); }), expect);
            EXPECT_EQ(AllBackward(text, [&](std::size_t s) { return FindTextBack(t, lower.data(), n, lower.size(), s, true); }), expect);
        }
        {
            SCOPED_TRACE("-w");
            const auto expect = GrepOffsets(exact, "-w");
            // "at" inside "cat" counts in the plain search but not here, since a letter precedes
            // it.
            EXPECT_EQ(AllForward(text, [&](std::size_t s) { return FindWordCase(t, exact.data(), n, exact.size(), s); }), expect);
            EXPECT_EQ(AllBackward(text, [&](std::size_t s) { return FindWordBackCase(t, exact.data(), n, exact.size(), s); }), expect);
        }
        {
            SCOPED_TRACE("-i -w");
            const auto expect = GrepOffsets(exact, "-i -w");
            EXPECT_EQ(AllForward(text, [&](std::size_t s) { return FindWord(t, lower.data(), n, lower.size(), s, true); }), expect);
            EXPECT_EQ(AllBackward(text, [&](std::size_t s) { return FindWordBack(t, lower.data(), n, lower.size(), s, true); }), expect);
        }
    }
}
