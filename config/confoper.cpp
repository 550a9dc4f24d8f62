/*
 * Handles the Operation and Edit/View pages: creates their controls, fills them once and writes
 * them back. Some options live in global variables and are saved to both variable and
 * [Configuration] key, while others, such as "onlyonce", are read from and written to their key
 * alone. Saving skips a page that was not loaded and otherwise writes its settings without looking
 * for changes. On the Edit/View page the choice of viewer also rearranges the key captions beside
 * the three buttons, using the captions kept when the page was loaded.
 */
#include "config/confoper.h"

#include "config/associdl.h"
#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/datetime.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "config/usercmd.h"
#include "platform/win16/profile.h"
#include "viewer/lstcnf.h"

namespace {

constexpr const char* kConfig = "Configuration";

// The handler refers to the dialog itself, so the dialog must outlive its controls.
TCheckBox* AnyBox(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int left, int top,
                  int width = 196)
{
    TCheckBox* box = PlaceCheck(&d, parent, name, caption, left, top, width);
    box->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    return box;
}

TRadioButton* AnyRadio(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int left,
                       int top, int width = 196)
{
    TRadioButton* radio = PlaceRadio(&d, parent, name, caption, left, top, width);
    radio->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    return radio;
}

// [Configuration] key read as a number: checked only for 1.
bool OnlyOne(const char* key, int defaultValue)
{
    // A stored 2 leaves the box unticked, unlike a test for non-zero. defaultValue decides when
    // the key is missing.
    return ReadKeyNumber(kConfig, key, defaultValue) == 1;
}

}  // namespace

// ---- Operation ----

void BuildOperationPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageOperation);
    d.GroupBox4 = PlaceGroup(&d, page, "GroupBox4", " Main program ", 4, 0, 420, 54);
    d.IdConf_oneinstanceonly =
        AnyBox(d, d.GroupBox4, "IdConf_oneinstanceonly", "Allow only &1 copy of Korvane at a time", 8, 16, 400);
    // Loading unticks and disables this box, and SaveOperationPage writes nothing for it.
    d.Id_ConfMoveToTray =
        PlaceCheck(&d, d.GroupBox4, "Id_ConfMoveToTray", "Mo&ve icon to system tray when minimized", 8, 34, 400);
    d.Id_ConfMoveToTray->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };

    d.Mouseselectionmode = PlaceGroup(&d, page, "Mouseselectionmode", " Mouse selection mode ", 4, 56, 206, 56);
    d.IdConfrightbutton =
        AnyRadio(d, d.Mouseselectionmode, "IdConfrightbutton", "Use &right mouse button (as in NC)", 6, 16);
    d.IdConfleftbutton =
        AnyRadio(d, d.Mouseselectionmode, "IdConfleftbutton", "&Left mouse button (Windows standard)", 6, 34);

    d.SelectionwithGray = PlaceGroup(&d, page, "SelectionwithGray", " Selection (with Gray + ) ", 214, 56, 210, 56);
    d.IdConfFilesOnly = AnyRadio(d, d.SelectionwithGray, "IdConfFilesOnly", "Select &files only", 6, 16);
    d.IdConfAlsoDirs = AnyRadio(d, d.SelectionwithGray, "IdConfAlsoDirs", "Also select d&irectories", 6, 34);

    d.QuickSearchGroup =
        PlaceGroup(&d, page, "QuickSearchGroup", " Quick search (current dir) ", 4, 114, 206, 110);
    // The five buttons stand for AltSearch 0 to 4 from top to bottom. The array in
    // LoadOperationPage and the chain in SaveOperationPage depend on the same numbering.
    d.IdConfAltForMenu = AnyRadio(d, d.QuickSearchGroup, "IdConfAltForMenu", "&Ctrl+Alt+Letters", 6, 16);
    d.IdConfAltForQuickSearch = AnyRadio(d, d.QuickSearchGroup, "IdConfAltForQuickSearch", "Al&t+Letters", 6, 34);
    d.IdConfLetterQuickSearch = AnyRadio(d, d.QuickSearchGroup, "IdConfLetterQuickSearch", "L&etter only", 6, 52);
    d.IdConfLetterDlgQuickSearch =
        AnyRadio(d, d.QuickSearchGroup, "IdConfLetterDlgQuickSearch", "Letters - &with search dialog", 6, 70);
    d.IdConfDisabledQuickSearch = AnyRadio(d, d.QuickSearchGroup, "IdConfDisabledQuickSearch", "Di&sabled", 6, 88);

    d.Saveonexit = PlaceGroup(&d, page, "Saveonexit", " Save on exit ", 214, 114, 210, 110);
    d.IdConfsavedirs = AnyBox(d, d.Saveonexit, "IdConfsavedirs", "&Directories", 6, 16);
    d.IdConfsavepanels = AnyBox(d, d.Saveonexit, "IdConfsavepanels", "&Panels (brief/full, etc.)", 6, 34);
    d.IdConfCommandLines = AnyBox(d, d.Saveonexit, "IdConfCommandLines", "Old co&mmand lines", 6, 52);

    // Built 300 wide, but loading narrows it to the width of the mouse selection group, which is
    // 206 here.
    d.SelectionWithSpaceGroup = PlaceGroup(&d, page, "SelectionWithSpaceGroup",
                                           " Calculate space occupied by subdirectories ", 4, 226, 300, 56);
    d.IdConf_Countfiles =
        AnyBox(d, d.SelectionWithSpaceGroup, "IdConf_Countfiles", "&when selecting with the space bar", 6, 16, 280);
    d.IdConf_CountfilesCopy =
        AnyBox(d, d.SelectionWithSpaceGroup, "IdConf_CountfilesCopy", "&before copying/deleting", 6, 34, 280);

    d.GroupBox10 = PlaceGroup(&d, page, "GroupBox10", " NTFS daylight saving correction ", 4, 284, 420, 38);
    d.Idconf_1hourdif = AnyBox(d, d.GroupBox10, "Idconf_1hourdif", "Ignore 1 ho&ur time delay", 6, 16, 400);

    // This box and the button after it have no handlers and are hidden on loading.
    d.IdConf_comments_withfiles =
        PlaceCheck(&d, page, "IdConf_comments_withfiles", "Copy/move file comments with files", 8, 326, 300);
    d.FsPluginButton = PlaceButton(&d, page, "FsPluginButton", "File system plugins...", 310, 324, 110);
}

