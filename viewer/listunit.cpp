/*
 * Runs the viewer window and the pane in it, which also works without a window as the quick view.
 * Loading takes a name from the list, tries the picture step, else reads text, then renews line
 * width, last-page table, font and scroll bars in ViewerLoadFile. From then on the byte offset top
 * says what is shown: scrolling, searching and mode changes move it, Paint walks the lines down
 * from it, and selection, hits and links are byte ranges laid over those lines. The list has to be
 * set before FormShow, and OpenForms and OpenPanes lead from a window handle back to its pane.
 */
#include "viewer/listunit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>

#include <QCursor>
#include <QString>
#include <QToolTip>
#include <QWidget>

#include "foundation/ftptoolbar.h"
#include "foundation/generalmisc.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelstate.h"
#include "foundation/runtime.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "platform/host/globalreset.h"
#include "platform/host/utf8text.h"
#include "platform/mci/mciwnd.h"
#include "platform/vcl/forms.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/globalmem.h"
#include "platform/win16/keystate.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "foundation/inputdlg.h"
#include "foundation/mainform.h"
#include "foundation/openurl.h"
#include "foundation/mainport.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "platform/win16/timers.h"
#include "remote/ftpconnect.h"
#include "viewer/listerfont.h"
#include "viewer/listermenu.h"
#include "viewer/listersearch.h"
#include "viewer/srchtxt.h"
#include "viewer/viewcommands.h"
#include "viewer/viewlinks.h"
#include "viewer/viewmode.h"
#include "viewer/viewsettings.h"

using namespace kvviewer;

namespace {

constexpr const char* kSection = kListerSection;
// Copy takes at most this many bytes; more than kCopyWarnAbove selected gives the warning.
constexpr std::int64_t kCopyLimit = 65300;
constexpr std::int64_t kCopyWarnAbove = 65534;
// Posted to the pane while a drag rests below or above it: scroll on.
constexpr UINT kAutoScrollMessage = WM_USER + 11;
// The link tip's timer, and how long a mouse rests on a link before its tip shows.
constexpr UINT_PTR kLinkTipTimer = 80;
// The percent item follows mouse scrolling by lines this often.
constexpr UINT_PTR kPercentTimer = 1;
constexpr UINT kPercentDelay = 500;
constexpr DWORD kKeyPercentInterval = 1000;
constexpr UINT kLinkTipDelay = 500;
// Mouse clicks this close after a double-click are part of it.
constexpr DWORD kDoubleClickQuiet = 200;
// The link colour when [Lister] names none (a dark blue).
constexpr int kDefaultLinkColor = 0x800000;

// The viewer windows open now, and every pane (theirs and the quick view's).
std::vector<TListerForm*> OpenForms;
// A pane enters and leaves this list in its constructor and destructor. The form list is filled by
// OpenViewer and emptied on closing, so a form made in another way would not be found by its
// handle.
std::vector<TLister*> OpenPanes;
HCURSOR HandCursor = 0;

void ResetListUnit()
{
    OpenForms.clear();
    OpenPanes.clear();
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetListUnit);

// The smallest line height of the three screen fonts.
int SmallestLineHeight(HDC dc)
{
    int smallest = 1000;
    for (int kind : {kFontAscii, kFontVariable, kFontAnsi}) {
        HFONT f = CreateListerFont(kind, nullptr, false);
        // The floor of 1 lets the callers divide by the result: a screen 1080 high with a smallest
        // line of 12 gives a table of 1080 / 12 + 1 = 91 lines.
        smallest = std::min(smallest, std::max(1, MeasureListerFont(dc, f).lineHeight));
        FreeListerFont(f);
    }
    return smallest;
}

}  // namespace

// ---- the form ----

TListerForm::TListerForm(TComponent* owner) : TForm(owner)
{
    SetCaption(kSection);
    KeyPreview = true;
    // The viewer window lays out its own view; it opens at its stored place and size.
    LayoutFollowsFont = false;
    LISTER = new TMainMenu(this);
    std::array<TMenuItem*, 4> menus{};
    for (size_t i = 0; i < menus.size(); ++i) {
        menus[i] = new TMenuItem(this);
        menus[i]->Caption = kMenuCaptions[i];
        LISTER->Items()->Add(menus[i]);
    }
    // The pane comes before the menu rows because their click handlers capture its pointer. The
    // form owns both, so neither outlives the other's use.
    View = new TLister(this, this);
    for (const TMenuRow& row : ListerMenuRows()) {
        auto* item = new TMenuItem(this);
        item->Name = row.name;
        item->Caption = row.caption;
        const ItemAction action = row.action;
        TLister* view = View;
        if (action != ItemAction::none)
            item->OnClick = [view, action](TObject*) { RunItem(*view, action); };
        // row.menu has to be 0 to 3 here; the cast would turn -1 into a huge index. The percent
        // item is therefore added by hand below, straight to the bar.
        menus[static_cast<size_t>(row.menu)]->Add(item);
    }
    // Modes 6 and 7 are chosen by the file only.
    Item("OptionsUnicode")->Visible = false;
    Item("OptionsUnicodeUTF8")->Visible = false;
    auto* percentItem = new TMenuItem(this);
    percentItem->Name = "MenuPercent";
    percentItem->Caption = "100 &%";
    percentItem->OnClick = [view = View](TObject*) { view->MenuPercentClick(); };
    LISTER->Items()->Add(percentItem);
    LISTER->AttachTo(this);
    OnResize = [this](TObject*) { FormResize(); };
    // A search serves messages while it runs, so a close can arrive with the search still on the
    // call stack. Refusing it and setting a flag lets that work return before the form goes. The
    // setting at the end is written once neither check has refused.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        // The picture being converted ends the wait and the window closes then.
        if (View->picture.imageBusy) {
            View->picture.closeRequested = true;
            canClose = false;
            return;
        }
        // A running search stops first; the window closes with the next try.
        if (View->file.searching) {
            View->file.abortSearch = true;
            canClose = false;
            return;
        }
        // "Fit image to window" is kept for the next viewer.
        WritePrivateProfileString(kSection, "ShrinkBitmap", View->picture.fitToWindow ? "1" : "0",
                                  SettingsFilePath);
    };
    OnClose = [this](TObject*, TCloseAction& action) {
        kvviewer::CloseMedia(*View);
        // This needs the form's window handle for the message to the owner, so it runs before the
        // form is freed. The form also leaves OpenForms first, or a lookup by handle could reach a
        // freed object.
        View->ReleaseTemporaryFiles(true);
        OpenForms.erase(std::remove(OpenForms.begin(), OpenForms.end(), this), OpenForms.end());
        action = TCloseAction::caFree;
    };
    SetBounds(40, 40, 640, 480);
}

// Gives null for an unknown name or a component that is no menu item. UpdatePercentItem tests for
// that; the other callers here use the result directly, so a name passed in has to match an item's
// Name exactly.
TMenuItem* TListerForm::Item(const std::string& name) const
{
    TComponent* c = FindComponent(name);
    return dynamic_cast<TMenuItem*>(c);
}

void TListerForm::FormResize()
{
    // The pane gets what the bar leaves: a client height of 480 with a bar of 20 gives 460. It
    // stays at least 1 high when the window is smaller than its bar.
    const int bar = LISTER->BarHeight();
    LISTER->SetBarWidth(ClientWidth());
    View->SetBounds(0, bar, ClientWidth(), std::max(1, ClientHeight() - bar));
    // The pane's layout follows its new size (a fitted picture is scaled again).
    if (View->file.valid)
        View->WMSize();
}

// ---- the pane ----

TLister::TLister(TComponent* owner, TListerForm* form) : TCustomControl(owner), form_(form)
{
    TabStop = true;
    OpenPanes.push_back(this);
    // A pane without a form is the quick view; CreateQuickView gives it its parent afterwards.
    if (form != nullptr)
        SetParent(form);
    // The line table holds the last page of the tallest screen in the smallest of the fonts.
    layout.lines = std::max(Screen->Height(), 480) / SmallestLineHeight(Canvas().Handle()) + 1;
    wrap_ = SharedWrap();
    layout.wordWrap = ReadListerInt("WordWrap", 1) != 0;
    layout.tabWidth = std::max(1, ReadListerInt("TabWidth", 8));
    textWidth_ = ReadListerInt("textwidth", 81);
    binWidth_ = ReadListerInt("binwidth", 75);
    // The same starting values as in ResetView: the search start lies one byte before top, which
    // is 0, and no hit is marked.
    search.searchStart = -1;
    search.foundPos = kNoHit;
}

