// The main form TKORVANE: two file panels side by side (or one above the other), each with a
// drive list, a drive information line, root and parent buttons, a path bar, a column header,
// the file list and a status line; under them the prompt, the command line and the function-key
// buttons; above them the optional button bar, drive bars and connection toolbar; and the main
// menu. The code is split by topic: creation (mainwin.cpp), layout (mainlayout.cpp), the mouse
// work around the panels (mainmouse.cpp), closing and the command line (mainclose.cpp), messages
// (mainmsgs.cpp), the built-in menu (mainmenu.cpp) and the bar services (mainbars.cpp).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/filelistbox.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/panelstate.h"
#include "foundation/myspeed.h"
#include "foundation/smallctl.h"
#include "foundation/mainport.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/win16/messages.h"

class TDrivePanel;
class TToolTip;
class TBevelLine;

// The per-mille dividers to return to without and with the quick view (0..1000).
extern int Divider;
extern int DividerQuickView;
// One panel above the other (command 305).
extern bool VerticalArrangement;
// The command line and its prompt are shown.
extern bool CmdLineVisible;
// Set once the close has begun; re-read requests are then dropped.
extern BYTE ClosingStarted;
extern BYTE PopupMenuActive;
extern DWORD LastActivationTime;
// The row height of the lists, kept by ComputeListItemHeight.
extern WORD ListItemHeight;
// The panel font's measures.
extern int PanelFontHeight;
extern int WindowFontHeight;
extern int WidthOfW83;

class TKORVANE : public TForm {
public:
    explicit TKORVANE(TComponent* owner);
    ~TKORVANE() override;
    const char* WindowClassName() const override { return "TKORVANE"; }

    // ---- the controls ----
    TMyPanel* LeftPanel;
    TMyPanel* RightPanel;
    TMyComboBox* LeftDrives;
    TMyComboBox* RightDrives;
    TMyPanel* LeftInfo;
    TMyPanel* RightInfo;
    TMySpeedButton* LeftRoot;
    TMySpeedButton* RightRoot;
    TMySpeedButton* LeftParent;
    TMySpeedButton* RightParent;
    TMyPanel* LeftPath;
    TMyPanel* RightPath;
    THeaderClick* LeftHeader;
    THeaderClick* RightHeader;
    TMyListBox* LeftList;
    TMyListBox* RightList;
    TMyPanel* LeftSize;
    TMyPanel* RightSize;
    TMyPanel* BottomPanel;
    TMyPanel* CurDir;
    TComboBox* CmdLine;
    TMySpeedButton* idbList;
    TMySpeedButton* idbEdit;
    TMySpeedButton* idbCopy;
    TMySpeedButton* idbRenmov;
    TMySpeedButton* idbMkdir;
    TMySpeedButton* idbDelete;
    TMySpeedButton* idbExit;
    TInEdit* W_InPlaceEdit;
    TPanel* SplitPanel;
    TMainMenu* MainMenu;

    // The per-side controls by side (1 left, 0 right).
    TMyPanel* PanelOf(int side) const { return side == 1 ? LeftPanel : RightPanel; }
    TMyListBox* ListOf(int side) const { return side == 1 ? LeftList : RightList; }
    THeaderClick* HeaderOf(int side) const { return side == 1 ? LeftHeader : RightHeader; }
    TMyPanel* PathOf(int side) const { return side == 1 ? LeftPath : RightPath; }
    TMyPanel* SizeOf(int side) const { return side == 1 ? LeftSize : RightSize; }
    TMyComboBox* DrivesOf(int side) const { return side == 1 ? LeftDrives : RightDrives; }
    TMyPanel* InfoOf(int side) const { return side == 1 ? LeftInfo : RightInfo; }
    TMySpeedButton* RootOf(int side) const { return side == 1 ? LeftRoot : RightRoot; }
    TMySpeedButton* ParentOf(int side) const { return side == 1 ? LeftParent : RightParent; }

    // ---- creation and placement ----
    void FormCreate();
    void FormShow();
    void ApplyFonts();
    WORD ComputeListItemHeight();
    void CNMeasureItem(MEASUREITEMSTRUCT& item);
    void SetVersionText();
    void SetHeaderCaptions();
    void SavePosition();
    bool MainWindowHook(MSG& message);
    void HideAppWindow();
    void ActivateFromApp();
    void SetFunctionKeyCaptions();