// Takes its values from two sources: keys read through OnlyOne, and global variables such as
// CountSpace and OneHourDif that already hold the current setting.
void LoadOperationPage(TDLGCONFIGALL& d)
{
    // Loading again would discard choices the user has not saved yet.
    if (d.pageLoaded[PageOperation])
        return;
    d.pageLoaded[PageOperation] = true;
    d.IdConf_oneinstanceonly->SetChecked(OnlyOne("onlyonce", 0));
    d.Id_ConfMoveToTray->SetChecked(false);
    d.Id_ConfMoveToTray->SetEnabled(false);
    (UseRightButton ? d.IdConfrightbutton : d.IdConfleftbutton)->SetChecked(true);
    (MarkDirectories ? d.IdConfAlsoDirs : d.IdConfFilesOnly)->SetChecked(true);
    // Indexed by AltSearch, so the order is part of the setting's meaning: 2 ticks "Letter only",
    // 4 ticks "Disabled".
    TRadioButton* const search[] = {d.IdConfAltForMenu, d.IdConfAltForQuickSearch, d.IdConfLetterQuickSearch,
                                    d.IdConfLetterDlgQuickSearch, d.IdConfDisabledQuickSearch};
    // Keeps the index inside the five entries. A larger value ticks no button here, and
    // SaveOperationPage then falls back to 0 unless one is chosen.
    if (AltSearch <= 4)
        search[AltSearch]->SetChecked(true);
    // These three default to 1: without a key in the settings file, directories, panels and
    // command lines count as saved on exit.
    d.IdConfsavedirs->SetChecked(OnlyOne("Savepath", 1));
    d.IdConfsavepanels->SetChecked(OnlyOne("Savepanels", 1));
    d.IdConfCommandLines->SetChecked(OnlyOne("SaveCommands", 1));
    d.IdConf_Countfiles->SetChecked(CountSpace != 0);
    d.IdConf_CountfilesCopy->SetChecked(CountMarked);
    d.Idconf_1hourdif->SetChecked(OneHourDif);
    d.SelectionWithSpaceGroup->SetWidth(d.Mouseselectionmode->Width());
    d.FsPluginButton->Hide();
    d.IdConf_comments_withfiles->Hide();
}

