// TKORVANE: the layout. ArrangeControls decides what is shown and stacks the parts inside each
// panel; FormResize splits the client area; the panel resizes place the parts across a panel.
// No size is ever negative: on a tiny window the parts shrink to nothing.
#include <QApplication>
#include <QFontMetrics>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <algorithm>

#include "config/buttonbar.h"
#include "foundation/drivebar.h"
#include "mainwin/ftpbar.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/startup.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "mainwin/panelevents.h"
#include "mainwin/quickview.h"
#include "panels/drivelist.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/user.h"

namespace {

// Places a control, never with a negative size.
void Place(TControl* c, int left, int top, int width, int height)
{
    c->SetBounds(left, top, std::max(0, width), std::max(0, height));
}

int ScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// The drive list shows "[-w-]" whole: the scroll-bar-wide button, the text and a margin of 6, or
// what this platform's style needs around that text (its frame and button are wider), whichever
// is more.
int DriveListWidth(TMyComboBox* drives)
{
    QComboBox* box = drives->Combo();
    const int text = QFontMetrics(drives->Font().ToQFont()).horizontalAdvance(QStringLiteral("[-w-]"));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize styled = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, box->height()), box);
    return std::max(ScrollBarWidth() + text + 6, styled.width() + 6);
}

}  // namespace

int TKORVANE::DriveListHeight() const { return LeftDrives->Height(); }

int TKORVANE::WindowComboHeight() { return std::max(21, WindowFontHeight + 8); }

int TKORVANE::ClientTop() const
{
    const TMainMenu* menu = loadedMenu_ != nullptr ? loadedMenu_ : MainMenu;
    return menu->BarHeight();
}

void TKORVANE::FreeHistoryButtons()
{
    for (int side = 0; side < 2; ++side) {
        delete historyButtons_[side];
        delete hotlistButtons_[side];
        historyButtons_[side] = hotlistButtons_[side] = nullptr;
    }
}

void TKORVANE::MakeHistoryButtons(int height)
{
    for (int side = 0; side < 2; ++side) {
        if (hotlistButtons_[side] == nullptr) {
            auto* hot = new TMySpeedButton(PanelOf(side));
            hot->SetParent(PanelOf(side));
            hot->Hint = LangStr(1538);
            hot->ShowHint = true;
            hot->SetCaption("*");
            hot->OnClick = [this](TObject* s) { HistoryHotlistButtonClick(s); };
            hotlistButtons_[side] = hot;
            auto* history = new TMySpeedButton(PanelOf(side));
            history->SetParent(PanelOf(side));
            history->Hint = LangStr(1537);
            history->ShowHint = true;
            history->SetCaption("v");
            history->OnClick = [this](TObject* s) { HistoryHotlistButtonClick(s); };
            historyButtons_[side] = history;
            hot->SetLeft(RootOf(side)->Left());
            history->SetLeft(ParentOf(side)->Left());
        }
        hotlistButtons_[side]->SetFlatButton(LayoutFlags.InterfaceFlat);
        historyButtons_[side]->SetFlatButton(LayoutFlags.InterfaceFlat);
        // They stay in the root and parent buttons' columns where the panel's resize put them; a
        // new layout changes only their size (and their top with the path bar's, step 10).
        TMySpeedButton* hot = hotlistButtons_[side];
        TMySpeedButton* history = historyButtons_[side];
        hot->SetBounds(hot->Left(), hot->Top(), RootOf(side)->Width(), height);
        history->SetBounds(history->Left(), history->Top(), ParentOf(side)->Width(), height);
    }
}

void TKORVANE::ApplyFlatLook()
{
    const bool flat = LayoutFlags.InterfaceFlat != 0;
    const TPanelBevel bevel = flat ? TPanelBevel::bvNone : TPanelBevel::bvLowered;
    for (int side = 0; side < 2; ++side) {
        RootOf(side)->SetFlatButton(flat);
        ParentOf(side)->SetFlatButton(flat);
        InfoOf(side)->BevelOuter = bevel;
        SizeOf(side)->BevelOuter = bevel;
        HeaderOf(side)->SetFlatButtons(flat);
    }
    CurDir->BevelOuter = bevel;
}

