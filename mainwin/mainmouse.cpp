// TKORVANE: the divider drag and its ratio menu, the path bars, the history and hotlist buttons,
// the connection toolbar's controls and the connection log list.
#include <QFontMetrics>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/vcl/stdctrls.h"
#include "foundation/drivebar.h"
#include "mainwin/ftpbar.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "mainwin/hotlist.h"
#include "mainwin/inplaceedit.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"
#include "panels/drivelist.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "remote/ftpcmds.h"
#include "remote/ftpsession.h"

namespace {

// Turns mouse and control events of the main window into layout changes, timers and posted
// commands. A press on the divider sets dragging_, TrackSplitter then moves just the divider and
// keeps its ratio in divider_ in thousandths, and the release gives the panels their new sizes.
// Path bar clicks work with timers 2 and 10, so that a single click, a double click and a hold can
// be told apart. The log list is made by the first log message and is afterwards placed together
// with the connection toolbar.
constexpr int kMaxLogLines = 1000;

// Whether a line starts with a text, case ignored.
bool StartsWithNoCase(const std::string& line, size_t at, const std::string& prefix)
{
    // An empty prefix matches nothing, and the length test keeps the start offset inside the line.
    return !prefix.empty() && line.size() >= at + prefix.size() &&
           strncasecmp(line.c_str() + at, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// ---- the divider ----

int TKORVANE::SnapDivider(int perMille)
{
    // The ranges are half open: 124 gives 0, 125 gives 250, 375 gives 500, 625 gives 750 and 825
    // gives 1000.
    if (perMille < 125)
        return 0;
    if (perMille < 375)
        return 250;
    if (perMille < 625)
        return 500;
    if (perMille < 825)
        return 750;
    return 1000;
}

std::string TKORVANE::DividerTipText(int perMille)
{
    // The ratio is in thousandths, so the last digit becomes the decimal: 505 gives "50.5 %" and
    // 1000 gives "100.0 %".
    char text[32];
    std::snprintf(text, sizeof text, "%li.%li %%", static_cast<long>(perMille / 10),
                  static_cast<long>(perMille % 10));
    return text;
}

void TKORVANE::SplitPanelMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button != TMouseButton::mbLeft)
        return;
    // Set before TrackSplitter runs; later moves are ignored unless this flag is on.
    dragging_ = true;
    SplitPanel->SetColor(clBlack);
    SplitPanel->BevelInner = TPanelBevel::bvNone;
    if (!VerticalArrangement)
        SplitPanel->SetHeight(LeftPanel->Height());
    // Lives for one drag; SplitPanelMouseUp deletes it.
    splitTip_ = new TToolTip(this);
    // Called at once so that the tip shows the ratio before the mouse has moved.
    TrackSplitter(x, y, shift);
}

void TKORVANE::SplitPanelMouseMove(TShiftState shift, int x, int y)
{
    if (dragging_)
        TrackSplitter(x, y, shift);
}

// The point is relative to the divider, which itself moves during the drag, so its Left or Top is
// added before the position is worked out. The panels keep their sizes until the button is
// released.
void TKORVANE::TrackSplitter(int x, int y, TShiftState shift)
{
    const int cw = ClientWidth();
    int avail = 0, pos = 0, perMille = 0;
    if (VerticalArrangement) {
        // The room runs from the top of the left panel to the bottom of the right one, less 4
        // pixels and the second drive bar, which lies between the panels.
        avail = RightPanel->Top() + RightPanel->Height() - LeftPanel->Top() - 4;
        if (DriveBar(1) != nullptr)
            avail -= DriveBar(1)->Height();
        // Without room there is nothing to drag.
        if (avail <= 0)
            return;
        pos = std::clamp(y + SplitPanel->Top() - LeftPanel->Top(), 0, avail);
        perMille = MulDiv(1000, pos, avail);
    } else {
        // A smaller width would give clamp an upper limit below its lower one, or divide by zero
        // in MulDiv.
        if (cw <= 2)
            return;
        pos = std::clamp(x + SplitPanel->Left(), 0, cw - 2);
        // The 2 added here balances the limit of cw - 2, so the right end gives exactly 1000. With
        // a width of 802, position 399 gives 401 * 1000 / 802 = 500.
        perMille = MulDiv(1000, pos + 2, cw);
    }
    perMille = std::clamp(perMille, 0, 1000);
    // With Ctrl or Shift the ratio jumps to a quarter step and the position is worked out again
    // from it: at a width of 800, 430 becomes 500 and the divider goes to 400.
    if ((shift & (ssCtrl | ssShift)) != 0) {
        perMille = SnapDivider(perMille);
        pos = VerticalArrangement ? perMille * avail / 1000 : perMille * cw / 1000;
    }
    divider_ = perMille;
    // A ratio snapped to 1000 gives a position equal to the full width, so side by side the
    // divider is held at cw - 3 to stay in the window.
    if (VerticalArrangement)
        SplitPanel->SetTop(LeftPanel->Top() + pos);
    else
        SplitPanel->SetLeft(std::min(pos, cw - 3 < 0 ? 0 : cw - 3));
    Invalidate();
    if (splitTip_ != nullptr) {
        // With the panels side by side the tip keeps 5 pixels from the divider's left edge and
        // follows the pointer in height alone.
        const TPoint p = SplitPanel->ClientToScreen(VerticalArrangement ? TPoint{x + 5, y + 5} : TPoint{5, y + 5});
        splitTip_->ShowTip(0, DividerTipText(perMille).c_str(), p.x, p.y);
        splitTip_->Update();
    }
}

void TKORVANE::SplitPanelMouseUp(TMouseButton button, TShiftState, int x, int y)
{
    // The button is not looked at here: the release of any button ends a running drag.
    if (dragging_) {
        SplitPanel->SetColor(clBtnFace);
        const int cw = ClientWidth();
        if (VerticalArrangement) {
            SplitPanel->BevelInner = TPanelBevel::bvLowered;
            LeftPanel->SetHeight(std::max(0, SplitPanel->Top() - LeftPanel->Top() - 1));
            int h2 = 0;
            // The second drive bar goes directly under the divider and pushes the right panel down
            // by its height; without the bar h2 stays 0.
            if (DriveBar(1) != nullptr) {
                DriveBar(1)->SetTop(SplitPanel->Top() + 2);
                h2 = DriveBar(1)->Height();
            }
            // With the divider at 300, a bar of 24 and the bottom panel at 700, the right panel
            // starts at 327 and is 373 high.
            RightPanel->SetBounds(RightPanel->Left(), SplitPanel->Top() + h2 + 3, cw,
                                  std::max(0, BottomPanel->Top() - SplitPanel->Top() - h2 - 3));
        } else {
            LeftPanel->SetWidth(std::max(0, SplitPanel->Left()));
            RightPanel->SetBounds(SplitPanel->Left() + 3, RightPanel->Top(),
                                  std::max(0, cw - SplitPanel->Left() - 3), RightPanel->Height());
        }
        // The resize steps come after both panels have their bounds, and the quick view is placed
        // after them.
        LeftPanelResize();
        RightPanelResize();
        PlaceQuickView();
        for (int side : {1, 0})
            if (PanelState[side].ViewMode == vmBrief)
                LayoutPanelHeader(side);
        Invalidate();
        delete splitTip_;
        // Cleared because TrackSplitter tests this pointer before it uses the tip.
        splitTip_ = nullptr;
    } else if (button == TMouseButton::mbRight) {
        // A right click without a drag; the chosen ratio comes back as a command id in
        // HandleCommandMessage.
        ShowSplitRatioMenu(SplitPanel->Handle(), x, y);
    }
    dragging_ = false;
}

// ---- controls under a drop ----

namespace {

// The point in the control's client co-ordinates when the control is shown and holds it.
bool Holds(const TControl* control, POINT screen, TPoint& client)
{
    // A null or hidden control never holds the point, so callers may pass bars that do not exist.
    if (control == nullptr || !control->Showing())
        return false;
    client = control->ScreenToClient(TPoint{screen.x, screen.y});
    // Right and bottom edges are outside: a control 100 wide takes x from 0 to 99.
    return client.x >= 0 && client.y >= 0 && client.x < control->Width() && client.y < control->Height();
}

}  // namespace

TMainFormHit TKORVANE::DropSpotAt(POINT screen)
{
    TMainFormHit hit;
    TPoint at;
    // Tested in this order before the drive bars and drive boxes; the first control that holds the
    // point wins.
    const struct {
        const TControl* control;
        TMainFormSpot spot;
    } fixed[] = {{idbDelete, TMainFormSpot::DeleteButton}, {idbList, TMainFormSpot::ViewButton},
                 {idbEdit, TMainFormSpot::EditButton},     {CmdLine, TMainFormSpot::CommandLine},
                 {ButtonBar(), TMainFormSpot::ButtonBar}};
    for (const auto& f : fixed)
        if (Holds(f.control, screen, at)) {
            hit.Spot = f.spot;
            return hit;
        }
    for (int i : {0, 1})
        if (Holds(DriveBar(i), screen, at)) {
            hit.Spot = TMainFormSpot::DriveBar;
            // The spot is the same for both bars; what is told is the letter under the point, not
            // which bar it was.
            hit.DriveLetter = DriveBar(i)->DriveAtPoint(at.x, at.y);
            return hit;
        }
    for (int side : {1, 0})
        if (Holds(DrivesOf(side), screen, at)) {
            hit.Spot = TMainFormSpot::DriveCombo;
            hit.Side = static_cast<PanelSide>(side);
            return hit;
        }
    // No control matched: the hit goes back as it was constructed.
    return hit;
}

// ---- path bars ----

void TKORVANE::PathClick(int side, TObject* sender)
{
    // The tests go from the outside in: the quick view may take the click, then an inactive side
    // is just activated, then the focus returns to the list. Not until then can a click reach the
    // path editing below.
    if (FocusQuickViewOver(*this, static_cast<PanelSide>(side)))
        return;
    if (side != ActivePanel) {
        ActivatePanel(side);
        ListOf(side)->SetFocus();
        return;
    }
    // With the quick view over the other side, a click on this side's bar first brings the
    // focus back to its list.
    if (QuickViewOpen() && !ListOf(side)->Focused()) {
        ListOf(side)->SetFocus();
        return;
    }
    // The size text shares this handler for activation and focus, but starts no editing.
    if (sender == SizeOf(side))
        return;
    // With Shift or setting 2 the editing call is made at once, without the timer.
    if (kvwin::KeyHeld(VK_SHIFT) || InplaceRenamePath == 2) {
        PathBarClick(*this, static_cast<PanelSide>(side), PathOf(side), PathOf(side)->Left() + PanelOf(side)->Left() + 2);
        return;
    }
    // A second click while timer 2 runs cancels it. Otherwise it is started for 600 ms, unless the
    // window was activated within the last 300 ms, so that the click that brought the window up
    // does not start it too.
    if (TimerRunning(2)) {
        KillTimer(Handle(), 2);
        SetTimerRunning(2, false);
    } else if (InplaceRenamePath != 0 &&
               std::abs(static_cast<LONG>(GetTickCount() - LastActivationTime)) > 300) {
        timer2Target_ = 1;
        SetTimerRunning(2, SetTimer(Handle(), 2, 600, nullptr) != 0);
    }
}

void TKORVANE::PathMouseDown(TObject* sender, TMouseButton button, int x, int y)
{
    if (button != TMouseButton::mbRight)
        return;
    // Side 1 is the left panel and 0 the right one, as in the side loops here.
    pathHoldSide_ = sender == LeftPath ? 1 : 0;
    const TPoint p = PathOf(pathHoldSide_)->ClientToScreen(TPoint{x, y});
    // Kept in screen co-ordinates, because the press is long over when the timer fires.
    pathHoldPoint_ = {p.x, p.y};
    // A timer still running is stopped first, so the 500 ms count from the latest press.
    if (TimerRunning(10))
        KillTimer(Handle(), 10);
    SetTimerRunning(10, true);
    SetTimer(Handle(), 10, 500, nullptr);
}

void TKORVANE::PathDblClick()
{
    // The first click of the pair may have started timer 2; it is stopped so that the single
    // click's action does not follow the double click.
    if (TimerRunning(2)) {
        KillTimer(Handle(), 2);
        SetTimerRunning(2, false);
    }
    // Posted, so the command runs through WndProc after this handler has returned.
    PostMessage(Handle(), WM_EXECCOMMAND, 526, 1);
}

void TKORVANE::HistoryHotlistButtonClick(TObject* sender)
{
    // One handler serves the buttons of both sides, and the sender tells which was pressed. The
    // hotlist command gets 3 for the left side and 2 for the right.
    for (int side : {1, 0}) {
        if (sender == hotlistButtons_[side]) {
            PostMessage(Handle(), WM_EXECCOMMAND, 526, side == 1 ? 3 : 2);
            return;
        }
        if (sender == historyButtons_[side]) {
            // Just under the button.
            const TMySpeedButton* b = historyButtons_[side];
            const TPoint at = b->ClientToScreen(TPoint{0, b->Height()});
            ShowDirHistoryMenu(Handle(), static_cast<PanelSide>(side), at.x, at.y);
            return;
        }
    }
}

// ---- the connection toolbar ----

void TKORVANE::FtpTransferModeBoxChange()
{
    if (FtpToolbar.modeBox == nullptr)
        return;
    // The box's order fixes the meaning: item 0 is 'X', 1 is 'I' and 2 is 'A'. Any other index,
    // such as no selection, leaves the mode as it was.
    switch (FtpToolbar.modeBox->ItemIndex()) {
    case 0:
        FtpTransferMode = 'X';
        ChooseAsciiExtensions(Handle());
        break;
    case 1: FtpTransferMode = 'I'; break;
    case 2: FtpTransferMode = 'A'; break;
    default: break;
    }
}

void TKORVANE::FtpTransferModeBoxKeyDown(WORD& key)
{
    if (key != VK_RETURN)
        return;
    // Return applies the shown item again even if it has not changed, after the focus has gone
    // back to the list.
    ListOf(ActivePanel)->SetFocus();
    FtpTransferModeBoxChange();
}

void TKORVANE::DisconnectButtonClick()
{
    // Drops a click that arrives while an earlier one is still being worked on.
    if (disconnecting_)
        return;
    // When the mode box or the log has the focus, the panel's list takes it and command 552 is
    // posted, to run after this click is finished.
    if ((FtpToolbar.modeBox != nullptr && FtpToolbar.modeBox->Focused()) ||
        (logList_ != nullptr && logList_->Focused())) {
        ListOf(ActivePanel)->SetFocus();
        PostMessage(Handle(), WM_EXECCOMMAND, 552, 0);
        return;
    }
    disconnecting_ = true;
    DisconnectPanels(Handle());
    RemoveFtpToolbar();
    // Flag 4 alone reads no panel again; it rebuilds the drive bars and updates the quick view.
    RereadPanels(4, 0);
    disconnecting_ = false;
}

void TKORVANE::ConnectFtpToolbar()
{
    // This is the one test made: a toolbar that exists must also have its mode box and disconnect
    // button.
    if (FtpToolbar.bar == nullptr)
        return;
    FtpToolbar.modeBox->OnChange = [this](TObject*) { FtpTransferModeBoxChange(); };
    FtpToolbar.modeBox->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { FtpTransferModeBoxKeyDown(key); };
    FtpToolbar.disconnect->OnClick = [this](TObject*) { DisconnectButtonClick(); };
}

// The connection toolbar is made for the 8-point window font; a larger one gets its room: the
// labels and the button as wide as their texts, the box as high as its text, and two lines of
// the log beside them.
WORD TKORVANE::ArrangeFtpToolbar()
{
    // Heights come first, since the bar takes the tallest; then the controls are set from left to
    // right, starting where the one before ends.
    if (FtpToolbar.bar == nullptr)
        return 0;
    const TFont font = Font();
    const QFontMetrics metrics(font.ToQFont());
    // The accelerator marks are removed before measuring, so they add no width.
    const auto width = [&metrics](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(StripAccelChars(text)));
    };
    const int line = WindowFontHeight;
    TComboBox* box = FtpToolbar.modeBox;
    box->SetHeight(WindowComboHeight());
    if (logList_ != nullptr)
        logList_->SetHeight(std::max(30, 2 * line + 4));
    // A box 21 high and no log give 29; with a line height of 20 the log needs 44 and sets the
    // height.
    const int h = std::max({29, box->Height() + 8, logList_ != nullptr ? logList_->Height() : 0});
    if (FtpToolbar.bar->Height() != h)
        FtpToolbar.bar->SetHeight(h);
    FtpToolbar.caption->SetBounds(8, 0, std::max(24, width(FtpToolbar.caption->Caption()) + 4), line + 2);
    FtpToolbar.modeLabel->SetBounds(FtpToolbar.caption->Left() + FtpToolbar.caption->Width() + 16, 0,
                                    std::max(86, width(FtpToolbar.modeLabel->Caption()) + 4), line + 2);
    // Has to come before the box and the button get their bounds below, as both use the box's Top.
    for (TControl* c : std::initializer_list<TControl*>{FtpToolbar.caption, FtpToolbar.modeBox, FtpToolbar.modeLabel})
        c->SetTop((h - c->Height()) / 2);
    int widest = 0;
    for (int i = 0; i < box->ItemCount(); ++i)
        widest = std::max(widest, width(box->Item(i)));
    // With a widest item of 150 and a line height of 16 the box becomes 150 + 32 + 8 = 190 wide;
    // shorter items leave it at 177.
    box->SetBounds(FtpToolbar.modeLabel->Left() + FtpToolbar.modeLabel->Width() + 3, box->Top(),
                   std::max(177, widest + 2 * line + 8), box->Height());
    FtpToolbar.disconnect->SetBounds(box->Left() + box->Width() + 3, box->Top(),
                                     width(FtpToolbar.disconnect->Caption()) + 2 * line, box->Height());
    if (logList_ != nullptr) {
        const int left = FtpToolbar.disconnect->Left() + FtpToolbar.disconnect->Width() + 3;
        // The log takes what is left of the window's width, down to nothing in a narrow window.
        logList_->SetBounds(left, (h - logList_->Height()) / 2, std::max(0, ClientWidth() - left - 1), logList_->Height());
    }
    return 0;
}

