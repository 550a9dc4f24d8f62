// The button bar under the main menu: the entries of one bar file as square icon buttons and
// narrow separators in one strip, wrapped into a second row when the window is too narrow. The
// strip is drawn once into one picture (cached beside the bar file) and copied on every paint.
// A click runs the entry: an internal command, a sub-bar, or a user command (argv, no shell).
// The context menu, the clipboard and drops change entries where they stand.
#pragma once

#include <QImage>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/vcl/stdctrls.h"
#include "platform/win16/gdi.h"

class QPainter;
struct CommandEntry;

// The bar's window is an owner-drawn "BUTTON": the main window hands its WM_DRAWITEM back to
// DrawButtonBar, which copies the strip's bitmap into the given context.
class TButtonBar : public TButtonControl {
public:
    // The bar of barFile at left/top across width; buttonSize is the square button's edge.
    TButtonBar(TWinControl& owner, int left, int top, int width, int buttonSize, const char* cacheFile,
               const char* barFile, const char* commandListFile, bool flatIcons, bool smallIcons);
    ~TButtonBar() override;
    TButtonBar(const TButtonBar&) = delete;
    TButtonBar& operator=(const TButtonBar&) = delete;

    // Replaces the buttons by those of a bar file (nullptr: the main bar); force skips the cached
    // picture. False when the file has no buttons.
    bool LoadBar(const char* barFile, bool force);
    // One button row, or two when the buttons do not fit the width; sets and answers the height.
    int UpdateHeight();
    // Paints the bar into the owner-draw message's context (a focus-only action draws nothing).
    void DrawButtonBar(const DRAWITEMSTRUCT& item);

    // Button k (from 1) under a point: k, -k for a separator or an entry moved to row 2 when the
    // point is in row 1, -(count + 1) behind the last entry, -10000 left of the bar.
    int HitTest(int x, int y) const;
    // The bar x where the entry under the point begins, negated as HitTest.
    int ItemLeft(int x, int y) const;
    // The tooltip text of entry k: its menu text, else the caption of the menu item of its
    // command (or of its panel twin), else its command.
    std::string ButtonHint(int k, bool removeAccelerator) const;

    // Drops from the panels (client co-ordinates of the bar).
    int DropTargetAt(int x, int y);
    void DropOnButton(int x, int y);
    void AddButtonFromPanel(int x, int y);
    void ClearHighlight();

    // Entry changes where the bar stands; each writes the bar file in one replace, patches the
    // picture and rewrites the cache.
    bool InsertButton(int left, int index, const CommandEntry& entry, int number, bool keepEmpty);
    void DeleteButton(int x, int y);
    void UpdateButton(int x, int y, int oldWidth);
    bool CopyButtonToClipboard(int k);
    void PasteButton(int x, int y);
    // True when the bar file can NOT be written (and the user was told). The bar is the user's
    // copy from then on when it was the one shipped beside the program.
    bool CheckBarWritable();
    void TakeWritableBar();
    // Runs a context-menu command (100 run, 200 change, 300 delete, 350 cd, 400 cut, 500 copy,
    // 600 paste) for the entry at the stored click point.
    void RunMenuCommand(int id);

    // What the bar is now (tests and the editors).
    const std::string& BarFile() const { return barFile_; }
    int Count() const { return count_; }
    int ButtonSize() const { return size_; }
    int SeparatorWidth() const { return separator_; }
    int BarWidth() const { return barWidth_; }
    int WrapPosition() const { return wrap_; }
    int CommandNumber(int k) const { return k >= 1 && k <= count_ ? numbers_[static_cast<size_t>(k)] : 0; }
    const QImage& Picture() const { return picture_; }
    // Whether the last picture came from the cache file.
    bool PictureFromCache() const { return fromCache_; }
    // The tooltip timer's run: a test runs it at once instead of waiting for it.
    void TooltipTimer();

protected:
    void DrawItem(const DRAWITEMSTRUCT& item) override { DrawButtonBar(item); }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DblClick() override;

private:
    int EntryWidth(int k) const;
    int WidthOfNumber(int number) const { return number != 0 ? size_ : separator_; }
    void LoadCommandNumbers();
    int AlignBarWidth(int width) const;
    int SumOfWidths() const;
    void TakePicture(bool force);
    QImage RenderBar();
    void SetPicture(QImage picture);
    void DrawBarItem(HDC dc, int k, int right);
    void DrawButtonIcon(HDC dc, const std::string& reference, int right);
    QImage LoadButtonIcon(const std::string& file, int index) const;
    void DrawRowFill(QPainter& p, int left, int top, int right, int bottom) const;
    void DrawRaisedFrame(QPainter& p, int right, int top) const;
    void DrawPressedButton(HDC dc, HDC strip, int k);
    bool WriteBarCache();
    bool RunButtonAt(int x, int y, bool dropMode);
    void FocusActivePanel();
    void ShowContextMenu(int x, int y);
    // Where a new entry goes for a point: the bar x and the index; false when nowhere.
    bool InsertPosition(int x, int y, int& left, int& index) const;
    // Writes Buttoncount and every entry in one replace of the bar file; the entry numbered
    // keepEmptyAt keeps its empty texts (a pasted entry).
    bool WriteSection(const std::vector<CommandEntry>& entries, int keepEmptyAt);
    std::vector<CommandEntry> ReadEntries() const;
    void PatchPicture(int from, int removed, int added, int first, int last);
    void Changed();

    TWinControl& owner_;
    std::string barFile_, cacheFile_, commandListFile_;
    int size_ = 29;
    int separator_ = 9;
    int count_ = 0;
    std::vector<int> numbers_;   // from index 1
    int barWidth_ = 0;
    int wrap_ = 0;
    bool flat_ = true;
    bool small_ = true;
    QImage picture_;
    HBITMAP bitmap_ = 0;   // the strip as a GDI bitmap, copied on every paint
    bool fromCache_ = false;
    int pressed_ = -1;
    int hover_ = -1;
    bool leftDown_ = false;
    int mouseState_ = 0;
    int clickX_ = 0, clickY_ = 0;
    int tipIndex_ = -10000;
    bool tipShownRecently_ = false;
    int mouseX_ = -1, mouseY_ = -1;
    class QTimer* tipTimer_ = nullptr;
    class TToolTip* tip_ = nullptr;
    void HideTooltip();
};

// Whether the clipboard's text is a bar entry.
bool ClipboardHasBarText();
// The file an icon reference names: environment variables expanded, a relative name taken from
// the program folder (without changing the current folder).
std::string IconFilePath(const std::string& file);
