/*
 * Runs the Color page of the options dialog: five main colours, the viewer's colours, the two
 * inverted modes, the switch for colours by file type and a painted sample. Building creates the
 * controls, loading fills them once from the settings, and saving writes them back, so the three
 * must run in that order. Between loading and saving, the handlers keep custom values in the
 * dialog's customColor and otherCurrent arrays and set colorsChanged, without which saving does
 * nothing. The colour lists share one table whose last entry is the user's own colour, so an index
 * alone does not give a colour: that entry has to be looked up in those arrays. Negative values
 * mean that no colour is set, and the sample replaces them with fallbacks.
 */
#include "config/confcolor.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>

#include "config/confall.h"
#include "config/confctl.h"
#include "config/custcolr.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/startconfig.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/messages.h"
#include "platform/win16/screensize.h"
#include "viewer/viewerinstall.h"
#include "viewer/viewsettings.h"

namespace {

// Values are in Windows order, blue-green-red, so 0x0000FF is red. The index is also the position
// in every colour list. The last entry, 17, belongs to the user: its white only matters when a
// stored value is matched against the table, and the colour itself comes from the dialog's arrays.
constexpr LONG kTable[ColorTableEntries] = {
    DefaultColor, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x0000FF, 0x000080, 0x00FF00, 0x008000,
    0xFF0000,     0x800000, 0x00FFFF, 0x008080, 0xFFFF00, 0x808000, 0xFF00FF, 0x800080, 0xFFFFFF,
};

constexpr const char* kColors = "Colors";
constexpr const char* kLister = kListerSection;

// The five main colours in the page's order (font, background, mark, cursor, cursor text), with
// their keys and their kinds for PaletteEntryColor.
struct MainColor {
    // Pointers to members let one row describe a colour for building, loading, painting and saving
    // alike.
    TComboBox* TDLGCONFIGALL::*combo;
    TButton* TDLGCONFIGALL::*button;
    const char* name;
    const char* buttonName;
    const char* label;
    const char* key;
    int kind;
};
// The row number is also the index into customColor. The sample and Button3Click use fixed
// numbers, such as 1 for the background, so reordering the rows means changing those and
// kSaveOrder too.
constexpr MainColor kMain[] = {
    {&TDLGCONFIGALL::id_ForeColor, &TDLGCONFIGALL::id_ForeChooseColor, "id_ForeColor", "id_ForeChooseColor",
     "&Font color:", "ForeColor", 2},
    {&TDLGCONFIGALL::id_BackColor, &TDLGCONFIGALL::id_BackChooseColor, "id_BackColor", "id_BackChooseColor",
     "&Background:", "BackColor", 3},
    {&TDLGCONFIGALL::id_MarkColor, &TDLGCONFIGALL::id_MarkChooseColor, "id_MarkColor", "id_MarkChooseColor",
     "&Mark color:", "MarkColor", 1},
    {&TDLGCONFIGALL::id_CursorColor, &TDLGCONFIGALL::id_CursorChooseColor, "id_CursorColor",
     "id_CursorChooseColor", "&Cursor color:", "CursorColor", 4},
    {&TDLGCONFIGALL::id_CursorFontColor, &TDLGCONFIGALL::id_CursorFontChooseColor, "id_CursorFontColor",
     "id_CursorFontChooseColor", "Cu&rsor font:", "CursorText", 5},
};
// The order the savers write them in: background, font, mark, cursor, cursor text.
constexpr int kSaveOrder[] = {1, 0, 2, 3, 4};

// The viewer's colours (entries 1 to 5 of the Others list).
constexpr const char* kOtherKeys[6] = {nullptr, "FgColor", "BgColor", "FgSelColor", "BgSelColor", "LinkColor"};
// Text numbers for LangStr, parallel to kOtherKeys. Entry 0 has a text but no key, so it never
// holds a colour.
constexpr WORD kOtherTexts[6] = {1552, 1553, 1554, 1555, 1556, 1557};

// The sample panel draws itself through the page.
class TColorSample : public TPanel {
public:
    // The dialog is handed on as the owner and also kept by reference, because painting reads the
    // current state of its controls.
    explicit TColorSample(TDLGCONFIGALL& dialog) : TPanel(&dialog), dialog_(dialog) {}

protected:
    void Paint() override;

private:
    TDLGCONFIGALL& dialog_;
};

int MainIndex(TDLGCONFIGALL& d, TObject* combo)
{
    // A list and its >> button give the same row. The button of the viewer's colours is in no row
    // and gives -1.
    for (int i = 0; i < 5; ++i)
        if (d.*kMain[i].combo == combo || d.*kMain[i].button == combo)
            return i;
    return -1;
}

// Entry 17 exists only on a display of more than 256 colours.
int EntryCount(const TComboBox* combo)
{
    return combo->ItemCount();
}

// The entry a colour value selects: the last (or first) table entry of that value; none: the
// default entry for -10, else the user's entry (or the default where there is none).
int EntryOfColor(const TComboBox* combo, LONG value, bool last)
{
    const int count = EntryCount(combo);
    int found = -1;
    // White is in the table twice. With last set, 0xFFFFFF selects 17, the user's entry; without
    // it, entry 1. A list of 17 entries ends at 16, so there white gives 1 either way. The search
    // starts at 1 because entry 0 is no real colour.
    for (int i = 1; i < count; ++i)
        if (kTable[i] == value && (last || found < 0))
            found = i;
    if (found >= 0)
        return found;
    // A colour outside the table, such as 0x123456, selects 17 in a full list and falls back to 0
    // in a short one, which has no user's entry.
    return value == DefaultColor || count < ColorTableEntries ? 0 : ColorTableEntries - 1;
}

QIcon Swatch(LONG value)
{
    // The size must match the icon size set in FillColorCombo, or the swatches would be scaled
    // down or leave a gap.
    QPixmap pixmap(28, 12);
    pixmap.fill(vcl::QtColor(static_cast<TColor>(value)));
    return QIcon(pixmap);
}

// A colour list's entries: "default", then a swatch of each colour (the user's entry shows the
// given custom value).
void FillColorCombo(TComboBox* combo, int entries, LONG custom)
{
    // Clearing the list loses its selection, so the index is kept and set again at the end.
    const int keep = combo->ItemIndex();
    QComboBox* q = combo->Combo();
    q->clear();
    for (int i = 0; i < entries; ++i) {
        if (i == 0)
            q->addItem(QString::fromStdString(std::string(LangStr(1591)).substr(0, 15)));
        else
            q->addItem(Swatch(i == ColorTableEntries - 1 ? custom : kTable[i]), "");
    }
    q->setIconSize(QSize(28, 12));
    combo->SetItemIndex(keep);
}

void SetCustomSwatch(TComboBox* combo, LONG custom)
{
    // A short list has no user's entry to repaint. A negative value has no colour to show, so the
    // swatch stays as it was.
    if (combo->ItemCount() == ColorTableEntries && custom >= 0)
        combo->Combo()->setItemIcon(ColorTableEntries - 1, Swatch(custom));
}

TColor Plain(TColor c)
{
    // Turns a system colour such as clWindow into its actual RGB value; a plain RGB value comes
    // back unchanged.
    return ColorToRGB(c);
}

void DrawCentred(TCanvas& c, const TRect& box, const std::string& text)
{
    TRect r = box;
    c.DrawText(text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// One line of the sample: a bar with the text on it, or the text alone, with a frame around it.
void SampleLine(TCanvas& c, const TRect& r, const std::string& text, bool bar, TColor barColor, TColor textColor,
                TColor back, int frame /* 0 none, 1 solid, 2 dotted */, TColor frameColor)
{
    // The line is as wide as its text plus 8 pixels and centred in the row. In a row from 1 to
    // 419, a text 40 wide gives 48, so the line runs from 186 to 234.
    const int w = c.TextWidth(text) + 8;
    const TRect line{(r.left + r.right - w) / 2, r.top, (r.left + r.right + w) / 2, r.bottom};
    c.Brush.Color = bar ? barColor : back;
    c.Brush.Style = TBrushStyle::bsSolid;
    if (bar)
        c.FillRect(line);
    c.Font.Color = textColor;
    // The clear brush lets the text stand on the bar or background already painted. It is made
    // solid again before a frame is drawn.
    c.Brush.Style = TBrushStyle::bsClear;
    DrawCentred(c, line, text);
    c.Brush.Style = TBrushStyle::bsSolid;
    if (frame == 1) {
        c.Brush.Color = frameColor;
        c.FrameRect(line);
    } else if (frame == 2) {
        c.DrawFocusRect(line);
    }
}

void PaintColorExample(TDLGCONFIGALL& d, TCanvas& c)
{
    const TRect all = d.id_colorexample->ClientRect();
    const TRect inner{all.left + 1, all.top + 1, all.right - 1, all.bottom - 1};
    // The user's entry may be chosen before it has a colour, so even font and background can come
    // back negative here and need the fallbacks below.
    auto value = [&d](int main) { return PaletteEntryColor(d, kMain[main].kind, (d.*kMain[main].combo)->ItemIndex()); };
    const LONG fore = value(0), back = value(1), mark = value(2), cursor = value(3), cursorText = value(4);
    const TColor backC = back < 0 ? Plain(clWindow) : back;
    const TColor foreC = fore < 0 ? Plain(clWindowText) : fore;
    const TColor markC = mark < 0 ? TColor(0x0000FF) : mark;
    // Cursor text falls back to the background and the cursor to the font colour, so both of those
    // must be worked out first.
    const TColor cursorTextC = cursorText < 0 ? backC : cursorText;
    const TColor cursorC = cursor < 0 ? foreC : cursor;
    const bool invCursor = d.id_CursorInverted->Checked();
    const bool invMark = d.id_MarkInverted->Checked();
    c.Brush.Color = backC;
    c.FillRect(inner);
    const int h = c.TextHeight("Mg") + 4;
    // Centres the four rows vertically. With 98 pixels inside and rows of 17, the block of 68
    // starts 15 below the top. If the rows don't fit, they start at the top edge.
    const int top = inner.top + std::max(0, (inner.bottom - inner.top - 4 * h) / 2);
    auto row = [&](int i) { return TRect{inner.left, top + i * h, inner.right, top + (i + 1) * h}; };
    // Mark
    if (invMark) {
        SampleLine(c, row(0), "Mark", true, markC, cursorTextC, backC, 0, 0);
    } else {
        SampleLine(c, row(0), "Mark", false, 0, markC, backC, 0, 0);
        // A mark colour equal to the font colour would make marked text look like the plain line
        // below, so the text is drawn again one pixel to the right and appears bold.
        if (markC == foreC) {
            TRect shifted = row(0);
            shifted.left += 1;
            shifted.right += 1;
            SampleLine(c, shifted, "Mark", false, 0, markC, backC, 0, 0);
        }
    }
    SampleLine(c, row(1), "Text", false, 0, foreC, backC, 0, 0);
    // A cursor without a colour of its own is shown as a dotted frame, a chosen colour as a solid
    // one. An inverted cursor is a bar and has no frame.
    const int frame = cursor < 0 ? 2 : 1;
    if (invCursor)
        SampleLine(c, row(2), "Cursor", true, cursorC, cursorTextC, backC, 0, 0);
    else
        SampleLine(c, row(2), "Cursor", false, 0, foreC, backC, frame, cursorC);
    // Mark+Cursor: the mark colour wherever the inverted rules give it.
    if (invCursor)
        SampleLine(c, row(3), "Mark+Cursor", true, cursorC, markC, backC, 0, 0);
    else if (invMark)
        SampleLine(c, row(3), "Mark+Cursor", true, markC, cursorTextC, backC, frame, cursorC);
    else
        SampleLine(c, row(3), "Mark+Cursor", false, 0, markC, backC, frame, cursorC);
}

void TColorSample::Paint()
{
    PaintColorExample(dialog_, Canvas());
}

void RedrawSample(TDLGCONFIGALL& d)
{
    d.id_colorexample->Invalidate();
}

void MarkChanged(TDLGCONFIGALL& d)
{
    // While the dialog is loading, changes come from the program and must not enable Apply.
    if (d.loading)
        return;
    EnableApply(d);
    d.colorsChanged = true;
}

}  // namespace

LONG OptionColorTable(int entry)
{
    // Out-of-range indexes, including the -1 of a list without a selection, give the default
    // colour. Entry 17 gives the table's white, so callers handle the user's entry themselves.
    return entry >= 0 && entry < ColorTableEntries ? kTable[entry] : DefaultColor;
}

LONG ColorOfText(const char* text)
{
    std::int64_t v = 0;
    // Nine characters are enough for the largest colour, 16777215, and keep the number below
    // 999999999, which fits a LONG. Text that isn't a number, or a negative number such as the
    // stored -1, becomes the default colour.
    const std::string cut = std::string(text).substr(0, 9);
    if (!ParseWholeNumber(cut, v) || v < 0)
        return DefaultColor;
    return static_cast<LONG>(v);
}

LONG PaletteEntryColor(TDLGCONFIGALL& d, int kind, int entry)
{
    // No selection counts as the default entry. Mark, font and background then have real colours,
    // while the cursor kinds return DefaultColor so that the caller can choose its own fallback.
    if (entry <= 0) {
        switch (kind) {
        case 1: return 0x0000FF;
        case 2: return ColorToRGB(clWindowText);
        case 3: return ColorToRGB(clWindow);
        default: return DefaultColor;
        }
    }
    // The kind is looked up in the rows to find its custom value, since kinds and row numbers
    // differ: the mark is kind 1 but row 2.
    if (entry == ColorTableEntries - 1) {
        for (int i = 0; i < 5; ++i)
            if (kMain[i].kind == kind)
                return d.customColor[static_cast<size_t>(i)];
    }
    return OptionColorTable(entry);
}

void BuildColorPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageColor);
    d.GroupBox6 = PlaceGroup(&d, page, "GroupBox6", " Color ", 4, 0, 420, 214);
    // The five rows stand at 18, 44, 70, 96 and 122; the file type button at 148 follows the same
    // step of 26, so another row would overlap it.
    int top = 18;
    for (const MainColor& row : kMain) {
        PlaceLabel(&d, d.GroupBox6, (std::string(row.name) + "Label").c_str(), row.label, 8, top + 3, 90);
        TComboBox* combo = PlaceList(&d, d.GroupBox6, row.name, 100, top, 110);
        combo->DropDownCount = 18;
        // The handlers capture the dialog by reference, so they may only run while it exists.
        combo->OnChange = [&d](TObject*) { ColorClick(d); };
        d.*row.combo = combo;
        TButton* button = PlaceButton(&d, d.GroupBox6, row.buttonName, ">>", 214, top, 28, 21);
        button->OnClick = [&d](TObject* s) { id_ChooseColorClick(d, s); };
        d.*row.button = button;
        top += 26;
    }
    d.id_CursorInverted = PlaceCheck(&d, d.GroupBox6, "id_CursorInverted", "&Use inverted cursor", 250, 18, 165);
    d.id_MarkInverted = PlaceCheck(&d, d.GroupBox6, "id_MarkInverted", "Use inverted &selection", 250, 40, 165);
    for (TCheckBox* box : {d.id_CursorInverted, d.id_MarkInverted})
        box->OnClick = [&d](TObject* s) { id_CursorInvertedClick(d, s); };
    d.id_ColorTypesEnabled = PlaceCheck(&d, d.GroupBox6, "id_ColorTypesEnabled", "", 8, 152, 17);
    // Checked before the handler is attached, so that this first state does not count as a change.
    d.id_ColorTypesEnabled->SetChecked(true);
    d.id_ColorTypesEnabled->OnClick = [&d](TObject*) { ColorClick(d); };
    d.Button3 = PlaceButton(&d, d.GroupBox6, "Button3", "&Define colors by file type...", 28, 148, 214, 25);
    d.Button3->OnClick = [&d](TObject*) { Button3Click(d); };
    d.LabelOthers = PlaceLabel(&d, d.GroupBox6, "LabelOthers", "Others:", 8, 187, 50);
    d.id_OtherName = PlaceList(&d, d.GroupBox6, "id_OtherName", 60, 183, 150);
    d.id_OtherName->OnChange = [&d](TObject*) { id_OtherNameChange(d); };
    d.id_OtherColor = PlaceList(&d, d.GroupBox6, "id_OtherColor", 214, 183, 110);
    d.id_OtherColor->DropDownCount = 18;
    d.id_OtherColor->OnChange = [&d](TObject*) { id_OtherColorChange(d); };
    d.id_OtherChooseColor = PlaceButton(&d, d.GroupBox6, "id_OtherChooseColor", ">>", 328, 183, 28, 21);
    d.id_OtherChooseColor->OnClick = [&d](TObject* s) { id_ChooseColorClick(d, s); };
    d.Label1 = PlaceLabel(&d, page, "Label1", "Example:", 8, 220, 100);
    d.id_colorexample = new TColorSample(d);
    d.id_colorexample->Name = "id_colorexample";
    d.id_colorexample->SetParent(page);
    d.id_colorexample->SetBounds(4, 238, 420, 100);
    d.id_colorexample->BevelOuter = TPanelBevel::bvLowered;
}