void TKORVANE::ArrangeControls()
{
    const int C = DriveListHeight();
    const int W = WindowFontHeight + 2;
    const int P = PanelFontHeight + 2;
    const int cw = ClientWidth();

    // 1. The button bar.
    if (LayoutFlags.ButtonBar && buttonBar_ == nullptr)
        CreateButtonBar();
    else if (!LayoutFlags.ButtonBar && buttonBar_ != nullptr)
        FreeButtonBar();
    int T = buttonBar_ != nullptr ? buttonBar_->Top() + buttonBar_->Height() + 1 : ClientTop();

    // 2. The connection toolbar, its height from the window font.
    if (FtpToolbar.bar != nullptr) {
        ArrangeFtpToolbar();
        Place(FtpToolbar.bar, 0, std::max(ClientTop(), T - 1), cw, FtpToolbar.bar->Height());
        T += FtpToolbar.bar->Height();
    }

    // 3. The drive bars.
    if (LayoutFlags.DriveBar2 && driveBars_[1] == nullptr && driveBars_[0] != nullptr) {
        delete driveBars_[0];
        driveBars_[0] = nullptr;
    }
    if (LayoutFlags.DriveBar1 && driveBars_[0] == nullptr) {
        int width = cw;
        driveBars_[0] = new TDrivePanel(this);
        driveBars_[0]->SetParent(this);
        if (LayoutFlags.DriveBar2) {
            driveBars_[1] = new TDrivePanel(this);
            driveBars_[1]->SetParent(this);
            width /= 2;
        }
        for (int i = 0; i < 2; ++i)
            if (driveBars_[i] != nullptr) {
                driveBars_[i]->SetFlatButtons(LayoutFlags.DriveBarFlat);
                driveBars_[i]->ShowDrives(!LayoutFlags.DriveCombo);
                driveBars_[i]->ArrangeButtons(width);
                // A drive button changes the drive of the bar's side (the active one with one bar).
                driveBars_[i]->OnDriveClick = [this, i](TObject*, char drive) { ChangeDriveByLetter(*this, i, drive); };
                // The first bar shows the left panel's drive when there are two, else the active one's.
                const PanelSide shown = driveBars_[1] == nullptr ? ActivePanel : i == 0 ? ::LeftPanel : ::RightPanel;
                const std::string path = GetPanelPath(shown);
                if (!path.empty())
                    driveBars_[i]->SetActiveDrive(path[0]);
            }
    }
    if (!LayoutFlags.DriveBar1 && driveBars_[0] != nullptr) {
        delete driveBars_[0];
        driveBars_[0] = nullptr;
    }
    if ((!LayoutFlags.DriveBar2 || !LayoutFlags.DriveBar1) && driveBars_[1] != nullptr) {
        delete driveBars_[1];
        driveBars_[1] = nullptr;
    }
    if (driveBars_[0] != nullptr) {
        driveBars_[0]->SetTop(std::max(ClientTop(), T - 1));
        driveBars_[0]->SetLeft(0);
        if (driveBars_[1] != nullptr && !VerticalArrangement) {
            driveBars_[1]->SetTop(std::max(ClientTop(), T - 1));
            driveBars_[1]->SetLeft(cw / 2);
        }
        T += driveBars_[0]->Height();
    }

    // 4. Nothing more until the drive list has a height.
    if (C <= 0)
        return;

    // 5. The panels start under the bars.
    LeftPanel->SetTop(T);
    if (!VerticalArrangement)
        RightPanel->SetTop(T);

    // 6. Drive list, information line, root and parent buttons.
    const bool combo = LayoutFlags.DriveCombo != 0;
    for (int side = 0; side < 2; ++side) {
        DrivesOf(side)->SetVisible(combo);
        InfoOf(side)->SetVisible(combo);
        RootOf(side)->SetVisible(combo);
        ParentOf(side)->SetVisible(combo);
        DrivesOf(side)->SetLeft(combo ? 1 : -1);
        DrivesOf(side)->SetTop(combo ? 1 : -2);
        InfoOf(side)->SetHeight(std::max(0, C - 2));
        RootOf(side)->SetHeight(std::max(0, C - 1));
        ParentOf(side)->SetHeight(std::max(0, C - 1));
    }

    // 7. The path bar's height.
    int H = IsWin95OrLater ? W + 1 : W;
    if (!LayoutFlags.CurDir)
        H = 0;
    if (LayoutFlags.HistoryHotlistButtons)
        H = std::max(H, 16);

    // 8. History and hotlist buttons.
    if (LayoutFlags.HistoryHotlistButtons)
        MakeHistoryButtons(H);
    else
        FreeHistoryButtons();

    // 9. Flat or bevelled.
    ApplyFlatLook();

    // 10. The stack inside each panel.
    for (int side = 0; side < 2; ++side) {
        const int pathTop = combo ? C + 3 : 0;
        PathOf(side)->SetVisible(LayoutFlags.CurDir != 0);
        PathOf(side)->SetTop(pathTop);
        PathOf(side)->SetHeight(H);
        if (historyButtons_[side] != nullptr) {
            hotlistButtons_[side]->SetTop(pathTop);
            historyButtons_[side]->SetTop(pathTop);
        }
        const int headerTop = pathTop + (LayoutFlags.CurDir ? H : 0) + (IsWin95OrLater ? 0 : 1);
        const int headerHeight = LayoutFlags.TabHeader && PanelState[side].ViewMode != vmTree ? P + 1 : 0;
        HeaderOf(side)->SetVisible(headerHeight > 0);
        HeaderOf(side)->SetTop(headerTop);
        HeaderOf(side)->SetHeight(headerHeight);
        SizeOf(side)->SetVisible(LayoutFlags.StatusBar != 0);
        SizeOf(side)->SetHeight(LayoutFlags.StatusBar ? P : 0);
    }

    // 11. The command line and its prompt.
    CmdLineVisible = (LayoutFlags.CmdLine || !CmdLine->Text().empty() || CmdLine->Focused()) &&
                     (RestrictInterface & 2) == 0;
    CurDir->SetVisible(CmdLineVisible);
    CmdLine->SetVisible(CmdLineVisible);
    CmdLine->SetTop(LayoutFlags.InterfaceFlat ? 3 : 2);
    CurDir->SetTop(3);
    CurDir->SetHeight(std::max(0, C - 1));

    // 12. The function-key buttons and the bottom panel's height.
    int B = (CmdLineVisible ? C + 2 : 0) + 2 + (LayoutFlags.InterfaceFlat ? 3 : 0);
    for (TMySpeedButton* b : keyButtons_) {
        b->SetTop(B);
        b->SetHeight(std::max(0, C - 1));
        b->SetVisible(LayoutFlags.KeyButtons != 0);
        b->SetFlatButton(LayoutFlags.InterfaceFlat);
    }
    if (LayoutFlags.InterfaceFlat)
        --B;
    BottomPanel->SetHeight(std::max(0, (LayoutFlags.KeyButtons ? C + 2 : 0) + B - 2));
}

