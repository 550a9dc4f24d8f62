/*
 * Draws a bar of command buttons and separators from an ini-style bar file, runs the button that
 * is clicked or dropped on, and edits entries in place. The entries are drawn once into a single
 * long strip, kept both as an image and as a bitmap and cached on disk; painting copies that strip
 * in one or two rows. Command numbers sit in a 1-based list that decides widths, hit testing and
 * drawing, so an edit writes the file first, then the list, then patches the strip and rewrites
 * the cache. Painting also sets the strip column where the second row begins, and the mouse code
 * relies on it. A press, a drop test or the context menu records the pressed entry, and running a
 * button needs that record to match the entry hit.
 */
#include "config/buttonbar.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/arcfront.h"
#include "config/barfile.h"
#include "config/onebuttondlg.h"
#include "foundation/cmdlist.h"
#include "foundation/commandentry.h"
#include "foundation/filelistbox.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/resample.h"
#include "foundation/settings.h"
#include "foundation/smallctl.h"
#include "foundation/startconfig.h"
#include "config/usercmd.h"
#include "panels/copymove.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/globalmem.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"
#include "platform/win16/shellicon.h"
#include "remote/ftpconnect.h"
#include "remote/ftptransfer.h"

namespace {

constexpr const char* kSection = "Buttonbar";
// What HitTest and ItemLeft give for a point left of the bar. It stays apart from their other
// negative results, which carry an entry number or a strip column with its sign turned.
constexpr int kNone = -10000;
// The system icon size: icons are drawn at it and scaled to the button.
constexpr int kIconEdge = 32;
constexpr int kColorBtnFace = 15, kColorBtnShadow = 16, kColorBtnHighlight = 20;

// The form lays its controls out again around the bar's new height.
void RelayoutForm()
{
    // The hook may be unset, and then the form simply keeps its layout.
    if (MainFormPort().relayout)
        MainFormPort().relayout();
}

QColor SystemQColor(int index)
{
    // A Windows colour holds red in its lowest byte, then green, then blue: 0x00C08040 gives red
    // 0x40, green 0x80 and blue 0xC0.
    const DWORD c = GetSysColor(index);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The address of a connection panel's folder for a "cd " button: the connection's URL (never its
// password), without an anonymous user, which any server takes without being named.
std::string ConnectionLocation(PanelSide side)
{
    std::string url = ConnectionUrlOfPath(GetPanelPath(side));
    const size_t scheme = url.find("://");
    const size_t at = url.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at == scheme + 3 + 9 &&
        StrLCompNoCase(url.c_str() + scheme + 3, "anonymous", 9) == 0)
        url.erase(scheme + 3, 10);
    return url;
}

QColor Face() { return SystemQColor(kColorBtnFace); }
QColor Shadow() { return SystemQColor(kColorBtnShadow); }
QColor Highlight() { return SystemQColor(kColorBtnHighlight); }

void HLine(QPainter& p, const QColor& c, int x1, int x2, int y)
{
    // The end column is not drawn, so x1 = 4 and x2 = 22 fill columns 4 to 21; an empty or
    // reversed span draws nothing.
    if (x2 > x1)
        p.fillRect(x1, y, x2 - x1, 1, c);
}

void VLine(QPainter& p, const QColor& c, int x, int y1, int y2)
{
    if (y2 > y1)
        p.fillRect(x, y1, 1, y2 - y1, c);
}

std::string Expanded(const std::string& text)
{
    char buffer[512];
    std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
    // strncpy writes no terminating zero when the text fills the room, so it is set here; longer
    // text is cut to 511 bytes before the variables are expanded.
    buffer[sizeof buffer - 1] = '\0';
    ExpandEnvironmentVars(buffer, sizeof buffer - 1);
    return buffer;
}

std::string InProgramFolder(const std::string& file)
{
    // A drive letter or a leading slash of either kind counts as absolute and is returned
    // unchanged, as is an empty name.
    const bool absolute = (file.size() >= 2 && file[1] == ':') || (!file.empty() && (file[0] == '\\' || file[0] == '/'));
    if (absolute || file.empty())
        return file;
    char program[MAX_PATH];
    GetProgramFileName(program, sizeof program);
    std::string folder = program;
    // The backslash stays on the folder. If the program name has none, rfind gives npos, npos + 1
    // wraps to 0 and the folder becomes empty.
    folder.resize(folder.rfind('\\') + 1);
    return folder + file;
}

// A memory context with a bitmap selected into it: a new bitmap it owns, or one it borrows.
class MemoryBitmap {
public:
    MemoryBitmap(int width, int height) : bitmap_(CreateCompatibleBitmap(0, width, height)), owned_(true) { Select(); }
    explicit MemoryBitmap(HBITMAP borrowed) : bitmap_(borrowed), owned_(false) { Select(); }
    ~MemoryBitmap()
    {
        // The old bitmap goes back first because a bitmap still selected into a context cannot be
        // deleted. A borrowed bitmap is released this way too but stays alive for its owner.
        if (dc_ != 0) {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (owned_ && bitmap_ != 0)
            DeleteObject(bitmap_);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    // A missing bitmap leaves the context at 0 and a failed selection leaves the old handle at 0,
    // so this one test covers each way the set-up can fail. Check it before using Dc() or
    // Painter().
    bool Ok() const { return dc_ != 0 && old_ != 0; }
    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    QPainter& Painter() const { return *TCanvas::FromHandle(dc_)->Painter(); }
    // A deep copy, so the picture stays valid after this object deletes its bitmap.
    QImage Picture() const { return kvgdi::BitmapImage(bitmap_)->copy(); }

private:
    void Select()
    {
        if (bitmap_ == 0)
            return;
        dc_ = CreateCompatibleDC(0);
        if (dc_ != 0)
            old_ = SelectObject(dc_, bitmap_);
    }
    HBITMAP bitmap_ = 0;
    bool owned_ = false;
    HDC dc_ = 0;
    HGDIOBJ old_ = 0;
};

}  // namespace

TButtonBar::TButtonBar(TWinControl& owner, int left, int top, int width, int buttonSize, const char* cacheFile,
                       const char* barFile, const char* commandListFile, bool flatIcons, bool smallIcons)
    : TButtonControl(&owner), owner_(owner), barFile_(barFile != nullptr ? barFile : ""),
      cacheFile_(cacheFile != nullptr ? cacheFile : ""), commandListFile_(commandListFile != nullptr ? commandListFile : ""),
      size_(std::clamp(buttonSize, 10, 69)), separator_(size_ / 3), flat_(flatIcons), small_(smallIcons)
{
    // separator_ is worked out from size_ in the initialiser list, and members are initialised in
    // the order the class declares them, so size_ has to stay declared ahead of separator_. A size
    // of 24 gives separators 8 wide.
    TabStop = false;
    // A click on the bar leaves the focus where it was (the panel), as a tool bar does: the keys
    // still reach the panel after the command the button ran.
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetParent(&owner);
    tipTimer_ = new QTimer(Widget());
    // Each start fires once; MouseMove starts the wait again when the pointer reaches another
    // entry.
    tipTimer_->setSingleShot(true);
    QObject::connect(tipTimer_, &QTimer::timeout, Widget(), [this] { TooltipTimer(); });
    SetBounds(left, top, width, size_);
    count_ = static_cast<int>(GetPrivateProfileInt(kSection, "Buttoncount", 0, barFile_.c_str()));
    if (count_ < 0)
        count_ = 0;
    // An empty bar keeps numbers_ empty, without even the unused slot 0; InsertButton adds that
    // slot when the first entry arrives.
    if (count_ == 0)
        return;
    LoadCommandNumbers();
    barWidth_ = AlignBarWidth(SumOfWidths() + 1);
    wrap_ = barWidth_;
    TakePicture(false);
}

TButtonBar::~TButtonBar()
{
    // The tooltip is created without an owner in TooltipTimer, so the bar has to delete it.
    delete tip_;
    if (bitmap_ != 0)
        DeleteObject(bitmap_);
}

// ---- the bar's entries ----

void TButtonBar::LoadCommandNumbers()
{
    // Slot 0 is unused so that entry k sits at index k. The rest start as 0, which means
    // separator, and keep that value when either file name is empty.
    numbers_.assign(static_cast<size_t>(count_) + 1, 0);
    if (barFile_.empty() || commandListFile_.empty())
        return;
    CommandList list;
    LoadCommandList(commandListFile_.c_str(), list);
    for (int k = 1; k <= count_; ++k) {
        // An entry without a button icon is a separator even if it names a command, so it keeps
        // the number 0.
        if (ReadEntryValue(barFile_.c_str(), kSection, EntryKey::Button, k).empty())
            continue;
        numbers_[static_cast<size_t>(k)] = FindCommand(ReadEntryValue(barFile_.c_str(), kSection, EntryKey::Cmd, k).c_str(), list);
    }
    FreeCommandList(list);
}

int TButtonBar::EntryWidth(int k) const
{
    // Widths come from the command number alone: a change to a number moves the entries behind it
    // and makes the strip out of date until it is patched or drawn again.
    return WidthOfNumber(numbers_[static_cast<size_t>(k)]);
}

int TButtonBar::SumOfWidths() const
{
    int sum = 0;
    for (int k = 1; k <= count_; ++k)
        sum += EntryWidth(k);
    return sum;
}

// True-colour rows: a whole number of 8 pixels.
int TButtonBar::AlignBarWidth(int width) const
{
    // Rounds up. A button, a separator and a button at size 24 take 24 + 8 + 24 = 56 columns, plus
    // the one blank column at the left makes 57, which becomes 64.
    return (width + 7) / 8 * 8;
}

bool TButtonBar::LoadBar(const char* barFile, bool force)
{
    // The old strip and numbers go first, so a bar without entries leaves nothing of the previous
    // one behind.
    SetPicture(QImage());
    numbers_.clear();
    char name[MAX_PATH];
    // The name is built in a local buffer before barFile_ is assigned, so the argument may point
    // into barFile_ itself.
    if (barFile != nullptr && *barFile != '\0')
        std::snprintf(name, sizeof name, "%s", CurrentBarFile(barFile).c_str());
    else
        GetButtonBarFileName(name, sizeof name);
    barFile_ = name;
    char cache[MAX_PATH];
    GetBarCacheName(name, cache);
    cacheFile_ = cache;
    count_ = static_cast<int>(GetPrivateProfileInt(kSection, "Buttoncount", 0, name));
    if (count_ < 1) {
        count_ = 0;
        barWidth_ = 0;
        Invalidate();
        return false;
    }
    LoadCommandNumbers();
    barWidth_ = AlignBarWidth(SumOfWidths() + 1);
    // One row is assumed until the next paint works out the real break.
    wrap_ = barWidth_;
    TakePicture(force);
    Invalidate();
    return true;
}

int TButtonBar::UpdateHeight()
{
    // Looks up the entry that crosses the right edge and asks whether the strip goes on beyond it.
    // Eight buttons of 24 make a strip of 200; at width 100 the entry at 96 is cut, 96 + 24 = 120
    // is below 200, and the bar becomes two rows high.
    const int height = std::abs(ItemLeft(Width(), 0)) + size_ < barWidth_ ? 2 * size_ : size_;
    if (height != Height())
        SetHeight(height);
    return height;
}

int TButtonBar::HitTest(int x, int y) const
{
    // The second row goes on in the strip where the first one stopped, so adding wrap_ turns a
    // window position into a strip column. A y equal to size_ still counts as the first row.
    if (y > size_)
        x += wrap_;
    if (x < 0)
        return count_ == 0 ? -1 : kNone;
    int from = 0;
    for (int k = 1; k <= count_; ++k) {
        const int w = EntryWidth(k);
        if (x >= from && x < from + w) {
            // An entry at or behind the break is drawn in the second row, so a hit on its place in
            // the first row is blank space and comes back negative like a separator.
            const bool moved = y <= size_ && x >= wrap_;
            return numbers_[static_cast<size_t>(k)] == 0 || moved ? -k : k;
        }
        from += w;
    }
    // One past the last entry, negated. With widths 24, 8 and 24, x = 30 gives -2 (the separator),
    // x = 40 gives 3 and x = 60 gives -4.
    return -(count_ + 1);
}

int TButtonBar::ItemLeft(int x, int y) const
{
    if (y > size_)
        x += wrap_;
    if (x < 0)
        return kNone;
    // Walks the entries as HitTest does but gives the strip column where the entry starts, negated
    // in the same cases. The sign is lost when that column is 0, so callers take abs() and ask
    // HitTest which entry it is. Widths 24, 8 and 24 give -24 for x = 30, 32 for x = 40 and -56
    // for x = 60.
    int from = 0;
    for (int k = 1; k <= count_; ++k) {
        const int w = EntryWidth(k);
        if (x >= from && x < from + w) {
            const bool moved = y <= size_ && x >= wrap_;
            return numbers_[static_cast<size_t>(k)] == 0 || moved ? -from : from;
        }
        from += w;
    }
    return -from;
}

// ---- drawing ----

void TButtonBar::TakePicture(bool force)
{
    const std::uint32_t check = BarFileCheckValue(barFile_.c_str(), CurrentBarLook(flat_, small_));
    fromCache_ = false;
    // A cache with another check value or size reads as an empty image, which leads to drawing the
    // bar afresh. With force the cache is not even read, only replaced.
    if (!force) {
        SetPicture(ReadBarCacheFile(cacheFile_.c_str(), check, barWidth_, size_));
        fromCache_ = !picture_.isNull();
    }
    if (!fromCache_) {
        SetPicture(RenderBar());
        WriteBarCache();
    }
}

void TButtonBar::SetPicture(QImage picture)
{
    // picture_ and bitmap_ hold the same strip and are changed together here; the old handle is
    // deleted, and a null picture leaves the handle at 0. Setting one without the other would make
    // the painted width disagree with the bitmap.
    picture_ = std::move(picture);
    if (bitmap_ != 0)
        DeleteObject(bitmap_);
    bitmap_ = picture_.isNull() ? 0 : kvgdi::BitmapFromImage(picture_);
}

bool TButtonBar::WriteBarCache()
{
    // The check value is worked out again on each write because an edit has just changed the bar
    // file's bytes; one taken before the edit would make the next load reject the cache.
    const std::uint32_t check = BarFileCheckValue(barFile_.c_str(), CurrentBarLook(flat_, small_));
    return WriteBarCacheFile(cacheFile_.c_str(), check, picture_);
}

QImage TButtonBar::RenderBar()
{
    MemoryBitmap bar(std::max(barWidth_, 1), size_);
    if (!bar.Ok())
        return QImage();
    QPainter& p = bar.Painter();
    p.fillRect(0, 0, std::max(barWidth_, 1), size_, Face());
    DrawRowFill(p, 0, 0, barWidth_, size_);
    // `right` is the column just behind the current entry. Starting at 1 leaves column 0 blank, so
    // an entry that HitTest places at 24 is drawn from column 25; the + 1 in the editing code
    // matches this.
    int right = 1;
    for (int k = 1; k <= count_; ++k) {
        right += EntryWidth(k);
        DrawBarItem(bar.Dc(), k, right);
    }
    return bar.Picture();
}

void TButtonBar::DrawRowFill(QPainter& p, int left, int top, int right, int bottom) const
{
    // Fills up to but not including right and bottom, then draws the bar's lower edge. The lines
    // reach one pixel past both sides so that neighbouring fills join without a gap.
    if (right < left)
        return;
    p.fillRect(left, top, right - left, bottom - top, Face());
    HLine(p, Highlight(), left - 1, right + 1, bottom - 1);
    if (flat_)
        HLine(p, Shadow(), left - 1, right + 1, bottom - 2);
}

void TButtonBar::DrawBarItem(HDC dc, int k, int right)
{
    QPainter& p = *TCanvas::FromHandle(dc)->Painter();
    const std::string button = ReadEntryValue(barFile_.c_str(), kSection, EntryKey::Button, k);
    const int number = numbers_[static_cast<size_t>(k)];
    if (!button.empty() && number != 0) {
        if (!flat_)
            DrawRaisedFrame(p, right, 0);
        // The button's two lowest rows are filled again after the frame, so the bar's lower edge
        // runs on beneath it.
        DrawRowFill(p, right - size_, size_ - 2, right, size_);
        DrawButtonIcon(dc, button, right);
        return;
    }
    DrawRowFill(p, right - separator_, 0, right, size_);
    // A separator with separators on both sides draws no line, so a run of three shows lines at
    // its two ends and a wide gap between. The bounds on k also keep k - 1 and k + 1 within the
    // entries.
    const bool between = k >= 2 && k <= count_ - 1 && numbers_[static_cast<size_t>(k - 1)] == 0 &&
                         numbers_[static_cast<size_t>(k + 1)] == 0;
    if (flat_ && !between) {
        const int x = right - separator_ / 2;
        VLine(p, Highlight(), x, 2, size_ - 4);
        VLine(p, Shadow(), x - 1, 2, size_ - 4);
    }
}

void TButtonBar::DrawRaisedFrame(QPainter& p, int a, int t) const
{
    // `a` is the column behind the button and `t` the top of its row. A flat bar with small icons,
    // S = 24, a = 25 and t = 0 has d = 1 and f = 1: the left line is at column 3, the right one at
    // 21, the top at row 1 and the bottom at row 19. A bar that is not flat adds a black line
    // outside the right and bottom edges.
    const int S = size_;
    const int d = flat_ && small_ ? 1 : 0;
    const int f = flat_ ? 1 : 0;
    const int raised = flat_ ? 0 : 1;
    HLine(p, Highlight(), a - S + 2 + d, a - 2 - d, t + 1 + d - f);
    VLine(p, Highlight(), a - S + 1 + d, t + 1 + d - f, t + S - 2 - d - f);
    VLine(p, Shadow(), a - 3 - d, t + 1 + d - f + raised, t + S - 3 - d - f);
    HLine(p, Shadow(), a - S + 2 + d + raised, a - 2 - d, t + S - 3 - d - f);
    if (!flat_) {
        VLine(p, Qt::black, a - 2 - d, t + 1 + d - f, t + S - 2 - d - f);
        HLine(p, Qt::black, a - S + 1 + d, a - 1 - d, t + S - 2 - d - f);
    }
}

QImage TButtonBar::LoadButtonIcon(const std::string& fileName, int index) const
{
    const std::string file = IconFilePath(fileName);
    HICON icon = 0;
    if (small_) {
        HICON smallIcon = 0;
        // The ordinary icon is the fallback only when the call neither reports one icon nor
        // delivers a handle.
        if (ExtractIconEx(file.c_str(), index, nullptr, &smallIcon, 1) != 1 && smallIcon == 0)
            icon = ExtractIcon(0, file.c_str(), static_cast<UINT>(index));
        else
            icon = smallIcon;
    } else {
        icon = ExtractIcon(0, file.c_str(), static_cast<UINT>(index));
    }
    QImage picture;
    // The picture is taken over before the icon is destroyed, since the image belongs to the
    // handle.
    if (const QImage* image = kvwin::IconImage(icon))
        picture = *image;
    if (icon != 0)
        DestroyIcon(icon);
    return picture;
}

void TButtonBar::DrawButtonIcon(HDC dc, const std::string& reference, int right)
{
    const IconReference ref = SplitIconReference(reference);
    QImage icon = LoadButtonIcon(ref.file, ref.index);
    if (icon.isNull()) {
        char program[MAX_PATH] = "";
        // FindExecutable reports success with a value above 32. A file that has no icon of its
        // own, such as a document, then shows that of the program that opens it, with the same
        // index.
        if (FindExecutable(IconFilePath(ref.file).c_str(), "c:\\", program) > 32)
            icon = LoadButtonIcon(program, ref.index);
    }
    if (icon.isNull())
        return;
    // The icon at the system size on the face colour.
    MemoryBitmap square(kIconEdge, kIconEdge);
    if (!square.Ok())
        return;
    square.Painter().fillRect(0, 0, kIconEdge, kIconEdge, Face());
    square.Painter().drawImage(QRect(0, 0, kIconEdge, kIconEdge), icon);
    // At size 24 in a flat bar a small icon is 16 wide at x = right - 21, y = 2, and a large one
    // is 19 wide at x = right - 22, y = 1.
    const int target = small_ ? 16 : size_ - 5;
    const int f = flat_ ? 1 : 0;
    const int S = size_;
    const int x = small_ ? right - S + 2 + (S - 21) / 2 : right - S + 2;
    const int y = small_ ? (S - 21) / 2 + 2 - f : 2 - f;
    const bool resample = GetPrivateProfileInt("Configuration", "Resample", 1, SettingsFilePath) != 0;
    // Smooth resampling is for shrinking. Large icons are enlarged from button size 38 on (38 - 5
    // = 33, above 32) and take the plain stretch, as they do when the setting is off.
    if (!resample || target > kIconEdge) {
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, x, y, target, target, square.Dc(), 0, 0, kIconEdge, kIconEdge, SRCCOPY);
        return;
    }
    // Smoothly: the 24-bit rows of the picture resampled into a bitmap of the target size.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kIconEdge;
    // A negative height asks for rows from the top down, which keeps the picture upright through
    // the buffer. The same structure serves the way back below, with the target size put in.
    info.bmiHeader.biHeight = -kIconEdge;
    info.bmiHeader.biBitCount = 24;
    std::vector<std::uint8_t> from(static_cast<size_t>(Rgb24Stride(kIconEdge)) * kIconEdge);
    // The call returns the number of rows it copied; anything but the full 32 leaves the button
    // without its icon.
    if (GetDIBits(square.Dc(), square.Bitmap(), 0, kIconEdge, from.data(), &info, DIB_RGB_COLORS) != kIconEdge)
        return;
    std::vector<std::uint8_t> to(static_cast<size_t>(Rgb24Stride(target)) * static_cast<size_t>(target));
    ResampleImage24(from.data(), to.data(), kIconEdge, target);
    MemoryBitmap scaled(target, target);
    info.bmiHeader.biWidth = target;
    info.bmiHeader.biHeight = -target;
    if (!scaled.Ok() ||
        SetDIBits(scaled.Dc(), scaled.Bitmap(), 0, static_cast<UINT>(target), to.data(), &info, DIB_RGB_COLORS) != target)
        return;
    BitBlt(dc, x, y, target, target, scaled.Dc(), 0, 0, SRCCOPY);
}

void TButtonBar::DrawPressedButton(HDC dc, HDC strip, int k)
{
    int left = 0;
    for (int i = 1; i < k; ++i)
        left += EntryWidth(i);
    const int S = size_;
    MemoryBitmap pressed(S - 1, S - 1);
    if (!pressed.Ok())
        return;
    {
        QPainter& bp = pressed.Painter();
        bp.fillRect(0, 0, S - 1, S - 1, Face());
        // The icon's columns start at left + 1 in the strip. They land at (1, 1) in the pressed
        // picture, which itself goes to x + 1, so the icon moves one pixel right and one down,
        // while dark top and left lines make the button look sunken.
        BitBlt(pressed.Dc(), 1, 1, S - 2, S - 2, strip, left + 1, 0, SRCCOPY);
        HLine(bp, Shadow(), 0, S - 1, 0);
        VLine(bp, Shadow(), 0, 0, S - 1);
        if (!flat_) {
            HLine(bp, Qt::black, 1, S - 2, 1);
            VLine(bp, Qt::black, 1, 1, S - 2);
        }
        HLine(bp, Highlight(), 0, S - 1, S - 2);
        VLine(bp, Highlight(), S - 2, 0, S - 1);
    }
    int x = left, y = 0;
    // The same test for the second row as the hover frame in DrawButtonBar; the two have to agree
    // or a pressed button would jump away from its frame.
    if (left + S > Width() || left >= wrap_) {
        x = left - wrap_;
        y = S;
    }
    BitBlt(dc, x + 1, y, S - 1, S - 1, pressed.Dc(), 0, 0, SRCCOPY);
}

void TButtonBar::DrawButtonBar(const DRAWITEMSTRUCT& item)
{
    // A change of focus alters nothing in the bar's look, so nothing is painted.
    if (item.itemAction == ODA_FOCUS)
        return;
    TCanvas* canvas = TCanvas::FromHandle(item.hDC);
    QPainter* p = canvas != nullptr ? canvas->Painter() : nullptr;
    if (p == nullptr)
        return;
    // The strip's bitmap in a memory context; its columns from..from+width go to (x, y).
    MemoryBitmap strip(bitmap_);
    const int stripWidth = picture_.width();
    auto copyStrip = [&](int x, int y, int from, int width) {
        // Cut to the width the bitmap really has; barWidth_ can ask for more, for example when the
        // picture is empty.
        width = std::min(width, stripWidth - from);
        if (strip.Ok() && width > 0 && from >= 0)
            BitBlt(item.hDC, x, y, width, size_, strip.Dc(), from, 0, SRCCOPY);
    };
    const int W = Width();
    const int S = size_;
    if (barWidth_ + Left() <= W) {
        copyStrip(0, 0, 0, stripWidth);
        DrawRowFill(*p, barWidth_, 0, W, S);
        wrap_ = barWidth_;
    } else {
        // wrap_ is set to the start of the entry that crosses the right edge, so no button is
        // split. With eight buttons of 24 and a width of 100 it becomes 96: four buttons stay
        // above, and the strip from column 96 on goes to the second row. HitTest, ItemLeft and the
        // tooltip read this value until the next paint.
        wrap_ = barWidth_;
        if (W < barWidth_) {
            wrap_ = std::abs(ItemLeft(W, 0));
            // When the very first entry does not fit, its start is 0; breaking at the control's
            // width keeps the first row from being empty.
            if (wrap_ <= 0)
                wrap_ = W;
        }
        copyStrip(0, 0, 0, wrap_);
        DrawRowFill(*p, wrap_, 0, W, S);
        copyStrip(0, S, wrap_, barWidth_ - wrap_);
        DrawRowFill(*p, barWidth_ - wrap_, S, W, 2 * S);
    }
    // Being pressed goes before being hovered, so a held button gets the sunken picture without a
    // frame on top. After a drop test mouseState_ is 0, and the target shows as hovered instead.
    const bool held = mouseState_ == 1 || (item.itemAction == ODA_SELECT && (item.itemState & ODS_SELECTED) != 0);
    if (pressed_ >= 1 && pressed_ <= count_ && held && numbers_[static_cast<size_t>(pressed_)] != 0) {
        if (strip.Ok())
            DrawPressedButton(item.hDC, strip.Dc(), pressed_);
    }
    else if (flat_ && hover_ >= 1 && hover_ <= count_ && numbers_[static_cast<size_t>(hover_)] != 0) {
        int left = 0;
        for (int i = 1; i < hover_; ++i)
            left += EntryWidth(i);
        int top = 0;
        if (left + S > W || left >= wrap_) {
            left -= wrap_;
            top = S;
        }
        // + 1 because the strip draws each entry one column right of the place HitTest gives it.
        DrawRaisedFrame(*p, left + S + 1, top);
    }
}

// ---- the mouse ----

void TButtonBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbRight) {
        ShowContextMenu(x, y);
        return;
    }
    if (button != TMouseButton::mbLeft)
        return;
    leftDown_ = true;
    HideTooltip();
    // 0 is idle, 1 the left button held and 2 the context menu open. Hovering and tooltips run
    // only in state 0.
    mouseState_ = 1;
    // RunButtonAt compares this with the entry under the release, so a press that slides off to
    // another button runs nothing. Separators and blank space come back negative and become -1.
    pressed_ = HitTest(x, y);
    if (pressed_ < 0 || y < 0 || y >= 2 * size_)
        pressed_ = -1;
    Invalidate();
    TButtonControl::MouseDown(button, shift, x, y);
}

void TButtonBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft && leftDown_) {
        // Both flags are cleared before the command runs, so a repaint during it no longer shows
        // the button pressed.
        leftDown_ = false;
        mouseState_ = 0;
        RunButtonAt(x, y, false);
        hover_ = -1;
        Invalidate();
    }
    leftDown_ = false;
    mouseState_ = 0;
    TButtonControl::MouseUp(button, shift, x, y);
}

void TButtonBar::MouseMove(TShiftState shift, int x, int y)
{
    // Kept for TooltipTimer, which fires later and has no mouse position of its own.
    mouseX_ = x;
    mouseY_ = y;
    if (mouseState_ == 0) {
        int index = HitTest(x, y);
        if (y < 0 || y >= 2 * size_) {
            index = kNone;
            tipShownRecently_ = false;
        }
        // Separators, blank space and points outside all count as no hover; only a flat bar
        // repaints, as only it draws a hover frame.
        const int hover = index > 0 ? index : -1;
        if (flat_ && hover != hover_) {
            hover_ = hover;
            Invalidate();
        }
        // A tooltip shown or pending for this entry stays; another entry starts the wait anew,
        // short when a tooltip was just shown.
        if (!((tip_ != nullptr && tip_->Visible()) || tipTimer_->isActive()) || index != tipIndex_) {
            tipTimer_->stop();
            if (tip_ != nullptr)
                tip_->SetVisible(false);
            const int delay = static_cast<int>(GetPrivateProfileInt("Configuration", "TooltipDelay", 500, SettingsFilePath));
            // The configured wait is never shorter than 50 ms. While tipShownRecently_ is set,
            // moving along the bar uses 50 ms; leaving its rows or hiding the tooltip brings back
            // the full wait.
            tipTimer_->start(tipShownRecently_ ? 50 : std::max(50, delay));
            tipIndex_ = index;
        }
    }
    TButtonControl::MouseMove(shift, x, y);
}