std::vector<std::string> TKORVANE::LogLines() const
{
    // A copy, oldest line first; it is empty while no log list has been made.
    std::vector<std::string> lines;
    if (logList_ != nullptr)
        for (int i = 0; i < logList_->Count(); ++i)
            lines.push_back(logList_->Item(i));
    return lines;
}

LRESULT TKORVANE::WMFtpLogLine(WPARAM type, const char* text)
{
    // Made before the text is looked at, so even an empty message creates the list.
    if (logList_ == nullptr) {
        logList_ = new TListBox(this);
        logList_->SetParent(this);
        logList_->TabStop = false;   // like every control of the connection toolbar
        logList_->Hide();
        // Asking for the handle makes the window now, while the list is hidden and already has its
        // parent.
        logList_->Handle();
        logList_->OnClick = [this](TObject*) { FtpLogClick(); };
        FtpToolbar.logList = logList_;
    }
    if (text == nullptr || *text == '\0')
        return 0;
    // The text is copied and cut at 255 characters, so the sender's buffer is not needed
    // afterwards.
    std::string line(text, strnlen(text, 255));
    bool replace = false;
    const int count = logList_->Count();
    if (count > 0) {
        const std::string last = logList_->Item(count - 1);
        // A last line with a colon as its second character, like "1:...", is compared from its
        // third character on.
        const size_t at = last.size() > 1 && last[1] == ':' ? 2 : 0;
        for (WORD number : {WORD(1184), WORD(1188)}) {
            // The new line and the last one must both begin with the same word. Repeated messages
            // of that kind then replace each other instead of filling the list.
            const std::string word = LangStr(number);
            if (!word.empty() && line.compare(0, word.size(), word) == 0 && StartsWithNoCase(last, at, word))
                replace = true;
        }
    }
    // A replacement keeps the count; otherwise the oldest line makes way once 1000 are reached.
    if (replace)
        logList_->DeleteItem(count - 1);
    else if (count >= kMaxLogLines)
        logList_->DeleteItem(0);
    logList_->AddItem(line);
    // Scrolls so that the last two lines show: with 10 lines the top index is 8.
    logList_->Perform(LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, logList_->Count() - 2)), 0);
    // Of a run of lines that replace each other, just the first is passed to WriteFtpLog.
    if (!replace)
        WriteFtpLog(line, static_cast<std::int16_t>(type));
    return 0;
}

void TKORVANE::FtpLogClick() { ShowFtpLog(Handle(), LogLines()); }
