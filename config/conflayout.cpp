/*
 * Builds the Layout and Display pages, fills them from the current settings and writes the user's
 * choices back. For both pages the build function must run first, because loading and saving reach
 * the controls through the pointers it stores in the dialog. Loading takes effect once per page,
 * guarded by pageLoaded, and saving does nothing for a page that was not loaded. The click
 * handlers ignore clicks while d.loading is set and otherwise raise layoutChanged or
 * displayChanged. Layout saves only when its flag is up, while Display writes its settings
 * regardless and uses its flag only to decide whether the two file panels are invalidated.
 */
#include "config/conflayout.h"

#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/fileio.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "platform/win16/messages.h"

namespace {

constexpr const char* kConfig = "Configuration";

// The Layout page's boxes with their [Layout] keys and LayoutFlags fields, in the order the keys
// are written.
struct LayoutRow {
    // Both members are pointers to members, so one constant table serves the dialog passed in and
    // the global LayoutFlags, and the load and save loops need no code per box.
    TCheckBox* TDLGCONFIGALL::*box;
    const char* key;
    BYTE TLayoutFlags::*flag;
};
// A box listed here is loaded and saved without further code, but its pointer must be set in
// BuildLayoutPage before LoadLayoutPage follows it. idShowTabs has no row, so its state is neither
// read nor written.
constexpr LayoutRow kLayoutRows[] = {
    {&TDLGCONFIGALL::idShowButtonBar, "ButtonBar", &TLayoutFlags::ButtonBar},
    {&TDLGCONFIGALL::idShowDriveButtons, "DriveBar1", &TLayoutFlags::DriveBar1},
    {&TDLGCONFIGALL::idTwoDriveBars, "DriveBar2", &TLayoutFlags::DriveBar2},
    {&TDLGCONFIGALL::idFlatDriveBar, "DriveBarFlat", &TLayoutFlags::DriveBarFlat},
    {&TDLGCONFIGALL::idFlatInterface, "InterfaceFlat", &TLayoutFlags::InterfaceFlat},
    {&TDLGCONFIGALL::idShowDriveCombo, "DriveCombo", &TLayoutFlags::DriveCombo},
    {&TDLGCONFIGALL::idShowCurDir, "CurDir", &TLayoutFlags::CurDir},
    {&TDLGCONFIGALL::idShowTabheader, "TabHeader", &TLayoutFlags::TabHeader},
    {&TDLGCONFIGALL::idShowStatusbar, "StatusBar", &TLayoutFlags::StatusBar},
    {&TDLGCONFIGALL::idShowCmdLine, "CmdLine", &TLayoutFlags::CmdLine},
    {&TDLGCONFIGALL::idShowKeyButtons, "KeyButtons", &TLayoutFlags::KeyButtons},
    {&TDLGCONFIGALL::idShowHistHotButtons, "HistoryHotlistButtons", &TLayoutFlags::HistoryHotlistButtons},
};

// The click handler keeps a reference to the dialog, not a copy, so the dialog must outlive the
// box.
TCheckBox* LayoutBox(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int left,
                     int top, int width = 380)
{
    TCheckBox* box = PlaceCheck(&d, parent, name, caption, left, top, width);
    box->OnClick = [&d](TObject* s) { Layoutclick(d, s); };
    return box;
}

// Reports clicks to SymbolsClick, which raises displayChanged, so that saving afterwards also
// invalidates the panel lists.
TCheckBox* SymbolBox(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int top)
{
    TCheckBox* box = PlaceCheck(&d, parent, name, caption, 8, top, 380);
    box->OnClick = [&d](TObject* s) { SymbolsClick(d, s); };
    return box;
}

TRadioButton* SymbolRadio(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int left,
                          int top, int width = 380)
{
    TRadioButton* radio = PlaceRadio(&d, parent, name, caption, left, top, width);
    radio->OnClick = [&d](TObject* s) { SymbolsClick(d, s); };
    return radio;
}

// Goes to the dialog's general click handler instead of SymbolsClick, for options that are not
// meant to pass through the handler of the list display.
TCheckBox* AnyBox(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int top)
{
    TCheckBox* box = PlaceCheck(&d, parent, name, caption, 8, top, 380);
    box->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    return box;
}

}  // namespace

