/*
 * Compares two directory trees in a modal window and carries out the copies and deletions chosen
 * there. A compare fills Sync.Entries, one item per file or directory header; FillResultList
 * filters those through the toggle buttons into Rows, which maps list rows to entry indexes, and
 * the list box paints each row from its entry. Clicks, keys and the menu change an entry's Action,
 * and the synchronize button hands the shown rows to the transfer, after which the compare runs
 * again. Sync.BusyState (0 idle, 1 comparing names, 2 comparing contents) guards against re-entry,
 * and Rows has to be rebuilt whenever entries are added or removed.
 */
#include "tools/cmpmain.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/commandrows.h"
#include "foundation/commands.h"
#include "foundation/comboboxitems.h"
#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/progress.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "foundation/sourceclash.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/translate.h"
#include "foundation/windowprogress.h"
#include "archive/arctemp.h"
#include "panels/overwrite.h"
#include "panels/treedlg.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "tools/filecompare.h"
#include "tools/syncdlg.h"
#include "tools/syncheld.h"
#include "tools/syncrun.h"
#include "remote/syncslots.h"
#include "viewer/printit.h"
#include "viewer/viewerinstall.h"

namespace {

constexpr int kTextBase = 6250;
constexpr WORD kTextHeader = 1315;
constexpr WORD kTextFilesFound = 1321;
constexpr WORD kTextCounts = 1588;
constexpr WORD kTextSameRoots = 1535;
constexpr WORD kTextAbort = 1209;
constexpr WORD kTextPairRefused = 1360;
constexpr LONG kSyncFtpHelpContext = 700;   // synchronising with a server: what it does to file times
constexpr WORD kTextToRight = 1328, kTextToLeft = 1329, kTextBytes = 1330, kTextDeleteCount = 1440;
constexpr WORD kTextSynchronize = 1327, kTextConfirm = 1334;
constexpr int kRowHeight = 17;
constexpr const char* kLayoutKey = "Sync";

template <class Control>
Control* Make(TCmpForm* form, TWinControl* parent, const char* name, int tag, const char* caption, int x, int y,
              int w, int h)
{
    // The form owns each control, while the parent may be another control, as for the buttons in
    // the Show group. A null caption skips SetCaption, which the edits and lists rely on.
    auto* c = new Control(form);
    c->Name = name;
    c->Tag = tag;
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    if (caption != nullptr)
        c->SetCaption(caption);
    return c;
}

std::string WithoutTrail(std::string path)
{
    // Paths of up to three characters stay as they are, so "C:\" keeps the separator that makes it
    // a root, while "C:\dir\\" becomes "C:\dir". A connection's trailing "/" is not touched.
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

// The path with exactly one trailing separator: "/" for a connection's path ("0:/pub/"), else "\\".
std::string WithOneSeparator(std::string path)
{
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    // At most MAX_PATH - 1 characters are copied, which leaves room in the buffer for the
    // separator and the closing zero. A longer path is cut.
    char text[MAX_PATH + 2] = {};
    std::snprintf(text, MAX_PATH, "%s", path.c_str());
    AddPathSeparator(text);
    return text;
}

// The relative luminance of a colour (sRGB), and the contrast of two colours (1 to 21).
double Luminance(TColor color)
{
    // ColorToRGB turns system colours such as clHighlight into real ones first. Red lies in the
    // low byte, green in the next and blue above it, which is why the shifts are 0, 8 and 16.
    const DWORD rgb = static_cast<DWORD>(ColorToRGB(color));
    auto channel = [](DWORD v) {
        const double c = static_cast<double>(v & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb >> 16);
}

// The order of the arguments does not matter. Black on white gives 1.05 / 0.05 = 21, and two equal
// colours give 1.
double Contrast(TColor a, TColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text colours of a row by its entry: left newer green, right newer blue, unequal red. A selected
// row keeps its colour where that stays readable on the desktop's selection colour: the light
// or the full shade, whichever stands out more; where neither does (a bright selection colour),
// the selection's text colour or the window's, whichever stands out more.
TColor RowColor(const tCompareFileItem& e, bool selected)
{
    // These defaults serve rows without a difference. Newer is looked at before Detail, so a pair
    // with a newer side is coloured for that side even when its contents differ as well.
    TColor light = clHighlightText, full = clWindowText;
    if (e.Newer == nwLeft)
        light = RGB(128, 255, 128), full = RGB(0, 128, 0);
    else if (e.Newer == nwRight)
        light = RGB(128, 128, 255), full = RGB(0, 0, 255);
    else if (e.Detail >= dtSameDateSize && e.Detail <= dtContentsDiffer)
        light = RGB(255, 128, 128), full = RGB(255, 0, 0);
    if (!selected)
        return full;
    constexpr double kReadable = 4.5;
    // A tie goes to the first argument, so the light shade wins over the full one, and the
    // selection's text colour over the window's.
    auto better = [](TColor a, TColor b) { return Contrast(a, clHighlight) >= Contrast(b, clHighlight) ? a : b; };
    const TColor shade = better(light, full);
    return Contrast(shade, clHighlight) >= kReadable ? shade : better(clHighlightText, clWindowText);
}

std::string DateText(DWORD time)
{
    // This value marks an unknown time, so it is not decoded as a date.
    if (time == 0xFFFFFFFFu)
        return "   ?";
    char date[32] = {}, clock[32] = {};
    FormatDosDate(time, date, false);
    FormatDosTime(time, clock, true);
    return std::string(date) + " " + clock;
}

std::string SizeText(std::uint64_t size)
{
    char text[40] = {};
    FormatThousands64(static_cast<std::int64_t>(size), text);
    return std::string(text) + "  ";
}

// The list's columns, each at least as wide as the widest text it shows in the list's font (the
// stops were set in pixels of the design font, or stored so): a column that is too narrow grows,
// and the columns after it move on. The stops end the name, size, date, mark, date and size
// columns.
void WidenColumnsToText(std::array<int, 6>& stops, const TFont& font)
{
    const QFontMetrics fm(font.ToQFont());
    // 28.12.2028 23:58:58, of the widest digits, in the form the list shows dates.
    const DWORD widestTime = (48u << 25) | (12u << 21) | (28u << 16) | (23u << 11) | (58u << 5) | 29u;
    const int date = fm.horizontalAdvance(QString::fromStdString(DateText(widestTime))) + 6;
    const int size = fm.horizontalAdvance(QString::fromStdString(SizeText(8888888888ULL))) + 6;
    // The zeros for the name and mark columns do not widen them, but they still have an effect: a
    // stored stop that lies left of the one before it is lifted to that stop, so no column gets a
    // negative width.
    const std::array<int, 6> least = {0, size, date, 0, date, size};
    int shift = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // The shift of the earlier columns is added before this column is measured. With stops 100
        // and 150 and a size text of 70 pixels, the second stop moves to 170 and each later stop
        // starts out 20 further right, keeping its own width.
        stops[i] += shift;
        const int start = i == 0 ? 0 : stops[i - 1];
        if (stops[i] - start < least[i]) {
            shift += least[i] - (stops[i] - start);
            stops[i] = start + least[i];
        }
    }
}

}  // namespace

// Draws eight cells of 14 pixels one below the other. The cell numbers are a contract with
// ResultBoxDrawItem and the toggle buttons, which cut them out by number: 0 arrow left, 1 arrow
// right, 2 box, 3 unequal, 4 question mark, 5 and 6 equal, 7 cross. Inserting a cell shifts the
// pictures of those after it.
QPixmap CompareSymbols()
{
    QPixmap map(15, 112);
    map.fill(Qt::white);
    QPainter p(&map);
    // The transform is reset first because translations add up: without that, cell 2 would be
    // drawn 14 + 28 = 42 pixels down, in the place of cell 3.
    auto cell = [&p](int i) { p.resetTransform(); p.translate(0, i * 14); };
    const QColor blue(0, 0, 255), green(0, 128, 0), red(255, 0, 0);
    auto arrow = [&p](const QColor& c, bool right) {
        p.setPen(QPen(c, 2));
        p.drawLine(2, 7, 12, 7);
        if (right) {
            p.drawLine(12, 7, 8, 3);
            p.drawLine(12, 7, 8, 11);
        } else {
            p.drawLine(2, 7, 6, 3);
            p.drawLine(2, 7, 6, 11);
        }
    };
    cell(0);
    arrow(blue, false);
    cell(1);
    arrow(green, true);
    cell(2);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(3, 2, 9, 9);
    cell(3);
    p.setPen(QPen(red, 1));
    for (int y : {5, 6, 9, 10})
        p.drawLine(2, y, 13, y);
    p.drawLine(10, 2, 5, 13);
    cell(4);
    p.setPen(QPen(red, 2));
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse.
    p.drawArc(4, 1, 7, 6, 0, 180 * 16);
    p.drawLine(10, 4, 7, 8);
    p.drawLine(7, 8, 7, 10);
    p.drawPoint(7, 12);
    for (int i : {5, 6}) {
        cell(i);
        p.setPen(QPen(Qt::black, 1));
        for (int y : {5, 6, 9, 10})
            p.drawLine(2, y, 13, y);
    }
    cell(7);
    p.setPen(QPen(red, 2));
    p.drawLine(3, 2, 12, 11);
    p.drawLine(12, 2, 3, 11);
    return map;
}

// ---- the form ----

TCmpForm::TCmpForm(TComponent* owner) : TToolWindow(owner)
{
    SetCaption("Synchronize directories");
    Tag = 1;
    HelpContext = 490;
    KeyPreview = true;
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetClientWidth(640);
    SetClientHeight(420);
    MakeControls();
    MakeMenu();
    symbols_ = CompareSymbols();
    Widget()->setMinimumSize(615, 200);
    auto* translate = new TTranslate(this);
    translate->Tag = kTextBase;
    // Layout uses the controls without checking them, so the handler is set only after
    // MakeControls has created them.
    OnResize = [this](TObject*) { Layout(); };
    // A one-shot timer that gives Escape back to the Close button half a second after a compare
    // ends. Without the delay, an Escape still held down from stopping the compare could close the
    // window too.
    CancelTimer = new TTimer(this);
    CancelTimer->SetEnabled(false);
    CancelTimer->SetInterval(500);
    CancelTimer->OnTimer = [this](TObject*) {
        CancelTimer->SetEnabled(false);
        CloseButton->SetCancel(true);
    };
    // The compare and the transfer run inside a button's click handler and work on Sync, so the
    // window has to stay until BusyState is back at 0.
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = Sync.BusyState == 0; };
    Sync.Status = [this](const std::string& text) {
        StatusBar1->SetCaption(text);
        StatusBar1->Update();
    };
    Sync.StatusText = [this] { return StatusBar1->Caption(); };
    // The high bit of GetKeyState means the key is down. The active window is tested too, so an
    // Escape meant for another window does not stop the run.
    Sync.EscapeDown = [this] { return GetActiveWindow() == Handle() && (GetKeyState(VK_ESCAPE) & 0x8000) != 0; };
    // The engine reports entry numbers, not rows. RepaintRow does the translation and ignores
    // entries that are filtered out.
    Sync.EntryChanged = [this](int entry) { RepaintRow(entry); };
}

void TCmpForm::MakeControls()
{
    LeftEdit = Make<TEdit>(this, this, "LeftEdit", 0, nullptr, 4, 4, 230, 21);
    leftButton = Make<TButton>(this, this, "leftButton", 0, ">>", 236, 4, 24, 21);
    WildCards = Make<TComboBox>(this, this, "WildCards", 0, nullptr, 264, 4, 110, 21);
    RightEdit = Make<TEdit>(this, this, "RightEdit", 0, nullptr, 378, 4, 230, 21);
    rightButton = Make<TButton>(this, this, "rightButton", 0, ">>", 610, 4, 24, 21);
    for (TEdit* e : {LeftEdit, RightEdit})
        e->SetMaxLength(259);
    WildCards->SetMaxLength(259);
    CompareButton = Make<TButton>(this, this, "CompareButton", 2, "&Compare", 4, 30, 80, 25);
    SyncButton = Make<TButton>(this, this, "SyncButton", 3, "S&ynchronize...", 558, 30, 80, 25);
    CloseButton = Make<TButton>(this, this, "CloseButton", 21, "Close", 558, 58, 80, 25);
    AsymmetricBox = Make<TCheckBox>(this, this, "AsymmetricBox", 30, "&Asymmetric", 90, 30, 90, 18);
    SubdirBox = Make<TCheckBox>(this, this, "SubdirBox", 4, "&Subdirs", 90, 48, 90, 18);
    contentbox = Make<TCheckBox>(this, this, "contentbox", 5, "&by content", 180, 30, 90, 18);
    IgnoreDates = Make<TCheckBox>(this, this, "IgnoreDates", 6, "&ignore date", 180, 48, 90, 18);
    OnlySelectedBox = Make<TCheckBox>(this, this, "OnlySelectedBox", 27, "Only selected", 90, 66, 100, 18);
    OnlySelectedLabel = Make<TLabel>(this, this, "OnlySelectedLabel", 28, "(in main window)", 190, 68, 100, 16);
    Show = Make<TGroupBox>(this, this, "Show", 7, "Show:", 290, 26, 150, 58);
    struct Toggle {
        // The address of the form's member, through which the loop below stores the new button. A
        // cell of -1 goes with the buttons that carry a caption instead of a picture.
        TSpeedButton** button;
        const char* name;
        int tag;
        const char* caption;
        int cell;
        WORD hint;
    };
    const Toggle toggles[] = {{&LRShown, "LRShown", 0, nullptr, 1, 1316},   {&EQShown, "EQShown", 0, nullptr, 5, 1317},
                              {&NOTEQSHOWN, "NOTEQSHOWN", 0, nullptr, 3, 1353}, {&RLShown, "RLShown", 0, nullptr, 0, 1318},
                              {&DupShown, "DupShown", 8, "duplicates", -1, 1319}, {&SingShown, "SingShown", 9, "singles", -1, 1320}};
    const QPixmap cells = CompareSymbols();
    int x = 6, group = 1;
    for (const Toggle& t : toggles) {
        const int w = t.caption != nullptr ? 64 : 22;
        // The four pictures stand at x 6, 29, 52 and 75; the two captioned buttons share x 98, tag
        // 8 above tag 9.
        const int y = t.caption != nullptr ? (t.tag == 8 ? 14 : 34) : 14;
        if (t.caption != nullptr && t.tag == 8)
            x = 98;
        auto* b = Make<TSpeedButton>(this, Show, t.name, t.tag, t.caption, t.caption ? 98 : x, y, w, 20);
        if (t.caption == nullptr) {
            b->SetGlyph(cells.copy(0, t.cell * 14, 15, 14));
            x += 23;
        }
        // A speed button stays down only when it belongs to a group, and AllowAllUp lets the last
        // one down in a group come up again. A group of its own therefore makes each button an
        // independent switch.
        b->GroupIndex = group++;
        b->AllowAllUp = true;
        b->SetDown(true);
        b->Hint = LangStr(t.hint);
        b->ShowHint = true;
        b->OnClick = [this](TObject*) {
            // In state 1 the entries are still being collected, so the list is not refilled. In
            // state 2 they are complete, and the filters may be changed while contents are
            // compared.
            if (Sync.BusyState == 1) {
                MessageBeep(0);
                return;
            }
            if (Sync.Entries)
                FillResultList();
        };
        *t.button = b;
    }
    TimezoneGrp = Make<TGroupBox>(this, this, "TimezoneGrp", 23, "FTP time", 444, 26, 108, 58);
    Make<TLabel>(this, TimezoneGrp, "Label1", 24, "offset", 6, 16, 40, 16);
    Make<TLabel>(this, TimezoneGrp, "Label2", 25, "dT=", 6, 34, 24, 16);
    DeltaT = Make<TEdit>(this, TimezoneGrp, "DeltaT", 0, nullptr, 32, 32, 40, 21);
    DeltaT->SetText("0");
    DeltaT->Hint = LangStr(1358);
    DeltaT->ShowHint = true;
    Make<TLabel>(this, TimezoneGrp, "Label3", 26, "h", 76, 34, 12, 16);
    HeaderClick1 = Make<THeaderClick>(this, this, "HeaderClick1", 0, nullptr, 4, 90, 632, 18);
    ResultBox = Make<TBkGndListBox>(this, this, "ResultBox", 0, nullptr, 4, 108, 632, 280);
    // The list box holds only empty strings; what a row shows comes from ResultBoxDrawItem, which
    // looks the entry up through Rows.
    ResultBox->Style = TListBoxStyle::lbOwnerDrawFixed;
    ResultBox->SetItemHeight(kRowHeight);
    ResultBox->SetMultiSelect(true);
    StatusBar1 = Make<TLabel>(this, this, "StatusBar1", 10, "Please press 'Compare' to start", 4, 396, 540, 16);
    SubdirBox->SetChecked(true);
    SyncButton->SetEnabled(false);
    CompareButton->SetDefault(true);
    SetDefaultButton(CompareButton);
    CloseButton->SetCancel(true);

    CompareButton->OnClick = [this](TObject* s) { CompareButtonClick(s); };
    SyncButton->OnClick = [this](TObject* s) { SyncButtonClick(s); };
    CloseButton->OnClick = [this](TObject*) { CloseButtonClick(); };
    for (TCheckBox* box : {AsymmetricBox, SubdirBox, contentbox, IgnoreDates})
        box->OnClick = [this](TObject*) {
            // A changed option makes the shown result out of date, so Enter goes back to
            // comparing. The old rows stay, and the synchronize button can still be clicked.
            SyncButton->SetDefault(false);
            CompareButton->SetDefault(true);
            SetDefaultButton(CompareButton);
        };
    OnlySelectedBox->OnClick = [this](TObject*) {
        const bool on = OnlySelectedBox->Checked();
        // The selection belongs to the panels' folders, so both paths are set to those and locked
        // against editing. Unticking unlocks them but leaves the paths as they are.
        if (on) {
            LeftEdit->SetText(GetPanelFullPath(LeftPanel));
            RightEdit->SetText(GetPanelFullPath(RightPanel));
        }
        for (TWinControl* c : {static_cast<TWinControl*>(LeftEdit), static_cast<TWinControl*>(RightEdit),
                               static_cast<TWinControl*>(leftButton), static_cast<TWinControl*>(rightButton)})
            c->SetEnabled(!on);
    };
    for (auto [button, edit] : {std::pair{leftButton, LeftEdit}, std::pair{rightButton, RightEdit}})
        button->OnClick = [this, edit = edit](TObject*) {
            std::string text = edit->Text();
            if (ChooseDirectory(Handle(), text, 259, 0))
                edit->SetText(text);
        };
    HeaderClick1->OnSized = [this](TObject*, int, int) {
        // The stops are right edges measured from the list's left side, so they are the running
        // sum of the section widths: sections of 100, 70 and 90 give 100, 170 and 260.
        // ShowSynchronizeDirs stores these values when the window closes.
        int right = 0;
        for (int s = 0; s < 6 && s < HeaderClick1->SectionCount(); ++s) {
            right += HeaderClick1->SectionWidth(s);
            ColumnStops[static_cast<std::size_t>(s)] = right;
        }
        ResultBox->Invalidate();
    };
    ResultBox->OnDrawItem = [this](TWinControl*, int i, TRect r, TOwnerDrawState st) { ResultBoxDrawItem(i, r, st); };
    ResultBox->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState sh, int x, int y) { ResultBoxMouseDown(b, sh, x, y); };
    ResultBox->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { ResultBoxMouseUp(b, x, y); };
    ResultBox->OnDblClick = [this](TObject*) { ResultBoxDblClick(); };
    ResultBox->OnKeyDown = [this](TObject*, WORD& k, TShiftState sh) { ResultBoxKeyDown(k, sh); };
    OnShow = [this](TObject*) {
        // Done on showing and not in the constructor, because ShowSynchronizeDirs puts the stored
        // stops into ColumnStops after construction.
        WidenColumnsToText(ColumnStops, ResultBox->Font());
        const std::string header = LangStr(kTextHeader);
        HeaderClick1->ClearSections();
        int left = 0, s = 0;
        // Cuts the header text at the semicolons. For "a;b" the sections are 0 to 1 and 2 to 3,
        // then at becomes 4 and the loop ends; the <= keeps an empty last section. Sections beyond
        // the six stops get 200 pixels.
        for (std::size_t at = 0; at <= header.size(); ++s) {
            const std::size_t end = std::min(header.find(';', at), header.size());
            const int right = s < 6 ? ColumnStops[static_cast<std::size_t>(s)] : left + 200;
            HeaderClick1->AddSection(header.substr(at, end - at), right - left);
            left = right;
            at = end + 1;
        }
        // The rows paint themselves; the list erases only what lies below its last row.
        ResultBox->PaintBelowItems = true;
        // SetBusyControls replaces the caption with the abort text while a run is on and needs
        // this copy to put the old one back.
        closeCaption_ = CloseButton->Caption();
        Layout();
    };
}

