// The viewer's line model on real files of a private drive C:: generated texts walked forward and
// backward across the window's block borders, the hex rows against the real od, the last page of
// a sparse file past 4 GiB, and the cells, points and links a painter uses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/codectestkit.h"
#include "foundation/fsworld.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/codepage.h"
#include "viewer/viewlayout.h"
#include "viewer/viewmode.h"

using namespace kvviewer;

namespace {

// Fixture shared by the tests. gtest makes a new object of it for each test and SetUp builds the
// world again, so no test depends on files that another one wrote.
class ViewLayout : public ::testing::Test {
protected:
    void SetUp() override { fs.Build(fstest::kLong); }

    // Writes the content into the world's home folder and fills the viewer state by hand. Mode and
    // font are set before the size and the first block are read, and the size comes before the
    // block. A test that changes the file afterwards has to call ReadViewerFileSize again.
    TViewerFile Viewer(const std::string& name, const std::string& content, WORD mode, int font)
    {
        fs.Write(name, content);
        TViewerFile v;
        v.directory = "C:";
        v.currentName = name;
        v.mode = mode;
        v.fontKind = font;
        v.valid = true;
        ReadViewerFileSize(v);
        // EXPECT, because gtest's ASSERT macros return without a value and so do not compile in a
        // function that returns one. The caller gets v even when the read failed.
        EXPECT_TRUE(ViewerReadBlock(v, 0));
        return v;
    }
    std::string Slurp(const std::string& rel) const
    {
        // Binary mode keeps CR and LF as they are. A file that can't be opened gives an empty
        // string.
        std::ifstream in(fs.home + "/" + rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Runs a program (no shell) in the home folder with its output into a file there.
    bool RunToFile(const std::vector<std::string>& args, const std::string& out) const
    {
        // The pointers refer to the strings in args, which outlive the call. posix_spawnp needs
        // the closing null pointer to find the end of the list.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string outPath = fs.home + "/" + out;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The folder change happens in the child, so the test process keeps its own working
        // directory.
        posix_spawn_file_actions_addchdir_np(&actions, fs.home.c_str());
        // Only descriptor 1 is redirected; error messages still go where the test's own go.
        // O_TRUNC drops the rows of an earlier run that wrote to the same name.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // pid is only set when the spawn succeeded, so rc is tested first. A program that ended by
        // a signal or with a nonzero code counts as failed.
        return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fstest::World fs;
};

// The character cell is fixed at 8 by 16 pixels, so the tests can work out x positions and page
// heights without a font. Tests about pages add lines and screenHeight themselves.
ViewerLayout Layout(int width, bool wordWrap)
{
    ViewerLayout l;
    l.lineWidth = width;
    l.wordWrap = wordWrap;
    l.charWidth = 8;
    l.lineHeight = 16;
    return l;
}

// Collects the start of each display line from 0 up to the file size. The size itself is not in
// the list, and an empty file gives an empty one.
std::vector<std::int64_t> ForwardStarts(TViewerFile& v, const ViewerLayout& l)
{
    std::vector<std::int64_t> starts;
    std::int64_t p = 0;
    while (p < v.fileSize) {
        starts.push_back(p);
        const std::int64_t next = NextLineStart(v, l, p);
        // Without this test a NextLineStart that stands still would loop forever; so it becomes a
        // failure with its position.
        if (next <= p) {
            ADD_FAILURE() << "no progress at " << p;
            break;
        }
        p = next;
    }
    return starts;
}

// Walks from the end of the file to 0 and turns the list round, so it can be compared directly
// with ForwardStarts. It too leaves out the file size, because only what PrevLineStart returns is
// stored.
std::vector<std::int64_t> BackwardStarts(TViewerFile& v, const ViewerLayout& l)
{
    std::vector<std::int64_t> starts;
    std::int64_t p = v.fileSize;
    while (p > 0) {
        const std::int64_t prev = PrevLineStart(v, l, p);
        if (prev >= p) {
            ADD_FAILURE() << "no progress back from " << p;
            break;
        }
        starts.push_back(prev);
        p = prev;
    }
    std::reverse(starts.begin(), starts.end());
    return starts;
}

// A text of about `size` bytes: words, blanks, tabs, umlauts, euro signs and a clef (1 to 4 bytes
// each), empty lines, and lines of up to maxLine bytes without a blank; lines end with the one
// given line end or, with "mixed", any of them. Lines stay below the look-back of 4000 bytes
// (`longest` bytes of UTF-8).
std::string MakeText(std::size_t size, const std::string& eol, bool utf8, bool tabs, unsigned seed,
                     unsigned longest = 3900)
{
    // The sequence of mt19937 is fixed by the C++ standard and only remainders are taken from it,
    // so a seed gives the same text in each run.
    std::mt19937 rng(seed);
    // The last entry is two line ends, the first four are one each. With "mixed", a CR before an
    // empty line that ends in LF also joins into one line end; ExpectedStarts works on the bytes
    // and so sees the same.
    const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\n\r", "\r\r"};
    std::vector<std::string> words = {"alpha ", "be ", "gamma", "deltas ", "x", "    "};
    if (utf8)
        words.insert(words.end(), {"\xC3\xA4rger ", "\xE2\x82\xACuro", "\xF0\x9D\x84\x9E", "gro\xC3\x9F "});
    if (tabs)
        words.insert(words.end(), {"\t", "ab\t", "\tc"});
    std::string out;
    // The size is tested before a line is added, so the text runs past it by up to one line.
    while (out.size() < size) {
        // Of 20 kinds, 0 is the long word, 1 and 2 leave the line empty, and the other 17 take up
        // to 39 words. Those words have at most 7 bytes, which makes 273 bytes at most.
        const unsigned kind = rng() % 20;
        std::string line;
        if (kind == 0) {
            // Gives 300 to longest - 1 letters, thus 300 to 3899 by default. longest must be above
            // 300, or the remainder would be taken by zero.
            line.assign(300 + rng() % (longest - 300), 'L');  // one long word
        } else if (kind > 2) {
            const unsigned n = rng() % 40;
            for (unsigned k = 0; k < n; ++k)
                line += words[rng() % words.size()];
        }
        out += line;
        out += eol == "mixed" ? ends[rng() % ends.size()] : eol;
    }
    return out;
}

// Display-line starts of a text laid out without word wrap, found without the viewer: the logical
// lines split at their line ends, each cut every `width` characters.
std::vector<std::int64_t> ExpectedStarts(const std::string& text, int width, bool utf8)
{
    std::vector<std::int64_t> starts;
    std::size_t i = 0;
    while (i < text.size()) {
        // Finds the end of the logical line first; i stays at its start, which is needed below
        // when the line is empty.
        std::size_t e = i;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n')
            ++e;
        int chars = 0;
        for (std::size_t k = i; k < e; ++k) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them makes width
            // count characters and keeps a cut from falling inside a sequence.
            if (utf8 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80)
                continue;
            // True at characters 0, width, 2 * width and so on. A line of exactly 81 characters at
            // width 81 gives one start, since the loop ends before a character 81 is met.
            if (chars % width == 0)
                starts.push_back(std::int64_t(k));
            ++chars;
        }
        // An empty line still takes one display line.
        if (chars == 0)
            starts.push_back(std::int64_t(i));
        i = e;
        if (i < text.size()) {
            const char c = text[i++];
            // Two different characters make one line end, two equal ones make two. In "a\n\r\nb"
            // LF CR is taken as a pair and the LF left over is an empty line, so the starts are 0,
            // 3 and 4.
            if (i < text.size() && (text[i] == '\r' || text[i] == '\n') && text[i] != c)
                ++i;
        }
    }
    return starts;
}

// The display line at p as the viewer lays it out.
LaidOutLine LayoutLineAt(TViewerFile& v, const ViewerLayout& l, std::int64_t p)
{
    // Called for its effect on the window, the result is dropped. The offset passed on is relative
    // to windowPos, so that is read only after this call.
    NextLineStart(v, l, p);
    return LayoutLine(v, l, int(p - v.windowPos));
}

// One text and the way it is shown. utf8 tells only that the text contains multibyte characters;
// whether they are read as such follows from mode and font.
struct WalkCase {
    const char* name;
    std::string eol;
    bool utf8;
    bool tabs;
    WORD mode;
    int font;
};

TEST_F(ViewLayout, LineStartsForwardAndBackwardAgreeAcrossBlockBorders)
{
    const std::vector<WalkCase> cases = {
        {"crlf", "\r\n", false, false, kModeText, kFontAnsi}, {"lf", "\n", false, true, kModeText, kFontAnsi},
        {"cr", "\r", false, false, kModeText, kFontAnsi},     {"lfcr", "\n\r", false, false, kModeText, kFontAnsi},
        {"crcr", "\r\r", false, true, kModeText, kFontAnsi},  {"mixed", "mixed", true, true, kModeText, kFontAnsi},
        {"utf8", "\r\n", true, true, kModeText, kFontAnsi},   {"utf8 as cp437", "\n", true, false, kModeText, kFontAscii},
        {"mode 7", "\n", true, true, kModeUtf8, kFontAscii},
    };
    struct Setting {
        int width;
        bool wordWrap;
    };
    for (const WalkCase& c : cases) {
        const std::string text = MakeText(75000, c.eol, c.utf8, c.tabs, 7);
        TViewerFile v = Viewer("walk.txt", text, c.mode, c.font);
        // Mode 7 reads UTF-8 even with the ASCII font, while text mode with that font takes each
        // byte as a character. The "utf8 as cp437" case is therefore cut by bytes.
        const bool utf8 = c.mode == kModeUtf8 || c.font != kFontAscii;
        for (const Setting& s : {Setting{256, false}, Setting{81, false}, Setting{81, true}, Setting{20, true}}) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(s.width) + (s.wordWrap ? " word wrap" : ""));
            const ViewerLayout l = Layout(s.width, s.wordWrap);
            const std::vector<std::int64_t> forward = ForwardStarts(v, l);
            EXPECT_EQ(BackwardStarts(v, l), forward);
            // ExpectedStarts cuts only at the width, so it can't judge word wrap. Those settings
            // are checked by the agreement of both directions and by the bounds below.
            if (!s.wordWrap)
                EXPECT_EQ(forward, ExpectedStarts(text, s.width, utf8));
            for (std::int64_t p : forward) {
                // No line starts inside a UTF-8 sequence, and none is wider than the line width.
                ASSERT_TRUE(!utf8 || (static_cast<unsigned char>(text[std::size_t(p)]) & 0xC0) != 0x80) << p;
                // A line broken at a blank keeps that blank, so the next one starts behind it;
                // this is why word wrap is allowed one character more than the width.
                ASSERT_LE(LayoutLineAt(v, l, p).length, s.wordWrap ? s.width + 1 : s.width) << p;
            }
        }
    }
}

TEST_F(ViewLayout, Utf16LinesStartEvenAndKeepSurrogatePairsWhole)
{
    const std::string text = MakeText(40000, "\r\n", true, true, 11, 1900);  // 3800 bytes as UTF-16
    fs.Write("src.txt", text);
    struct Case {
        const char* target;
        std::string mark;
    };
    for (const Case& c : {Case{"UTF-16LE", "\xFF\xFE"}, Case{"UTF-16BE", "\xFE\xFF"}}) {
        // With the byte order named in the target, iconv writes no byte order mark. The test puts
        // the mark in front itself.
        ASSERT_EQ(codectest::RunTool({"iconv", "-f", "UTF-8", "-t", c.target, "-o", "conv", "src.txt"}, fs.home), 0);
        TViewerFile v = Viewer("u16.txt", c.mark + Slurp("conv"), kModeText, kFontAnsi);
        // The viewer starts in text mode here; the load has to recognise the mark and switch to
        // Unicode, which the next line requires.
        ASSERT_TRUE(ViewerLoadText(v, ViewerLoadOptions{}));
        ASSERT_EQ(v.mode, kModeUnicode);
        for (const ViewerLayout& l : {Layout(256, false), Layout(81, false), Layout(30, true)}) {
            SCOPED_TRACE(std::string(c.target) + " width " + std::to_string(l.lineWidth));
            const std::vector<std::int64_t> forward = ForwardStarts(v, l);
            const std::vector<std::int64_t> backward = BackwardStarts(v, l);
            EXPECT_EQ(backward, forward);
            // Names the first line that differs, since gtest shortens long lists in its message.
            // The lists may have different lengths, so the loop stops at the shorter one.
            for (std::size_t k = 0; k < std::min(backward.size(), forward.size()); ++k)
                if (backward[k] != forward[k]) {
                    ADD_FAILURE() << "first difference at line " << k << ": " << forward[k] << " " << backward[k];
                    break;
                }
            // The same lines as the UTF-8 text's (a clef is one character in both), two bytes per
            // unit after the mark.
            std::u32string all;
            for (std::int64_t p : forward) {
                // The mark takes two bytes and each unit two more, so an odd start would lie in
                // the middle of a unit.
                ASSERT_EQ(p % 2, 0);
                const ViewerLineCells cells = LineCellsAt(v, l, p);
                // The source has no U+FFFD. One among the cells would come from decoding, as when
                // a line start cuts a surrogate pair in two.
                ASSERT_EQ(std::count(cells.cells.begin(), cells.cells.end(), U'\xFFFD'), 0) << p;
                all += cells.cells;
                // The separator makes the comparison cover the places of the line breaks too, not
                // just the characters.
                all += U'\n';
            }
            // Byte offsets differ between the two encodings, so the cells are compared, laid out
            // with the same width and word wrap.
            TViewerFile u = Viewer("u8.txt", text, kModeUtf8, kFontAnsi);
            std::u32string expected;
            for (std::int64_t p : ForwardStarts(u, l)) {
                expected += LineCellsAt(u, l, p).cells;
                expected += U'\n';
            }
            // Compared as a bool, so a failure doesn't print both whole texts.
            EXPECT_TRUE(all == expected);
        }
    }
}

TEST_F(ViewLayout, LineEndsWidthsAndWordWrapCases)
{
    struct Case {
        const char* name;
        std::string text;
        WORD mode;
        int font;
        int width;
        bool wordWrap;
        // Byte offsets of the display lines, expected from the walk in either direction.
        std::vector<std::int64_t> starts;
    };
    const std::string l200(200, 'w');
    // Both are 200 bytes long with a single blank, once behind and once before the middle of an
    // 81-character line.
    std::string blank50 = l200, blank30 = l200;
    blank50[50] = ' ';
    blank30[30] = ' ';
    std::string umlauts;
    for (int k = 0; k < 100; ++k)
        umlauts += "\xC3\xA4";
    // The blank at 50 ends the first line, so the next start at 51 and at 51 + 81 = 132. The blank
    // at 30 is too early to be used and the cuts stay at 81 and 162. Umlauts have two bytes, which
    // puts the second start at 2 * 81 = 162. The mark of mode 7 adds three bytes but no cell: 3 +
    // 81 = 84.
    const std::vector<Case> cases = {
        {"full width then CR LF", std::string(81, 'a') + "\r\nb", kModeText, kFontAnsi, 81, false, {0, 83}},
        {"200 without blank", l200, kModeText, kFontAnsi, 81, true, {0, 81, 162}},
        {"blank at column 50", blank50, kModeText, kFontAnsi, 81, true, {0, 51, 132}},
        {"only blank in the first half", blank30, kModeText, kFontAnsi, 81, true, {0, 81, 162}},
        {"LF CR is one line end", "a\n\rb\n\rc", kModeText, kFontAnsi, 81, false, {0, 3, 6}},
        {"CR CR is two", "a\r\rb", kModeText, kFontAnsi, 81, false, {0, 2, 3}},
        {"LF CR LF", "a\n\r\nb", kModeText, kFontAnsi, 81, false, {0, 3, 4}},
        {"umlauts count as characters", umlauts, kModeText, kFontAnsi, 81, false, {0, 162}},
        {"as CP437 bytes", umlauts, kModeText, kFontAscii, 81, false, {0, 81, 162}},
        {"a lone byte is one character", std::string(100, '\xE4'), kModeText, kFontAnsi, 81, false, {0, 81}},
        {"binary rows", std::string(150, 'b'), kModeBinary, kFontAnsi, 75, false, {0, 75}},
        {"mode 7 mark takes no cell", "\xEF\xBB\xBF" + std::string(81, 'm') + "n", kModeUtf8, kFontAnsi, 81, false, {0, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewerFile v = Viewer("case.txt", c.text, c.mode, c.font);
        const ViewerLayout l = Layout(c.width, c.wordWrap);
        EXPECT_EQ(ForwardStarts(v, l), c.starts);
        EXPECT_EQ(BackwardStarts(v, l), c.starts);
    }
}

TEST_F(ViewLayout, ALineLongerThanTheLookBackStepsBackByLineWidths)
{
    // The long line starts at 5, and the file has 9005 bytes.
    TViewerFile v = Viewer("long.txt", "head\n" + std::string(9000, 'x'), kModeText, kFontAnsi);
    const ViewerLayout l = Layout(81, false);
    // The end is 9000 bytes from the line's start, beyond the look-back, so the step is one width
    // back from the given position: 8924. Laid out from the start, the last display line would
    // begin at 5 + 111 * 81 = 8996.
    EXPECT_EQ(PrevLineStart(v, l, 9005), 9005 - 81);
    EXPECT_EQ(PrevLineStart(v, l, 9005 - 81), 9005 - 162);
    // Within the look-back of its start the line is laid out from there again.
    EXPECT_EQ(PrevLineStart(v, l, 5 + 81 * 10 + 7), 5 + 81 * 10);
}

TEST_F(ViewLayout, TheLastPageBoundsTheTop)
{
    TViewerFile b = Viewer("bin", std::string(150, 'b'), kModeBinary, kFontAnsi);
    ViewerLayout l = Layout(75, false);
    // The table gets lines + 1 entries, counted from the end of the file backward, and those past
    // the beginning are 0.
    l.lines = 5;
    l.screenHeight = 2 * l.lineHeight;
    FillLastPageTable(b, l);
    // 150 stands twice, as if an empty row followed the two full ones. With two rows on the screen
    // the top is entry 2, which is 75.
    EXPECT_EQ(l.lastPage, (std::vector<std::int64_t>{150, 150, 75, 0, 0, 0}));
    EXPECT_EQ(MaxTopPosition(l), 75);

    TViewerFile t = Viewer("text", "one\r\ntwo\r\nthree\r\nfour\r\n", kModeText, kFontAnsi);
    ViewerLayout tl = Layout(81, false);
    tl.lines = 4;
    // The five extra pixels don't make a fourth line. Three whole lines fit, so the top is entry 3
    // of the table, the start of "two" at 5.
    tl.screenHeight = 3 * tl.lineHeight + 5;
    FillLastPageTable(t, tl);
    EXPECT_EQ(tl.lastPage, (std::vector<std::int64_t>{23, 17, 10, 5, 0}));
    EXPECT_EQ(MaxTopPosition(tl), 5);
    EXPECT_EQ(VertScrollPos(0, 5), 0);
    EXPECT_EQ(VertScrollPos(5, 5), 1000);
    // A text that fits the page has a greatest top of 0; the result is then 0 instead of a
    // division by zero.
    EXPECT_EQ(VertScrollPos(3, 0), 0);
    EXPECT_EQ(PercentAt(t, 23), 100);
    // 10 of 23 bytes are 43.47 percent, cut to 43.
    EXPECT_EQ(PercentAt(t, 10), 43);
    EXPECT_EQ(PercentCaption(42), "42 &%");
}

// One row of `od -A x -t x1z`: the offset, the bytes and the printable characters.
struct OdRow {
    std::int64_t offset = 0;
    std::vector<int> bytes;
    std::string chars;
};
std::vector<OdRow> ParseOd(const std::string& out)
{
    std::vector<OdRow> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // The offset and the hex bytes contain no '>', so the first one opens the character
        // column.
        const std::size_t gt = line.find('>');
        if (gt == std::string::npos)
            continue;  // the closing offset
        OdRow r;
        std::istringstream fields(line.substr(0, gt));
        std::string f;
        fields >> f;
        r.offset = std::stoll(f, nullptr, 16);
        while (fields >> f)
            r.bytes.push_back(std::stoi(f, nullptr, 16));
        // The characters may themselves include '<' or '>', so the closing mark is searched from
        // the right.
        r.chars = line.substr(gt + 1, line.rfind('<') - gt - 1);
        rows.push_back(r);
    }
    return rows;
}

// The row the viewer shows, read back: offset, bytes and characters.
OdRow ParseRow(const std::u32string& row, int digits)
{
    OdRow r;
    std::string ascii;
    // One '?' per cell beyond ASCII keeps the columns in place. The characters themselves are
    // taken from row further down.
    for (char32_t c : row)
        ascii += c < 0x80 ? char(c) : '?';
    EXPECT_EQ(int(row.size()), digits + kHexRowExtraCells);
    EXPECT_EQ(ascii.substr(std::size_t(digits), 2), ": ");
    EXPECT_EQ(ascii[std::size_t(digits + 2 + 23)], '|');
    EXPECT_EQ(ascii.substr(std::size_t(digits + 50), 2), "| ");
    r.offset = std::stoll(ascii.substr(0, std::size_t(digits)), nullptr, 16);
    for (int k = 0; k < 16; ++k) {
        const std::string cell = ascii.substr(std::size_t(digits + 2 + 3 * k), 2);
        // A blank cell ends the bytes of a short last row.
        if (cell == "  ")
            break;
        // The viewer's digits must be upper case, while od writes lower case; the bytes are
        // therefore compared as numbers.
        EXPECT_EQ(cell, kvwin::UpperText(cell));
        r.bytes.push_back(std::stoi(cell, nullptr, 16));
    }
    for (std::size_t k = 0; k < r.bytes.size(); ++k) {
        // od shows printable ASCII and a dot for every other byte.
        const char32_t c = row[std::size_t(digits + kHexCharColumn) + k];
        // A printable byte brings in the character the viewer shows, so a wrong one fails the
        // comparison. For other bytes only the dot is entered, and what the viewer draws for them
        // is not tested here.
        r.chars += r.bytes[k] >= 0x20 && r.bytes[k] < 0x7F ? char(c) : '.';
    }
    return r;
}

void ExpectRowsLikeOd(const std::vector<OdRow>& od, const std::vector<OdRow>& ours)
{
    // Guards the indexing below. In a helper, ASSERT ends only the helper, and the calling test
    // goes on.
    ASSERT_EQ(ours.size(), od.size());
    for (std::size_t k = 0; k < od.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ours[k].offset, od[k].offset);
        EXPECT_EQ(ours[k].bytes, od[k].bytes);
        EXPECT_EQ(ours[k].chars, od[k].chars);
    }
}

TEST_F(ViewLayout, HexRowsShowWhatOdShows)
{
    std::string data = MakeText(70000, "\r\n", true, true, 3);
    std::mt19937 rng(5);
    for (int k = 0; k < 3000; ++k)
        data[rng() % data.size()] = char(rng() & 0xFF);
    // The text has at least 70000 bytes, so this cuts it or adds one zero byte. 70001 is 16 * 4375
    // + 1, which leaves a last row with a single byte.
    data.resize(70001);
    TViewerFile v = Viewer("dump.bin", data, kModeHex, kFontAscii);
    // Without -v od would replace repeated rows with a '*', and the rows would no longer match one
    // to one.
    ASSERT_TRUE(RunToFile({"od", "-v", "-A", "x", "-t", "x1z", "dump.bin"}, "od.txt"));
    const ViewerLayout l = Layout(16, false);
    std::vector<OdRow> ours;
    for (std::int64_t p : ForwardStarts(v, l))
        ours.push_back(ParseRow(LineCellsAt(v, l, p).cells, v.offsetDigits));
    ExpectRowsLikeOd(ParseOd(Slurp("od.txt")), ours);
    EXPECT_EQ(BackwardStarts(v, l), ForwardStarts(v, l));
}

TEST_F(ViewLayout, HexRowPiecesLineUpWithAnyFont)
{
    const std::u32string row = HexRowCells(reinterpret_cast<const BYTE*>("0123456789abcdef"), 16, 0x123456780, 9, kFontAnsi);
    // A fixed font: every piece on its own cell, and together they draw the row once.
    int textX = 0;
    const CellWidthFn fixed = [](std::u32string_view t) { return int(t.size()) * 8; };
    std::vector<bool> drawn(row.size(), false);
    for (const CellPiece& p : HexRowPieces(9, fixed, textX)) {
        EXPECT_EQ(p.x, p.first * 8) << p.first;
        for (int c = p.first; c < p.first + p.count; ++c)
            drawn[std::size_t(c)] = true;
    }
    EXPECT_EQ(textX, (9 + kHexCharColumn) * 8);
    for (std::size_t c = 0; c < row.size(); ++c)  // only blanks are left out
        EXPECT_TRUE(drawn[c] || row[c] == U' ') << c;
    // A font whose "F" and "0" are wider than the rest: pieces never overlap.
    const CellWidthFn variable = [](std::u32string_view t) {
        int w = 0;
        for (char32_t c : t)
            w += c == U'F' ? 11 : c == U'0' ? 9 : 5;
        return w;
    };
    const std::vector<CellPiece> pieces = HexRowPieces(9, variable, textX);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const CellPiece& a = pieces[k - 1];
        const std::u32string_view cells(row.data() + a.first, std::size_t(a.count));
        EXPECT_LE(a.x + variable(cells), pieces[k].x) << k;
    }
    // The last piece is the character column, and textX reports where it begins.
    EXPECT_EQ(pieces.back().x, textX);
}

