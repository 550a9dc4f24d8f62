// The flat speed button: with FlatButton on, its raised frame shows only while the mouse is over
// it; one hover timer for the whole program notices when the mouse has left.
#pragma once

#include "platform/vcl/extctrls.h"

class TMySpeedButton : public TSpeedButton {
public:
    explicit TMySpeedButton(TComponent* owner) : TSpeedButton(owner) {}
    ~TMySpeedButton() override;
    bool FlatButton() const { return flatButton_; }
    void SetFlatButton(bool v);
    // Draws the button raised as if the mouse were over it (a drag over the drive bar).
    void HotTrack();
    bool IsMouseOver() const;
    // Lets go of the shared hover state: no longer the hot button, the hover timer stopped. For a
    // button about to be replaced or freed.
    void ForgetHover();
    // "Up": neither disabled, nor pressed, nor held down in a group.
    bool IsUp() const { return State() == TButtonState::bsUp; }

protected:
    void Paint() override;
    void MouseMove(TShiftState shift, int x, int y) override;

private:
    bool flatButton_ = false;
    bool standardOnly_ = false;   // the next paint is the standard painting alone
};

// The button drawn raised now, and the shared hover timer (0 while none runs).
extern TMySpeedButton* HotSpeedButton;
extern UINT_PTR SpeedButtonHoverTimer;
void SpeedButtonTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
