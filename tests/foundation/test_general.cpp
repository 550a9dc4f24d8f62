/*
 * Pins down the string, path, comparison and number helpers through tables that pair an input with
 * the result wanted. Helpers that edit in place run through Edit, which works on a padded copy and
 * hands back a string. Tests that depend on the global DbcsEnabled set it through a guard that
 * puts the old value back. An environment variable has to exist before the first look-up, so it is
 * set by a global test environment ahead of all tests. The closing table turns each result into
 * text, so that predicates, compares and edits fit one row type.
 */
#include "foundation/general.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The DOS environment is taken once per run: the edge-case table's variable is set before any
// test reads it.
class EdgeEnvironment : public ::testing::Environment {
public:
    // The value ends in one backslash on purpose: expanding "%KVEDGEWINDIR%\SYSTEM" must then join
    // to "D:\WINDOWS\SYSTEM" with a single backslash, not two. The last argument 1 overwrites a
    // value already present.
    void SetUp() override { setenv("KVEDGEWINDIR", "D:\\WINDOWS\\", 1); }
};
// GoogleTest takes ownership of the object and deletes it, so it must not be deleted here. The
// constant exists so that the registration runs during static initialization, before the tests
// start.
const auto* const EdgeEnvironmentRegistered = ::testing::AddGlobalTestEnvironment(new EdgeEnvironment);

// Scope guard for the global flag. The old value is read in the initializer, before the
// constructor body overwrites it, and the destructor restores it however the test ends, so that
// later tests don't inherit the setting.
struct Dbcs {
    explicit Dbcs(bool on) : saved(DbcsEnabled) { DbcsEnabled = on; }
    ~Dbcs() { DbcsEnabled = saved; }
    bool saved;
};

// Runs an in-place edit on a copy in a large buffer and returns the result.
template <typename F>
std::string Edit(const std::string& in, F&& f)
{
    // The filler is not zero, so a helper that drops the terminator shows up as trailing 0x7F
    // characters instead of passing by luck. 1200 bytes leave room for growth; the longest input
    // here, 300 characters for QuotePath, comes back cut to 259.
    std::vector<char> buf(1200, '\x7f');
    std::memcpy(buf.data(), in.c_str(), in.size() + 1);
    f(buf.data());
    // The text up to the first zero byte becomes a std::string before buf is destroyed.
    return buf.data();
}

} // namespace

// Each test of this fixture runs once per parameter value. The guard is a member, so the flag is
// set before the test body and restored after it.
class GeneralDbcs : public ::testing::TestWithParam<bool> {
protected:
    Dbcs dbcs{GetParam()};
};

TEST_P(GeneralDbcs, ScansFindFirstLastAndTerminator)
{
    const char* t = "a\\b\\c";
    // In a\b\c the backslashes are at offsets 1 and 3, so the forward scan must stop at the first
    // and the backward scan at the last.
    EXPECT_EQ(StrScanDbcs(t, '\\'), t + 1);
    EXPECT_EQ(StrRScanDbcs(t, '\\'), t + 3);
    // The terminator can be searched for like any character: the text has five characters, so it
    // is found at offset 5 rather than reported as missing.
    EXPECT_EQ(StrScanDbcs(t, '\0'), t + 5);
    EXPECT_EQ(StrScanDbcs(t, 'x'), nullptr);
    EXPECT_EQ(StrRScanDbcs("", 'a'), nullptr);
    EXPECT_STREQ(AfterLastChar("C:\\DIR\\NAME.TXT", '\\'), "NAME.TXT");
    // Without the separator the whole text comes back, not null, so a caller can use the result as
    // a name directly.
    EXPECT_STREQ(AfterLastChar("NAME", '\\'), "NAME");
}

// Trimming takes the two blanks at the end and stops at the no-break space C2 A0, whose bytes must
// both survive. The plain blank before it stays too, because it is no longer at the end.
TEST_P(GeneralDbcs, MultiByteNamesKeepTheirBytes)
{
    // "Ü" and "€" are UTF-8 sequences whose bytes must never be taken for separators or blanks.
    EXPECT_EQ(Edit("dir\\Ü€ \xC2\xA0  ", TrimTrailingBlanks), "dir\\Ü€ \xC2\xA0");
    EXPECT_EQ(Edit("a*€?b", SanitizeFileName), "a_€_b");
    EXPECT_EQ(Edit("C:\\Ü\\", RemoveBackslash), "C:\\Ü");
    EXPECT_EQ(Edit("C:\\Ü", AddBackslash), "C:\\Ü\\");
}