// ---- Layout ----

void BuildLayoutPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageLayout);
    d.GroupBox5 = PlaceGroup(&d, page, "GroupBox5", " Screen layout ", 4, 4, 420, 300);
    TGroupBox* g = d.GroupBox5;
    d.idShowButtonBar = LayoutBox(d, g, "idShowButtonBar", "Show &button bar", 10, 18);
    d.idShowDriveButtons = LayoutBox(d, g, "idShowDriveButtons", "Show &drive buttons", 10, 38);
    // The indent of 28 instead of 10 marks this box and the next as dependent on the drive
    // buttons: loading and Layoutclick enable them only while idShowDriveButtons is ticked.
    d.idTwoDriveBars = LayoutBox(d, g, "idTwoDriveBars",
                                 "Show two drive button bars (fixed width, above file windows)", 28, 58, 385);
    d.idFlatDriveBar = LayoutBox(d, g, "idFlatDriveBar", "Flat icons", 28, 78, 385);
    d.idFlatInterface = LayoutBox(d, g, "idFlatInterface",
                                  "Flat user &interface (button bar configured separately)", 10, 98, 400);
    d.idShowDriveCombo = LayoutBox(d, g, "idShowDriveCombo", "Show d&rive combobox", 10, 118);
    d.idShowCurDir = LayoutBox(d, g, "idShowCurDir", "Show &current directory", 10, 138);
    // Indented because it depends on the current directory box above it, which enables and
    // disables it.
    d.idShowHistHotButtons =
        LayoutBox(d, g, "idShowHistHotButtons", "Show buttons for history list and hotlist", 28, 158, 385);
    d.idShowTabheader = LayoutBox(d, g, "idShowTabheader", "Show &tabstop header", 10, 178);
    d.idShowStatusbar = LayoutBox(d, g, "idShowStatusbar", "Show &status bar", 10, 198);
    d.idShowCmdLine = LayoutBox(d, g, "idShowCmdLine", "Show command &line", 10, 218);
    d.idShowKeyButtons = LayoutBox(d, g, "idShowKeyButtons", "Show &function key buttons", 10, 238);
    d.idShowTabs = LayoutBox(d, g, "idShowTabs", "Show directory tabs", 10, 258);
}

// Copies LayoutFlags into the boxes, then applies the dependencies between them, which the table
// does not express.
void LoadLayoutPage(TDLGCONFIGALL& d)
{
    // A second call must not touch the boxes, or it would replace choices the user has made but
    // not yet saved.
    if (d.pageLoaded[PageLayout])
        return;
    d.pageLoaded[PageLayout] = true;
    for (const LayoutRow& row : kLayoutRows)
        (d.*row.box)->SetChecked(LayoutFlags.*row.flag != 0);
    // Overrides what the loop has just set for this box: with HistoryHotlistButtons 1 and CurDir 0
    // the loop ticks it and this line unticks it again.
    d.idShowHistHotButtons->SetChecked(LayoutFlags.HistoryHotlistButtons != 0 && LayoutFlags.CurDir != 0);
    d.idFlatDriveBar->SetEnabled(LayoutFlags.DriveBar1 != 0);
    d.idTwoDriveBars->SetEnabled(LayoutFlags.DriveBar1 != 0);
    d.idShowHistHotButtons->SetEnabled(d.idShowCurDir->Checked());
    d.idShowTabs->Hide();
    // Cleared last, so that ticking the boxes above cannot count as a change by the user.
    d.layoutChanged = false;
}

