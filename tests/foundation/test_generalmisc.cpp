/*
 * Checks natural ordering, name replacement, path shortening, text decoders, binary detection and
 * small system services. Small wrappers run the buffer-based helpers on local arrays and return
 * strings. Natural ordering gets the deepest check: besides fixed expectations, NaturalCompare
 * must agree with a plain reference written here, on chosen pairs and on seeded random ones, with
 * DbcsEnabled off and on. That flag is global and read by both sides, so it is set before
 * comparing and restored afterwards. A final table repeats the edge cases as text results.
 */
#include "foundation/generalmisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/general.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/vcl/vclmsgs.h"

namespace {

// Brings a compare result down to -1, 0 or 1, so that tests don't depend on its size.
int Sign(int v) { return (v > 0) - (v < 0); }

std::string Former(const char* text, int size = 256)
{
    // The array is larger than the default limit of 256, so it is the size argument, not the
    // array, that cuts the result.
    char buf[300];
    std::strcpy(buf, text);
    ReplaceFormerName(buf, size);
    return buf;
}

std::string Shorten(const std::string& path)
{
    // ShortenPath appends to what the buffer holds: the "> " must still stand in front of the
    // result, and a buffer without a terminated text would be no valid target.
    char buf[600] = "> ";
    ShortenPath(buf, path.c_str());
    return buf;
}

std::string Url(const char* text)
{
    char buf[128];
    std::strcpy(buf, text);
    // Decoding in place works because a sequence such as "%20" shrinks to one byte.
    UrlDecode(buf);
    return buf;
}

bool Hex(const char* text, std::vector<BYTE>& out)
{
    BYTE bytes[64];
    // Starts at 0 so that the range copied below is valid even if parsing fails before a count is
    // set.
    std::size_t n = 0;
    const bool ok = ParseHexSearchText(text, bytes, sizeof bytes, n);
    out.assign(bytes, bytes + n);
    return ok;
}

} // namespace

TEST(GeneralMisc, NaturalOrder)
{
    struct Row {
        const char* a;
        const char* b;
        bool lower;
        int sign;
    };
    // Digit runs count as numbers, so "v1.10" comes after "v1.9". Numbers of equal value fall
    // through to the text compare, where "007" precedes "7" because "0" is less than "7". With
    // lower set, "ABC2" and "abc10" share their letters and 2 against 10 decides; without it the
    // capital "A" decides first.
    const Row rows[] = {
        {"file9", "file10", false, -1},
        {"file010", "file10", false, -1}, // equal as numbers, then CompareTextLower
        {"file10", "file010", false, 1},
        {"a 1", "a1", false, -1},          // equal up to the final tie-break
        {"ABC2", "abc10", true, -1},
        {"ABC2", "abc10", false, -1},      // "A" < "a" by bytes
        {"x2y", "x2y", false, 0},
        {"x12b", "x12a", false, 1},
        {"v1.10", "v1.9", false, 1},
        {"", "a", false, -1},
        {"007", "7", false, -1},
        {"99", "100", true, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " <> " + r.b);
        EXPECT_EQ(Sign(NaturalCompare(r.a, r.b, r.lower)), r.sign);
        // Swapping the arguments must flip the sign, and 0 must stay 0; sorting with the function
        // relies on this.
        EXPECT_EQ(Sign(NaturalCompare(r.b, r.a, r.lower)), -r.sign);
    }
    EXPECT_LT(NaturalCompareNoCase("FILE9", "file10"), 0);
    // Both pointers are passed by reference and end up behind their runs. Leading zeros are
    // skipped, so 0012 against 13 is 12 against 13: the answer is -1, with "x" and "y" left over.
    LPCSTR a = "0012x", b = "13y";
    EXPECT_EQ(CompareDigitRuns(a, b), -1);
    EXPECT_STREQ(a, "x");
    EXPECT_STREQ(b, "y");
}

