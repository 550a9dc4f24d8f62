// Conformance tables for the character services: UTF-8 as the ANSI code page (stepping, case),
// CP437 as the OEM code page, and Windows' small formatter.
#include "platform/win16/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Byte offsets AnsiNext visits from the start up to the terminating zero.
std::vector<int> NextSteps(const char* s)
{
    std::vector<int> steps;
    // This ends only if AnsiNext moves forward on every byte before the zero, bad bytes included,
    // and does not jump over the zero.
    for (const char* p = s; *p != '\0'; p = AnsiNext(p))
        steps.push_back(static_cast<int>(p - s));
    // The loop stops at the zero without recording it, so its offset is added here; an empty text
    // gives just {0}.
    steps.push_back(static_cast<int>(std::strlen(s)));
    return steps;
}

// One list of offsets serves both directions: AnsiNext must produce it from the front and AnsiPrev
// from the back.
struct StepRow {
    const char* text;
    std::vector<int> offsets;  // every character start, then the zero
    const char* note;
};

// A sequence counts as one step only when it is valid as a whole; otherwise each of its bytes is a
// step, so the cut E2 82 gives 0, 1, 2. Literals such as "\xFF" "a" are split because a hex escape
// would swallow the following a as another digit.
const StepRow kStepRows[] = {
    {"abc", {0, 1, 2, 3}, "ASCII steps byte by byte"},
    {"a\xC3\xA9z", {0, 1, 3, 4}, "two-byte e acute"},
    {"\xE2\x82\xAC!", {0, 3, 4}, "three-byte euro sign"},
    {"\xF0\x9F\x98\x80x", {0, 4, 5}, "four-byte emoji"},
    {"\xFF" "a", {0, 1, 2}, "0xFF is never UTF-8: one byte"},
    {"\x80\x80", {0, 1, 2}, "stray continuation bytes: one each"},
    {"\xC3" "a", {0, 1, 2}, "lead byte without continuation"},
    {"\xE2\x82", {0, 1, 2}, "sequence cut by the zero"},
    {"\xC0\xAF", {0, 1, 2}, "overlong form of '/' is two bad bytes"},
    {"\xED\xA0\x80", {0, 1, 2, 3}, "encoded surrogate is not a character"},
    {"\xF4\x90\x80\x80", {0, 1, 2, 3, 4}, "beyond U+10FFFF"},
    {"\xE0\x9F\xBF", {0, 1, 2, 3}, "overlong three-byte form"},
};

}  // namespace

TEST(CodePage, ReportsDbcsEnabled)
{
    // A nonzero answer tells callers that a character may take several bytes, so text has to be
    // stepped with AnsiNext and AnsiPrev.
    EXPECT_NE(GetSystemMetrics(SM_DBCSENABLED), 0);
    EXPECT_EQ(GetSystemMetrics(-12345), 0);
}

TEST(CodePage, AnsiNextAndPrevStepOverWholeSequences)
{
    for (size_t i = 0; i < std::size(kStepRows); ++i) {
        const StepRow& row = kStepRows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.note);
        EXPECT_EQ(NextSteps(row.text), row.offsets);
        // Walking back from the zero visits the same starts in reverse.
        std::vector<int> back;
        const char* p = row.text + std::strlen(row.text);
        back.push_back(static_cast<int>(p - row.text));
        while (p > row.text) {
            p = AnsiPrev(row.text, p);
            // Inserting at the front turns the backward walk into ascending order: for a, e acute,
            // z the walk finds 4, 3, 1, 0 and back holds 0, 1, 3, 4.
            back.insert(back.begin(), static_cast<int>(p - row.text));
        }
        EXPECT_EQ(back, row.offsets);
    }
}

