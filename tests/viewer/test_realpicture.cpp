// Pictures in the viewer as a user meets them: F3 on a picture file in the real form, the picture
// mode's menu item and key, the fit item; the formats the outside converter (ImageMagick's convert)
// takes, made by convert itself; what is not a picture, or claims to be a huge one, shown as text.
#include "foundation/panelaccess.h"
#include "mainwin/realform.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <sys/resource.h>

#include <cstring>
#include <filesystem>

#include "mainwin/ftpbar.h"
#include "foundation/settings.h"
#include "mainwin/quickview.h"
#include "mainwin/syscmds.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/profile.h"
#include "viewer/listunit.h"
#include "viewer/viewpicture.h"

using namespace kvviewer;

namespace {

class RealPicture : public RealFormTest {
protected:
    void TearDown() override
    {
        CloseViewerWindows();
        RealFormTest::TearDown();
    }
    static void Lister(const char* key, const char* value)
    {
        WritePrivateProfileString("Lister", key, value, SettingsFilePath);
    }
    // Runs the program's work until the condition holds (at most about five seconds).
    static bool WaitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500 && !condition(); ++i) {
            QTest::qWait(10);
            Settle();
        }
        return condition();
    }
    // F3 on a file of the left panel: the viewer window it opened, once it has drawn.
    // The path bar of the side the quick view covers (the right one: it opens from the left).
    static std::string CoveredPathBar()
    {
        char text[600] = "";
        GetPathLabel(RightPanel, text, sizeof text - 1);
        return text;
    }
    TLister* ViewWithF3(const std::string& name)
    {
        const size_t before = ViewerWindowList.size();
        CursorTo(name);
        Press(Qt::Key_F3);
        if (ViewerWindowList.size() != before + 1)
            return nullptr;
        TLister* v = ListerOfWindow(ViewerWindowList.back());
        if (v != nullptr)
            WaitFor([v] { return v->picture.Shown() || !v->paintedLines.empty(); });
        return v;
    }
    // The colour the pane shows at a point, as drawn by its paint.
    static QColor PixelAt(TLister* v, int x, int y)
    {
        return v->Widget()->grab().toImage().pixelColor(x, y);
    }
    // Keys to the viewer window (it has the focus).
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { PressInFocusWindow(key, modifiers); }
    // Chooses an item of the viewer's Options menu with the keyboard: Alt+O, Down to the item
    // (its caption up to the TAB, without "&"), Enter.
    void ChooseOptionsItem(const std::string& item)
    {
        Key(Qt::Key_O, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Alt+O opened no menu";
        auto shown = [menu] {
            return menu->activeAction() ? menu->activeAction()->text().remove('&').section('\t', 0, 0).toStdString()
                                        : std::string();
        };
        for (int i = 0; i < 60 && shown() != item; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(shown(), item);
        QTest::keyClick(menu, Qt::Key_Return);
        Settle();
    }
    // A picture of one colour written by Qt (BMP, PNG by the name's extension).
    void WritePicture(const std::string& rel, int width, int height, QColor colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
        ASSERT_TRUE(image.save(QString::fromStdString(Host(rel))));
    }
    // Makes the pane's client area width x height (the form grows around it).
    static void SizePane(TLister* v, int width, int height)
    {
        TListerForm* form = v->Form();
        form->SetClientWidth(width);
        form->SetClientHeight(height + form->LISTER->BarHeight());
        form->FormResize();
        WaitFor([&] { return v->ClientWidth() == width && v->ClientHeight() == height; });
    }
    // The files of the private temporary folder whose names the converter's output takes.
    static int ConverterLeftovers()
    {
        int n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(kvhost::TempDirectoryHost(), ec))
            n += e.path().filename().string().rfind("kvpic", 0) == 0 ? 1 : 0;
        return n;
    }
};

