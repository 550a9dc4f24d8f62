// The page layout of a printed list: the text area on printers with and without a printing
// offset, line metrics, logical pages and columns, long names, the synchronize list's two-line
// rule, the header placeholders, and lists that the 16-bit tables cut short.
#include "printworld.h"

#include <QDate>

#include <filesystem>

#include "foundation/datetime.h"
#include "platform/vcl/printers.h"
#include "viewer/listerfont.h"
#include "viewer/printlayout.h"

namespace {

using printtest::AddOffsetPrinter;
using printtest::PrintWorld;

// Computes page layouts for real printer device contexts and checks the numbers, and in two tests
// prints a page to PDF and searches its text. Work runs in a fixed order: page geometry, line
// metrics, pagination, then page ranges, header text or drawing, as each step builds on fields the
// earlier ones filled in. Several tests overwrite LinesPerPage between metrics and pagination to
// get round page sizes. Lengths are tenths of a millimetre.
class PrintLayout : public PrintWorld {
protected:
    // The layout of a list on the named printer with the list font "DejaVu Sans,10".
    TPrintLayout Layout(const std::string& printer, const tfilecollection& list, int kind,
                        TPrintMargins margins = TPrintMargins())
    {
        // The printer is chosen before its canvas handle is taken, so that the measurements come
        // from this printer.
        EXPECT_TRUE(Printer()->SetPrinter(printer, "", ""));
        const HDC dc = Printer()->Canvas().Handle();
        TPrintLayout l;
        l.Kind = kind;
        // The layout keeps a pointer to the list, so the list must outlive the returned copy.
        l.List = &list;
        l.HeaderPath = "c:\\work";
        l.Settings = margins;
        // The geometry has to come first: it settles the effective margins from which the metrics
        // derive the first line and the lines per page.
        ComputePageGeometry(l, dc);
        ComputeLineMetrics(l, dc, "DejaVu Sans,10");
        return l;
    }
    static HDC Dc() { return Printer()->Canvas().Handle(); }
};

TEST_F(PrintLayout, PrinterOffsetLimitsTheMarginsAndMovesTheTextArea)
{
    AddOffsetPrinter();
    auto list = NewList();
    // Text positions count from the printable area, whose offset here is 50 across and 127 down. A
    // left margin of 200 gives 200 - 50 = 150 and a top of 200 gives 200 - 127 = 73. Margins of 20
    // and 100 are raised to 50 and 127, which leaves 0 and 0.
    struct Case {
        const char* printer;
        TPrintMargins margins;
        int textX, textY, header, left;
    } cases[] = {
        {"PDF", {200, 200, 200, 200, 50}, 200, 200, 50, 200},
        // The header margin below the printing offset is raised to it; so is a top below it.
        {"Offset", {200, 200, 200, 200, 50}, 150, 73, 127, 200},
        {"Offset", {20, 200, 100, 200, 50}, 0, 0, 127, 50},
    };
    for (const Case& c : cases) {
        const TPrintLayout l = Layout(c.printer, *list, kPrintBrief, c.margins);
        EXPECT_EQ(l.TextX, c.textX) << c.printer;
        EXPECT_EQ(l.TextY, c.textY) << c.printer;
        EXPECT_EQ(l.Effective.Header, c.header) << c.printer;
        EXPECT_EQ(l.Effective.Left, c.left) << c.printer;
        // The paper size stays that of the whole sheet; the printing offset is not taken off.
        EXPECT_EQ(l.PaperWidth, 2100);
        EXPECT_EQ(l.PaperHeight, 2970);
    }
}

TEST_F(PrintLayout, HeaderPushesTheFirstLineDownAndNoHeaderLeavesItAtTheTop)
{
    auto list = NewList();
    // The margins are given as left, right, top, bottom, header. A top of 60 is less than the
    // header's 50 plus a line of about 35, so the list starts near 85 instead.
    TPrintLayout l = Layout("PDF", *list, kPrintBrief, {200, 200, 60, 200, 50});
    EXPECT_NEAR(l.LineHeight, 35, 1) << "10 points are 3.5 mm";
    EXPECT_EQ(l.FirstLineTop, 50 + l.LineHeight) << "the header and one line above the list";
    // Without header text nothing has to be kept free above the list, but the change takes effect
    // only once the metrics are computed again; the first line then returns to the top margin.
    l.HeaderText.clear();
    ComputeLineMetrics(l, Dc(), "DejaVu Sans,10");
    EXPECT_EQ(l.FirstLineTop, 60);
    EXPECT_EQ(l.LinesPerPage, (2970 - 60 - 200) / l.LineHeight);
}

TEST_F(PrintLayout, SixtyOneEntriesAtSixtyLinesArePagesSideBySideOnOneSheet)
{
    auto list = NewList();
    for (int i = 1; i <= 61; ++i)
        Add(*list, "f" + std::to_string(i) + ".txt");
    TPrintLayout l = Layout("PDF", *list, kPrintBrief);
    // This must stand after the metrics, which set the field, and before Paginate, which uses it.
    l.LinesPerPage = 60;
    Paginate(l, Dc());
    EXPECT_EQ(l.LogicalPages, 2);
    EXPECT_GE(l.ColumnsPerSheet, 2);
    EXPECT_EQ(l.Sheets, 1);
    // The ranges include the first index and exclude the last: entries 0 to 59, then entry 60
    // alone.
    EXPECT_EQ(PageEntries(l, 1), std::make_pair(0, 60));
    EXPECT_EQ(PageEntries(l, 2), std::make_pair(60, 61));
    // The header counts sheets, not logical pages, so two pages side by side still read 1/1.
    EXPECT_EQ(FormatHeaderText(l, 1), "c:\\work - Page 1/1");
}

TEST_F(PrintLayout, LongNameTakesTwoLinesAndTheSecondEndsInDots)
{
    auto list = NewList();
    const std::string longName(400, 'n');
    Add(*list, "short.txt");
    Add(*list, longName + ".txt");
    Add(*list, "after.txt");
    TPrintLayout l = Layout("PDF", *list, kPrintBrief);
    // With three lines a page, the short name takes one and the long name two, which moves the
    // third entry to page 2.
    l.LinesPerPage = 3;
    Paginate(l, Dc());
    EXPECT_EQ(l.LogicalPages, 2) << "the long name's two lines do not fit beside the others";
    Printer()->OutputFileName = Home("long.pdf");
    ASSERT_TRUE(Printer()->BeginDoc());
    // The mapping mode makes one logical unit a tenth of a millimetre, the unit of the layout, so
    // its numbers can be passed to the drawing unchanged.
    SetMapMode(Dc(), MM_LOMETRIC);
    SetTextColor(Dc(), 0);
    // FirstLineTop is measured from the paper's edge, so the offset is taken off here; TextX
    // already has it taken off.
    DrawLogicalPage(l, Dc(), Dc(), 1, l.TextX, l.FirstLineTop - l.OffsetY, nullptr);
    Printer()->EndDoc();
    const std::string text = TextOf(Home("long.pdf"));
    EXPECT_NE(text.find("short.txt"), std::string::npos) << text;
    const size_t first = text.find("nnnn");
    ASSERT_NE(first, std::string::npos) << text;
    // This skips to the line after the first run of n, which is the second line of the long name.
    const size_t secondLine = text.find('\n', first) + 1;
    const std::string second = text.substr(secondLine, text.find('\n', secondLine) - secondLine);
    EXPECT_NE(second.find("nnn.."), std::string::npos) << second;
    EXPECT_EQ(second.find(".txt"), std::string::npos) << "the end is cut: " << second;
}

TEST_F(PrintLayout, SynchronizeListTakesTwoLinesPerRowWhenFewerThanFourFifthsFit)
{
    // Of ten rows, two long names leave eight that fit, exactly four fifths, and one line per row
    // is kept. A third leaves seven, and the rows take two lines.
    struct Case {
        int longNames;
        bool twoLines;
    } cases[] = {{0, false}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        auto list = NewList();
        for (int i = 0; i < 10; ++i) {
            const std::string name = i < c.longNames ? std::string(300, 'x') : "name" + std::to_string(i);
            auto* item = new tCompareFileItem(name.c_str(), nullptr, 10, 0, 0x5A8B6000, i, 0x20, 0, 0);
            item->Presence = 3;
            item->RightSizeLow = 12;
            item->RightTime = 0x5A8B6000;
            ASSERT_TRUE(list->CollectionAtInsert(list->Count(), item));
        }
        TPrintLayout l = Layout("PDF", *list, kPrintCompare);
        Paginate(l, Dc());
        EXPECT_EQ(l.TwoLineRows, c.twoLines) << c.longNames;
        // Two-line rows halve what a page holds. The page count is then rounded up: with 38 rows a
        // page, (10 + 37) / 38 gives 1.
        const int perPage = l.LinesPerPage / (c.twoLines ? 2 : 1);
        EXPECT_EQ(l.LogicalPages, (10 + perPage - 1) / perPage);
    }
}

TEST_F(PrintLayout, SynchronizeListPrintsBothSidesOfEachRow)
{
    auto list = NewList();
    // The rows below use presence 3 for both sides, 1 for left only, 2 for right only and 0 for a
    // heading. A row on the right only has an empty left name.
    auto add = [&](const char* name, BYTE presence, DWORD size, const char* rightName, DWORD rightSize) {
        auto* item = new tCompareFileItem(name, nullptr, size, 0, 0x5A8B6000, list->Count(), 0x20, 0, 0);
        item->Presence = presence;
        item->RightName = rightName;
        item->RightSizeLow = rightSize;
        item->RightTime = 0x5A8C6000;
        item->Newer = presence == 3 ? 1 : 0;
        ASSERT_TRUE(list->CollectionAtInsert(list->Count(), item));
    };
    add("sub", 0, 0, "", 0);
    add("sub\\both.txt", 3, 1234, "", 5678);
    add("sub\\leftonly.txt", 1, 10, "", 0);
    add("", 2, 0, "sub\\rightonly.txt", 99);
    TPrintLayout l = Layout("PDF", *list, kPrintCompare);
    Paginate(l, Dc());
    // The row check further down reads a single printed line, so it needs rows that were not split
    // in two.
    ASSERT_FALSE(l.TwoLineRows);
    Printer()->OutputFileName = Home("sync.pdf");
    ASSERT_TRUE(Printer()->BeginDoc());
    SetMapMode(Dc(), MM_LOMETRIC);
    DrawLogicalPage(l, Dc(), Dc(), 1, l.TextX, l.FirstLineTop - l.OffsetY, nullptr);
    Printer()->EndDoc();
    const std::string text = TextOf(Home("sync.pdf"));
    const size_t both = text.find("both.txt");
    ASSERT_NE(both, std::string::npos) << text;
    // The row was added with an empty right name, so a second "both.txt" before the line ends must
    // stem from the left name.
    const std::string row = text.substr(both, text.find('\n', both) - both);
    EXPECT_NE(row.find("both.txt", 1), std::string::npos) << "the right side repeats the left name: " << row;
    // Only the last three digits are searched, so a thousands separator in the printed sizes does
    // not matter. Left must come before right.
    EXPECT_LT(row.find("234"), row.find("678")) << row;
    EXPECT_NE(text.find("leftonly.txt"), std::string::npos);
    EXPECT_NE(text.find("rightonly.txt"), std::string::npos);
    EXPECT_LT(text.find("sub"), both) << "the heading row comes first";
}

TEST_F(PrintLayout, HeaderPlaceholders)
{
    auto list = NewList();
    // No printer is needed here: these placeholders draw on the path, the sheet count and the
    // text.
    TPrintLayout l;
    l.HeaderPath = "c:\\docs";
    l.Sheets = 3;
    char today[32] = "";
    const QDate d = QDate::currentDate();
    // A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day below, in
    // the upper word. For 15 March 2024 that is 44 * 512 + 3 * 32 + 15 = 22639.
    FormatDosDate(static_cast<DWORD>(((d.year() - 1980) << 9 | d.month() << 5 | d.day()) << 16), today, true);
    struct Case {
        const char* text;
        std::string shown;
    } cases[] = {
        {"%d - Page %p/%t", "c:\\docs - Page 2/3"},
        {"100%% of %d", "100% of c:\\docs"},
        {"a%xb", "ab"},
        {"%D", today},
        {"end%", "end"},
    };
    for (const Case& c : cases) {
        l.HeaderText = c.text;
        EXPECT_EQ(FormatHeaderText(l, 2), c.shown) << c.text;
    }
    l.HeaderText = "%T";
    // The clock moves on between the call and the check, so the test looks for the colon and not
    // for an exact time.
    EXPECT_NE(FormatHeaderText(l, 1).find(':'), std::string::npos) << "the time of printing";
    // Longer header text is cut to 258 characters.
    l.HeaderText = std::string(300, 'h');
    EXPECT_EQ(FormatHeaderText(l, 1).size(), 258u);
}

TEST_F(PrintLayout, PageSmallerThanALineStillHoldsOneLinePerPage)
{
    auto list = NewList();
    for (int i = 0; i < 5; ++i)
        Add(*list, "f" + std::to_string(i));
    for (int kind : {kPrintBrief, kPrintCompare}) {
        // Top and bottom together take 2980 of the 2970 available, so the space for the list is
        // negative. The count is still held at 1, since pages of no lines could not take up the
        // entries.
        TPrintLayout l = Layout("PDF", *list, kind, {200, 200, 1500, 1480, 50});
        EXPECT_EQ(l.LinesPerPage, 1) << kind;
        Paginate(l, Dc());
        // The last element of PageStarts is the end of the last page, which equals the number of
        // entries.
        EXPECT_EQ(l.PageStarts.back(), 5) << "every entry is printed";
        EXPECT_GE(l.LogicalPages, kind == kPrintCompare ? 3 : 5);
    }
}

TEST_F(PrintLayout, ListsBeyondSixteenBitIndicesAndAThousandPagesArePrintedWhole)
{
    auto list = NewList();
    // 40000 is beyond 32767, the largest signed 16-bit index.
    for (int i = 0; i < 40000; ++i)
        Add(*list, "f" + std::to_string(i));
    TPrintLayout l = Layout("PDF", *list, kPrintBrief);
    Paginate(l, Dc());
    EXPECT_GT(l.LogicalPages, 500);
    EXPECT_EQ(l.PageStarts.back(), 40000);
    EXPECT_EQ(PageEntries(l, l.LogicalPages).second, 40000);
    // Ten lines a page make 40000 / 10 = 4000 pages; the second Paginate call replaces the earlier
    // result.
    l.LinesPerPage = 10;
    Paginate(l, Dc());
    EXPECT_EQ(l.LogicalPages, 4000) << "past a thousand logical pages";
}

TEST_F(PrintLayout, PrinterFontsByKindAndFontSpec)
{
    // Point sizes are turned into heights in the units of the mapping mode. In tenths of a
    // millimetre, 10 points are about 35 and 20 points about 71.
    SetMapMode(Printer()->Canvas().Handle(), MM_LOMETRIC);
    struct Case {
        // With no spec the kind decides the face, at 10 points. A negative height such as -13 is
        // used as it stands, without conversion from points, and a size that is no number ends in
        // a height of about 8.
        int kind;
        const char* spec;
        const char* face;
        int height;
        int weight;
        BYTE italic;
    } cases[] = {
        {4, nullptr, "Courier New", 35, FW_NORMAL, 0},
        {5, nullptr, "Arial", 35, FW_NORMAL, 0},
        {4, "Courier New,20,b", "Courier New", 71, FW_BOLD, 0},
        {3, "Arial,x", "Arial", 8, FW_NORMAL, 0},
        {1, "Fixed,-13,i,b", "Fixed", -13, FW_BOLD, 1},
    };
    for (const Case& c : cases) {
        HFONT font = CreateListerFont(c.kind, c.spec, true);
        LOGFONT lf;
        // The values are read back from the created font object, so the check covers what was
        // really asked of the system.
        ASSERT_GT(GetObject(font, sizeof lf, &lf), 0);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_NEAR(lf.lfHeight, c.height, 1) << (c.spec ? c.spec : c.face);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        FreeListerFont(font);
        EXPECT_EQ(font, 0);
    }
    // The mode is put back because the printer's canvas is not local to this test.
    SetMapMode(Printer()->Canvas().Handle(), MM_TEXT);
}

}  // namespace
