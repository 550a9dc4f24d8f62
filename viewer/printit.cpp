/*
 * Previews a printed file list, lets the user drag its margins, and prints it. The shared state is
 * Layout, measured in tenths of a millimetre and filled in a fixed order: ComputePageGeometry for
 * paper and margins, ComputeLineMetrics for the font, then Paginate for the sheets. A handler that
 * changes the printer, font or margins repeats these steps from the first one affected and then
 * refills the page list. The preview and the printer draw from the same Layout through the same
 * DrawHeader and DrawLogicalPage, differing in mapping and origin. While a job runs, messages are
 * still pumped, so printing_ guards against closing the form or starting a second job.
 */
#include "viewer/printit.h"

#include <QFontDatabase>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "foundation/datetime.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "platform/vcl/printers.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "viewer/margindl.h"
#include "viewer/printcnf.h"
#include "viewer/prnform.h"

namespace {

constexpr int kOffset = 15;  // the preview's distance from the scroll box's edge
// Width given up in the fit to width zoom when the page is taller than the box.
constexpr int kScrollBarWidth = 16;
constexpr const char* kSection = kPrintDirSection;

// Asked for at each use and not stored in the form, because the current printer can change while
// the dialog is open.
HDC PrinterDc()
{
    return Printer()->Canvas().Handle();
}

// A plain function, so that its address can be put in Layout.PumpMessages. Pumping is what lets a
// click on the progress window arrive during a job.
void PumpMessages()
{
    Application->ProcessMessages();
}

std::string ReadSetting(const char* key, const char* defaultValue)
{
    char text[260] = "";
    GetPrivateProfileString(kSection, key, defaultValue, text, sizeof text, SettingsFilePath);
    return text;
}

// Gives the fallback for empty text and for text with anything after the number, such as "12pt".
// The number itself is not limited to a range.
int ParseNumber(const std::string& text, int fallback)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return text.empty() || end == nullptr || *end != '\0' ? fallback : static_cast<int>(v);
}

// Returns the control in its own type, so a call can create, place and assign it in one
// expression.
template <class Control>
Control* Place(Control* c, TWinControl* parent, const char* name, int left, int top, int width, int height)
{
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

// The constant false lets a caller report a problem and leave with a single return statement.
bool Warn(HWND owner, WORD text)
{
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, LangStr(text), kApplicationTitle, MB_ICONEXCLAMATION);
    return false;
}

// Where the back pass of a manual duplex print goes on a file printer: beside the front pages.
std::string BackPagesFile(const std::string& front)
{
    const size_t slash = front.find_last_of('/');
    const size_t dot = front.rfind('.');
    // A dot counts as the start of an extension only when it follows the last slash: "/tmp/out.ps"
    // becomes "/tmp/out-back.ps", while "/a.b/out" becomes "/a.b/out-back".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return front + "-back";
    return front.substr(0, dot) + "-back" + front.substr(dot);
}

}  // namespace