void LoadColorPage(TDLGCONFIGALL& d)
{
    // A second load would overwrite choices that have not been saved yet.
    if (d.pageLoaded[PageColor])
        return;
    d.pageLoaded[PageColor] = true;
    d.customColors.fill(0xFFFFFF);
    // At 8 bits per pixel or less, the lists lose the user's entry and the >> buttons are hidden,
    // as both serve free colours.
    const bool fewColors = kvwin::ScreenColorBits() <= 8;
    const int entries = fewColors ? ColorTableEntries - 1 : ColorTableEntries;
    if (fewColors) {
        for (const MainColor& row : kMain)
            (d.*row.button)->Hide();
        d.id_OtherChooseColor->Hide();
    }
    d.id_OtherName->ClearItems();
    for (int i = 0; i < 6; ++i) {
        d.id_OtherName->AddItem((i > 0 ? " " : "") + std::string(LangStr(kOtherTexts[i])));
        if (i > 0) {
            const LONG v = ColorOfText(ReadKeyText(kLister, kOtherKeys[i], "-1", 9).c_str());
            // otherRead keeps the stored value for comparison when saving; otherCurrent follows
            // the user's choices.
            d.otherRead[static_cast<size_t>(i)] = v;
            d.otherCurrent[static_cast<size_t>(i)] = v;
        }
    }
    d.id_OtherName->SetItemIndex(0);
    for (size_t i = 0; i < 5; ++i)
        d.customColor[i] = ColorOfText(ReadKeyText(kColors, kMain[i].key, "-1", 9).c_str());
    d.id_CursorInverted->SetChecked(ReadKeyNumber(kColors, "InverseCursor", 0) != 0);
    d.id_MarkInverted->SetChecked(ReadKeyNumber(kColors, "InverseSelection", 0) != 0);
    const bool inverted = d.id_CursorInverted->Checked() || d.id_MarkInverted->Checked();
    d.id_CursorFontColor->SetEnabled(inverted);
    d.id_CursorFontChooseColor->SetEnabled(inverted);
    d.id_ColorTypesEnabled->SetChecked(ReadKeyNumber("Configuration", "ColorFilters", 1) != 0);
    for (size_t i = 0; i < 5; ++i) {
        TComboBox* combo = d.*kMain[i].combo;
        // The list must be filled before its entry is looked up, because EntryOfColor searches
        // only as far as the list's item count. A stored 255 then selects entry 5, red.
        FillColorCombo(combo, entries, d.customColor[i]);
        combo->SetItemIndex(EntryOfColor(combo, d.customColor[i], true));
    }
    FillColorCombo(d.id_OtherColor, entries, 0xFFFFFF);
    // Needs both otherCurrent and the filled colour list. With entry 0 selected, it leaves the
    // viewer's colour list disabled and empty.
    id_OtherNameChange(d);
    // Comes last, to drop any change noted while the controls were being filled.
    d.colorsChanged = false;
}

