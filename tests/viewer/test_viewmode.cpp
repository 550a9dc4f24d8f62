// The viewer's choice of display mode and font, on real files of a private drive C:.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "codecs/codectestkit.h"
#include "foundation/fsworld.h"
#include "viewer/htmltext.h"
#include "viewer/viewfile.h"
#include "viewer/viewmode.h"

using namespace kvviewer;

namespace {

class ViewMode : public ::testing::Test {
protected:
    void SetUp() override { fs.Build(fstest::kLong); }

    // Only names the file in the root of C: and reads nothing, so a test can set the mode or font
    // before it loads.
    TViewerFile Viewer(const std::string& name)
    {
        TViewerFile v;
        v.directory = "C:";
        v.currentName = name;
        return v;
    }
    // Loads C:\<name> holding `content` as a new viewer with automatic mode and font does.
    TViewerFile Load(const std::string& name, const std::string& content, int font = kFontVariable)
    {
        // The file must be on the drive before the load reads it. `font` is the font the viewer
        // has beforehand, which the load may replace.
        fs.Write(name, content);
        TViewerFile v = Viewer(name);
        v.fontKind = font;
        // ASSERT_TRUE cannot be used here, as it returns without a value and this method has to
        // return the viewer.
        EXPECT_TRUE(ViewerLoadText(v, ViewerLoadOptions{}));
        return v;
    }

    fstest::World fs;
};

std::string Nuls(int n) { return std::string(std::size_t(n), '\0'); }

TEST_F(ViewMode, StartSettingsDecodeModeAndFontNibbles)
{
    struct Case {
        int startup;
        bool autoMode, autoFont;
        WORD mode;
        int font;
    };
    // The low hex digit chooses the mode and the high one the font, with 0 leaving the choice
    // automatic. 0x23 is therefore hex mode (3) with the ASCII font (2), neither automatic. A high
    // digit of 3 gives the variable font in text mode (0x31) but the ANSI font in hex mode (0x33).
    // The unknown mode digit in 0x05 gives text, yet does not count as automatic.
    for (const Case& c : {Case{0x00, true, true, kModeText, kFontAnsi}, Case{0x02, false, true, kModeBinary, kFontAnsi},
                          Case{0x23, false, false, kModeHex, kFontAscii}, Case{0x33, false, false, kModeHex, kFontAnsi},
                          Case{0x31, false, false, kModeText, kFontVariable}, Case{0x05, false, true, kModeText, kFontAnsi}}) {
        SCOPED_TRACE(c.startup);
        const ViewerStartSettings s = DecodeStartSettings(c.startup);
        EXPECT_EQ(s.autoMode, c.autoMode);
        EXPECT_EQ(s.autoFont, c.autoFont);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.fontKind, c.font);
    }
}

TEST_F(ViewMode, TheFirstBlockChoosesModeAndFont)
{
    // 90 + 2 + 8 = 100 bytes. The two cases built from it overwrite its first 5 or 10 bytes, so
    // their length stays 100.
    const std::string text100 = std::string(90, 'x') + "\r\n" + std::string(8, 'y');
    struct Case {
        const char* name;
        std::string content;
        WORD mode;
        int font;
        bool mark;
    };
    // Several rows differ in one point only. index.htm and tail.txt have the same content, so the
    // name decides whether a late body tag counts, while page.txt is HTML by its beginning alone.
    // nul.bin and blank.txt both hold five NULs, but those in blank.txt alternate with spaces and
    // leave it text. With signs of both character sets, both.txt ends with the variable font that
    // Load started with. The mark is set for bom.txt but not for x.xml, though both are UTF-8.
    const Case cases[] = {
        {"one.txt", "a line without its end", kModeBinary, kFontAnsi, false},
        {"two.txt", "one\r\ntwo\r\n", kModeText, kFontVariable, false},
        {"le.txt", "\xFF\xFE" "a\0\r\0\n\0", kModeUnicode, kFontAnsi, true},
        {"be.txt", "\xFE\xFF\0a\0\r\0\n", kModeUnicode, kFontAnsi, true},
        {"bom.txt", "\xEF\xBB\xBFone\r\ntwo\r\n", kModeUtf8, kFontAnsi, true},
        {"x.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a/>\n", kModeUtf8, kFontAnsi, false},
        {"x.utf", "one\r\ntwo\r\n", kModeUtf8, kFontAnsi, false},
        {"nul.bin", Nuls(5) + text100.substr(5), kModeBinary, kFontAnsi, false},
        {"blank.txt", std::string("\0 \0 \0 \0 \0 ", 10) + text100.substr(10), kModeText, kFontVariable, false},
        {"index.htm", std::string(300, 'z') + "\n<body>\n", kModeHtml, kFontAnsi, false},
        {"page.txt", "<html>\n<head>\n</head>\n", kModeHtml, kFontAnsi, false},
        {"tail.txt", std::string(300, 'z') + "\n<body>\n", kModeText, kFontVariable, false},
        {"dos.txt", "K\x84se\r\n\xCD\xCD\r\n", kModeText, kFontAscii, false},
        {"win.txt", "K\xE4se\r\n", kModeText, kFontAnsi, false},
        {"both.txt", "K\xE4se\r\nK\x84se\r\n", kModeText, kFontVariable, false},
        {"utf8.txt", "\xC3\x84pfel\r\nStra\xC3\x9F" "e\r\n", kModeText, kFontAnsi, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TViewerFile v = Load(c.name, c.content);
        EXPECT_EQ(v.mode, c.mode);
        EXPECT_EQ(v.fontKind, c.font);
        EXPECT_EQ(v.hasMark, c.mark);
    }
}

TEST_F(ViewMode, ABigEndianFileIsReadAgainSwapped)
{
    // The length is given because the text holds NULs, at the first of which a plain literal would
    // end.
    const TViewerFile v = Load("be.txt", std::string("\xFE\xFF\0a\0\r\0\n", 8));
    EXPECT_TRUE(v.swapPairs);
    // The buffer holds the swapped pairs, mark included: FE FF 00 61 on disk becomes FF FE 61 00.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.buffer.data()), v.bytesRead),
              std::string("\xFF\xFE" "a\0\r\0\n\0", 8));
}

