/*
 * Runs the forward, backward, whole-word and caseless text searches over small buffers and
 * compares the byte offset that comes back, with -1 for no match. The searches take pointers with
 * explicit lengths, and the caseless ones expect a pattern that is already in lower case, since
 * they fold just the buffer. Most tests are tables of texts, patterns and start offsets; the
 * long-buffer test instead compares the results with a simple search written inside it. The final
 * table goes over the edge rules once more, with each call held as a function.
 */
#include "foundation/textsearch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/win16/codepage.h"

namespace {

// Takes the lengths from the strings, so that a table row needs just the texts. Offsets are bytes
// from the start of the buffer, not from the start position.
long Fwd(const std::string& text, const std::string& pat, std::size_t start)
{
    return FindTextCase(text.data(), pat.data(), text.size(), pat.size(), start);
}

// Here the start is the highest offset at which a match may begin; the search goes down from it to
// 0.
long Back(const std::string& text, const std::string& pat, std::size_t start)
{
    return FindTextBackCase(text.data(), pat.data(), text.size(), pat.size(), start);
}

} // namespace

TEST(TextSearch, ForwardCaseTable)
{
    struct Row {
        const char* text;
        const char* pattern;
        std::size_t start;
        long found;
    };
    // In "aaaaab" the places 0, 1 and 2 each agree with "aab" for two letters and then fail. The
    // search has to go on from the very next place, since a jump past the compared letters could
    // miss the match at 3. In "abcABC" the small letters at 0 must not count.
    const Row rows[] = {
        {"xxabcxxabc", "abc", 0, 2},
        {"xxabcxxabc", "abc", 3, 7},
        {"xxabcxxabc", "abc", 8, -1}, // fewer than 3 bytes left after the start
        {"xxabcxxabc", "abc", 7, 7},  // a match that ends at the buffer's end
        {"xxabcxxabc", "", 4, 4},     // an empty pattern matches at the start
        {"ab", "abc", 0, -1},
        {"aaaaab", "aab", 0, 3},
        {"abcABC", "ABC", 0, 3},
        {"hello", "o", 0, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + r.pattern + " @" + std::to_string(r.start));
        EXPECT_EQ(Fwd(r.text, r.pattern, r.start), r.found);
    }
}

TEST(TextSearch, BackwardCaseTable)
{
    // Offset 3 leaves room for one byte, so the first place that can hold the pattern is 2.
    EXPECT_EQ(Back("abab", "ab", 3), 2);
    EXPECT_EQ(Back("abab", "ab", 1), 0);
    EXPECT_EQ(Back("abab", "ab", 0), 0);
    EXPECT_EQ(Back("xabab", "ab", 0), -1); // from 0 only offset 0 is tried
    // A start past the end is brought back to the last place where the pattern fits.
    EXPECT_EQ(Back("abab", "ab", 99), 2);
    EXPECT_EQ(Back("ab", "abc", 0), -1);
    // The later match begins at 4, above the start of 3, so the one at 1 is the answer.
    EXPECT_EQ(Back("abcabc", "bc", 3), 1);
}

TEST(TextSearch, WithoutCaseFindsEveryCaseOfALowerPattern)
{
    // In each text the word begins at byte 3 and occurs once, so the search forward, the one
    // backward from 99 and the A-to-Z search must agree.
    for (const char* text : {"xx hello", "xx HELLO", "xx HeLLo", "xx hellO"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FindText(text, "hello", std::strlen(text), 5, 0, true), 3);
        EXPECT_EQ(FindTextBack(text, "hello", std::strlen(text), 5, 99, true), 3);
        EXPECT_EQ(FindTextAscii(text, "hello", std::strlen(text), 5), 3);
    }
}

// Multi-byte letters fold too: the pattern is lowered once, the buffer character by character.
TEST(TextSearch, WithoutCaseFoldsUtf8Letters)
{
    const std::string text = "Größe: GRÖSSE, ΣΟΦΙΑ und ПРИВЕТ, ÄRGER";
    for (const char* word : {"ΣΟΦΙΑ", "ПРИВЕТ", "ÄRGER", "Größe"}) {
        SCOPED_TRACE(word);
        const std::string pattern = kvwin::LowerText(word);
        // The exact spelling is found with std::string::find, which gives a byte offset as the
        // searches do. In UTF-8 that is more than the count of letters before the word.
        const long expected = static_cast<long>(text.find(word));
        EXPECT_EQ(FindText(text.data(), pattern.data(), text.size(), pattern.size(), 0, true), expected);
        // Each word occurs once whatever its case, so searching from the end must lead to the same
        // offset as searching from the start.
        EXPECT_EQ(FindTextBack(text.data(), pattern.data(), text.size(), pattern.size(), text.size(), true),
                  expected);
    }
    // "GRÖSSE" is not "größe": simple case mapping only.
    const std::string p = "grösse";
    EXPECT_EQ(FindText(text.data(), p.data(), text.size(), p.size(), 0, true),
              static_cast<long>(text.find("GRÖSSE")));
    // FindTextAscii folds only A to Z.
    const std::string u = "ärger";
    EXPECT_EQ(FindTextAscii(text.data(), u.data(), text.size(), u.size()), -1);
}

