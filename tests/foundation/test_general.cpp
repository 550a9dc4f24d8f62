#include "foundation/general.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Dbcs {
    explicit Dbcs(bool on) : saved(DbcsEnabled) { DbcsEnabled = on; }
    ~Dbcs() { DbcsEnabled = saved; }
    bool saved;
};

// Runs an in-place edit on a copy in a large buffer and returns the result.
template <typename F>
std::string Edit(const std::string& in, F&& f)
{
    std::vector<char> buf(1200, '\x7f');
    std::memcpy(buf.data(), in.c_str(), in.size() + 1);
    f(buf.data());
    return buf.data();
}

} // namespace

class GeneralDbcs : public ::testing::TestWithParam<bool> {
protected:
    Dbcs dbcs{GetParam()};
};

TEST_P(GeneralDbcs, ScansFindFirstLastAndTerminator)
{
    const char* t = "a\\b\\c";
    EXPECT_EQ(StrScanDbcs(t, '\\'), t + 1);
    EXPECT_EQ(StrRScanDbcs(t, '\\'), t + 3);
    EXPECT_EQ(StrScanDbcs(t, '\0'), t + 5);
    EXPECT_EQ(StrScanDbcs(t, 'x'), nullptr);
    EXPECT_EQ(StrRScanDbcs("", 'a'), nullptr);
    EXPECT_STREQ(AfterLastChar("C:\\DIR\\NAME.TXT", '\\'), "NAME.TXT");
    EXPECT_STREQ(AfterLastChar("NAME", '\\'), "NAME");
}

TEST_P(GeneralDbcs, MultiByteNamesKeepTheirBytes)
{
    // "Ü" and "€" are UTF-8 sequences whose bytes must never be taken for separators or blanks.
    EXPECT_EQ(Edit("dir\\Ü€ \xC2\xA0  ", TrimTrailingBlanks), "dir\\Ü€ \xC2\xA0");
    EXPECT_EQ(Edit("a*€?b", SanitizeFileName), "a_€_b");
    EXPECT_EQ(Edit("C:\\Ü\\", RemoveBackslash), "C:\\Ü");
    EXPECT_EQ(Edit("C:\\Ü", AddBackslash), "C:\\Ü\\");
}

INSTANTIATE_TEST_SUITE_P(ByteAndCharacterWalks, GeneralDbcs, ::testing::Bool());

TEST(General, CharacterEdits)
{
    struct Row {
        const char* in;
        std::string (*f)(const std::string&);
        const char* out;
    };
    const Row rows[] = {
        {"\"a b\" c", [](const std::string& s) { return Edit(s, RemoveQuotes); }, "a b c"},
        {"x\"a\"", [](const std::string& s) { return Edit(s, RemoveQuotes); }, "x\"a\""},
        {"\"open", [](const std::string& s) { return Edit(s, RemoveQuotes); }, "open"},
        {"a\\\"b", [](const std::string& s) { return Edit(s, SanitizeFileName); }, "a\\\"b"},
        {"abc", [](const std::string& s) { return Edit(s, [](LPSTR t) { QuoteText(t, 4); }); }, "\"abc"},
        {"abc", [](const std::string& s) { return Edit(s, [](LPSTR t) { QuoteText(t, 10); }); }, "\"abc\""},
        {"ab", [](const std::string& s) { return Edit(s, [](LPSTR t) { AddBrackets(t, 3); }); }, "[ab"},
        {"abc", [](const std::string& s) { return Edit(s, [](LPSTR t) { AddBrackets(t, 3); }); }, "abc"},
        {"ab", [](const std::string& s) { return Edit(s, [](LPSTR t) { AddBrackets(t, 9); }); }, "[ab]"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].f(rows[i].in), rows[i].out);
    }
    EXPECT_EQ(AsciiLowerChar('Q'), 'q');
    EXPECT_EQ(AsciiLowerChar('\xC4'), '\xC4');
    char t[] = "a.b";
    EXPECT_TRUE(ReplaceChar(t, '.', '_'));
    EXPECT_FALSE(ReplaceChar(t, '.', '_'));
}

