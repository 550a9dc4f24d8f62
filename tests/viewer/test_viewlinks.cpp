// Where a link of an HTML page shown as text leads, and how the mouse and the tip show it.
#include <gtest/gtest.h>

#include "foundation/fsworld.h"
#include "viewer/viewlinks.h"

using namespace kvviewer;

namespace {

// Each test gets its own fstest world, because ResolveLink's answer depends on which files exist
// there.
class ViewLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The drive is built first, and the files are then named from its root, so "web/page.htm"
        // is C:\web\page.htm in the table below.
        fs.Build(fstest::kLong);
        fs.Write("web/page.htm", "x");
        fs.Write("web/b c.htm", "x");
        // The two folders hold differently named index pages, so a link to a folder has to find
        // index.html as well as index.htm.
        fs.Write("web/sub/index.html", "x");
        fs.Write("web/old/index.htm", "x");
        fs.Write("top.htm", "x");
        fs.Write("other/x.htm", "x");
    }
    fstest::World fs;
};

TEST_F(ViewLinks, ALinkLeadsToAnAnchorAnAddressOrALocalPage)
{
    using Kind = LinkDestination::Kind;
    const std::string current = "C:\\web\\page.htm";
    struct Case {
        const char* target;
        Kind kind;
        const char* path;
        const char* anchor;
    };
    // Relative targets start from C:\web: "../top.htm" leaves that folder and gives C:\top.htm,
    // while "/other/x.htm" starts at the drive's root. A web address keeps its "#b" in the path
    // and leaves the anchor empty. A missing page still reports the full path that was looked for.
    const Case cases[] = {
        {"#end", Kind::anchor, "", "end"},
        {"page.htm#Part", Kind::anchor, "", "Part"},
        {"PAGE.HTM#p", Kind::anchor, "", "p"},
        {"http://example.com/a#b", Kind::address, "http://example.com/a#b", ""},
        {"mailto:me@example.com", Kind::address, "mailto:me@example.com", ""},
        {"b%20c.htm", Kind::file, "C:\\web\\b c.htm", ""},
        {"./b%20c.htm#x", Kind::file, "C:\\web\\b c.htm", "x"},
        {"../top.htm", Kind::file, "C:\\top.htm", ""},
        {"/other/x.htm", Kind::file, "C:\\other\\x.htm", ""},
        {"c:/other/x.htm", Kind::file, "c:\\other\\x.htm", ""},
        {"file:///C|/other/x.htm", Kind::file, "C:\\other\\x.htm", ""},
        {"sub", Kind::file, "C:\\web\\sub\\index.html", ""},
        {"old/", Kind::file, "C:\\web\\old\\index.htm", ""},
        {"gone.htm", Kind::missing, "C:\\web\\gone.htm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const LinkDestination d = ResolveLink(c.target, current);
        EXPECT_EQ(d.kind, c.kind);
        // For an anchor in the current page the path is not compared, so the "" in those rows
        // claims nothing.
        if (c.kind != Kind::anchor)
            EXPECT_EQ(d.path, c.path);
        EXPECT_EQ(d.anchor, c.anchor);
    }
}

TEST_F(ViewLinks, TheHandTheTipAndTheDownloadItem)
{
    EXPECT_TRUE(LinkShowsHand("http://example.com/"));
    EXPECT_TRUE(LinkShowsHand("mailto:me@example.com"));
    EXPECT_FALSE(LinkShowsHand("file:///c|/x.htm"));
    EXPECT_FALSE(LinkShowsHand("page.htm#a"));
    // Both escapes are decoded for the tip: %20 to a space and %2F to a slash.
    EXPECT_EQ(LinkTipText("http://x/a%20b%2Fc"), "http://x/a b/c");
    // A long target is cut: 2000 characters in, 1023 out.
    EXPECT_EQ(LinkTipText(std::string(2000, 'a')).size(), 1023u);
    EXPECT_TRUE(LinkOffersDownload("HTTP://x/"));
    EXPECT_TRUE(LinkOffersDownload("http://x/"));
    EXPECT_FALSE(LinkOffersDownload("ftp://x/"));
}

}  // namespace