TEST_F(ViewLayout, ASparseFilePastFourGiBShowsNineOffsetDigitsAndItsEndRow)
{
    const std::int64_t size = 0x123456789;
    TViewerFile v = Viewer("sparse", "head", kModeHex, kFontAnsi);
    // Extends the file with a hole, so more than 4 GiB need hardly any disk space. The size in v
    // is still that of "head" until it is read again below.
    std::filesystem::resize_file(fs.home + "/sparse", std::uintmax_t(size));
    {
        // Opening for reading as well keeps the content; for writing alone the file would be
        // emptied. The block closes the stream, so the tail is written out before the viewer and
        // od read it.
        std::fstream f(fs.home + "/sparse", std::ios::in | std::ios::out | std::ios::binary);
        // The tail has exactly 20 bytes and ends with the file, so the size stays the same.
        f.seekp(size - 20);
        f << "tail of the sparse\r\n";
    }
    ReadViewerFileSize(v);
    ASSERT_EQ(v.fileSize, size);
    ASSERT_EQ(v.offsetDigits, 9);
    ViewerLayout l = Layout(16, false);
    l.lines = 4;
    l.screenHeight = 3 * l.lineHeight;
    FillLastPageTable(v, l);
    const std::int64_t top = MaxTopPosition(l);
    // The last row starts at 0x123456780 and two full rows stand above it, so the top is
    // 0x123456760.
    EXPECT_EQ(top, size / 16 * 16 - 2 * 16);
    // -j skips to the top row, yet od still counts its offsets from the start of the file, so they
    // compare directly with the viewer's.
    ASSERT_TRUE(RunToFile({"od", "-v", "-A", "x", "-t", "x1z", "-j", std::to_string(top), "sparse"}, "od.txt"));
    std::vector<OdRow> ours;
    for (std::int64_t p = top; p < size; p = NextLineStart(v, l, p))
        ours.push_back(ParseRow(LineCellsAt(v, l, p).cells, 9));
    ExpectRowsLikeOd(ParseOd(Slurp("od.txt")), ours);
    ASSERT_EQ(ours.size(), 3u);
    EXPECT_EQ(ours.back().bytes.size(), 9u);
    // Back from the end leads to the start of the short row, 9 bytes away, not a full 16.
    EXPECT_EQ(PrevLineStart(v, l, size), size / 16 * 16);
}

