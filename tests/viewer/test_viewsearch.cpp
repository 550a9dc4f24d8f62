// The viewer's search through its file window, checked against the offsets grep reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <QString>

#include "foundation/fsworld.h"
#include "viewer/viewsearch.h"

using namespace kvviewer;

namespace {

// Byte offsets of every match grep finds (`grep -ob -a <flags> -e pattern... file`), in the C locale.
std::vector<std::int64_t> GrepOffsets(const std::string& folder, const std::vector<std::string>& flags,
                                      const std::vector<std::string>& patterns, const std::string& file)
{
    // The b and o flags make grep print each match on its own line behind its byte offset, and a
    // makes it treat bytes such as 0x84 as text instead of only reporting that a binary file
    // matches.
    std::vector<std::string> args{"grep", "-ob", "-a"};
    args.insert(args.end(), flags.begin(), flags.end());
    for (const std::string& p : patterns) {
        args.push_back("-e");
        args.push_back(p);
    }
    args.push_back(file);
    // The pointers lead into the strings of args, so args must not grow or change from here until
    // the spawn has returned; the list must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // In the C locale a byte is a character, so the offsets do not depend on the tester's language
    // settings and ignoring case folds ASCII letters only.
    std::string lcAll = "LC_ALL=C", path = "PATH=/usr/bin:/bin";
    char* envp[] = {lcAll.data(), path.data(), nullptr};
    const std::string out = folder + "/grep.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of folder happens in the child alone and lets the file be named relative to it.
    // The actions run in the order they are added, so a relative output path would be resolved
    // after this change.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    std::vector<std::int64_t> offsets;
    int status = 0;
    // A grep that could not be started or waited for gives an empty list. The tests that compare
    // against the list first assert that it holds hits, so such a failure cannot pass as
    // agreement.
    if (rc != 0 || waitpid(pid, &status, 0) != pid)
        return offsets;
    std::ifstream in(out, std::ios::binary);
    // A line "30719:Needle" gives 30719; only the part before the first colon is parsed, so a
    // colon in the matched text would do no harm.
    for (std::string line; std::getline(in, line);)
        offsets.push_back(std::stoll(line.substr(0, line.find(':'))));
    return offsets;
}

class ViewSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs.Build(fstest::kLong);
        // The count lives outside the fixture, so a test that left it raised would otherwise spoil
        // the checks of the next one.
        RunningSearchCount = 0;
    }

    // About 100 KB (or `size` bytes) of words and lines, with `insert` put at the given offsets
    // (block borders too).
    std::string Text(const std::vector<std::pair<std::size_t, std::string>>& inserts, std::size_t size = 100000)
    {
        std::string s;
        // The fixed seed gives the same text on every run, so a failing offset can be reproduced;
        // the unsigned arithmetic wraps by definition.
        unsigned seed = 12345;
        while (s.size() < size) {
            seed = seed * 1103515245u + 12345u;
            const unsigned r = (seed >> 16) % 40;
            // Of the 40 values, 0 to 25 give a letter, 26 to 33 a space, 34 and 35 a line feed, 36
            // and 37 a tab, 38 and 39 an A. The filler holds no B, so the bytes AB occur only
            // where a test inserts them.
            s += r < 26 ? char('a' + r) : r < 34 ? ' ' : r < 36 ? '\n' : r < 38 ? '\t' : 'A';
        }
        for (const auto& [at, text] : inserts)
            s.replace(at, text.size(), text);
        return s;
    }

    // Writes the content under the test world's C: and returns a viewer with its size and first
    // block read. A test that changes the mode afterwards does so on a window already filled in
    // the default mode.
    TViewerFile Viewer(const std::string& name, const std::string& content, int fontKind)
    {
        fs.Write(name, content);
        TViewerFile v;
        v.directory = "C:";
        v.currentName = name;
        v.fontKind = fontKind;
        v.valid = true;
        ReadViewerFileSize(v);
        ViewerReadBlock(v, 0);
        return v;
    }

    // Every hit Find Next visits from the top (forward) or from the end (backward).
    std::vector<std::int64_t> Visit(TViewerFile& v, const ViewerSearchText& t, bool backwards)
    {
        ViewerSearchState s;
        s.backwards = backwards;
        // A search looks strictly beyond its start, so going forward begins at -1 to let a hit at
        // offset 0 count, and going backward begins at the file's size.
        s.searchStart = backwards ? v.fileSize : -1;
        std::vector<std::int64_t> hits;
        // The same state goes into each call, which moves it on to the next hit. The limit turns a
        // search that keeps returning one hit into a failed comparison instead of an endless loop.
        for (int guard = 0; guard < 10000; ++guard) {
            const ViewerSearchResult r = ViewerSearch(v, s, t, 0, nullptr);
            EXPECT_EQ(RunningSearchCount, 0);
            if (r != ViewerSearchResult::found)
                break;
            hits.push_back(s.foundPos);
        }
        // Backward hits arrive last first; turning them round lets both directions be compared
        // with one ascending list.
        if (backwards)
            std::reverse(hits.begin(), hits.end());
        return hits;
    }

    fstest::World fs;
};