// A PNG header claiming 100,000 x 100,000 pixels with a valid header checksum, then a few bytes
// of nothing: a reader that believed it would allocate 40 GB.
std::string HugePng()
{
    auto be32 = [](std::string& s, std::uint32_t v) {
        for (int i = 3; i >= 0; --i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string ihdr = "IHDR";
    be32(ihdr, 100000);
    be32(ihdr, 100000);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : ihdr) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    be32(png, 13);
    png += ihdr;
    be32(png, ~crc);
    be32(png, 10);
    png += "IDAT" + std::string(10, 'x') + "abcd";
    return png;
}

long MaxResidentKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The three kinds of metafile header, each also spoiled in the one field that makes it one.
TEST(PictureHeaders, MetafilesAreKnownByTheirHeaders)
{
    struct Case {
        const char* what;
        std::function<void(BYTE*)> fill;
        bool metafile;
    };
    auto put16 = [](BYTE* h, int at, WORD v) { h[at] = BYTE(v & 0xFF), h[at + 1] = BYTE(v >> 8); };
    auto put32 = [put16](BYTE* h, int at, DWORD v) { put16(h, at, WORD(v & 0xFFFF)), put16(h, at + 2, WORD(v >> 16)); };
    auto placeable = [put16, put32](BYTE* h) {
        put32(h, 0, 0x9AC6CDD7u);
        put16(h, 6, 100), put16(h, 10, 200), put16(h, 14, 1440);
        put16(h, 20, MetafileChecksum(h));
    };
    const std::vector<Case> cases = {
        {"standard, in memory", [put16](BYTE* h) { put16(h, 0, 0), put16(h, 2, 9); }, true},
        {"standard, on disk", [put16](BYTE* h) { put16(h, 0, 1), put16(h, 2, 9); }, true},
        {"standard, kind 2", [put16](BYTE* h) { put16(h, 0, 2), put16(h, 2, 9); }, true},
        {"kind 3", [put16](BYTE* h) { put16(h, 0, 3), put16(h, 2, 9); }, false},
        {"header size 10", [put16](BYTE* h) { put16(h, 0, 1), put16(h, 2, 10); }, false},
        {"word 16 set", [put16](BYTE* h) { put16(h, 0, 1), put16(h, 2, 9), put16(h, 16, 1); }, false},
        {"enhanced", [put32](BYTE* h) { put32(h, 0, 1), std::memcpy(h + 40, " EMF", 4); }, true},
        {"enhanced, no signature", [put32](BYTE* h) { put32(h, 0, 1), std::memcpy(h + 40, " EMG", 4); }, false},
        {"enhanced signature, record 2", [put32](BYTE* h) { put32(h, 0, 2), std::memcpy(h + 40, " EMF", 4); }, false},
        {"placeable", placeable, true},
        {"placeable, bad checksum", [placeable](BYTE* h) { placeable(h), h[20] ^= 1; }, false},
        {"a PNG", [](BYTE* h) { std::memcpy(h, "\x89PNG\r\n\x1a\n", 8); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BYTE header[kPictureHeaderSize] = {};
        c.fill(header);
        EXPECT_EQ(IsMetafileHeader(header), c.metafile);
    }
    BYTE h[kPictureHeaderSize] = {};
    const WORD words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 0, 200, 1440, 0};
    for (int i = 0; i < 10; ++i)
        h[2 * i] = BYTE(words[i] & 0xFF), h[2 * i + 1] = BYTE(words[i] >> 8);
    EXPECT_EQ(MetafileChecksum(h), WORD(0xCDD7 ^ 0x9AC6 ^ 100 ^ 200 ^ 1440));
}

TEST(PictureFit, APictureIsScaledByOneFactorToTheWindow)
{
    struct Case {
        int iw, ih, cw, ch, w, h;
    };
    for (const Case& c : {Case{100, 50, 400, 400, 400, 200}, Case{50, 100, 400, 400, 200, 400},
                          Case{1000, 500, 400, 400, 400, 200}, Case{3, 3, 10, 20, 10, 10},
                          Case{0, 50, 400, 400, 0, 50}}) {
        const PictureSize s = FitPictureSize(c.iw, c.ih, c.cw, c.ch);
        EXPECT_EQ(s.width, c.w) << c.iw << "x" << c.ih;
        EXPECT_EQ(s.height, c.h) << c.iw << "x" << c.ih;
    }
}

// PCX, Targa, TIFF, Photoshop and Sun raster files made by convert: the converter's formats by
// name and signature; F3 shows each as a picture of its size and colour with IView on, and as
// text with IView off. The converter's output is gone afterwards.
TEST_F(RealPicture, FilesMadeByConvertAreShownThroughTheConverter)
{
    const std::vector<std::string> names = {"p.pcx", "p.tga", "p.tif", "p.psd", "p.ras"};
    for (const std::string& name : names)
        RunToolIn("left", "convert -size 60x40 xc:'#00c000' " + name);
    Write("left/bad.gif", "this is no picture at all, only a text that calls itself a GIF\r\n");
    for (const std::string& name : names) {
        bool native = false, refused = true;
        EXPECT_TRUE(IsImageViewerType("C:\\left\\" + name, native, refused)) << name;
        EXPECT_FALSE(refused);
    }
    bool native = false, refused = false;
    EXPECT_FALSE(IsImageViewerType("C:\\left\\bad.gif", native, refused)) << "no GIF signature";
    const int leftoversBefore = ConverterLeftovers();

    Lister("IView", "0");
    Start();
    TLister* v = ViewWithF3("p.pcx");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picture.Shown());
    EXPECT_NE(v->file.mode, kModePicture) << "IView off: the converter's formats are not pictures";
    Key(Qt::Key_Escape);

    Lister("IView", "1");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        v = ViewWithF3(name);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->picture.Shown());
        EXPECT_EQ(v->file.mode, kModePicture);
        EXPECT_TRUE(v->picture.convertedByImageViewer);
        EXPECT_EQ(v->picture.imageWidth, 60);
        EXPECT_EQ(v->picture.imageHeight, 40);
        EXPECT_EQ(PixelAt(v, 30, 20), QColor(0, 0xc0, 0));
        EXPECT_EQ(ImageViewerName(), "IrfanView");
        Key(Qt::Key_Escape);
    }
    v = ViewWithF3("bad.gif");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picture.Shown());
    EXPECT_EQ(v->file.mode, kModeText);
    ASSERT_FALSE(v->paintedLines.empty());
    EXPECT_EQ(v->paintedLines[0].substr(0, 10), "this is no");
    EXPECT_EQ(ConverterLeftovers(), leftoversBefore) << "the converted PNGs are deleted";
    EXPECT_EQ(FindImageViewerWindow(), HWND(0)) << "no converter stays running";
}

