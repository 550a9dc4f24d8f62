// The button bar's clipboard text, check value and picture cache.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "config/barfile.h"
#include "foundation/texts_world.h"

namespace {

using namespace std::string_literals;
using BarFileTest = TextsWorld;

// Writes one entry as text and parses it back, then feeds the parser hand-made texts. Line order
// is the contract here: header, cmd, param, button, menu, path, iconic, number.
TEST_F(BarFileTest, ClipboardTexts)
{
    BarClipboardEntry e;
    // CommandEntry is filled by position in another order than the clipboard text uses: menu, cmd,
    // param, path, button. Reordering its fields would silently put these strings in the wrong
    // places.
    e.entry = CommandEntry{"Tip\tF5", "\"C:\\My Tools\\t.exe\"", "%P%N", "C:\\Work", "t.exe,1", 0, 0};
    e.iconic = "-1";
    e.number = -1;
    const std::string text = BarClipboardText(e);
    EXPECT_EQ(text, "KORVANE#BAR#DATA\r\n\"C:\\My Tools\\t.exe\"\r\n%P%N\r\nt.exe,1\r\nTip\tF5\r\nC:\\Work\r\n-1\r\n-1\r\n");
    const auto back = ParseBarClipboardText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entry.cmd, e.entry.cmd);
    EXPECT_EQ(back->entry.menu, e.entry.menu);
    EXPECT_EQ(back->entry.button, e.entry.button);
    EXPECT_EQ(back->iconic, "-1");

    struct Row { std::string text; bool accepted; const char* cmd; const char* path; int number; };
    // A CR ends a line, with or without an LF after it. Lines that are absent leave their fields
    // empty, and a number that is absent or unreadable becomes -1. In the second row five empty
    // lines follow cm_Copy, for param, button, menu, path and iconic, so 905 is read as the
    // number.
    const Row rows[] = {
        {"KORVANE#BAR#DATA", true, "", "", -1},                                  // header only
        {"KORVANE#BAR#DATA\r\ncm_Copy\r\n\r\n\r\n\r\n\r\n\r\n905", true, "cm_Copy", "", 905},
        {"KORVANE#BAR#DATA\rcmd\r\r\r\rC:\\\r\r0\r", true, "cmd", "C:\\", 0},       // CR alone
        {"KORVANE#BAR#DATA\ncmd\n", false, "", "", 0},                          // LF alone: no header line
        {"KORVANE#BAR#DATA\r\nx\r\n\r\n\r\n\r\n\r\n\r\nabc", true, "x", "", -1},  // a number that is none
        {"korvane#bar#data\r\nx", false, "", "", 0},                            // the case counts
        {"Some text from another program", false, "", "", 0},
        {"", false, "", "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const auto got = ParseBarClipboardText(r.text);
        // Must stop the test on a mismatch, since got is dereferenced below. For refused texts the
        // remaining columns of the row are not looked at.
        ASSERT_EQ(got.has_value(), r.accepted);
        if (!got)
            continue;
        EXPECT_EQ(got->entry.cmd, r.cmd);
        EXPECT_EQ(got->entry.path, r.path);
        EXPECT_EQ(got->number, r.number);
    }
}

TEST_F(BarFileTest, ClipboardTextFitsItsRoomWithoutSplittingACharacter)
{
    // The header with its CR LF takes 18 bytes and cmd with its own 1502, so of 2047 bytes 527 are
    // left for 1200 bytes of euro signs. As 527 is no multiple of three, a plain cut at the limit
    // would split a character.
    BarClipboardEntry e;
    e.entry.cmd = std::string(1500, 'c');
    std::string euros;
    for (int i = 0; i < 400; ++i)
        euros += "\xE2\x82\xAC";   // three bytes each
    e.entry.param = euros;
    e.entry.menu = "lost";
    const std::string text = BarClipboardText(e);
    EXPECT_LE(text.size() + 1, 2048u);
    const auto back = ParseBarClipboardText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entry.cmd, e.entry.cmd);
    EXPECT_EQ(back->entry.param.size() % 3, 0u) << "cut between characters";
    EXPECT_LT(back->entry.param.size(), euros.size());
    // A reader takes at most 2047 characters of a longer text.
    const auto longer = ParseBarClipboardText("KORVANE#BAR#DATA\r\n" + std::string(3000, 'x'));
    ASSERT_TRUE(longer);
    // The 2047 include the header line: 16 characters plus CR LF make 18, which leaves 2029 for
    // cmd.
    EXPECT_EQ(longer->entry.cmd.size(), 2047u - 18u);
}

