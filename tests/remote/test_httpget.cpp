// The URL helpers: splitting, taking the password out, %-encoding.
#include <gtest/gtest.h>

#include <cstring>

#include "remote/httpget.h"

namespace {

TEST(UrlHelpers, SplitUrlFindsCredentialsHostAndPath)
{
    struct Row {
        const char* url;
        const char* user;
        const char* password;
        const char* host;
        const char* path;
    } rows[] = {
        {"ftp://mary:pw@ftp.example.org/pub/a.txt", "mary", "pw", "ftp.example.org", "/pub/a.txt"},
        {"HTTP://www.example.org", "", "", "www.example.org", ""},
        {"port://LPT1", "", "", "LPT1", ""},
        {"host.example/x/y/", "", "", "host.example", "/x/y/"},
        // An '@' in the user name without a password: the name ends at its first '@'.
        {"ftp://me@corp@proxy.example/", "me", "", "corp@proxy.example", "/"},
        // With a ':', the password keeps every '@' and ':' up to the last '@'.
        {"ftp://me:p@ss:w@rd@host/", "me", "p@ss:w@rd", "host", "/"},
        {"ftp://user@host:2121/dir", "user", "", "host:2121", "/dir"},
        {"ftp://host/dir@x", "", "", "host", "/dir@x"},  // an '@' in the path is the path's
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        const UrlParts p = SplitUrl(r.url);
        EXPECT_EQ(p.user, r.user);
        EXPECT_EQ(p.password, r.password);
        EXPECT_EQ(p.host, r.host);
        EXPECT_EQ(p.path, r.path);
    }
}

TEST(UrlHelpers, StripUrlPasswordLeavesTheUserBeforeTheAt)
{
    struct Row {
        const char* url;
        bool removed;
        const char* after;
    } rows[] = {
        {"ftp://mary:secret@host/dir", true, "ftp://mary@host/dir"},
        {"http://a:b:c@host", true, "http://a@host"},
        {"ftp://mary@host:21/dir", false, "ftp://mary@host:21/dir"},  // a port is no password
        {"ftp://host/a:b@c", false, "ftp://host/a:b@c"},              // the path is not looked at
        {"mary:pw@host", true, "mary@host"},
        {"ftp://host", false, "ftp://host"},
        {"https://u:pw@web/x", true, "https://u@web/x"},  // every scheme, not only http and ftp
        {"sftp://a:b@h", true, "sftp://a@h"},
        {"me:pw@host/x://y", true, "me@host/x://y"},  // a "://" in the path is no scheme
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        std::string text = r.url;
        EXPECT_EQ(StripUrlPassword(text), r.removed);
        EXPECT_EQ(text, r.after);
    }
}

TEST(UrlHelpers, UrlEncodeTextNeverEncodesWhatItInserted)
{
    struct Row {
        const char* text;
        bool reserved;
        std::size_t maxLen;
        const char* encoded;
    } rows[] = {
        {"a b c", false, 255, "a%20b%20c"},
        {"50% off;now", false, 255, "50%%20off;now"},
        {"50% off;now", true, 255, "50%25%20off%3Bnow"},
        {"a\"b#c<d>e=f+g&h@i:j", true, 255, "a%22b%23c%3Cd%3Ee%3Df%2Bg%26h%40i%3Aj"},
        {"a b c", false, 7, "a%20b c"},  // no room to grow: the rest stays
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string text = r.text;
        UrlEncodeText(text, r.maxLen, r.reserved);
        EXPECT_EQ(text, r.encoded);
    }
}

}  // namespace