// F3 on a .png: the picture, drawn in its colour; the window's background beside it.
TEST_F(RealPicture, F3OnAPngShowsAPicture)
{
    WritePicture("left/blue.png", 80, 30, QColor(0, 0, 255));
    Lister("IView", "1");
    Start();
    TLister* v = ViewWithF3("blue.png");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->picture.Shown());
    EXPECT_EQ(v->Form()->Item("OptionsPicture")->Checked, true);
    EXPECT_FALSE(v->Form()->Item("EditFind")->Enabled);
    EXPECT_EQ(PixelAt(v, 10, 10), QColor(0, 0, 255));
    EXPECT_EQ(PixelAt(v, 79, 29), QColor(0, 0, 255));
    EXPECT_NE(PixelAt(v, 85, 10), QColor(0, 0, 255)) << "nothing drawn right of the picture";
    EXPECT_NE(PixelAt(v, 10, 35), QColor(0, 0, 255)) << "nor below it";
}

// A PNG claiming 100,000 x 100,000 pixels is refused by its header: the viewer shows it as a
// file of bytes, no converter runs, and nothing near its claimed size is allocated.
TEST_F(RealPicture, AHugePngFallsBackToTextWithoutABigAllocation)
{
    Write("left/huge.png", HugePng());
    // The converter, were it asked, would leave a mark.
    Write("bin/conv", "#!/bin/sh\necho \"$@\" > '" + Host("asked") + "'\n");
    std::filesystem::permissions(Host("bin/conv"), std::filesystem::perms::owner_all);
    const long before = MaxResidentKb();
    EXPECT_TRUE(LoadPictureBounded(Host("left/huge.png")).isNull());
    Lister("IView", "1");
    Lister("IViewPath", "c:\\bin\\conv");
    Start();
    TLister* v = ViewWithF3("huge.png");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picture.Shown());
    EXPECT_NE(v->file.mode, kModePicture);
    EXPECT_FALSE(v->paintedLines.empty());
    EXPECT_LT(MaxResidentKb() - before, 200L * 1024) << "kB more at the peak";
    EXPECT_FALSE(Exists("asked")) << "the converter is not asked either";
    Key(Qt::Key_Escape);

    // A picture of a fair size is handed over: its absolute host path (its first picture) and a
    // new PNG in the private temporary folder. This one makes none, so the file shows as bytes.
    WritePicture("left/fair.png", 20, 20, QColor(1, 2, 3));
    Press(Qt::Key_R, Qt::ControlModifier);
    v = ViewWithF3("fair.png");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picture.Shown());
    const std::string asked = Read("asked");
    EXPECT_EQ(asked.rfind(Host("left/fair.png") + "[0] png:" + kvhost::TempDirectoryHost() + "/kvpic", 0), 0u) << asked;
    EXPECT_EQ(ConverterLeftovers(), 0) << "its output file is deleted";
}