void TCmpForm::MakeMenu()
{
    PopupMenu1 = new TPopupMenu(this);
    struct Item {
        TMenuItem** item;
        int tag;
        const char* caption;
    };
    const Item items[] = {{&Selectforcopying1, 11, "&Select for copying (default direction)\tCtrl+D"},
                          {&Unselect1, 12, "&Remove selection\tCtrl+M"},
                          {&Selectforcopyingleftright1, 13, "Select for copying -> (left to right)\tCtrl+L"},
                          {&Selectforcopyingrightleft1, 14, "Select for copying <- (right to left)\tCtrl+R"},
                          {&Reversecopydirection1, 15, "Reverse copy direction\tCtrl+W"},
                          {&Viewleft1, 16, "View left\tF3"},
                          {&Viewright1, 17, "View right\tShift+F3"},
                          {&Compareleftright1, 18, "&Compare left && right\tCtrl+F3"},
                          {&SetLocalTimeToRemote, 22, "Set local file date to remote date"},
                          {&Printselected1, 29, "&Print selected...\tCtrl+P"},
                          {&Deleteleft1, 19, "Delete left"},
                          {&Deleteright1, 20, "Delete right"}};
    for (const Item& i : items) {
        auto* m = new TMenuItem(PopupMenu1);
        m->Caption = i.caption;
        m->Tag = i.tag;
        const int tag = i.tag;
        // The tags link the menu to its handlers; 11 to 15 are passed on to ChangeRowActions,
        // which switches on the same numbers.
        m->OnClick = [this, tag](TObject*) {
            switch (tag) {
            case 16: return View1Click(true);
            case 17: return View1Click(false);
            case 18: return Compareleftright1Click();
            // Shift turns the setting round: with UseTrash on, holding it deletes without the
            // recycle bin, and with UseTrash off it uses the bin. The key is read at the moment
            // the item is chosen.
            case 19: return Delete1Click(true, UseTrash != kvwin::KeyHeld(VK_SHIFT));
            case 20: return Delete1Click(false, UseTrash != kvwin::KeyHeld(VK_SHIFT));
            case 22: return SetLocalTimeToRemoteClick();
            case 29: return Printselected1Click();
            default: return ChangeRowActions(tag);
            }
        };
        PopupMenu1->Items()->Add(m);
        *i.item = m;
    }
    PopupMenu1->OnPopup = [this](TObject*) {
        const int entry = CaretEntry();
        // CaretEntry answers -1 when there are no entries, and the test before && then keeps the
        // null collection from being used.
        Compareleftright1->Enabled = entry >= 0 && CompareEntryAt(*Sync.Entries, entry)->Presence == psBoth;
        const bool leftRemote = IsConnectionDrive(Sync.LeftPath.c_str()), rightRemote = IsConnectionDrive(Sync.RightPath.c_str());
        // Taking over a remote date makes sense only when exactly one side is a connection; two
        // local or two remote sides hide the item.
        SetLocalTimeToRemote->Visible = leftRemote != rightRemote;
    };
}