TLister::~TLister()
{
    OpenPanes.erase(std::remove(OpenPanes.begin(), OpenPanes.end(), this), OpenPanes.end());
    FreeFonts();
}

void TLister::FreeFonts()
{
    FreeListerFont(font_);
    FreeListerFont(drawFont_);
}

// The two fonts are renewed together: font_ supplies the cell sizes the layout counts with,
// drawFont_ is what Paint and CellX select. A new line height changes how many lines fit, so
// RefreshLastPage has to follow, as it does in SetFontKind and in ViewerLoadFile.
void TLister::MeasureFont()
{
    FreeFonts();
    font_ = CreateListerFont(file.fontKind, nullptr, false);
    const ListerFontMetrics m = MeasureListerFont(Canvas().Handle(), font_);
    layout.charWidth = std::max(1, m.charWidth);
    layout.lineHeight = std::max(1, m.lineHeight);
    // The layout hands over Unicode cells: they are drawn with the same face as UTF-8 text.
    LOGFONT lf{};
    GetObject(font_, sizeof lf, &lf);
    if (lf.lfCharSet == OEM_CHARSET)
        lf.lfCharSet = DEFAULT_CHARSET;
    drawFont_ = CreateFontIndirect(&lf);
}

void TLister::SetLineWidth()
{
    // Depends on the mode and on wrap_, so it has to run after either changes and before the
    // last-page table is built from the new width.
    layout.lineWidth = LineWidthForMode(file.mode, wrap_, textWidth_, binWidth_);
}

// Finds how far down the text can scroll. The table is zeroed, filled from the end of the file for
// the present height, and maxTop is taken from it. Call it again after a change of file size,
// mode, line width or font, or scrolling would stop at an outdated place.
void TLister::RefreshLastPage()
{
    layout.lastPage.assign(static_cast<size_t>(layout.lines) + 1, 0);
    layout.screenHeight = ClientHeight();
    if (file.mode != kModePicture)
        FillLastPageTable(file, layout);
    maxTop = MaxTopPosition(layout);
}

// Starts the pane on the first name of a list set beforehand. False means that nothing is shown;
// OpenViewer then closes the window.
bool TLister::FormShow(bool useStartSettings)
{
    ResetView();
    LoadPictureSettings(picture, useStartSettings);
    if (form_ != nullptr) {
        form_->Item("ShrinkBitmapiftoolarge1")->Checked = picture.fitToWindow;
        // Another file opened here would drop the temporary folder's name, and the copies in it
        // would outlive the viewer.
        form_->Item("FileOpen")->Enabled = !list.temporary;
    }
    if (list.files.empty()) {
        MessageBeep(0);
        file.valid = false;
        return false;
    }
    list.cursor = 0;
    // The stored start-up choice sets the first mode and font and whether the loader may pick them
    // itself. It is taken apart before the load, which begins from these values.
    const ViewerStartSettings start = DecodeStartSettings(ReadListerInt("Startup", 0));
    autoMode_ = start.autoMode;
    autoFont_ = start.autoFont;
    file.mode = start.mode;
    file.fontKind = start.fontKind;
    htmlAsText_ = ReadListerInt("HTMLasText", 1) != 0;
    file.linkBraces = ReadListerInt("LinkBraces", 1) != 0;
    linkColor_ = static_cast<DWORD>(ReadListerInt("LinkColor", kDefaultLinkColor));
    MeasureFont();
    file.valid = true;
    // Lets ViewerLoadFile tell a window that has shown nothing yet, which closes when the load
    // fails, from one that stays open and reports the failure. The first successful load clears
    // it.
    file.firstShow = true;
    return ViewerLoadFile(true);
}

void TLister::ResetView()
{
    top = 0;
    layout.horzScroll = 0;
    // Follows the rule that the search start is top - 1, here 0 - 1.
    search.searchStart = -1;
    search.foundPos = kNoHit;
    selStart = selEnd = 0;
    selecting_ = false;
}