TEST_F(ViewSearch, FindNextVisitsTheOffsetsGrepReportsForwardAndBackward)
{
    const std::string needle = "Needle";
    // The space in front puts the first word at 30719, with a space behind it too, so it counts as
    // a whole word; "Needles" must fail the whole-word cases. The insert at 99994 fills the last
    // six of the 100000 bytes.
    const std::string text = Text({{30718, " Needle "}, {61433, "needle"}, {100, "NEEDLE"}, {5000, "Needles"},
                                   {92157, "a\tb"}, {30710, "AB"}, {61430, "AB"}, {99994, "Needle"}});
    struct Case {
        const char* label;
        ViewerSearchText t;
        std::vector<std::string> grepFlags;
        std::vector<std::string> grepPatterns;
    };
    // The flags after the text are whole words, case sensitive and hex. None of these needles can
    // overlap itself, which matters because grep reports matches that do not overlap while Find
    // Next also visits overlapping ones.
    const Case cases[] = {
        {"case", {needle, false, true, false}, {"-F"}, {needle}},
        {"nocase", {"nEEdle", false, false, false}, {"-iF"}, {"needle"}},
        {"words", {"needle", true, false, false}, {"-iwF"}, {"needle"}},
        {"wordscase", {"Needle", true, true, false}, {"-wF"}, {"Needle"}},
        {"tab", {"a\\tb", false, true, false}, {"-F"}, {"a\tb"}},
        {"hex", {"41 42", false, false, true}, {"-F"}, {"AB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TViewerFile v = Viewer("t.txt", text, kFontAnsi);
        // The tab needle reaches the viewer as a backslash and a t, which it must turn into a tab,
        // while grep gets the real character. The hex case has case sensitivity off and must still
        // pass over a lower-case ab.
        const std::vector<std::int64_t> expected = GrepOffsets(fs.home, c.grepFlags, c.grepPatterns, "t.txt");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Visit(v, c.t, false), expected);
        EXPECT_EQ(Visit(v, c.t, true), expected);
    }
}

// The search reads blocks of a MiB: hits on both sides of their borders, words and no words at
// random places, and the last one at the file's very end.
TEST_F(ViewSearch, HitsAcrossTheLargeBlocksBordersAndInTheLastBlock)
{
    const std::size_t b = kSearchBlockSize;
    // Two full blocks and a short third one of 4321 bytes.
    const std::size_t size = 2 * b + 4321;
    // The hit at b - 3 has three bytes on each side of the first border, and the one at 2 * b - 1
    // has a single byte before the second. The word inserted at b - 12 ends just before the first
    // border.
    std::vector<std::pair<std::size_t, std::string>> inserts{
        {b - 3, "Needle"}, {b - 12, " Needle "}, {2 * b - 1, "needle"}, {2 * b + 5, " NEEDLE"}, {size - 6, "needle"}};
    // Letters, digits and the underscore belong to a word, so "xneedle", "needle_" and "neEdle9"
    // are hits only when whole words are not asked for.
    const char* const forms[] = {" needle ", "xneedle", "needle_", "Needle\n", "\tNEEDLE.", "neEdle9"};
    unsigned seed = 99;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t at = 100 + std::size_t(seed >> 8) % (size - 200);
        // Rounding down to a multiple of 16 keeps the forms, at most 8 bytes long, from partly
        // covering each other. The offsets stay below size - 100, so the hit in the file's last
        // six bytes is never overwritten.
        inserts.push_back({at - at % 16, forms[(seed >> 4) % 6]});
    }
    const std::string text = Text(inserts, size);
    TViewerFile v = Viewer("big.txt", text, kFontAnsi);
    struct Case {
        const char* flags;
        bool caseSensitive, words;
    };
    for (const Case& c : {Case{"-F", true, false}, Case{"-iF", false, false}, Case{"-wF", true, true},
                          Case{"-iwF", false, true}}) {
        SCOPED_TRACE(c.flags);
        const std::vector<std::int64_t> expected = GrepOffsets(fs.home, {c.flags}, {"needle"}, "big.txt");
        // A floor on the count keeps the comparison from passing on a text with hardly any hits.
        ASSERT_GE(expected.size(), 20u);
        const ViewerSearchText t{"needle", c.words, c.caseSensitive, false};
        EXPECT_EQ(Visit(v, t, false), expected);
        EXPECT_EQ(Visit(v, t, true), expected);
    }
    // Checks the test data itself: the last hit really ends on the file's last byte.
    EXPECT_EQ(GrepOffsets(fs.home, {"-F"}, {"needle"}, "big.txt").back(), std::int64_t(size - 6));
}