void TButtonBar::HideTooltip()
{
    tipTimer_->stop();
    if (tip_ != nullptr)
        tip_->SetVisible(false);
    // Forgetting the entry makes the next mouse move start a new wait, even over the same button.
    tipIndex_ = kNone;
    tipShownRecently_ = false;
}

void TButtonBar::TooltipTimer()
{
    tipTimer_->stop();
    const bool inside = mouseX_ >= 0 && mouseY_ >= 0 && mouseX_ < Width() && mouseY_ < Height();
    if (tip_ != nullptr && tip_->Visible()) {
        if (!inside)
            HideTooltip();
        return;
    }
    // The entry is looked up again because the bar may have changed since the wait began.
    // Separators, blank space and a held button show no tooltip.
    int index = HitTest(mouseX_, mouseY_);
    if (mouseY_ < 0 || mouseY_ >= 2 * size_)
        index = kNone;
    tipIndex_ = index;
    if (index < 1 || index > count_ || !inside || mouseState_ != 0)
        return;
    std::string text = ButtonHint(index, true);
    // Menu captions carry their shortcut behind a tab, which the tooltip leaves out.
    text = text.substr(0, text.find('\t'));
    if ((Tips & 1) == 0 || text.empty())
        return;
    int left = std::abs(ItemLeft(mouseX_, mouseY_));
    // Turns a strip column in the second row back into a window column.
    if (left >= wrap_)
        left -= wrap_;
    // Centred under the button's left part of the row and at least 20 pixels below the pointer: at
    // size 24, a button at 48 and a pointer at y = 10 give x = 60 and y = max(30, 26) = 30.
    const TPoint at = ClientToScreen(TPoint{left + size_ / 2, std::max(mouseY_ + 20, size_ + 2)});
    if (tip_ == nullptr)
        tip_ = new TToolTip(nullptr);
    tip_->ShowTip(1, text.c_str(), at.x, at.y);
    tipShownRecently_ = true;
}