void ColorClick(TDLGCONFIGALL& d)
{
    MarkChanged(d);
    RedrawSample(d);
}

void id_ChooseColorClick(TDLGCONFIGALL& d, TObject* sender)
{
    const bool other = sender == d.id_OtherChooseColor;
    const int main = MainIndex(d, sender);
    const int otherEntry = d.id_OtherName->ItemIndex();
    // Entry 0 of the Others list has no colour to edit, so its button does nothing.
    if (other && (otherEntry < 1 || otherEntry > 5))
        return;
    if (!other && main < 0)
        return;
    // A reference, so the assignment after the dialog closes goes straight into the array of the
    // colour being edited.
    LONG& value = other ? d.otherCurrent[static_cast<size_t>(otherEntry)] : d.customColor[static_cast<size_t>(main)];
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = d.Handle();
    cc.lpCustColors = d.customColors.data();
    // The colour dialog is given a starting colour only if one is set; a negative value is not an
    // RGB colour.
    cc.Flags = CC_FULLOPEN | (value >= 0 ? CC_RGBINIT : 0);
    cc.rgbResult = value >= 0 ? static_cast<DWORD>(value) : 0;
    if (!ChooseColor(&cc))
        return;
    value = static_cast<LONG>(cc.rgbResult);
    TComboBox* combo = other ? d.id_OtherColor : d.*kMain[main].combo;
    SetCustomSwatch(combo, value);
    // The last entry is the user's own, because the >> buttons are hidden when the lists are
    // short.
    combo->SetItemIndex(EntryCount(combo) - 1);
    MarkChanged(d);
    RedrawSample(d);
}