TEST_F(BarFileTest, CheckValues)
{
    const std::string bar = "[Buttonbar]\r\nButtoncount=1\r\ncmd1=cm_Copy\r\nbutton1=kdmicons.dll\r\n";
    const BarLook flat{true, true, 0xC0C0C0, 0x808080, 0xFFFFFF};
    // With flat and small both off the value comes from a different formula, so the look needs
    // known values of its own.
    BarLook classic = flat;
    classic.flat = classic.small = false;
    // Known values of both formulas.
    EXPECT_EQ(BarCheckValue("", classic), 3u * 0xFFFFFF + 2u * 0x808080 + 0xC0C0C0 + 7);
    // Each byte is weighted by its position counted from zero, so 'a' adds nothing and 'b' adds 98
    // to the 79806916 that an empty text gives. Letters are folded to lower case before they are
    // summed.
    EXPECT_EQ(BarCheckValue("ab", classic), 0u * 'a' + 1u * 'b' + 3u * 0xFFFFFF + 2u * 0x808080 + 0xC0C0C0 + 7);
    struct Row { const char* note; std::string bytes; BarLook look; bool same; };
    BarLook face = flat;
    face.face = 0xC0C0C1;
    BarLook big = flat;
    big.small = false;
    BarLook raised = flat;
    raised.flat = false;
    std::string large(30000, 'x');
    const Row rows[] = {
        {"letter case", "[BUTTONBAR]\r\nBUTTONCOUNT=1\r\nCMD1=CM_COPY\r\nBUTTON1=KDMICONS.DLL\r\n", flat, true},
        {"letter case, classic", "[BUTTONBAR]\r\nBUTTONCOUNT=1\r\nCMD1=CM_COPY\r\nBUTTON1=KDMICONS.DLL\r\n", classic, true},
        {"a face colour", bar, face, false},
        {"small icons", bar, big, false},
        {"flat buttons", bar, raised, false},
        {"one byte more", bar + "x", flat, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // Only the classic row has both flags off. It must be compared with the classic value of
        // bar, because the other rows differ from flat by one change at most.
        const BarLook& base = r.look.flat || r.look.small ? flat : classic;
        const bool equal = BarCheckValue(r.bytes, r.look) == BarCheckValue(bar, base);
        EXPECT_EQ(equal, r.same);
    }
    // Bytes after the first 30000 do not count.
    EXPECT_EQ(BarCheckValue(large + "a", flat), BarCheckValue(large + "b", flat));
    EXPECT_EQ(BarCheckValue(large + "a", classic), BarCheckValue(large + "b", classic));
    // Here the differing byte is at index 29999, the last one that counts; above it was at 30000,
    // just past the limit.
    EXPECT_NE(BarCheckValue(std::string(29999, 'x') + "a", flat), BarCheckValue(std::string(29999, 'x') + "b", flat));
    // The file on disk gives the value of its bytes; a missing file none.
    EXPECT_EQ(BarFileCheckValue(WriteFile("a.bar", bar).c_str(), flat), BarCheckValue(bar, flat));
    // A file that can't be found is no error to the caller: it gets the value of empty contents.
    EXPECT_EQ(BarFileCheckValue("C:\\missing.bar", flat), BarCheckValue("", flat));
}

TEST_F(BarFileTest, CacheRoundTripAndEveryMismatchDrawsAnew)
{
    // A row of 61 pixels takes 183 bytes, so it needs a padding byte. Red follows x and green
    // follows y, so flipped rows or swapped channels would fail the comparison.
    QImage picture(61, 29, QImage::Format_RGB32);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 61; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 8, (x + y) % 256));
    const std::string bytes = BarCacheBytes(1234, picture);
    // Check value, 40-byte header, no colour table, rows of 61 * 3 bytes padded to 184.
    ASSERT_EQ(bytes.size(), 4u + 40u + 29u * 184u);
    // QImage's comparison covers size and format as well as pixels, so the picture must come back
    // as Format_RGB32.
    EXPECT_EQ(BarCachePicture(bytes, 1234, 61, 29), picture);
    const std::string cache = "C:\\bars\\main.br1";
    WriteFile("bars/main.bar", "");
    ASSERT_TRUE(WriteBarCacheFile(cache.c_str(), 1234, picture));
    EXPECT_EQ(ReadBarCacheFile(cache.c_str(), 1234, 61, 29), picture);

    // Offsets count from the start of the cache, so a header field lies four bytes further on than
    // in the header itself: the bit count at 14 is patched at 18. Only the low byte changes; the
    // image size 29 * 184 = 5336 (0x14D8) becomes 0x1400.
    auto patched = [&](size_t at, char value) {
        std::string b = bytes;
        b[at] = value;
        return b;
    };
    struct Row { const char* note; std::string bytes; std::uint32_t check; int width, height; };
    // Each row departs from the accepted call above in one respect, so a picture returned here
    // points to the check that is gone.
    const Row rows[] = {
        {"another check value", bytes, 1235, 61, 29},
        {"another width", bytes, 1234, 62, 29},
        {"another height", bytes, 1234, 61, 30},
        {"header size", patched(4, 41), 1234, 61, 29},
        {"planes", patched(16, 2), 1234, 61, 29},
        {"bit count", patched(18, 8), 1234, 61, 29},
        {"compression", patched(20, 1), 1234, 61, 29},
        {"image size", patched(24, 0), 1234, 61, 29},
        {"a colour table claimed", patched(36, 1), 1234, 61, 29},
        {"important colours claimed", patched(40, 1), 1234, 61, 29},
        {"a row short", bytes.substr(0, bytes.size() - 184), 1234, 61, 29},
        {"a byte more", bytes + "x", 1234, 61, 29},
        {"only the check value", bytes.substr(0, 4), 1234, 61, 29},
        {"nothing", "", 1234, 61, 29},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_TRUE(BarCachePicture(r.bytes, r.check, r.width, r.height).isNull());
    }
    // An absent cache file gives the same null picture as a stale or damaged one, so one isNull
    // test covers them all.
    EXPECT_TRUE(ReadBarCacheFile("C:\\bars\\none.br1", 1234, 61, 29).isNull());
}

}  // namespace