// The second click of a double click runs nothing.
void TButtonBar::DblClick()
{
    // MouseUp runs a button only while leftDown_ is set.
    leftDown_ = false;
    FocusActivePanel();
}

void TButtonBar::FocusActivePanel()
{
    if (TWinControl* list = PanelState[ActivePanel].Controls.List; list != nullptr && list->CanFocus())
        list->SetFocus();
}

bool TButtonBar::RunButtonAt(int x, int y, bool dropMode)
{
    // Needs pressed_ set beforehand by MouseDown, DropTargetAt or the context menu, for this same
    // position. It is used up here whatever the outcome, so one press runs at most one command.
    const int k = HitTest(x, y);
    if (pressed_ < 0)
        pressed_ = -1;
    if (pressed_ == -1 || pressed_ != k || y < 0 || y >= 2 * size_ || k < 1 || k > count_) {
        pressed_ = -1;
        FocusActivePanel();
        return false;
    }
    pressed_ = -1;
    FocusActivePanel();
    const int number = numbers_[static_cast<size_t>(k)];
    if (number != -1 && number != 0) {
        // Posted rather than sent, so the owner handles the command after this mouse event has
        // finished.
        PostMessage(owner_.Handle(), WM_EXECCOMMAND, static_cast<WPARAM>(number), dropMode && number == 908 ? 1 : 0);
        return true;
    }
    const std::string cmd = Expanded(ReadEntryValue(barFile_.c_str(), kSection, EntryKey::Cmd, k, 511));
    // A button that names another bar file replaces this bar's contents. The form is laid out
    // again because the new bar may need another number of rows.
    if (IsSubBarFile(cmd)) {
        LoadBar(cmd.c_str(), false);
        RelayoutForm();
        return true;
    }
    if (dropMode && IsChangeDirCommand(cmd)) {
        // Cuts the three characters "cd " and makes sure of a closing backslash: "cd c:\work"
        // gives "c:\work\". What happens next depends on the active panel: a connection downloads,
        // an archive unpacks, a plain folder copies or moves.
        std::string folder = cmd.substr(3);
        if (folder.empty() || folder.back() != '\\')
            folder += '\\';
        const PanelSide side = static_cast<PanelSide>(ActivePanel);
        if (PanelIsRemote(side)) {
            DownloadCommand(MainFormPortWindow(), side, &folder);
            return true;
        }
        if (IsArchivePanel(side)) {
            UnpackSelectedCommand(folder, owner_.Handle());
            return true;
        }
        // Alt or the right mouse button moves, as a drop on a panel does.
        const int kind = (GetKeyState(VK_MENU) & 0x8000) != 0 || (GetKeyState(VK_RBUTTON) & 0x8000) != 0 ? 3 : 1;
        CopyMoveCommand(kind, folder, owner_.Handle(), PanelState[side].FileList.get(), PanelState[side].ViewMode,
                        PanelState[OtherSide(side)].ViewMode, PanelState[side].VisibleRows, true, false);
        return true;
    }
    StartUserCommand(owner_.Handle(), barFile_.c_str(), kSection, k, !dropMode);
    return true;
}