namespace {

// The natural order written out plainly, on lowered copies of both texts: the comparison the
// walking one must agree with, byte for byte.
int PlainNaturalCompare(const std::string& textA, const std::string& textB, bool lower)
{
    // The reference looks at no more than 511 bytes of each text. The cut comes before lowering
    // and may fall inside a character, which the random test provokes on purpose.
    std::string copyA = textA.substr(0, std::min<size_t>(strnlen(textA.c_str(), 511), 511));
    std::string copyB = textB.substr(0, std::min<size_t>(strnlen(textB.c_str(), 511), 511));
    if (lower) {
        AnsiLowerBuff(copyA.data(), static_cast<UINT>(copyA.size()));
        AnsiLowerBuff(copyB.data(), static_cast<UINT>(copyB.size()));
    }
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // With DbcsEnabled a step covers a whole character, but the loop compares just its first byte;
    // the remaining bytes count in the final text compare. The max forces at least one byte of
    // progress, so a broken sequence cannot hold the loop in place.
    auto next = [](const char* p) { return DbcsEnabled ? std::max(AnsiNext(p), const_cast<char*>(p) + 1) : p + 1; };
    const char* a = copyA.c_str();
    const char* b = copyB.c_str();
    for (;;) {
        while (blank(*a))
            ++a;
        // Blanks in b are skipped only while a has text left. If a has ended, a blank remaining in
        // b makes a the lower one at once.
        if (*a != '\0')
            while (blank(*b))
                ++b;
        if (digit(*a) && digit(*b)) {
            // Leading zeros go first so that the length of what remains reflects the size of the
            // number; a run of zeros alone becomes empty and equals any other such run.
            while (*a == '0')
                ++a;
            while (*b == '0')
                ++b;
            // Remembers the first differing digit, which decides only if both runs turn out
            // equally long.
            int first = 0;
            for (; digit(*a) && digit(*b); ++a, ++b)
                if (first == 0 && *a != *b)
                    first = *a < *b ? -1 : 1;
            // The longer run is the larger number, whatever its digits. For 9 against 10, first
            // becomes 1 because 9 > 1, but b still has a digit left, so the result is -1. For 124
            // against 123 both runs end together and first gives 1.
            const int r = digit(*a) ? 1 : digit(*b) ? -1 : first;
            while (digit(*a))
                ++a;
            while (digit(*b))
                ++b;
            if (r != 0)
                return r;
            // Equal numbers settle nothing, so the walk goes on behind both runs: "007a" and "7b"
            // are then decided by "a" and "b".
            continue;
        }
        // Skipped blanks and leading zeros come back into play here, since the full copies are
        // compared: "a 1" before "a1". The tests hold this value directly against -1, 0 or 1, so
        // CompareTextLower has to answer in those terms.
        if (*a == '\0' && *b == '\0')
            return CompareTextLower(copyA.c_str(), copyB.c_str());
        // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed. A
        // text that has ended supplies 0 and so precedes any longer one.
        const auto ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        a = next(a);
        b = next(b);
    }
}

// Restores the flag at the end of the scope, also when an ASSERT leaves the test early.
class DbcsMode {
public:
    explicit DbcsMode(bool on) : saved_(DbcsEnabled) { DbcsEnabled = on; }
    ~DbcsMode() { DbcsEnabled = saved_; }

private:
    bool saved_;
};

} // namespace