TPrintDlg::TPrintDlg(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Print directory");
    SetClientWidth(632);
    SetClientHeight(470);
    HelpContext = 650;
    // The form gets keys before the focused control does, which FormKeyDown relies on to scroll
    // the preview.
    KeyPreview = true;
    auto* fontLabel = Place(new TLabel(this), this, "FontLabel", 8, 11, 36, 16);
    fontLabel->SetCaption("&Font:");
    FontBox = Place(new TComboBox(this), this, "FontBox", 46, 8, 150, 21);
    FontBox->SetStyle(TComboBoxStyle::csDropDownList);
    FontBox->Sorted = true;
    FontBox->DropDownCount = 16;
    FontSizeBox = Place(new TComboBox(this), this, "FontSizeBox", 200, 8, 48, 21);
    FontSizeBox->DropDownCount = 16;
    FontBoldButton = Place(new TSpeedButton(this), this, "FontBoldButton", 252, 8, 22, 22);
    FontBoldButton->SetCaption("B");
    // Bold and italic have different group numbers, so they do not release each other, and
    // AllowAllUp lets a pressed button be released by a second click.
    FontBoldButton->GroupIndex = 1;
    FontBoldButton->AllowAllUp = true;
    FontItalicButton = Place(new TSpeedButton(this), this, "FontItalicButton", 276, 8, 22, 22);
    FontItalicButton->SetCaption("i");
    FontItalicButton->GroupIndex = 2;
    FontItalicButton->AllowAllUp = true;
    auto* showLabel = Place(new TLabel(this), this, "ShowLabel", 306, 11, 40, 16);
    showLabel->SetCaption("Sho&w:");
    SizeBox = Place(new TComboBox(this), this, "SizeBox", 348, 8, 140, 21);
    SizeBox->SetStyle(TComboBoxStyle::csDropDownList);
    // UpdatePreviewSize decodes the zoom from the item's position, so the order here must not
    // change without changing it there.
    for (const char* zoom : {"Fit to window width", "Fit to window size", "25 %", "50 %", "75 %", "100 %"})
        SizeBox->AddItem(zoom);
    PageBox = Place(new TComboBox(this), this, "PageBox", 494, 8, 110, 21);
    PageBox->SetStyle(TComboBoxStyle::csDropDownList);
    ScrollBar1 = Place(new TScrollBar(this, TScrollBarKind::sbVertical), this, "ScrollBar1", 606, 6, 16, 25);
    ScrollBar1->SetParams(1, 0, 2);
    PrinterBox = Place(new TComboBox(this), this, "PrinterBox", 8, 38, 196, 21);
    PrinterBox->SetStyle(TComboBoxStyle::csDropDownList);
    Button1 = Place(new TButton(this), this, "Button1", 210, 36, 85, 25);
    Button1->SetCaption("&Setup...");
    Button4 = Place(new TButton(this), this, "Button4", 300, 36, 85, 25);
    Button4->SetCaption("&Margins...");
    Button2 = MakeOkButton(this, "Button2", "&Print...", {390, 36, 85, 25}, mrNone);
    DuplexBox = Place(new TCheckBox(this), this, "DuplexBox", 484, 40, 90, 17);
    DuplexBox->SetCaption("Duplex");
    ScrollBox = Place(new TPanel(this), this, "ScrollBox", 0, 68, 632, 402);
    ScrollBox->BevelOuter = TPanelBevel::bvLowered;
    ScrollBox->SetColor(clGray);
    // The page is a child of the scroll box and is scrolled by moving it. SplitPanel sits on the
    // page and uses page coordinates; Tip sits in the scroll box, so the page's position has to be
    // added to place it.
    page = Place(new TOwnerdrawPanel(this), ScrollBox, "page", kOffset, kOffset, 300, 400);
    page->BevelOuter = TPanelBevel::bvNone;
    page->SetColor(clWindow);
    SplitPanel = Place(new TPanel(this), page, "SplitPanel", 0, 0, 1, 1);
    SplitPanel->SetColor(clBlack);
    SplitPanel->BevelOuter = TPanelBevel::bvNone;
    SplitPanel->Hide();
    Tip = Place(new TPanel(this), ScrollBox, "Tip", 0, 0, 80, 18);
    Tip->SetColor(clInfoBk);
    Tip->Hide();
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6800;

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
    OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyDown(s, key, shift); };
    // The preview takes all the space below the 68 pixels of controls, but at least 40 pixels of
    // height, and is then resized to fit.
    OnResize = [this](TObject* s) {
        ScrollBox->SetBounds(0, 68, ClientWidth(), std::max(40, ClientHeight() - 68));
        ScrollBoxResize(s);
    };
    PrinterBox->OnChange = [this](TObject* s) { PrinterBoxChange(s); };
    FontBox->OnChange = [this](TObject* s) { FontBoxChange(s); };
    FontSizeBox->OnChange = [this](TObject* s) { FontSizeBoxChange(s); };
    // The style buttons share the size handler because either change calls for the same full
    // recompute.
    FontBoldButton->OnClick = [this](TObject* s) { FontSizeBoxChange(s); };
    FontItalicButton->OnClick = [this](TObject* s) { FontSizeBoxChange(s); };
    SizeBox->OnChange = [this](TObject* s) { SizeBoxChange(s); };
    PageBox->OnChange = [this](TObject* s) { PageBoxChange(s); };
    ScrollBar1->OnScroll = [this](TObject* s, WPARAM code, int& pos) { ScrollBar1Scroll(s, code, pos); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    page->OnPaint = [this](TObject* s, TRect& r, TRect& c) { pagePaint(s, r, c); };
    page->OnClick = [this](TObject* s) { pageClick(s); };
    ScrollBox->OnClick = [this](TObject* s) { pageClick(s); };
    page->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { pageMouseDown(s, b, sh, x, y); };
    page->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { pageMouseMove(s, sh, x, y); };
    page->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { pageMouseUp(s, b, sh, x, y); };
    OnDeactivate = [this](TObject*) {
        // A drag ends with the dialog's activation.
        Tip->Hide();
        SplitPanel->Hide();
        DragKind = 0;
    };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

TPrintDlg::~TPrintDlg() = default;

// ---- settings and recomputing ----

void TPrintDlg::ReadPrintSettings()
{
    // Fills only the wished-for margins and the header text. ComputePageGeometry has to run
    // afterwards to bring them into the layout.
    Layout.Settings = ReadPrintMargins();
    Layout.HeaderText = ReadPrintHeaderText();
}

void TPrintDlg::FillPrinterBox()
{
    PrinterBox->ClearItems();
    for (const std::string& name : Printer()->Printers())
        PrinterBox->AddItem(name);
    PrinterIndex = Printer()->PrinterIndex();
    // A negative index means there is no current printer, so the first one in the list is
    // selected. With an empty list PrinterIndex stays negative, which callers test before they
    // touch the fonts.
    if (PrinterIndex < 0 && PrinterBox->ItemCount() > 0) {
        Printer()->SetPrinterIndex(0);
        PrinterIndex = 0;
    }
}

// Sorting puts equal names side by side, so comparing each with the one before it is enough. The
// comparison is exact: names that differ in case are both kept.
void TPrintDlg::RemoveDuplicateFonts()
{
    std::vector<std::string> faces;
    for (int i = 0; i < FontBox->ItemCount(); ++i)
        faces.push_back(FontBox->Item(i));
    std::sort(faces.begin(), faces.end());
    FontBox->ClearItems();
    for (size_t i = 0; i < faces.size(); ++i)
        if (i == 0 || faces[i] != faces[i - 1])
            FontBox->AddItem(faces[i]);
}

// First step after a change of printer: both the font list and the page geometry depend on it, so
// both are renewed here. Line metrics and page breaks are left to the caller, which first has to
// settle the font size.
void TPrintDlg::RefillFonts(const std::string& face)
{
    FontBox->ClearItems();
    for (const std::string& f : Printer()->Fonts())
        FontBox->AddItem(f);
    RemoveDuplicateFonts();
    ComputePageGeometry(Layout, PrinterDc());
    // The wanted face is searched first and Arial second, ignoring case. Once index is set the
    // inner loop no longer runs, so Arial cannot replace a match. If neither exists, the first
    // entry is taken.
    int index = -1;
    for (const std::string& wanted : {face, std::string("Arial")})
        for (int i = 0; i < FontBox->ItemCount() && index < 0; ++i)
            if (strcasecmp(FontBox->Item(i).c_str(), wanted.c_str()) == 0)
                index = i;
    FontBox->SetItemIndex(index >= 0 ? index : 0);
}

void TPrintDlg::FillFontSizes()
{
    // Read before the list is cleared, so the size can be found again in the new list; text that
    // is no number counts as 10.
    const int remembered = ParseNumber(FontSizeBox->Text(), 10);
    FontSizeBox->ClearItems();
    const QString family = QString::fromStdString(FontBox->Text());
    std::vector<int> sizes;
    // Scalable fonts, and those that report no sizes, are offered 1 to 35. Others get their own
    // sizes, inserted in ascending order without repeats, which the search below depends on.
    if (QFontDatabase::isScalable(family) || QFontDatabase::pointSizes(family).isEmpty()) {
        for (int s = 1; s <= 35; ++s)
            sizes.push_back(s);
    } else {
        for (int s : QFontDatabase::pointSizes(family))
            if (std::find(sizes.begin(), sizes.end(), s) == sizes.end())
                sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), s), s);
    }
    for (int s : sizes)
        FontSizeBox->AddItem(std::to_string(s));
    // Picks the first size not below the remembered one, or the largest if all are smaller: from 1
    // to 35, a remembered 12 gives 12 and 40 gives 35. The list has at least one entry here, so
    // the index is valid.
    int chosen = static_cast<int>(sizes.size()) - 1;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] >= remembered) {
            chosen = static_cast<int>(i);
            break;
        }
    FontSizeBox->SetItemIndex(chosen);
}

