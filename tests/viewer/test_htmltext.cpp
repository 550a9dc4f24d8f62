// HTML as text: what a page gives as text, links and anchors, and pages that strain the scanner
// (deep lists, huge attributes, tags and references where the input window moves on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/fsworld.h"
#include "viewer/htmltext.h"

namespace {

struct Converted {
    std::int64_t result = 0;
    std::string text;
    HtmlLinks links;
    HtmlAnchors anchors;
};

// A page held in memory converted into a text held in memory.
Converted Convert(const std::string& html, HtmlStart start = HtmlStart::Body, bool braces = false)
{
    Converted c;
    std::size_t read = 0;
    const HtmlReader in = [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, html.size() - read);
        std::memcpy(buffer, html.data() + read, n);
        read += n;
        return n;
    };
    const HtmlWriter out = [&](const char* data, std::size_t size) {
        c.text.append(data, size);
        return true;
    };
    c.result = HtmlToText(in, out, &c.links, &c.anchors, braces, start);
    return c;
}

TEST(HtmlToText, PagesAsText)
{
    const std::string hr(36, '-');
    struct Row {
        std::string html;
        HtmlStart start;
        std::string text;
        std::int64_t result;   // -3: the text's length
    };
    const std::vector<Row> rows = {
        {"plain <b>bold</b> text", HtmlStart::Body, "", -1},
        {"plain <b>bold</b> text", HtmlStart::Everything, "plain bold text", -3},
        {"<head><title>T</title></head>after head", HtmlStart::Body, "", -2},
        {"<head><title>T</title></head>after head", HtmlStart::AfterHead, "after head", -3},
        {"<body>a  \r\n  b</body>", HtmlStart::Body, "a b", -3},
        {"<body><pre>a  \r\n  b</pre>c", HtmlStart::Body, "a  \r\n  b\r\nc", -3},
        {"<body><p>one</p><p>two</p>", HtmlStart::Body, "one\r\n\r\ntwo", -3},
        {"<body><br><p><h1>x</h1>", HtmlStart::Body, "x", -3},
        {"<body><b>b<body>c<pre>d</pre>", HtmlStart::Body, "bcd\r\n", -3},
        {"<body>&amp;lt;", HtmlStart::Body, "&lt;", -3},
        {"<body>&#x41;&#65 &#8211;&#283;&foo;&#;", HtmlStart::Body, "AA -e&foo;&#;", -3},
        {"<body>&euro;&eacute;&nbsp;&#128;&#233;&xyxy", HtmlStart::Body, "€é €éù", -3},
        {"<body><ul><li>x<ol start=3><li>y<li>z</ol></ul>", HtmlStart::Body, "  * x\r\n    3. y\r\n    4. z\r\n", -3},
        {"<body><ol start=nine><li>a</ol>", HtmlStart::Body, "  1. a\r\n", -3},
        {"<body>a<script>b<c</script>d", HtmlStart::Body, "ad", -3},
        {"<body>a<!-- <b> -->b", HtmlStart::Body, "ab", -3},
        {"<body>a<hr>b", HtmlStart::Body, "a\r\n" + hr + "\r\nb", -3},
        {"<body><table><tr><td>a<td>b</table>c", HtmlStart::Body, "a  b\r\nc", -3},
        {"<body>a<dt>b<dd>c<br>d", HtmlStart::Body, "a\r\nb\r\nc\r\nd", -3},
        {"<body><img alt=\".\">x<img usemap=\"#m\">", HtmlStart::Body, "x\r\n[m]", -3},
        {"<body>x</ul></ol></ul><li>y", HtmlStart::Body, "x\r\n* y", -3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.html);
        const Converted c = Convert(row.html, row.start);
        EXPECT_EQ(c.text, row.text);
        EXPECT_EQ(c.result, row.result == -3 ? static_cast<std::int64_t>(row.text.size()) : row.result);
    }
}

TEST(HtmlToText, LinksAndAnchors)
{
    struct Row {
        std::string html;
        bool braces;
        std::string text;
        std::vector<std::string> targets;
        std::vector<std::int64_t> starts, lengths;
        std::vector<std::string> anchors;
        std::vector<std::int64_t> offsets;
    };
    const std::vector<Row> rows = {
        {"<body>see <a href=\"u.html\">here</a>.", true, "see {here}.", {"u.html"}, {4}, {6}, {}, {}},
        {"<body>see <a href=\"u.html\">here</a>.", false, "see here.", {"u.html"}, {4}, {4}, {}, {}},
        {"<body><a href=x><img src=\"/p/q/pic.gif\"></a>", true, "{[pic.gif]}", {"x"}, {0}, {11}, {}, {}},
        {"<body>&euro;<A HREF='a&amp;b'>y</a>", false, "€y", {"a&b"}, {3}, {1}, {}, {}},
        {"<body>ab<a name=\"#top\">c</a><div id=\"d1\">e", false, "abc\r\ne", {}, {}, {}, {"top", "d1"}, {2, 5}},
        {"<body><a href=1>a<a href=2>b", false, "ab", {"1", "2"}, {0, 1}, {1, 1}, {}, {}},
        {"<body><frame src=\"dir/left.html\"><frame name=top src=t>", false, "left.html\r\ntop\r\n",
         {"dir/left.html", "t"}, {0, 11}, {9, 3}, {}, {}},
        {"<body><map><area href=\"m/x.html\"><area nohref=yes alt=\"none here\">", true, "{x.html}none here",
         {"m/x.html"}, {0}, {8}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.html);
        const Converted c = Convert(row.html, HtmlStart::Body, row.braces);
        EXPECT_EQ(c.text, row.text);
        EXPECT_EQ(c.links.targets, row.targets);
        EXPECT_EQ(c.links.starts, row.starts);
        EXPECT_EQ(c.links.lengths, row.lengths);
        EXPECT_EQ(c.anchors.names, row.anchors);
        EXPECT_EQ(c.anchors.offsets, row.offsets);
    }
}