// Sets the variables that the running program uses and writes the matching keys, one option after
// the other.
void SaveOperationPage(TDLGCONFIGALL& d)
{
    // Controls that were not loaded don't show the real settings, and saving them would overwrite
    // those.
    if (!d.pageLoaded[PageOperation])
        return;
    WriteKeySwitch(kConfig, "onlyonce", d.IdConf_oneinstanceonly->Checked());
    UseRightButton = d.IdConfrightbutton->Checked();
    WriteKeySwitch(kConfig, "UseRightButton", UseRightButton);
    WriteKeySwitch(kConfig, "Savepath", d.IdConfsavedirs->Checked());
    WriteKeySwitch(kConfig, "Savepanels", d.IdConfsavepanels->Checked());
    MarkDirectories = d.IdConfAlsoDirs->Checked();
    WriteKeySwitch(kConfig, "MarkDirectories", MarkDirectories);
    // The first button is not tested: 0 stands for it and also for no button ticked. "Letters -
    // with search dialog" gives 3, for example.
    AltSearch = d.IdConfAltForQuickSearch->Checked()      ? 1
                : d.IdConfLetterQuickSearch->Checked()    ? 2
                : d.IdConfLetterDlgQuickSearch->Checked() ? 3
                : d.IdConfDisabledQuickSearch->Checked()  ? 4
                                                          : 0;
    WriteKeyNumber(kConfig, "AltSearch", AltSearch);
    const bool saveCommands = d.IdConfCommandLines->Checked();
    WriteKeySwitch(kConfig, "SaveCommands", saveCommands);
    // A null key name makes WritePrivateProfileString remove the whole section, so turning the
    // option off also deletes the command lines already stored.
    if (!saveCommands)
        WritePrivateProfileString("Command line history", nullptr, nullptr, SettingsFilePath);
    // CountSpace is a number where CountMarked is a switch. Loading treats any non-zero value as
    // on, and saving reduces it to 1 or 0.
    CountSpace = d.IdConf_Countfiles->Checked() ? 1 : 0;
    WriteKeySwitch(kConfig, "CountSpace", CountSpace != 0);
    CountMarked = d.IdConf_CountfilesCopy->Checked();
    WriteKeySwitch(kConfig, "CountMarked", CountMarked);
    OneHourDif = d.Idconf_1hourdif->Checked();
    WriteKeySwitch(kConfig, "1hourdif", OneHourDif);
}

// ---- Edit/View ----

void BuildEditViewPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageEditView);
    d.ViewerforF3 = PlaceGroup(&d, page, "ViewerforF3", " Viewer for F3 ", 4, 0, 420, 122);
    TGroupBox* g = d.ViewerforF3;
    d.IdConfonefile = PlaceRadio(&d, g, "IdConfonefile", "&Internal Viewer with file under cursor", 8, 34, 300);
    // The viewer buttons have handlers of their own because the key captions must follow the
    // choice before the change is reported. The numbers 0, 1 and 2 are the values of Viewertype
    // and the rows of kOrder.
    d.IdConfonefile->OnClick = [&d](TObject*) {
        RelabelViewerKeys(d, 0);
        d.IDAnyButtonClick(nullptr);
    };
    d.IdConfmultiple = PlaceRadio(&d, g, "IdConfmultiple", "Internal Viewer with &selected files", 8, 52, 300);
    d.IdConfmultiple->OnClick = [&d](TObject*) {
        RelabelViewerKeys(d, 1);
        d.IDAnyButtonClick(nullptr);
    };
    d.IdConfexternalview = PlaceRadio(&d, g, "IdConfexternalview", "E&xternal Viewer:", 8, 70, 300);
    d.IdConfexternalview->OnClick = [&d](TObject*) {
        RelabelViewerKeys(d, 2);
        d.IDAnyButtonClick(nullptr);
    };
    d.Keys = PlaceLabel(&d, g, "Keys", "Keys:", 320, 16, 90);
    // The captions of these three labels are the source of viewerKeyLabels, so their order here
    // must agree with the columns of kOrder: cursor file, selected files, external.
    d.idConfonefile1 = PlaceLabel(&d, g, "idConfonefile1", "F3", 320, 34, 90);
    d.IdConfmultiple1 = PlaceLabel(&d, g, "IdConfmultiple1", "Shift+F3", 320, 52, 90);
    d.IdConfexternalview1 = PlaceLabel(&d, g, "IdConfexternalview1", "Alt+F3", 320, 70, 90);
    PlaceLabel(&d, g, "Label11", "&Default:", 26, 94, 60);
    d.IdConfview = PlaceEdit(&d, g, "IdConfview", 90, 92, 280, 255);
    d.IdConfview->OnChange = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    d.id_conf_find1 = PlaceButton(&d, g, "id_conf_find1", ">>", 374, 92, 36, 21);
    d.id_conf_find1->OnClick = [&d](TObject*) { BrowseIntoEdit(d.IdConfview, "*.exe", false); };

    d.EditorforF4 = PlaceGroup(&d, page, "EditorforF4", " Editor for F4 ", 4, 126, 420, 48);
    PlaceLabel(&d, d.EditorforF4, "Label12", "&Editor:", 8, 20, 60);
    d.IdConfed = PlaceEdit(&d, d.EditorforF4, "IdConfed", 90, 18, 280, 255);
    d.IdConfed->OnChange = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    d.id_conf_find2 = PlaceButton(&d, d.EditorforF4, "id_conf_find2", ">>", 374, 18, 36, 21);
    d.id_conf_find2->OnClick = [&d](TObject*) { BrowseIntoEdit(d.IdConfed, "*.exe", false); };

    d.IdConfAssociateViewer = PlaceButton(&d, page, "IdConfAssociateViewer", "&Associations...", 4, 182, 200);
    d.IdConfAssociateViewer->OnClick = [&d](TObject*) { (void)ShowAssociateDialogFor(d.Handle(), "", true); };
    d.Button2 = PlaceButton(&d, page, "Button2", "&Configure internal viewer...", 214, 182, 210);
    d.Button2->OnClick = [&d](TObject*) { ShowListerConfigDialog(d.Handle()); };
}

