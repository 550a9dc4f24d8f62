// Panel drawing: the text helpers as tables, the list layouts and one offscreen paint per view.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "foundation/layoutcfg.h"
#include "panelfixture.h"

namespace {

using paneltest::PanelFixture;

// The text helpers are called directly with rows of input and expected output, while the other
// tests read real folders into the left panel and look at the result. For a paint test the form's
// DrawRow hook passes each row to DrawPanelItem, and grabbing the list widget renders it
// offscreen, where dark pixels stand for drawn text. View mode and list style are set before the
// read. PanelMetrics and PanelFormWidth are shared state that the header layout changes from call
// to call, so the steps of those tests depend on their order.
class PanelDraw : public PanelFixture {};

TEST_F(PanelDraw, FormatAttributesTable)
{
    struct Row {
        BYTE attr;
        BYTE flags;
        WORD unixMode;
        bool remote;
        bool archive;
        const char* text;
    };
    // The letters stand in the order r, a, h, s, then c or e. In an archive the c is left out. A
    // remote entry with a mode shows its octal digits, 0755 as "755", after "L" for a link or "-";
    // with mode 0 it falls back to the letters.
    const Row rows[] = {
        {faReadOnly | faHidden, efCompressed, 0, false, false, "r-h-c"},
        {faReadOnly | faHidden, efCompressed, 0, false, true, "r-h-"},
        {faArchive | faSysFile, efEncrypted, 0, false, false, "-a-se"},
        {0, efReparse, 0755, true, false, "L755"},
        {0, 0, 0640, true, false, "-640"},
        {faReadOnly, 0, 0, true, false, "r---"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        tfileitem e("x", nullptr, 1, 0, 0, 1, r.attr, r.flags, 0);
        // The mode is no constructor argument, so it is set afterwards.
        e.UnixMode = r.unixMode;
        EXPECT_EQ(FormatAttributes(e, r.remote, r.archive), r.text);
    }
}

TEST_F(PanelDraw, LowerCase83NameTable)
{
    struct Row {
        const char* name;
        const char* ext;
        const char* second;
        BYTE attr;
        bool longNames;
        const char* outName;
        const char* outExt;
    };
    // Only an all-capitals name without a second name is lowered, and its first letter stays
    // large. A file name of nine letters, one with a blank, one in mixed case, or any name with
    // long names switched off stays as it is. A folder is lowered in spite of its twelve
    // characters.
    const Row rows[] = {
        {"README", "TXT", nullptr, 0, true, "Readme", "txt"},
        {"README", "TXT", "README.TXT", 0, true, "README", "TXT"},
        {"LONGNAME9", "TXT", nullptr, 0, true, "LONGNAME9", "TXT"},
        {"DIRNAME12345", "", nullptr, faDirectory, true, "Dirname12345", ""},
        {"MY FILE", "TXT", nullptr, 0, true, "MY FILE", "TXT"},
        {"Readme", "TXT", nullptr, 0, true, "Readme", "TXT"},
        {"README", "TXT", nullptr, 0, false, "README", "TXT"},
    };
    tfilecollection list(1, 1, smName, false, true, 0, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The mode is a setting outside the call's arguments, so each row sets it before the
        // helper runs.
        FsSetLongNameMode(r.longNames);
        tfileitem e((std::string(r.name) + "." + r.ext).c_str(), r.second, 1, 0, 0, 1, r.attr, 0, 0);
        // The helper changes name and extension in place, so each row works on fresh copies.
        std::string name = r.name, ext = r.ext;
        LowerCase83Name(list, e, name, ext, r.attr, vmFull);
        EXPECT_EQ(name, r.outName);
        EXPECT_EQ(ext, r.outExt);
    }
}

TEST_F(PanelDraw, ShortenNameToFitTable)
{
    TCanvas canvas;
    const int wide = canvas.TextWidth("a long file name.txt") + 2;
    std::string text = "a long file name.txt";
    // A result of -1 means that the text fits and was left alone.
    EXPECT_EQ(ShortenNameToFit(canvas, text, 0, wide, 0), -1);
    EXPECT_EQ(text, "a long file name.txt");
    const int room = canvas.TextWidth("a long..") + 2;
    // If the text is too wide, its end gives way to ".." and the result is the width of the
    // shortened text.
    EXPECT_EQ(ShortenNameToFit(canvas, text, 0, room, 0), canvas.TextWidth("a long.."));
    EXPECT_EQ(text, "a long..");
    std::string dir = "[directory name]";
    // A folder keeps its closing bracket after the dots, so the bracket's width has to be part of
    // the room.
    ShortenNameToFit(canvas, dir, faDirectory, canvas.TextWidth("[dir..]") + 2, 0);
    EXPECT_EQ(dir, "[dir..]");
    std::string tiny = "abc";
    ShortenNameToFit(canvas, tiny, 0, 1, 0);
    EXPECT_EQ(tiny, "..") << "nothing of the name is left";
}

TEST_F(PanelDraw, OnePaintPerView)
{
    for (const char* f : {"alpha.txt", "beta.doc", "gamma", "A Long Name With Blanks.text"})
        world.fs.Write(std::string("v/") + f, "data");
    std::filesystem::create_directories(world.fs.home + "/v/sub");
    world.form->Show();
    int rows = 0;
    world.form->DrawRow = [&rows](const DRAWITEMSTRUCT& d) {
        ++rows;
        DrawPanelItem(d.hwndItem, d, false);
    };
    for (BYTE view : {vmBrief, vmFull, vmTree}) {
        SCOPED_TRACE(int(view));
        PanelState[LeftPanel].ViewMode = view;
        SetPanelListStyle(LeftPanel, view == vmBrief);
        // The same folder is read for each view, and an unchanged read keeps the old list; -1
        // stands in for the last check value so that the list is built again.
        PanelState[LeftPanel].ListingCheckValue = -1;
        ASSERT_TRUE(Read("c:\\v"));
        if (view == vmTree) {
            // Tree rows keep their depth in the date field.
            for (int i = 0; i < PanelState[LeftPanel].FileList->Count(); ++i)
                PanelState[LeftPanel].FileList->At(i)->Time = static_cast<DWORD>(i % 3);
        }
        PanelListSelect(LeftPanel, true, 1);
        // Showing, reading and selecting may have painted rows already, so the count restarts
        // right before the grab.
        rows = 0;
        const QImage shot = world.list[LeftPanel]->Widget()->grab().toImage();
        // Four files, the folder sub and ".." make six.
        EXPECT_EQ(rows, 6) << "every entry drawn once";
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128;
        EXPECT_GT(dark, 50) << "text was drawn";
        EXPECT_EQ(PanelState[LeftPanel].FileList->At(2)->CachedColor, -2) << "no colour filter matched";
    }
}

// The full view's size column, right-aligned at the size edge, never covers the extension or the
// name: a row is drawn with a one-byte size and again with a large one, and everything left of
// the end of its extension (a blank after it) must look the same.
TEST_F(PanelDraw, ALargeSizeLeavesTheExtensionAndTheNameAlone)
{
    const struct {
        const char* name;
        const char* ext;  // what is drawn at the extension column
        // The size is high * 4294967296 + low, so a high part of 23 alone takes it past what low
        // can hold.
        DWORD low, high;
    } cases[] = {
        {"big.iso", "iso", 1234567890u, 0},  // ten digits
        {"bigfile", "", 1234567890u, 0},
        {"big.iso", "iso", 0x2A05F1FFu, 23},  // 99,511,627,263 bytes: eleven digits
        {"small.iso", "iso", 123456u, 0},     // fits as it is
    };
    PanelState[LeftPanel].ViewMode = vmFull;
    SetPanelListStyle(LeftPanel, false);
    // The columns are fixed by hand so that the space is known: 48 character units lie between the
    // extension's start at 42 and the size edge at 90.
    PanelMetrics.ExtColumn = CharUnitsToPixels(42);
    PanelMetrics.SizeEdge = CharUnitsToPixels(90);
    PanelMetrics.DateColumn = CharUnitsToPixels(93);
    PanelMetrics.AttrColumn = CharUnitsToPixels(152);
    world.form->Show();
    world.form->DrawRow = [](const DRAWITEMSTRUCT& d) { DrawPanelItem(d.hwndItem, d, false); };
    TCanvas c;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name + std::string(" ") + std::to_string(k.high) + ":" +
                     std::to_string(k.low));
        // The folder is emptied for each case, so the file of the case before can't be listed with
        // this one.
        std::filesystem::remove_all(world.fs.home + "/s");
        world.fs.Write(std::string("s/") + k.name, "x");
        PanelState[LeftPanel].ListingCheckValue = -1;
        ASSERT_TRUE(Read("c:\\s"));
        tfilecollection& list = *PanelState[LeftPanel].FileList;
        const int index = list.FindNameExact(0, k.name);
        ASSERT_GE(index, 0);
        RECT r{};
        PanelListItemRect(LeftPanel, index, r);
        // The strip to compare ends after the extension and one blank; without an extension it
        // ends where the extension column begins.
        const int kept =
            PanelMetrics.ExtColumn + (*k.ext ? c.TextWidth(k.ext) + c.TextWidth(" ") : 0);
        // The size is changed in the listed entry only, while the file on disk keeps its one byte.
        // The same row is therefore drawn twice with nothing but the size differing.
        auto rowShot = [&](DWORD low, DWORD high) {
            list.At(index)->SizeLow = low;
            list.At(index)->SizeHigh = high;
            return world.list[LeftPanel]
                ->Widget()
                ->grab(QRect(r.left, r.top, kept, r.bottom - r.top))
                .toImage();
        };
        const QImage small = rowShot(1, 0);
        const QImage large = rowShot(k.low, k.high);
        EXPECT_EQ(small, large) << "the size reaches left of x = " << kept;
        // The size is shown all the same: something is drawn just before the size edge.
        const QImage sizeArea =
            world.list[LeftPanel]
                ->Widget()
                ->grab(QRect(r.left + kept, r.top, PanelMetrics.SizeEdge - kept, r.bottom - r.top))
                .toImage();
        // The entry still has the large size here. Without this count a row that draws no size at
        // all would pass the comparison above.
        int dark = 0;
        for (int y = 0; y < sizeArea.height(); ++y)
            for (int x = 0; x < sizeArea.width(); ++x)
                dark += qGray(sizeArea.pixel(x, y)) < 128;
        EXPECT_GT(dark, 10);
    }
}