// A list nested 40,000 deep: the depth stops at its limit instead of turning negative, the marker
// is "* " and the indent one piece; closing them all leaves depth 0 for the next list.
TEST(HtmlToText, DeepListsSaturate)
{
    std::string html = "<body>";
    for (int i = 0; i < 40000; ++i)
        html += "<ul>";
    html += "<li>x";
    for (int i = 0; i < 40001; ++i)
        html += "</ul>";
    html += "<ol start=3><li>y</ol>";
    const Converted c = Convert(html);
    EXPECT_EQ(c.text, std::string(16383, ' ') + "* x\r\n  3. y\r\n");
}

// A 100 KB attribute: the target keeps its first 4,095 characters, the text after the tag is read.
TEST(HtmlToText, AHugeAttributeIsCut)
{
    const Converted c = Convert("<body><a href=\"" + std::string(100000, 'h') + "\">link</a> end");
    EXPECT_EQ(c.text, "link end");
    ASSERT_EQ(c.links.targets.size(), 1u);
    EXPECT_EQ(c.links.targets[0], std::string(4095, 'h'));
    EXPECT_EQ(c.links.lengths[0], 4);
}

// Tags and references around the place where the input window moves on (32 KB), read whole in one
// piece or a byte at a time.
TEST(HtmlToText, TagsAcrossTheWindowRefill)
{
    for (std::size_t n = 32750; n < 32790; ++n) {
        SCOPED_TRACE(n);
        const std::string html = "<body>" + std::string(n, 'x') + "<a href=\"target\" id=k>&eacute;</a>z";
        const Converted c = Convert(html);
        EXPECT_EQ(c.text, std::string(n, 'x') + "éz");
        ASSERT_EQ(c.links.targets, std::vector<std::string>{"target"});
        EXPECT_EQ(c.links.starts[0], static_cast<std::int64_t>(n));
        EXPECT_EQ(c.links.lengths[0], 2);
        EXPECT_EQ(c.anchors.offsets, std::vector<std::int64_t>{static_cast<std::int64_t>(n)});
        if (n % 13 != 0)
            continue;
        std::size_t read = 0;
        std::string text;
        const HtmlReader byteByByte = [&](char* buffer, std::size_t) {
            if (read == html.size())
                return std::size_t{0};
            buffer[0] = html[read++];
            return std::size_t{1};
        };
        const HtmlWriter out = [&](const char* data, std::size_t size) {
            text.append(data, size);
            return true;
        };
        EXPECT_EQ(HtmlToText(byteByByte, out, nullptr, nullptr, false, HtmlStart::Body),
                  static_cast<std::int64_t>(c.text.size()));
        EXPECT_EQ(text, c.text);
    }
}

// More than the output's piece size comes out whole and in order; a zero byte reads as a blank.
TEST(HtmlToText, LongTextAndZeroBytes)
{
    std::string body;
    for (int i = 0; i < 20000; ++i)
        body += "w" + std::to_string(i) + " ";
    std::string html = "<body>" + body + std::string("a\0b", 3);
    const Converted c = Convert(html);
    EXPECT_EQ(c.text, body + "a b");
}

// The viewer's way on files of drive C:: from the body; a fragment whole, a page with only a head
// from the head's end, the lists holding only what the last try found; a missing page gives 0 and
// an empty text.
TEST(HtmlToText, FilesConvertFromTheBodyElseFromTheHeadsEndElseWhole)
{
    fstest::World fs;
    fs.Build(fstest::kLong);
    auto read = [&fs](const char* name) {
        std::ifstream in(fs.home + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Row {
        std::string html;
        std::string text;
        std::vector<std::string> targets;
    };
    const std::vector<Row> rows = {
        // A link before the text begins is kept, with no text of its own.
        {"<head><a href=h>x</a></head><body><a href=b>y</a>", "y", {"h", "b"}},
        {"<head><a href=h>x</a></head>rest <a href=r>z</a>", "rest z", {"h", "r"}},
        {"<a href=f>frag</a>ment", "fragment", {"f"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.html);
        fs.Write("page.htm", row.html);
        HtmlLinks links;
        HtmlAnchors anchors;
        EXPECT_EQ(ConvertHtmlFile("C:\\page.htm", "C:\\page.txt", &links, &anchors, false),
                  static_cast<std::int64_t>(row.text.size()));
        EXPECT_EQ(read("page.txt"), row.text);
        EXPECT_EQ(links.targets, row.targets);
    }
    HtmlLinks links;
    EXPECT_EQ(ConvertHtmlFile("C:\\missing.htm", "C:\\page.txt", &links, nullptr, false), 0);
    EXPECT_EQ(read("page.txt"), "");
}

}  // namespace
