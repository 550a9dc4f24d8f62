// The flat speed button and its shared hover timer.
#include "foundation/myspeed.h"

#include <QWidget>

#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/timers.h"

TMySpeedButton* HotSpeedButton = nullptr;
UINT_PTR SpeedButtonHoverTimer = 0;

namespace {

// Hovering is polled every 50 ms by one timer. The test for 0 keeps repeated mouse moves from
// starting a second timer whose id would be lost.
void StartHoverTimer()
{
    if (SpeedButtonHoverTimer == 0)
        SpeedButtonHoverTimer = SetTimer(0, 0, 50, &SpeedButtonTimerProc);
}

void StopHoverTimer()
{
    if (SpeedButtonHoverTimer != 0)
        KillTimer(0, SpeedButtonHoverTimer);
    SpeedButtonHoverTimer = 0;
}

}  // namespace

void SpeedButtonTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (HotSpeedButton != nullptr && !HotSpeedButton->IsMouseOver()) {
        HotSpeedButton->Invalidate();
        HotSpeedButton = nullptr;
        StopHoverTimer();
    }
}

TMySpeedButton::~TMySpeedButton()
{
    // Without this the timer procedure could call into a freed button through HotSpeedButton.
    ForgetHover();
}

void TMySpeedButton::ForgetHover()
{
    if (HotSpeedButton == this)
        HotSpeedButton = nullptr;
    StopHoverTimer();
}

void TMySpeedButton::SetFlatButton(bool v)
{
    flatButton_ = v;
    if (Visible())
        Repaint();
}

bool TMySpeedButton::IsMouseOver() const
{
    POINT p{};
    GetCursorPos(&p);
    const QPoint q = Widget()->mapFromGlobal(QPoint(p.x, p.y));
    return q.x() >= 0 && q.y() >= 0 && q.x() < Width() && q.y() < Height();
}

void TMySpeedButton::Paint()
{
    TSpeedButton::Paint();
    // HotTrack sets this flag for one paint. During a drag the left mouse button is down, so the
    // test further on would cover the frame even with the mouse over the button.
    if (standardOnly_) {
        standardOnly_ = false;
        return;
    }
    if (!flatButton_ || !IsUp())
        return;
    const bool over = IsMouseOver();
    // A button painted under a resting mouse gets no MouseMove, so the paint itself makes it the
    // hot one.
    if (SpeedButtonHoverTimer == 0 && over) {
        StartHoverTimer();
        HotSpeedButton = this;
    }
    if (!over || GetKeyState(VK_LBUTTON) < 0) {
        // Hide the frame under the button face.
        TCanvas& c = Canvas();
        // A clear pen leaves the four edge strips to the brush, without outlines. The pen style is
        // put back afterwards, the brush is not.
        const TPenStyle keep = c.Pen.Style;
        c.Pen.Style = TPenStyle::psClear;
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = clBtnFace;
        const int w = Width(), h = Height();
        c.Rectangle(0, h - 2, w + 1, h + 1);
        c.Rectangle(w - 2, 0, w + 1, h + 1);
        c.Rectangle(0, 0, w + 1, 2);
        c.Rectangle(0, 0, 2, h + 1);
        c.Pen.Style = keep;
    }
}

void TMySpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TSpeedButton::MouseMove(shift, x, y);
    if (!flatButton_ || !IsUp())
        return;
    // Both buttons repaint on a change of the hot one: this one to show its frame, the previous
    // one to cover its own.
    if (HotSpeedButton != this) {
        Repaint();
        if (HotSpeedButton != nullptr)
            HotSpeedButton->Repaint();
    }
    if (IsMouseOver())
        StartHoverTimer();
    HotSpeedButton = this;
}

void TMySpeedButton::HotTrack()
{
    if (!flatButton_ || !IsUp())
        return;
    if (HotSpeedButton != this) {
        standardOnly_ = true;
        Repaint();
        if (HotSpeedButton != nullptr)
            HotSpeedButton->Repaint();
    }
    StartHoverTimer();
    HotSpeedButton = this;
}