TEST_F(PanelDraw, BriefColumnWidthFitsTheLongestNameUpToTheLimit)
{
    world.fs.Write("b/short.txt");
    world.fs.Write("b/" + std::string(60, 'w') + ".txt");
    PanelState[LeftPanel].ViewMode = vmBrief;
    SetPanelListStyle(LeftPanel, true);
    ASSERT_TRUE(Read("c:\\b"));
    const WORD fitted = world.list[LeftPanel]->TrueColumnWidth;
    TCanvas c;
    EXPECT_GE(fitted, c.TextWidth(std::string(60, 'w') + ".txt") + PanelMetrics.PictureSize + 3);
    // The limit lies below the width that the 64-character name needs, so fitting again, without a
    // new read, must stop at exactly 120.
    BriefViewWidthLimit = 120;
    FitBriefColumnWidth(LeftPanel);
    EXPECT_EQ(world.list[LeftPanel]->TrueColumnWidth, 120);
}

TEST_F(PanelDraw, HeaderLayoutOfBriefAndFullView)
{
    THeaderClick* h = world.header[LeftPanel];
    PanelState[LeftPanel].ViewMode = vmBrief;
    LayoutPanelHeader(LeftPanel);
    // Adding 3 before dividing rounds up, so four sections are never narrower than the header: a
    // width of 401 gives 101 each.
    EXPECT_EQ(h->SectionWidth(0), (h->Width() + 3) / 4);
    EXPECT_EQ(h->SectionWidth(3), (h->Width() + 3) / 4);
    PanelState[LeftPanel].ViewMode = vmFull;
    PanelMetrics.SizeEdge = 200;
    PanelMetrics.DateColumn = 210;
    PanelMetrics.AttrColumn = 320;
    // This layout leaves the size edge at 200, and later form widths are measured against 640.
    PanelFormWidth = 640;
    LayoutPanelHeader(LeftPanel);
    EXPECT_EQ(h->SectionWidth(0), 100);
    // The date section reaches from the date column to the attribute column: 320 - 210.
    EXPECT_EQ(h->SectionWidth(3), 110);
    PanelFormWidth = 740;  // the form grew by 100: the columns move by half of it
    LayoutPanelHeader(LeftPanel);
    EXPECT_EQ(PanelMetrics.SizeEdge, 250);
    EXPECT_EQ(PanelMetrics.AttrColumn, 370);
    // Half of the change from 740 to 300 is 220, which would take the size edge from 250 to 30.
    PanelFormWidth = 300;  // shrinking never takes the size edge below 150
    LayoutPanelHeader(LeftPanel);
    EXPECT_EQ(PanelMetrics.SizeEdge, 150);
}

}  // namespace