std::string TButtonBar::ButtonHint(int k, bool removeAccelerator) const
{
    if (k < 1 || k > count_)
        return "";
    // The entry's own text comes first, then the main menu's caption, then the command itself; a
    // set custom filter takes the place of the caption.
    const std::string menu = ReadEntryValue(barFile_.c_str(), kSection, EntryKey::Menu, k);
    if (!menu.empty())
        return menu;
    std::string text;
    const int n = numbers_[static_cast<size_t>(k)];
    if (n > 0 && MainFormPort().menu != nullptr) {
        char caption[260] = "";
        auto captionOf = [&](int tag) {
            return GetMenuCaptionByTag(MainFormPort().menu, tag, caption, sizeof caption) && caption[0] != '\0';
        };
        // Related commands lie at fixed distances, so if the menu has no caption for n, that of
        // its twin is tried: 113 looks at 313, 213 at 313, and 313 at 113. The numbers around 69
        // and 70 break the pattern and are paired by hand; from 400 on, n is its own twin.
        int twin = n;
        if (n == 69 || n == 169)
            twin = 269;
        else if (n == 269)
            twin = 69;
        else if (n == 70 || n == 170)
            twin = 270;
        else if (n == 270)
            twin = 70;
        else if (n < 200)
            twin = n + 200;
        else if (n < 300)
            twin = n + 100;
        else if (n < 400)
            twin = n - 200;
        if (captionOf(n) || captionOf(twin))
            text = caption;
    }
    // The custom-filter buttons show the filter they would set.
    if (n == 113 || n == 213 || n == 313) {
        const PanelSide side = n == 113 ? LeftPanel : n == 213 ? RightPanel : static_cast<PanelSide>(ActivePanel);
        if (!PanelState[side].UserFilter.empty())
            return PanelState[side].UserFilter;
    }
    if (text.empty())
        return ReadEntryValue(barFile_.c_str(), kSection, EntryKey::Cmd, k);
    // The context menu keeps the "&", so its first line has an accelerator; tooltips and questions
    // take it out.
    if (removeAccelerator) {
        const size_t amp = text.find('&');
        if (amp != std::string::npos)
            text.erase(amp, 1);
    }
    return text;
}