TEST_F(ViewMode, FilesMadeByIconvFromOneTextAreTold)
{
    // The umlaut, the sharp s and the line-drawing characters all exist in CP437 too, so iconv can
    // write this one text in every target of the table.
    const std::string text = "K\xC3\xA4se und Stra\xC3\x9F" "e\n\xE2\x94\x80\xE2\x94\x80 Linie\nEnde\n";
    fs.Write("src.txt", text);
    struct Case {
        const char* name;
        const char* target;
        std::string prefix;
        WORD mode;
        int font;
    };
    // iconv puts a byte order mark in front of "UTF-16" itself, but not of "UTF-16BE" or "UTF-8",
    // so the prefix adds it there. UTF-8 without a mark is expected to open as plain text.
    const Case cases[] = {
        {"u16.txt", "UTF-16", "", kModeUnicode, kFontAnsi},
        {"u16be.txt", "UTF-16BE", "\xFE\xFF", kModeUnicode, kFontAnsi},
        {"u8bom.txt", "UTF-8", "\xEF\xBB\xBF", kModeUtf8, kFontAnsi},
        {"u8.txt", "UTF-8", "", kModeText, kFontAnsi},
        {"dos.txt", "CP437", "", kModeText, kFontAscii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tool runs in the host folder behind C:, where src.txt was just written. Each round
        // overwrites "conv".
        ASSERT_EQ(codectest::RunTool({"iconv", "-f", "UTF-8", "-t", c.target, "-o", "conv", "src.txt"}, fs.home), 0);
        std::ifstream in(fs.home + "/conv", std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::string converted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const TViewerFile v = Load(c.name, c.prefix + converted);
        EXPECT_EQ(v.mode, c.mode);
        EXPECT_EQ(v.fontKind, c.font);
    }
}

TEST_F(ViewMode, ModeSwitchesReadWhatTheNewModeNeeds)
{
    fs.Write("be.txt", std::string("\xFE\xFF\0a\0b\0\r\0\n", 10));
    TViewerFile v = Viewer("be.txt");
    ASSERT_TRUE(ViewerLoadText(v, ViewerLoadOptions{}));
    ASSERT_EQ(v.mode, kModeUnicode);
    // Just behind the two bytes of the mark.
    std::int64_t top = 2;
    // Hex of a big-endian file shows the bytes as they are on disk, from the top.
    SwitchDisplayMode(v, kModeHex, top);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(v.windowPos, 2);
    // Of the 10 bytes on disk, the 8 from offset 2 on are in the buffer, with the high byte of
    // each pair first again.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.buffer.data()), v.bytesRead),
              std::string("\0a\0b\0\r\0\n", 8));
    // Back to Unicode reads from the start, swapped again.
    SwitchDisplayMode(v, kModeUnicode, top);
    EXPECT_EQ(v.windowPos, 0);
    // Bytes 0 and 1 are the mark. Without the swap byte 2 would be the NUL that precedes the 'a'
    // on disk.
    EXPECT_EQ(v.buffer[2], 'a');
    // Into and out of the HTML text: from the start, the size that of the page as text, and the
    // file's own size again back in text.
    SwitchDisplayMode(v, kModeHtml, top);
    EXPECT_EQ(top, 0);
    // The test converts the page itself to learn the expected size, with the viewer's own
    // linkBraces, since another setting could give a text of another length.
    const std::int64_t asText =
        ConvertHtmlFile(ViewerFilePath(v), ViewerFilePath(v) + ".txt", nullptr, nullptr, v.linkBraces);
    EXPECT_EQ(v.fileSize, asText);
    // A position other than 0, so that the check below shows the switch back to text resetting it.
    top = 4;
    SwitchDisplayMode(v, kModeText, top);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(v.windowPos, 0);
    EXPECT_EQ(v.fileSize, 10);
    // Text mode shows the bytes as they are on disk, so the mark starts with FE and not with the
    // swapped FF.
    EXPECT_EQ(v.buffer[0], 0xFE);
}

TEST_F(ViewMode, HtmlModeFallsBackToTextOnTheNextFileUnlessForced)
{
    fs.Write("a.txt", "one\r\ntwo\r\n");
    TViewerFile v = Viewer("a.txt");
    // Stands for the mode left over from an HTML page viewed before. With automatic choice off,
    // the load has to drop it by itself.
    v.mode = kModeHtml;
    ViewerLoadOptions o;
    o.autoMode = false;
    ASSERT_TRUE(ViewerLoadText(v, o));
    EXPECT_EQ(v.mode, kModeText);
    // The load above changed the mode to text, so it is set again and forcedMode is the only
    // difference between the two loads.
    v.mode = kModeHtml;
    o.forcedMode = kModeHtml;
    ASSERT_TRUE(ViewerLoadText(v, o));
    EXPECT_EQ(v.mode, kModeHtml);
}

TEST_F(ViewMode, AMissingFileEndsTheLoad)
{
    TViewerFile v = Viewer("gone.txt");
    EXPECT_FALSE(ViewerLoadText(v, ViewerLoadOptions{}));
    // The load reports failure by its result, and the reason stays in the viewer for the caller to
    // read.
    EXPECT_EQ(v.fault, ViewerReadFault::notFound);
}

}  // namespace