// Builds the font description that ComputeLineMetrics takes, for example "Arial,12,B,I"; the flags
// appear only while their buttons are down.
std::string TPrintDlg::FontSpec() const
{
    std::string spec = FontBox->Text() + "," + FontSizeBox->Text();
    if (FontBoldButton->Down())
        spec += ",B";
    if (FontItalicButton->Down())
        spec += ",I";
    return spec;
}

void TPrintDlg::RecomputeFont()
{
    ComputeLineMetrics(Layout, PrinterDc(), FontSpec());
}

void TPrintDlg::FillPageBox()
{
    // Keeps the shown sheet where possible. If sheet 5 was shown and only 3 remain, index 4 is
    // reduced to 2, which is sheet 3; no selection becomes the first sheet.
    const int before = std::clamp(PageBox->ItemIndex(), 0, std::max(0, Layout.Sheets - 1));
    PageBox->ClearItems();
    for (int s = 1; s <= Layout.Sheets; ++s)
        PageBox->AddItem(std::string(LangStr(1344)) + " " + std::to_string(s));
    PageBox->SetItemIndex(before);
    page->Invalidate();
}

// Metrics come before pagination because the line height decides how many lines fit on a page. The
// page geometry is not renewed here: after a change of printer or margins, ComputePageGeometry
// must have run first.
void TPrintDlg::RecomputeAll()
{
    RecomputeFont();
    UpdatePreviewSize();
    Paginate(Layout, PrinterDc());
    FillPageBox();
}

// Sheets count from 1 and list items from 0; with no selection the first sheet is taken.
int TPrintDlg::ShownSheet() const
{
    return std::max(0, PageBox->ItemIndex()) + 1;
}

// ---- handlers ----

void TPrintDlg::FormShow(TObject*)
{
    printing_ = false;
    DragKind = 0;
    InchUnits = UseInchUnits();
    ReadPrintSettings();
    const std::string face = ReadSetting("FontName", "Arial");
    const std::string size = ReadSetting("FontSize", "12");
    std::string flags = ReadSetting("FontFlags", "");
    // Lower-case flags are accepted too. The cast to unsigned char is required, because toupper is
    // undefined for negative character values.
    for (char& c : flags)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FontBoldButton->SetDown(flags.find('B') != std::string::npos);
    FontItalicButton->SetDown(flags.find('I') != std::string::npos);
    FillPrinterBox();
    if (PrinterIndex >= 0) {
        PrinterBox->SetItemIndex(PrinterIndex);
        RefillFonts(face);
        // The size is set twice on purpose. The first call gives FillFontSizes the size to look
        // for; that function then selects a list entry, so a stored 40 would turn into 35, and the
        // second call puts the stored text back before the metrics are computed.
        FontSizeBox->SetText(size);
        FillFontSizes();
        FontSizeBox->SetText(size);
        RecomputeFont();
    }
    SizeBox->SetItemIndex(0);
    UpdatePreviewSize();
    Paginate(Layout, PrinterDc());
    FillPageBox();
    ScrollBox->SetFocus();
}