TEST_F(ViewSearch, TheAsciiFontFindsAnAnsiUmlautInItsDosCodes)
{
    // CP437: 0x84 is a-umlaut, 0x8E A-umlaut; 0xE4 (the Windows a-umlaut) is a sigma there.
    const std::string text = Text({{40, "K\x84se"}, {30719, "\x8E"}, {70000, "\xE4"}, {80000, "\x84"}});
    // grep needs the file before Viewer writes it again with the same content.
    fs.Write("t.txt", text);
    // Ignoring case, the one umlaut must match both of its DOS codes, hence two patterns. The
    // three hits are 41, 30719 and 80000; the 0xE4 at 70000 is not among them.
    const std::vector<std::int64_t> expected = GrepOffsets(fs.home, {"-F"}, {"\x84", "\x8E"}, "t.txt");
    ASSERT_EQ(expected.size(), 3u);
    TViewerFile v = Viewer("t.txt", text, kFontAscii);
    // The needle is given as UTF-8, here the two bytes of a-umlaut, and has to be converted to the
    // font's code before the bytes are compared.
    EXPECT_EQ(Visit(v, {"\xC3\xA4", false, false, false}, false), expected);
    EXPECT_EQ(Visit(v, {"\xC3\xA4", false, false, false}, true), expected);
}

TEST_F(ViewSearch, MissesAbortsAndBadHexEndTheSearchAndLeaveTheWindowAtTheTop)
{
    // The text is longer than one search block, so a search from offset 1000 reports progress at
    // least twice and can be stopped at the second report.
    const std::string text = Text({}, kSearchBlockSize + 2 * kViewerBlockSize);
    TViewerFile v = Viewer("t.txt", text, kFontAnsi);
    ViewerSearchState s;
    EXPECT_EQ(ViewerSearch(v, s, {"no such words", false, true, false}, 40000, nullptr), ViewerSearchResult::notFound);
    EXPECT_EQ(RunningSearchCount, 0);
    EXPECT_FALSE(v.searching);
    EXPECT_EQ(v.windowPos, 40000);
    // A miss puts the start one byte before the top of the window, so the next forward search can
    // again find a hit at 40000 itself.
    EXPECT_EQ(s.searchStart, 39999);
    EXPECT_EQ(s.foundPos, kNoHit);

    s = {};
    int blocks = 0;
    EXPECT_EQ(ViewerSearch(v, s, {"no such words", false, true, false}, 1000,
                           [&](int percent) {
                               EXPECT_GT(percent, 0);
                               if (++blocks == 2)
                                   v.abortSearch = true;
                           }),
              ViewerSearchResult::aborted);
    // The flag was raised during the second report, so a third one would mean that the search read
    // on after the abort.
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(RunningSearchCount, 0);
    EXPECT_EQ(v.windowPos, 1000);

    for (const char* bad : {"zz", "", "\"\""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ViewerSearch(v, s, {bad, false, true, true}, 0, nullptr), ViewerSearchResult::badHex);
        EXPECT_EQ(RunningSearchCount, 0);
    }
    // A second search while one runs stops the first.
    v.searching = true;
    // The flag set by hand stands for a running search. The new call must return at once and only
    // raise abortSearch, the flag that ended the search in the earlier step.
    EXPECT_EQ(ViewerSearch(v, s, {"a", false, true, false}, 0, nullptr), ViewerSearchResult::busy);
    EXPECT_TRUE(v.abortSearch);
}

