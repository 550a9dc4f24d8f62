// GDI fonts, mapping modes and printing on the printer object: stock fonts, metric and scaled
// mappings both ways, the printer's page escapes, and documents on the PDF printer read back with
// pdftotext (text, the OEM character set, page count; an aborted document writes nothing).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host/globalreset.h"
#include "platform/vcl/printers.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/gdi.h"
#include "toolrun.h"

namespace {

// Runs the GDI calls against the shared printer object, mostly on its PDF device. A test selects a
// printer through PrinterDc, then measures or draws on the handle it gets. Finished documents land
// in a scratch folder and are read back with the external tools pdftotext and pdfinfo. The count
// of live GDI objects is taken before each test and compared after it, so a test must delete the
// fonts it creates.
class GdiPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The last argument 0 keeps a platform the caller has already chosen. It has to be set
        // before QApplication is constructed, which reads it to load its platform plugin.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "gdiprint_test";
        static char* argv[] = {name, nullptr};
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static as well.
        static QApplication app(argc, argv);
    }
    void SetUp() override
    {
        kvhost::ResetGlobalState();
        // The process id keeps parallel runs apart. Tests within one run share the name, one after
        // the other.
        dir = std::filesystem::temp_directory_path() / ("kvgdiprint-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // Taken after the reset, so that whatever the reset does to the count is not charged to
        // the test.
        before = kvgdi::LiveObjectCount();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        // An ASSERT that fails between creating and deleting a font leaves the test early, and
        // this check then fails too; look at the first failure.
        EXPECT_EQ(kvgdi::LiveObjectCount(), before) << "a GDI object leaked";
    }
    // Selects the printer of that name; its canvas's handle.
    static HDC PrinterDc(const std::string& name)
    {
        // EXPECT, because ASSERT returns without a value and so cannot stand in a function that
        // returns a handle.
        EXPECT_TRUE(Printer()->SetPrinter(name, "", ""));
        return Printer()->Canvas().Handle();
    }
    std::string Pdf(const std::string& file) const { return (dir / file).string(); }
    static std::string TextOf(const std::string& pdf)
    {
        // The final "-" sends the text to standard output, so no text file appears beside the PDF.
        return kvtest::ToolOutput("pdftotext -layout '" + pdf + "' -");
    }
    static int PageCount(const std::string& pdf)
    {
        const std::string info = kvtest::ToolOutput("pdfinfo '" + pdf + "'");
        const size_t at = info.find("Pages:");
        // Skips the six characters of "Pages:"; atoi passes over the blanks that follow. Without
        // that line the result is -1, which equals no real page count.
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    std::filesystem::path dir;
    size_t before = 0;
};

TEST_F(GdiPrint, StockFontsAreTheSystemFacesAndOemHasCharacterSet255)
{
    struct Case {
        int stock;
        BYTE charSet;
        bool fixed;
    } cases[] = {{SYSTEM_FONT, ANSI_CHARSET, false}, {SYSTEM_FIXED_FONT, ANSI_CHARSET, true},
                 {OEM_FIXED_FONT, OEM_CHARSET, true}};
    for (const Case& c : cases) {
        const HFONT font = GetStockObject(c.stock);
        ASSERT_NE(font, 0);
        LOGFONT lf;
        ASSERT_EQ(GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfCharSet, c.charSet) << c.stock;
        // Compares the whole byte, so a fixed font with any family bit set would fail here.
        EXPECT_EQ(lf.lfPitchAndFamily == FIXED_PITCH, c.fixed) << c.stock;
        EXPECT_FALSE(DeleteObject(font)) << "stock objects stay";
    }
    LOGFONT fixed, oem;
    GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof fixed, &fixed);
    GetObject(GetStockObject(OEM_FIXED_FONT), sizeof oem, &oem);
    EXPECT_STREQ(fixed.lfFaceName, oem.lfFaceName) << "the OEM font is the system fixed face";
}

