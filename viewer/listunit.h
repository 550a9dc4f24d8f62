// The file viewer's window, "Lister": a pane that shows one file of a list at a time (its file
// window, layout, painting, scrolling, selection, copy and search), inside a window of its own with
// the viewer's menu, or, without a menu, laid over a file panel as the main window's quick view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "viewer/viewfile.h"
#include "viewer/viewlayout.h"
#include "viewer/viewlist.h"
#include "viewer/viewpicture.h"
#include "viewer/viewmedia.h"
#include "viewer/viewsearch.h"

class TLister;

// The viewer's own window: the menu bar over one pane.
class TListerForm : public TForm {
public:
    explicit TListerForm(TComponent* owner);
    const char* WindowClassName() const override { return "TLister"; }
    TLister* View = nullptr;
    TMainMenu* LISTER = nullptr;
    // The menu items by their names (nullptr for a name the menu does not have).
    TMenuItem* Item(const std::string& name) const;
    // Places the pane under the menu bar.
    void FormResize();
};

// The pane. For the viewer window it fills the form under the menu; for the quick view it is a
// child of the main window.
class TLister : public TCustomControl {
public:
    TLister(TComponent* owner, TListerForm* form);
    ~TLister() override;
    const char* WindowClassName() const override { return "TListerView"; }

    // ---- the list and loading ----
    // FormShow: start settings, font, the first file. False when nothing could be shown.
    bool FormShow(bool useStartSettings);
    bool ViewerLoadFile(bool advance);
    void FileNextFileClick();
    void FilePreviousClick();
    void FileOpenClick();
    // Quick view: another directory and list; release of the current file.
    void ShowQuickFile(const std::string& directory, const std::string& files);
    void CloseQuickFile();
    // Drops the temporary files of the list (close, the main window's release request).
    void ReleaseTemporaryFiles(bool notifyOwner);
    std::string Caption() const;

    // ---- modes and fonts ----
    void UpdateModeChecks();
    void ApplyModeChange(bool advance);
    void SetDisplayMode(WORD mode);
    void SetFontKind(int kind);
    void WraponoffClick();
    // After "Configure Lister": the settings, the line table and the font read again, the list
    // back at its start, the current file loaded again. False when there is nothing to show.
    bool RereadSettings();

    // ---- scrolling, selection, copy, search ----
    void VScroll(int code, int value);
    void HScroll(int code, int value);
    void Selectall1Click();
    void EditCopyastextClick();
    void EditFindClick(bool backwardPreset);
    void EditFindnextClick(bool shift, bool ctrl, bool keyF7);
    void MenuPercentClick();
    void ShowContextMenu(int x, int y);
    // HTML links: follow the one at a text position; scroll to an anchor of the page.
    void FollowLink(int index);
    void ScrollToAnchor(const std::string& name);
    // WM_SIZE: the screen's height and width, the maximum top and the horizontal range.
    void WMSize();

    // What the quick view and tests read.
    kvviewer::TViewerFile file;
    kvviewer::TViewerList list;
    kvviewer::ViewerLayout layout;
    std::int64_t top = 0;
    std::int64_t bottom = 0;
    std::int64_t maxTop = 0;
    std::int64_t selStart = 0;
    std::int64_t selEnd = 0;
    kvviewer::ViewerSearchState search;
    kvviewer::ViewerPicture picture;
    kvviewer::MediaState media;
    HWND owner = 0;
    int percent = 100;
    // The texts of the lines the last paint drew, top to bottom.
    std::vector<std::string> paintedLines;
    // A print job of this window runs: the window paints nothing meanwhile.
    bool printing = false;
    // The link tip shown now (empty: none).
    std::string linkTip;
    bool QuickView() const { return form_ == nullptr; }
    // The font the pane draws its text lines with.
    HFONT DrawFont() const { return drawFont_; }
    TListerForm* Form() const { return form_; }

    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;
    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;

private:
    void MeasureFont();
    void FreeFonts();
    void RefreshLastPage();
    void SetTop(std::int64_t newTop);
    void ResetView();
    // The box that says why the file could not be read, owned by boxOwner.
    void ShowFault(HWND boxOwner);
    void MoveToHit();
    void SearchMessage(WORD textNumber);
    std::int64_t PointPos(int x, int y, kvviewer::PointKind kind);
    int CellX(const std::u32string& cells, int count) const;
    kvviewer::CellWidthFn CellWidths() const;
    // The pieces every hex row of this paint is drawn in (none but for the variable font), and
    // the x of their character column.
    struct HexPieces {
        std::vector<kvviewer::CellPiece> pieces;
        int textX = 0;
    };
    HexPieces PaintedHexPieces() const;
    void DrawLine(HDC dc, int x0, int y, const std::u32string& cells, const HexPieces& hex) const;
    int OverlayX(const std::u32string& cells, int first, const HexPieces& hex) const;
    void UpdatePercentItem();
    void SetLineWidth();
    int ByteBefore(std::int64_t position);
    void UpdateVertScrollBox();
    void StepPanelCursor(bool down);
    void ShowLinkCursor(int x, int y);
    void LinkTipTimer();
    void HideLinkTip();

    TListerForm* form_;
    HFONT font_ = 0;
    HFONT drawFont_ = 0;   // the same face and size, drawing the layout's Unicode cells
    bool autoMode_ = true;
    bool autoFont_ = true;
    bool htmlAsText_ = true;
    bool wrap_ = true;
    int textWidth_ = 81;
    int binWidth_ = 75;
    bool selecting_ = false;
    std::int64_t anchor_ = 0;
    bool hexSearch_ = false;
    bool autoScrollPosted_ = false;
    int lastMouseX_ = 0;
    int lastMouseY_ = 0;
    DWORD linkColor_ = 0;          // [Lister] LinkColor, read when the window shows
    int lastLink_ = -1;            // the link under the mouse at the last tip check
    DWORD doubleClickTime_ = 0;    // clicks this close after a double-click are not links
    std::int64_t popupPos_ = -1;   // the text position the context menu was opened at
    // The percent item: held back while keys scroll (at most once a second) and while the mouse
    // scrolls by lines (timer 1); shown by the next paint once released.
    bool keyScrolling_ = false;
    bool holdPercent_ = false;
    bool percentTimer_ = false;
    DWORD lastPercentTime_ = 0;
};

// Opens a viewer window on a list of files; its window handle, 0 when it could not be made. A
// directory text starting with TAB marks the files as temporary copies, deleted when the window
// drops them.
HWND OpenViewer(HWND owner, const std::string& directory, const std::string& fileList, bool ignoreStartSettings);
// The pane of a viewer window's handle or of a pane's own handle (nullptr for none).
TLister* ListerOfWindow(HWND window);
// The quick-view pane in the main window; nullptr when it cannot be made.
TLister* CreateQuickView(HWND parent, const std::string& directory, const std::string& fileList);

// Closes every viewer window (their temporary files go); the unit's exit routine.
void CloseViewerWindows();
// The unit's start: the hand cursor over links, and the exit routine chained.
void InitListUnit();