void TKORVANE::FormResize()
{
    if (placing_ || IsIconic(Handle()))
        return;
    HideAppWindow();
    const int cw = ClientWidth(), ch = ClientHeight();
    (loadedMenu_ != nullptr ? loadedMenu_ : MainMenu)->SetBarWidth(cw);

    // 2. Button bar and connection toolbar across the window.
    bool heightChanged = false;
    if (buttonBar_ != nullptr) {
        const int before = buttonBar_->Height();
        buttonBar_->SetWidth(cw);
        if (auto* bar = dynamic_cast<TButtonBar*>(buttonBar_))
            buttonBar_->SetHeight(bar->UpdateHeight());
        heightChanged = heightChanged || before != buttonBar_->Height();
        if (buttonBarLine_ != nullptr)
            buttonBarLine_->SetWidth(cw);
    }
    if (FtpToolbar.bar != nullptr)
        FtpToolbar.bar->SetWidth(cw);

    // 3. Drive bars.
    for (int i = 0; i < 2; ++i) {
        if (driveBars_[i] == nullptr)
            continue;
        const bool halves = driveBars_[1] != nullptr && !VerticalArrangement;
        const int before = driveBars_[i]->Height();
        driveBars_[i]->ArrangeButtons(halves ? cw / 2 : cw);
        if (halves && i == 1)
            driveBars_[i]->SetLeft(cw / 2);
        heightChanged = heightChanged || before != driveBars_[i]->Height();
    }
    // 4. A bar that wrapped changes the stack.
    if (heightChanged)
        ArrangeControls();

    // 5. The bottom panel.
    const int bottomHeight = BottomPanel->Height();
    const int top = LeftPanel->Top();
    const int bottomTop = std::max(top, ch - bottomHeight);
    Place(BottomPanel, 0, bottomTop, cw, bottomHeight);
    BottomPanelResize();

    const int height = std::max(0, bottomTop - top);
    if (!VerticalArrangement) {
        // 6. Side by side.
        int L = cw * divider_ / 1000 - 2;
        if (!Shown())
            L = std::max(L, 10);
        L = std::clamp(L, 0, std::max(0, cw - 3));
        const int R = std::max(0, cw - L - 3);
        SplitPanel->Widget()->setCursor(Qt::SplitHCursor);
        SplitPanel->BevelInner = TPanelBevel::bvNone;
        Place(SplitPanel, L, top, 3, height);
        Place(RightPanel, cw - R, top, R, height);
        Place(LeftPanel, 0, top, L, height);
    } else {
        // 7. One above the other.
        const int bar2 = driveBars_[1] != nullptr ? driveBars_[1]->Height() : 0;
        const int A = std::max(0, bottomTop - top - bar2);
        const int U = std::clamp(A * divider_ / 1000 - 3, 0, A);
        const int D = std::max(0, A - U - 4);
        SplitPanel->Widget()->setCursor(Qt::SplitVCursor);
        SplitPanel->BevelInner = TPanelBevel::bvLowered;
        Place(SplitPanel, 0, top + U + 1, cw, std::min(2, std::max(0, A - U - 1)));
        if (driveBars_[1] != nullptr)
            driveBars_[1]->SetBounds(0, top + U + 3, cw, bar2);
        Place(LeftPanel, 0, top, cw, U);
        Place(RightPanel, 0, bottomTop - D, cw, D);
    }
    LeftPanelResize();
    RightPanelResize();

    // 8. Headers and rows.
    if (Shown()) {
        PanelFormWidth = Width();
        LayoutPanelHeader(::LeftPanel);
        LayoutPanelHeader(::RightPanel);
        KeepDrawnStops();
        MeasureListRows();
    }
    if (QuickViewOpen())
        PlaceQuickView();
    if (Shown() && Caption() != CaptionText)
        SetCaption(CaptionText);
}