// Tells why the last read failed, once: the reason is cleared at the end, so a later call without
// a new failure shows no box. For a missing file or a read error the path is the message and the
// language text the title.
void TLister::ShowFault(HWND boxOwner)
{
    const std::string path = ViewerFilePath(file);
    switch (file.fault) {
    case ViewerReadFault::accessDenied: {
        char text[1024];
        FormatWithShortPath(text, LangStr(0), path.c_str());
        MessageBox(boxOwner, text, file.currentName.c_str(), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    case ViewerReadFault::notFound: MessageBox(boxOwner, path.c_str(), LangStr(30002), MB_OK | MB_ICONEXCLAMATION); break;
    case ViewerReadFault::readError: MessageBox(boxOwner, path.c_str(), LangStr(30001), MB_OK | MB_ICONEXCLAMATION); break;
    case ViewerReadFault::none: break;
    }
    file.fault = ViewerReadFault::none;
}

// With advance the next name of the list is loaded, without it the current one again. True does
// not promise a file on the screen: it is also returned when the window was asked to close during
// a picture conversion.
bool TLister::ViewerLoadFile(bool advance)
{
    // Tested before TakeNextName, so a request that comes during a conversion does not use up a
    // name of the list.
    if (picture.imageBusy)
        return false;
    selStart = selEnd = 0;
    selecting_ = false;
    if (advance)
        TakeNextName(list);
    std::string dir = list.directory;
    if (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    else if (dir.size() == 3 && dir.back() == '\\')
        dir.pop_back();
    file.directory = dir;
    file.currentName = list.currentName;
    file.valid = true;
    ViewerLoadOptions options;
    options.autoMode = autoMode_;
    options.autoFont = autoFont_;
    options.htmlAsText = htmlAsText_;
    const int fontBefore = file.fontKind;
    if (media.imageBusy)
        return false;
    // What the previous file was playing ends before the picture step, since that step can open
    // multimedia for the new file.
    StopMedia(*this);
    const bool pictureShown = kvviewer::ShowPictureStep(*this);
    if (picture.closeRequested) {
        // The window was closed while the picture was converted: it closes now.
        if (form_ != nullptr)
            PostMessage(form_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    const bool firstShow = file.firstShow;
    // The text loader runs only when the picture step did not take the file, so a picture is not
    // read a second time as text.
    const bool loaded = pictureShown || ViewerLoadText(file, options);
    if (!pictureShown && file.showDirectoryInfo) {
        // The quick view on a directory (or a file it cannot open): the directory's counts.
        file.showDirectoryInfo = false;
        ShowDirectoryInfo(file);
        file.valid = true;
    } else if (!loaded && firstShow && form_ != nullptr) {
        // A window that never showed a file steps off the screen while the main window's box
        // says why, and closes: no empty viewer stands behind the box.
        SetWindowPos(form_->Handle(), 0, -100, -100, 1, 1, SWP_NOACTIVATE | SWP_NOZORDER);
        ShowFault(owner);
        // Posted and not carried out at once: the callers up to OpenViewer still use the form
        // after this returns, and a direct close would free it under them.
        PostMessage(form_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return false;
    } else if (!loaded) {
        ShowFault(Handle());
        Invalidate();
        return false;
    }
    // The order matters: the loader may have changed the mode, the line width follows the mode,
    // and the last-page table follows the line width. WMSize comes later because its scroll ranges
    // need the new maxTop.
    SetLineWidth();
    RefreshLastPage();
    UpdateModeChecks();
    // Fonts are rebuilt when the loader chose another kind or none exists yet. SetFontKind then
    // refreshes the last page once more, for the new line height.
    if (file.fontKind != fontBefore || font_ == 0)
        SetFontKind(file.fontKind);
    if (form_ != nullptr) {
        for (const char* name : {"EditCopyastext", "Selectall1", "EditFind", "EditFindnext", "OptionsANSI",
                                 "OptionsASCII", "OptionsVariable"})
            form_->Item(name)->Enabled = file.mode != kModePicture;
        form_->Item("Print1")->Enabled = media.window == 0;
        form_->SetCaption(Caption());
    }
    WMSize();
    file.firstShow = false;
    Invalidate();
    return true;
}

// Joins folder and name with exactly one backslash: C:\TXT and A.TXT show as [C:\TXT\A.TXT]. With
// an empty folder the name stands alone, which suits lists made of full paths.
std::string TLister::Caption() const
{
    std::string dir = list.directory;
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    std::string caption = std::string(kSection) + " - [" + dir + list.currentName + "]";
    if (!media.captionSuffix.empty())
        caption += " - " + media.captionSuffix;
    return caption;
}

void TLister::FileNextFileClick()
{
    // The view goes back to the start before the load, so the new file is laid out from offset 0
    // and not from a place in the old one.
    ResetView();
    if (!ViewerLoadFile(true))
        return;
    RefreshLastPage();
    Invalidate();
}

void TLister::FilePreviousClick()
{
    // Loading moves on through the list by itself, so the way back is to move the list position
    // first and then load as for the next file.
    StepBackOneName(list);
    FileNextFileClick();
}

void TLister::FileOpenClick()
{
    if (list.temporary)
        return;
    char name[260] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = kOpenFileNameSize16;
    ofn.hwndOwner = Handle();
    // The filter is a list of pairs ended by a double zero; the second zero is the one the string
    // literal adds by itself.
    ofn.lpstrFilter = "*.*\0*.*\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    if (!GetOpenFileName(&ofn))
        return;
    // The dialog gives a full path, so the folder is emptied and the list is replaced by this one
    // name, read from its beginning.
    list.directory.clear();
    list.files = name;
    list.cursor = 0;
    FileNextFileClick();
}

// Shows another file in an existing quick view. The old temporary copies are deleted before the
// list is overwritten, because afterwards their names would be lost.
void TLister::ShowQuickFile(const std::string& directory, const std::string& files)
{
    if (file.savedMode != 0) {
        file.mode = file.savedMode;
        file.savedMode = 0;
    }
    if (list.temporary)
        DeleteViewerTempFiles(list);
    FreeHtmlData(file);
    // A leading tab marks a folder of temporary copies and is not part of the path: a tab followed
    // by C:\TEMP\V1 is kept as C:\TEMP\V1. When that differs from the folder held so far, the list
    // is marked temporary.
    const std::string dirText = !directory.empty() && directory[0] == '\t' ? directory.substr(1) : directory;
    if (strcasecmp(list.directory.c_str(), dirText.c_str()) != 0) {
        list.temporary = !directory.empty() && directory[0] == '\t';
        list.directory = dirText;
    } else {
        list.temporary = false;
    }
    list.files = files;
    list.cursor = 0;
    FileNextFileClick();
}

void TLister::CloseQuickFile()
{
    kvviewer::CloseMedia(*this);
    if (list.temporary)
        DeleteViewerTempFiles(list);
    FreeHtmlData(file);
}

// Deletes the temporary copies, if there are any, and asks for a reread at the next activation.
// With notifyOwner the owner is sent this window's handle. The call made for the owner's own
// message passes false, so the message does not go back and forth.
void TLister::ReleaseTemporaryFiles(bool notifyOwner)
{
    FreeHtmlData(file);
    if (!list.temporary)
        return;
    DeleteViewerTempFiles(list);
    ActivationRereadPending = 1;
    if (notifyOwner && owner != 0 && form_ != nullptr)
        PostMessage(owner, WM_RELEASEHWNDITEM, static_cast<WPARAM>(form_->Handle()), 0);
}

// ---- modes and fonts ----

void TLister::UpdateModeChecks()
{
    if (form_ == nullptr)
        return;
    for (size_t i = 0; i < kModeItems.size(); ++i)
        form_->Item(kModeItems[i])->Checked = file.mode == i + 1;
    form_->Item("Wraponoff")->Checked = wrap_;
}

void TLister::SetDisplayMode(WORD mode)
{
    if (mode == kModePicture) {
        OptionsPictureClick(*this);
        return;
    }
    // Goes first because SetLineWidth looks at the new mode and ApplyModeChange lays out with the
    // new width.
    SwitchDisplayMode(file, mode, top);
    SetLineWidth();
    ApplyModeChange(false);
}

void TLister::ApplyModeChange(bool advance)
{
    (void)advance;
    UpdateModeChecks();
    layout.horzScroll = 0;
    if (top != 0)
        top = NextLineStart(file, layout, PrevLineStart(file, layout, top));
    search.searchStart = top - 1;
    search.foundPos = kNoHit;
    selStart = selEnd = 0;
    selecting_ = false;
    RefreshLastPage();
    // The new layout can end its last page earlier, so top is pulled back to maxTop. The search
    // start is set again below because it has to follow this corrected top.
    if (maxTop < top)
        top = maxTop;
    search.searchStart = top - 1;
    WMSize();
    Invalidate();
}

void TLister::SetFontKind(int kind)
{
    file.fontKind = kind;
    MeasureFont();
    // A picture has no text lines to count; the font is still kept for the next text file.
    if (file.mode != kModePicture)
        RefreshLastPage();
    if (form_ != nullptr)
        for (size_t i = 0; i < kFontItems.size(); ++i)
            form_->Item(kFontItems[i])->Checked = kind == static_cast<int>(i) + 1;
    WMSize();
    Invalidate();
}

// Wrapping applies to the text-like modes; in the others the pane beeps and nothing changes. The
// shared value is what a new pane starts with, while panes already open keep their own wrap_.
void TLister::WraponoffClick()
{
    if (file.mode != kModeText && file.mode != kModeHtml && file.mode != kModeUnicode && file.mode != kModeUtf8) {
        MessageBeep(0);
        return;
    }
    wrap_ = !wrap_;
    SetSharedWrap(wrap_);
    SetLineWidth();
    ApplyModeChange(false);
}

bool TLister::RereadSettings()
{
    htmlAsText_ = ReadListerInt("HTMLasText", 1) != 0;
    textWidth_ = ReadListerInt("textwidth", 81);
    binWidth_ = ReadListerInt("binwidth", 75);
    layout.lines = std::max(Screen->Height(), 480) / SmallestLineHeight(Canvas().Handle()) + 1;
    layout.lastPage.clear();
    if (list.files.empty())
        return false;
    list.cursor = 0;
    // A font kind other than ANSI or ASCII falls back to the variable font. For text this call
    // also refills the table cleared above, with the line count just computed.
    SetFontKind(file.fontKind == kFontAnsi || file.fontKind == kFontAscii ? file.fontKind : kFontVariable);
    Invalidate();
    ViewerLoadFile(false);
    return true;
}

// ---- size, scrolling ----

void TLister::WMSize()
{
    // Multimedia and a shown picture lay themselves out, so each leaves before the text ranges
    // below are set.
    if (media.window != 0) {
        MediaWMSize(*this);
        return;
    }
    if (file.mode == kModePicture && picture.Shown()) {
        PictureWMSize(*this);
        return;
    }
    layout.screenHeight = ClientHeight();
    layout.clientWidth = ClientWidth();
    layout.horzScrollBarHeight = ScrollBarSpace(Handle(), SB_HORZ);
    maxTop = MaxTopPosition(layout);
    if (top > maxTop)
        VScroll(SB_THUMBPOSITION, 1000);
    // The bar counts thousandths and not bytes, since offsets are 64-bit and could exceed its
    // range. A range of 0 to 0 means that the whole text fits, and the bar disappears.
    SetScrollRange(Handle(), SB_VERT, 0, maxTop > 0 ? 1000 : 0, TRUE);
    UpdateVertScrollBox();
    const int horzMax = HorizontalMaximum(file, layout);
    // A wider pane or shorter lines can leave the old shift beyond the new limit, which would show
    // empty space on the right.
    if (layout.horzScroll > horzMax) {
        layout.horzScroll = horzMax;
        Invalidate();
    }
    SetScrollRange(Handle(), SB_HORZ, 0, horzMax, TRUE);
    SetScrollPos(Handle(), SB_HORZ, layout.horzScroll, TRUE);
}

void TLister::UpdateVertScrollBox()
{
    if (file.mode != kModePicture)
        SetScrollPos(Handle(), SB_VERT, VertScrollPos(top, maxTop), TRUE);
}

// Moves the page and keeps search start, repaint and scroll bar in step with it. MoveToHit sets
// top directly instead, because its search start has to stay at the hit.
void TLister::SetTop(std::int64_t newTop)
{
    if (newTop == top)
        return;
    top = newTop;
    search.searchStart = top - 1;
    Invalidate();
    UpdateVertScrollBox();
}

void TLister::VScroll(int code, int value)
{
    if (file.mode == kModePicture) {
        ScrollPicture(*this, SB_VERT, code, value);
        return;
    }
    if (!file.valid)
        return;
    // A page is the number of whole lines that fit: 400 pixels with lines of 16 make 25. It is
    // never below 1, so a very low pane still scrolls.
    const int page = std::max(1, ClientHeight() / std::max(1, layout.lineHeight));
    int n = 0;
    switch (code) {
    case SB_LINEUP: n = -1; break;
    case SB_LINEDOWN: n = 1; break;
    case SB_PAGEUP: n = -page; break;
    case SB_PAGEDOWN: n = page; break;
    case SB_THUMBPOSITION:
        // A thumb value of 500 with maxTop 20000 gives offset 10000, moved back to the start of a
        // line. 1000 takes maxTop itself, so the end is reached without rounding.
        SetTop(value >= 1000 ? maxTop : PrevLineStart(file, layout, value * maxTop / 1000));
        return;
    default: return;
    }
    if ((n > 0 && top >= maxTop) || (n < 0 && top == 0))
        return;
    std::int64_t t = top;
    int moved = 0;
    for (int i = 0; i < std::abs(n); ++i) {
        const std::int64_t step = n > 0 ? std::min(NextLineStart(file, layout, t), maxTop) : PrevLineStart(file, layout, t);
        // Counts the steps that really moved, because near either end there are fewer lines than
        // asked for. With 3 lines left, a page of 25 moves 3, and the window is shifted by 3 line
        // heights.
        moved += step != t ? 1 : 0;
        t = step;
    }
    if (t == top)
        return;
    top = t;
    search.searchStart = top - 1;
    // The percent item: keys update it at most once a second (and at their release), mouse line
    // steps after timer 1, mouse pages at once.
    holdPercent_ = false;
    if (keyScrolling_) {
        const DWORD now = GetTickCount();
        if (now - lastPercentTime_ >= kKeyPercentInterval)
            lastPercentTime_ = now;
        else
            holdPercent_ = true;
    } else if (std::abs(n) == 1) {
        holdPercent_ = true;
        // One timer is enough: further line steps while it runs just keep the item held, and its
        // message in WndProc releases it.
        if (!percentTimer_)
            percentTimer_ = SetTimer(Handle(), kPercentTimer, kPercentDelay, nullptr) != 0;
    }
    // The visible pixels are shifted and the uncovered strip is left to Paint. Going down in the
    // text moves the picture up, hence the minus.
    ScrollWindow(Handle(), 0, (n > 0 ? -moved : moved) * layout.lineHeight, nullptr, nullptr);
    UpdateVertScrollBox();
}

void TLister::HScroll(int code, int value)
{
    if (file.mode == kModePicture) {
        ScrollPicture(*this, SB_HORZ, code, value);
        return;
    }
    // Horizontal amounts are character cells: a page is 20 of them, and a thumb position is turned
    // into the distance from the present shift.
    int change = 0;
    switch (code) {
    case SB_LINEUP: change = -1; break;
    case SB_LINEDOWN: change = 1; break;
    case SB_PAGEUP: change = -20; break;
    case SB_PAGEDOWN: change = 20; break;
    case SB_THUMBPOSITION: change = value - layout.horzScroll; break;
    default: return;
    }
    const int horzMax = HorizontalMaximum(file, layout);
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined.
    const int to = std::clamp(layout.horzScroll + change, 0, std::max(0, horzMax));
    if (to != layout.horzScroll) {
        // From shift 0 to 20 with cells 8 wide this is (0 - 20) * 8 = -160, so the text moves
        // left.
        ScrollWindow(Handle(), (layout.horzScroll - to) * layout.charWidth, 0, nullptr, nullptr);
        layout.horzScroll = to;
        SetScrollPos(Handle(), SB_HORZ, to, TRUE);
    }
}

void TLister::UpdatePercentItem()
{
    if (form_ == nullptr)
        return;
    TMenuItem* item = form_->Item("MenuPercent");
    const std::string caption = PercentCaption(percent);
    // Paint calls this often, so the bar is rebuilt only when the text really differs.
    if (item != nullptr && item->Caption != caption) {
        item->Caption = caption;
        form_->LISTER->Rebuild();
    }
}

void TLister::MenuPercentClick()
{
    std::string text;
    if (InputLineDialog(Handle(), kSection, LangStr(30000), text, 3, false, false, false, 0) != mrOk)
        return;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol has to stop at the terminator, so 50x is refused, and so are an empty input and
    // numbers outside 0 to 100.
    if (text.empty() || *end != '\0' || value < 0 || value > 100)
        return;
    // The percentage is counted at the bottom of the page, as Paint does. For 50 in a file of
    // 10000 bytes this starts at the line after offset 5000; the loop then goes back a page and
    // two lines, 27 steps for 400 pixels at 16 a line, to find the matching top.
    std::int64_t t = NextLineStart(file, layout, value * file.fileSize / 100);
    for (int i = 0; i < ClientHeight() / std::max(1, layout.lineHeight) + 2; ++i)
        t = PrevLineStart(file, layout, t);
    SetTop(std::min(t, maxTop));
}

// ---- painting ----

int TLister::CellX(const std::u32string& cells, int count) const
{
    if (count <= 0)
        return 0;
    // The cells are measured as one string in the font that draws them, so an overlay starts where
    // the drawn text has that cell. Counting cells would not do with a variable font.
    const std::string text = kvhost::Utf8OfCodePoints(std::u32string_view(cells).substr(0, static_cast<size_t>(count)));
    SIZE size{};
    TCanvas& canvas = const_cast<TLister*>(this)->Canvas();
    const HGDIOBJ old = SelectObject(canvas.Handle(), drawFont_);
    GetTextExtentPoint(canvas.Handle(), text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(canvas.Handle(), old);
    return size.cx;
}

CellWidthFn TLister::CellWidths() const
{
    // The function captures this pane, so it may not be kept beyond the pane's life.
    return [this](std::u32string_view cells) { return CellX(std::u32string(cells), static_cast<int>(cells.size())); };
}

// The pieces depend on the font and the offset's digits alone: they are measured once a paint.
TLister::HexPieces TLister::PaintedHexPieces() const
{
    // An empty result is the sign for DrawLine and OverlayX to treat the line as one run of text.
    HexPieces hex;
    if (file.mode == kModeHex && file.fontKind == kFontVariable)
        hex.pieces = HexRowPieces(file.offsetDigits, CellWidths(), hex.textX);
    return hex;
}

// A hex row with the variable font goes in its pieces, so that its columns line up from row to row;
// every other line in one piece.
void TLister::DrawLine(HDC dc, int x0, int y, const std::u32string& cells, const HexPieces& hex) const
{
    const auto draw = [dc, y](int x, std::u32string_view part) {
        const std::string utf8 = kvhost::Utf8OfCodePoints(part);
        TextOut(dc, x, y, utf8.c_str(), static_cast<int>(utf8.size()));
    };
    if (hex.pieces.empty()) {
        draw(x0, cells);
        return;
    }
    for (const CellPiece& p : hex.pieces)
        draw(x0 + p.x, std::u32string_view(cells).substr(static_cast<size_t>(p.first), static_cast<size_t>(p.count)));
}

// The x of cell `first` of a line from its left edge; in a hex row drawn in pieces counted from
// where the pieces put the character column.
int TLister::OverlayX(const std::u32string& cells, int first, const HexPieces& hex) const
{
    if (hex.pieces.empty())
        return CellX(cells, first);
    // In such a row the marks are counted from the character column. If that is cell 60, cell 63
    // lies at textX plus the width of cells 60 to 62. A cell before the column gives textX itself,
    // since CellX returns 0 for a count of 0 or less.
    const int column = file.offsetDigits + kHexCharColumn;
    return hex.textX + CellX(cells.substr(static_cast<size_t>(column)), first - column);
}

void TLister::Paint()
{
    if (printing)
        return;
    TCanvas& canvas = Canvas();
    // A background of -1 means that the colours have not been read yet.
    if (ListerColors().BgColor == -1)
        LoadListerColors();
    const TListerColors& colors = ListerColors();
    const auto back = static_cast<DWORD>(colors.BgColor), text = static_cast<DWORD>(colors.FgColor);
    const auto selBack = static_cast<DWORD>(colors.BgSelColor), selText = static_cast<DWORD>(colors.FgSelColor);
    canvas.Brush.Color = static_cast<TColor>(back);
    canvas.FillRect(ClientRect());
    paintedLines.clear();
    if (media.window != 0) {
        // The play position right of the video.
        canvas.Font.Color = static_cast<TColor>(text);
        canvas.TextOut(media.videoWidth, 5, media.positionText);
        return;
    }
    if (file.mode == kModePicture) {
        PaintPicture(*this, canvas);
        return;
    }
    if (!file.valid || layout.lineHeight <= 0)
        return;
    const HDC dc = canvas.Handle();
    const HGDIOBJ oldFont = SelectObject(dc, drawFont_);
    SetBkMode(dc, OPAQUE);
    // One empty cell is left at the edge when nothing is shifted. With cells 8 wide, shift 0
    // starts at 8 and shift 5 at -32, where the window cuts off the beginning.
    const int x0 = (1 - layout.horzScroll) * layout.charWidth;
    const int n = ClientHeight() / layout.lineHeight + 1;
    std::string pattern;
    // The mark is as long as the prepared pattern, so the pattern is built again from the shared
    // search text and this pane's font.
    const bool hasPattern = search.foundPos != kNoHit && PrepareSearchPattern(ListerSharedSearch(), file.fontKind, pattern);
    const std::vector<ViewerLink> links = LinkSpans(file);
    const HexPieces hex = PaintedHexPieces();
    std::int64_t pos = top;
    for (int line = 0; line <= n; ++line) {
        // An empty file still goes through one line, so bottom is set for it as well; otherwise
        // the end of the file ends the page.
        if (pos >= file.fileSize && !(line == 0 && file.fileSize == 0))
            break;
        const ViewerLineCells cells = LineCellsAt(file, layout, pos);
        const int y = line * layout.lineHeight;
        paintedLines.push_back(kvhost::Utf8OfCodePoints(cells.cells));
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        DrawLine(dc, x0, y, cells.cells, hex);
        // Draws part of a finished line again in other colours. The range is in bytes, end
        // excluded, and may reach beyond the line; CellsOfRange cuts it down, and an empty part
        // draws nothing. Links go first, then the selection, then the hit, so a later one covers
        // an earlier one.
        auto overlay = [&](std::int64_t from, std::int64_t to, DWORD fore = 0, DWORD background = 0,
                           bool selected = true) {
            const CellRange r = CellsOfRange(file, cells, from, to);
            if (r.count <= 0)
                return;
            const std::string part = kvhost::Utf8OfCodePoints(std::u32string_view(cells.cells).substr(static_cast<size_t>(r.first),
                                                                                    static_cast<size_t>(r.count)));
            SetTextColor(dc, selected ? selText : fore);
            SetBkColor(dc, selected ? selBack : background);
            TextOut(dc, x0 + OverlayX(cells.cells, r.first, hex), y, part.c_str(), static_cast<int>(part.size()));
        };
        for (std::size_t i = FirstLinkAtOrAfter(links, pos); i < links.size(); ++i) {
            std::int64_t partStart = 0, partLength = 0;
            const int clip = ClipLinkToLine(pos, cells.end - pos, links[i], partStart, partLength);
            // The links are walked in order of position: a positive result means that this one
            // begins after the line, so the rest need no test.
            if (clip > 0)
                break;
            if (clip == 0)
                overlay(partStart, partStart + partLength, linkColor_, back, false);
        }
        if (selEnd > selStart)
            overlay(selStart, selEnd);
        if (hasPattern)
            overlay(search.foundPos, search.foundPos + static_cast<std::int64_t>(pattern.size()));
        // Ends up as the end of the last line drawn, which the searches take as the lower edge of
        // the page.
        bottom = cells.end;
        // A line that does not lead forward would be drawn again and again, so the page ends
        // there.
        if (cells.next <= pos)
            break;
        pos = cells.next;
    }
    SelectObject(dc, oldFont);
    if (file.fileSize != 0) {
        // pos is now just past the last line drawn, so the figure tells how far the page reaches
        // and not where it begins. It is kept up to date even while the menu item is held.
        percent = PercentAt(file, pos);
        if (!holdPercent_)
            UpdatePercentItem();
    }
}

// ---- keys ----

void TLister::KeyUp(WORD& key, TShiftState shift)
{
    TCustomControl::KeyUp(key, shift);
    if (holdPercent_) {
        holdPercent_ = false;
        // The repaint is what brings the held percent item up to date.
        Invalidate();
    }
}

void TLister::KeyDown(WORD& key, TShiftState shift)
{
    // Scrolling by keys holds the percent item back (see VScroll) while the key is handled.
    struct KeyScroll {
        bool& flag;
        explicit KeyScroll(bool& f) : flag(f) { flag = true; }
        // Clearing the flag in the destructor covers every return of KeyDown, so later mouse
        // scrolling is not taken for keys.
        ~KeyScroll() { flag = false; }
    } keyScroll(keyScrolling_);
    // A key seen here was delivered while a search is still running. Most keys stop it; F3, F5,
    // F7, Tab and the modifiers do not. The key is used up in both cases, so no command starts in
    // the middle of the search.
    if (file.searching) {
        if (key != VK_F(3) && key != VK_F(5) && key != VK_F(7) && key != VK_TAB && key != VK_MENU &&
            key != VK_SHIFT && key != VK_CONTROL)
            file.abortSearch = true;
        key = 0;
        return;
    }
    for (const TKeyRow& row : ListerKeyRows()) {
        if (row.key != key || !ModsMatch(row.mods, shift))
            continue;
        if ((row.where == 1 && QuickView()) || (row.where == 2 && !QuickView()))
            continue;
        const bool held = (shift & ssShift) != 0, ctrl = (shift & ssCtrl) != 0, alt = (shift & ssAlt) != 0;
        switch (row.action) {
        case KeyAction::reread:
            if (RereadFile(file, top))
                RefreshLastPage();
            WMSize();
            Invalidate();
            break;
        case KeyAction::findNext: EditFindnextClick(held, ctrl, false); break;
        case KeyAction::findNextOrDialog:
            // With Shift the last search is repeated; without it the dialog opens, and Ctrl
            // presets the backward direction.
            if (held)
                EditFindnextClick(held, ctrl, true);
            else
                EditFindClick(ctrl);
            break;
        case KeyAction::findDialog: EditFindClick(false); break;
        case KeyAction::closeAltF4:
        case KeyAction::close:
            key = 0;
            // form_ is null in the quick view, so a key row with a close action has to be limited
            // to the viewer window. The close is posted so that the form is not freed while its
            // key is being handled.
            PostMessage(form_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        case KeyAction::home: VScroll(SB_THUMBPOSITION, 0); break;
        case KeyAction::end:
            // A picture's bar counts pixels; the text's counts thousandths.
            VScroll(file.mode == kModePicture ? SB_BOTTOM : SB_THUMBPOSITION, 1000);
            break;
        case KeyAction::pageUp: VScroll(SB_PAGEUP, 0); break;
        case KeyAction::pageDown: VScroll(SB_PAGEDOWN, 0); break;
        case KeyAction::space:
            // Space pages down and Shift+Space up; with Ctrl or Alt the key is used up without
            // scrolling.
            if ((shift & (ssShift | ssAlt | ssCtrl)) == 0)
                VScroll(SB_PAGEDOWN, 0);
            else if ((shift & (ssShift | ssAlt | ssCtrl)) == ssShift)
                VScroll(SB_PAGEUP, 0);
            break;
        case KeyAction::lineUp: VScroll(SB_LINEUP, 0); break;
        case KeyAction::lineDown: VScroll(SB_LINEDOWN, 0); break;
        case KeyAction::left:
            if (alt)
                FileNextFileClick();
            else
                HScroll(SB_PAGEUP, 0);
            break;
        case KeyAction::right:
            if (alt)
                FilePreviousClick();
            else
                HScroll(SB_PAGEDOWN, 0);
            break;
        case KeyAction::copy: EditCopyastextClick(); break;
        case KeyAction::quickAnsi: SetFontKind(kFontAnsi); break;
        case KeyAction::quickAscii: SetFontKind(kFontAscii); break;
        case KeyAction::quickVariable: SetFontKind(kFontVariable); break;
        case KeyAction::quickNext:
        case KeyAction::quickPrevious:
            StepPanelCursor(row.action == KeyAction::quickNext);
            break;
        case KeyAction::previous: FilePreviousClick(); break;
        case KeyAction::next: FileNextFileClick(); break;
        case KeyAction::wrap: WraponoffClick(); break;
        case KeyAction::print: Print1Click(*this); break;
        case KeyAction::fitImage: ShrinkBitmapiftoolarge1Click(*this); break;
        case KeyAction::selectAll: Selectall1Click(); break;
        case KeyAction::videoFullScreen: ToggleVideoFullScreen(*this); break;
        }
        key = 0;
        return;
    }
    TCustomControl::KeyDown(key, shift);
}

void TLister::KeyPress(char32_t& key)
{
    if (file.searching)
        return;
    // The digit is the mode number itself. 6 and 7 are left out because the file alone selects
    // those modes.
    if (key >= '1' && key <= '5') {
        SetDisplayMode(static_cast<WORD>(key - '0'));
        key = 0;
    } else if (key == '%') {
        MenuPercentClick();
        key = 0;
    }
}

// ---- mouse and selection ----

std::int64_t TLister::PointPos(int x, int y, PointKind kind)
{
    // A point above the pane counts as being on the first line, so a drag beyond the top still
    // gives a place in the text.
    const int line = y < 0 ? 0 : y / std::max(1, layout.lineHeight);
    return TextPosAt(file, layout, top, line, x, kind, CellWidths());
}

void TLister::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    SetFocus();
    if (file.searching) {
        file.abortSearch = true;
        return;
    }
    lastMouseX_ = x;
    lastMouseY_ = y;
    HideLinkTip();
    // The presses that belong to a double-click are ignored, or they would replace the word
    // DblClick has just selected by an empty selection.
    if (button != TMouseButton::mbLeft || !file.valid || (shift & ssDouble) != 0 ||
        GetTickCount() - doubleClickTime_ < kDoubleClickQuiet)
        return;
    const PointKind kind = file.mode == kModeBinary || file.mode == kModeHex ? PointKind::binary : PointKind::text;
    // A point without text can give a negative position, and the anchor has to be a real offset.
    anchor_ = std::max<std::int64_t>(0, PointPos(x, y, kind));
    selStart = selEnd = anchor_;
    selecting_ = true;
    Invalidate();
}

void TLister::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!selecting_) {
        lastMouseX_ = x;
        lastMouseY_ = y;
        ShowLinkCursor(x, y);
        return;
    }
    lastMouseX_ = x;
    lastMouseY_ = y;
    const int height = ClientHeight();
    // The last mouse position above keeps the true y, because the posted message repeats this call
    // with it and has to see that the mouse is still outside.
    y = std::min(y, height + 1);
    if (y >= height - 1) {
        VScroll(SB_LINEDOWN, 0);
        VScroll(SB_LINEDOWN, 0);
    } else if (y < 0) {
        VScroll(SB_LINEUP, 0);
        VScroll(SB_LINEUP, 0);
    }
    const PointKind kind = file.mode == kModeBinary || file.mode == kModeHex ? PointKind::binary : PointKind::text;
    // Taken after the scrolling and with y held inside the pane, so the selection grows to the
    // line now at the edge.
    const std::int64_t point = std::max<std::int64_t>(0, PointPos(x, std::clamp(y, 0, std::max(0, height - 1)), kind));
    // Dragging back past the anchor swaps the ends: with anchor 100 and the mouse at 40 the range
    // is 40 to 100, never reversed.
    selStart = std::min(anchor_, point);
    selEnd = std::max(anchor_, point);
    Invalidate();
    // While the button rests outside the pane, the scrolling goes on without mouse movement.
    const bool outside = y >= height - 1 || (y < 0 && top > 0);
    const bool canMove = y >= height - 1 ? top < maxTop : top > 0;
    // One message at a time is under way, and none once the text can move no further or the button
    // is up, so the repetition ends by itself.
    if (outside && canMove && !autoScrollPosted_ && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0) {
        autoScrollPosted_ = true;
        PostMessage(Handle(), kAutoScrollMessage, 0, 0);
    }
}

void TLister::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == TMouseButton::mbRight) {
        ShowContextMenu(x, y);
        return;
    }
    // A double-click leaves selecting_ off, so its last release is not taken for a click on a
    // link.
    const bool wasSelecting = selecting_;
    selecting_ = false;
    // A click (no selection made) on a link follows it.
    if (!wasSelecting || GetTickCount() - doubleClickTime_ < kDoubleClickQuiet || selEnd > selStart ||
        file.mode != kModeHtml)
        return;
    const int link = LinkAt(file, PointPos(x, y, PointKind::exact));
    if (link >= 0)
        FollowLink(link);
}

void TLister::DblClick()
{
    const std::int64_t at = PointPos(lastMouseX_, lastMouseY_, PointKind::exact);
    if (at < 0 || at >= file.fileSize)
        return;
    // MouseDown and MouseUp compare with this time to leave out clicks that still belong to the
    // double-click.
    doubleClickTime_ = GetTickCount();
    // The block begins half its size before the click, so the word can be followed in both
    // directions.
    if (NeedsRead(file, at, 1) && !ViewerReadBlock(file, std::max<std::int64_t>(0, at - kViewerBlockSize / 2)))
        return;
    // UTF-16 goes by 2-byte units (TAB, LF, CR and blank part words), other modes by bytes.
    const bool units = file.mode == kModeUnicode;
    const std::int64_t step = units ? 2 : 1;
    auto isWordByte = [this, units](std::int64_t p) {
        const std::int64_t i = p - file.windowPos;
        // Bytes outside the loaded window and the UTF-16 mark count as no word, which ends both
        // loops below. A very long word is therefore selected as far as the window reaches.
        if (i < 0 || i + (units ? 1 : 0) >= file.bytesRead || (units && file.hasMark && p < 2))
            return false;
        const BYTE b = file.buffer[static_cast<size_t>(i)];
        if (units) {
            const BYTE high = file.buffer[static_cast<size_t>(i) + 1];
            return high != 0 || (b != '\t' && b != '\n' && b != '\r' && b != ' ');
        }
        return b == '_' || b >= 0x80 || std::isalnum(b) != 0;
    };
    // A click on the second byte of a UTF-16 unit goes back to its first: 37 becomes 36.
    const std::int64_t start = units ? at & ~std::int64_t(1) : at;
    if (!isWordByte(start))
        return;
    // The end is excluded. In "x = ab_1;" a double-click on b, offset 5, widens to 4 at the left
    // and 8 at the right, which selects ab_1.
    std::int64_t from = start, to = start + step;
    while (isWordByte(from - step))
        from -= step;
    while (isWordByte(to))
        to += step;
    selStart = from;
    selEnd = to;
    selecting_ = false;
    Invalidate();
}

void TLister::WndProc(TMessage& message)
{
    if (message.Msg == kAutoScrollMessage) {
        // Cleared before MouseMove runs, as that call may post the next message.
        autoScrollPosted_ = false;
        if (selecting_)
            MouseMove(ssLeft, lastMouseX_, lastMouseY_);
        return;
    }
    // A playing sound or video has nothing to scroll.
    if (message.Msg == WM_VSCROLL && media.window != 0)
        return;
    if (message.Msg == WM_VSCROLL || message.Msg == WM_HSCROLL) {
        const int code = static_cast<int>(message.WParam);
        const int value = static_cast<int>(message.LParam);
        if (message.Msg == WM_VSCROLL)
            VScroll(code, value);
        else
            HScroll(code, value);
        return;
    }
    if (MediaMessage(*this, message))
        return;
    if (message.Msg == WM_TIMER && message.WParam == kLinkTipTimer) {
        LinkTipTimer();
        return;
    }
    if (message.Msg == WM_TIMER && message.WParam == kPercentTimer) {
        KillTimer(Handle(), kPercentTimer);
        holdPercent_ = false;
        // Paint updates the menu item now that the hold is off.
        Invalidate();
        // While the button stays down (a drag, a held arrow) the item follows every half second.
        percentTimer_ = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 &&
                        SetTimer(Handle(), kPercentTimer, kPercentDelay, nullptr) != 0;
        return;
    }
    if (message.Msg == WM_RELEASEHWNDITEM) {
        ReleaseTemporaryFiles(false);
        return;
    }
    // A menu command that arrives during a search stops the search and is dropped, so nothing
    // changes the file under it.
    if (message.Msg == WM_COMMAND && file.searching) {
        file.abortSearch = true;
        return;
    }
    TCustomControl::WndProc(message);
}

void TLister::Selectall1Click()
{
    selStart = 0;
    selEnd = file.fileSize;
    Invalidate();
}

void TLister::EditCopyastextClick()
{
    if (selEnd <= selStart) {
        MessageBox(Handle(), LangStr(30006), kSection, MB_OK | MB_ICONHAND);
        return;
    }
    const std::int64_t selected = selEnd - selStart;
    const std::int64_t length = std::min(selected, kCopyLimit);
    std::string bytes(static_cast<size_t>(length), '\0');
    // When the loaded window holds the whole range, the bytes come straight from it.
    if (selStart >= file.windowPos && selStart + length <= file.windowPos + file.bytesRead) {
        std::memcpy(bytes.data(), file.buffer.data() + (selStart - file.windowPos), static_cast<size_t>(length));
    } else {
        // Otherwise a second file object reads the blocks, so the pane's own window stays where
        // its display expects it. It has to be given what decides which bytes are read, such as
        // the mode and the page's text file.
        TViewerFile copy;
        copy.directory = file.directory;
        copy.currentName = file.currentName;
        copy.mode = file.mode;
        copy.valid = true;
        copy.fileSize = file.fileSize;
        copy.htmlTextFile = file.htmlTextFile;  // HTML mode copies from the page's text
        copy.swapPairs = file.swapPairs;
        std::int64_t done = 0;
        while (done < length) {
            // A read that brings nothing also ends the copy, or the loop would never finish.
            if (!ViewerReadBlock(copy, selStart + done) || copy.bytesRead == 0) {
                if (copy.fault == ViewerReadFault::readError)
                    MessageBox(Handle(), ViewerFilePath(file).c_str(), LangStr(30001), MB_OK);
                return;
            }
            const std::int64_t take = std::min<std::int64_t>(copy.bytesRead, length - done);
            std::memcpy(bytes.data() + done, copy.buffer.data(), static_cast<size_t>(take));
            done += take;
        }
    }
    if (file.mode == kModeUnicode) {
        // UTF-16 (little-endian as the window holds it) is copied as UTF-8 text, without the mark.
        std::u16string units;
        // Two bytes form a unit, low byte first: 41 00 becomes the letter A. An odd byte at the
        // end is left out.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | (static_cast<BYTE>(bytes[i + 1]) << 8)));
        if (selStart == 0 && !units.empty() && units[0] == 0xFEFF)
            units.erase(0, 1);
        bytes = QString::fromStdU16String(units).toStdString();
    }
    const bool textMode = file.mode == kModeText || file.mode == kModeHtml;
    if (textMode) {
        // A selection can cut a CR LF pair in two. A lone CR at the end and an LF at the start are
        // dropped, as is a final LF without its CR; a complete pair at the end stays.
        if (!bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        else if (bytes.size() > 2 && bytes.back() == '\n' && bytes[bytes.size() - 2] != '\r')
            bytes.pop_back();
        if (!bytes.empty() && bytes.front() == '\n')
            bytes.erase(0, 1);
    }
    // Clipboard text ends at its first zero, so zeros become spaces and what follows them is kept.
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    const HGLOBAL block = GlobalAlloc(0x2002, static_cast<DWORD>(bytes.size() + 1));
    if (block == 0)
        return;
    std::memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(block);
    // Text shown in the ASCII font is handed over as OEM text, so that the receiver converts its
    // characters from the right set.
    const UINT format = file.mode == kModeText && file.fontKind == kFontAscii ? CF_OEMTEXT : CF_TEXT;
    if (!OpenClipboard(Handle())) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    // Once this succeeds the block belongs to the clipboard and may not be freed here; after a
    // failure it is still ours.
    const bool set = SetClipboardData(format, block) != 0;
    CloseClipboard();
    if (!set) {
        GlobalFree(block);
        return;
    }
    Invalidate();
    // Any cut is told: the copy holds only the first 65300 bytes.
    if (selected > kCopyLimit) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(Handle(), LangStr(30007), kSection, MB_OK | MB_ICONEXCLAMATION);
    }
}

namespace {

// Puts a text on the clipboard as CF_TEXT; false when it could not.
bool PutTextOnClipboard(HWND window, const std::string& text)
{
    const HGLOBAL block = GlobalAlloc(0x2002, static_cast<DWORD>(text.size() + 1));
    if (block == 0)
        return false;
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_TEXT, block) != 0;
    CloseClipboard();
    if (!set)
        GlobalFree(block);
    return set;
}

}  // namespace

void TLister::ShowContextMenu(int x, int y)
{
    HideLinkTip();
    // Without a valid file the position is -1, for which no link is expected, and the link rows
    // stay hidden.
    popupPos_ = file.valid ? PointPos(x, y, PointKind::exact) : -1;
    const int link = LinkAt(file, popupPos_);
    // The target is copied and the menu actions keep copies of their own, so they do not depend on
    // the page's link list.
    const std::string target = link >= 0 ? file.links.targets[static_cast<size_t>(link)] : std::string();
    TPopupMenu menu(nullptr);
    struct Row {
        const char* name;
        const char* caption;
        bool visible;
        std::function<void()> action;
    };
    const Row rows[] = {
        {"CopyAsText", "&Copy as text", selEnd > selStart, [this] { EditCopyastextClick(); }},
        {"CopyURL1", "Copy &URL", link >= 0, [this, target] { PutTextOnClipboard(Handle(), target); }},
        {"CopyallURLs1", "Copy &all URLs", file.mode == kModeHtml && !file.links.targets.empty(),
         [this] { PutTextOnClipboard(Handle(), AllLinkTargets(file)); }},
        {"DownloadURL1", "&Download target as...", link >= 0 && LinkOffersDownload(target),
         [this, target] {
             const HWND main = owner != 0 ? owner : MainFormPortWindow();
             // A disabled main window is normally one waiting behind a dialog, so no download is
             // started there.
             if (main == 0 || !IsWindowEnabled(main)) {
                 MessageBeep(MB_ICONHAND);
                 return;
             }
             SetActiveWindow(main);
             OpenUrlInPanel(MainFormPortWindow(), target.substr(0, 2047), ActivePanel);
         }},
    };
    bool any = false;
    for (const Row& row : rows) {
        if (!row.visible)
            continue;
        auto* item = new TMenuItem(&menu);
        item->Name = row.name;
        item->Caption = row.caption;
        item->OnClick = [action = row.action](TObject*) { action(); };
        menu.Items()->Add(item);
        any = true;
    }
    // An empty menu is not opened.
    if (!any)
        return;
    const TPoint at = ClientToScreen(TPoint{x, y});
    menu.Popup(at.x, at.y);
}

// ---- links ----

void TLister::ShowLinkCursor(int x, int y)
{
    if (!file.valid || file.mode == kModePicture)
        return;
    const int link = file.mode == kModeHtml ? LinkAt(file, PointPos(x, y, PointKind::exact)) : -1;
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (link >= 0)
        shape = LinkShowsHand(file.links.targets[static_cast<size_t>(link)]) && HandCursor != 0
                    ? Qt::PointingHandCursor
                    : Qt::ArrowCursor;
    // This runs on mouse moves, so the cursor is set only when its shape changes.
    if (Widget()->cursor().shape() != shape)
        Widget()->setCursor(shape);
    // Setting a timer that already runs starts it afresh, so each move over a link puts the check
    // off by another 500 ms.
    if (link >= 0)
        SetTimer(Handle(), kLinkTipTimer, kLinkTipDelay, nullptr);
}

void TLister::HideLinkTip()
{
    KillTimer(Handle(), kLinkTipTimer);
    if (!linkTip.empty())
        QToolTip::hideText();
    linkTip.clear();
    lastLink_ = -1;
}

// The tip shows when the mouse rested on the same link from one check to the next.
void TLister::LinkTipTimer()
{
    KillTimer(Handle(), kLinkTipTimer);
    const bool inside = lastMouseX_ >= 0 && lastMouseY_ >= 0 && lastMouseX_ < ClientWidth() &&
                        lastMouseY_ < ClientHeight();
    const bool quiet = (GetAsyncKeyState(VK_RBUTTON) & 0x8000) == 0 && !selecting_;
    const int link = inside && quiet ? LinkAt(file, PointPos(lastMouseX_, lastMouseY_, PointKind::exact)) : -1;
    if (link < 0) {
        HideLinkTip();
        return;
    }
    if (link == lastLink_ && linkTip.empty()) {
        linkTip = LinkTipText(file.links.targets[static_cast<size_t>(link)]);
        const TPoint at = ClientToScreen(TPoint{lastMouseX_ + 16, lastMouseY_ + 16});
        QToolTip::showText(QPoint(at.x, at.y), QString::fromStdString(linkTip), Widget());
    }
    // The first check just notes the link and the second finds it again and shows the tip, so the
    // mouse rests about 1000 ms in all. The timer goes on afterwards, so that leaving the link or
    // the pane hides the tip.
    lastLink_ = link;
    SetTimer(Handle(), kLinkTipTimer, kLinkTipDelay, nullptr);
}

void TLister::ScrollToAnchor(const std::string& name)
{
    const std::int64_t offset = AnchorOffset(file, name);
    // An unknown anchor leaves the page where it is.
    if (offset < 0)
        return;
    SetTop(std::clamp<std::int64_t>(PrevLineStart(file, layout, offset), 0, std::max<std::int64_t>(0, maxTop)));
    WMSize();
}

void TLister::FollowLink(int index)
{
    // A position without a link comes in as -1, and an index beyond the list is ignored as well.
    if (index < 0 || static_cast<size_t>(index) >= file.links.targets.size())
        return;
    const LinkDestination to = ResolveLink(file.links.targets[static_cast<size_t>(index)], ViewerFilePath(file));
    switch (to.kind) {
    case LinkDestination::Kind::anchor: ScrollToAnchor(to.anchor); return;
    case LinkDestination::Kind::address: OpenUrl(Handle(), to.path.c_str(), SW_SHOWNORMAL); return;
    case LinkDestination::Kind::missing:
        MessageBox(Handle(), to.path.c_str(), LangStr(612), MB_OK | MB_ICONEXCLAMATION);
        return;
    case LinkDestination::Kind::file: break;
    }
    if (list.temporary)
        DeleteViewerTempFiles(list);
    // The linked page joins the list right behind the page shown, so Backspace returns.
    std::string files;
    if (!list.directory.empty()) {
        // With a folder set, the list holds names relative to it, while the target may lie
        // elsewhere. Full paths take over: on A.HTM in C:\DOC, a link to B.HTM gives C:\DOC\A.HTM,
        // a tab and C:\DOC\B.HTM.
        files = CurrentViewerPath(list) + "\t";
        list.directory.clear();
    } else {
        // Names up to the page shown stay and later ones go: in the list a, b, c, a link from b to
        // d leaves a, b, d.
        files = list.files.substr(0, list.currentStart + list.currentName.size()) + "\t";
    }
    // The position lies just behind the tab, so the load below takes the linked page next.
    list.cursor = files.size();
    list.files = files + to.path;
    HideLinkTip();
    FreeHtmlData(file);
    const HCURSOR before = SetCursor(LoadCursor(0, IDC_WAIT));
    FileNextFileClick();
    // The anchor belongs to the new page, so it can be looked up only after the load.
    if (!to.anchor.empty())
        ScrollToAnchor(to.anchor);
    SetCursor(before);
}

void TLister::StepPanelCursor(bool down)
{
    // The keys go to the list of the active file panel and not to this pane, as if the user had
    // pressed the arrow there.
    const HWND panelList = PanelState[ActivePanel].ListWindow;
    if (panelList == 0)
        return;
    const WPARAM key = down ? VK_DOWN : VK_UP;
    PostMessage(panelList, WM_KEYDOWN, key, 0);
    PostMessage(panelList, WM_KEYUP, key, 0);
}

// ---- opening ----

namespace {

// The window's normal rectangle as "Save position" left it in [Lister]: with dx and dy stored it
// becomes x, y, x + dx, y + dy (a missing x or y keeps the designed place); else the designed one.
void PlaceFromSettings(TListerForm& form)
{
    RECT saved{};
    if (!SavedListerPosition(saved))
        return;
    const int x = saved.left == kListerPositionMissing ? form.Left() : saved.left;
    const int y = saved.top == kListerPositionMissing ? form.Top() : saved.top;
    // Width and height are differences of the stored edges: left 100 and right 740 give 640. They
    // keep that meaning when a missing x or y takes the form's present place.
    form.SetBounds(x, y, saved.right - saved.left, saved.bottom - saved.top);
}

TListerForm* FormOfWindow(HWND window)
{
    for (TListerForm* f : OpenForms)
        if (f->HandleAllocated() && f->Handle() == window)
            return f;
    return nullptr;
}

}  // namespace

HWND OpenViewer(HWND owner, const std::string& directory, const std::string& fileList, bool ignoreStartSettings)
{
    auto* form = new TListerForm(Application);
    // Owner and list are set before FormShow, which loads from the list and may need the owner for
    // its message box.
    form->View->owner = owner;
    SetViewerList(form->View->list, directory, fileList);
    OpenForms.push_back(form);
    PlaceFromSettings(*form);
    form->Show();
    // Gives the pane its real size before the first load, since the last page and the scroll
    // ranges are worked out from it.
    form->FormResize();
    if (!form->View->FormShow(!ignoreStartSettings)) {
        PostMessage(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return form->Handle();
    }
    // Done after the stored rectangle was applied, so that leaving the maximized state returns to
    // it.
    if (ReadListerInt("Maximized", 0) == 1)
        form->SetWindowState(TWindowState::wsMaximized);
    // Raised and activated once more now that it is loaded and placed, and its pane gets the keys.
    form->BringToFront();
    form->View->SetFocus();
    return form->Handle();
}

// Accepts the handle of a viewer window or of a pane itself, and so finds the quick view too; null
// for a handle that is neither.
TLister* ListerOfWindow(HWND window)
{
    if (window == 0)
        return nullptr;
    if (TListerForm* f = FormOfWindow(window))
        return f->View;
    for (TLister* pane : OpenPanes)
        if (pane->HandleAllocated() && pane->Handle() == window)
            return pane;
    return nullptr;
}

// The quick view lives in the main form, so the parent has to be that form's window; otherwise the
// result is null. The main form owns the new pane.
TLister* CreateQuickView(HWND parent, const std::string& directory, const std::string& fileList)
{
    TForm* main = Application != nullptr ? Application->MainForm : nullptr;
    if (main == nullptr || main->Handle() != parent)
        return nullptr;
    auto* pane = new TLister(main, nullptr);
    pane->SetParent(main);
    pane->owner = parent;
    // A size of 1 by 1 is a placeholder until the pane is given its place.
    pane->SetBounds(0, 0, 1, 1);
    SetViewerList(pane->list, directory, fileList);
    // Set before FormShow, so the first load already knows that it works for the quick view.
    pane->file.quickView = true;
    // The quick view takes the picture and multimedia start settings as a viewer window does.
    pane->FormShow(true);
    return pane;
}

void CloseViewerWindows()
{
    // The walk goes over a copy and the list is emptied first, so nothing that happens while a
    // form is deleted can change the list being walked. The owners are not notified here.
    const std::vector<TListerForm*> forms = OpenForms;
    OpenForms.clear();
    for (TListerForm* form : forms) {
        form->View->ReleaseTemporaryFiles(false);
        delete form;
    }
}

void InitListUnit()
{
    // ShowLinkCursor shows the plain arrow over links when this could not be loaded.
    HandCursor = LoadCursor(0, IDC_HAND);
    // Run last-registered first: the windows close, then the multimedia library they played
    // through is freed, then the shared wrap setting is written.
    AddExitProc(&WriteSharedWrap);
    AddExitProc(&kvwin::FreeMsVideo);
    AddExitProc(&CloseViewerWindows);
}