void TPrintDlg::FormCloseQuery(TObject*, bool& canClose)
{
    // The messages pumped during a job could otherwise close the form while its layout and
    // progress window are in use.
    if (printing_) {
        canClose = false;
        return;
    }
    // The font choice is saved on each permitted close, not only after printing. The margins are
    // not written here; they are stored when they are edited or dragged.
    WritePrivateProfileString(kSection, "FontName", FontBox->Text().c_str(), SettingsFilePath);
    WritePrivateProfileString(kSection, "FontSize", FontSizeBox->Text().c_str(), SettingsFilePath);
    std::string flags;
    if (FontBoldButton->Down())
        flags += "B";
    if (FontItalicButton->Down())
        flags += "I";
    WritePrivateProfileString(kSection, "FontFlags", flags.c_str(), SettingsFilePath);
}

void TPrintDlg::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    auto* combo = dynamic_cast<TComboBox*>(ActiveControl());
    if (key == VK_ESCAPE) {
        // With a list dropped down, Escape is left to the combo box. Escape pressed with a shift
        // key is not handled either.
        if (shift != 0 || (combo != nullptr && combo->DroppedDown()))
            return;
        key = 0;
        ModalResult = mrCancel;
        return;
    }
    // A focused combo box keeps the arrow and paging keys for its own list, so the preview scrolls
    // only while the focus is elsewhere.
    if (combo != nullptr)
        return;
    if (key == VK_UP || key == VK_DOWN) {
        // One list line of the preview per arrow key.
        const int step = std::max(1, static_cast<int>(std::lround(static_cast<double>(page->Height()) *
                                                                  Layout.LineHeight / std::max(1, Layout.PaperHeight))));
        // Distance by which the page with its border exceeds the visible height; 0 when it fits,
        // so the keys then move nothing.
        const int range = std::max(0, page->Height() + 2 * kOffset - ScrollBox->ClientHeight());
        ScrollY = std::clamp(ScrollY + (key == VK_DOWN ? step : -step), 0, range);
        // The new ScrollY takes effect here, where the page panel is moved.
        UpdatePreviewSize();
        key = 0;
        return;
    }
    if (key == VK_PRIOR || key == VK_NEXT) {
        const int half = std::max(1, ScrollBox->ClientHeight() / 2);
        const int range = std::max(0, page->Height() + 2 * kOffset - ScrollBox->ClientHeight());
        const int before = ScrollY;
        ScrollY = std::clamp(ScrollY + (key == VK_NEXT ? half : -half), 0, range);
        // An unchanged position means the page already stood at that end, so the key turns to the
        // neighbouring sheet. Going back lands at the bottom of the sheet before, so that reading
        // continues without a jump.
        if (ScrollY == before) {
            const int sheet = ShownSheet();
            if (key == VK_NEXT && sheet < Layout.Sheets)
                ShowSheet(sheet + 1, false);
            else if (key == VK_PRIOR && sheet > 1)
                ShowSheet(sheet - 1, true);
        }
        UpdatePreviewSize();
        key = 0;
    }
}

// sheet counts from 1 and is not checked; callers make sure that it exists. atEnd selects the
// lowest scroll position instead of the top.
void TPrintDlg::ShowSheet(int sheet, bool atEnd)
{
    PageBox->SetItemIndex(sheet - 1);
    ScrollY = atEnd ? std::max(0, page->Height() + 2 * kOffset - ScrollBox->ClientHeight()) : 0;
    page->Invalidate();
}

void TPrintDlg::PrinterBoxChange(TObject*)
{
    const int index = PrinterBox->ItemIndex();
    if (index < 0 || index >= PrinterBox->ItemCount())
        return;
    // The printer must be switched first, since the font list and the device context used below
    // come from the current one.
    Printer()->SetPrinterIndex(index);
    PrinterIndex = index;
    const std::string face = FontBox->Text();
    RefillFonts(face);
    FillFontSizes();
    RecomputeAll();
}

void TPrintDlg::FontBoxChange(TObject*)
{
    // The sizes on offer depend on the face, so the list is rebuilt before the layout is computed
    // with the chosen size.
    FillFontSizes();
    RecomputeAll();
}

void TPrintDlg::FontSizeBoxChange(TObject*)
{
    RecomputeAll();
}

void TPrintDlg::SizeBoxChange(TObject*)
{
    UpdatePreviewSize();
}

void TPrintDlg::ScrollBoxResize(TObject*)
{
    UpdatePreviewSize();
}

void TPrintDlg::PageBoxChange(TObject*)
{
    page->Invalidate();
}

void TPrintDlg::ScrollBar1Scroll(TObject*, WPARAM code, int& pos)
{
    // The bar rests in the middle of its range of three: a step down or up from there is a click
    // on its arrows.
    const bool down = code == SB_LINEDOWN || (code == SB_THUMBPOSITION && pos > 1);
    const bool up = code == SB_LINEUP || (code == SB_THUMBPOSITION && pos < 1);
    if (!down && !up)
        return;
    const int sheet = ShownSheet();
    if (down && sheet < Layout.Sheets)
        ShowSheet(sheet + 1, false);
    else if (up && sheet > 1)
        ShowSheet(sheet - 1, false);
    // Back to the middle of the range, also when there was no sheet to go to. At either end, one
    // of the arrows would have no room left for a step.
    pos = 1;
    ScrollBar1->SetPosition(1);
}

void TPrintDlg::Button1Click(TObject*)
{
    RunPrinterSetup(Handle());
    // The answer of the set-up dialog is not needed: after Cancel the same printer is selected
    // again. PrinterBoxChange is called directly to rebuild fonts and layout, and returns early
    // when the index does not fit the list.
    PrinterIndex = std::max(0, Printer()->PrinterIndex());
    PrinterBox->SetItemIndex(PrinterIndex);
    PrinterBoxChange(PrinterBox);
}