TEST_F(ViewSearch, SearchingOnFromAHitFindsTheNextOneNotTheSame)
{
    TViewerFile v = Viewer("t.txt", "aaaa", kFontAnsi);
    // The next search starts one byte after the last hit, not after its end, so the hits at 0, 1
    // and 2 overlap. grep would report only 0 and 2, which is why the offsets are written out
    // here.
    EXPECT_EQ(Visit(v, {"aa", false, true, false}, false), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(Visit(v, {"aa", false, true, false}, true), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(ViewSearch, UnicodeFilesAreSearchedByCharacter)
{
    // Hits of the word as whole characters; the oracle is QString's own search over the text.
    QString text;
    unsigned seed = 7;
    while (text.size() < 40000) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 16) % 12;
        // The compound with a Chinese character in front and "brot" behind is a hit only without
        // whole words. All characters used take one UTF-16 unit each.
        text += r < 3 ? QStringLiteral("K\u00e4se ") : r < 5 ? QStringLiteral("K\u00c4SE\r\n")
                : r < 6 ? QStringLiteral("\u4e2dK\u00e4sebrot ") : QStringLiteral("xy ");
    }
    const std::u16string units = text.toStdU16String();
    // Both byte orders start with their byte order mark, which shifts each hit by two bytes.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t u : units) {
        le += char(u & 0xFF);
        le += char(u >> 8);
        be += char(u >> 8);
        be += char(u & 0xFF);
    }
    struct Case {
        const char* label;
        ViewerSearchText t;
        Qt::CaseSensitivity cs;
        bool words;
    };
    const Case cases[] = {
        {"case", {"K\xC3\xA4se", false, true, false}, Qt::CaseSensitive, false},
        {"nocase", {"k\xC3\xA4SE", false, false, false}, Qt::CaseInsensitive, false},
        {"words", {"k\xC3\xA4se", true, false, false}, Qt::CaseInsensitive, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString needle = QString::fromUtf8(c.t.text.c_str());
        std::vector<std::int64_t> expected;
        // Going on from i + 1 counts overlapping hits, as Find Next does.
        for (qsizetype i = text.indexOf(needle, 0, c.cs); i >= 0; i = text.indexOf(needle, i + 1, c.cs)) {
            const bool before = i > 0 && text[i - 1].isLetterOrNumber();
            const qsizetype end = i + needle.size();
            const bool after = end < text.size() && text[end].isLetterOrNumber();
            if (!c.words || (!before && !after))
                expected.push_back(2 + 2 * std::int64_t(i));
        }
        ASSERT_GT(expected.size(), 100u);
        for (const std::string* file : {&le, &be}) {
            TViewerFile v = Viewer("u.txt", *file, kFontAnsi);
            v.mode = kModeUnicode;
            // Viewer filled the window before the mode was set, so the block is read again as
            // Unicode.
            ViewerReadBlock(v, 0);
            EXPECT_EQ(Visit(v, c.t, false), expected);
            EXPECT_EQ(Visit(v, c.t, true), expected);
        }
        // The same text as UTF-8 in UTF-8 mode: the hits at the byte offsets of those characters.
        std::vector<std::int64_t> utf8Offsets;
        std::int64_t bytes = 0;
        qsizetype done = 0;
        for (std::int64_t at : expected) {
            const qsizetype i = qsizetype((at - 2) / 2);
            // Adds the UTF-8 length of the text between two hits. With "Käse " twice in a row the
            // second hit is at index 5 but at byte 6, as the umlaut takes two bytes; this file has
            // no mark, so counting starts at 0.
            bytes += text.mid(done, i - done).toUtf8().size();
            done = i;
            utf8Offsets.push_back(bytes);
        }
        TViewerFile v = Viewer("u8.txt", text.toStdString(), kFontAnsi);
        v.mode = kModeUtf8;
        EXPECT_EQ(Visit(v, c.t, false), utf8Offsets);
        EXPECT_EQ(Visit(v, c.t, true), utf8Offsets);
    }
}

TEST_F(ViewSearch, FindNextTakesItsDirectionFromShiftAndCtrlAndStartsOnTheScreen)
{
    // The screen shows 1000..2000.
    struct Case {
        bool wasBackwards, shift, ctrl, f7;
        std::int64_t start;
        // The flag once is the expected return value: the direction was turned for this search
        // alone.
        bool backwards, once;
        std::int64_t expectStart;
    };
    const Case cases[] = {
        {false, false, false, false, 1500, false, false, 1500},  // F3: on from the last hit
        {false, false, false, false, 5000, false, false, 5000},  // forward keeps an off-screen hit
        {false, true, false, false, 1500, true, true, 1500},     // Shift+F3: back this once
        {false, true, false, false, 5000, true, true, 2000},     // hit scrolled away: from the bottom
        {false, true, false, false, 10, true, true, 2000},
        {false, true, false, true, 1500, false, false, 1500},    // Shift+F7 is plain Find Next
        {false, false, true, false, 1500, true, false, 1500},    // Ctrl turns the direction
        {true, false, true, false, 1500, false, false, 1500},
        {true, false, false, false, 2000, true, false, 2000},    // the bottom itself is on the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ViewerSearchState s;
        s.backwards = c.wasBackwards;
        s.searchStart = c.start;
        // Only a backward search moves a start that lies off the screen, to the bottom at 2000; a
        // forward one keeps it.
        EXPECT_EQ(PrepareFindNext(s, c.shift, c.ctrl, c.f7, 1000, 2000), c.once);
        EXPECT_EQ(s.backwards, c.backwards);
        EXPECT_EQ(s.searchStart, c.expectStart);
    }
    ViewerSearchState s;
    StartNewSearch(s, false, 1000, 2000);
    // One before the top, so that a hit at 1000, the first byte on the screen, is found.
    EXPECT_EQ(s.searchStart, 999);
    StartNewSearch(s, true, 1000, 2000);
    EXPECT_EQ(s.searchStart, 2000);
    EXPECT_TRUE(s.backwards);
}

}  // namespace