// Marks the page as changed and keeps the dependent boxes in step with the two boxes that control
// them. For any other sender only the change is noted.
void Layoutclick(TDLGCONFIGALL& d, TObject* sender)
{
    if (d.loading)
        return;
    EnableApply(d);
    d.layoutChanged = true;
    // Switching the drive buttons off disables both dependent boxes but unticks only the second
    // bar. The flat icons box keeps its tick, so its setting survives while the buttons are
    // hidden.
    if (sender == d.idShowDriveButtons) {
        const bool on = d.idShowDriveButtons->Checked();
        d.idFlatDriveBar->SetEnabled(on);
        d.idTwoDriveBars->SetEnabled(on);
        if (!on)
            d.idTwoDriveBars->SetChecked(false);
    } else if (sender == d.idShowCurDir) {
        // Only the enabled state follows here. The tick may stay on a disabled box, and
        // SaveLayoutPage therefore combines it with the current directory box.
        d.idShowHistHotButtons->SetEnabled(d.idShowCurDir->Checked());
    }
}

// Works in three steps: boxes to LayoutFlags, LayoutFlags to the [Layout] keys, then a message to
// the main window.
void SaveLayoutPage(TDLGCONFIGALL& d)
{
    // Boxes of a page that was not loaded don't reflect the settings, and saving them would
    // overwrite the stored values.
    if (!d.pageLoaded[PageLayout] || !d.layoutChanged)
        return;
    for (const LayoutRow& row : kLayoutRows)
        LayoutFlags.*row.flag = (d.*row.box)->Checked() ? 1 : 0;
    // Must come after the loop, which has copied the raw tick. With the history box ticked and the
    // current directory box off, the flag goes from 1 to 0.
    LayoutFlags.HistoryHotlistButtons = d.idShowHistHotButtons->Checked() && d.idShowCurDir->Checked() ? 1 : 0;
    // A loop of its own, because the keys must receive the corrected history flag. Writing inside
    // the first loop would store the raw tick.
    for (const LayoutRow& row : kLayoutRows)
        WriteKeyNumber("Layout", row.key, LayoutFlags.*row.flag);
    // SendMessage returns only when the main window has handled the message, so the flags and keys
    // have to be complete before it. Without a main window the new layout is just stored.
    if (MainFormHandle() != 0)
        SendMessage(MainFormHandle(), WM_LAYOUTCHANGED, 0, 0);
    d.layoutChanged = false;
}

// ---- Display ----

void BuildDisplayPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageDisplay);
    d.Fileswithspecialattributes = PlaceGroup(&d, page, "Fileswithspecialattributes", " Show files ", 4, 0, 420, 148);
    TGroupBox* g = d.Fileswithspecialattributes;
    d.IdConfshowhidsys = SymbolBox(d, g, "IdConfshowhidsys", "&Show hidden/system files (for experts only!)", 16);
    d.IdConf_longnames = AnyBox(d, g, "IdConf_longnames", "&Use long names", 34);
    d.IdConfLower83Names =
        SymbolBox(d, g, "IdConfLower83Names", "Show old &8.3 filenames lowercase (like explorer)", 52);
    d.IdConfOldStyleTree = SymbolBox(d, g, "IdConfOldStyleTree", "Alwa&ys load complete directory tree", 70);
    d.IdTreeNoAutoChange =
        SymbolBox(d, g, "IdTreeNoAutoChange", "&Tree: Press ENTER to open dir in other window", 88);
    // These four boxes get no click handler: LoadDisplayPage hides them and SaveDisplayPage does
    // not read them.
    d.NotOnFloppy = PlaceCheck(&d, g, "NotOnFloppy", "Not on floppy", 8, 106, 190);
    d.NotOnNet = PlaceCheck(&d, g, "NotOnNet", "Not on network", 200, 106, 190);
    d.IdShowUpdir = PlaceCheck(&d, g, "IdShowUpdir", "Show \"..\" entry", 8, 124, 190);
    d.IdShowOverlayIcons = PlaceCheck(&d, g, "IdShowOverlayIcons", "Show overlay icons", 200, 124, 190);

    d.GroupBox1 = PlaceGroup(&d, page, "GroupBox1", " Show symbols to the left of the filename ", 4, 150, 420, 92);
    // The four choices map to two variables, Showicons and ShowEXEandLNKicons; loading and saving
    // must use the same mapping.
    d.IdConfAllAndEXE = SymbolRadio(d, d.GroupBox1, "IdConfAllAndEXE", "All associated + &EXE/LNK (slow, 32-bit only)", 8, 16);
    d.IdConfShowAllIcons = SymbolRadio(d, d.GroupBox1, "IdConfShowAllIcons", "&All", 8, 34);
    d.IdConfshowStandardIcons = SymbolRadio(d, d.GroupBox1, "IdConfshowStandardIcons", "&Only standard symbols", 8, 52);
    d.IdConfShowNoIcons = SymbolRadio(d, d.GroupBox1, "IdConfShowNoIcons", "&No symbols", 8, 70);

    d.Sortingdirectories = PlaceGroup(&d, page, "Sortingdirectories", " Sorting directories ", 4, 244, 420, 40);
    d.IdConfDirsByName = SymbolRadio(d, d.Sortingdirectories, "IdConfDirsByName", "Always &by name", 8, 16, 190);
    d.IdConfDirsLikeFiles =
        SymbolRadio(d, d.Sortingdirectories, "IdConfDirsLikeFiles", "Like &files (also by time)", 200, 16, 210);

    d.Helptexts = PlaceGroup(&d, page, "Helptexts", " Help texts ", 4, 286, 420, 130);
    d.IdConf_tooltips = AnyBox(d, d.Helptexts, "IdConf_tooltips", "Show &help texts for buttons (tooltips)", 16);
    d.IdConf_drivetips =
        AnyBox(d, d.Helptexts, "IdConf_drivetips", "Show &volume labels/network paths for drives", 34);
    // This box and the next two are hidden on loading and take no part in saving.
    d.IdConf_NameTips = PlaceCheck(&d, d.Helptexts, "IdConf_NameTips", "Show long names as tips", 8, 52, 380);
    d.IdConf_Win32Tips = PlaceCheck(&d, d.Helptexts, "IdConf_Win32Tips", "Win32 style tips", 8, 70, 380);
    d.Idconf_AddCustomHints =
        PlaceCheck(&d, d.Helptexts, "Idconf_AddCustomHints", "Add custom hints", 8, 88, 380);
}