TEST(GeneralMisc, NaturalOrderAgreesWithThePlainComparison)
{
    struct Row {
        const char* a;
        const char* b;
        const char* note;
    };
    // The literal "a\xFF" "b" is split because a hex escape swallows all hex digits after it, and
    // "b" is one; joined, it would be a different and invalid character.
    const Row rows[] = {
        {"file9", "file10", "digits as numbers"},
        {"file0010", "file10", "leading zeros"},
        {"img0", "img00", "zeros only"},
        {"File2", "file10", "mixed case"},
        {"ABC", "abc", "equal but for case"},
        {"report", "report 2", "an equal prefix"},
        {"report 2", "report2", "blanks"},
        {"\xC3\x84pfel 3", "\xC3\xA4pfel 12", "A with umlaut in both cases"},
        {"\xD0\x80x", "\xD1\x90y", "a letter whose lower case has another lead byte"},
        {"\xD0\x90\xD0\x91", "\xD0\xB0\xD0\xB1", "Cyrillic in both cases"},
        {"\xC4\xB0i", "i", "a capital with a longer lower case stays"},
        {"a\xFF" "b", "a\xC3" "b", "bytes that start no character"},
        {"x\xE2\x82\xAC1", "x\xE2\x82\xAC01", "a three-byte character before digits"},
        {"", "0", "empty"},
    };
    // The 14 pairs run in both flag settings, with and without lowering, and in both argument
    // orders: 112 comparisons. The expected value is computed under the same flag, as the
    // reference reads it too.
    for (bool dbcs : {false, true}) {
        DbcsMode mode(dbcs);
        for (const Row& r : rows)
            for (bool lower : {false, true}) {
                SCOPED_TRACE(::testing::Message() << r.note << " dbcs " << dbcs << " lower " << lower);
                EXPECT_EQ(Sign(NaturalCompare(r.a, r.b, lower)), PlainNaturalCompare(r.a, r.b, lower));
                EXPECT_EQ(Sign(NaturalCompare(r.b, r.a, lower)), PlainNaturalCompare(r.b, r.a, lower));
            }
    }
}

TEST(GeneralMisc, NaturalOrderAgreesWithThePlainComparisonOnRandomTexts)
{
    // Pieces chosen to meet every path: digits and zeros, blanks, case, characters whose lower
    // case changes the lead byte or the length, broken sequences; long texts cross the 259- and
    // 511-byte limits inside a character.
    const std::vector<std::string> pieces = {"0", "1", "9", "00", "a", "A", "z", "Z", " ", "\t", "_", "\\",
                                             "\xC3\x84", "\xC3\xA4", "\xD0\x80", "\xD1\x90", "\xC4\xB0",
                                             "\xE2\x82\xAC", "\xF0\x90\x90\x80", "\xFF", "\xC3", "\x80"};
    // A fixed seed gives the same texts on every run, so the case number in a failure message
    // leads back to the same pair.
    std::mt19937 rng(4711);
    auto make = [&](size_t pieceCount) {
        std::string s;
        for (size_t i = 0; i < pieceCount; ++i)
            s += pieces[rng() % pieces.size()];
        return s;
    };
    for (bool dbcs : {false, true}) {
        DbcsMode mode(dbcs);
        for (int i = 0; i < 20000; ++i) {
            // One case in ten is long, with 150 to 349 pieces; the others stay below 8 pieces,
            // where the ordering rules meet most often.
            const bool longText = i % 10 == 0;
            std::string a = make(longText ? 150 + rng() % 200 : rng() % 8);
            // Half of the short pairs share the first half of a. Independent texts would mostly
            // differ at once and seldom reach the later branches. The cut may split a character,
            // which is wanted.
            std::string b = (rng() % 2) ? a.substr(0, a.size() / 2) + make(rng() % 4) : make(rng() % 8);
            // For long texts b is rebuilt as a prefix of a, up to 250 to 519 bytes long, plus at
            // most two pieces, so the difference falls around the 259- and 511-byte limits.
            if (longText)
                b = a.substr(0, std::min<size_t>(a.size(), 250 + rng() % 270)) + make(rng() % 3);
            const bool lower = (rng() % 2) != 0;
            SCOPED_TRACE(::testing::Message() << "case " << i << " dbcs " << dbcs);
            // ASSERT and not EXPECT: one mismatch ends the test instead of flooding the output
            // with up to 40000 cases.
            ASSERT_EQ(Sign(NaturalCompare(a.c_str(), b.c_str(), lower)), PlainNaturalCompare(a, b, lower))
                << a << " <> " << b << " lower " << lower;
            // With levels "\" counts as the character 31, as a mapped copy holds it.
            std::string ma = a, mb = b;
            // The value 31 lies below the blank (32), so a backslash sorts before any printable
            // character. The reference gets mapped copies, while NaturalCompare receives the
            // unmapped texts and must reach the same order through its last argument.
            std::replace(ma.begin(), ma.end(), '\\', '\x1F');
            std::replace(mb.begin(), mb.end(), '\\', '\x1F');
            ASSERT_EQ(Sign(NaturalCompare(a, b, lower, true)), PlainNaturalCompare(ma, mb, lower))
                << a << " <> " << b;
        }
    }
}