void TKORVANE::LeftPanelResize() { PanelResize(1); }
void TKORVANE::RightPanelResize() { PanelResize(0); }

void TKORVANE::PanelResize(int side)
{
    if (placing_)
        return;
    TMyPanel* panel = PanelOf(side);
    const int w = panel->Width(), h = panel->Height();
    const bool flat = LayoutFlags.InterfaceFlat != 0;
    const bool combo = LayoutFlags.DriveCombo != 0;
    const int C = DriveListHeight();
    const int P = PanelFontHeight + 2;

    // 1. Parent button at the right edge, root button left of it.
    TMySpeedButton* parent = ParentOf(side);
    TMySpeedButton* root = RootOf(side);
    const int buttonTop = combo ? 1 : 0;
    Place(parent, std::max(0, w - parent->Width()), buttonTop, parent->Width(), parent->Height());
    Place(root, std::max(0, parent->Left() - root->Width() - (flat ? 2 : 0)), buttonTop, root->Width(),
          root->Height());

    // 2. Drive list width: scroll bar, "[-w-]" and a margin.
    TMyComboBox* drives = DrivesOf(side);
    const int driveWidth = DriveListWidth(drives);
    Place(drives, drives->Left(), drives->Top(), std::min(driveWidth, std::max(0, root->Left() - 2)),
          drives->Height());

    // 3. Information line between the drive list and the buttons; it never reaches under the
    //    root button.
    const int infoLeft = drives->Width() + 2;
    const int infoWidth = std::min(w - drives->Width() - root->Width() - parent->Width() - 3,
                                   root->Left() - infoLeft);
    Place(InfoOf(side), infoLeft, 1, infoWidth, InfoOf(side)->Height());

    // 4. Path bar, and the history and hotlist buttons in the buttons' columns.
    TMyPanel* path = PathOf(side);
    if (historyButtons_[side] != nullptr) {
        Place(path, 0, path->Top(), root->Left(), path->Height());
        Place(hotlistButtons_[side], root->Left(), path->Top(), root->Width(), path->Height());
        Place(historyButtons_[side], parent->Left(), path->Top(), parent->Width(), path->Height());
    } else {
        Place(path, 0, path->Top(), w - 1, path->Height());
    }

    // 5. Header and status line.
    THeaderClick* header = HeaderOf(side);
    Place(header, 1, header->Top(), w - 2, header->Height());
    TMyPanel* size = SizeOf(side);
    const int statusHeight = LayoutFlags.StatusBar ? P : 0;
    Place(size, 1, std::max(0, h - P), w - 2, statusHeight);

    // 6. The list between the header and the status line; hidden while the panel is narrower
    //    than 5 pixels.
    TMyListBox* list = ListOf(side);
    list->SetVisible(w >= 5);
    const int listTop = header->Top() + header->Height();
    const int listBottom = std::max(listTop, h - statusHeight - 2);
    const int listWidth = side == 1 ? std::max(w, 5) - 2 : std::max(w, 5) - 1;
    Place(list, side == 1 ? 1 : 0, listTop, std::min(listWidth, std::max(0, w - (side == 1 ? 1 : 0))),
          listBottom - listTop);
    (void)C;
}

