#include "foundation/generalmisc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/general.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/vcl/vclmsgs.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

std::string Former(const char* text, int size = 256)
{
    char buf[300];
    std::strcpy(buf, text);
    ReplaceFormerName(buf, size);
    return buf;
}

std::string Shorten(const std::string& path)
{
    char buf[600] = "> ";
    ShortenPath(buf, path.c_str());
    return buf;
}

std::string Url(const char* text)
{
    char buf[128];
    std::strcpy(buf, text);
    UrlDecode(buf);
    return buf;
}

bool Hex(const char* text, std::vector<BYTE>& out)
{
    BYTE bytes[64];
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
        EXPECT_EQ(Sign(NaturalCompare(r.b, r.a, r.lower)), -r.sign);
    }
    EXPECT_LT(NaturalCompareNoCase("FILE9", "file10"), 0);
    LPCSTR a = "0012x", b = "13y";
    EXPECT_EQ(CompareDigitRuns(a, b), -1);
    EXPECT_STREQ(a, "x");
    EXPECT_STREQ(b, "y");
}

TEST(GeneralMisc, FormerNameIsReplacedKeepingTheAccelerator)
{
    EXPECT_EQ(Former("About &Kaldrith"), "About &Korvane");
    EXPECT_EQ(Former("K&aldrith setup"), "Korv&ane setup");
    EXPECT_EQ(Former("KALDRITH and kaldrith"), "Korvane and Korvane");
    EXPECT_EQ(Former("Kal Drith, Kal-Drith"), "Korvane, Korvane");
    EXPECT_EQ(Former("&Open a file"), "&Open a file"); // untouched, "&" and all
    EXPECT_EQ(Former("Kaldrith && co"), "Korvane && co"); // a doubled "&" stays doubled
    EXPECT_EQ(Former("Kaldrith", 5), "Korv");
    std::string work = "x Kaldrith y";
    EXPECT_TRUE(ReplaceTextOnce(work, "kaldrith", "Korvane"));
    EXPECT_EQ(work, "x Korvane y");
    EXPECT_FALSE(ReplaceTextOnce(work, "kaldrith", "Korvane"));
}

TEST(GeneralMisc, ShortPaths)
{
    const std::string p59 = "C:\\" + std::string(56, 'a');
    EXPECT_EQ(Shorten(p59), "> " + p59);
    std::string p100 = "C:\\first\\second";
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
    FormatWithShortPath(out, "Cannot open %s!", flat.c_str());
    EXPECT_EQ(std::string(out), "Cannot open " + std::string(60, 'x') + "..!");
    const char* path = "a/b\\c";
    EXPECT_EQ(FirstPathSeparator(path), path + 1);
    EXPECT_EQ(LastPathSeparator(path), path + 3);
    EXPECT_EQ(LastPathSeparator("abc"), nullptr);
}

TEST(GeneralMisc, Base64AndUrlDecoding)
{
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("user:pa\xFFss"), "dXNlcjpwYf9zcw==");
    EXPECT_EQ(Base64Encode(std::string(300, 'x')).size(), 400u); // no cut at 255
    EXPECT_EQ(Base64Char(63), '/');
    EXPECT_EQ(Url("a%20b%%c%zz"), "a b%c%zz");
    EXPECT_EQ(Url("%2541"), "%41"); // a decoded byte is not looked at again
    EXPECT_EQ(Url("end%4"), "end%4");
}

TEST(GeneralMisc, HexSearchText)
{
    std::vector<BYTE> b;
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
    EXPECT_TRUE(HasBinaryBytes(six, 3));
    EXPECT_FALSE(HasBinaryBytes(tab, 3));
    EXPECT_FALSE(HasBinaryBytes(six, 0));
    EXPECT_TRUE(HasBinaryBytesDbcs(six, 3));
    EXPECT_FALSE(HasBinaryBytesDbcs("\xC3\xA4\xE2\x82", 4)); // a cut sequence at the end
    EXPECT_TRUE(IsBinaryData(six, 3));
    EXPECT_TRUE(BuffersEqual("abc", "abd", 2));
    EXPECT_FALSE(BuffersEqual("abc", "abd", 3));
    EXPECT_TRUE(BuffersEqual(nullptr, nullptr, 0));
}

TEST(GeneralMisc, SmallServices)
{
    char out[64];
    ArchiveNameToAnsi(0, "\x8E" "RGER.TXT", out); // CP437 "Ä"
    EXPECT_STREQ(out, "ÄRGER.TXT");
    const bool saved = DbcsEnabled;
    DbcsEnabled = true;
    ArchiveNameToAnsi(11, "\x8E", out);
    EXPECT_STREQ(out, "\x8E");
    DbcsEnabled = saved;
    EXPECT_FALSE(IsLongNameProgram("C:\\WINDOWS\\NOTEPAD.EXE"));
    char dir[MAX_PATH];
    GetProgramDir(dir, MAX_PATH - 1);
    ASSERT_GT(std::strlen(dir), 0u);
    EXPECT_EQ(dir[std::strlen(dir) - 1], '\\');
}

TEST(GeneralMisc, ScrambleReversesItself)
{
    const std::string plain = "user:secret\nline two ~ ÄÖÜ";
    std::string s = plain;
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
    EXPECT_EQ(SetCursor(IDC_IBEAM), static_cast<HCURSOR>(IDC_WAIT));
    SetMouseCursor(IDC_ARROW);
    EXPECT_EQ(CurrentCursor, 0u);
}

TEST(GeneralMisc, ScreenSizeSectionName)
{
    char section[64];
    GetScreenSizeSection(section);
    const std::string expected = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                                 std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " (8x16)";
    EXPECT_EQ(section, expected);
}
