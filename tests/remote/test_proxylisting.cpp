// What a web proxy sends back for an "ftp://" address: its folder pages (a squid page and an
// Apache-style page from tests/data/remote/proxypages) turned into one link a line and read by the
// line parser, error pages told from folders, and the folder paths the proxy transport walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "remote/listhtml.h"
#include "remote/listparse.h"
#include "remote/proxylisting.h"

namespace {

// A file that cannot be opened gives an empty string and no failure of its own, so a caller that
// needs the page must check for that.
std::string ReadPage(const char* name)
{
    std::ifstream in(std::string(KV_TEST_DATA) + "/remote/proxypages/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each converted line through the line parser: "name" or "name/" for a folder.
std::vector<std::string> EntriesOf(const std::string& page, const std::string& current)
{
    const std::string lines = ConvertHtmlListing(page);
    std::vector<std::string> names;
    std::size_t from = 0;
    // A CR LF pair ends one line at the CR and leaves an empty line before the LF, which also goes
    // to the parser. The last line may lack a line end: end then becomes the size, and from moves
    // past it, which ends the loop.
    while (from < lines.size()) {
        std::size_t end = lines.find_first_of("\r\n", from);
        if (end == std::string::npos)
            end = lines.size();
        std::string name, rest;
        bool dir = false, link = false;
        if (ParseHtmlListing(std::string_view(lines).substr(from, end - from), current, name, dir, link, rest) &&
            IsProxyEntryName(name))
            names.push_back(dir ? name + "/" : name);
        from = end + 1;
    }
    // Sorted, so that the expected list does not depend on the order of the links in the page.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProxyListing, ConvertPutsEachLinkOnALineOfItsOwn)
{
    // A run of line breaks in plain text becomes one space, so "x\r\n  y" has three spaces: one
    // from the break, two of its own. Breaks inside pre, tt and quoted attribute values stay,
    // while the one in "<pre\nclass=a>" lies in the tag itself and becomes a space. Unfinished
    // tags pass through unchanged.
    const struct { const char* page; const char* lines; } rows[] = {
        {"<tr>a</tr><tr>b", "\r\n<tr>a</tr>\r\n<tr>b"},
        {"a\r\nb\n\nc", "a b c"},
        {"<b>x\r\n  y", "<b>x   y"},
        {"a<br>b<P>c</p>d<hr>e", "a\r\nb\r\ncd\r\ne"},
        {"<h2>T</h2>", "\r\n<h2>T</h2>"},
        {"<pre>x\ny</pre>z\nw", "\r<pre>x\ny\r</pre>z w"},
        {"<pre\nclass=a>1\r\n2</PRE>", "\r<pre class=a>1\r\n2\r</PRE>"},
        {"<tt>a\nb</tt>c\nd", "<tt>a\nb</tt>c d"},
        {"</pre>\nx", "\r</pre> x"},
        {"<a href=\"x\ny\">n</a>\n", "<a href=\"x\ny\">n</a> "},
        {"<a title=\"<br>\">", "<a title=\"<br>\">"},
        {"<table><td>", "<table><td>"},
        {"<p", "<p"},
        {"<h", "<h"},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ConvertHtmlListing(r.page), r.lines) << r.page;
}

TEST(ProxyListing, FolderPagesOfSquidAndApacheGiveTheFolderEntries)
{
    const std::vector<std::string> expected{"big file.bin", "docs/", "readme.txt"};
    for (const char* file : {"squid_folder.html", "apache_folder.html"}) {
        const std::string page = ReadPage(file);
        // An empty page counts as an error page, so a missing test file is told here before it can
        // look like a wrong verdict.
        ASSERT_FALSE(page.empty()) << file;
        EXPECT_FALSE(IsProxyErrorPage(page)) << file;
        EXPECT_EQ(EntriesOf(page, "/pub/"), expected) << file;
    }
    EXPECT_TRUE(IsProxyErrorPage(ReadPage("short_error.html")));
    EXPECT_TRUE(IsProxyErrorPage(ReadPage("squid_missing.html")));
}

TEST(ProxyListing, AnErrorPageHasNoLinkIntoTheFolder)
{
    // The link text is 12 characters long. After 16371 spaces it ends exactly at character 16383
    // and is still found; after all 16383 spaces it is not, and the page counts as an error.
    const std::string far(16383, ' ');
    // A colon ahead of the first slash marks an address with a scheme, so "sub:dir/" leads out of
    // the folder while "./sub:dir/" stays in it. An empty target and "../" count as links into it.
    const struct { std::string page; bool error; } rows[] = {
        {"", true},
        {"<p>Access denied</p>", true},
        {"<a href=\"http://proxy/\">x</a><A HREF=\"HTTP://other/\">y</A>", true},
        {"<a href=x>unquoted</a>", true},
        {"<a href=\"http://proxy/\">x</a><A HREF=\"sub/\">sub</A>", false},
        {"<a href=\"\">empty target</a>", false},
        {"<a href=\"ftp://ftp.example/missing/\">x</a><a href=\"mailto:webmaster\">y</a>", true},
        {"<a href=\"sub:dir/\">a colon</a>", true},
        {"<a href=\"./sub:dir/\">a colon further on</a>", false},
        {"<a href=\"../\">up</a>", false},
        {far.substr(12) + "<a href=\"x\">", false},
        {far + "<a href=\"x\">", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(IsProxyErrorPage(r.page), r.error) << r.page.substr(0, 80);
}

TEST(ProxyListing, StripHtmlBodyLeavesThePlainText)
{
    // Text starts after the body tag, or after the end of the head when there is no body tag, with
    // leading white space dropped. A bare <p> leaves a space but "<p class=x>" leaves nothing.
    // Nested angle brackets go as one tag, and an unclosed one takes the rest of the text with it.
    const struct { const char* html; const char* text; } rows[] = {
        {"<html><head><title>T</title></head><BODY>\r\n  <h1>Gone</h1><p>Not\r\nthere</body>", "Gone Not\nthere"},
        {"<title>T</title></HEAD>\n x<b>y</b>", "xy"},
        {"no tags at all", "no tags at all"},
        {"<a <b> c> d<P>e<pre>f", " d ef"},
        {"<body>a<p class=x>b", "ab"},
        {"<body>unclosed <tag", "unclosed "},
        {"a > b", "a > b"},
    };
    for (const auto& r : rows) {
        std::string text = r.html;
        StripHtmlBody(text);
        EXPECT_EQ(text, r.text) << r.html;
    }
    EXPECT_EQ(ProxyErrorLines(ReadPage("short_error.html")),
              (std::vector<std::string>{"ERROR The requested URL could not be retrieved", " Access denied: proxy"}));
    // 200 characters and 55 line feeds, 255 in all, give no lines.
    EXPECT_TRUE(ProxyErrorLines(std::string(200, 'x') + std::string(55, '\n')).empty());
}

TEST(ProxyListing, TheColumnsAroundALinkStandAsWords)
{
    // Each tag and each &nbsp; gives one space: between "09:31" and "3072k" stand three, from
    // </td>, <td> and &nbsp;. Other entities stay as written.
    const struct { const char* rest; const char* text; } rows[] = {
        {"<td class=\"date\">Dec 14 09:31</td><td title=\"3 bytes\">&nbsp;3072k</td>", " Dec 14 09:31   3072k "},
        {"2025-03-03 10:00  1.2K", "2025-03-03 10:00  1.2K"},
        {"a&NBSP;b&amp;c<unclosed", "a b&amp;c "},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ProxyLineText(r.rest), r.text) << r.rest;
}

TEST(ProxyListing, FolderChangesBeginAndEndWithASlash)
{
    // A name without a slash is added to the current folder. One that holds a slash is taken from
    // the root, even without a leading one: "etc/x" gives "/etc/x/". Going up from the root stays
    // there.
    const struct { const char* current; const char* dir; const char* path; } rows[] = {
        {"/pub/incoming/", "..", "/pub/"},
        {"/pub/", "..", "/"},
        {"/", "..", "/"},
        {"", "..", "/"},
        {"/pub/", "docs", "/pub/docs/"},
        {"/pub", "docs", "/pub/docs/"},
        {"", "docs", "/docs/"},
        {"/pub/", "/etc", "/etc/"},
        {"/pub/", "etc/x", "/etc/x/"},
        {"/pub/", "/etc/x/", "/etc/x/"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NextProxyDirectory(r.current, r.dir), r.path) << r.current << " " << r.dir;
    // The path has 301 characters; its first 258 are kept and the closing slash makes 259.
    const std::string longPath = "/" + std::string(300, 'a');
    EXPECT_EQ(NextProxyDirectory("/", longPath), longPath.substr(0, 258) + "/");
}

} // namespace