void TPrintDlg::Button4Click(TObject*)
{
    if (!ShowMarginsDialog(Handle()))
        return;
    // The margins dialog has written its values to the settings file, so they are read from there,
    // followed by the whole chain from geometry to page breaks.
    ReadPrintSettings();
    ComputePageGeometry(Layout, PrinterDc());
    FillFontSizes();
    RecomputeAll();
}

void TPrintDlg::pageClick(TObject*)
{
    // Takes the focus away from the combo boxes, so that the arrow and paging keys scroll the
    // preview again.
    ScrollBox->SetFocus();
}

// ---- the preview ----

void TPrintDlg::UpdatePreviewSize()
{
    // Works out the page's pixel size from the zoom choice, then limits ScrollY to it and moves
    // the page. Aspect is height divided by width.
    const int width = ScrollBox->ClientWidth(), height = ScrollBox->ClientHeight();
    const double aspect = Layout.Aspect;
    int w = 0, h = 0;
    const int zoom = SizeBox->ItemIndex();
    if (zoom <= 0) {
        w = width - 2 * kOffset;
        // If the page is taller than the box, room for a scroll bar is kept free. In a client area
        // of 632 by 402 with an aspect of 1.414, the width goes from 602 to 586 and the height
        // becomes 829.
        if (static_cast<int>(std::lround(w * aspect)) + 2 * kOffset > height)
            w -= kScrollBarWidth;
        h = static_cast<int>(std::lround(w * aspect));
    } else if (zoom == 1) {
        const int aw = width - 2 * kOffset, ah = height - 2 * kOffset;
        // At full width the page would be as high as the box or higher, so the height sets the
        // size and the width follows from it; otherwise the other way round.
        if (aw * aspect >= ah) {
            h = ah;
            w = static_cast<int>(std::lround(h / aspect));
        } else {
            w = aw;
            h = static_cast<int>(std::lround(w * aspect));
        }
    } else {
        // Items 2 to 5 give 0.25 to 1.0. Full size is one pixel per tenth of a millimetre, so
        // paper 2100 units wide is 525 pixels wide at 25 %.
        const double factor = (zoom - 1) * 0.25;
        w = static_cast<int>(std::lround(std::abs(Layout.PaperWidth * factor)));
        h = static_cast<int>(std::lround(std::abs(Layout.PaperHeight * factor)));
    }
    w = std::max(w, 10);
    h = std::max(h, 10);
    // Clamped only after the new height is known, because a smaller page has a shorter scroll
    // range and the old position could lie beyond it.
    ScrollY = std::clamp(ScrollY, 0, std::max(0, h + 2 * kOffset - height));
    page->SetBounds(kOffset, kOffset - ScrollY, w, h);
    page->Invalidate();
}

// Scales a point on the page panel to tenths of a millimetre from the paper's top left corner. On
// a panel 525 pixels wide showing 2100 units, pixel 100 becomes 400. The lower bound of 1 prevents
// division by zero.
TPoint TPrintDlg::PixelToPage(int x, int y) const
{
    const int w = std::max(1, page->ClientWidth()), h = std::max(1, page->ClientHeight());
    return TPoint{static_cast<LONG>(std::lround(static_cast<double>(x) * Layout.PaperWidth / w)),
                  static_cast<LONG>(std::lround(static_cast<double>(y) * Layout.PaperHeight / h))};
}

TPoint TPrintDlg::PageToPixel(int px, int py) const
{
    const int w = page->ClientWidth(), h = page->ClientHeight();
    return TPoint{static_cast<LONG>(std::lround(static_cast<double>(px) * w / std::max(1, Layout.PaperWidth))),
                  static_cast<LONG>(std::lround(static_cast<double>(py) * h / std::max(1, Layout.PaperHeight)))};
}

void TPrintDlg::pagePaint(TObject*, TRect& rect, TRect& clip)
{
    TCanvas& canvas = page->Canvas();
    const HDC dc = canvas.Handle();
    if (QPainter* p = canvas.Painter())
        p->fillRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, Qt::white);
    SetupPreviewMapping(Layout, dc, rect.right - rect.left, rect.bottom - rect.top);
    // The guides show the effective margins that the layout works with, which are kept apart from
    // the wished-for ones in Settings.
    const TPrintMargins& e = Layout.Effective;
    // A pen of width 0 is one pixel wide under any mapping, so the guides stay thin at each zoom.
    const HPEN grey = CreatePen(PS_SOLID, 0, static_cast<DWORD>(RGB(192, 192, 192)));
    const HGDIOBJ oldPen = SelectObject(dc, grey);
    // The layout measures y downwards from the top of the paper, while the mapped drawing calls
    // take it negated.
    auto line = [dc](int x1, int y1, int x2, int y2) {
        MoveTo(dc, x1, -y1);
        LineTo(dc, x2, -y2);
    };
    line(e.Left, 0, e.Left, Layout.PaperHeight);
    line(Layout.PaperWidth - e.Right, 0, Layout.PaperWidth - e.Right, Layout.PaperHeight);
    line(0, Layout.FirstLineTop, Layout.PaperWidth, Layout.FirstLineTop);
    line(0, e.Header, Layout.PaperWidth, e.Header);
    line(0, Layout.PaperHeight - e.Bottom, Layout.PaperWidth, Layout.PaperHeight - e.Bottom);
    // The old pen goes back first, since a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldPen);
    DeleteObject(grey);
    SetTextColor(dc, GetSysColor(8));
    const int sheet = ShownSheet();
    // The area to repaint is converted to page units and handed to DrawLogicalPage as its band;
    // when printing, null is passed there instead.
    const TPoint top = PixelToPage(clip.left, clip.top), bottom = PixelToPage(clip.right, clip.bottom);
    const RECT band{top.x, top.y, bottom.x, bottom.y};
    DrawHeader(Layout, dc, PrinterDc(), sheet, e.Left, e.Header);
    // A sheet holds several logical pages side by side, numbered on from sheet to sheet: with 3
    // columns, sheet 2 shows pages 4, 5 and 6. Each column starts one column width plus the gap to
    // the right of the one before.
    for (int k = 0; k < Layout.ColumnsPerSheet; ++k)
        DrawLogicalPage(Layout, dc, PrinterDc(), (sheet - 1) * Layout.ColumnsPerSheet + k + 1,
                        e.Left + k * (Layout.ColumnWidth + Layout.Gap), Layout.FirstLineTop, &band);
    SetMapMode(dc, MM_TEXT);
}