void id_CursorInvertedClick(TDLGCONFIGALL& d, TObject* sender)
{
    if (d.loading)
        return;
    // The two inverted modes exclude each other: checking one clears the other. Should clearing
    // raise a click of its own, that call finds its box unchecked and clears nothing more.
    if (sender == d.id_MarkInverted && d.id_MarkInverted->Checked())
        d.id_CursorInverted->SetChecked(false);
    if (sender == d.id_CursorInverted && d.id_CursorInverted->Checked())
        d.id_MarkInverted->SetChecked(false);
    EnableApply(d);
    d.colorsChanged = true;
    // The cursor text colour is used only on an inverted bar, so its controls are enabled only
    // while one of the modes is on.
    const bool inverted = d.id_CursorInverted->Checked() || d.id_MarkInverted->Checked();
    d.id_CursorFontColor->SetEnabled(inverted);
    d.id_CursorFontChooseColor->SetEnabled(inverted);
    RedrawSample(d);
}

void id_OtherNameChange(TDLGCONFIGALL& d)
{
    const int entry = d.id_OtherName->ItemIndex();
    const bool valued = entry >= 1 && entry <= 5;
    d.id_OtherColor->SetEnabled(valued);
    d.id_OtherChooseColor->SetEnabled(valued);
    if (!valued) {
        d.id_OtherColor->SetItemIndex(-1);
        return;
    }
    const LONG v = d.otherCurrent[static_cast<size_t>(entry)];
    // One list serves all five viewer colours, so the user's swatch is repainted for the one now
    // selected.
    SetCustomSwatch(d.id_OtherColor, v);
    d.id_OtherColor->SetItemIndex(EntryOfColor(d.id_OtherColor, v, false));
}