TEST(GeneralMisc, FormerNameIsReplacedKeepingTheAccelerator)
{
    // The "&" stays with its letter, not its position: "&Kaldrith" marks the K, while "K&aldrith"
    // marks the "a", which is the fifth letter of "Korvane", hence "Korv&ane".
    EXPECT_EQ(Former("About &Kaldrith"), "About &Korvane");
    EXPECT_EQ(Former("K&aldrith setup"), "Korv&ane setup");
    EXPECT_EQ(Former("KALDRITH and kaldrith"), "Korvane and Korvane");
    EXPECT_EQ(Former("Kal Drith, Kal-Drith"), "Korvane, Korvane");
    EXPECT_EQ(Former("&Open a file"), "&Open a file"); // untouched, "&" and all
    EXPECT_EQ(Former("Kaldrith && co"), "Korvane && co"); // a doubled "&" stays doubled
    // The size includes the terminator: 5 leaves room for four characters, "Korv".
    EXPECT_EQ(Former("Kaldrith", 5), "Korv");
    std::string work = "x Kaldrith y";
    // The result tells whether something was replaced; the second call finds the name gone and
    // leaves the text alone.
    EXPECT_TRUE(ReplaceTextOnce(work, "kaldrith", "Korvane"));
    EXPECT_EQ(work, "x Korvane y");
    EXPECT_FALSE(ReplaceTextOnce(work, "kaldrith", "Korvane"));
}

TEST(GeneralMisc, ShortPaths)
{
    // 3 + 56 = 59 characters, a length that must pass unchanged.
    const std::string p59 = "C:\\" + std::string(56, 'a');
    EXPECT_EQ(Shorten(p59), "> " + p59);
    std::string p100 = "C:\\first\\second";
    // The start has 15 characters and grows by 4 to 83; the 17 of the tail make 100. The shortened
    // form keeps the drive with the first directory and the last directory with the name.
    while (p100.size() < 80)
        p100 += "\\dir";
    p100 += "\\lastdir\\name.txt";
    EXPECT_EQ(Shorten(p100), "> C:\\first\\...\\lastdir\\name.txt");
    // Head and tail too long together: the head is cut at the first separator.
    const std::string longTail = "C:\\first\\mid\\" + std::string(40, 'd') + "\\" + std::string(15, 'n');
    EXPECT_EQ(Shorten(longTail), "> C:\\...\\" + std::string(40, 'd') + "\\" + std::string(15, 'n'));
    // No separator: the first 60 characters and "..".
    const std::string flat(70, 'x');
    EXPECT_EQ(Shorten(flat), "> " + std::string(60, 'x') + "..");
    // Remote paths keep "\..." as the inserted text.
    std::string remote = "ftp/pub";
    while (remote.size() < 70)
        remote += "/sub";
    remote += "/f.zip";
    EXPECT_EQ(Shorten(remote), "> ftp/pub\\.../sub/f.zip");
    char out[300];
    // The path is shortened before it goes in for "%s", and the text behind the placeholder
    // survives.
    FormatWithShortPath(out, "Cannot open %s!", flat.c_str());
    EXPECT_EQ(std::string(out), "Cannot open " + std::string(60, 'x') + "..!");
    const char* path = "a/b\\c";
    // Both kinds of separator count, whichever comes first or last; null means there is none.
    EXPECT_EQ(FirstPathSeparator(path), path + 1);
    EXPECT_EQ(LastPathSeparator(path), path + 3);
    EXPECT_EQ(LastPathSeparator("abc"), nullptr);
}

