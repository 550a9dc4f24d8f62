// Host names as the program sees them: the private-use mapping, 8.3 aliases, find patterns and
// the one error table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/hosterror.h"
#include "platform/host/hostnames.h"

namespace {

// The aliases of one folder's names as text, "" where a name needs none.
std::vector<std::string> FolderAliases(const std::vector<std::string>& windowsNames)
{
    const std::vector<std::string_view> views(windowsNames.begin(), windowsNames.end());
    std::vector<std::string> aliases;
    for (kvhost::AliasCode code : kvhost::MakeFolderAliases(views).codes)
        aliases.push_back(kvhost::AliasText(code));
    return aliases;
}

TEST(HostNames, ForbiddenCharactersMapToPrivateUseAndBack)
{
    const std::string hostNames[] = {"a:b", "q?*", "pipe|<>\"", "back\\slash", "tab\there", "\x01", "caf\xC3\xA9",
                                     "bad\xFF\xFEutf8", "trailing.", "plain.txt"};
    for (const std::string& h : hostNames) {
        SCOPED_TRACE(h);
        const std::string w = kvhost::WindowsNameOf(h);
        for (unsigned char c : w)
            EXPECT_FALSE(c < 0x20 || c == ':' || c == '?' || c == '*' || c == '|' || c == '<' || c == '>' ||
                         c == '"' || c == '\\');
        EXPECT_EQ(kvhost::HostNameOf(w), h);
    }
    EXPECT_EQ(kvhost::WindowsNameOf("a:b"), "a\xEF\x80\xBA" "b");
    EXPECT_EQ(kvhost::WindowsNameOf("caf\xC3\xA9"), "caf\xC3\xA9");  // valid UTF-8 stays
}

TEST(HostNames, AliasesAreValidUniqueAndDeterministic)
{
    std::vector<std::string> names = {"Program Files", "readme.txt", "README.TXT", "Readme.Txt", ".profile",
                                      "a.b.c", "verylongname.html", "x", "LONGFILENAME1.TXT", "longfilename2.txt"};
    for (int i = 0; i < 300; ++i)
        names.push_back("file" + std::to_string(i) + ".text");
    const std::vector<std::string> aliases = FolderAliases(names);
    std::set<std::string> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string shown = aliases[i].empty() ? names[i] : aliases[i];
        EXPECT_TRUE(kvhost::IsUpper83Name(shown)) << shown;
        EXPECT_TRUE(seen.insert(shown).second) << "duplicate " << shown;
    }
    // The aliases themselves: stored paths and settings keep them, so they never change between
    // versions. A valid upper-case 8.3 name is its own; one in another case would take its
    // upper-case form, here claimed by README.TXT, so the others get a hashed alias.
    const std::pair<const char*, const char*> pinned[] = {
        {"Program Files", "PR~7C32C"},     {"readme.txt", "RE~757A9.TXT"},
        {"README.TXT", ""},                {"Readme.Txt", "RE~4E2E9.TXT"},
        {".profile", "PR~326B2"},          {"a.b.c", "AB~32E17.C"},
        {"verylongname.html", "VE~008B3.HTM"}, {"x", "X"},
        {"LONGFILENAME1.TXT", "LO~B9D23.TXT"}, {"longfilename2.txt", "LO~603F2.TXT"},
    };
    for (size_t i = 0; i < std::size(pinned); ++i) {
        SCOPED_TRACE(pinned[i].first);
        ASSERT_EQ(names[i], pinned[i].first);
        EXPECT_EQ(aliases[i], pinned[i].second);
    }
    // The same set of names in another order gives the same aliases.
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const std::vector<std::string> again = FolderAliases(reversed);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(again[names.size() - 1 - i], aliases[i]) << names[i];
}

