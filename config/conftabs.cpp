/*
 * Builds, fills, saves and undoes one page of the options dialog, working on the controls and
 * fields of the dialog object it is handed. Building creates the controls; loading copies the
 * settings into them once and keeps a snapshot of the column stops; saving turns the edits back
 * into pixels, writes the keys and tells the main window. The Default button changes the live
 * column stops at once, so undoing has to put the snapshot back. Saving and undoing do nothing
 * before loading, because the controls and the snapshot are filled only then.
 */
#include "config/conftabs.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/datetime.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/startconfig.h"
#include "platform/vcl/controls.h"
#include "platform/win16/messages.h"

namespace {

constexpr const char* kConfig = "Configuration";
// The order counts: the item index is itself the stored SizeStyle or SizeFooter number, so
// "dynamic (x k/M/G)" is 2, and a moved entry would change what saved settings mean.
constexpr const char* kSizeEntries[] = {"bytes", "kbytes", "dynamic (x k/M/G)", "dynamic (x.x k/M/G)"};

// A vertical bar used as a spin button: it rests in the middle of a range of three, and each move
// is taken as one step up (towards 0) or down, then it goes back to rest.
TScrollBar* PlaceSpin(TDLGCONFIGALL& d, TWinControl* parent, const char* name, int left, int top, TEdit* edit)
{
    auto* bar = new TScrollBar(&d, TScrollBarKind::sbVertical);
    bar->Name = name;
    bar->SetParent(parent);
    bar->SetBounds(left, top, 16, 21);
    bar->SetParams(1, 0, 2);
    // Shared with the handler because it must outlive this function; it keeps the bar's own return
    // to 1 from counting as a further step.
    auto resting = std::make_shared<bool>(false);
    bar->OnScroll = [bar, edit, resting](TObject*, WPARAM, int& pos) {
        if (*resting || pos == 1)
            return;
        // Position 0 becomes code 0, one up; position 2 becomes code 1, one down.
        SpinEditValue(edit, pos < 1 ? 0 : 1);
        *resting = true;
        bar->SetPosition(1);
        *resting = false;
    };
    return bar;
}

TEdit* TabEdit(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* label, int top)
{
    PlaceLabel(&d, parent, (std::string(name) + "Label").c_str(), label, 8, top + 3, 120);
    TEdit* edit = PlaceEdit(&d, parent, name, 130, top, 60, 5);
    edit->OnChange = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    return edit;
}

TCheckBox* TabCheck(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int top)
{
    TCheckBox* box = PlaceCheck(&d, parent, name, caption, 8, top, 400);
    box->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    return box;
}

TComboBox* SizeCombo(TDLGCONFIGALL& d, TWinControl* parent, const char* name, int left, int top)
{
    TComboBox* combo = PlaceList(&d, parent, name, left, top, 150);
    for (const char* entry : kSizeEntries)
        combo->AddItem(entry);
    // Both lists are read whichever one changed, so both must exist before either can raise a
    // change.
    combo->OnChange = [&d](TObject*) {
        if (!d.loading)
            EnableApply(d);
        d.sizeDisplayIndex = d.id_sizeDisplay->ItemIndex();
        d.sizeFooterIndex = d.id_size_footer->ItemIndex();
    };
    return combo;
}

// The number an edit shows, or `fallback` when it shows no whole number.
int EditNumber(const TEdit* edit, int fallback)
{
    std::int64_t v = 0;
    if (!ParseWholeNumber(edit->Text(), v))
        return fallback;
    // The clamp is done in 64 bits before the cast: 3000000000 gives 100000 instead of wrapping to
    // a negative int.
    return static_cast<int>(std::clamp<std::int64_t>(v, -100000, 100000));
}

void SendColorsChanged()
{
    if (MainFormHandle() != 0)
        SendMessage(MainFormHandle(), WM_COLORSCHANGED, 0, 0);
}

void ShowColumn(TEdit* edit, int pixels)
{
    edit->SetText(std::to_string(PixelsToCharUnits(pixels)));
}

}  // namespace