void id_OtherColorChange(TDLGCONFIGALL& d)
{
    const int entry = d.id_OtherName->ItemIndex();
    const int colour = d.id_OtherColor->ItemIndex();
    if (entry < 1 || entry > 5 || colour < 0)
        return;
    LONG& current = d.otherCurrent[static_cast<size_t>(entry)];
    // The user's entry stands for the value already held, so picking it changes nothing; a new one
    // comes from the >> button. Any other entry replaces the value, and entry 0 makes it the
    // default.
    const LONG chosen = colour == ColorTableEntries - 1 ? current : OptionColorTable(colour);
    if (chosen == current)
        return;
    current = chosen;
    MarkChanged(d);
}

void Button3Click(TDLGCONFIGALL& d)
{
    // Colours by file type are switched on while their dialog is open; if it is cancelled, the
    // former state returns. If it is accepted they stay on at once, without waiting for Apply.
    const bool filtersOff = ColorFiltersOff;
    ColorFiltersOff = false;
    const int entry = d.id_BackColor->ItemIndex();
    // customColor[1] is the background's row in kMain. A default background is passed on as the
    // system's window colour.
    LONG back = entry == ColorTableEntries - 1 ? d.customColor[1] : OptionColorTable(entry);
    if (back < 0)
        back = ColorToRGB(clWindow);
    if (ShowCustomColorsDialog(d.Handle(), back)) {
        d.id_ColorTypesEnabled->SetChecked(true);
        if (MainFormHandle() != 0)
            PostMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
    } else {
        ColorFiltersOff = filtersOff;
    }
}

void SaveColorPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageColor] || !d.colorsChanged)
        return;
    bool listerWritten = false;
    for (size_t i = 1; i < 6; ++i) {
        // Only viewer colours that differ from the stored ones are written. A default one has its
        // key removed, which reads back as the default.
        if (d.otherCurrent[i] == d.otherRead[i])
            continue;
        if (d.otherCurrent[i] < 0)
            DeleteKey(kLister, kOtherKeys[i]);
        else
            WriteKeyNumber(kLister, kOtherKeys[i], d.otherCurrent[i]);
        // The saved value becomes the new basis for comparison, so a second Apply does not write
        // it again.
        d.otherRead[i] = d.otherCurrent[i];
        listerWritten = true;
    }
    if (listerWritten)
        ReloadViewerColors();
    WriteKeySwitch(kColors, "InverseCursor", d.id_CursorInverted->Checked());
    WriteKeySwitch(kColors, "InverseSelection", d.id_MarkInverted->Checked());
    for (int i : kSaveOrder) {
        TComboBox* combo = d.*kMain[i].combo;
        const int entry = combo->ItemIndex();
        const LONG value = entry == ColorTableEntries - 1 ? d.customColor[static_cast<size_t>(i)] : OptionColorTable(entry);
        // Default is stored as -1 whatever negative value stands for it here, and ColorOfText
        // turns it back into DefaultColor. Entry 5 is stored as 255.
        WriteKeyNumber(kColors, kMain[i].key, value < 0 ? -1 : value);
    }
    ColorFiltersOff = !d.id_ColorTypesEnabled->Checked();
    // The key exists only while the colours are off, since a missing key reads as 1, which is on.
    if (ColorFiltersOff)
        WriteKeyText("Configuration", "ColorFilters", "0");
    else
        DeleteKey("Configuration", "ColorFilters");
    // Sent only after all settings are written and ColorFiltersOff is set, so the main window
    // finds the new values. SendMessage returns once the message has been handled.
    if (MainFormHandle() != 0)
        SendMessage(MainFormHandle(), WM_COLORSCHANGED, 0, 0);
    d.colorsChanged = false;
}
