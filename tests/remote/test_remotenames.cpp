// Names a server hands us meet the local disk only as one component below the chosen folder.
#include <gtest/gtest.h>

#include <string>

#include "remote/remotenames.h"
#include "remote/urlname.h"

namespace {

// Runs tables of served names and URLs through the functions that turn them into local names,
// comparing whole result strings. LocalPathForRemoteName joins a folder and a name, and
// UrlLocalName derives a file name from a URL; both refuse by returning an empty string.
// BackupNameFor sees the disk only through a callback, so these tests need no files.
struct NameCase {
    const char* name;
    const char* local;  // "" = refused
    const char* note;
};

TEST(RemoteNames, ServedNamesStayOneComponentBelowTheFolder)
{
    const NameCase cases[] = {
        {"readme.txt", "C:\\dl\\readme.txt", "a plain name"},
        {"..\\x", "", "a parent step in DOS form"},
        {"../x", "", "a parent step in Unix form"},
        {"..", "", "the parent itself"},
        {"a\\b", "", "a folder of its own"},
        {"C:x", "", "a drive"},
        {"line\nfeed", "", "a line feed"},
        {"tab\tname", "", "another control character"},
        {"", "", "nothing"},
        {"what?.txt", "C:\\dl\\what_.txt", "a wildcard a server may serve"},
        {"con", "", "a device name"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(LocalPathForRemoteName("C:\\dl", c.name), c.local);
    }
}

TEST(RemoteNames, AnOverlongLocalPathIsRefusedNotCut)
{
    // The folder has 3 + 250 = 253 characters. With the separator and "abcd" the path has 258 and
    // passes; with "abcdefgh" it has 262 and is refused.
    const std::string folder = "C:\\" + std::string(250, 'f');
    EXPECT_EQ(LocalPathForRemoteName(folder, "abcd"), "C:\\" + std::string(250, 'f') + "\\abcd");
    EXPECT_EQ(LocalPathForRemoteName(folder, "abcdefgh"), "");
}

struct UrlCase {
    const char* url;
    const char* name;
};

TEST(UrlNames, TheFileAUrlIsSavedUnder)
{
    // Escapes are decoded before the name is judged: %2e%2e turns into a parent step and %5c into
    // a backslash, so both are refused.
    const UrlCase cases[] = {
        {"http://host/dir/", "dir.htm"},
        {"http://host", "host.htm"},
        {"http://host/", "host.htm"},
        {"http://host/a/file.zip", "file.zip"},
        {"http://host/a%20b.txt", "a b.txt"},
        {"http://host/%2e%2e", ""},
        {"http://host/x%5cy", ""},
        {"http://host/x%0ay", ""},
        {"http://host/x%2fy", ""},
        {"http://host/a:b", "a_b"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlLocalName(c.url), c.name);
    }
}

TEST(UrlNames, TheBackupTakesTheFirstFreeDigit)
{
    const auto exists = [](const std::string& n) { return n == "C:\\t\\target.bak" || n == "C:\\t\\target.bak0"; };
    EXPECT_EQ(BackupNameFor("C:\\t\\target.txt", exists), "C:\\t\\target.bak1");
    EXPECT_EQ(BackupNameFor("C:\\t.d\\noext", [](const std::string&) { return false; }), "C:\\t.d\\noext.bak");
    // When even the ninth digit is taken, that name is returned anyway, so a caller can't take the
    // result for a free name.
    EXPECT_EQ(BackupNameFor("C:\\t\\x.txt", [](const std::string&) { return true; }), "C:\\t\\x.bak9");
}

}  // namespace