TEST_F(GdiPrint, MappingModesConvertBothWays)
{
    const HDC dc = PrinterDc("PDF");
    // At 254 pixels per inch one pixel is exactly 0.1 mm, the unit of MM_LOMETRIC, so the round
    // trips below lose nothing to rounding.
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 254);
    // In MM_LOMETRIC y grows upwards, so -250 lies 250 pixels down. The anisotropic row divides by
    // ten: 1000 * 210 / 2100 = 100 and 2000 * 297 / 2970 = 200.
    struct Case {
        int mode;
        POINT windowExt, viewportExt;
        POINT logical, device;
    } cases[] = {
        {MM_TEXT, {1, 1}, {1, 1}, {30, 40}, {30, 40}},
        {MM_LOMETRIC, {1, 1}, {1, 1}, {100, -250}, {100, 250}},
        {MM_ANISOTROPIC, {2100, 2970}, {210, 297}, {1000, 2000}, {100, 200}},
    };
    for (const Case& c : cases) {
        SetMapMode(dc, c.mode);
        // The mode comes first because Windows ignores extents set while a fixed mode such as
        // MM_TEXT is active.
        SetWindowExt(dc, c.windowExt.x, c.windowExt.y);
        SetViewportExt(dc, c.viewportExt.x, c.viewportExt.y);
        POINT p = c.logical;
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p.x, c.device.x) << c.mode;
        EXPECT_EQ(p.y, c.device.y) << c.mode;
        // Converts the device point just computed, in place, back to where it started.
        ASSERT_TRUE(DPtoLP(dc, &p, 1));
        EXPECT_EQ(p.x, c.logical.x) << c.mode;
        EXPECT_EQ(p.y, c.logical.y) << c.mode;
    }
    SetMapMode(dc, MM_TEXT);
}