TEST(TextSearch, OemTextFoldsByTheOemCharacterSet)
{
    // CP437: 0x8E is "Ä", 0x84 is "ä"; 0x9A "Ü", 0x81 "ü".
    const std::string text = "x\x8E\x9A" "B";
    const std::string pattern = "\x84\x81" "b";
    // The last argument picks the character set: false means OEM, true means ANSI.
    EXPECT_EQ(FindText(text.data(), pattern.data(), text.size(), pattern.size(), 0, false), 1);
    EXPECT_EQ(FindTextBack(text.data(), pattern.data(), text.size(), pattern.size(), 9, false), 1);
    BYTE fold[256];
    // The table is indexed by the byte's value and holds its small form, so entry 0x8E holds 0x84.
    BuildFoldTable(fold, false);
    EXPECT_EQ(fold[0x8E], 0x84);
    EXPECT_EQ(fold['Q'], 'q');
    char c = '\x84';
    UpperCaseChar(c, false);
    // Where char is signed, the byte 0x8E would be negative and never equal the positive constant,
    // hence the cast.
    EXPECT_EQ(static_cast<BYTE>(c), 0x8E);
    c = 'q';
    UpperCaseChar(c, true);
    EXPECT_EQ(c, 'Q');
}

TEST(TextSearch, WholeWords)
{
    const std::string a = "concat cat";
    // The match at 3 is refused because the n of "concat" stands before it. The one at 7 has a
    // blank before it and the buffer's end after it, and an end counts as a word boundary.
    EXPECT_EQ(FindWord(a.data(), "cat", a.size(), 3, 0, true), 7);
    EXPECT_EQ(FindWordCase(a.data(), "cat", a.size(), 3, 0), 7);
    const std::string b = "cat_1";
    // An underscore belongs to a word, as the "cat_" case below shows without a digit after it.
    EXPECT_EQ(FindWord(b.data(), "cat", b.size(), 3, 0, true), -1);
    const std::string c = "cat_";
    EXPECT_EQ(FindWordBackCase(c.data(), "cat", c.size(), 3, 0), -1);
    const std::string d = "cat concat";
    // Going back from 99 the search first meets the "cat" inside "concat" at 7, has to refuse it
    // and go on down to 0.
    EXPECT_EQ(FindWordBack(d.data(), "cat", d.size(), 3, 99, true), 0);
    // A multi-byte letter next to the match is a letter too.
    const std::string e = "écat cat";
    // The é takes two bytes, so the first "cat" begins at 2 and the second at 6. The byte before
    // offset 2 is the tail of that letter and must not pass for a separator.
    EXPECT_EQ(FindWordCase(e.data(), "cat", e.size(), 3, 0), 6);
}

// The lengths need comparing before any subtraction: with unsigned lengths 2 - 3 is not negative
// but a huge number of places to try. The backward calls also start at 5, past the end of the
// buffer.
TEST(TextSearch, PatternLongerThanBufferIsNeverFound)
{
    const std::string t = "ab";
    const std::string p = "abc";
    EXPECT_EQ(FindTextCase(t.data(), p.data(), 2, 3, 0), -1);
    EXPECT_EQ(FindText(t.data(), p.data(), 2, 3, 0, true), -1);
    EXPECT_EQ(FindTextEx(t.data(), p.data(), 2, 3, 0, true, true, true), -1);
    EXPECT_EQ(FindTextAscii(t.data(), p.data(), 2, 3), -1);
    EXPECT_EQ(FindTextBackCase(t.data(), p.data(), 2, 3, 5), -1);
    EXPECT_EQ(FindTextBack(t.data(), p.data(), 2, 3, 5, false), -1);
    EXPECT_EQ(FindWord(t.data(), p.data(), 2, 3, 0, true), -1);
    EXPECT_EQ(FindWordCase(t.data(), p.data(), 2, 3, 0), -1);
    EXPECT_EQ(FindWordBack(t.data(), p.data(), 2, 3, 5, true), -1);
    EXPECT_EQ(FindWordBackCase(t.data(), p.data(), 2, 3, 5), -1);
}