// Metafiles are never drawn here: a .wmf with a standard header is refused as a picture while
// WmfAllowed is off, and shows as bytes when it is on (no reader draws metafiles).
TEST_F(RealPicture, AMetafileIsShownAsBytes)
{
    std::string wmf(64, '\0');
    wmf[0] = 1, wmf[2] = 9, wmf[4] = 0x00, wmf[5] = 0x03;
    Write("left/m.wmf", wmf);
    bool native = true, refused = false;
    EXPECT_FALSE(IsImageViewerType("C:\\left\\m.wmf", native, refused));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(native);
    EXPECT_TRUE(LoadPictureBounded(Host("left/m.wmf")).isNull());
    Lister("IView", "1");
    Start();
    TLister* v = ViewWithF3("m.wmf");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picture.Shown());
    EXPECT_NE(v->file.mode, kModePicture);
}

// With BmpStartup off a bitmap opens as bytes; Options > "4 Image/Multimedia" shows it, the key
// 2 goes back to bytes and the key 4 shows it again. On a text file 4 falls back to text.
TEST_F(RealPicture, ThePictureItemAndKeyShowTheFileAsAPicture)
{
    WritePicture("left/a.bmp", 40, 20, QColor(255, 0, 0));
    Write("left/b.txt", "plain words\r\nmore words\r\n");
    Lister("BmpStartup", "0");
    Start();
    TLister* v = ViewWithF3("a.bmp");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picture.Shown());
    EXPECT_NE(v->file.mode, kModePicture);

    ChooseOptionsItem("4  Image/Multimedia");
    ASSERT_TRUE(v->picture.Shown());
    EXPECT_EQ(v->file.mode, kModePicture);
    EXPECT_FALSE(v->picture.convertedByImageViewer) << "a bitmap is read by the program itself";
    EXPECT_TRUE(v->Form()->Item("OptionsPicture")->Checked);
    EXPECT_EQ(PixelAt(v, 5, 5), QColor(255, 0, 0));

    Key(Qt::Key_2);
    EXPECT_EQ(v->file.mode, kModeBinary);
    Key(Qt::Key_4);
    EXPECT_TRUE(v->picture.Shown());
    EXPECT_EQ(v->file.mode, kModePicture);
    Key(Qt::Key_Escape);

    v = ViewWithF3("b.txt");
    ASSERT_NE(v, nullptr);
    Key(Qt::Key_4);
    EXPECT_FALSE(v->picture.Shown());
    EXPECT_EQ(v->file.mode, kModeText);
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty(); }));
    EXPECT_EQ(v->paintedLines[0], "plain words");
}