// Besides setting the controls it closes up the layout around the hidden ones. That moves controls
// relative to where they stand, so it may run only once; pageLoaded sees to it.
void LoadDisplayPage(TDLGCONFIGALL& d)
{
    if (d.pageLoaded[PageDisplay])
        return;
    d.pageLoaded[PageDisplay] = true;
    // ShowHiddenSystem holds one of two masks, not a switch. Only exactly 0x27 ticks the box, the
    // value SaveDisplayPage sets for it.
    d.IdConfshowhidsys->SetChecked(ShowHiddenSystem == 0x27);
    d.IdConf_longnames->SetChecked(ReadKeyNumber(kConfig, "UseLongNames", 1) != 0);
    d.IdConfLower83Names->SetChecked(Small83Names);
    d.IdConfOldStyleTree->SetChecked(OldStyleTree);
    // The box states the opposite of the variable, so it is negated here and again when saving.
    d.IdTreeNoAutoChange->SetChecked(!autotreechange);
    // Showicons is 2 for two of the buttons, and ShowEXEandLNKicons tells them apart, so the
    // combined test has to come first. Any value other than 1 or 2 selects "No symbols".
    if (Showicons == 2 && ShowEXEandLNKicons != 0)
        d.IdConfAllAndEXE->SetChecked(true);
    else if (Showicons == 2)
        d.IdConfShowAllIcons->SetChecked(true);
    else if (Showicons == 1)
        d.IdConfshowStandardIcons->SetChecked(true);
    else
        d.IdConfShowNoIcons->SetChecked(true);
    for (TControl* hidden : {static_cast<TControl*>(d.NotOnFloppy), static_cast<TControl*>(d.NotOnNet),
                             static_cast<TControl*>(d.IdShowUpdir), static_cast<TControl*>(d.IdShowOverlayIcons)})
        hidden->Hide();
    // The hidden rows leave no gap.
    const int gap = d.IdShowOverlayIcons->Top() - d.IdTreeNoAutoChange->Top();
    // With the positions from BuildDisplayPage the gap is 124 - 88 = 36: the group shrinks from
    // 148 to 112, and the groups below move from 150, 244 and 286 to 114, 208 and 250.
    d.Fileswithspecialattributes->SetHeight(d.Fileswithspecialattributes->Height() - gap);
    for (TControl* below : {static_cast<TControl*>(d.GroupBox1), static_cast<TControl*>(d.Sortingdirectories),
                            static_cast<TControl*>(d.Helptexts)})
        below->SetTop(below->Top() - gap);
    // Only the value 1 means by name. A missing key counts as 1, and any other number selects the
    // sorting like files.
    if (ReadKeyNumber(kConfig, "SortDirsByName", 1) == 1)
        d.IdConfDirsByName->SetChecked(true);
    else
        d.IdConfDirsLikeFiles->SetChecked(true);
    // Two switches in one number: bit 1 for the button help, bit 2 for the drive help. The default
    // 3 turns both on.
    const int tips = ReadKeyNumber(kConfig, "Tips", 3);
    d.IdConf_tooltips->SetChecked((tips & 1) != 0);
    d.IdConf_drivetips->SetChecked((tips & 2) != 0);
    d.IdConf_NameTips->Hide();
    d.IdConf_Win32Tips->Hide();
    d.Idconf_AddCustomHints->Hide();
    // The group now ends where its first hidden row began, at 52 instead of 130.
    d.Helptexts->SetHeight(d.IdConf_NameTips->Top());
    d.displayChanged = false;
}