    // ---- layout ----
    void ArrangeControls();
    void FormResize();
    void LeftPanelResize();
    void RightPanelResize();
    void PanelResize(int side);
    void BottomPanelResize();
    void SetDivider(int perMille);
    void UpdateDivider();
    void PlaceQuickView();
    void HeaderSizing(int side, int section, int width);
    void HeaderSized(int side);
    void CmdLineChange();
    int CurrentDivider() const { return divider_; }
    // Where the client area begins: under the menu bar.
    int ClientTop() const;

    // ---- divider, path bars, connection bar ----
    void SplitPanelMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void SplitPanelMouseMove(TShiftState shift, int x, int y);
    void SplitPanelMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void TrackSplitter(int x, int y, TShiftState shift);
    // Which of the form's controls that take dropped entries lies under a screen point.
    TMainFormHit DropSpotAt(POINT screen);
    void PathClick(int side, TObject* sender);
    void PathMouseDown(TObject* sender, TMouseButton button, int x, int y);
    void PathDblClick();
    void HistoryHotlistButtonClick(TObject* sender);
    void FtpTransferModeBoxChange();
    void FtpTransferModeBoxKeyDown(WORD& key);
    void DisconnectButtonClick();
    WORD ArrangeFtpToolbar();
    // Hooks the connection toolbar's controls (made anew with each toolbar) to the form's handlers.
    void ConnectFtpToolbar();
    LRESULT WMFtpLogLine(WPARAM type, const char* text);
    void FtpLogClick();
    bool Dragging() const { return dragging_; }
    // The tooltip text of a divider position ("33.3 %").
    static std::string DividerTipText(int perMille);
    // The snapped value of a divider position while Ctrl or Shift is held.
    static int SnapDivider(int perMille);

    // ---- closing, command line, button bar, painting ----
    void FormCloseQuery(bool& canClose);
    void FormClose(TCloseAction& action);
    void CmdLineKeyDown(WORD& key, TShiftState shift);
    void CmdLineKeyPress(char32_t& key);
    void CmdLineDblClick();
    void ConfigureButtonBar();
    void SizePaint(TObject* sender, bool& selfDrawn);
    void BottomPanelPaint(bool& selfDrawn);
    void PanelPaint(TObject* sender, bool& selfDrawn);

    // ---- messages and commands ----
    void RereadPanels(WPARAM flags, LPARAM drive);
    void MenuDispatch(TObject* sender);
    void StartHandlerClick(TObject* sender);
    // The Start menu from [user] with the user keys (and its two Change items).
    void RebuildStartMenu();
    void ExecuteCommand(WORD command, LONG extra);
    void WndProc(TMessage& message) override;
    void RemoveUnavailableMenuItems(TMenuItem* menu);
    void BuildBuiltinMenu();
    TMenuItem* StartItem() const { return startItem_; }

    // ---- messages from the system and other programs ----
    void WMActivate(WPARAM state);
    void WMActivateApp(bool active);
    void BringBackOperationWindow();
    LRESULT WMCopyData(const COPYDATASTRUCT* data);
    void WMChangeDirs();
    void WMDeviceChange();
    void WMFontsChanged();
    void WMColorsChanged();
    void WMReloadMenu();
    void LoadMenuFromFile();
    // The menu the form shows: the menu file's, else the built-in one.
    TMainMenu* ActiveMenu() const { return loadedMenu_ != nullptr ? loadedMenu_ : MainMenu; }
    void WMLanguageChanged();
    void WMInitMenuPopup();
    void WMRereadKeepSel(WPARAM sides, LPARAM drive);
    void CloseDropDowns();
    void ApplyColors(bool reload);
    // The paths of the last change-directory request (left, right).
    const std::string& ChangeDirPath(int side) const { return changeDirPaths_[side & 1]; }

    // ---- keys ----
    void FormKeyDown(WORD& key, TShiftState shift);
    void FormKeyPress(char32_t& key);
    void FormKeyUp(WORD& key, TShiftState shift);
    void ListKeyUp(WORD& key);
    bool AppMessage(MSG& message);
    bool SearchListPrefix(int start, int count);
    void ColorPathBars(int side);
    void ActivatePanel(int side);
    // The clock of the type-ahead search (milliseconds; GetTickCount when empty).
    std::function<DWORD()> KeyClock;
    BYTE KeyHandled() const { return keyHandled_; }
    BYTE RangeSelecting() const { return rangeSelect_; }
    const std::string& TypePrefix() const { return typePrefix_; }

    // ---- bars and window position ----
    void MeasureListRows();
    int CreateButtonBar();
    void FreeButtonBar();
    void StoreMainWindowPosition(bool quickViewOpen, bool quickViewLeft, LONG packed);
    void ToggleLayoutFlag(BYTE& flag, const char* key);
    void ToggleLayoutCommand(WORD command);