// Bool() supplies false and true, so the byte-wise and the character-wise walk must give the same
// answers for the same texts.
INSTANTIATE_TEST_SUITE_P(ByteAndCharacterWalks, GeneralDbcs, ::testing::Bool());

TEST(General, CharacterEdits)
{
    // The field f is a plain function pointer, which works because the lambdas in the rows capture
    // nothing.
    struct Row {
        const char* in;
        std::string (*f)(const std::string&);
        const char* out;
    };
    // RemoveQuotes acts when the text begins with a quote: x"a" stays whole. The sizes count
    // characters without the terminator: QuoteText with 4 turns abc into "abc, as the closing
    // quote no longer fits, and with 10 adds both. AddBrackets with 3 turns ab into [ab, but
    // leaves abc alone because it already fills the limit.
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
    // The index serves as the label of a failing row, counted from 0.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].f(rows[i].in), rows[i].out);
    }
    EXPECT_EQ(AsciiLowerChar('Q'), 'q');
    // A byte above 127 passes unchanged, so lowering ASCII this way cannot damage part of a
    // multi-byte character.
    EXPECT_EQ(AsciiLowerChar('\xC4'), '\xC4');
    char t[] = "a.b";
    // The result tells whether anything was replaced. The first call turns a.b into a_b, so the
    // second finds no dot; the order of the two checks matters.
    EXPECT_TRUE(ReplaceChar(t, '.', '_'));
    EXPECT_FALSE(ReplaceChar(t, '.', '_'));
}

TEST(General, ExpandEscapes)
{
    char out[64];
    // "\n" becomes CR LF, "\t" a tab and a doubled backslash a single one. An unknown escape such
    // as "\x" keeps its backslash, and so does a lone backslash at the very end, where no
    // character follows to be read.
    ExpandEscapes(out, "a\\nb\\tc\\\\d\\xe\\");
    EXPECT_STREQ(out, "a\r\nb\tc\\d\\xe\\");
}

TEST(General, PathPredicates)
{
    struct Row {
        const char* path;
        bool unc, triple, server, root, absolute, connection;
    };
    // A server is a UNC path without a share, and a share itself is a root, with or without a
    // closing backslash. "X:" is absolute but not a root, which takes the backslash. Three leading
    // backslashes form a kind of their own and do not count as UNC. A digit in place of the drive
    // letter, as in "3:\pub", makes a connection path, which is not absolute.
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
        // Checked against the same column as IsConnectionPath, so a row on which the two should
        // differ would need a column of its own.
        EXPECT_EQ(IsConnectionDrive(r.path), r.connection);
    }
}

TEST(General, NamePredicates)
{
    EXPECT_TRUE(IsDotOrDotDot("."));
    EXPECT_TRUE(IsDotOrDotDot(".."));
    EXPECT_FALSE(IsDotOrDotDot("..."));
    // Both conditions must hold: ".." fails with the very attribute value that "dir" passes with,
    // and "file" fails because its value lacks that bit.
    EXPECT_TRUE(IsRealSubdir("dir", 0x10));
    EXPECT_FALSE(IsRealSubdir("..", 0x10));
    EXPECT_FALSE(IsRealSubdir("file", 0x20));
    // Case is ignored, and LPT or COM needs exactly one digit after it: "lpt10", "comx" and "lpt"
    // all fail. The name "con" is deliberately expected not to count.
    for (const char* n : {"LPT1", "com9", "NUL", "prn"})
        EXPECT_TRUE(IsDosDeviceName(n)) << n;
    for (const char* n : {"con", "lpt10", "comx", "lpt"})
        EXPECT_FALSE(IsDosDeviceName(n)) << n;
    // The wanted extension may come with or without its dot. It is taken from the last dot of the
    // name: a dot in a directory, as in "C:\A.B\README", does not count, nor does the "tar" of
    // "a.tar.gz". Null gives false, and case is ignored beyond ASCII too.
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
    // CutToRoot keeps the separator after the share but adds none that was missing.
    // AddPathSeparator picks "/" for "ftp/pub", yet "\" after three leading backslashes even if a
    // "/" occurs, and accepts either one as already ending the path. RemoveBackslash takes one
    // character, even from "X:\". NormalizeBackslashes folds a run into one backslash, including
    // the leading pair of a UNC path; its second argument names a further separator, and 0 names
    // none.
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
    // The limit counts characters without the terminator. Six characters already fill a limit of
    // 6, so nothing is added; with 7 the backslash fits, and seven characters plus the terminator
    // use exactly the 8 bytes of b.
    char b[8] = "abcdef";
    AddBackslashBounded(b, 6);
    EXPECT_STREQ(b, "abcdef");
    AddBackslashBounded(b, 7);
    EXPECT_STREQ(b, "abcdef\\");
}