void TKORVANE::BottomPanelResize()
{
    const int w = BottomPanel->Width();
    Place(CurDir, 0, CurDir->Top(), w / 3 - 2, CurDir->Height());
    Place(CmdLine, w / 3 + 2, CmdLine->Top(), w - w / 3 - 3, CmdLine->Height());
    const int p = (w - 2) / 7;
    for (int i = 0; i < 6; ++i)
        Place(keyButtons_[static_cast<size_t>(i)], p * i + 1, keyButtons_[0]->Top(), p - 2,
              keyButtons_[0]->Height());
    Place(idbExit, 6 * p + 1, keyButtons_[0]->Top(), w - 6 * p - 2, keyButtons_[0]->Height());
}

void TKORVANE::SetDivider(int v)
{
    divider_ = std::clamp(v, 0, 1000);
    if (VerticalArrangement) {
        FormResize();
    } else {
        // The divider's left edge is the left panel's width; at 0 and 1000 the 3-pixel divider
        // still stays inside the window.
        const int cw = ClientWidth();
        const int x = std::clamp(divider_ * cw / 1000 - 2, 0, std::max(0, cw - 3));
        const int top = LeftPanel->Top(), height = LeftPanel->Height();
        Place(SplitPanel, x, top, 3, height);
        Place(LeftPanel, 0, top, x, height);
        Place(RightPanel, x + 3, top, cw - x - 3, height);
        LeftPanelResize();
        RightPanelResize();
    }
    if (QuickViewOpen())
        PlaceQuickView();
    for (int side : {1, 0})
        if (PanelState[side].ViewMode == vmBrief)
            LayoutPanelHeader(side);
    Invalidate();
}

void TKORVANE::UpdateDivider()
{
    int wanted = Divider;
    // The quick-view divider is kept for a pane over the right panel; over the left one it mirrors.
    if (QuickViewOpen())
        wanted = QuickViewCovers(::RightPanel) ? DividerQuickView : 1000 - DividerQuickView;
    if (wanted != divider_)
        SetDivider(wanted);
}

void TKORVANE::PlaceQuickView() { PlaceQuickViewPane(*this); }

void TKORVANE::HeaderSizing(int side, int section, int width)
{
    (void)width;
    THeaderClick* header = HeaderOf(side);
    int x = header->Left() - 2;
    for (int i = 0; i <= section && i < header->SectionCount(); ++i)
        x += header->SectionWidth(i);
    sizingLineX_ = x;
    ListOf(side)->Invalidate();
}

void TKORVANE::HeaderSized(int side)
{
    THeaderClick* header = HeaderOf(side);
    if (header->SectionCount() < 4)
        return;
    auto S = [header](int i) { return header->SectionWidth(i); };
    const int E = CharUnitsToPixels(28);
    if (ColumnStops.e != -1)
        ColumnStops.e = S(0) - 2;
    ColumnStops.t[1] = S(0) + S(1) + E;
    ColumnStops.t[2] = S(2) + ColumnStops.t[1] - E;
    ColumnStops.t[3] = S(3) + ColumnStops.t[2];
    PublishPanelMetrics();
    const int other = 1 - side;
    if (PanelState[other].ViewMode != vmBrief) {
        THeaderClick* o = HeaderOf(other);
        for (int i = 0; i < 4 && i < o->SectionCount(); ++i)
            o->SetSectionWidth(i, S(i));
    }
    sizingLineX_ = -1;
    LeftList->Invalidate();
    RightList->Invalidate();
    ColumnWidthsChanged = 1;
}

void TKORVANE::CmdLineChange()
{
    if (LayoutFlags.CmdLine)
        return;
    const bool wanted = !CmdLine->Text().empty() || CmdLine->Focused();
    if (wanted != CmdLineVisible) {
        ArrangeControls();
        FormResize();
    }
}
