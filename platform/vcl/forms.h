// The class library's forms, the application object and the screen.
//
// A form is a top-level window: Left/Top/Width/Height are its frame, ClientWidth/ClientHeight its
// inside, with a fixed frame of FormFrameX pixels on each side and FormCaptionY for the caption
// bar, so that the program's placement arithmetic gives the same results on every desktop.
#pragma once

class QObject;

#include <string>
#include <vector>

#include <functional>

#include "platform/vcl/controls.h"

struct MSG;

class TButton;

constexpr int FormFrameX = 4;
constexpr int FormCaptionY = 23;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum class TPosition { poDesigned, poDefault, poScreenCenter };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
              mrYes = 6, mrNo = 7;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const char* WindowClassName() const override { return "TForm"; }

    int ModalResult = 0;
    bool KeyPreview = false;
    // Whether the form's design is scaled to its font and its texts get their room when it shows
    // (a dialog); a window that lays itself out for its fonts turns it off.
    bool LayoutFollowsFont = true;
    TPosition Position = TPosition::poDesigned;
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnResize;
    TNotifyEvent OnPaint;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // The caption is the window title.
    void SetCaption(const std::string& text) override;
    void SetBounds(int left, int top, int width, int height) override;
    int Width() const override { return ClientWidth() + 2 * FormFrameX; }
    int Height() const override { return ClientHeight() + FormCaptionY + FormFrameX; }
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    void SetVisible(bool visible) override;

    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* c);
    void NoteActiveControl(TWinControl* c) { activeControl_ = c; }
    // The default and cancel buttons that Enter and Esc click.
    void SetDefaultButton(TButton* b) { defaultButton_ = b; }
    void SetCancelButton(TButton* b) { cancelButton_ = b; }
    TButton* DefaultButton() const { return defaultButton_; }
    TButton* CancelButton() const { return cancelButton_; }

    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);

    void Show();
    void Close();
    virtual bool CloseQuery();
    // Release: the form is freed once the messages queued now are handled.
    void Release();
    void BringToFront();
    bool Active() const;

    // Ends the construction of a form made in code, as loading it from its resource ends:
    // every component's Loaded, then OnCreate.
    void FinishCreate();

    // Tab that no control wanted moves the focus to the next control that takes the tab
    // (Shift+Tab: the previous). Enter and Esc that no control wanted: the focused button, the
    // default button, the cancel button. True when the form took the key.
    bool DialogKey(TWinControl* from, WORD key, TShiftState shift);

    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    bool QtEvent(QEvent* event) override;
    bool SelfPainted() const override { return static_cast<bool>(OnPaint); }
    // Sets the frame's buttons from the border icons and the system menu.
    void ApplyWindowFlags();

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void PlaceOverOwner();
    void KeepOnScreen();
    void KeepShownOnScreen();
    bool FollowsFont() const;
    void LayOutForFont();
    virtual void DoShow();
    virtual void DoHide();

private:
    void RestoreFocus();
    void FocusFirstControl();
    void PassOnActivation();
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TWinControl* activeControl_ = nullptr;
    TButton* defaultButton_ = nullptr;
    TButton* cancelButton_ = nullptr;
    bool scaledToFont_ = false;
};

// ---- the application ----

class TApplication : public TComponent {
public:
    TApplication();
    // Makes the Qt application when there is none: the classic Windows style and a sans font of
    // 8 points, as the program's forms were designed with.
    void Initialize(int& argc, char** argv);

    TForm* MainForm = nullptr;
    std::string Title = "Korvane";
    // The help file the program's help calls open.
    std::string HelpFile;
    // WinHelp on HelpFile, the box of a fault owned by the active form (else the main form);
    // false when no help file is set (nothing shown) or when it cannot be shown.
    bool HelpCommand(UINT command, DWORD data);
    // The help file at a topic (HELP_CONTEXT).
    bool HelpContext(LONG context);
    // Called first by every help call with its command and data, as the class library's OnHelp:
    // the answer is the call's when it clears callHelp, else the help file is shown as well.
    std::function<bool(UINT command, DWORD data, bool& callHelp)> OnHelp;
    // The program as a whole became active or inactive, or was minimised or restored
    // (HookActivationEvents connects them to the desktop's notices).
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    void HookActivationEvents();
    // Sends the main form WM_DEVICECHANGE when the mount table changes.
    void WatchMountTable(QObject* app);
    bool Terminated() const;
    void Terminate();
    // Handles the pending events and posted messages, without waiting.
    void ProcessMessages();
    // Waits for at least one event and handles it.
    void HandleMessage();
    // The main loop: until the main form closes or the application terminates.
    void Run();
    // The main form's window handle, or 0 without a main form.
    HWND MainHandle() const;

private:
    bool terminated_ = false;
};

extern TApplication* Application;

class TScreen {
public:
    // The screen's pixels per inch; 96 unless a test plays another screen.
    int PixelsPerInch = 96;
    int Width() const;
    int Height() const;
    // The forms in the order they were made.
    int FormCount() const { return static_cast<int>(forms.size()); }
    TForm* Forms(int i) const { return forms.at(static_cast<size_t>(i)); }
    TForm* ActiveForm() const;
    std::vector<TForm*> forms;
};

extern TScreen* Screen;


namespace vcl {

// Moves a top-level window so that its title bar lies on the screen's work area, and its whole
// frame where it fits there (the frame reckoned around the client area with at least the forms'
// frame metrics). A maximised, minimised or full-screen window stays.
void KeepTitleBarOnWorkArea(QWidget& window);
// From now on every window with a title bar is kept so as it is shown (TApplication::Initialize
// installs the watch).
void InstallTitleBarKeeper();

}  // namespace vcl