TEST(CodePage, AnsiNextStopsAtZeroAndPrevAtStart)
{
    const char* s = "";
    // Stepping from the zero stays on it, so one step too many does not leave the text.
    EXPECT_EQ(AnsiNext(s), s);
    const char* t = "ab";
    EXPECT_EQ(AnsiPrev(t, t), t);
    EXPECT_EQ(AnsiPrev(t + 1, t), t + 1);  // current before start gives start
}

TEST(CodePage, CaseMappingTable)
{
    struct Row {
        const char* in;
        const char* upper;
        const char* lower;
        const char* note;
    };
    const Row rows[] = {
        {"abc XYZ 09_", "ABC XYZ 09_", "abc xyz 09_", "ASCII"},
        {"\xC3\xA4m\xC3\xB6", "\xC3\x84M\xC3\x96", "\xC3\xA4m\xC3\xB6", "umlauts"},
        {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E", "stra\xC3\x9F" "e", "sharp s has no simple upper"},
        {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", "\xCE\xB1\xCE\xB2", "Greek"},
        {"\xD0\xB6\xD0\x96", "\xD0\x96\xD0\x96", "\xD0\xB6\xD0\xB6", "Cyrillic zhe"},
        {"\xC4\xB1", "\xC4\xB1", "\xC4\xB1", "dotless i: upper I is shorter, kept"},
        {"\xC4\xB0", "\xC4\xB0", "\xC4\xB0", "dotted I: lower i is shorter, kept"},
        {"\xC5\xBF", "\xC5\xBF", "\xC5\xBF", "long s: upper S is shorter, kept"},
        {"\xC8\xBA", "\xC8\xBA", "\xC8\xBA", "A with stroke: lower form is longer, kept"},
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "Deseret, four bytes"},
        {"\xFF" "a\xC3", "\xFF" "A\xC3", "\xFF" "a\xC3", "bad bytes stay as they are"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        std::string up = rows[i].in;
        // Lowering starts from the row's upper form, not from its input; that is why the Cyrillic
        // row, given in mixed case, expects two small letters.
        std::string low = rows[i].upper;
        // The string form returns the pointer it was given, which callers can tell apart from the
        // single-character form below.
        EXPECT_EQ(AnsiUpper(up.data()), up.data());
        EXPECT_EQ(up, rows[i].upper);
        AnsiLower(low.data());
        EXPECT_EQ(low, rows[i].lower);
    }
}

TEST(CodePage, CaseMappingOfOneCharacterInTheLowWord)
{
    // A pointer whose value fits the low word is taken as a character and not as an address, so
    // nothing is read through it; the mapped character comes back the same way.
    auto asChar = [](std::uintptr_t c) { return reinterpret_cast<LPSTR>(c); };
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(AnsiUpper(asChar('a'))), std::uintptr_t{'A'});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(AnsiLower(asChar('Q'))), std::uintptr_t{'q'});
    // The value here is a character code, a umlaut to A umlaut. The same byte 0xE4 alone in a
    // buffer is only a cut UTF-8 sequence and stays, as the test below shows.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(AnsiUpper(asChar(0xE4))), std::uintptr_t{0xC4});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(AnsiUpper(asChar('1'))), std::uintptr_t{'1'});
}