int ColumnPixels(int charUnits)
{
    // The upper limit in units: with a character width of 7, 32767 * 4 / 7 gives 18724. A width of
    // 0 is taken as 1 to avoid dividing by it. Negative input becomes 0, so a -1 for "not aligned"
    // has to be handled before calling this.
    const int most = MulDiv(32767, 4, std::max(PanelCharWidth, 1));
    return CharUnitsToPixels(std::clamp(charUnits, 0, most));
}

void SpinEditValue(TEdit* edit, int code)
{
    // Text that is no whole number counts as 0, so a step up from it shows 1 and a step down shows
    // 0.
    int v = EditNumber(edit, 0);
    if (v == -1)
        return;
    v += code == 0 ? 1 : -1;
    edit->SetText(std::to_string(std::max(v, 0)));
}

void BuildTabstopsPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageTabstops);
    d.Showfileextensions = PlaceGroup(&d, page, "Showfileextensions", " Show file extensions ", 4, 0, 420, 40);
    d.id_confExtAfterName =
        PlaceRadio(&d, d.Showfileextensions, "id_confExtAfterName", "di&rectly after filename", 8, 16, 190);
    // The typed column has to be remembered before -1 overwrites it: 50 goes into
    // alignedExtension, and choosing the aligned button later brings 50 back. When the edit
    // already shows -1, the remembered number stays.
    d.id_confExtAfterName->OnClick = [&d](TObject*) {
        if (!d.loading)
            EnableApply(d);
        if (d.id_tabExt->Text() != "-1")
            d.alignedExtension = EditNumber(d.id_tabExt, 42);
        d.id_tabExt->SetText("-1");
        d.id_tabExt->SetEnabled(false);
    };
    d.id_confExtAligned =
        PlaceRadio(&d, d.Showfileextensions, "id_confExtAligned", "ali&gned (with Tab)", 210, 16, 190);
    d.id_confExtAligned->OnClick = [&d](TObject*) {
        if (!d.loading)
            EnableApply(d);
        d.id_tabExt->SetText(std::to_string(d.alignedExtension));
        d.id_tabExt->SetEnabled(true);
    };

    d.TabstopsGroup = PlaceGroup(&d, page, "TabstopsGroup", " Tabstops ", 4, 42, 220, 140);
    TGroupBox* g = d.TabstopsGroup;
    // Each edit is made before its spin bar, whose handler keeps a copy of the edit's pointer. The
    // radio handlers above reach id_tabExt through the dialog, so they could be set up earlier.
    d.id_tabExt = TabEdit(d, g, "id_tabExt", "&Extension:", 16);
    d.ScrollBar1 = PlaceSpin(d, g, "ScrollBar1", 192, 16, d.id_tabExt);
    d.id_tabSize = TabEdit(d, g, "id_tabSize", "&Size:", 40);
    d.ScrollBar2 = PlaceSpin(d, g, "ScrollBar2", 192, 40, d.id_tabSize);
    d.id_TabDate = TabEdit(d, g, "id_TabDate", "&Date/Time:", 64);
    d.ScrollBar3 = PlaceSpin(d, g, "ScrollBar3", 192, 64, d.id_TabDate);
    d.id_TabAttr = TabEdit(d, g, "id_TabAttr", "&Attributes:", 88);
    d.ScrollBar5 = PlaceSpin(d, g, "ScrollBar5", 192, 88, d.id_TabAttr);
    d.Comments = PlaceLabel(&d, g, "Comments", "Co&mments (fixed):", 8, 115, 120);
    d.id_TabComments = PlaceEdit(&d, g, "id_TabComments", 130, 112, 60, 5);
    d.id_TabComments->OnChange = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    d.ScrollBar6 = PlaceSpin(d, g, "ScrollBar6", 192, 112, d.id_TabComments);
    // Beside the bottom of the Tabstops group; it moves up with that bottom when the comments row
    // is hidden.
    d.id_TabDefaults = PlaceButton(&d, page, "id_TabDefaults", "De&fault", 232, 158, 90);
    d.id_TabDefaults->OnClick = [&d](TObject*) { id_TabDefaultsClick(d); };

    d.Panel1 = new TPanel(&d);
    d.Panel1->Name = "Panel1";
    d.Panel1->SetParent(page);
    d.Panel1->SetBounds(4, 186, 420, 150);
    d.Panel1->BevelOuter = TPanelBevel::bvNone;
    d.id_AdjustWidth = TabCheck(d, d.Panel1, "id_AdjustWidth", "Adjust &Tabs to window width", 4);
    d.id_ShowCentury = TabCheck(d, d.Panel1, "id_ShowCentury", "Show &century in date (20xx)", 24);
    d.id_UseAMPMFormat = TabCheck(d, d.Panel1, "id_UseAMPMFormat", "&Use 12 hour AM/PM format", 44);
    d.id_dircountinfooter = TabCheck(d, d.Panel1, "id_dircountinfooter", "Show director&y count in footer", 64);
    PlaceLabel(&d, d.Panel1, "Label14", "Si&ze display:", 8, 90, 90);
    d.id_sizeDisplay = SizeCombo(d, d.Panel1, "id_sizeDisplay", 100, 86);
    PlaceLabel(&d, d.Panel1, "Label15", "In f&ooter:", 8, 116, 90);
    d.id_size_footer = SizeCombo(d, d.Panel1, "id_size_footer", 100, 112);
}