TEST_F(ViewLayout, CellsPointsAndPositionsOfALine)
{
    // "a", a tab to column 8, "ä" (2 bytes), a clef (4 bytes), "z"; a lone 0x80 is the euro sign.
    TViewerFile v = Viewer("cells.txt", "a\tb\xC3\xA4\xF0\x9D\x84\x9Ez\x80\r\nsecond\r\n", kModeText, kFontAnsi);
    ViewerLayout l = Layout(81, false);
    l.tabWidth = 8;
    const ViewerLineCells line = LineCellsAt(v, l, 0);
    EXPECT_TRUE(line.cells == U"a       b\u00E4\U0001D11Ez\u20AC");
    // The byte offset behind each cell. The tab's seven cells share offset 1, and a last entry
    // gives the end of the line, so 13 cells have 14 entries.
    EXPECT_EQ(line.cellPos, (std::vector<std::int64_t>{0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 5, 9, 10, 11}));
    EXPECT_EQ(line.end, 11);
    EXPECT_EQ(line.next, 13);
    // A selection of the tab and "b", a hit on the clef, a range on the next line.
    EXPECT_EQ(CellsOfRange(v, line, 1, 3).first, 1);
    // Seven cells of the tab and one of "b".
    EXPECT_EQ(CellsOfRange(v, line, 1, 3).count, 8);
    EXPECT_EQ(CellsOfRange(v, line, 5, 9).first, 10);
    EXPECT_EQ(CellsOfRange(v, line, 5, 9).count, 1);
    EXPECT_EQ(CellsOfRange(v, line, 13, 20).count, 0);
    // The ASCII font shows every byte as CP437, binary mode one cell per byte.
    EXPECT_EQ(CharOfByte(0x84, kFontAscii), U'\u00E4');
    EXPECT_EQ(CharOfByte(0xC4, kFontAscii), U'\u2500');
    v.fontKind = kFontAscii;
    EXPECT_TRUE(LineCellsAt(v, l, 3).cells == U"\u251C\u00F1\u2261\u00A5\u00E4\u20A7z\u00C7");
    v.fontKind = kFontAnsi;
    v.mode = kModeBinary;
    EXPECT_TRUE(LineCellsAt(v, Layout(4, false), 2).cells == U"b\u00C3\u00A4\u00F0");
    EXPECT_TRUE(LineCellsAt(v, Layout(4, false), 0).cells == U"a\u25CBb\u00C3");  // a tab is one cell
    // Control codes keep their cell in every mode: a NUL is a blank, the others their pictures.
    TViewerFile c = Viewer("ctl.bin", std::string("\0\x01\x1B\x7F\tx", 6), kModeText, kFontAnsi);
    EXPECT_TRUE(LineCellsAt(c, l, 0).cells == U" \u263A\u2190\u2302    x");
    // The binary checks changed the mode; the points below need text again.
    v.mode = kModeText;

    // x counts from the client's edge; one character of margin (8 pixels) comes first.
    struct Point {
        int line, x;
        PointKind kind;
        std::int64_t expect;
    };
    // At x 14 the point is 6 of 8 pixels into "a": text rounds to the nearer border, 1, while
    // exact names the character hit, 0. The tab spans pixels 8 to 64 after the margin, so x 40
    // lies before its middle and gives 1, x 70 behind it and gives 2. Past the line's end text
    // gives the end, 11, and exact -1; below the last line it is the file size, 21.
    for (const Point& p : {Point{0, 9, PointKind::text, 0}, Point{0, 14, PointKind::text, 1},
                           Point{0, 14, PointKind::exact, 0}, Point{0, 40, PointKind::text, 1},
                           Point{0, 70, PointKind::text, 2}, Point{0, 8 + 10 * 8 + 1, PointKind::text, 5},
                           Point{0, 500, PointKind::text, 11}, Point{0, 500, PointKind::exact, -1},
                           Point{1, 8 + 3 * 8 + 2, PointKind::text, 16}, Point{5, 30, PointKind::text, 21}}) {
        SCOPED_TRACE(std::to_string(p.line) + ":" + std::to_string(p.x));
        EXPECT_EQ(TextPosAt(v, l, 0, p.line, p.x, p.kind), p.expect);
    }
    // A font whose cells are 10 pixels wide: the tab is one character of seven cells.
    const CellWidthFn tenPixels = [](std::u32string_view t) { return int(t.size()) * 10; };
    EXPECT_EQ(TextPosAt(v, l, 0, 0, 8 + 12, PointKind::text, tenPixels), 1);
    // The tab now runs from pixel 10 to 80 with its middle at 45, so 50 is nearer to the border
    // behind it.
    EXPECT_EQ(TextPosAt(v, l, 0, 0, 8 + 50, PointKind::text, tenPixels), 2);
    EXPECT_EQ(TextPosAt(v, l, 0, 0, 8 + 50, PointKind::exact, tenPixels), 1);

    // Hex rows: a selection lies in the character column, a point there names its byte.
    v.mode = kModeHex;
    const ViewerLayout h = Layout(16, false);
    const ViewerLineCells row = LineCellsAt(v, h, 0);
    EXPECT_EQ(CellsOfRange(v, row, 2, 4).first, 8 + kHexCharColumn + 2);
    const int column = (v.offsetDigits + kHexCharColumn) * 8;
    // Row 1 begins at byte 16, and three cells into the character column is byte 19.
    EXPECT_EQ(TextPosAt(v, h, 0, 1, column + 8 + 3 * 8 + 1, PointKind::binary), 19);
}