TEST(CodePage, BuffFormsMapZerosIncludedAndLeaveCutSequences)
{
    char buf[] = {'a', '\0', 'b', '\xC3', '\xA4', '\xC3'};
    // The count rules, not the zero at index 1: b and the umlaut behind it are mapped, while the
    // final C3 at index 5 lies outside the count.
    EXPECT_EQ(AnsiUpperBuff(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 6), std::string("A\0B\xC3\x84\xC3", 6));
    // The last character is cut by the length: it stays as it is.
    char cut[] = {'x', '\xC3', '\xA4'};
    AnsiUpperBuff(cut, 2);
    EXPECT_EQ(std::string(cut, 3), "X\xC3\xA4");
    // Every byte value alone: ASCII letters fold, the rest (no character alone) stays.
    for (int i = 0; i < 256; ++i) {
        char one = static_cast<char>(i);
        AnsiLowerBuff(&one, 1);
        const int want = (i >= 'A' && i <= 'Z') ? i + 32 : i;
        EXPECT_EQ(static_cast<unsigned char>(one), want) << i;
        char up = static_cast<char>(i);
        AnsiUpperBuff(&up, 1);
        EXPECT_EQ(static_cast<unsigned char>(up), (i >= 'a' && i <= 'z') ? i - 32 : i) << i;
    }
    // ASCII before, between and after other characters; a stray continuation byte and a lone
    // lead byte in the middle stay as they are.
    char mixed[] = "ab\xC3\xA4" "cd\x80" "ef\xC3" "gh\xCE\xB1" "z";
    // Less one leaves the terminating zero out of the count.
    AnsiUpperBuff(mixed, UINT(sizeof mixed - 1));
    EXPECT_EQ(std::string(mixed), "AB\xC3\x84" "CD\x80" "EF\xC3" "GH\xCE\x91" "Z");
}

TEST(CodePage, CharacterClasses)
{
    struct Row {
        char32_t ch;
        BOOL alnum;
    };
    // The last row is what a signed char passed without a cast becomes: 0xE9 turns into
    // 0xFFFFFFE9, beyond Unicode, so it is no letter although U+00E9 is one.
    const Row rows[] = {
        {U'a', 1},      {U'Z', 1},      {U'5', 1},      {U'_', 0},      {U' ', 0},
        {U'\u00E9', 1}, {U'\u00C9', 1}, {U'\u00A9', 0}, {U'\u4E2D', 1},
        {U'\u0663', 1},  // Arabic-Indic digit three
        {static_cast<char32_t>(static_cast<signed char>('\xE9')), 0},  // sign-extended
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(IsCharAlphaNumeric(rows[i].ch), rows[i].alnum);
    }
}

// Every OEM byte goes to ANSI and back to itself.
TEST(CodePage, Cp437RoundTripOfAllBytes)
{
    // Zero would end the string forms at once, so it is left to the counted forms after the loop.
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char oem[2] = {static_cast<char>(b), '\0'};
        // One OEM byte becomes at most three UTF-8 bytes, plus the zero.
        char ansi[8];
        char back[8];
        OemToAnsi(oem, ansi);
        AnsiToOem(ansi, back);
        EXPECT_EQ(std::string(back), std::string(oem));
    }
    char zero = '\0', ansiZero = 'x', backZero = 'x';
    OemToAnsiBuff(&zero, &ansiZero, 1);
    AnsiToOemBuff(&ansiZero, &backZero, 1);
    EXPECT_EQ(backZero, '\0');
}

// The table agrees with python3's cp437 codec, which follows the same Unicode mapping file.
TEST(CodePage, Cp437AgreesWithPython)
{
    // Python writes through stdout.buffer so that the bytes arrive as encoded, whatever the
    // locale. The range runs 1 to 255, the same order in which the OEM text is built below.
    FILE* pipe = popen("python3 -c \"import sys; sys.stdout.buffer.write("
                       "bytes(range(1,256)).decode('cp437').encode('utf-8'))\"",
                       "r");
    ASSERT_NE(pipe, nullptr);
    std::string want;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        want.append(buf, n);
    // A nonzero status means that python3 did not run or failed, and the text read so far would be
    // no fair comparison.
    ASSERT_EQ(pclose(pipe), 0);
    std::string oem;
    for (int b = 1; b < 256; ++b)
        oem += static_cast<char>(b);
    // Room for the worst case, three bytes for each of the 255 characters and the zero: 766.
    std::vector<char> ansi(oem.size() * 3 + 1);
    OemToAnsi(oem.c_str(), ansi.data());
    EXPECT_EQ(std::string(ansi.data()), want);
}