// The forward searches over buffers long enough for the first pass that tests 16 places at a
// time: every place and both cases of the end bytes, a hit in the last places that the pass
// leaves to the plain search, hits from a start inside the buffer, and bytes that agree at one end
// only. Each is checked against a search place by place.
TEST(TextSearch, ForwardSearchesOverLongBuffersFindTheFirstPlaceThatAgrees)
{
    // The reference search, kept simple on purpose of being easy to check. The bound is written as
    // a sum, because text.size() - lower.size() would wrap round for a pattern longer than the
    // text. With folded set, a capital from A to Z also agrees with its small letter, 32 higher: Z
    // is 90, z is 122.
    const auto placeByPlace = [](const std::string& text, const std::string& lower, std::size_t start, bool folded) {
        for (std::size_t q = start; q + lower.size() <= text.size(); ++q) {
            bool agrees = true;
            for (std::size_t i = 0; i < lower.size() && agrees; ++i) {
                const char c = text[q + i];
                agrees = c == lower[i] || (folded && c >= 'A' && c <= 'Z' && c + 32 == lower[i]);
            }
            if (agrees)
                return static_cast<long>(q);
        }
        // The L matters: both returns of the lambda must have the same type, long.
        return -1L;
    };
    struct Row {
        const char* pattern;  // in lower case
        const char* planted;  // as written into the buffer
        const char* note;
    };
    // Rows with a digit or brackets at the ends guard against folding what is no letter. Adding 32
    // to [ gives {, so a search that treats every end byte as a letter would look for the wrong
    // bytes.
    const Row rows[] = {
        {"zebraquokka", "ZebraQuokka", "letters in both cases"},
        {"zebraquokka", "zebraquokkA", "the last byte a capital"},
        {"q", "Q", "a pattern of one byte"},
        {"x-1", "X-1", "a last byte that is no letter"},
        {"[a]", "[A]", "end bytes that are no letters"},
    };
    for (const Row& row : rows) {
        const std::string p = row.pattern;
        // 256 is a whole number of 16-byte steps and 257 one byte more; 300 and 1000 leave 12 and
        // 8 bytes over.
        for (const std::size_t length : {256u, 257u, 300u, 1000u}) {
            // Tries places one by one near both ends and every 13th between, to keep the run
            // short. For length 256 it goes 0 to 40, then 53, 66 and so on to 222, and from there
            // by ones again.
            for (std::size_t at = 0; at + p.size() <= length; at += (at < 40 || at + 40 > length) ? 1 : 13) {
                SCOPED_TRACE(std::string(row.note) + ", length " + std::to_string(length) + ", at " +
                             std::to_string(at));
                // Bytes that agree with one end of the pattern only, all over the buffer.
                std::string text(length, 'b');
                // Puts the capital of the first byte at 0, 10, 20 and the last byte at 5, 15, 25.
                // For "q" these are themselves matches, so the right answer is often not the
                // planted place; that is why the expected value comes from the reference search.
                for (std::size_t i = 0; i < length; i += 5)
                    text[i] = static_cast<char>(i % 2 == 0 ? p.front() - 32 : p.back());
                text.replace(at, p.size(), row.planted);
                // Starts at the beginning, exactly on the planted text, and halfway to it. A start
                // on the match must still find it.
                for (const std::size_t start : {std::size_t(0), at, at / 2}) {
                    EXPECT_EQ(FindText(text.data(), p.data(), text.size(), p.size(), start, true),
                              placeByPlace(text, p, start, true));
                    // The OEM search is held to the same A-to-Z reference, which works because the
                    // buffer holds nothing but ASCII.
                    EXPECT_EQ(FindText(text.data(), p.data(), text.size(), p.size(), start, false),
                              placeByPlace(text, p, start, true));
                    // Compares bytes as they are, so the planted "ZebraQuokka" is no match for the
                    // small pattern and -1 is expected there.
                    EXPECT_EQ(FindTextCase(text.data(), p.data(), text.size(), p.size(), start),
                              placeByPlace(text, p, start, false));
                }
            }
        }
    }
}