// ---- editing on the bar ----

namespace {

constexpr int kMenuRun = 100, kMenuChange = 200, kMenuDelete = 300, kMenuCd = 350, kMenuCut = 400,
              kMenuCopy = 500, kMenuPaste = 600;

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(0))
        return text;
    if (const HGLOBAL block = GetClipboardData(CF_TEXT); block != 0)
        if (const char* data = static_cast<const char*>(GlobalLock(block)); data != nullptr) {
            // Reads up to the first zero or at most 2047 bytes, the longest text the button format
            // allows.
            text.assign(data, strnlen(data, BarClipboardRoom - 1));
            GlobalUnlock(block);
        }
    CloseClipboard();
    return text;
}

// The folder of an entry: its start folder, else its command up to the last backslash.
std::string EntryFolder(const CommandEntry& e)
{
    if (!e.path.empty())
        return e.path;
    // `c:\tools\ed.exe` gives `c:\tools`. A quoted command keeps its opening quote, which the "cd"
    // menu command removes later.
    const size_t slash = e.cmd.rfind('\\');
    return slash == std::string::npos ? std::string() : e.cmd.substr(0, slash);
}

}  // namespace

bool ClipboardHasBarText()
{
    return ParseBarClipboardText(ClipboardText()).has_value();
}

std::vector<CommandEntry> TButtonBar::ReadEntries() const
{
    std::vector<CommandEntry> entries;
    for (int k = 1; k <= count_; ++k)
        entries.push_back(ReadCommandEntry(barFile_.c_str(), kSection, k));
    return entries;
}

// A change on the bar goes to the user's copy of a bar shipped beside the program.
void TButtonBar::TakeWritableBar()
{
    // The cache name follows the bar file at once; otherwise the picture of the user's copy would
    // be written beside the old bar.
    barFile_ = WritableBarFile(barFile_);
    char cache[MAX_PATH];
    GetBarCacheName(barFile_.c_str(), cache);
    cacheFile_ = cache;
}

bool TButtonBar::CheckBarWritable()
{
    // Returns true when the bar can NOT be written, after telling the user. It may also switch
    // barFile_ to another file, so entries have to be read after this call, not before.
    TakeWritableBar();
    if (WritePrivateProfileString(kSection, "test", "1", barFile_.c_str())) {
        // A null value deletes the key, so the test leaves nothing in the file.
        WritePrivateProfileString(kSection, "test", nullptr, barFile_.c_str());
        return false;
    }
    const std::string text = std::string(LangStr(1245)) + "\r\n" + barFile_;
    MessageBox(owner_.Handle(), text.c_str(), LangStr(625), MB_OK | MB_ICONHAND);
    return true;
}

bool TButtonBar::WriteSection(const std::vector<CommandEntry>& entries, int keepEmptyAt)
{
    std::string list;
    AppendSectionLine(list, "Buttoncount", std::to_string(entries.size()));
    // Entries are numbered afresh from 1 in list order, which closes the gap after a deletion.
    // keepEmptyAt counts from 1 too, so 0 matches no entry.
    for (size_t i = 0; i < entries.size(); ++i)
        AppendEntryLines(list, entries[i], static_cast<int>(i) + 1, true, static_cast<int>(i) + 1 == keepEmptyAt);
    // The section is a list of zero-ended lines closed by one more zero. The call replaces the
    // whole section, so entries that are no longer in the list disappear from the file.
    list += '\0';
    return WritePrivateProfileSection(kSection, list.c_str(), barFile_.c_str()) != FALSE;
}

// The new picture: the old one up to `from`, the old one from `from + removed` moved to
// `from + added`, the entries in between drawn, and separators beside them drawn again (their
// line depends on their neighbours).
void TButtonBar::PatchPicture(int from, int removed, int added, int first, int last)
{
    // Called when numbers_ and count_ already describe the new bar while picture_ and barWidth_
    // still hold the old one; both old values are saved before they are overwritten.
    const QImage old = picture_;
    const int oldWidth = barWidth_;
    barWidth_ = AlignBarWidth(SumOfWidths() + 1);
    wrap_ = barWidth_;
    MemoryBitmap bar(std::max(barWidth_, 1), size_);
    if (!bar.Ok())
        return;
    QPainter& p = bar.Painter();
    p.fillRect(0, 0, std::max(barWidth_, 1), size_, Face());
    DrawRowFill(p, 0, 0, barWidth_, size_);
    // Inserting a button as third of three at size 24 has from = 49, removed = 0 and added = 24:
    // columns 0 to 48 stay, those from 49 on move to 73, and the gap is drawn below. The strip
    // grows from 80 to 104.
    p.drawImage(QPoint(0, 0), old, QRect(0, 0, from, size_));
    if (from + removed < oldWidth)
        p.drawImage(QPoint(from + added, 0), old, QRect(from + removed, 0, oldWidth - from - removed, size_));
    // Behind the entries: the row fill of the full picture.
    const int used = SumOfWidths() + 1;
    // The moved part brings the old strip's padding along, so the columns behind the last entry
    // are filled anew.
    if (used < barWidth_)
        DrawRowFill(p, used, 0, barWidth_, size_);
    int right = 1;
    for (int k = 1; k <= count_; ++k) {
        right += EntryWidth(k);
        const bool changed = k >= first && k <= last;
        // A deletion passes first = k and last = k - 1: no entry counts as changed, but the two
        // that now meet, k - 1 and k, are still redrawn if they are separators.
        const bool neighbour = (k == first - 1 || k == last + 1) && numbers_[static_cast<size_t>(k)] == 0;
        if (changed || neighbour) {
            const int w = EntryWidth(k);
            // The old drawing is wiped first, so that a separator that now lies between two others
            // loses its line.
            p.fillRect(right - w, 0, w, size_, Face());
            DrawRowFill(p, right - w, 0, right, size_);
            DrawBarItem(bar.Dc(), k, right);
        }
    }
    SetPicture(bar.Picture());
}

void TButtonBar::Changed()
{
    // Runs after the bar file is written, because the cache's check value covers the file's bytes.
    // The layout follows, as the new width may add or drop a row.
    WriteBarCache();
    Invalidate();
    RelayoutForm();
}