// Fit image to window: a 100 x 50 picture in a 400 x 400 window is drawn 400 x 200, from the
// setting and by the Options item; the item again gives the natural size, and so does its key F.
// Outside picture mode the item changes nothing.
TEST_F(RealPicture, FitImageToWindowScalesThePicture)
{
    WritePicture("left/small.bmp", 100, 50, QColor(0, 128, 255));
    Write("left/c.txt", "words\r\nwords\r\n");
    Lister("ShrinkBitmap", "1");
    Start();
    TLister* v = ViewWithF3("small.bmp");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->picture.Shown());
    EXPECT_TRUE(v->Form()->Item("ShrinkBitmapiftoolarge1")->Checked);
    SizePane(v, 400, 400);
    ASSERT_EQ(v->ClientWidth(), 400);
    ASSERT_EQ(v->ClientHeight(), 400);
    EXPECT_EQ(v->picture.drawnWidth, 400);
    EXPECT_EQ(v->picture.drawnHeight, 200);
    EXPECT_EQ(PixelAt(v, 395, 195), QColor(0, 128, 255));
    EXPECT_NE(PixelAt(v, 200, 210), QColor(0, 128, 255));

    ChooseOptionsItem("Fit image to window");
    EXPECT_FALSE(v->Form()->Item("ShrinkBitmapiftoolarge1")->Checked);
    EXPECT_EQ(v->picture.drawnWidth, 100);
    EXPECT_EQ(v->picture.drawnHeight, 50);
    EXPECT_EQ(PixelAt(v, 95, 45), QColor(0, 128, 255));
    EXPECT_NE(PixelAt(v, 105, 45), QColor(0, 128, 255));

    ChooseOptionsItem("Fit image to window");
    EXPECT_EQ(v->picture.drawnWidth, 400);
    Key(Qt::Key_F);
    EXPECT_EQ(v->picture.drawnWidth, 100) << "the item's key F";
    Key(Qt::Key_Escape);

    v = ViewWithF3("c.txt");
    ASSERT_NE(v, nullptr);
    const bool before = v->picture.fitToWindow;
    ChooseOptionsItem("Fit image to window");
    EXPECT_EQ(v->picture.fitToWindow, before) << "outside picture mode only a beep";
}

// "Fit image to window" turned off in one viewer is kept for the next: the closing viewer writes
// it back to [Lister], and turned on again it is kept on.
TEST_F(RealPicture, TheFitChoiceOutlivesTheViewerWindow)
{
    WritePicture("left/small.bmp", 100, 50, QColor(0, 128, 255));
    Lister("ShrinkBitmap", "1");
    Start();
    for (const bool fitAfter : {false, true}) {
        SCOPED_TRACE(fitAfter ? "turned on again" : "turned off");
        TLister* v = ViewWithF3("small.bmp");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->picture.Shown());
        ChooseOptionsItem("Fit image to window");
        ASSERT_EQ(v->picture.fitToWindow, fitAfter);
        Key(Qt::Key_Escape);
        Settle();
        EXPECT_EQ(GetPrivateProfileInt("Lister", "ShrinkBitmap", -1, SettingsFilePath), fitAfter ? 1 : 0);
        v = ViewWithF3("small.bmp");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->picture.fitToWindow, fitAfter);
        EXPECT_EQ(v->Form()->Item("ShrinkBitmapiftoolarge1")->Checked, fitAfter);
        Key(Qt::Key_Escape);
        Settle();
    }
}

// Shift+Alt+F3 views the cursor file with the picture start settings ignored: a bitmap shows as
// bytes there, while F3 shows it as a picture.
TEST_F(RealPicture, ShiftAltF3IgnoresThePictureStartSettings)
{
    WritePicture("left/a.bmp", 40, 20, QColor(255, 0, 0));
    Start();
    CursorTo("a.bmp");
    Press(Qt::Key_F3, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_FALSE(ViewerWindowList.empty());
    TLister* v = ListerOfWindow(ViewerWindowList.back());
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picture.Shown());
    EXPECT_NE(v->file.mode, kModePicture);
    Key(Qt::Key_Escape);
    v = ViewWithF3("a.bmp");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->picture.Shown());
}