TEST(GeneralMisc, Base64AndUrlDecoding)
{
    // Three bytes give four characters, and "=" fills up an incomplete last group: two bytes need
    // one, a single byte needs two.
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode(""), "");
    // The byte 0xFF must be taken as unsigned; extended with its sign it would spill into the bits
    // of its neighbours.
    EXPECT_EQ(Base64Encode("user:pa\xFFss"), "dXNlcjpwYf9zcw==");
    EXPECT_EQ(Base64Encode(std::string(300, 'x')).size(), 400u); // no cut at 255
    EXPECT_EQ(Base64Char(63), '/');
    // A doubled "%" gives one, and "%zz" stays as it is because "zz" are no hex digits. A sequence
    // cut off at the end is kept in the same way.
    EXPECT_EQ(Url("a%20b%%c%zz"), "a b%c%zz");
    EXPECT_EQ(Url("%2541"), "%41"); // a decoded byte is not looked at again
    EXPECT_EQ(Url("end%4"), "end%4");
}

TEST(GeneralMisc, HexSearchText)
{
    std::vector<BYTE> b;
    // A digit standing alone is a byte of its own, so "5 A" gives 05 0A, but a run of three digits
    // is refused. Quoted parts stand for their characters, with a doubled quote for the quote
    // itself. An empty text fails, so a caller never searches for zero bytes on success.
    EXPECT_TRUE(Hex("5 A", b));
    EXPECT_EQ(b, (std::vector<BYTE>{0x05, 0x0A}));
    EXPECT_TRUE(Hex("'AB' 0D", b));
    EXPECT_EQ(b, (std::vector<BYTE>{0x41, 0x42, 0x0D}));
    EXPECT_FALSE(Hex("ABC", b));
    EXPECT_TRUE(Hex("\"MZ\" 00", b));
    EXPECT_EQ(b, (std::vector<BYTE>{'M', 'Z', 0x00}));
    EXPECT_TRUE(Hex("'it''s'", b));
    EXPECT_EQ(b, (std::vector<BYTE>{'i', 't', '\'', 's'}));
    EXPECT_TRUE(Hex("ff,FE", b));
    EXPECT_EQ(b, (std::vector<BYTE>{0xFF, 0xFE}));
    EXPECT_FALSE(Hex("", b));
    EXPECT_FALSE(Hex("xyz", b));
}

TEST(GeneralMisc, BinaryContent)
{
    const char six[] = {'a', 6, 'b'};
    const char tab[] = {'a', 9, 'b'};
    // Byte 6 marks the data as binary while a tab does not. A length of 0 gives false even though
    // the array holds that byte.
    EXPECT_TRUE(HasBinaryBytes(six, 3));
    EXPECT_FALSE(HasBinaryBytes(tab, 3));
    EXPECT_FALSE(HasBinaryBytes(six, 0));
    EXPECT_TRUE(HasBinaryBytesDbcs(six, 3));
    // E2 82 are the first two bytes of a three-byte character. A block of data may end in the
    // middle of one, so this must not count as binary.
    EXPECT_FALSE(HasBinaryBytesDbcs("\xC3\xA4\xE2\x82", 4)); // a cut sequence at the end
    EXPECT_TRUE(IsBinaryData(six, 3));
    EXPECT_TRUE(BuffersEqual("abc", "abd", 2));
    EXPECT_FALSE(BuffersEqual("abc", "abd", 3));
    // With length 0 there is nothing to compare, so null pointers are accepted and count as equal.
    EXPECT_TRUE(BuffersEqual(nullptr, nullptr, 0));
}