// Looks for a guide less than about 4 pixels from the pointer and returns its code: 1 left, 2
// right, 3 first line, 4 bottom, 5 header, 0 none. Where guides lie close together the first test
// wins, so the first line is taken before the header. Codes 1 and 2 are the vertical guides, which
// the mouse handlers rely on.
int TPrintDlg::HitTestGuide(int x, int y)
{
    const TPoint a = PixelToPage(x - 4, y - 4), b = PixelToPage(x + 4, y + 4);
    const TPrintMargins& e = Layout.Effective;
    auto insideX = [&](int v) { return v > a.x && v < b.x; };
    auto insideY = [&](int v) { return v > a.y && v < b.y; };
    if (insideX(e.Left))
        return 1;
    if (insideX(Layout.PaperWidth - e.Right))
        return 2;
    if (insideY(Layout.FirstLineTop))
        return 3;
    if (insideY(Layout.PaperHeight - e.Bottom))
        return 4;
    if (insideY(e.Header))
        return 5;
    return 0;
}

// Measures the margin from the paper edge it belongs to, and never less than the strip the printer
// cannot reach. For the right margin with paper 2100, printable width 2020 and offset 40, the
// least value is 2100 - 2020 - 40 = 40; a pointer at 1900 gives 200. Kinds 3 and 5 share the
// default case, as both are measured from the top.
int TPrintDlg::DragValue(int x, int y) const
{
    const TPoint p = PixelToPage(x, y);
    const TPrintLayout& l = Layout;
    switch (DragKind) {
    case 1: return std::max<int>(p.x, l.OffsetX);
    case 2: return std::max<int>(l.PaperWidth - p.x, l.PaperWidth - l.PrintableWidth - l.OffsetX);
    case 4: return std::max<int>(l.PaperHeight - p.y, l.PaperHeight - l.PrintableHeight - l.OffsetY);
    default: return std::max<int>(p.y, l.OffsetY);
    }
}

void TPrintDlg::pageMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    ScrollBox->SetFocus();
    // A further button press during a drag is ignored, so the guide that was grabbed first stays
    // the one being moved.
    if (button != TMouseButton::mbLeft || DragKind != 0)
        return;
    DragKind = HitTestGuide(x, y);
    if (DragKind == 0)
        return;
    if (DragKind <= 2)
        SplitPanel->SetBounds(x, 0, 1, page->ClientHeight());
    else
        SplitPanel->SetBounds(0, y, page->ClientWidth(), 1);
    SplitPanel->Show();
    Tip->Show();
}

void TPrintDlg::pageMouseMove(TObject*, TShiftState, int x, int y)
{
    // Without a drag only the cursor changes, to show which guides can be grabbed and in which
    // direction.
    if (DragKind == 0) {
        const int guide = HitTestGuide(x, y);
        page->Widget()->setCursor(guide == 0 ? Qt::ArrowCursor : guide <= 2 ? Qt::SplitHCursor : Qt::SplitVCursor);
        return;
    }
    // The pointer is held inside the printable area, in pixels, so that the moving line and the
    // value in the tip stop at the same limit.
    const TPoint lo = PageToPixel(Layout.OffsetX, Layout.OffsetY);
    const TPoint hi = PageToPixel(Layout.OffsetX + Layout.PrintableWidth, Layout.OffsetY + Layout.PrintableHeight);
    x = std::clamp<int>(x, lo.x, hi.x);
    y = std::clamp<int>(y, lo.y, hi.y);
    if (DragKind <= 2)
        SplitPanel->SetBounds(x, 0, 1, page->ClientHeight());
    else
        SplitPanel->SetBounds(0, y, page->ClientWidth(), 1);
    const int value = DragValue(x, y);
    char text[40];
    if (InchUnits)
        std::snprintf(text, sizeof text, "%.2f %s", value / 254.0, LangStr(1352));
    else
        std::snprintf(text, sizeof text, "%.1f %s", value * 0.1, LangStr(1351));
    Tip->SetCaption(text);
    // The pointer position is relative to the page and the tip's parent is the scroll box, hence
    // the page's own position is added.
    Tip->SetBounds(page->Left() + x + 16, page->Top() + y + 16, Tip->Width(), Tip->Height());
}