// Exchanges captions so that the chosen viewer shows the first one, F3 as built, and the viewer it
// displaces shows the caption the chosen one had. It draws on viewerKeyLabels and not on the
// labels' present text, so repeated calls don't add up.
void RelabelViewerKeys(TDLGCONFIGALL& d, int mode)
{
    // Which kept caption each label shows, by mode: file under cursor, selected files, external.
    static constexpr int kOrder[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
    // kOrder has three rows; for any other mode the labels stay as they are.
    if (mode < 0 || mode > 2)
        return;
    TLabel* const labels[] = {d.idConfonefile1, d.IdConfmultiple1, d.IdConfexternalview1};
    // With the built captions, mode 1 shows Shift+F3, F3, Alt+F3 from top to bottom, and mode 2
    // shows Alt+F3, Shift+F3, F3.
    for (int i = 0; i < 3; ++i)
        labels[i]->SetCaption(d.viewerKeyLabels[static_cast<size_t>(kOrder[mode][i])]);
}

// Keeps the key captions first, then selects the viewer and fills in the two command lines.
void LoadEditViewPage(TDLGCONFIGALL& d)
{
    if (d.pageLoaded[PageEditView])
        return;
    d.pageLoaded[PageEditView] = true;
    // Must happen before the first RelabelViewerKeys call, while the labels still have their
    // original order; captions read later could already be exchanged. Each is cut to 15
    // characters, and a shorter one is kept whole.
    d.viewerKeyLabels = {d.idConfonefile1->Caption().substr(0, 15), d.IdConfmultiple1->Caption().substr(0, 15),
                         d.IdConfexternalview1->Caption().substr(0, 15)};
    TRadioButton* const choices[] = {d.IdConfonefile, d.IdConfmultiple, d.IdConfexternalview};
    // Guards the array access. With a larger value no button is ticked and the captions keep their
    // original order.
    if (Viewertype <= 2) {
        choices[Viewertype]->SetChecked(true);
        RelabelViewerKeys(d, Viewertype);
    }
    d.IdConfview->SetText(ViewerProgram);
    d.IdConfed->SetText(EditorProgram);
}

// The Windows profile functions drop one pair of quotes around a value when reading it. A command
// that starts with a quote gets an extra pair to lose: "C:\My Tools\v.exe" is written as ""C:\My
// Tools\v.exe"" and comes back with its own quotes. Other commands, the empty one included, pass
// unchanged.
std::string ProfileCommandText(const std::string& command)
{
    return !command.empty() && command[0] == '"' ? "\"" + command + "\"" : command;
}

// Stores both commands and the type of viewer. The extra quotes go only into the keys; the
// variables keep the plain command.
void SaveEditViewPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageEditView])
        return;
    // The external viewer is the fallback: 2 is also the result when no button is ticked.
    Viewertype = d.IdConfonefile->Checked() ? 0 : d.IdConfmultiple->Checked() ? 1 : 2;
    std::string viewer = d.IdConfview->Text().substr(0, 259);
    // An emptied field is stored as the word "none", so neither the variable nor the key becomes
    // empty, and the field shows that word when the page is next filled.
    ViewerProgram = viewer.empty() ? "none" : viewer;
    WriteKeyText(kConfig, "Viewer", ProfileCommandText(ViewerProgram));
    // Treated like the viewer: at most 259 characters, counted before ProfileCommandText adds its
    // quotes.
    std::string editor = d.IdConfed->Text().substr(0, 259);
    EditorProgram = editor.empty() ? "none" : editor;
    WriteKeyText(kConfig, "Editor", ProfileCommandText(EditorProgram));
    WriteKeyNumber(kConfig, "Viewertype", Viewertype);
}