void SymbolsClick(TDLGCONFIGALL& d, TObject*)
{
    if (d.loading)
        return;
    d.displayChanged = true;
    EnableApply(d);
}

// Updates the global variables for the running program together with their keys, whether or not
// displayChanged is set.
void SaveDisplayPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageDisplay])
        return;
    const bool hidden = d.IdConfshowhidsys->Checked();
    // The variable takes the mask, while the key takes the plain on/off state.
    ShowHiddenSystem = hidden ? 0x27 : 0x21;
    WriteKeySwitch(kConfig, "ShowHiddenSystem", hidden);
    const bool longNames = d.IdConf_longnames->Checked();
    WriteKeySwitch(kConfig, "UseLongNames", longNames);
    FsSetLongNameMode(longNames);
    Small83Names = d.IdConfLower83Names->Checked();
    WriteKeySwitch(kConfig, "Small83Names", Small83Names);
    OldStyleTree = d.IdConfOldStyleTree->Checked();
    WriteKeySwitch(kConfig, "OldStyleTree", OldStyleTree);
    autotreechange = !d.IdTreeNoAutoChange->Checked();
    WriteKeySwitch(kConfig, "autotreechange", autotreechange);
    // The pairs of Showicons and ShowEXEandLNKicons are 2 and 1 for all associated plus EXE/LNK, 2
    // and 0 for all, 1 and 0 for standard, 0 and 0 for none.
    if (d.IdConfAllAndEXE->Checked()) {
        ShowEXEandLNKicons = 1;
        Showicons = 2;
    } else {
        ShowEXEandLNKicons = 0;
        Showicons = d.IdConfShowAllIcons->Checked() ? 2 : d.IdConfshowStandardIcons->Checked() ? 1 : 0;
    }
    WriteKeyNumber(kConfig, "Showicons", Showicons);
    WriteKeyNumber(kConfig, "ShowEXEandLNKicons", ShowEXEandLNKicons);
    SortDirsByName = d.IdConfDirsByName->Checked();
    WriteKeySwitch(kConfig, "SortDirsByName", SortDirsByName);
    // Puts the two bits together again: only the drive help ticked gives 0 | 2 = 2.
    Tips = static_cast<BYTE>((d.IdConf_tooltips->Checked() ? 1 : 0) | (d.IdConf_drivetips->Checked() ? 2 : 0));
    WriteKeyNumber(kConfig, "Tips", Tips);
    // Comes after the variables are set, so that lists read anew use the new settings. Without a
    // noted change the panels are left alone.
    if (d.displayChanged)
        for (PanelSide side : {LeftPanel, RightPanel})
            InvalidatePanelList(side, nullptr, false);
    d.displayChanged = false;
}