void LoadTabstopsPage(TDLGCONFIGALL& d)
{
    // Done on each call, before the loaded test, so that the lists show the dialog's current
    // indices again.
    d.id_sizeDisplay->SetItemIndex(d.sizeDisplayIndex);
    d.id_size_footer->SetItemIndex(d.sizeFooterIndex);
    if (d.pageLoaded[PageTabstops])
        return;
    // The rest must run only once: it moves controls relative to where they stand, and a second
    // run would also overwrite unsaved edits.
    d.pageLoaded[PageTabstops] = true;
    d.Comments->Hide();
    d.id_TabComments->Hide();
    d.ScrollBar6->Hide();
    // Hiding the comments row leaves a gap of 112 - 88 = 24, which is closed here: the group
    // shrinks from 140 to 116, the panel goes from 186 to 162 and the button from 158 to 134.
    const int gap = d.id_TabComments->Top() - d.id_TabAttr->Top();
    d.TabstopsGroup->SetHeight(d.TabstopsGroup->Height() - gap);
    d.Panel1->SetTop(d.Panel1->Top() - gap);
    d.id_TabDefaults->SetTop(d.id_TabDefaults->Top() - gap);
    d.id_ShowCentury->SetChecked(ReadKeyNumber(kConfig, "ShowCentury", 1) != 0);
    d.id_UseAMPMFormat->SetChecked(ShowAmPm);
    d.id_dircountinfooter->SetChecked(DirsInFooter);
    d.id_AdjustWidth->SetChecked(AdjustColumnWidth);
    ShowColumn(d.id_tabSize, ColumnStops.t[0]);
    ShowColumn(d.id_TabDate, ColumnStops.t[1]);
    ShowColumn(d.id_TabAttr, ColumnStops.t[2]);
    // The hidden edit is filled too, because saving reads t[3] back from it.
    ShowColumn(d.id_TabComments, ColumnStops.t[3]);
    d.sizeDisplayIndex = SizeStyle;
    d.sizeFooterIndex = SizeFooter;
    d.id_sizeDisplay->SetItemIndex(SizeStyle);
    d.id_size_footer->SetItemIndex(SizeFooter);
    // In both branches the radio button is set first and the edit after it, so the edit ends with
    // the loaded value even if the click handler changes it.
    if (ColumnStops.e != -1) {
        d.id_confExtAligned->SetChecked(true);
        ShowColumn(d.id_tabExt, ColumnStops.e);
    } else {
        d.id_confExtAfterName->SetChecked(true);
        d.id_tabExt->SetText("-1");
        d.id_tabExt->SetEnabled(false);
        d.alignedExtension = 42;
    }
    // Kept in pixels, so undoing brings back the exact values without a trip through the edits'
    // coarser units.
    for (size_t i = 0; i < 4; ++i)
        d.columnsAtLoad[i] = ColumnStops.t[i];
    d.extensionAtLoad = ColumnStops.e;
    d.showCenturyAtLoad = ShowCentury;
}