// Whether a text is well-formed UTF-8 with no character a Windows name cannot hold.
bool IsCleanWindowsName(const std::string& w)
{
    for (size_t i = 0; i < w.size();) {
        const auto c = static_cast<unsigned char>(w[i]);
        if (c < 0x80) {
            if (c < 0x20 || std::string_view("\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
                return false;
            ++i;
            continue;
        }
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || i + len > w.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(w[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

TEST(HostNames, PrivateUseCharactersOfHostNamesAreEscaped)
{
    struct Row {
        const char* host;
        const char* windows;
        const char* note;
    };
    const Row rows[] = {
        {":", "\xEF\x80\xBA", "a forbidden character becomes U+F03A"},
        {"\xEF\x80\xBA", "\xEF\x80\x80\xEF\x80\xBA", "the host's own U+F03A goes behind the escape U+F000"},
        {"\xEF\x80\x80", "\xEF\x80\x80\xEF\x80\x80", "the escape itself is escaped"},
        {"\xEF\x82\x80", "\xEF\x80\x80\xEF\x82\x80", "U+F080 stands for a broken byte, so it is escaped"},
        {"\xEF\x81\x81", "\xEF\x81\x81", "U+F041 stands for no byte and stays"},
        {"\xEF\x80\xAF", "\xEF\x80\xAF", "U+F02F (a slash) stands for no byte and stays"},
        {"\xEF\x84\x80", "\xEF\x84\x80", "U+F100 is outside the mapping"},
        {"\xFF", "\xEF\x83\xBF", "a broken byte becomes U+F0FF"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_EQ(kvhost::WindowsNameOf(r.host), r.windows);
        EXPECT_EQ(kvhost::HostNameOf(r.windows), r.host);
        EXPECT_EQ(kvhost::WindowsNameDiffers(r.host), std::string(r.host) != r.windows);
    }
    // A lone escape in a name the program makes up stands for itself.
    EXPECT_EQ(kvhost::HostNameOf("a\xEF\x80\x80" "b"), "a\xEF\x80\x80" "b");
}

TEST(HostNames, RandomHostNamesMapOneToOneAndBack)
{
    // Pieces that meet at every edge of the mapping: forbidden bytes, broken UTF-8, the escape,
    // private-use characters that stand for bytes and ones that do not.
    const std::vector<std::string> pieces = {"a", "Z", ".", " ", ":", "\\", "|", "\x01", "\x1F", "\xFF", "\xC3",
                                             "\xA9", "\xC3\xA9", "\xEF", "\xEF\x80", "\xEF\x80\x80",
                                             "\xEF\x80\xBA", "\xEF\x80\xAF", "\xEF\x81\x81", "\xEF\x82\x80",
                                             "\xEF\x83\xBF", "\xEF\x84\x80", "\xE2\x82\xAC"};
    std::mt19937 rng(20240515);
    std::set<std::string> hosts;
    while (hosts.size() < 20000) {
        std::string h;
        const int n = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i)
            h += pieces[rng() % pieces.size()];
        hosts.insert(h);
    }
    std::set<std::string> windows;
    for (const std::string& h : hosts) {
        const std::string w = kvhost::WindowsNameOf(h);
        ASSERT_TRUE(IsCleanWindowsName(w)) << h;
        ASSERT_EQ(kvhost::HostNameOf(w), h);
        windows.insert(w);
    }
    EXPECT_EQ(windows.size(), hosts.size());  // one to one
}

// Names that share their first two letters and their extension, as in a photo dump.
std::vector<std::string> SharedPrefixNames(size_t count)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
        names.push_back("file name " + std::to_string(i) + ".document");
    return names;
}

TEST(HostNames, AliasesPastTheHashedRange)
{
    struct Row {
        kvhost::AliasLimits limits;
        size_t names;
        std::vector<std::string> extra;  // names that are their own 8.3 names
        size_t minFailed;  // at least this many get no alias
        std::vector<std::string> expected;  // aliases that must be among the results
        const char* note;
    };
    const Row rows[] = {
        {{1, 2, 7}, 40, {}, 0, {"FI~1.DOC", "FI~20.DOC"},
         "16 hashed forms, then numeric tails; FI~1 clashes with a hashed form and is skipped where taken"},
        {{1, 1, 2}, 250, {}, 0, {"FI~99.DOC", "F~1.DOC", "F~99.DOC", "~1.DOC"},
         "two-digit tails: the name part shrinks as the tail grows"},
        {{1, 1, 1}, 60, {}, 60 - (16 + 9 + 9 + 9), {},
         "at most 16 hashed and 3 x 9 numeric forms: the rest get no alias, and the maker ends"},
        {{1, 1, 2}, 30, {"FI~1.DOC", "FI~2.DOC"}, 0, {"FI~3.DOC"},
         "numeric tails step over names the folder holds itself"},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(::testing::Message() << "row " << r << ": " << row.note);
        std::vector<std::string> names = SharedPrefixNames(row.names);
        names.insert(names.end(), row.extra.begin(), row.extra.end());
        const std::vector<std::string_view> views(names.begin(), names.end());
        const kvhost::AliasTable table = kvhost::MakeFolderAliases(views, row.limits);
        std::set<std::string> shown;
        size_t failed = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            if (table.codes[i] == kvhost::kAliasFailed) {
                ++failed;
                continue;
            }
            const std::string alias = kvhost::AliasText(table.codes[i]);
            const std::string s = alias.empty() ? names[i] : alias;
            EXPECT_TRUE(kvhost::IsUpper83Name(s)) << s;
            EXPECT_TRUE(shown.insert(s).second) << "duplicate " << s;
        }
        EXPECT_EQ(table.failed, failed);
        if (row.minFailed == 0)
            EXPECT_EQ(failed, 0u);
        else
            EXPECT_GE(failed, row.minFailed);
        for (const std::string& e : row.expected)
            EXPECT_EQ(shown.count(e), 1u) << e;
        // The same names in another order get the same aliases.
        std::vector<size_t> order(names.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = order.size() - 1 - i;
        std::vector<std::string_view> reversed;
        for (size_t i : order)
            reversed.push_back(names[i]);
        const kvhost::AliasTable again = kvhost::MakeFolderAliases(reversed, row.limits);
        for (size_t k = 0; k < order.size(); ++k)
            EXPECT_EQ(again.codes[k], table.codes[order[k]]) << names[order[k]];
    }
}

TEST(HostNames, MoreNamesThanHashedFormsAllGetAliases)
{
    // 2^20 + 1 names with one name part prefix and extension: one more than the hashed forms.
    const std::vector<std::string> names = SharedPrefixNames((size_t(1) << 20) + 1);
    const std::vector<std::string_view> views(names.begin(), names.end());
    const kvhost::AliasTable table = kvhost::MakeFolderAliases(views);
    EXPECT_EQ(table.failed, 0u);
    std::vector<kvhost::AliasCode> codes = table.codes;
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kvhost::kNoAlias), 0);
}

TEST(HostNames, FindPatterns)
{
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Row rows[] = {
        {"*.*", "noext", true},   {"*.txt", "A.TXT", true}, {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},     {"a?c", "ac", false},     {"a.*", "a", true},
        {"r?.*", "ro.txt", true}, {"*", ".hidden", true},   {"*a*", "banana", true},
        {"x*.doc", "y.doc", false}, {"*ab", "aab", true},   {"*b.", "ab", true},     {"*.", "a.b", true},
        {"*..", "a", true},       {"*x", "abc", false},     {"*.log", "log", false}, {"*a?c", "abaxc", true},
        {"*g", "abg.g", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.pattern << " " << r.name);
        EXPECT_EQ(kvhost::MatchFindPattern(r.pattern, r.name), r.match);
    }
}

// A pattern folded once matches as MatchFindPattern does, and says an alias may match wherever
// the folder's real alias of the name does: a walk that skips the alias table elsewhere finds
// the same names. A long name's extension that cannot give the pattern's one needs no alias.
TEST(HostNames, FoldedPatternsMatchAsTheirTextAndNeverMissAnAlias)
{
    const std::vector<std::string> names = {
        "page.html", "Page.HTM", "notes.markdown", "file 1.dat", "file 2.log", "a.b.log", ".hidden.log", ".log",
        "README", "readme.txt", "\xc3\x84rger.log", "x.lo g", "foo.l+g", "foo.l g", "LOG", "log.", "a.LoG",
        "very long name with spaces.log", "very long name with spaces.logs", "\xc3\xa4.\xc3\xa4xt", "q.htmlx"};
    const std::vector<std::string> aliases = FolderAliases(names);
    const char* const patterns[] = {"*.htm", "*.log", "*.LOG", "*.mar", "*.l_g", "*.lg", "*.markdown", "*", "*.*",
                                    "file*", "*.?og", "a*.txt", "*.lo", "*.", "*.\xc3\x84XT", "readme", "p*.h*",
                                    "*.lo?"};
    for (const char* p : patterns) {
        const kvhost::FoldedFindPattern folded(p);
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << p << " " << names[i] << " alias " << aliases[i]);
            EXPECT_EQ(folded.Matches(names[i]), kvhost::MatchFindPattern(p, names[i]));
            if (!aliases[i].empty()) {
                EXPECT_EQ(folded.Matches(aliases[i]), kvhost::MatchFindPattern(p, aliases[i]));
                if (kvhost::MatchFindPattern(p, aliases[i]))
                    EXPECT_TRUE(folded.AliasMayMatch(names[i]));
            }
        }
    }
    EXPECT_FALSE(kvhost::FoldedFindPattern("*.log").AliasMayMatch("file 1.dat"));
    EXPECT_FALSE(kvhost::FoldedFindPattern("*.markdown").AliasMayMatch("notes.markdown"));
    EXPECT_TRUE(kvhost::FoldedFindPattern("*.htm").AliasMayMatch("page.html"));
    EXPECT_TRUE(kvhost::MatchFindPattern("*.htm", aliases[0]));
}

TEST(HostErrors, ErrnoTableInBothModes)
{
    struct Row {
        int hostErrno;
        WORD win32;
        WORD dos;
    };
    const Row rows[] = {
        {0, 0, 0},           {ENOENT, 2, 2},       {ENOTDIR, 3, 3},      {EACCES, 5, 5},
        {EPERM, 5, 5},       {EISDIR, 5, 5},       {EBADF, 6, 6},        {ENOMEM, 8, 8},
        {EXDEV, 17, 17},     {EROFS, 19, 19},      {EBUSY, 32, 32},      {EEXIST, 80, 80},
        {EINVAL, 87, 1},     {ENOSPC, 112, 5},     {ENOTEMPTY, 145, 5},  {ENAMETOOLONG, 206, 3},
        {EMFILE, 4, 4},      {ENOTSUP, 50, 1},     {EIO, 31, 31},        {ENODEV, 21, 21},
        {ELOOP, 1921, 3},    {EFBIG, 223, 5},      {EDQUOT, 112, 5},     {ETXTBSY, 32, 32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "errno " << r.hostErrno);
        EXPECT_EQ(kvhost::Win32ErrorOf(r.hostErrno), r.win32);
        EXPECT_EQ(kvhost::DosErrorOf(kvhost::Win32ErrorOf(r.hostErrno)), r.dos);
    }
    EXPECT_EQ(kvhost::DosErrorOf(183), 5);  // an existing target is "access denied" to DOS
}

}  // namespace