void TCmpForm::Layout()
{
    // The client area of a minimised window is too small for the sums below, which would give
    // negative widths.
    if (WindowState() == TWindowState::wsMinimized)
        return;
    const int width = ClientWidth(), height = ClientHeight();
    const int maskWidth = WildCards->Width();
    // At a width of 640 with a mask box of 110, w is 257: the left edit takes 4 to 237 and its
    // button goes on to 261, the mask box runs from 265 to 375, the right edit from 379 to 612 and
    // its button to 636, which leaves 4 pixels on both edges.
    const int w = (width - maskWidth - 16) / 2;
    LeftEdit->SetBounds(4, LeftEdit->Top(), w - leftButton->Width(), LeftEdit->Height());
    leftButton->SetLeft(4 + LeftEdit->Width());
    WildCards->SetLeft(w + 8);
    RightEdit->SetBounds(w + maskWidth + 12, RightEdit->Top(), LeftEdit->Width(), RightEdit->Height());
    rightButton->SetLeft(RightEdit->Left() + RightEdit->Width());
    SyncButton->SetLeft(width - SyncButton->Width() - 3);
    CloseButton->SetLeft(width - CloseButton->Width() - 3);
    HeaderClick1->SetWidth(width - 8);
    // The status line on the bottom, as high as it was laid out for the window's font; the list
    // above it.
    StatusBar1->SetTop(height - 4 - StatusBar1->Height());
    // The list keeps at least one row's height, however low the window gets, so the height cannot
    // become negative.
    ResultBox->SetBounds(4, ResultBox->Top(), width - 8, std::max(ResultBox->ItemHeight(), StatusBar1->Top() - 4 - ResultBox->Top()));
}

int TCmpForm::RowToEntry(int row) const
{
    // An answer of -1 also covers the list box's own -1 for "no row", so callers can pass
    // ItemIndex and ItemAtPos results straight in.
    return row >= 0 && row < static_cast<int>(Rows.size()) ? Rows[static_cast<std::size_t>(row)] : -1;
}

// An answer of 0 or more also proves that Sync.Entries exists, and several callers rely on that
// instead of checking it themselves.
int TCmpForm::CaretEntry() { return Sync.Entries ? RowToEntry(ResultBox->ItemIndex()) : -1; }

// Returns entry indexes, not rows, in list order and with selected headers included. They outlive
// a refill of the list, but not the removal of an entry.
std::vector<int> TCmpForm::SelectedEntries()
{
    std::vector<int> entries;
    for (int row = 0; row < static_cast<int>(Rows.size()); ++row)
        if (ResultBox->Selected(row))
            entries.push_back(Rows[static_cast<std::size_t>(row)]);
    return entries;
}

// ---- filling and painting ----