// Fills in a standard layout, moved by half of what the window is wider than 632 pixels: at 832
// the stops shift 100 pixels right, at 600 they shift 16 left. Without a main form the shift is 0.
// The comments stop t[3] is left alone.
void id_TabDefaultsClick(TDLGCONFIGALL& d)
{
    EnableApply(d);
    const TWinControl* form = MainFormPort().form;
    const int shift = form != nullptr ? (form->Width() - 632) / 2 : 0;
    ColumnStops.t[0] = CharUnitsToPixels(90) + shift;
    ColumnStops.t[1] = CharUnitsToPixels(93) + shift;
    ColumnStops.t[2] = CharUnitsToPixels(152) + shift;
    ColumnStops.e = CharUnitsToPixels(42) + shift;
    ShowColumn(d.id_tabSize, ColumnStops.t[0]);
    ShowColumn(d.id_TabDate, ColumnStops.t[1]);
    ShowColumn(d.id_TabAttr, ColumnStops.t[2]);
    d.id_confExtAligned->SetChecked(true);
    d.id_AdjustWidth->SetChecked(true);
    d.id_tabExt->SetEnabled(true);
    ShowColumn(d.id_tabExt, ColumnStops.e);
    d.alignedExtension = 42;
    SendColorsChanged();
}

void SaveTabstopsPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageTabstops])
        return;
    ShowCentury = d.id_ShowCentury->Checked();
    WriteKeySwitch(kConfig, "ShowCentury", ShowCentury);
    ShowAmPm = d.id_UseAMPMFormat->Checked();
    // ShowAMPM is stored only while on and DirsInFooter only while off; in the other state the key
    // is removed.
    if (ShowAmPm)
        WriteKeyText(kConfig, "ShowAMPM", "1");
    else
        DeleteKey(kConfig, "ShowAMPM");
    DirsInFooter = d.id_dircountinfooter->Checked();
    if (DirsInFooter)
        DeleteKey(kConfig, "DirsInFooter");
    else
        WriteKeyText(kConfig, "DirsInFooter", "0");
    AdjustColumnWidth = d.id_AdjustWidth->Checked();
    ColumnStops.t[0] = ColumnPixels(EditNumber(d.id_tabSize, 85));
    ColumnStops.t[1] = ColumnPixels(EditNumber(d.id_TabDate, 90));
    ColumnStops.t[2] = ColumnPixels(EditNumber(d.id_TabAttr, 152));
    ColumnStops.t[3] = ColumnPixels(EditNumber(d.id_TabComments, 152));
    // A negative number is sorted out here because ColumnPixels would turn it into 0, a real
    // column.
    const int extension = EditNumber(d.id_tabExt, 42);
    ColumnStops.e = extension < 0 ? -1 : ColumnPixels(extension);
    ColumnWidthsChanged = 1;
    // The radio button has the last word: with it checked the extension stop is -1 whatever the
    // edit shows.
    if (d.id_confExtAfterName->Checked()) {
        WriteKeyText(kConfig, "Aligned extension", "0");
        ColumnStops.e = -1;
    } else {
        WriteKeyText(kConfig, "Aligned extension", "1");
    }
    // A list without a selection has index -1, which is stored as 0, the first entry.
    SizeStyle = static_cast<std::int16_t>(std::max(d.sizeDisplayIndex, 0));
    SizeFooter = static_cast<std::int16_t>(std::max(d.sizeFooterIndex, 0));
    WriteKeyNumber(kConfig, "SizeStyle", SizeStyle);
    WriteKeyNumber(kConfig, "SizeFooter", SizeFooter);
    d.id_sizeDisplay->SetItemIndex(d.sizeDisplayIndex);
    d.id_size_footer->SetItemIndex(d.sizeFooterIndex);
    SendColorsChanged();
}

void UndoTabstopsPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageTabstops])
        return;
    for (size_t i = 0; i < 4; ++i)
        ColumnStops.t[i] = d.columnsAtLoad[i];
    ColumnStops.e = d.extensionAtLoad;
    ShowCentury = d.showCenturyAtLoad;
    SendColorsChanged();
}