void TPrintDlg::EndDrag(int x, int y)
{
    // Must be read before DragKind is reset, since the kind decides which edge is measured from.
    const int value = DragValue(x, y);
    TPrintMargins& s = Layout.Settings;
    switch (DragKind) {
    case 1:
        s.Left = value;
        WritePrintMargin("LeftMargin", value);
        break;
    case 2:
        s.Right = value;
        WritePrintMargin("RightMargin", value);
        break;
    case 4:
        s.Bottom = value;
        WritePrintMargin("BottomMargin", value);
        break;
    default: {
        if (DragKind == 3)
            s.Top = value;
        else
            s.Header = value;
        // Keeps the first line below the header. With a header text, a header at 100, a line
        // height of 42 and a top of 120, the test 120 - 42 < 100 holds and the top moves to 142.
        // Both values are then written, because dragging the header can push the top margin too.
        int top = std::max(s.Top, std::max(s.Header, Layout.OffsetY));
        const int header = std::max(s.Header, Layout.OffsetY);
        if (!Layout.HeaderText.empty() && top - Layout.LineHeight < header)
            top = header + Layout.LineHeight;
        s.Top = top;
        WritePrintMargin("TopMargin", s.Top);
        WritePrintMargin("HeaderMargin", s.Header);
        break;
    }
    }
    DragKind = 0;
    // The margins affect everything after them, so the full chain runs again. The preview keeps
    // its size, because the paper has not changed.
    ComputePageGeometry(Layout, PrinterDc());
    RecomputeFont();
    Paginate(Layout, PrinterDc());
    FillPageBox();
}

void TPrintDlg::pageMouseUp(TObject*, TMouseButton, TShiftState, int x, int y)
{
    // Also reached when the drag was already ended by the form losing activation; such a release
    // stores no margin.
    if (DragKind == 0)
        return;
    Tip->Hide();
    SplitPanel->Hide();
    EndDrag(x, y);
}

// ---- printing ----

void TPrintDlg::PrintSheet(int sheet, bool newPage)
{
    const HDC dc = PrinterDc();
    // The progress window is found by the name Button2Click gives it, among the components this
    // form owns.
    auto* progress = dynamic_cast<TPrintForm*>(FindComponent("PrintProgress"));
    if (progress != nullptr)
        progress->ProgressLabel->SetCaption(std::string(LangStr(1344)) + " " + std::to_string(sheet));
    SetTextColor(dc, 0);
    // The printer's origin is the corner of the printable area and not that of the paper, so the
    // offset is taken off: a first line at 250 with an offset of 40 is drawn at 210. The preview
    // uses paper positions directly.
    const int y = Layout.FirstLineTop - Layout.OffsetY;
    DrawHeader(Layout, dc, dc, sheet, Layout.TextX, Layout.Effective.Header - Layout.OffsetY);
    for (int k = 0; k < Layout.ColumnsPerSheet && !Layout.AbortRequested; ++k)
        DrawLogicalPage(Layout, dc, dc, (sheet - 1) * Layout.ColumnsPerSheet + k + 1,
                        Layout.TextX + k * (Layout.ColumnWidth + Layout.Gap), y, nullptr);
    // The last sheet of a pass asks for no new page, which would come out blank. The mapping is
    // set again for each new page because the layout counts in tenths of a millimetre.
    if (newPage) {
        Printer()->NewPage();
        SetMapMode(dc, MM_LOMETRIC);
    }
    // Gives the progress window a chance to set AbortRequested before the next sheet is started.
    PumpMessages();
}

bool TPrintDlg::PrintPass(int from, int to, int step, TPrintForm&)
{
    // The title is set before BeginDoc, which starts the job under that name.
    Printer()->Title = std::string(kApplicationTitle) + " - " + Layout.HeaderPath;
    if (!Printer()->BeginDoc())
        return false;
    SetMapMode(PrinterDc(), MM_LOMETRIC);
    int printed = 0;
    for (int sheet = from; sheet <= to && !Layout.AbortRequested; sheet += step) {
        // The second argument tells whether another sheet follows in this pass: from 1 to 5 in
        // steps of 2, it is true for 1 and 3 and false for 5.
        PrintSheet(sheet, sheet + step <= to);
        ++printed;
    }
    // The document is open by now and must be closed either way. A cancelled pass, or one with no
    // sheet to print, is discarded instead of being sent.
    if (Layout.AbortRequested || printed == 0)
        Printer()->Abort();
    else
        Printer()->EndDoc();
    return printed > 0;
}