TEST(CodePage, AnsiToOemTable)
{
    struct Row {
        const char* ansi;
        const char* oem;
        const char* note;
    };
    const Row rows[] = {
        {"README.TXT", "README.TXT", "ASCII unchanged"},
        {"M\xC3\xBCller", "M\x81ller", "u umlaut is 0x81"},
        {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD", "box drawing"},
        {"\xE2\x82\xAC" "5", "_5", "euro sign has no CP437 byte"},
        {"\xC3\x80", "_", "A grave: no best-fit to A"},
        {"\xE4\xB8\xAD", "_", "CJK character"},
        {"\xF0\x9F\x98\x80", "_", "four-byte sequence becomes one _"},
        {"a\xFF" "b", "a_b", "bad byte"},
        {"\xC2\xA0", "\xFF", "no-break space is 0xFF"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        char out[32];
        std::memset(out, '#', sizeof out);
        AnsiToOem(rows[i].ansi, out);
        EXPECT_EQ(std::string(out), rows[i].oem);
        // In place, as Windows allows.
        std::string same = rows[i].ansi;
        // Source and target can be the same because a character gives one OEM byte and takes at
        // least one, so writing does not overtake reading.
        AnsiToOem(same.data(), same.data());
        // The string object keeps its old length, so c_str() is used to compare only up to the new
        // zero: Müller shrinks from 7 bytes to 6.
        EXPECT_EQ(std::string(same.c_str()), rows[i].oem);
    }
}

TEST(CodePage, OemToAnsiInPlaceGrowsIntoRoom)
{
    char buf[16] = "\xC9\xCD!";
    // Growing in place must not overwrite bytes still to be read: the three bytes for C9 alone
    // would cover CD and the exclamation mark. The result needs 3 + 3 + 1 bytes and the zero, 8 of
    // the 16.
    OemToAnsi(buf, buf);
    EXPECT_EQ(std::string(buf), "\xE2\x95\x94\xE2\x95\x90!");
}

TEST(CodePage, BuffFormsKeepTheTargetSize)
{
    // Going to OEM the text shrinks; the rest of the target is zero.
    char oem[6];
    std::memset(oem, '#', sizeof oem);
    // Five bytes go in and four come out (84, z, 0, q); the fifth is filled with zero, and the
    // sixth, outside the count, keeps its mark.
    AnsiToOemBuff("\xC3\xA4z\0q", oem, 5);
    EXPECT_EQ(std::string(oem, 6), std::string("\x84z\0q\0#", 6));
    // Going to ANSI only whole characters that fit are written.
    char ansi[5];
    std::memset(ansi, '#', sizeof ansi);
    // The count of 4 bounds the target too: a and the umlaut take 3 bytes, the corner would need 3
    // more, so the one left over becomes zero.
    OemToAnsiBuff("a\x84\xC9", ansi, 4);  // a, a umlaut (2 bytes), box corner (3 bytes)
    EXPECT_EQ(std::string(ansi, 5), std::string("a\xC3\xA4\0#", 5));
}

// Each row: the formatted text Windows gives; the count is its length, and no byte after the
// terminating zero is touched.
TEST(CodePage, WsprintfTable)
{
    char out[64];
    int row = 0;
    // The arguments go on to wsprintf as variadic ones, so each row must pass the type its format
    // reads; integers are passed as int even for the l and h forms.
    auto check = [&](const char* want, const char* format, auto... args) {
        SCOPED_TRACE(testing::Message() << "row " << row++ << ": " << format);
        std::memset(out, '#', sizeof out);
        const int n = wsprintf(out, format, args...);
        EXPECT_EQ(std::string(out), want);
        EXPECT_EQ(n, static_cast<int>(std::strlen(want)));
        // The buffer was filled with marks, so a changed byte here means a write past the zero.
        EXPECT_EQ(out[std::strlen(want) + 1], '#');
    };
    check("42", "%d", 42);
    check("-42", "%i", -42);
    check("4294967295", "%u", -1);
    check("ff FF", "%x %X", 255, 255);
    check("0xff 0XFF", "%#x %#X", 255, 255);
    check("   42|42   |", "%5d|%-5d|", 42, 42);
    check("00042|-0042", "%05d|%05d", 42, -42);
    // Left alignment wins over the zero flag, so the padding is blanks on the right.
    check("42   ", "%-05d", 42);
    // The width includes the prefix: 0x and four digits make 6.
    check("0x00ff", "%#06x", 255);
    check("007", "%.3d", 7);
    check("1 234 567", "%li %03i %03i", 1, 234, 567);
    check("09:05:07", "%02u:%02u:%02u", 9, 5, 7);
    check("12345678", "%lX", 0x12345678);
    // The l forms read 32 bits, as a Windows long has, even where the platform's own long is
    // wider.
    check("-2147483648", "%ld", static_cast<int>(0x80000000u));
    // The h forms keep the low 16 bits: 0xFFFF read as signed is -1, and -1 read as unsigned is
    // 65535.
    check("-1", "%hd", 0xFFFF);
    check("65535", "%hu", -1);
    check("[ab]", "[%s]", "ab");
    check("[  ab][ab  ]", "[%4s][%-4s]", "ab", "ab");
    check("[abc]", "[%.3s]", "abcdef");
    check("(null)", "%s", static_cast<const char*>(nullptr));
    check("x|  y", "%c|%3c", 'x', 'y');
    check("100%", "100%%");
    // An unknown conversion loses its percent sign and leaves the letter.
    check("z", "%z");
    check("\xC3\xA4 ok", "%s ok", "\xC3\xA4");
}

TEST(CodePage, WsprintfStopsAt1024Bytes)
{
    std::string big(2000, 'a');
    std::vector<char> out(3000, '#');
    const int n = wsprintf(out.data(), "%s", big.c_str());
    // The limit of 1024 bytes includes the zero, so 1023 characters remain and the byte after them
    // is untouched.
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(out[1023], '\0');
    EXPECT_EQ(out[1024], '#');
}

// Every cut of a text to a room goes through one function: it never ends inside a character.
TEST(CodePage, CutsEndAtWholeCharacters)
{
    // Both room and length count bytes, without a terminating zero.
    struct Row {
        std::string text;
        size_t room;
        size_t length;
        const char* note;
    };
    const Row rows[] = {
        {"abc", 5, 3, "a text that fits stays whole"},
        {"abc", 2, 2, "ASCII cuts anywhere"},
        {"a\xC3\xA9", 2, 1, "not half of a two-byte character"},
        {"a\xC3\xA9", 3, 3, "the whole character fits"},
        {"\xE2\x82\xAC!", 2, 0, "nothing of a three-byte character"},
        {"\xF0\x9F\x98\x80x", 3, 0, "nothing of a four-byte character"},
        {"\xF0\x9F\x98\x80x", 4, 4, "a four-byte character whole"},
        {"\xC3" "A", 1, 1, "a lead byte without its continuation is a character of its own"},
        {"\x80\x80\x80", 2, 2, "stray continuation bytes are characters of their own"},
        {"\xC3\xA9", 0, 0, "no room"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        // The two functions must agree: one gives the length of the cut, the other the cut text
        // itself.
        EXPECT_EQ(kvwin::Utf8FittingLength(rows[i].text, rows[i].room), rows[i].length);
        EXPECT_EQ(kvwin::CutUtf8(rows[i].text.c_str(), rows[i].room), rows[i].text.substr(0, rows[i].length));
    }
    std::vector<char> out(1100, '#');
    // 1022 letters and a two-byte character make 1024 bytes, but only 1023 fit before the zero;
    // half a character may not stay, so the count falls to 1022.
    const std::string big = std::string(1022, 'a') + "\xC3\xA9";
    EXPECT_EQ(wsprintf(out.data(), "%s", big.c_str()), 1022) << "wsprintf's 1024 bytes too";
}