bool TButtonBar::InsertPosition(int x, int y, int& left, int& index) const
{
    const int itemLeft = ItemLeft(x, y);
    const int hit = HitTest(x, y);
    if (itemLeft == kNone || hit == kNone)
        return false;
    // `left` is a column of the drawn strip, hence + 1, and `index` the number the new entry will
    // get. Behind the last entry, or on an empty bar, that is count_ + 1.
    left = std::abs(itemLeft) + 1;
    index = std::min(std::abs(hit), count_ + 1);
    const int width = index <= count_ && numbers_[static_cast<size_t>(index)] != 0 ? size_ : separator_;
    if (y > size_)
        x += wrap_;
    // The right half of an entry means behind it. At size 24 on the button at 48, x = 65 gives
    // left = 49 and 16 > 12, so left becomes 73 and the index goes up by one.
    if (index <= count_ && x - left > width / 2) {
        left += width;
        ++index;
    }
    return true;
}

bool TButtonBar::InsertButton(int left, int index, const CommandEntry& entry, int number, bool keepEmpty)
{
    if (CheckBarWritable())
        return false;
    std::vector<CommandEntry> entries = ReadEntries();
    index = std::clamp(index, 1, count_ + 1);
    entries.insert(entries.begin() + (index - 1), entry);
    // The file is written before anything in memory changes, so a failed write leaves numbers and
    // picture as they were.
    if (!WriteSection(entries, keepEmpty ? index : 0))
        return false;
    // A bar that had no entries lacks the unused slot 0, and without it the new number would not
    // land at its index.
    if (numbers_.empty())
        numbers_.assign(1, 0);
    numbers_.insert(numbers_.begin() + index, entry.button.empty() ? 0 : number);
    ++count_;
    // Comes after the number is in place, since EntryWidth and the new bar width are taken from
    // numbers_.
    PatchPicture(left, 0, EntryWidth(index), index, index);
    Changed();
    return true;
}

void TButtonBar::DeleteButton(int x, int y)
{
    const int itemLeft = ItemLeft(x, y);
    const int k = std::abs(HitTest(x, y));
    if (itemLeft == kNone || k < 1 || k > count_ || CheckBarWritable())
        return;
    std::vector<CommandEntry> entries = ReadEntries();
    entries.erase(entries.begin() + (k - 1));
    if (!WriteSection(entries, 0))
        return;
    // Measured before the number is erased; afterwards slot k belongs to the next entry.
    const int removed = EntryWidth(k);
    numbers_.erase(numbers_.begin() + k);
    --count_;
    PatchPicture(std::abs(itemLeft) + 1, removed, 0, k, k - 1);
    Changed();
}

void TButtonBar::UpdateButton(int x, int y, int oldWidth)
{
    // The place is looked up while numbers_ still holds the old entry. Once the numbers are loaded
    // again, a changed width could make the same click position hit something else.
    const int itemLeft = ItemLeft(x, y);
    const int k = std::abs(HitTest(x, y));
    if (itemLeft == kNone || k < 1 || k > count_ || CheckBarWritable())
        return;
    LoadCommandNumbers();
    PatchPicture(std::abs(itemLeft) + 1, oldWidth, EntryWidth(k), k, k);
    Changed();
}