void TPrintDlg::Button2Click(TObject*)
{
    // Reachable during a job because messages are pumped while it runs.
    if (printing_) {
        Warn(Handle(), 1343);
        return;
    }
    if (Printer()->Printers().empty()) {
        Warn(Handle(), 1357);
        return;
    }
    // The page breaks as the user saw them are remembered here, to be compared after the print
    // dialog may have switched to another printer.
    const int lines = Layout.LinesPerPage, pages = Layout.LogicalPages, sheets = Layout.Sheets;
    const int usable = Layout.UsableHeight;
    PRINTDLG pd;
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = Handle();
    pd.nMinPage = pd.nFromPage = 1;
    // The dialog's page numbers are 16 bits wide, so the sheet count is held between 1 and 65535.
    pd.nMaxPage = pd.nToPage = static_cast<WORD>(std::clamp(sheets, 1, 0xFFFF));
    std::string device, driver, port;
    Printer()->GetPrinter(device, driver, port);
    pd.hDevNames = kvwin::MakeDevNames(device, driver, port);
    pd.Flags = PD_ALLPAGES;
    if (strncasecmp(port.c_str(), "FILE", 4) == 0)
        pd.Flags |= PD_PRINTTOFILE;
    const bool confirmed = PrintDlg(&pd) != FALSE;
    if (confirmed && kvwin::ReadDevNames(pd.hDevNames, device, driver, port))
        Printer()->SetPrinter(device, driver, port);
    // Released after both OK and Cancel, once the names have been read from it.
    GlobalFree(pd.hDevNames);
    if (!confirmed)
        return;
    // The dialog may have changed the printer, so list, fonts and layout are rebuilt. The size
    // text is saved and put back because FillFontSizes replaces it by an entry of its list.
    FillPrinterBox();
    if (PrinterIndex >= 0) {
        PrinterBox->SetItemIndex(PrinterIndex);
        const std::string sizeText = FontSizeBox->Text();
        RefillFonts(FontBox->Text());
        FillFontSizes();
        FontSizeBox->SetText(sizeText);
        RecomputeAll();
    }
    // Asks before printing when the rebuilt layout differs from the one previewed. Any answer but
    // Yes prints nothing, but the chosen printer and the new preview remain.
    if ((lines != Layout.LinesPerPage || pages != Layout.LogicalPages || sheets != Layout.Sheets ||
         usable != Layout.UsableHeight) &&
        MessageBox(Handle(), LangStr(1438), kApplicationTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    int from = 1, to = Layout.Sheets;
    if (pd.Flags & PD_PAGENUMS) {
        from = std::max(1, static_cast<int>(pd.nFromPage));
        // An end page of 0 means up to the last sheet, and a larger number than exists is cut to
        // it.
        to = pd.nToPage <= 0 ? Layout.Sheets : std::min(static_cast<int>(pd.nToPage), Layout.Sheets);
    } else if (pd.Flags & PD_SELECTION) {
        // The dialog's "selection" stands for the sheet shown in the preview.
        from = to = ShownSheet();
    }
    // Owned by this form, so that PrintSheet can find it with FindComponent.
    TPrintForm* progress = new TPrintForm(this);
    progress->Name = "PrintProgress";
    progress->SetBounds(Left() + Width() / 2 - 100, Top() + Height() / 2 - 70, progress->Width(), progress->Height());
    progress->SetCaption(std::string(LangStr(1345)) + ": " + Layout.HeaderPath);
    // Cleared before each job, or a cancel from an earlier one would stop this one at once. The
    // progress window receives the flag's address and must therefore not outlive Layout.
    Layout.AbortRequested = false;
    progress->AbortFlag = &Layout.AbortRequested;
    Layout.Printing = printing_ = true;
    Layout.PumpMessages = &PumpMessages;
    progress->Show();
    // The form is disabled so that no click can change the layout while pumped messages are
    // handled between sheets.
    SetEnabled(false);
    const bool duplex = DuplexBox->Checked();
    // Manual duplex prints in two passes: for sheets 1 to 5, first 1, 3 and 5, then 2 and 4. A
    // single sheet has no back side and skips both questions.
    const int step = duplex ? 2 : 1;
    bool front = true;
    // Declining here skips only the front pass; the back pass is still offered, so that side can
    // be printed on its own.
    if (duplex && from != to)
        front = MessageBox(Handle(), LangStr(1441), LangStr(1443), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    const std::string frontFile = Printer()->OutputFileName;
    if (front)
        PrintPass(from, to, step, *progress);
    if (!Layout.AbortRequested && duplex && from != to &&
        MessageBox(Handle(), LangStr(1442), LangStr(1443), MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        progress->ProgressLabel->SetCaption(std::string(LangStr(1344)) + " " + std::to_string(from + 1));
        const TPrinterDevice* d = Printer()->Current();
        // On a file printer the second pass would write to the same name as the first, so it gets
        // a name of its own. Without a front pass there is no clash and the name stays. The
        // original name is restored afterwards in both cases.
        if (d != nullptr && d->Port == "FILE:" && front)
            Printer()->OutputFileName = BackPagesFile(frontFile);
        PrintPass(from + 1, to, 2, *progress);
        Printer()->OutputFileName = frontFile;
    }
    // Waits for the printer to finish while still handling messages; the progress window and the
    // flags must last until then.
    while (Printer()->Printing())
        PumpMessages();
    // Enabled before the progress window disappears, so that this form can take the activation
    // back.
    SetEnabled(true);
    progress->Hide();
    delete progress;
    Layout.Printing = printing_ = false;
    page->Invalidate();
}

// ---- the entry ----

bool ShowPrintDirDialog(HWND owner, const tfilecollection& list, const std::string& headerPath, int kind)
{
    if (owner == 0)
        owner = MainFormHandle();
    // Checked before the form is built, because its layout needs a printer to measure with.
    if (Printer()->Printers().empty())
        return Warn(owner, 1357);
    TPrintDlg dlg(nullptr);
    // The layout's inputs must be set before the form is shown, as FormShow paginates at once. The
    // list is kept as a pointer, which stays valid because this call does not return until the
    // dialog has ended.
    dlg.Layout.Kind = kind;
    dlg.Layout.List = &list;
    dlg.Layout.HeaderPath = headerPath.substr(0, 259);
    RestoreWindowPos(dlg.Handle(), "Print", dlg.Width(), dlg.Height());
    const WORD result = ShowModalFor(owner, &dlg);
    // Saved while dlg still exists, as the position is read from its window.
    SaveWindowPos(dlg.Handle(), "Print");
    EnableWindow(MainFormHandle(), TRUE);
    return result == mrOk;
}