TEST(General, ExpandEscapes)
{
    char out[64];
    ExpandEscapes(out, "a\\nb\\tc\\\\d\\xe\\");
    EXPECT_STREQ(out, "a\r\nb\tc\\d\\xe\\");
}

TEST(General, PathPredicates)
{
    struct Row {
        const char* path;
        bool unc, triple, server, root, absolute, connection;
    };
    const Row rows[] = {
        {"\\\\SRV", true, false, true, false, true, false},
        {"\\\\SRV\\", true, false, true, false, true, false},
        {"\\\\SRV\\SHARE", true, false, false, true, true, false},
        {"\\\\SRV\\SHARE\\", true, false, false, true, true, false},
        {"\\\\SRV\\SHARE\\DIR", true, false, false, false, true, false},
        {"\\\\\\x", false, true, false, false, true, false},
        {"X:\\", false, false, false, true, true, false},
        {"X:", false, false, false, false, true, false},
        {"X:\\DIR", false, false, false, false, true, false},
        {"3:\\pub", false, false, false, false, false, true},
        {"dir\\x", false, false, false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(IsUncPath(r.path), r.unc);
        EXPECT_EQ(IsTripleBackslashPath(r.path), r.triple);
        EXPECT_EQ(IsUncServerPath(r.path), r.server);
        EXPECT_EQ(IsRootPath(r.path), r.root);
        EXPECT_EQ(IsAbsolutePath(r.path), r.absolute);
        EXPECT_EQ(IsConnectionPath(r.path), r.connection);
        EXPECT_EQ(IsConnectionDrive(r.path), r.connection);
    }
}

TEST(General, NamePredicates)
{
    EXPECT_TRUE(IsDotOrDotDot("."));
    EXPECT_TRUE(IsDotOrDotDot(".."));
    EXPECT_FALSE(IsDotOrDotDot("..."));
    EXPECT_TRUE(IsRealSubdir("dir", 0x10));
    EXPECT_FALSE(IsRealSubdir("..", 0x10));
    EXPECT_FALSE(IsRealSubdir("file", 0x20));
    for (const char* n : {"LPT1", "com9", "NUL", "prn"})
        EXPECT_TRUE(IsDosDeviceName(n)) << n;
    for (const char* n : {"con", "lpt10", "comx", "lpt"})
        EXPECT_FALSE(IsDosDeviceName(n)) << n;
    EXPECT_TRUE(HasExtension("C:\\A\\README.TXT", "txt"));
    EXPECT_TRUE(HasExtension("readme.txt", ".TXT"));
    EXPECT_FALSE(HasExtension("C:\\A.B\\README", "B"));
    EXPECT_FALSE(HasExtension(nullptr, "txt"));
    EXPECT_FALSE(HasExtension("a.tar.gz", "tar"));
    EXPECT_TRUE(HasExtension("ÄRGER.ÄRG", "ärg"));
}

TEST(General, PathEdits)
{
    struct Row {
        const char* in;
        void (*f)(LPSTR);
        const char* out;
    };
    const Row rows[] = {
        {"\\\\SERVER\\SHARE\\DIR\\FILE", CutToRoot, "\\\\SERVER\\SHARE\\"},
        {"\\\\SERVER\\SHARE", CutToRoot, "\\\\SERVER\\SHARE"},
        {"X:\\DIR\\FILE", CutToRoot, "X:\\"},
        {"X:", CutToRoot, "X:"},
        {"D:\\DIR", AddBackslash, "D:\\DIR\\"},
        {"D:\\", AddBackslash, "D:\\"},
        {"", AddBackslash, ""},
        {"ftp/pub", AddPathSeparator, "ftp/pub/"},
        {"D:\\DIR", AddPathSeparator, "D:\\DIR\\"},
        {"D:\\DIR\\", AddPathSeparator, "D:\\DIR\\"},
        {"a/b\\", AddPathSeparator, "a/b\\"},
        {"\\\\\\x/y", AddPathSeparator, "\\\\\\x/y\\"},
        {"", AddPathSeparator, ""},
        {"X:\\", RemoveBackslash, "X:"},
        {"X:\\D\\\\", RemoveBackslash, "X:\\D\\"},
        {"\\\\a//b\\/\\c", [](LPSTR t) { NormalizeBackslashes(t, '/'); }, "\\a\\b\\c"},
        {"a//b\\\\c", [](LPSTR t) { NormalizeBackslashes(t, 0); }, "a//b\\c"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(Edit(r.in, r.f), r.out);
    }
    char b[8] = "abcdef";
    AddBackslashBounded(b, 6);
    EXPECT_STREQ(b, "abcdef");
    AddBackslashBounded(b, 7);
    EXPECT_STREQ(b, "abcdef\\");
}

TEST(General, Compares)
{
    EXPECT_GT(CompareTextUpper("_A", "B"), 0);
    EXPECT_LT(CompareTextLower("_a", "b"), 0);
    EXPECT_EQ(CompareTextLower("ÄRGER", "ärger"), 0);
    EXPECT_EQ(CompareTextUpper("ärger", "ÄRGER"), 0);
    EXPECT_LT(CompareTextUpper("aB", "ac"), 0);
    EXPECT_EQ(CompareTextLower(std::string(300, 'a').c_str(), (std::string(259, 'a') + "b").c_str()), 0);
    const std::string fields = std::string("a") + char(31) + "b";
    EXPECT_GT(CompareFieldsLower(fields.c_str(), "a"), 0);
    EXPECT_LT(CompareFieldsLower("A", fields.c_str()), 0);
    EXPECT_EQ(CompareFieldsLower("same", "SAME"), 0);
    EXPECT_LT(CompareFieldsLower((std::string("a") + char(31) + "b").c_str(),
                                 (std::string("A") + char(31) + "c").c_str()), 0);
    const char* t = "Hello ÄRGER World";
    EXPECT_EQ(StrPosNoCase(t, "ärger"), t + 6);
    EXPECT_EQ(StrPosNoCase(t, "xyz"), nullptr);
    EXPECT_EQ(StrLCompNoCase("ABCx", "abcy", 3), 0);
    EXPECT_LT(StrLCompNoCase("ABCx", "abcy", 4), 0);
}

TEST(General, HexDigits)
{
    EXPECT_TRUE(IsHexDigit('f'));
    EXPECT_FALSE(IsHexDigit('g'));
}

// Octal fields of archive headers: only 0 to 7 are digits; an 8 or 9 ends the field.
TEST(General, OctalStrToIntAcceptsOnlyOctalDigits)
{
    struct Row {
        const char* text;
        std::int64_t value;
    };
    const Row rows[] = {
        {"0000644", 0644},       {"  755 ", 0755},     {"  17 3", 0173}, {"78", 7},
        {"9", 0},                {"", 0},              {"12x7", 012},
        {"77777777777", 077777777777LL},
        {"7777777777777777777777777", INT64_MAX},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(OctalStrToInt(r.text), r.value);
    }
}

TEST(General, StrToRealSafe)
{
    EXPECT_DOUBLE_EQ(StrToRealSafe(" 1.5 "), 1.5);
    EXPECT_DOUBLE_EQ(StrToRealSafe("-2e3"), -2000.0);
    EXPECT_DOUBLE_EQ(StrToRealSafe("1.5x"), 0.0);
    EXPECT_DOUBLE_EQ(StrToRealSafe(""), 0.0);
    EXPECT_DOUBLE_EQ(StrToRealSafe("abc"), 0.0);
}

TEST(General, DbcsFlagComesFromTheSystem)
{
    InitGeneralHelpers();
    EXPECT_TRUE(DbcsEnabled); // UTF-8 is a multi-byte code page
}