TEST_F(ViewLayout, TheFontIsMeasuredAndGivenBack)
{
    EnsureVclApplication();
    TCanvas canvas;
    const HGDIOBJ fixed = GetStockObject(SYSTEM_FIXED_FONT);
    // A known font is selected first, so the last check can tell whether measuring put it back:
    // SelectObject returns the object it replaces.
    const HGDIOBJ before = SelectObject(canvas.Handle(), fixed);
    const ListerFontMetrics m = MeasureListerFont(canvas.Handle(), GetStockObject(OEM_FIXED_FONT));
    EXPECT_GT(m.charWidth, 0);
    EXPECT_GT(m.lineHeight, m.charWidth);
    EXPECT_EQ(m.charSet, 255);
    EXPECT_EQ(SelectObject(canvas.Handle(), before), fixed);  // the font selected before is back
}

TEST_F(ViewLayout, LinksAreClippedToLinesAndFoundByPosition)
{
    // Start and length: the links cover 10 to 14, nothing at all, and 30 to 39.
    const std::vector<ViewerLink> links = {{10, 5}, {20, 0}, {30, 10}};
    std::int64_t start = -1, length = -1;
    // The result tells where the link lies relative to the line: -1 before, 1 after, 0 when they
    // share bytes. Only for 0 are the clipped start and length checked.
    EXPECT_EQ(ClipLinkToLine(16, 10, links[0], start, length), -1);  // ends before the line
    EXPECT_EQ(ClipLinkToLine(0, 5, links[2], start, length), 1);     // starts after it
    EXPECT_EQ(ClipLinkToLine(12, 10, links[0], start, length), 0);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(ClipLinkToLine(15, 10, links[0], start, length), -1);  // nothing of it in the line
    EXPECT_EQ(FirstLinkAtOrAfter(links, 14), 0u);
    EXPECT_EQ(FirstLinkAtOrAfter(links, 15), 1u);
    // The empty link at 20 is passed over, since it ends where it starts. Past the last link the
    // result is the number of links, 3.
    EXPECT_EQ(FirstLinkAtOrAfter(links, 20), 2u);
    EXPECT_EQ(FirstLinkAtOrAfter(links, 40), 3u);
    EXPECT_EQ(LinkAtPosition(links, 14), 0);
    EXPECT_EQ(LinkAtPosition(links, 20), -1);
    EXPECT_EQ(LinkAtPosition(links, 39), 2);
    EXPECT_EQ(LinkAtPosition(links, 40), -1);
}

}  // namespace