namespace {

long Case(const std::string& text, const std::string& p, std::size_t start)
{
    return FindTextCase(text.data(), p.data(), text.size(), p.size(), start);
}

// Gives the upper-case byte as two hex digits, so that a byte outside ASCII can be compared and
// printed as plain text.
std::string Upper(char c, bool ansi)
{
    UpperCaseChar(c, ansi);
    char hex[4];
    // Without the cast a signed 0x8E would be widened to FFFFFF8E, and the four-byte buffer would
    // keep just "FFF" of it.
    std::snprintf(hex, sizeof hex, "%02X", static_cast<BYTE>(c));
    return hex;
}

// The answers of every search for a pattern longer than the buffer.
std::string AllLonger()
{
    const std::string t = "ab", p = "abc";
    const long r[] = {FindTextCase(t.data(), p.data(), 2, 3, 0), FindText(t.data(), p.data(), 2, 3, 0, true),
                      FindTextEx(t.data(), p.data(), 2, 3, 0, true, false, false),
                      FindTextAscii(t.data(), p.data(), 2, 3), FindTextBackCase(t.data(), p.data(), 2, 3, 5),
                      FindTextBack(t.data(), p.data(), 2, 3, 5, true), FindWordCase(t.data(), p.data(), 2, 3, 0),
                      FindWord(t.data(), p.data(), 2, 3, 0, true), FindWordBackCase(t.data(), p.data(), 2, 3, 5),
                      FindWordBack(t.data(), p.data(), 2, 3, 5, true)};
    // The answers are joined without separators. If a search reported a hit at 0, for instance,
    // its "-1" would become "0" and the whole text would differ.
    std::string out;
    for (long v : r)
        out += std::to_string(v);
    return out;
}

}  // namespace

// Each rule of the text searches at its edges, one row a case.
TEST(TextSearch, EdgeCaseTable)
{
    struct Row {
        const char* what;
        // A std::function, so that rows with and without captures fit one table. The calls run in
        // the loop at the end, and the captured strings are held by reference, so they must be
        // declared before the table and outlive it.
        std::function<long()> got;
        long want;
    };
    const std::string oem = "x\x8E" "rger"; // CP437 capital A umlaut
    const std::string ae = "\x84" "rger";   // its small letter
    // Rows that compare texts turn the result into 1 for equal. In the umlaut row the second bytes
    // are 0x84 and 0xA4, which differ by exactly 32, so a fold that added 32 without checking for
    // A to Z would wrongly match.
    const Row rows[] = {
        {"abc from 0", [] { return Case("xxabcxxabc", "abc", 0); }, 2},
        {"abc from 3", [] { return Case("xxabcxxabc", "abc", 3); }, 7},
        {"abc from 8", [] { return Case("xxabcxxabc", "abc", 8); }, -1},
        {"match at the end", [] { return Case("xxabc", "abc", 0); }, 2},
        {"without case, upper", [] { return FindText("A HELLO", "hello", 7, 5, 0, true); }, 2},
        {"without case, mixed", [] { return FindText("A HeLlo", "hello", 7, 5, 0, true); }, 2},
        {"without case, OEM", [&] { return FindText(oem.data(), ae.data(), oem.size(), ae.size(), 0, false); }, 1},
        {"back ab from 3", [] { return FindTextBackCase("abab", "ab", 4, 2, 3); }, 2},
        {"back ab from 1", [] { return FindTextBackCase("abab", "ab", 4, 2, 1); }, 0},
        {"back ab from 0", [] { return FindTextBackCase("abab", "ab", 4, 2, 0); }, 0},
        {"word cat", [] { return FindWord("concat cat", "cat", 10, 3, 0, true); }, 7},
        {"word cat_1", [] { return FindWord("cat_1", "cat", 5, 3, 0, true); }, -1},
        {"word back cat_", [] { return FindWordBackCase("cat_", "cat", 4, 3, 0); }, -1},
        {"A to Z only", [] { return FindTextAscii("say HeLLo", "hello", 9, 5); }, 4},
        {"A to Z only, not umlauts", [] { return FindTextAscii("\xC3\x84rger", "\xC3\xA4rger", 6, 6); }, -1},
        {"upper ANSI q", [] { return static_cast<long>(Upper('q', true) == "51"); }, 1},
        {"upper OEM small a umlaut", [] { return static_cast<long>(Upper('\x84', false) == "8E"); }, 1},
        {"longer pattern, every search", [] { return static_cast<long>(AllLonger() == "-1-1-1-1-1-1-1-1-1-1"); }, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got(), r.want);
    }
}
