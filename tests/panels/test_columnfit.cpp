// The full view's stops fitted to a font's column needs and a row's width.
#include <gtest/gtest.h>

#include "panels/columnfit.h"

namespace {

// Needs of a wide font: the picture and a short name 80, "www" and a gap 40, sizes 70, gaps 8, the
// 12-hour date and time 170, the attributes 45. Every column together: 80+40+70+8+170+8+45 = 421.
TColumnNeeds WideFont()
{
    TColumnNeeds n;
    n.nameRoom = 80;
    n.extension = 40;
    n.size = 70;
    n.gap = 8;
    n.date = 170;
    n.attributes = 45;
    return n;
}

struct Stops {
    int ext, sizeEdge, date, attr;
};

TPanelMetrics WithStops(const Stops& s)
{
    TPanelMetrics m;
    m.ExtColumn = s.ext;
    m.SizeEdge = s.sizeEdge;
    m.DateColumn = s.date;
    m.AttrColumn = s.attr;
    return m;
}

TEST(ColumnFit, StopsFollowTheRowAndTheTexts)
{
    struct Case {
        const char* what;
        Stops stored;
        int row;
        Stops fitted;
    };
    const Case cases[] = {
        // Room for every column: the stored stops move left so the attributes end in the row.
        {"wide row, stops far right", {300, 500, 520, 760}, 600, {259, 369, 377, 555}},
        // Stops that already fit stay.
        {"wide row, stops that fit", {150, 260, 270, 450}, 600, {150, 260, 270, 450}},
        // A list not on the screen: only widened where a text needs it.
        {"no row yet", {100, 150, 160, 250}, 0, {100, 210, 218, 396}},
        // Too narrow for every column: all at their least room from the left (the date whole, the
        // attributes where the row ends), never the stored places that would push the date out.
        {"narrow row", {300, 500, 520, 760}, 392, {80, 190, 198, 376}},
        {"narrow row, stops left of the least", {60, 100, 110, 200}, 392, {80, 190, 198, 376}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPanelMetrics m = WithStops(c.stored);
        FitColumnStops(m, WideFont(), c.row);
        EXPECT_EQ(m.ExtColumn, c.fitted.ext);
        EXPECT_EQ(m.SizeEdge, c.fitted.sizeEdge);
        EXPECT_EQ(m.DateColumn, c.fitted.date);
        EXPECT_EQ(m.AttrColumn, c.fitted.attr);
    }
}

TEST(ColumnFit, WithoutAnExtensionColumnTheSizeFollowsTheName)
{
    TPanelMetrics m = WithStops({-1, 500, 520, 760});
    FitColumnStops(m, WideFont(), 300);
    EXPECT_EQ(m.ExtColumn, -1);
    EXPECT_EQ(m.SizeEdge, 80 + 70);
    EXPECT_EQ(m.DateColumn, 158);
    EXPECT_EQ(m.AttrColumn, 158 + 170 + 8);
}

}  // namespace