TEST(GeneralMisc, SmallServices)
{
    char out[64];
    ArchiveNameToAnsi(0, "\x8E" "RGER.TXT", out); // CP437 "Ä"
    EXPECT_STREQ(out, "ÄRGER.TXT");
    // Saved and restored by hand. An EXPECT lets the test go on after a failure, so the restoring
    // line is reached; an ASSERT in between could skip it.
    const bool saved = DbcsEnabled;
    DbcsEnabled = true;
    ArchiveNameToAnsi(11, "\x8E", out);
    EXPECT_STREQ(out, "\x8E");
    DbcsEnabled = saved;
    EXPECT_FALSE(IsLongNameProgram("C:\\WINDOWS\\NOTEPAD.EXE"));
    char dir[MAX_PATH];
    // The size passed leaves one byte of the array for the terminator. The result must end in a
    // backslash, so that a file name can be appended directly.
    GetProgramDir(dir, MAX_PATH - 1);
    // An ASSERT, because for an empty text the index strlen - 1 below would wrap round to a huge
    // value.
    ASSERT_GT(std::strlen(dir), 0u);
    EXPECT_EQ(dir[std::strlen(dir) - 1], '\\');
}

TEST(GeneralMisc, ScrambleReversesItself)
{
    const std::string plain = "user:secret\nline two ~ ÄÖÜ";
    std::string s = plain;
    // Only a pointer is passed, so the zero terminator marks the end. No scrambled byte may become
    // 0, or the second call would stop early and not bring back the plain text.
    ScrambleText(s.data());
    EXPECT_NE(s, plain);
    EXPECT_EQ(s.find('\n'), plain.find('\n')); // LF stays where it was
    ScrambleText(s.data());
    EXPECT_EQ(s, plain);
}

TEST(GeneralMisc, MouseCursorIsRemembered)
{
    SetMouseCursor(IDC_WAIT);
    EXPECT_EQ(CurrentCursor, static_cast<HANDLE>(IDC_WAIT));
    // SetCursor returns the cursor that was active before, which proves that SetMouseCursor really
    // set the wait cursor and did more than remember it.
    EXPECT_EQ(SetCursor(IDC_IBEAM), static_cast<HCURSOR>(IDC_WAIT));
    SetMouseCursor(IDC_ARROW);
    // The arrow is remembered as 0, the value for no special cursor.
    EXPECT_EQ(CurrentCursor, 0u);
}

TEST(GeneralMisc, ScreenSizeSectionName)
{
    char section[64];
    GetScreenSizeSection(section);
    // Width and height are asked from the system at run time, so the check holds for any screen;
    // the "(8x16)" part is fixed.
    const std::string expected = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                                 std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " (8x16)";
    EXPECT_EQ(section, expected);
}