void TCmpForm::FillResultList()
{
    // The caret is remembered by name because the row number of an entry changes with the filters.
    std::string remembered;
    if (const int entry = CaretEntry(); entry >= 0)
        remembered = Sync.Entries->At(entry)->Name;
    ResultBox->Clear();
    Rows.clear();
    if (!Sync.Entries)
        return;
    const bool lr = LRShown->Down(), eq = EQShown->Down(), neq = NOTEQSHOWN->Down(), rl = RLShown->Down(),
               dup = DupShown->Down(), sing = SingShown->Down();
    // With all six buttons down the kinds are not looked at, so an entry that fits none of them is
    // shown too.
    const bool all = lr && eq && neq && rl && dup && sing;
    int shown = 0, identical = 0, different = 0, uniqueLeft = 0, uniqueRight = 0, current = -1;
    for (int i = 0; i < Sync.Entries->Count(); ++i) {
        const tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, i);
        const bool header = e.Presence == psHeader && e.Newer == 0;
        bool show = all || header;
        if (!show) {
            // A planned action counts before the comparison's result: a file that is newer on the
            // left (1) but was turned round to copy leftwards (2) moves from the LRShown button to
            // the RLShown button. The value 4 is counted with the right-to-left rows.
            const int d = e.Action != 0 ? e.Action : e.Newer;
            const bool kind = (lr && (d & 1) != 0) || (rl && ((d & 2) != 0 || d == 4)) ||
                              (d == 0 && e.Presence == psBoth &&
                               ((eq && (e.Detail <= dtSameDateSize || e.Detail == dtLineFeedsOnly)) ||
                                (neq && e.Detail >= dtSameDateSize && e.Detail <= dtContentsDiffer)));
            // Two filters have to agree: the kind of difference, and whether the file exists on
            // both sides or on one.
            show = kind && ((dup && e.Presence == psBoth) || (sing && e.Presence != psBoth));
        }
        if (!show)
            continue;
        if (!remembered.empty() && strcasecmp(e.Name.c_str(), remembered.c_str()) == 0)
            current = static_cast<int>(Rows.size());
        // Indexes are added in rising order, which RemoveDeletedEntries depends on when it walks
        // backwards.
        Rows.push_back(i);
        if (header)
            continue;
        ++shown;
        // A pair that differs in line feeds alone is counted as different here, although the
        // EQShown button shows it.
        if (e.Presence == psBoth)
            (e.Newer == nwSame && e.Detail == dtIdentical ? identical : different) += 1;
        else if (e.Presence == psLeft)
            ++uniqueLeft;
        else
            ++uniqueRight;
    }
    // A header without a file row behind it goes (its directory shows nothing now).
    for (int row = static_cast<int>(Rows.size()) - 1; row >= 0; --row) {
        // Going backwards keeps the rows still to be visited in place when one is erased, and it
        // clears runs of empty headers: with two headers at the end, the second goes as the last
        // row, which makes the first the last row, so it goes too.
        const bool header = CompareEntryAt(*Sync.Entries, Rows[static_cast<std::size_t>(row)])->Presence == psHeader;
        const bool nextHeader = row + 1 < static_cast<int>(Rows.size()) &&
                                CompareEntryAt(*Sync.Entries, Rows[static_cast<std::size_t>(row) + 1])->Presence == psHeader;
        if (header && (row + 1 == static_cast<int>(Rows.size()) || nextHeader)) {
            Rows.erase(Rows.begin() + row);
            // An erased row above the remembered one moves that one up by a place.
            if (current > row)
                --current;
        }
    }
    for (std::size_t i = 0; i < Rows.size(); ++i)
        ResultBox->AddItem("");
    if (current >= 0) {
        ResultBox->SetItemIndex(current);
        // The remembered row lands two rows above the bottom. With 16 visible rows and current 50
        // the top row becomes 37, so row 50 is the 14th on screen.
        const int visible = std::max(1, ResultBox->ClientHeight() / ResultBox->ItemHeight());
        ResultBox->SetTopIndex(std::max(0, current - (visible - 3)));
    }
    char counts[200];
    // The language text is the format string, so it has to take four integers in this order.
    std::snprintf(counts, sizeof counts, LangStr(kTextCounts), identical, different, uniqueLeft, uniqueRight);
    StatusBar1->SetCaption(std::string(LangStr(kTextFilesFound)) + " " + std::to_string(shown) + "  " + counts);
    // The button depends on shown file rows, not on planned actions; SyncButtonClick beeps when
    // none of them has one.
    SyncButton->SetEnabled(shown != 0);
}

void TCmpForm::RepaintRow(int entry)
{
    // An entry hidden by the filters has no row and needs no repaint. For one that is shown the
    // whole list is invalidated.
    const auto it = std::find(Rows.begin(), Rows.end(), entry);
    if (it != Rows.end())
        ResultBox->Invalidate();
}