TEST_F(GdiPrint, PageEscapesReportTheSheetAndTheOffsetOfATestPrinter)
{
    TPrinterDevice d;
    d.Name = "Offset";
    d.Port = "FILE:";
    d.Dpi = 300;
    d.OffsetX = 50;   // 5 mm
    d.OffsetY = 127;  // half an inch
    d.PrintableWidth = 2000;
    d.PrintableHeight = 2800;
    Printer()->AddDevice(d);
    const HDC dc = PrinterDc("Offset");
    POINT size, offset;
    ASSERT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 0);
    ASSERT_GT(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
    // The whole sheet, not the printable part: 210 / 25.4 * 300 = 2480.3 and 297 / 25.4 * 300 =
    // 3507.9, each rounded to the nearest pixel.
    EXPECT_EQ(size.x, 2480);   // 210 mm at 300 per inch
    EXPECT_EQ(size.y, 3508);
    // Offsets are given in tenths of a millimetre: 50 / 254 * 300 = 59.06 gives 59, and 127 / 254
    // * 300 = 150.
    EXPECT_EQ(offset.x, 59);
    EXPECT_EQ(offset.y, 150);
    // HORZSIZE is the printable width in millimetres, 2000 tenths, and not the sheet's 210.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 200);
    EXPECT_EQ(Escape(PrinterDc("PDF"), GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    // The 59 from the printer before must be overwritten, not left standing.
    EXPECT_EQ(offset.x, 0);
    TCanvas screen;
    EXPECT_EQ(Escape(screen.Handle(), GETPHYSPAGESIZE, 0, nullptr, &size), 0) << "a screen is no printer";
}

TEST_F(GdiPrint, TenPointFontInMetricModeIsItsHeightInTenthsOfAMillimetre)
{
    const HDC dc = PrinterDc("PDF");
    SetMapMode(dc, MM_LOMETRIC);
    // Ten points are 10 * 254 / 72 = 35.28, so -35 pixels. Converting to MM_LOMETRIC flips the
    // sign, which makes the height below +35.
    POINT p[2] = {{0, 0}, {0, MulDiv(-10, GetDeviceCaps(dc, LOGPIXELSY), 72)}};
    DPtoLP(dc, p, 2);
    LOGFONT lf;
    // The difference of two converted points cancels any shift of the origin.
    lf.lfHeight = p[1].y - p[0].y;
    std::strcpy(lf.lfFaceName, "Courier New");
    EXPECT_NEAR(lf.lfHeight, 35, 1);
    const HFONT font = CreateFontIndirect(&lf);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_GE(tm.tmHeight, 35);
    EXPECT_LE(tm.tmHeight, 50);
    // Despite its name, TMPF_FIXED_PITCH is set for variable-pitch faces, so a clear bit means
    // fixed.
    EXPECT_EQ(tm.tmPitchAndFamily & 1, 0) << "Courier New maps to a fixed face";
    SIZE one, ten;
    GetTextExtentPoint(dc, "M", 1, &one);
    GetTextExtentPoint(dc, "MMMMMMMMMM", 10, &ten);
    EXPECT_NEAR(ten.cx, 10 * one.cx, 2);
    // The font has to leave the device context before it is deleted.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
    SetMapMode(dc, MM_TEXT);
}

TEST_F(GdiPrint, DocumentOnThePdfPrinterHoldsItsTextAndPages)
{
    const HDC dc = PrinterDc("PDF");
    const std::string pdf = Pdf("two.pdf");
    Printer()->Title = "gdi test";
    Printer()->OutputFileName = pdf;
    ASSERT_TRUE(Printer()->BeginDoc());
    // The handle dates from before BeginDoc and is used for both pages, so it has to stay valid
    // across BeginDoc and NewPage.
    SetMapMode(dc, MM_LOMETRIC);
    LOGFONT lf;
    lf.lfHeight = 40;
    std::strcpy(lf.lfFaceName, "DejaVu Sans Mono");
    const HFONT font = CreateFontIndirect(&lf);
    // The first font is already made, so this changes only the second; the two differ in nothing
    // but the character set.
    lf.lfCharSet = OEM_CHARSET;
    const HFONT oem = CreateFontIndirect(&lf);
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 200, -200, "first page", 10);
    const char tabbed[] = "left\tright";
    // No tab stops are given, so the default ones apply, measured from 200, the x where the text
    // starts.
    TabbedTextOut(dc, 200, -300, tabbed, 10, 0, nullptr, 200);
    Printer()->NewPage();
    SelectObject(dc, oem);
    // The literal is split because a hex escape swallows every hex digit after it: "b" and "e"
    // would join \x81. The length is 2 + 1 + 1 + 3 = 7 bytes.
    const char box[] = "\xC4\xC4 \x81" "ber";  // two box lines, u-umlaut in CP437
    TextOut(dc, 200, -200, box, 7);
    Printer()->EndDoc();
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteObject(oem);
    SetMapMode(dc, MM_TEXT);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = TextOf(pdf);
    EXPECT_NE(text.find("first page"), std::string::npos) << text;
    EXPECT_NE(text.find("left"), std::string::npos) << text;
    // The OEM bytes must come back as Unicode: 0xC4 as U+2500 and 0x81 as U+00FC. Read as ANSI,
    // 0xC4 would be an A-umlaut.
    EXPECT_NE(text.find("\u2500\u2500 \u00FCber"), std::string::npos) << text;
    EXPECT_EQ(PageCount(pdf), 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no work files stay";
}

TEST_F(GdiPrint, AbortedDocumentWritesNothing)
{
    const HDC dc = PrinterDc("PDF");
    Printer()->OutputFileName = Pdf("dropped.pdf");
    ASSERT_TRUE(Printer()->BeginDoc());
    // Gives the document some content, so that Abort has something to drop.
    TextOut(dc, 10, 10, "never", 5);
    Printer()->Abort();
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "neither the document nor a work file";
}

}  // namespace
