// Host names as the program sees them: the private-use mapping, 8.3 aliases, find patterns and
// the one error table.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/host/hosterror.h"
#include "platform/host/hostnames.h"

namespace {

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
    const std::vector<std::string> aliases = kvhost::FolderAliases(names);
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
    const std::vector<std::string> again = kvhost::FolderAliases(reversed);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(again[names.size() - 1 - i], aliases[i]) << names[i];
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
        {"x*.doc", "y.doc", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.pattern << " " << r.name);
        EXPECT_EQ(kvhost::MatchFindPattern(r.pattern, r.name), r.match);
    }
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