void TCmpForm::ResultBoxDrawItem(int index, TRect rect, TOwnerDrawState state)
{
    const int entry = RowToEntry(index);
    // A paint can ask for a row that Rows or the collection does not hold at that moment, so both
    // are checked before the entry is used. Rows more than 1000 below the top are skipped.
    if (entry < 0 || !Sync.Entries || entry >= Sync.Entries->Count() || index > ResultBox->TopIndex() + 1000)
        return;
    const tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
    TCanvas& canvas = ResultBox->Canvas();
    canvas.Font = ResultBox->Font();
    auto text = [&](int from, int to, const std::string& s, UINT align) {
        // The bottom pixel line is left free for the grey rule between rows. DT_NOPREFIX in the
        // call below keeps an "&" in a file name from turning into an underline.
        TRect r{rect.left + from, rect.top, rect.left + to, rect.bottom - 1};
        canvas.DrawText(s, r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    };
    // A header uses the whole width and ignores the selected state, so it looks the same selected
    // or not. Returning here also means that the Presence bits tested below belong to file
    // entries.
    if (e.Presence == psHeader) {
        canvas.Brush.Color = clBtnFace;
        canvas.FillRect(rect);
        TRect frame{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
        canvas.Font.Color = clBtnText;
        text(3, rect.right - rect.left, e.Name, DT_LEFT);
        return;
    }
    const bool selected = (state & ODS_SELECTED) != 0;
    canvas.Brush.Color = selected ? clHighlight : clWindow;
    canvas.FillRect(rect);
    canvas.Pen.Color = RGB(192, 192, 192);
    canvas.MoveTo(rect.left, rect.bottom - 1);
    canvas.LineTo(rect.right, rect.bottom - 1);
    canvas.Font.Color = RowColor(e, selected);
    const auto& c = ColumnStops;
    // psBoth contains both side bits, so a pair passes this test and the one for the right side.
    if ((e.Presence & psLeft) != 0) {
        text(1, c[0] - 4, LastNamePart(e.Name), DT_LEFT);
        text(c[0], c[1], SizeText(e.Size()), DT_RIGHT);
        text(c[1], c[2], DateText(e.Time), DT_LEFT);
    }
    if (e.Newer != 0 || e.Presence == psBoth) {
        const int x = rect.left + (c[2] + c[3]) / 2 - 9, y = rect.top + (rect.bottom - rect.top - 14) / 2;
        // The planned action decides the picture first. Without one, a known newer side shows the
        // empty box, and only then does Detail choose between the question mark and the unequal
        // sign. What is left, a pair taken as equal, keeps -1.
        int cell = -1;
        if (e.Action == acToRight)
            cell = 1;
        else if (e.Action == acToLeft)
            cell = 0;
        else if (e.Action == acDeleteRight)
            cell = 7;
        else if (e.Newer != 0)
            cell = 2;
        else if (e.Detail == dtSameDateSize)
            cell = 4;
        else if (e.Detail == dtOtherSize || e.Detail == dtContentsDiffer)
            cell = 3;
        if (cell >= 0) {
            canvas.Draw(x, y, symbols_.copy(0, cell * 14, 15, 14));
        } else {
            // The equal sign is drawn with lines in the row's text colour instead of being copied
            // from the pixmap. A pair that differs in line feeds alone has it two pixels lower,
            // which tells it apart from an identical one.
            const int shift = e.Detail == dtLineFeedsOnly ? 2 : 0;
            canvas.Pen.Color = selected ? clHighlightText : clWindowText;
            for (int line : {5, 6, 9, 10}) {
                canvas.MoveTo(x + 2, y + line + shift);
                canvas.LineTo(x + 13, y + line + shift);
            }
        }
    }
    if ((e.Presence & psRight) != 0) {
        // The Right fields are used for pairs. A file that exists only on the right has its size
        // and time in the main fields, and code that changes Presence has to keep to this, as
        // RemoveDeletedEntries does.
        const bool pair = e.Presence == psBoth;
        const DWORD time = pair ? e.RightTime : e.Time;
        const std::uint64_t size = pair ? (std::uint64_t(e.RightSizeHigh) << 32 | e.RightSizeLow) : e.Size();
        text(c[3], c[4], DateText(time), DT_LEFT);
        text(c[4], c[5], SizeText(size), DT_RIGHT);
        text(c[5], rect.right - rect.left, LastNamePart(e.RightName.empty() ? e.Name : e.RightName), DT_LEFT);
    }
}

// ---- per-row actions ----

void TCmpForm::ActionChanged(int entry)
{
    // Once an action was changed by hand, Escape no longer presses Close, so a stray key does not
    // throw the choices away. The timer at the end of the next compare turns it on again.
    CloseButton->SetCancel(false);
    RepaintRow(entry);
}

void TCmpForm::CycleAction(int entry)
{
    tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
    if (e.Presence == psHeader)
        return;
    // With a known newer side, a click switches between the proposed action and none. A file that
    // is only on the right gets a third step in an asymmetric compare: copy left, delete right,
    // nothing, and copy left again.
    if (e.Newer != 0) {
        switch (e.Action) {
        case acNothing: e.Action = e.Newer; break;
        case acToRight: e.Action = acNothing; break;
        case acToLeft: e.Action = Sync.Asymmetric && e.Presence == psRight ? acDeleteRight : acNothing; break;
        default: e.Action = acNothing; break;
        }
    } else if (e.Presence == psBoth && e.Detail != 0) {
        // Neither side is newer but the files are not equal, so a click goes round 0, 1, 2:
        // nothing, to the right, to the left, nothing.
        e.Action = static_cast<BYTE>((e.Action + 1) % 3);
    } else {
        e.Action = acNothing;
    }
    ActionChanged(entry);
}

void TCmpForm::DoubleClickSymbol(int entry)
{
    tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
    if (e.Newer == 0)
        return;
    // For a pair, 3 - Newer is the opposite direction: 1 becomes 2 and 2 becomes 1, so the older
    // file would overwrite the newer. The action is set outright, so what the first click of the
    // double click did through CycleAction does not matter.
    e.Action = static_cast<BYTE>(e.Presence == psBoth ? 3 - e.Newer : e.Newer);
    ActionChanged(entry);
}

bool TCmpForm::OnSymbol(int x, int slack) const
{
    // The centre of the mark column, where ResultBoxDrawItem places the picture.
    const int centre = (ColumnStops[2] + ColumnStops[3]) / 2;
    return std::abs(x - centre) <= slack;
}

void TCmpForm::ResultBoxMouseDown(TMouseButton button, TShiftState, int x, int y)
{
    // The button events that follow a double click would otherwise count as another click and
    // cycle the action just set. The unsigned difference stays right when the tick count wraps
    // round.
    if (GetTickCount() - lastDoubleClick_ < 200 || !Sync.Entries)
        return;
    if (button == TMouseButton::mbLeft) {
        // Pressing only remembers the entry; the action changes when the button is released on the
        // same one, so dragging away cancels the click.
        clickedEntry_ = OnSymbol(x, 7) ? RowToEntry(ResultBox->ItemAtPos({x, y}, true)) : -1;
        return;
    }
    if (button == TMouseButton::mbRight && Sync.BusyState != 1) {
        const int row = ResultBox->ItemAtPos({x, y}, true);
        if (row < 0)
            return;
        // A right click outside the selection replaces it with the clicked row, while one inside
        // keeps it, so the menu can act on many rows.
        if (!ResultBox->Selected(row)) {
            for (int r = 0; r < ResultBox->Count(); ++r)
                ResultBox->SetSelected(r, false);
            ResultBox->SetSelected(row, true);
        }
        ResultBox->SetItemIndex(row);
        SelectGroupAt(row);
        const TPoint p = ResultBox->ClientToScreen({x, y});
        PopupAt(p.x, p.y);
    }
}

void TCmpForm::ResultBoxMouseUp(TMouseButton button, int x, int y)
{
    if (button != TMouseButton::mbLeft || GetTickCount() - lastDoubleClick_ < 200 || !Sync.Entries)
        return;
    const int entry = RowToEntry(ResultBox->ItemAtPos({x, y}, true));
    if (entry >= 0 && entry == clickedEntry_ && OnSymbol(x, 6))
        CycleAction(entry);
    clickedEntry_ = -1;
}

void TCmpForm::ResultBoxDblClick()
{
    lastDoubleClick_ = GetTickCount();
    const int entry = CaretEntry();
    if (entry < 0)
        return;
    // The event brings no coordinates, so the mouse position is asked for to tell a double click
    // on the mark from one on a name.
    POINT cursor{};
    GetCursorPos(&cursor);
    const TPoint p = ResultBox->ScreenToClient({cursor.x, cursor.y});
    if (OnSymbol(p.x, 6))
        DoubleClickSymbol(entry);
    else if (CompareEntryAt(*Sync.Entries, entry)->Presence == psBoth)
        Compareleftright1Click();
}

void TCmpForm::SelectGroupAt(int row)
{
    // Extends a selected header to the rows below it, up to the next header. A selection of
    // several rows is taken as deliberate and left alone, so callers that want the group have to
    // clear the selection first.
    const int entry = RowToEntry(row);
    if (entry < 0 || CompareEntryAt(*Sync.Entries, entry)->Presence != psHeader || ResultBox->SelCount() > 1)
        return;
    for (int r = row; r < static_cast<int>(Rows.size()); ++r) {
        if (r > row && CompareEntryAt(*Sync.Entries, RowToEntry(r))->Presence == psHeader)
            break;
        ResultBox->SetSelected(r, true);
    }
}

void TCmpForm::PopupAt(int x, int y)
{
    if (!Sync.Entries || Rows.empty())
        return;
    PopupMenu1->Popup(x, y);
}

void TCmpForm::ChangeRowActions(int tag)
{
    if (!Sync.Entries)
        return;
    for (int entry : SelectedEntries()) {
        tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
        if (e.Presence == psHeader)
            continue;
        // Leaves out an entry that exists on one side and has neither a newer side nor a detail,
        // so that no direction is set for it.
        const bool chosen = e.Newer != 0 || e.Detail != 0 || e.Presence == psBoth;
        switch (tag) {
        case 11:
            // Pairs without a newer side have no default direction and keep the action they had.
            if (e.Newer != 0)
                e.Action = e.Newer;
            break;
        case 12: e.Action = acNothing; break;
        case 13:
            if (chosen)
                e.Action = (e.Presence & psLeft) != 0 ? acToRight : acNothing;
            break;
        case 14:
            if (chosen)
                e.Action = (e.Presence & psRight) != 0 ? acToLeft : acNothing;
            break;
        case 15:
            // Only copies of a pair can be turned round: 3 - 1 = 2 and 3 - 2 = 1. Deletions and
            // files on one side stay as they are.
            if (e.Presence == psBoth && (e.Action == acToRight || e.Action == acToLeft))
                e.Action = static_cast<BYTE>(3 - e.Action);
            break;
        default: break;
        }
    }
    // The same two effects as ActionChanged, but once for all rows instead of once for each.
    CloseButton->SetCancel(false);
    ResultBox->Invalidate();
}

void TCmpForm::ResultBoxKeyDown(WORD& key, TShiftState shift)
{
    const bool ctrl = (shift & ssCtrl) != 0, shiftDown = (shift & ssShift) != 0;
    const int row = ResultBox->ItemIndex();
    const int entry = CaretEntry();
    if ((key == VK_SPACE || key == VK_INSERT) && !ctrl) {
        if (entry >= 0) {
            tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
            if (e.Presence != psHeader) {
                // Switches between the proposed direction and nothing. Any other action, such as a
                // direction that was turned round, goes to the proposed one first.
                e.Action = e.Action == e.Newer ? acNothing : e.Newer;
                ActionChanged(entry);
            }
            if (key == VK_INSERT && row + 1 < ResultBox->Count()) {
                // Insert moves on by one row and leaves just that one selected, so holding the key
                // works down the list.
                for (int r = 0; r < ResultBox->Count(); ++r)
                    ResultBox->SetSelected(r, r == row + 1);
                ResultBox->SetItemIndex(row + 1);
            }
        }
        // A key set to 0 counts as handled, so the list box does not change the selection for it.
        key = 0;
        return;
    }
    if (key == VK_F10 && shiftDown) {
        SelectGroupAt(row);
        // The keyboard menu opens below the caret row at the date column. With no caret row, row 0
        // gives the position.
        const TRect r = ResultBox->ItemRect(std::max(0, row));
        const TPoint p = ResultBox->ClientToScreen({ColumnStops[1], r.bottom});
        PopupAt(p.x, p.y);
        key = 0;
        return;
    }
    if (entry < 0)
        return;
    if (key == VK_F3) {
        ctrl ? Compareleftright1Click() : View1Click(!shiftDown);
        key = 0;
        return;
    }
    if (!ctrl)
        return;
    switch (key) {
    case 'A':
        for (int r = 0; r < ResultBox->Count(); ++r)
            ResultBox->SetSelected(r, true);
        break;
    case 'D': ChangeRowActions(11); break;
    case 'M': ChangeRowActions(12); break;
    case 'L': ChangeRowActions(13); break;
    case 'R': ChangeRowActions(14); break;
    case 'W': ChangeRowActions(15); break;
    case 'P': Printselected1Click(); break;
    case 'F': {
        // Walks up to the header of the caret's directory. The selection is cleared before
        // SelectGroupAt because that does nothing while several rows are selected.
        int header = row;
        while (header > 0 && CompareEntryAt(*Sync.Entries, RowToEntry(header))->Presence != psHeader)
            --header;
        for (int r = 0; r < ResultBox->Count(); ++r)
            ResultBox->SetSelected(r, false);
        SelectGroupAt(header);
        break;
    }
    // Returning without clearing the key leaves other combinations to the list box.
    default: return;
    }
    key = 0;
}

// ---- the buttons ----

void TCmpForm::SetBusyControls(int state)
{
    // Changes only the controls; callers set Sync.BusyState themselves.
    CompareButton->SetEnabled(state == 0);
    // The edits are disabled while "Only selected" is ticked, and their buttons then have to stay
    // off after the run as well.
    leftButton->SetEnabled(state == 0 && LeftEdit->Enabled());
    rightButton->SetEnabled(state == 0 && RightEdit->Enabled());
    CloseButton->SetCaption(state != 0 ? std::string(LangStr(kTextAbort)) : closeCaption_);
    for (TSpeedButton* b : {LRShown, EQShown, NOTEQSHOWN, RLShown, DupShown, SingShown})
        b->SetEnabled(state != 1);
}

void TCmpForm::CloseButtonClick()
{
    if (Sync.BusyState != 0) {
        MessageBeep(0);
        // While a run is on, the button carries the abort caption and only raises this flag. The
        // window stays open, and the handler that is running still has to finish and reset
        // BusyState.
        Sync.Aborted = true;
        return;
    }
    ModalResult = mrCancel;
}

void TCmpForm::CompareButtonClick(TObject*)
{
    if (Sync.BusyState != 0) {
        MessageBeep(0);
        return;
    }
    Sync.Aborted = false;
    // Set before the paths are checked, so each early return below has to put it back to 0 or the
    // window could neither compare nor close.
    Sync.BusyState = 1;
    // The options are copied because they belong to this result: CycleAction and the synchronize
    // step read Sync.Asymmetric, and a box ticked afterwards must not change what the shown rows
    // mean.
    Sync.Asymmetric = AsymmetricBox->Checked();
    Sync.Subdirs = SubdirBox->Checked();
    Sync.ByContent = contentbox->Checked();
    Sync.IgnoreDates = IgnoreDates->Checked();
    Sync.DeltaText = DeltaT->Text();
    Sync.SelectionList.reset();
    if (OnlySelectedBox->Checked())
        BuildSelectionList(Sync);
    Sync.LeftPath = WithoutTrail(LeftEdit->Text().substr(0, 259));
    Sync.RightPath = WithoutTrail(RightEdit->Text().substr(0, 259));
    // Equal paths are allowed after a question. Cancelling returns before anything is cleared, so
    // the previous result stays in the window.
    if (Sync.LeftPath == Sync.RightPath &&
        MessageBox(Handle(), LangStr(kTextSameRoots), Sync.LeftPath.c_str(), MB_OKCANCEL | MB_ICONSTOP) != IDOK) {
        Sync.BusyState = 0;
        return;
    }
    // Two folders that are one another under other names, or one inside the other, would have
    // the run copy a folder into itself or delete the master's own files as the other side's.
    if (Sync.LeftPath != Sync.RightPath && KindOfSide(Sync.LeftPath) == SideKind::Local &&
        KindOfSide(Sync.RightPath) == SideKind::Local && FoldersOverlap(Sync.LeftPath, Sync.RightPath)) {
        const Notice refused = OverlappingFoldersNotice(Sync.LeftPath, Sync.RightPath);
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(Handle(), refused.text.c_str(), kApplicationTitle, MB_ICONEXCLAMATION);
        Sync.BusyState = 0;
        return;
    }
    SetBusyControls(1);
    std::string mask = WildCards->Text().substr(0, 259);
    // The history gets what the user typed, the compare its own form: an empty mask becomes "*.*"
    // and "*.txt;*.cpp" becomes "*.txt *.cpp". Neither an empty mask nor "*.*" is stored.
    const std::string typed = mask;
    if (mask.empty())
        mask = "*.*";
    std::replace(mask.begin(), mask.end(), ';', ' ');
    // The list and Rows go before the entries, since Rows holds indexes into that collection and a
    // paint in between would look them up.
    ResultBox->Clear();
    Rows.clear();
    Sync.Entries.reset();
    SyncButton->SetEnabled(false);
    if (!typed.empty() && typed != "*.*") {
        ComboBoxItems items(WildCards);
        AddToHistoryEx(items, false, false);
        SaveHistoryEx(items, "Selection", nullptr, false);
    }
    CloseButton->SetCancel(false);
    CompareDirectoryTrees(Sync, Sync.LeftPath, Sync.RightPath, mask, IgnoreDates->Checked());
    // Runs after an abort as well; with no collection it leaves an empty list.
    FillResultList();
    if (!Sync.Aborted && !Rows.empty()) {
        SetActiveControl(ResultBox);
        ResultBox->SetSelected(0, true);
        ResultBox->SetItemIndex(0);
    }
    if (contentbox->Checked() && !Sync.Aborted && Sync.Entries) {
        // State 2 frees the filter buttons, so the list may be refilled and the selection changed
        // while the contents are compared.
        Sync.BusyState = 2;
        SetBusyControls(2);
        if (CompareContentsPass(Sync, Sync.LeftPath, Sync.RightPath)) {
            // The filters and the counts depend on Detail, so the list is built anew. Rows may get
            // other numbers by that, which is why the selection and the caret are kept as entry
            // indexes and looked up again.
            const std::vector<int> selected = SelectedEntries();
            const int caret = CaretEntry();
            FillResultList();
            for (int row = 0; row < static_cast<int>(Rows.size()); ++row) {
                const int entry = Rows[static_cast<std::size_t>(row)];
                if (std::find(selected.begin(), selected.end(), entry) != selected.end())
                    ResultBox->SetSelected(row, true);
                if (entry == caret)
                    ResultBox->SetItemIndex(row);
            }
        }
    }
    if (!Sync.Aborted && Sync.Entries) {
        // With a complete result Enter now starts the synchronising; changing an option gives it
        // back to comparing.
        CompareButton->SetDefault(false);
        SyncButton->SetDefault(true);
        SetDefaultButton(SyncButton);
    }
    // Started at the end because Escape was taken from the Close button before the compare began.
    CancelTimer->SetEnabled(true);
    SetBusyControls(0);
    Sync.BusyState = 0;
    Sync.SelectionList.reset();
}

void TCmpForm::SyncButtonClick(TObject*)
{
    if (!Sync.Entries || Sync.BusyState != 0) {
        MessageBeep(0);
        return;
    }
    int toRight = 0, toLeft = 0, deletions = 0;
    std::int64_t rightBytes = 0, leftBytes = 0;
    // Only the shown rows count, and RunSyncTransfer gets the same Rows: hiding files with the
    // toggle buttons takes them out of the run, even when they have an action.
    for (int entry : Rows) {
        const tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
        if (e.Action == acToRight) {
            ++toRight;
            rightBytes += static_cast<std::int64_t>(e.Size());
        } else if (e.Action == acToLeft) {
            ++toLeft;
            // A copy to the left moves the right file, whose size lies in the Right fields for a
            // pair and in the main ones for a file on that side alone.
            leftBytes += static_cast<std::int64_t>(e.Presence == psBoth ? (std::uint64_t(e.RightSizeHigh) << 32 | e.RightSizeLow) : e.Size());
        } else if (e.Action == acDeleteRight) {
            ++deletions;
        }
    }
    if (toRight == 0 && toLeft == 0 && deletions == 0) {
        MessageBeep(0);
        return;
    }
    auto summary = [](WORD text, int count, std::int64_t bytes) {
        char head[200], size[40];
        // The language text is a format string that takes one integer.
        std::snprintf(head, sizeof head, LangStr(text), count);
        FormatThousands64(bytes, size);
        return std::string(head) + size + LangStr(kTextBytes);
    };
    char deleteText[200];
    std::snprintf(deleteText, sizeof deleteText, LangStr(kTextDeleteCount), deletions);
    SyncStartValues values;
    values.confirm = ConfirmTransfers;
    values.toRight = toRight != 0;
    values.toLeft = toLeft != 0;
    values.deleteRight = deletions != 0;
    values.rightTarget = TargetLabelOf(Sync.RightPath);
    values.leftTarget = TargetLabelOf(Sync.LeftPath);
    // Bit 1 goes in when the compare was asymmetric with subdirectories and the right side is
    // local. The answer is read from bit 2 after the transfer.
    values.emptyDirs = Sync.Asymmetric && Sync.Subdirs && KindOfSide(Sync.RightPath) == SideKind::Local ? 1 : 0;
    values.lowerCase = GetPrivateProfileInt("default", "LowercaseUpload", 0, FtpSettingsFilePath) != 0;
    if (!ShowSynchronizeStartDialog(Handle(), summary(kTextToRight, toRight, rightBytes),
                                    summary(kTextToLeft, toLeft, leftBytes), deleteText, LangStr(kTextSynchronize),
                                    LangStr(kTextConfirm), values))
        return;
    ConfirmTransfers = values.confirm;
    // With each direction switched off nothing is transferred, but the compare below still runs.
    if (values.toRight || values.toLeft || values.deleteRight) {
        SyncChoices choices;
        choices.toRight = values.toRight;
        choices.toLeft = values.toLeft;
        choices.deleteRight = values.deleteRight;
        choices.confirm = values.confirm;
        // The main setting, turned round while Shift is held.
        choices.recycle = UseTrash != kvwin::KeyHeld(VK_SHIFT);
        choices.rightTarget = values.rightTarget;
        choices.leftTarget = values.leftTarget;
        choices.transferMode = values.transferMode;
        choices.lowerCase = values.lowerCase;
        // A connection is woken (and reconnected when it was lost) before anything moves.
        EngineRun wake;
        if (!RefreshRemoteRoot(wake, Sync.LeftPath) || !RefreshRemoteRoot(wake, Sync.RightPath)) {
            MessageBeep(0);
            return;
        }
        RunStart start = RunStartFromConfirmations();
        // Without confirmation existing targets are overwritten with no question for each file.
        start.overwriteAll = !values.confirm;
        ProgressWindowOnDemand progress(Handle(), 2);
        EngineRun run(progress, start);
        RunSyncTransfer(Sync, run, Handle(), Rows, choices);
    }
    // The entries describe the state before the transfer, so both trees are read again.
    CompareButtonClick(nullptr);
    if ((values.emptyDirs & 2) != 0)
        DeleteEmptyDirectories(Sync, Sync.RightPath);
}

void TCmpForm::Delete1Click(bool leftSide, bool recycle)
{
    if (!Sync.Entries)
        return;
    const std::vector<SideFile> files =
        BuildSideFileList(Sync, SelectedEntries(), leftSide ? kSideLeft : kSideRight, true, false, false);
    if (files.empty())
        return;
    EngineRun run;
    if (!run.YesNo(DeleteQuestion(leftSide, static_cast<int>(files.size()))))
        return;
    (void)DeleteSideEntries(run, leftSide, Sync, files, recycle);
    // For a local side the deleted files are taken out of the shown list, which keeps the actions
    // chosen for the other rows. A new compare rebuilds the entries and loses them.
    if (KindOfSide(leftSide ? Sync.LeftPath : Sync.RightPath) == SideKind::Local)
        RemoveDeletedEntries(leftSide);
    else
        CompareButtonClick(nullptr);
}

void TCmpForm::RemoveDeletedEntries(bool leftSide)
{
    if (!Sync.Entries)
        return;
    const std::string& root = leftSide ? Sync.LeftPath : Sync.RightPath;
    const BYTE side = leftSide ? psLeft : psRight, other = leftSide ? psRight : psLeft;
    const int caret = ResultBox->ItemIndex();
    // Backwards, because AtFree moves up the entries behind the removed one: the rows still to
    // come hold smaller indexes, which stay valid. FillResultList then rebuilds Rows.
    for (int row = static_cast<int>(Rows.size()) - 1; row >= 0; --row) {
        if (!ResultBox->Selected(row))
            continue;
        const int entry = Rows[static_cast<std::size_t>(row)];
        tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
        if (e.Presence == psHeader || (e.Presence & side) == 0)
            continue;
        const std::string& name = leftSide || e.RightName.empty() ? e.Name : e.RightName;
        // The disk decides, not the result of the deletion: a file that was skipped or could not
        // be deleted is still there, and its row stays unchanged.
        if (FsExists((root + (root.back() == '\\' ? "" : "\\") + name).c_str()))
            continue;
        if (e.Presence != psBoth) {
            Sync.Entries->AtFree(entry);
            continue;
        }
        // The pair becomes a single file. Presence, Newer and Action use the same numbers for the
        // sides, so one value does for all three; only a file left on the right of an asymmetric
        // compare is marked for deletion instead.
        e.Presence = e.Newer = other;
        e.Action = other == psRight && Sync.Asymmetric ? acDeleteRight : other;
        e.Detail = 0;
        if (leftSide) {
            // The entry now describes the right file alone, under its own name.
            if (!e.RightName.empty())
                e.SetName(e.RightName.c_str());
            e.SizeLow = e.RightSizeLow;
            e.SizeHigh = e.RightSizeHigh;
            e.Time = e.RightTime;
            e.ReadOrder = e.RightReadOrder;
            e.Attr = static_cast<BYTE>(e.RightAttr);
        }
        // Cleared only now, since the name was still needed for the entry above. Empty means that
        // the right file has the entry's own name.
        e.RightName.clear();
    }
    FillResultList();
    // The caret stays near its old row: from row 4 of a list that has shrunk to three rows it goes
    // to row 2.
    if (!Rows.empty())
        ResultBox->SetItemIndex(std::min(std::max(caret, 0), static_cast<int>(Rows.size()) - 1));
}

void TCmpForm::View1Click(bool leftSide)
{
    const int entry = CaretEntry();
    if (entry < 0)
        return;
    const tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
    if ((e.Presence & (leftSide ? psLeft : psRight)) == 0)
        return;
    std::string root = leftSide ? Sync.LeftPath : Sync.RightPath;
    const std::string& name = leftSide || e.RightName.empty() ? e.Name : e.RightName;
    const std::vector<SideFile> files =
        BuildSideFileList(Sync, {entry}, leftSide ? kSideLeft : kSideRight, true, false, false);
    if (files.empty())
        return;
    std::size_t prefix = 0;
    if (KindOfSide(root) == SideKind::Archive && FindArchiveInPath(root, prefix) != 0) {
        // A member is shown from a temporary copy, which the viewer deletes when it closes.
        std::string copy = root + (root.back() == '\\' ? "" : "\\") + name;
        // The separator at prefix divides the archive's path from the member's, and the "/" marks
        // that place for the extraction.
        copy[prefix] = '/';
        const std::int64_t offset = leftSide ? e.ReadOrder : e.RightReadOrder;
        // The call replaces copy by its result: a TAB followed by the path of the extracted file.
        // Anything without that mark is treated as a failure.
        if (!ExtractToTemp(static_cast<std::uint64_t>(offset), copy, false, false) || copy.size() < 2 ||
            copy[0] != '\t') {
            MessageBeep(0);
            return;
        }
        OpenViewerOnList(Handle(), ViewerFileOf(copy.substr(1), true));
        return;
    }
    // Leaves root alone unless the side is a connection, so a local file passes through to the
    // last line of this method.
    if (!SyncDownloadToTempIfNeeded(root, files, false)) {
        MessageBeep(0);
        return;
    }
    if (!root.empty() && root[0] == '\t') {
        // The copy lies in the temporary folder under the name the download gave it; marked
        // with the TAB, it belongs to the viewer, which deletes it when it closes.
        OpenViewerOnList(Handle(), ViewerFileOf(root.substr(1) + files[0].target, true));
        return;
    }
    OpenViewerOnList(Handle(), ViewerFileOf(root + (root.back() == '\\' ? "" : "\\") + name));
}

bool TCmpForm::SyncDownloadToTempIfNeeded(std::string& root, const std::vector<SideFile>& files, bool second)
{
    if (KindOfSide(root) != SideKind::Remote)
        return true;
    // A compare may fetch both sides, often under the same name. The second file goes to a folder
    // of its own so that it does not replace the first.
    const std::string folder = second ? GetSecondTempDir() : GetArchiveTempDir();
    if (folder.empty())
        return false;
    // The temporary folder is the program's own: a copy there is replaced without a question.
    RunStart start = RunStartFromConfirmations();
    start.overwriteAll = true;
    ProgressWindowOnDemand progress(Handle(), 2);
    progress.ShowAction("FTP");
    EngineRun run(progress, start);
    // Uses the hours taken over at the last compare, not what stands in the edit now. Text that is
    // no number counts as 0.
    Sync.TimeOffsetHours = std::atoi(Sync.DeltaText.c_str());
    if (DownloadEntries(run, files, root, WithoutTrail(folder), FtpTransferMode) != DirectionEnd::Done)
        return false;
    // Callers cut off the TAB and append the target name directly, so the folder keeps its
    // trailing separator here, although the download gets it without one.
    root = "\t" + folder;
    return true;
}

void TCmpForm::SetLocalTimeToRemoteClick()
{
    if (!Sync.Entries || Sync.BusyState != 0)
        return;
    const bool leftRemote = IsConnectionDrive(Sync.LeftPath.c_str());
    // Equal answers mean two connections or none, and then there is no local side to set from a
    // remote one.
    if (leftRemote == IsConnectionDrive(Sync.RightPath.c_str()))
        return;
    const std::string& localRoot = leftRemote ? Sync.RightPath : Sync.LeftPath;
    bool any = false;
    for (int entry : SelectedEntries()) {
        const tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
        if (e.Presence != psBoth)
            continue;
        // The remote date as listed, already shifted by the hours between the two clocks.
        const DWORD remoteTime = leftRemote ? e.Time : e.RightTime;
        const std::string& name = leftRemote && !e.RightName.empty() ? e.RightName : e.Name;
        // The call stands before "|| any" on purpose: the other way round, the first success would
        // skip the remaining files.
        any = SetSideFileDate(localRoot, name, remoteTime, false) || any;
    }
    if (any)
        CompareButtonClick(nullptr);
}

void TCmpForm::Compareleftright1Click()
{
    const int entry = CaretEntry();
    if (entry < 0)
        return;
    const tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
    if (e.Presence != psBoth)
        return;
    std::string files[2];
    // Bit 0 says that the left file is a temporary copy, bit 1 the right one; two archive members
    // give 3. QuickCompareFiles gets these flags with the names.
    int flags = 0;
    const std::string* roots[2] = {&Sync.LeftPath, &Sync.RightPath};
    bool leftArchive = false;
    for (int side = 0; side < 2; ++side) {
        const std::string& root = *roots[side];
        const std::string& name = side == 0 || e.RightName.empty() ? e.Name : e.RightName;
        std::string file = root + (root.back() == '\\' ? "" : "\\") + name;
        std::size_t prefix = 0;
        if (FindArchiveInPath(root, prefix) != 0) {
            file[prefix] = '/';
            const std::int64_t offset = side == 0 ? e.ReadOrder : e.RightReadOrder;
            // The third argument tells the right side's extraction that a copy from the left
            // archive already exists.
            if (!ExtractToTemp(static_cast<std::uint64_t>(offset), file, side == 1 && leftArchive, true) ||
                file.size() < 2 || file[0] != '\t') {
                MessageBeep(0);
                // The left copy has to be deleted here, because on this way out QuickCompareFiles
                // does not get to see it or its flag.
                if ((flags & 1) != 0)
                    FsDeleteFile(files[0].c_str(), false);
                return;
            }
            file.erase(0, 1);
            flags |= 1 << side;
            leftArchive = leftArchive || side == 0;
        } else if (KindOfSide(root) == SideKind::Remote) {
            std::string fetched = root;
            const std::vector<SideFile> one = BuildSideFileList(Sync, {entry}, side == 0 ? kSideLeft : kSideRight,
                                                                true, false, false);
            if (one.size() != 1 || !SyncDownloadToTempIfNeeded(fetched, one, side == 1)) {
                MessageBeep(0);
                if ((flags & 1) != 0)
                    FsDeleteFile(files[0].c_str(), false);
                return;
            }
            file = fetched.substr(1) + one[0].target;
            flags |= 1 << side;
        }
        files[side] = file;
    }
    QuickCompareFiles(Handle(), files[0], files[1], flags);
}

void TCmpForm::Printselected1Click()
{
    if (!Sync.Entries)
        return;
    // The list printing draws kind 4 from the comparison fields of copies of the selected rows.
    tfilecollection list(50, 100, smPath, false, true, 0, 0);
    for (int entry : SelectedEntries()) {
        const tCompareFileItem& e = *CompareEntryAt(*Sync.Entries, entry);
        auto* copy = new tCompareFileItem(e.Name.c_str(), e.SecondName.c_str(), e.SizeLow, e.SizeHigh, e.Time,
                                          e.ReadOrder, e.Attr, e.ExtFlags, e.Group);
        // The constructor takes only the entry's main fields, so those of the comparison are
        // copied one by one. A new field that the printing needs has to be added here too.
        copy->LeftFileTime = e.LeftFileTime;
        copy->RightFileTime = e.RightFileTime;
        copy->RightSizeLow = e.RightSizeLow;
        copy->RightSizeHigh = e.RightSizeHigh;
        copy->RightTime = e.RightTime;
        copy->RightReadOrder = e.RightReadOrder;
        copy->RightName = e.RightName;
        copy->RightAttr = e.RightAttr;
        copy->Presence = e.Presence;
        copy->Newer = e.Newer;
        copy->Action = e.Action;
        copy->Detail = e.Detail;
        // The list takes over the copy when it is inserted; a refused one still belongs to this
        // loop and is deleted.
        if (list.Insert(copy) < 0)
            delete copy;
    }
    if (list.Count() > 0)
        ShowPrintDirDialog(Handle(), list, Sync.LeftPath + "<->" + Sync.RightPath, 4);
}

// ---- opening ----

void ShowSynchronizeDirs(HWND owner, const std::string& left, const std::string& right)
{
    const std::string paths[2] = {WithoutTrail(left), WithoutTrail(right)};
    SideKind kinds[2];
    for (int i = 0; i < 2; ++i)
        kinds[i] = KindOfSide(paths[i]);
    // At least one side has to be local, or both have to be archives. Two connections are refused,
    // and so is a connection with an archive.
    const bool refused = kinds[0] == SideKind::Invalid || kinds[1] == SideKind::Invalid ||
                         (kinds[0] != SideKind::Local && kinds[1] != SideKind::Local &&
                          !(kinds[0] == SideKind::Archive && kinds[1] == SideKind::Archive));
    if (refused) {
        MessageBox(owner, LangStr(kTextPairRefused), kApplicationTitle, MB_ICONEXCLAMATION);
        return;
    }
    TCmpForm form(nullptr);
    form.FinishCreate();
    // The column stops are kept in a section that depends on the screen size, so each size has its
    // own set.
    char section[256] = {};
    GetScreenSizeSection(section);
    if (RestoreWindowPos(form.Handle(), kLayoutKey, form.Width(), form.Height())) {
        char tabs[128] = {};
        GetPrivateProfileString(section, "SyncTabs", "", tabs, sizeof tabs, SettingsFilePath);
        std::string text = tabs;
        for (std::size_t at = 0, i = 0; i < 6 && at <= text.size(); ++i) {
            const std::size_t end = std::min(text.find(',', at), text.size());
            const std::string item = text.substr(at, end - at);
            char* stop = nullptr;
            const long v = std::strtol(item.c_str(), &stop, 10);
            // An empty or non-numeric item leaves the form's default for that column: "120,,300"
            // sets the first and the third stop. The form widens stops that are too small when it
            // is shown.
            if (!item.empty() && *stop == 0)
                form.ColumnStops[i] = static_cast<int>(v);
            at = end + 1;
        }
    } else {
        form.Position = TPosition::poScreenCenter;
    }
    form.LeftEdit->SetText(WithOneSeparator(paths[0]));
    form.RightEdit->SetText(WithOneSeparator(paths[1]));
    const bool remote = kinds[0] == SideKind::Remote || kinds[1] == SideKind::Remote;
    if (remote) {
        const std::string& side = kinds[0] == SideKind::Remote ? paths[0] : paths[1];
        form.DeltaT->SetText(std::to_string(ReadFtpTimeZone(side)));
        // A connection's path starts with its digit, as in "0:/pub/", so the first character gives
        // the slot.
        const bool lpt = SyncIsLptSlot(side[0] - '0');
        if (!lpt && GetPrivateProfileInt("Configuration", "FirstFTPSync", 1, SettingsFilePath) == 1) {
            // The mark is written before the message appears, so the hint comes once even if the
            // program ends while it is open.
            WritePrivateProfileString("Configuration", "FirstFTPSync", "0", SettingsFilePath);
            MessageBox(owner, LangStr(1359), kApplicationTitle, MB_ICONEXCLAMATION);
            Application->HelpContext(kSyncFtpHelpContext);
        }
    } else {
        form.TimezoneGrp->SetVisible(false);
    }
    // Bit 1 is subdirectories, 2 by content, 4 ignore dates and 8 asymmetric; 5 therefore ticks
    // the first and the third. The same bits are written when the window closes.
    const int flags = static_cast<int>(GetPrivateProfileInt("Configuration", "SyncFlags", 0, SettingsFilePath));
    form.SubdirBox->SetChecked((flags & 1) != 0);
    // Contents are not compared with a connection, so the box is cleared and disabled there
    // whatever was stored.
    form.contentbox->SetChecked((flags & 2) != 0 && !remote);
    form.contentbox->SetEnabled(!remote);
    form.IgnoreDates->SetChecked((flags & 4) != 0);
    form.AsymmetricBox->SetChecked((flags & 8) != 0);
    // The default of -1 has each bit set, so all six buttons are down until something was stored.
    // The order of the array below fixes which bit belongs to which button, for reading and for
    // writing.
    const int buttons = ReadIniLong("Configuration", "SyncButtons", -1, SettingsFilePath);
    TSpeedButton* shows[6] = {form.LRShown, form.EQShown, form.NOTEQSHOWN, form.RLShown, form.DupShown, form.SingShown};
    for (int i = 0; i < 6; ++i)
        shows[i]->SetDown((buttons & (1 << i)) != 0);
    {
        ComboBoxItems items(form.WildCards);
        LoadHistory(items, "Selection", nullptr);
    }
    // "*.*" stays the first choice, whatever the history holds.
    if (form.WildCards->ItemCount() == 0 || form.WildCards->Item(0) != "*.*")
        form.WildCards->InsertItem(0, "*.*");
    form.WildCards->SetText("*.*");
    // Marked files in either panel tick "Only selected" at the start. With none marked the option
    // would have nothing to work on, so it is disabled.
    if (PanelListSelCount(LeftPanel) > 0 || PanelListSelCount(RightPanel) > 0) {
        form.OnlySelectedBox->SetChecked(true);
    } else {
        form.OnlySelectedBox->SetEnabled(false);
        form.OnlySelectedLabel->SetEnabled(false);
    }
    form.SetActiveControl(form.CompareButton);
    ToolDialogActive = 1;
    ShowModalFor(owner, &form);
    ToolDialogActive = 0;
    SetCurrentToolWindow(0);
    const int newFlags = (form.SubdirBox->Checked() ? 1 : 0) | (form.contentbox->Checked() ? 2 : 0) |
                         (form.IgnoreDates->Checked() ? 4 : 0) | (form.AsymmetricBox->Checked() ? 8 : 0);
    WriteIniInt(newFlags, "SyncFlags", "Configuration");
    int down = 0;
    for (int i = 0; i < 6; ++i)
        down |= shows[i]->Down() ? 1 << i : 0;
    WriteIniInt(down, "SyncButtons", "Configuration");
    SaveWindowPos(form.Handle(), kLayoutKey);
    std::string tabs;
    for (int stop : form.ColumnStops)
        tabs += (tabs.empty() ? "" : ",") + std::to_string(stop);
    // These are the stops as last widened or dragged, in the order the loop above reads them back.
    WritePrivateProfileString(section, "SyncTabs", tabs.c_str(), SettingsFilePath);
}

namespace {

void SynchronizeDirsCommand(TKORVANE&, WORD, LONG)
{
    const HWND main = MainFormHandle();
    ShowSynchronizeDirs(main, GetPanelFullPath(LeftPanel), GetPanelFullPath(RightPanel));
    // The run may have changed files in the panels' folders, so they are read again. The message
    // is posted, not sent, and is handled after this command has returned.
    PostMessage(main, WM_REREADPANELS, 3, 0);
}

}  // namespace

void InstallSyncCommands()
{
    RegisterCommandRows({{CmSynchronizeDirs, CmSynchronizeDirs, &SynchronizeDirsCommand}});
}