// The quick view (Ctrl+Q) shows a picture as well; there the key F fits it to the pane. A picture
// the converter made names the converter for the quick view's title.
TEST_F(RealPicture, TheQuickViewShowsPicturesAndFTogglesTheFit)
{
    WritePicture("left/a.bmp", 10, 10, QColor(0, 200, 0));
    RunToolIn("left", "convert -size 10x10 xc:'#00c800' b.pcx");
    Lister("IView", "1");
    Start();
    CursorTo("a.bmp");
    Press(Qt::Key_Q, Qt::ControlModifier);
    TLister* pane = ListerOfWindow(QuickViewWindow());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitFor([pane] { return pane->picture.Shown(); }));
    EXPECT_EQ(pane->picture.drawnWidth, 10);
    EXPECT_FALSE(pane->picture.convertedByImageViewer);
    EXPECT_EQ(CoveredPathBar(), "a.bmp") << "no converter named";
    Press(Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([pane] { return pane->Focused(); }));
    Key(Qt::Key_F);
    EXPECT_TRUE(pane->picture.fitToWindow);
    const PictureSize fitted = FitPictureSize(10, 10, pane->ClientWidth(), pane->ClientHeight());
    EXPECT_EQ(pane->picture.drawnWidth, fitted.width);
    EXPECT_GT(fitted.width, 10);
    EXPECT_EQ(PixelAt(pane, fitted.width - 2, fitted.height - 2), QColor(0, 200, 0));
    Key(Qt::Key_F);
    EXPECT_EQ(pane->picture.drawnWidth, 10);

    Key(Qt::Key_N);   // the panel's cursor to b.pcx, and the pane follows it
    ASSERT_TRUE(WaitFor([pane] { return pane->picture.convertedByImageViewer; }));
    EXPECT_EQ(CoveredPathBar(), "b.pcx - IrfanView") << "the converter named in the quick view's title";
}

// A picture larger than the window scrolls with the keys: Page Down by a window's height, End to
// its bottom, Home back to its top; Right by a step to the side.
TEST_F(RealPicture, TheKeysScrollABigPicture)
{
    QImage image(600, 3000, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 400; y < 800; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixelColor(x, y, QColor(0, 255, 0));
    for (int y = 2600; y < 3000; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(Host("left/tall.bmp"))));
    Start();
    TLister* v = ViewWithF3("tall.bmp");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->picture.Shown());
    SizePane(v, 400, 400);
    EXPECT_EQ(PixelAt(v, 10, 10), QColor(255, 0, 0));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(v->picture.scrollY, 400);
    EXPECT_EQ(PixelAt(v, 10, 10), QColor(0, 255, 0));
    Key(Qt::Key_End);
    EXPECT_EQ(v->picture.scrollY, 2600);
    EXPECT_EQ(PixelAt(v, 10, 10), QColor(0, 0, 255));
    Key(Qt::Key_Home);
    EXPECT_EQ(v->picture.scrollY, 0);
    EXPECT_EQ(PixelAt(v, 10, 10), QColor(255, 0, 0));
    Key(Qt::Key_Right);
    EXPECT_GT(v->picture.scrollX, 0);
}

// Closing the viewer window while the converter works ends the wait and the converter at once;
// the window closes and the converter's output file is gone.
TEST_F(RealPicture, ClosingTheWindowEndsTheConversion)
{
    WritePicture("left/slow.png", 20, 20, QColor(9, 9, 9));
    Write("bin/slow", "#!/bin/sh\necho started > '" + Host("started") + "'\nsleep 30\necho done > '" + Host("done") +
                          "'\n");
    std::filesystem::permissions(Host("bin/slow"), std::filesystem::perms::owner_all);
    Lister("IView", "1");
    Lister("IViewPath", "c:\\bin\\slow");
    Start();
    CursorTo("slow.png");
    // Once the converter has started, the user closes the viewer's window (its title bar's close).
    QPointer<QWidget> closed;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!Exists("started"))
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().startsWith("Lister")) {
                closed = w;
                realform::WindowOf(w)->close();
                closer.stop();
            }
    });
    closer.start();
    QElapsedTimer clock;
    clock.start();
    Press(Qt::Key_F3);
    ASSERT_TRUE(WaitFor([&] { return !closer.isActive() && (closed.isNull() || !closed->isVisible()); }));
    EXPECT_LT(clock.elapsed(), 15000) << "the wait ended with the close";
    ASSERT_FALSE(ViewerWindowList.empty());
    EXPECT_EQ(ListerOfWindow(ViewerWindowList.back()), nullptr) << "the window is closed";
    EXPECT_EQ(ConverterLeftovers(), 0);
    QTest::qWait(200);
    EXPECT_FALSE(Exists("done")) << "the converter was ended";
}

}  // namespace