bool TButtonBar::CopyButtonToClipboard(int k)
{
    if (k < 1 || k > count_)
        return false;
    BarClipboardEntry e;
    e.entry = ReadCommandEntry(barFile_.c_str(), kSection, k);
    e.iconic = ReadEntryValue(barFile_.c_str(), kSection, EntryKey::Iconic, k);
    e.number = numbers_[static_cast<size_t>(k)];
    const std::string text = BarClipboardText(e);
    // One byte more than the text, for the terminating zero that CF_TEXT needs.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
    if (block == 0)
        return false;
    if (char* data = static_cast<char*>(GlobalLock(block)); data != nullptr) {
        std::memcpy(data, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    if (!OpenClipboard(owner_.Handle())) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    // Once this succeeds the clipboard owns the block and it must not be freed here; on the
    // failing paths it is still ours and is freed.
    const bool done = SetClipboardData(CF_TEXT, block) != 0;
    CloseClipboard();
    if (!done) {
        GlobalFree(block);
        return false;
    }
    Invalidate();
    return true;
}

void TButtonBar::PasteButton(int x, int y)
{
    // Text that does not begin with the bar's header line gives no entry, and the bar is left
    // alone.
    const auto pasted = ParseBarClipboardText(ClipboardText());
    int left = 0, index = 0;
    if (!pasted || !InsertPosition(x, y, left, index))
        return;
    // The pasted entry keeps its command number and runs only when it is clicked.
    InsertButton(left, index, pasted->entry, pasted->number, true);
}

void TButtonBar::ShowContextMenu(int x, int y)
{
    if (leftDown_ || (RestrictInterface & 4) != 0)
        return;
    // Stops hovering and tooltips while the menu is open.
    mouseState_ = 2;
    int k = HitTest(x, y);
    // Space behind the last entry is treated as no entry. A separator keeps its negative number,
    // so it can be changed, deleted, cut or copied but offers no line to run it.
    if (k == -(count_ + 1) || y >= Height())
        k = kNone;
    TPopupMenu menu(this);
    auto add = [&](const std::string& caption, int id, bool enabled = true) {
        // The menu owns its items, so they go away with it at the end of this method.
        auto* item = new TMenuItem(&menu);
        item->Caption = caption;
        item->Tag = id;
        item->Enabled = enabled;
        if (id != 0)
            item->OnClick = [this, id](TObject*) { RunMenuCommand(id); };
        menu.Items()->Add(item);
    };
    if (k > 0) {
        add(ButtonHint(k, false), kMenuRun);
        add("-", 0);
    }
    add(LangStr(140), kMenuChange);
    if (k != kNone) {
        const int entry = std::abs(k);
        const bool one = count_ == 1;
        // The last remaining entry cannot be deleted from the menu.
        add(LangStr(139), kMenuDelete, !one);
        const std::string folder = EntryFolder(ReadCommandEntry(barFile_.c_str(), kSection, entry));
        if (folder.find('\\') != std::string::npos && !IsChangeDirCommand(folder)) {
            char shortened[MAX_PATH] = "";
            ShortenPath(shortened, folder.c_str());
            add("cd " + std::string(shortened), kMenuCd, !one);
        }
        add("-", 0);
        add(LangStr(1145), kMenuCut);
        add(LangStr(1143), kMenuCopy);
    }
    if (ClipboardHasBarText()) {
        if (k == kNone)
            add("-", 0);
        add(LangStr(1144), kMenuPaste);
    }
    // Has to be stored before the menu opens, because RunMenuCommand finds the entry again from
    // this position.
    clickX_ = x;
    clickY_ = y;
    // Just below the clicked row: at size 24 a click in the first row opens the menu at y = 29,
    // one in the second at y = 53.
    const TPoint at = ClientToScreen(TPoint{x, size_ + (y >= size_ ? size_ : 0) + 5});
    menu.Popup(at.x, at.y);
    mouseState_ = 0;
    hover_ = -1;
    Invalidate();
}

void TButtonBar::RunMenuCommand(int id)
{
    const int k = HitTest(clickX_, clickY_);
    // Separators come back negative, so abs() gives their entry. Space behind the bar gives count_
    // + 1, which the range tests below turn away.
    const int entry = std::abs(k);
    switch (id) {
    case kMenuRun:
        leftDown_ = true;
        // RunButtonAt runs an entry only if it is the pressed one, so the menu plays the part of
        // the mouse press.
        pressed_ = k;
        RunButtonAt(clickX_, clickY_, false);
        leftDown_ = false;
        break;
    case kMenuChange:
        if (k == -(count_ + 1) || k == kNone) {
            PostMessage(owner_.Handle(), WM_EXECCOMMAND, 498, 0);
        } else if (entry >= 1 && entry <= count_) {
            // Taken before the dialog, as the edit may turn a button into a separator or back, and
            // PatchPicture needs to know how many old columns to drop.
            const int oldWidth = EntryWidth(entry);
            // Done before the dialog opens, so that it edits the copy that belongs to the user.
            TakeWritableBar();
            if (EditSingleButton(owner_.Handle(), barFile_.c_str(), entry)) {
                UpdateButton(clickX_, clickY_, oldWidth);
                RelayoutForm();
            }
        }
        break;
    case kMenuDelete:
        if (entry >= 1 && entry <= count_) {
            std::string hint = ButtonHint(entry, true);
            hint = hint.substr(0, hint.find('\t'));
            const std::string text = std::string(LangStr(666)) + " " + hint + "?";
            if (MessageBox(owner_.Handle(), text.c_str(), LangStr(666), MB_YESNO | MB_ICONQUESTION) == IDYES)
                DeleteButton(clickX_, clickY_);
        }
        break;
    case kMenuCd:
        if (entry >= 1 && entry <= count_) {
            std::string folder = EntryFolder(ReadCommandEntry(barFile_.c_str(), kSection, entry));
            if (folder.find('\\') == std::string::npos)
                break;
            // EntryFolder can hand back a path with an opening quote, a closing one or both; each
            // is removed before the variables are expanded.
            if (!folder.empty() && folder.front() == '"')
                folder.erase(0, 1);
            if (!folder.empty() && folder.back() == '"')
                folder.pop_back();
            ChangeSideToFolder(static_cast<PanelSide>(ActivePanel), Expanded(folder));
        }
        break;
    case kMenuCut:
        // The entry is deleted only when the copy has reached the clipboard, so a failed cut loses
        // nothing.
        if (CopyButtonToClipboard(entry))
            DeleteButton(clickX_, clickY_);
        break;
    case kMenuCopy:
        CopyButtonToClipboard(entry);
        break;
    case kMenuPaste:
        PasteButton(clickX_, clickY_);
        break;
    default:
        break;
    }
}

// ---- drops from the panels ----

int TButtonBar::DropTargetAt(int x, int y)
{
    mouseState_ = 0;
    // Kept for RunButtonAt, which DropOnButton calls with the drop's position.
    pressed_ = HitTest(x, y);
    int result = 0;
    if (y >= 0 && y < 2 * size_) {
        // Results: 0 for a point outside the two rows or a button that takes no drop, 1 for a
        // button that does, 2 for a separator or free space. Buttons with the number -1 always
        // count as taking one.
        if (x >= barWidth_ || pressed_ < 1) {
            result = 2;
        } else {
            const int n = numbers_[static_cast<size_t>(pressed_)];
            result = n == 560 || n == 561 || n == 903 || n == 904 || n == 908 || n == -1 ? 1 : 0;
        }
    }
    if (result == 0)
        pressed_ = -1;
    const int hover = result == 1 ? pressed_ : -1;
    if (hover != hover_) {
        hover_ = hover;
        Invalidate();
    }
    return result;
}

void TButtonBar::DropOnButton(int x, int y)
{
    // Works only after DropTargetAt has answered 1 for this position, as that call sets the
    // pressed entry.
    RunButtonAt(x, y, true);
    ClearHighlight();
}

void TButtonBar::ClearHighlight()
{
    if (hover_ != -1) {
        hover_ = -1;
        Invalidate();
    }
}

void TButtonBar::AddButtonFromPanel(int x, int y)
{
    const PanelSide side = static_cast<PanelSide>(ActivePanel);
    int left = 0, index = 0;
    const bool remote = PanelIsRemote(side);
    if (IsArchivePanel(side) || !InsertPosition(x, y, left, index)) {
        ClearHighlight();
        return;
    }
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || list->Count() == 0) {
        ClearHighlight();
        return;
    }
    // The first selected file counts; with nothing selected it is the one under the cursor.
    // Further selected files are ignored, so one drop adds one button.
    int at = -1;
    for (int i = 0; i < list->Count() && at < 0; ++i)
        if (PanelListIsSelected(side, i))
            at = i;
    if (at < 0)
        at = GetCursorIndex(side);
    const tfileitem* item = at >= 0 && at < list->Count() ? list->At(at) : nullptr;
    if (item == nullptr) {
        ClearHighlight();
        return;
    }
    // Any entry of a connection is a place to go to: "cd " and its address.
    const bool folder = remote || (item->Attr & 0x10) != 0;
    std::string location = remote ? ConnectionLocation(side) : PanelState[side].Path;
    const char separator = remote ? '/' : '\\';
    if (!location.empty() && location.back() != separator)
        location += separator;
    // ".." stands for the panel's own folder. Its closing backslash is dropped, "c:\work\"
    // becoming "c:\work", but "c:\" with its three characters keeps it, since "c:" alone would
    // mean something else. An address on a connection keeps its slash.
    if (item->Name != "..")
        location += item->Name;
    else if (!remote && location.size() > 3)
        location.pop_back();
    CommandEntry e;
    char program[MAX_PATH];
    GetProgramFileName(program, sizeof program);
    if (folder) {
        e.cmd = "cd " + location;
        e.button = JoinIconReference(program, 1);
    } else {
        // A path with a space is quoted, so that the command does not end at the first blank.
        e.cmd = location.find(' ') != std::string::npos ? "\"" + location + "\"" : location;
        const size_t slash = location.rfind('\\');
        e.path = location.substr(0, slash + 1);
        const size_t dot = item->Name.rfind('.');
        // The text is the name without its extension, "readme.txt" giving "readme".
        e.menu = dot == std::string::npos ? item->Name : item->Name.substr(0, dot);
        if (location.size() >= 4 && location.compare(location.size() - 4, 4, ".bar") == 0) {
            e.button = IconLibraryName() + ",14";
        } else if (!LoadButtonIcon(location, 0).isNull()) {
            // The file's own icon is tried first, then that of the program that opens it, then one
            // from this program. The button text must not stay empty, or the entry would count as
            // a separator.
            e.button = location;
        } else {
            char associated[MAX_PATH] = "";
            if (FindExecutable(location.c_str(), "c:\\", associated) > 32 && !LoadButtonIcon(associated, 0).isNull())
                e.button = associated;
            else
                e.button = JoinIconReference(program, 2);
        }
    }
    // -1 marks the entry as not internal, so a click reads its command text from the bar file.
    InsertButton(left, index, e, -1, false);
    ClearHighlight();
}

// Variables are expanded first, so one that holds a full path is seen as absolute and not put
// behind the program's folder.
std::string IconFilePath(const std::string& file) { return InProgramFolder(Expanded(file)); }