    // State other parts read.
    std::string CaptionText;
    std::string VersionText;
    std::string BuildDateText;
    bool Shown() const { return shown_; }
    bool Maximised() const { return maximised_; }
    TDrivePanel* DriveBar(int i) const { return driveBars_[i]; }
    TWinControl* ButtonBar() const { return buttonBar_; }
    TMySpeedButton* HistoryButton(int side) const { return historyButtons_[side]; }
    TMySpeedButton* HotlistButton(int side) const { return hotlistButtons_[side]; }
    TCustomListBox* LogList() const { return logList_; }
    std::vector<std::string> LogLines() const;
    int VisibleRows(int side) const { return visibleRows_[side]; }
    // Timers that are running (ids 1 to 12).
    bool TimerRunning(int id) const { return id >= 0 && id < 16 && timersRunning_[id]; }
    void SetTimerRunning(int id, bool running) { timersRunning_[id] = running; }
    // What timer 2 edits when it runs out: 0 the cursor entry of the active list, 1 a path bar.
    int Timer2Target() const { return timer2Target_; }
    void SetTimer2Target(int target) { timer2Target_ = target; }

protected:
    void CreateParams(TCreateParams& params) override;

private:
    void CreateControls();
    void WireMainFormPort();
    void CreatePanelSide(int side);
    void WireEvents();
    void PlaceAtStart();
    void ReadTabStops();
    // Hands the panels the measures they draw with: column stops, font, picture size, width.
    void PublishPanelMetrics();
    void KeepDrawnStops();
    void AttachPanels();
    void RebuildDriveBars(WPARAM flags);
    void HandleCommandMessage(TMessage& message);
    void DrawItemMessage(TMessage& message);
    int DriveListHeight() const;
    // The height the system gives a combo box drawn in the window font (the drive boxes, the
    // connection toolbar's box): the font's height with the box's frame, never below the 8-point box.
    static int WindowComboHeight();
    void ApplyFlatLook();
    void FreeHistoryButtons();
    void MakeHistoryButtons(int height);

    bool ListFocused() const;
    bool CmdLineFocused() const;
    bool DriveListFocused() const;
    void KeyCommand(WORD& key, WORD command);
    void DropDriveList(int side);
    // The key table's command for the key, when the focus is where its row asks; the key is
    // then consumed.
    bool BuiltInKeyCommand(WORD& key, WORD modifiers);
    void PlainKey(WORD& key, TShiftState shift);
    void LeftRightKey(WORD& key, TShiftState shift);
    void CtrlKey(WORD& key, TShiftState shift);
    void ToggleRange(PanelSide side, int from, int to);
    bool ShiftPageSelect(WORD key);
    void ShiftArrowSelect(WORD key);

    bool recheckPending_ = false;
    HWND restoreFocus_ = 0;
    BYTE keyHandled_ = 0;
    BYTE rangeSelect_ = 0;
    std::string typePrefix_;
    DWORD typeTime_ = 0;
    std::array<TMySpeedButton*, 7> keyButtons_{};
    int divider_ = 500;
    RECT normalRect_{};
    bool maximised_ = false;
    bool placing_ = false;
    bool shown_ = false;
    bool rereadInProgress_ = false;
    bool dragging_ = false;
    bool disconnecting_ = false;
    TMenuItem* startItem_ = nullptr;
    TMenuItem* builtinStartItem_ = nullptr;
    TMainMenu* loadedMenu_ = nullptr;
    std::array<TDrivePanel*, 2> driveBars_{};
    TWinControl* buttonBar_ = nullptr;
    TPanel* buttonBarLine_ = nullptr;
    std::array<TMySpeedButton*, 2> historyButtons_{};
    std::array<TMySpeedButton*, 2> hotlistButtons_{};
    TToolTip* splitTip_ = nullptr;
    TCustomListBox* logList_ = nullptr;
    std::array<int, 2> visibleRows_{};
    bool timersRunning_[16] = {};
    int sizingLineX_ = -1;
    int pathHoldSide_ = 1;
    POINT pathHoldPoint_{};
    int timer2Target_ = 0;
    std::string changeDirPaths_[2];
    TFont listFont_;
};

// The main form of the running program (nullptr before it exists).
extern TKORVANE* Korvane;

// Makes the main form, shows it and makes it the application's main form; the program start
// calls it through its main-form hook.
HWND CreateKorvaneMainForm();
