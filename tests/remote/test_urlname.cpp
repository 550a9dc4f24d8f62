// The local names of a URL download: the file a URL names and the backup of the file it replaces.
#include <gtest/gtest.h>

#include <string>

#include "remote/urlname.h"

namespace {

struct UrlCase {
    const char* url;
    const char* name;
};

TEST(UrlNames, TheFileAUrlIsSavedUnder)
{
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
    EXPECT_EQ(BackupNameFor("C:\\t\\x.txt", [](const std::string&) { return true; }), "C:\\t\\x.bak9");
}

}  // namespace

// A download cut short keeps its part under the file's name for a resume: the report says that
// the file is incomplete; an interrupted one reports as before.
TEST(UrlNames, AShortDownloadIsReportedAsIncomplete)
{
    EXPECT_NE(HttpErrorText(24, "http://host/f").find("incomplete"), std::string::npos);
    EXPECT_EQ(HttpErrorText(14, "http://host/f"), "Error downloading file!");
}