namespace {

std::string Ordered(int v) { return v < 0 ? "before" : v > 0 ? "after" : "equal"; }

// CompareDigitRuns on a and b: the answer and what is left after both runs.
std::string DigitRuns(const char* a, const char* b)
{
    // The call needs a statement of its own: it moves a and b, and the text below must be built
    // from the moved pointers.
    const int r = CompareDigitRuns(a, b);
    return std::to_string(r) + " " + a + "|" + b;
}

std::string HexBytes(const char* text)
{
    std::vector<BYTE> bytes;
    if (!Hex(text, bytes))
        return "false";
    std::string out;
    for (BYTE b : bytes) {
        // Two hex digits, a blank and the terminator fill the four bytes exactly.
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}

// Turns a pointer into its distance from the start of the text, so results can be written as
// numbers in the table.
std::string Offset(LPCSTR text, LPCSTR at) { return at == nullptr ? "nil" : std::to_string(at - text); }

}  // namespace

// Each rule of the natural order, the name replacement, the short paths, the decoders and the
// small services at its edges, one row a case.
TEST(GeneralMisc, EdgeCaseTable)
{
    const std::string p59 = "C:\\" + std::string(56, 'a');
    std::string p100 = "C:\\first\\second";
    // Adding 4 to the 15 characters until 83 are reached gives the same 100-character path as in
    // the test of short paths.
    while (p100.size() < 83)
        p100 += "\\dir";
    p100 += "\\lastdir\\name.txt";
    const char six[] = {'a', 6, 'b'};
    const char tab[] = {'\t', 'a', 'b'};
    struct Row {
        const char* what;
        std::function<std::string()> got;
        std::string want;
    };
    // The tie-break row joins two results to show that NaturalCompare falls back on the order of
    // CompareTextLower. The digit-run rows show the answer and both rests: "9x" and "12y" give -1
    // with x and y left, "007a" and "7b" give 0, and "124" against "123" gives 1 with nothing left
    // on either side.
    const Row rows[] = {
        {"file9 file10", [] { return Ordered(NaturalCompare("file9", "file10", false)); }, "before"},
        {"file010 file10", [] { return Ordered(NaturalCompare("file010", "file10", false)); }, "before"},
        {"a 1 a1 tie-break",
         [] { return Ordered(NaturalCompare("a 1", "a1", false)) + "/" + Ordered(CompareTextLower("a 1", "a1")); },
         "before/before"},
        {"ABC2 abc10 lowered", [] { return Ordered(NaturalCompare("ABC2", "abc10", true)); }, "before"},
        {"NaturalCompareNoCase", [] { return Ordered(NaturalCompareNoCase("FILE9", "file10")); }, "before"},
        {"digit runs shorter", [] { return DigitRuns("9x", "12y"); }, "-1 x|y"},
        {"digit runs zeros", [] { return DigitRuns("007a", "7b"); }, "0 a|b"},
        {"digit runs first difference", [] { return DigitRuns("124", "123"); }, "1 |"},
        {"former name keeps its accelerator", [] { return Former("About &Kaldrith"); }, "About &Korvane"},
        {"former name absent", [] { return Former("&Open a file"); }, "&Open a file"},
        {"ShortenPath 59", [&] { return Shorten(p59); }, "> " + p59},
        {"ShortenPath 100", [&] { return Shorten(p100); }, "> C:\\first\\...\\lastdir\\name.txt"},
        {"UrlDecode", [] { return Url("a%20b%%c%zz"); }, "a b%c%zz"},
        {"hex 5 A", [] { return HexBytes("5 A"); }, "05 0A "},
        {"hex quoted", [] { return HexBytes("'AB' 0D"); }, "41 42 0D "},
        {"hex odd", [] { return HexBytes("ABC"); }, "false"},
        {"Base64 abc", [] { return Base64Encode("abc"); }, "YWJj"},
        {"Base64 ab", [] { return Base64Encode("ab"); }, "YWI="},
        {"Base64 a", [] { return Base64Encode("a"); }, "YQ=="},
        {"binary byte 6", [&] { return std::to_string(HasBinaryBytes(six, 3)); }, "1"},
        {"binary TAB lowest", [&] { return std::to_string(HasBinaryBytes(tab, 3)); }, "0"},
        {"first separator", [] { const char* p = "a/b\\c"; return Offset(p, FirstPathSeparator(p)); }, "1"},
        {"last separator", [] { const char* p = "a/b\\c"; return Offset(p, LastPathSeparator(p)); }, "3"},
        {"last separator slash", [] { const char* p = "a\\b/c"; return Offset(p, LastPathSeparator(p)); }, "3"},
        {"no separator", [] { const char* p = "abc"; return Offset(p, FirstPathSeparator(p)) + Offset(p, LastPathSeparator(p)); },
         "nilnil"},
        {"long-name program", [] { return std::to_string(IsLongNameProgram("C:\\WINDOWS\\NOTEPAD.EXE")); }, "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got(), r.want);
    }
}