TEST(General, Compares)
{
    // "_" (0x5F) lies between the capitals and the small letters, so the direction of folding
    // decides the order: it sorts after "B" (0x42) but before "b" (0x62). Swapping the two
    // functions would reorder names with underscores.
    EXPECT_GT(CompareTextUpper("_A", "B"), 0);
    EXPECT_LT(CompareTextLower("_a", "b"), 0);
    EXPECT_EQ(CompareTextLower("ÄRGER", "ärger"), 0);
    EXPECT_EQ(CompareTextUpper("ärger", "ÄRGER"), 0);
    EXPECT_LT(CompareTextUpper("aB", "ac"), 0);
    // Equal because the compare stops after 259 characters, just before the "b" that differs.
    EXPECT_EQ(CompareTextLower(std::string(300, 'a').c_str(), (std::string(259, 'a') + "b").c_str()), 0);
    const std::string fields = std::string("a") + char(31) + "b";
    // Character 31 separates fields. When the common fields are equal, the text with more fields
    // comes after; otherwise the first differing field decides, regardless of case.
    EXPECT_GT(CompareFieldsLower(fields.c_str(), "a"), 0);
    EXPECT_LT(CompareFieldsLower("A", fields.c_str()), 0);
    EXPECT_EQ(CompareFieldsLower("same", "SAME"), 0);
    EXPECT_LT(CompareFieldsLower((std::string("a") + char(31) + "b").c_str(),
                                 (std::string("A") + char(31) + "c").c_str()), 0);
    const char* t = "Hello ÄRGER World";
    EXPECT_EQ(StrPosNoCase(t, "ärger"), t + 6);
    EXPECT_EQ(StrPosNoCase(t, "xyz"), nullptr);
    // The "x" and "y" in fourth place count only once the limit reaches 4.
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
    // Expected values are octal literals, so 0644 is 420. Blanks are skipped even between digits
    // ("  17 3" gives 0173), while another character ends the number ("12x7" gives 012, or 10).
    // Eleven sevens make 33 bits and must not be cut to 32; twenty-five make 75 bits and stop at
    // INT64_MAX instead of wrapping round.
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
    // Blanks around the number are allowed, but the rest must be a number as a whole: "1.5x" gives
    // 0, not 1.5. A result of 0 therefore doesn't tell a real zero from bad text.
    EXPECT_DOUBLE_EQ(StrToRealSafe(" 1.5 "), 1.5);
    EXPECT_DOUBLE_EQ(StrToRealSafe("-2e3"), -2000.0);
    EXPECT_DOUBLE_EQ(StrToRealSafe("1.5x"), 0.0);
    EXPECT_DOUBLE_EQ(StrToRealSafe(""), 0.0);
    EXPECT_DOUBLE_EQ(StrToRealSafe("abc"), 0.0);
}

TEST(General, DbcsFlagComesFromTheSystem)
{
    // Called first because the guards in other tests set the flag by hand; this call derives it
    // from the system again.
    InitGeneralHelpers();
    EXPECT_TRUE(DbcsEnabled); // UTF-8 is a multi-byte code page
    EXPECT_FALSE(IsSingleByteSystem());
}

namespace {

std::string Bool(bool b) { return b ? "true" : "false"; }
// Compares promise a sign and not a size, so the table looks at the sign alone.
std::string Sign(int v) { return v < 0 ? "-" : v > 0 ? "+" : "0"; }

// The tokens of text up to nil, each in brackets, "nil" at the end.
std::string Tokens(std::string text, char delimiter)
{
    // The parameter text is a copy of its own, so the tokenizer works on writable storage that
    // lives until the last call.
    std::string out;
    // The first call hands over the text and later ones pass null to go on from the remembered
    // position. "a;" gives [a][] because a delimiter at the end still opens an empty token.
    for (LPSTR t = NextToken(text.data(), delimiter); t != nullptr; t = NextToken(nullptr, delimiter))
        out += "[" + std::string(t) + "]";
    // Asks once more after the end: the tokenizer must keep answering null and not start over.
    return out + (NextToken(nullptr, delimiter) == nullptr ? "nil" : "more");
}

std::string Expanded(const std::string& in)
{
    // The buffer exceeds the limit of 259 passed below, and the unchecked copy needs an input
    // shorter than 300 characters.
    char buf[300] = "";
    std::strcpy(buf, in.c_str());
    ExpandEnvironmentVars(buf, 259);
    return buf;
}

std::string Flags(DWORD start, DWORD mask, bool on)
{
    // SetFlagBits changes its first argument, here the local copy. Setting 0x3 in 0x10 gives "13";
    // clearing 0x11 in 0x13 gives "2".
    SetFlagBits(start, mask, on);
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(start));
    return text;
}

