// The small controls: the tip's placement, the edit-height fix, the check box's cycle, the
// background list box and the combo box's close-up event.
#include <gtest/gtest.h>

#include <QWidget>

#include "foundation/smallctl.h"
#include "platform/vcl/vcl_app.h"
#include "platform/vcl/vclmsgs.h"

namespace {

// Creates the controls in code, drives them through their methods or a window message, and checks
// the position, state or style that results. The application object has to exist before the first
// control, so SetUp sees to that. The pixel density belongs to the global Screen, which outlives a
// test, so TearDown puts it back to 96. Controls made with new belong to the form passed to them
// and are freed with it.
class SmallControls : public ::testing::Test {
protected:
    void SetUp() override { EnsureVclApplication(); }
    void TearDown() override { Screen->PixelsPerInch = 96; }
};

TEST_F(SmallControls, ToolTipPlacement)
{
    TToolTip tip(nullptr);
    tip.ShowTip(1, "x", 10, 20);
    // The width is fixed at 100 and the calls without a text keep it. Centred at 10, the left edge
    // would be 10 - 50 = -40, which is moved to 0.
    tip.Widget()->resize(100, tip.Height());
    tip.ShowTip(1, nullptr, 10, 20);
    EXPECT_EQ(tip.Left(), 0) << "centred at 10, kept on the screen";
    tip.ShowTip(1, nullptr, 0, 20);
    EXPECT_EQ(tip.Left(), -50) << "no correction at X = 0";
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    // A tip 100 wide would pass the right edge from here, so it is moved left until it ends at the
    // screen width.
    tip.ShowTip(0, nullptr, sw - 10, 77);
    EXPECT_EQ(tip.Left(), sw - 100);
    EXPECT_EQ(tip.Top(), 77) << "the top is never moved";
}

TEST_F(SmallControls, ResolutionFixRescalesParentFontEditsOnly)
{
    // The height goes back to 96 dots per inch: 21 * 96 / 120 = 16.8, rounded to 17. At 96 there
    // is nothing to rescale.
    struct Row { int ppi; int height; bool ownFont; int expected; } rows[] = {
        {120, 21, false, 17}, {120, 21, true, 21}, {96, 21, false, 21},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ppi);
        Screen->PixelsPerInch = r.ppi;
        TForm form(nullptr);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(0, 0, 100, r.height);
        // In the VCL a font of its own clears ParentFont, which keeps this edit out of the
        // rescaling.
        if (r.ownFont)
            edit->SetFont(TFont());
        new TResolutionFix(&form);
        form.FinishCreate();
        EXPECT_EQ(edit->Height(), r.expected);
    }
}

TEST_F(SmallControls, MyCheckBoxCycle)
{
    TForm form(nullptr);
    auto* c = new TMyCheckBox(&form);
    c->Toggle();
    EXPECT_EQ(c->State(), TCheckBoxState::cbChecked);
    c->Toggle();
    EXPECT_EQ(c->State(), TCheckBoxState::cbUnchecked) << "without AllowGrayed it alternates";
    c->AllowGrayed = true;
    c->SetState(TCheckBoxState::cbGrayed);
    c->Toggle();
    EXPECT_EQ(c->State(), TCheckBoxState::cbUnchecked) << "grayed goes to unchecked";
    // The first toggle leads from unchecked to checked, the second from there to grayed.
    c->Toggle();
    c->Toggle();
    EXPECT_EQ(c->State(), TCheckBoxState::cbGrayed) << "checked goes to grayed when allowed";
}

TEST_F(SmallControls, BackgroundListBoxWithoutItemsErasesNormally)
{
    TForm form(nullptr);
    auto* list = new TBkGndListBox(&form);
    list->PaintBelowItems = true;
    TCanvas canvas;
    // A result of 1 tells Windows that the background has been erased.
    EXPECT_EQ(list->Perform(WM_ERASEBKGND, canvas.Handle(), 0), 1);
    EXPECT_EQ(list->ListStyle() & LBS_HASSTRINGS, 0u);
    EXPECT_NE(list->ListStyle() & LBS_SORT, 0u);
}

TEST_F(SmallControls, TabEditWantsTab)
{
    TForm form(nullptr);
    auto* e = new TTabEdit(&form);
    // Without this flag a dialog would take the Tab key to move the focus.
    EXPECT_NE(e->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
}

TEST_F(SmallControls, PanelsRender)
{
    TForm form(nullptr);
    auto* p = new TMyPanel(&form);
    p->SetParent(&form);
    p->SetBounds(0, 0, 80, 20);
    p->SetCaption("Panel");
    p->SetRightLine(true);
    int painted = 0;
    p->OnPaint = [&](TObject*, bool& self) { ++painted; self = false; };
    // The grab paints at once, without an event loop, so the count is final when it returns.
    const QPixmap shot = p->Widget()->grab();
    EXPECT_EQ(shot.width(), 80);
    EXPECT_EQ(painted, 1);
}

}  // namespace