// Null is turned into text here because a std::string must not be built from a null pointer.
std::string Token(LPCSTR token) { return token != nullptr ? token : "nil"; }

// One tokenizing interrupted by another and resumed through the saved position.
std::string InterruptedTokens()
{
    // The tokenizer has a single position shared by all callers. After "a" and the empty token,
    // the position before "b" is saved; starting on "x,y" overwrites it, and restoring it lets the
    // first text go on with "b" and then end. Without the restore the next token would come from
    // the other text.
    char text[] = "a;;b";
    std::string out = Token(NextToken(text, ';'));
    out += "|" + Token(NextToken(nullptr, ';'));
    const LPSTR saved = GetTokenPos();
    char other[] = "x,y";
    out += "|" + Token(NextToken(other, ','));
    SetTokenPos(saved);
    out += "|" + Token(NextToken(nullptr, ';'));
    return out + "|" + Token(NextToken(nullptr, ';'));
}

}  // namespace

// Each rule of the strings, paths and small numbers helpers at its edges, one row a case.
TEST(General, EdgeCaseTable)
{
    Dbcs dbcs(true);
    const std::string fields = std::string("a") + char(31) + "b";
    // A std::function is used because some rows capture the local text in fields. Nothing runs
    // until the loop calls got, so a failure is reported under its own row name.
    struct Row {
        const char* what;
        std::function<std::string()> got;
        std::string want;
    };
    // Conversions to 32 bits stop at plus or minus 2147483647, so even -2147483648 becomes
    // -2147483647; RealToLongint cuts towards zero, -3.9 to -3. MakeComp64 takes the low half
    // first: 1 + 2 * 4294967296 = 8589934593. ULongGreater must see 0x80000000 as large, where a
    // signed compare would see a negative number. TestFlagBits is true if any bit of the mask is
    // set. SanitizeFilePath spares the colon of the drive but replaces later ones.
    const Row rows[] = {
        {"AddPathSeparator remote", [] { return Edit("ftp/pub", AddPathSeparator); }, "ftp/pub/"},
        {"AddPathSeparator drive", [] { return Edit("D:\\DIR", AddPathSeparator); }, "D:\\DIR\\"},
        {"AddPathSeparator ended", [] { return Edit("D:\\DIR\\", AddPathSeparator); }, "D:\\DIR\\"},
        {"AddPathSeparator empty", [] { return Edit("", AddPathSeparator); }, ""},
        {"IsRootPath X:\\", [] { return Bool(IsRootPath("X:\\")); }, "true"},
        {"IsRootPath share", [] { return Bool(IsRootPath("\\\\S\\SHARE")); }, "true"},
        {"IsRootPath share\\", [] { return Bool(IsRootPath("\\\\S\\SHARE\\")); }, "true"},
        {"IsRootPath X:", [] { return Bool(IsRootPath("X:")); }, "false"},
        {"IsRootPath X:\\DIR", [] { return Bool(IsRootPath("X:\\DIR")); }, "false"},
        {"CutToRoot UNC", [] { return Edit("\\\\SERVER\\SHARE\\DIR\\FILE", CutToRoot); }, "\\\\SERVER\\SHARE\\"},
        {"CutToRoot drive", [] { return Edit("X:\\DIR\\FILE", CutToRoot); }, "X:\\"},
        {"CompareTextUpper _A B", [] { return Sign(CompareTextUpper("_A", "B")); }, "+"},
        {"CompareTextLower _a b", [] { return Sign(CompareTextLower("_a", "b")); }, "-"},
        {"CompareFieldsLower more fields", [&] { return Sign(CompareFieldsLower(fields.c_str(), "a")); }, "+"},
        {"CompareFieldsLower equal", [] { return Sign(CompareFieldsLower("same", "same")); }, "0"},
        {"NextToken a;;b", [] { return Tokens("a;;b", ';'); }, "[a][][b]nil"},
        {"NextToken no delimiter", [] { return Tokens("abc", ';'); }, "[abc]nil"},
        {"NextToken trailing delimiter", [] { return Tokens("a;", ';'); }, "[a][]nil"},
        {"NextToken resumed", [] { return InterruptedTokens(); }, "a||x|b|nil"},
        {"TokenList keeps empty tokens", [] { return std::to_string(TokenList("a;;b;", ';').size()); }, "4"},
        {"ExpandEnvironmentVars", [] { return Expanded("%KVEDGEWINDIR%\\SYSTEM"); }, "D:\\WINDOWS\\SYSTEM"},
        {"ExpandEnvironmentVars %%", [] { return Expanded("%%KVEDGEWINDIR%"); }, "%%KVEDGEWINDIR%"},
        {"CompToLongint -2147483648", [] { return std::to_string(CompToLongint(-2147483648LL)); }, "-2147483647"},
        {"CompToLongint INT64_MIN", [] { return std::to_string(CompToLongint(INT64_MIN)); }, "-2147483647"},
        {"CompToLongint 2147483648", [] { return std::to_string(CompToLongint(2147483648LL)); }, "2147483647"},
        {"CompToLongint -12", [] { return std::to_string(CompToLongint(-12)); }, "-12"},
        {"RealToLongint -3.9", [] { return std::to_string(RealToLongint(-3.9)); }, "-3"},
        {"RealToLongint 1e20", [] { return std::to_string(RealToLongint(1e20)); }, "2147483647"},
        {"RealToLongint -1e20", [] { return std::to_string(RealToLongint(-1e20)); }, "-2147483647"},
        {"IsDosDeviceName LPT1", [] { return Bool(IsDosDeviceName("LPT1")); }, "true"},
        {"IsDosDeviceName com9", [] { return Bool(IsDosDeviceName("com9")); }, "true"},
        {"IsDosDeviceName con", [] { return Bool(IsDosDeviceName("con")); }, "false"},
        {"IsDosDeviceName lpt10", [] { return Bool(IsDosDeviceName("lpt10")); }, "false"},
        {"BackslashesToSlashes", [] { return Edit("a\\b\\c", BackslashesToSlashes); }, "a/b/c"},
        {"RemoveAmpersand first only", [] { return Edit("&File &x", RemoveAmpersand); }, "File &x"},
        {"QuotePath cut to 259", [] { return std::to_string(Edit(std::string(300, 'x'), QuotePath).size()); }, "259"},
        {"QuotePath", [] { return Edit("C:\\a b", QuotePath); }, "\"C:\\a b\""},
        {"SanitizeFilePath keeps X:", [] { return Edit("C:\\a:b*", SanitizeFilePath); }, "C:\\a_b_"},
        {"SanitizeFilePath short", [] { return Edit("C:", SanitizeFilePath); }, "C:"},
        {"AddSlash", [] { return Edit("ftp/pub", AddSlash); }, "ftp/pub/"},
        {"AddSlash ended", [] { return Edit("ftp/pub/", AddSlash); }, "ftp/pub/"},
        {"AddSlash empty", [] { return Edit("", AddSlash); }, ""},
        {"RemovePathSeparator /", [] { return Edit("a/", RemovePathSeparator); }, "a"},
        {"RemovePathSeparator \\ once", [] { return Edit("a\\\\", RemovePathSeparator); }, "a\\"},
        {"IntMin", [] { return std::to_string(IntMin(-3, 2)); }, "-3"},
        {"IntMax", [] { return std::to_string(IntMax(-3, 2)); }, "2"},
        {"IntSign -9", [] { return std::to_string(IntSign(-9)); }, "-1"},
        {"IntSign 0", [] { return std::to_string(IntSign(0)); }, "0"},
        {"IntSign 5", [] { return std::to_string(IntSign(5)); }, "1"},
        {"BoolToInt 7", [] { return std::to_string(BoolToInt(7)); }, "1"},
        {"BoolToInt 0", [] { return std::to_string(BoolToInt(0)); }, "0"},
        {"MakeComp64", [] { return std::to_string(MakeComp64(1, 2)); }, "8589934593"},
        {"ULongGreater unsigned", [] { return Bool(ULongGreater(0x80000000u, 1)); }, "true"},
        {"ULongGreater equal", [] { return Bool(ULongGreater(5, 5)); }, "false"},
        {"SetFlagBits on", [] { return Flags(0x10, 0x3, true); }, "13"},
        {"SetFlagBits off", [] { return Flags(0x13, 0x11, false); }, "2"},
        {"TestFlagBits any", [] { return Bool(TestFlagBits(0x2, 0x6)); }, "true"},
        {"TestFlagBits none", [] { return Bool(TestFlagBits(0x2, 0x1)); }, "false"},
        {"IsOdd64 -1", [] { return Bool(IsOdd64(-1)); }, "true"},
        {"IsOdd64 2^40", [] { return Bool(IsOdd64(1LL << 40)); }, "false"},
        {"IsSingleByteSystem", [] { return Bool(IsSingleByteSystem()); }, "false"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got(), r.want);
    }
}
