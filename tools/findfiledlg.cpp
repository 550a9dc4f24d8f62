/*
 * Builds the find dialog in code, turns its controls into search criteria, runs the search and
 * shows the hits. StartSearchClick calls BuildCriteria, which fills Search.criteria; RunSearch
 * then collects the hits in Search.results, and the list box draws each row from there by index,
 * so rows and results have to be cleared together. The search runs on the dialog's own thread and
 * lets events through between entries, so handlers test Search.running and stop it through
 * Search.stop. In define mode the same form edits a saved search instead: the start button saves,
 * and the folder and duplicate options are off. Saved searches live in the settings file as one
 * key per part, and the flags text written by SearchFlagsText is read back field by field in
 * LoadSearchIntoDialog. The entry points at the end own the form, show it modally and hand its
 * answer to the caller.
 */
#include "tools/findfiledlg.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "archive/arctemp.h"
#include "foundation/comboboxitems.h"
#include "foundation/commands.h"
#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/mainport.h"
#include "foundation/timefuncs.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/layoutcfg.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "platform/vcl/extctrls.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/codepage.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "tools/colorfilters.h"
#include "tools/drivesel.h"
#include "viewer/viewerinstall.h"

// ---- constants ----

namespace {

constexpr int kTextBase = 5600;
// Has to equal the top at which MakeButtonsAndResults places id_ResultPanel (300), since Collapse
// ends the dialog exactly there.
constexpr int kCollapsedHeight = 300;
// Below the result panel when the dialog shows it.
constexpr int kResultMargin = 5;
// The result panel holding five rows of results: what the dialog keeps of it on a low screen. The
// dialog's scale to its font is held back so that this much fits the work area under the pages.
constexpr int kResultRowHeight = 16;
// 255 and 180 are the heights that MakeButtonsAndResults gives the result panel and its list.
// Their difference, 75, is what the label, the buttons and the status line need; five rows of 16
// add 80, which gives 155. The constructor therefore designs a client height of 300 + 155 + 5 =
// 460.
constexpr int kLeastResultHeight = 255 - 180 + 5 * kResultRowHeight;
// The result list draws its rows from the top row to this many below it.
constexpr int kDrawnRows = 1000;
// Room the horizontal extent leaves right of the widest row's text.
constexpr int kExtentMargin = 5;
// Milliseconds after the end of a search in which another click on Start or Cancel only beeps, so
// that the second half of a double click neither starts a new search nor closes the dialog. If the
// search ended at tick 10000, a click at 10400 is refused and one at 10500 is taken.
constexpr DWORD kDoubleClickGuard = 500;
// The help topics of the pages General, Advanced and Load/Save.
constexpr LONG kPageHelpContexts[] = {100, 310, 102};
// In id_DelayUnit these follow one entry from the language strings, so an entry's list index is
// one more than its index here. The criteria and the saved flags use the list index minus 1:
// hour(s) is 0, day(s) is 1, and the entry in front is -1.
const char* const kAgeUnits[] = {"hour(s)", "day(s)", "week(s)", "month(s)", "year(s)"};

// The criteria's search as the dialog runs it: the status panel shows where it is, and the form
// stays alive between entries.
class TDialogProgress : public SilentProgress {
public:
    // Keeps a reference to the form, so it must not outlive it; StartSearchClick makes it as a
    // local for one search.
    explicit TDialogProgress(TFindFile& form) : form_(form) {}
    void ShowText(const std::string& text) override { form_.id_StatusPanel->SetCaption(text); }
    // Handles the waiting events first and reads the flag afterwards, so a click on Stop or Cancel
    // made since the last call already counts in this one. Any handler of the form can run from
    // inside this call, in the middle of a search.
    bool Cancelled() override
    {
        QApplication::processEvents();
        return form_.Search.stop;
    }

private:
    TFindFile& form_;
};

// Creates a control with the form as its owner, so nothing here deletes it, and places it on the
// given parent. The tag goes with Translate1, which the constructor sets up after all controls
// exist. A null caption leaves the text alone, as the combo boxes and edits want it.
template <class Control>
Control* Make(TFindFile* form, TWinControl* parent, const char* name, int tag, const char* caption, int x, int y,
              int w, int h)
{
    auto* c = new Control(form);
    c->Name = name;
    c->Tag = tag;
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    if (caption != nullptr)
        c->SetCaption(caption);
    return c;
}

// The three states of an attribute box: 0 must be clear, 1 must be set, 2 don't care.
char StateDigit(const TCheckBox* box)
{
    switch (box->State()) {
    case TCheckBoxState::cbUnchecked: return '0';
    case TCheckBoxState::cbChecked: return '1';
    default: return '2';
    }
}

// The inverse of StateDigit. A character other than 0 or 1, including the zero character that
// LoadSearchIntoDialog passes for a missing digit, gives the grayed state, so a short flags text
// reads as "don't care" and not as "must be clear".
void SetStateDigit(TCheckBox* box, char digit)
{
    box->SetState(digit == '0'   ? TCheckBoxState::cbUnchecked
                  : digit == '1' ? TCheckBoxState::cbChecked
                                 : TCheckBoxState::cbGrayed);
}

// Reads one part of a saved search, whose key is the search's name with the suffix appended. A
// missing key gives an empty string, and a value is cut at 2047 characters.
std::string ReadSearchValue(const std::string& name, const char* suffix)
{
    char value[2048] = "";
    GetPrivateProfileString(SearchesSection, (name + suffix).c_str(), "", value, sizeof value, SettingsFilePath);
    return value;
}

// True for a drive path such as c:\docs and for a name starting with two backslashes. A path such
// as \docs is not absolute here, because it still lacks its drive; BuildCriteria adds that.
bool IsAbsolute(const std::string& path)
{
    return (path.size() > 1 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
}

void Tell(HWND owner, WORD text, UINT icon)
{
    MessageBeep(icon);
    MessageBox(owner, LangStr(text), "Korvane", icon);
}

// A duplicate's row: its name, "  -  " and the folder it lies in. The name is what the sets were
// matched by, so an archive member's name ends at its last "\" or "/" as there; a drive's root
// keeps its "\".
std::string DuplicateRowText(const std::string& fullName)
{
    const std::size_t cut = fullName.find_last_of("\\/");
    if (cut == std::string::npos)
        return fullName + "  -  ";
    std::string folder = fullName.substr(0, cut);
    // For c:\a.txt the cut is at index 2, which leaves "c:" as the folder; that would mean the
    // drive's current directory, so the backslash is put back and the row reads "a.txt  -  c:\" in
    // full.
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return fullName.substr(cut + 1) + "  -  " + folder;
}

// Adds a row to the result list (at the end for index -1): the rows hold nothing, each draws from
// the search's result list by its index.
void AddResultRow(TWidthListBox& list, int index)
{
    // LB_ADDSTRING takes no index, so the -1 passed along does no harm. Index 0 puts a row on top
    // and moves all others down by one.
    list.Perform(index < 0 ? LB_ADDSTRING : LB_INSERTSTRING, static_cast<WPARAM>(index), 0);
}

}  // namespace

// ---- the form ----

TFindFile::TFindFile(TComponent* owner, const std::string& startPath, bool defineMode)
    : tTovinForm(owner), StartPath(startPath), DefineMode(defineMode)
{
    SetCaption("Find Files");
    Tag = 1;
    HelpContext = 100;
    SetClientWidth(560);
    // Designed with the least result panel, so that a search's results find room on the screen
    // at any dialog font; the dialog shows collapsed.
    SetClientHeight(kCollapsedHeight + kLeastResultHeight + kResultMargin);
    // Lets FormKeyDown see F3 and the page keys before the focused control does.
    KeyPreview = true;
    Position = TPosition::poScreenCenter;
    TabbedNotebook1 = new TMyTabbedNotebook(this);
    TabbedNotebook1->Name = "TabbedNotebook1";
    TabbedNotebook1->SetParent(this);
    TabbedNotebook1->SetBounds(4, 4, 440, 290);
    // The pages have to be made in this order: page index 0 is taken for the General page wherever
    // the dialog returns to it, and kPageHelpContexts is indexed by page number.
    MakeGeneralPage();
    MakeAdvancedPage();
    MakeLoadSavePage();
    MakeButtonsAndResults();
    Translate1 = new TTranslate(this);
    Translate1->Tag = kTextBase;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject*) { FitResultPanel(); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
    // Has to come after FinishCreate. The stored sizes are those of the finished dialog, and the
    // fallbacks for missing values are the width and panel height it has by now.
    RestorePlace();
}

void TFindFile::MakeGeneralPage()
{
    TPage* page = TabbedNotebook1->AddTabPage("General");
    Make<TLabel>(this, page, "SearchNameLabel", 3, "Search &for:", 8, 8, 90, 16);
    id_SearchName = Make<TComboBox>(this, page, "id_SearchName", 0, nullptr, 100, 4, 320, 21);
    id_SearchName->SetMaxLength(255);
    Make<TLabel>(this, page, "SearchInLabel", 4, "Search &in:", 8, 34, 90, 16);
    id_SearchIn = Make<TComboBox>(this, page, "id_SearchIn", 0, nullptr, 100, 30, 250, 21);
    id_SearchIn->SetMaxLength(255);
    id_Drives = Make<TButton>(this, page, "id_Drives", 5, "&Drives", 354, 30, 66, 21);
    id_searchselected = Make<TCheckBox>(this, page, "id_searchselected", 12,
                                        "Onl&y search in selected directories/files", 8, 56, 330, 17);
    id_RegEx = Make<TCheckBox>(this, page, "id_RegEx", 15, "RegE&x", 350, 56, 70, 17);
    id_searchpackers = Make<TCheckBox>(this, page, "id_searchpackers", 6, "Search a&rchives (all except for UC2)",
                                       8, 76, 330, 17);
    Make<TLabel>(this, page, "DepthLabel", 17, "Search su&bdirectories:", 8, 100, 150, 16);
    LimitDepthCombo = Make<TComboBox>(this, page, "LimitDepthCombo", 0, nullptr, 160, 96, 180, 21);
    LimitDepthCombo->SetStyle(TComboBoxStyle::csDropDownList);
    id_DoFindText = Make<TCheckBox>(this, page, "id_DoFindText", 7, "Find &text:", 8, 126, 90, 17);
    id_TextToFind = Make<TComboBox>(this, page, "id_TextToFind", 0, nullptr, 100, 124, 320, 21);
    id_TextToFind->SetMaxLength(255);
    id_wholewords = Make<TCheckBox>(this, page, "id_wholewords", 8, "&Whole words only", 8, 150, 200, 17);
    id_case = Make<TCheckBox>(this, page, "id_case", 9, "Cas&e sensitive", 8, 170, 200, 17);
    id_Dos = Make<TCheckBox>(this, page, "id_Dos", 10, "&ASCII charset (DOS)", 8, 190, 200, 17);
    id_NotContained = Make<TCheckBox>(this, page, "id_NotContained", 11, "Find files N&OT containing the text",
                                      8, 210, 300, 17);
    id_Hex = Make<TCheckBox>(this, page, "id_Hex", 14, "&Hex", 220, 150, 100, 17);
    id_Unicode = Make<TCheckBox>(this, page, "id_Unicode", 13, "Uni&code", 220, 170, 100, 17);
    id_RegExText = Make<TCheckBox>(this, page, "id_RegExText", 16, "RegEx", 220, 190, 100, 17);
    id_utf8 = Make<TCheckBox>(this, page, "id_utf8", 0, "UTF&8", 320, 170, 100, 17);
    // Hidden, but still part of the data: LoadSearchIntoDialog can check these boxes, and
    // BuildCriteria and SearchFlagsText read them, so a saved search keeps its setting when it is
    // loaded and saved again.
    id_Unicode->SetVisible(false);
    id_utf8->SetVisible(false);
    // The list index minus 1 is the depth limit: index 0 gives -1 for unlimited, index 1 gives 0
    // for the current folder only, and the entry for 3 levels, at index 4, gives 3. BuildCriteria,
    // SearchFlagsText and LoadSearchIntoDialog all count on this order.
    LimitDepthCombo->AddItem("all (unlimited depth)");
    LimitDepthCombo->AddItem("current dir only");
    for (int i = 1; i <= 100; ++i) {
        char text[64];
        // The language string serves as the format itself, so the only conversion it may hold is
        // one for an int. Texts are cut at 63 characters.
        std::snprintf(text, sizeof text, LangStr(1629), i);
        LimitDepthCombo->AddItem(text);
    }
    LimitDepthCombo->SetItemIndex(0);
    for (TCheckBox* box : {id_DoFindText, id_searchselected, id_Dos, id_Unicode, id_utf8, id_RegExText})
        box->OnClick = [this](TObject* s) { OptionClick(s); };
    // Takes the place of the OptionClick that the loop has just given this box, so it has to stay
    // after the loop.
    id_searchselected->OnClick = [this](TObject* s) { SearchSelectedClick(s); };
    id_Drives->OnClick = [this](TObject* s) { DrivesClick(s); };
}

void TFindFile::MakeAdvancedPage()
{
    TPage* page = TabbedNotebook1->AddTabPage("Advanced");
    id_SearchDate = Make<TCheckBox>(this, page, "id_SearchDate", 20, "Date &between:", 8, 8, 120, 17);
    id_DateFrom = Make<TEdit>(this, page, "id_DateFrom", 0, nullptr, 130, 6, 110, 21);
    Make<TLabel>(this, page, "AndLabel", 21, "and", 246, 8, 30, 16);
    id_DateTo = Make<TEdit>(this, page, "id_DateTo", 0, nullptr, 280, 6, 110, 21);
    id_SearchDelay = Make<TCheckBox>(this, page, "id_SearchDelay", 22, "Not &older than:", 8, 34, 120, 17);
    id_DelayEdit = Make<TEdit>(this, page, "id_DelayEdit", 0, nullptr, 130, 32, 56, 21);
    id_DelayEdit->SetText("1");
    id_DelayScroll = MakeSpinButton(this, page, "id_DelayScroll", id_DelayEdit, 186, 32, 21);
    id_DelayUnit = Make<TComboBox>(this, page, "id_DelayUnit", 0, nullptr, 206, 32, 110, 21);
    id_DelayUnit->SetStyle(TComboBoxStyle::csDropDownList);
    id_SearchSize = Make<TCheckBox>(this, page, "id_SearchSize", 23, "&File size:", 8, 60, 120, 17);
    id_LargerSmaller = Make<TComboBox>(this, page, "id_LargerSmaller", 0, nullptr, 130, 58, 44, 21);
    id_LargerSmaller->SetStyle(TComboBoxStyle::csDropDownList);
    id_SizeEdit = Make<TEdit>(this, page, "id_SizeEdit", 0, nullptr, 178, 58, 74, 21);
    id_SizeEdit->SetText("1");
    id_SizeScroll = MakeSpinButton(this, page, "id_SizeScroll", id_SizeEdit, 252, 58, 21);
    id_SizeUnit = Make<TComboBox>(this, page, "id_SizeUnit", 0, nullptr, 272, 58, 90, 21);
    id_SizeUnit->SetStyle(TComboBoxStyle::csDropDownList);
    id_SearchAttribs = Make<TCheckBox>(this, page, "id_SearchAttribs", 24, "A&ttributes:", 8, 88, 120, 17);
    // Holds the address of each member, so that one loop can create the box, store it in the form
    // and set its state.
    struct Box {
        TMyCheckBox** box;
        const char* name;
        int tag;
        const char* caption;
        int x, y;
    } boxes[] = {{&id_Archive, "id_Archive", 25, "&Archive", 130, 88},
                 {&id_ReadOnly, "id_ReadOnly", 26, "&Read only", 130, 108},
                 {&id_Hidden, "id_Hidden", 27, "&Hidden", 130, 128},
                 {&id_System, "id_System", 28, "S&ystem", 250, 88},
                 {&id_Directory, "id_Directory", 29, "&Directory", 250, 108},
                 {&id_Packed, "id_Packed", 35, "&Compressed", 250, 128},
                 {&id_encrypted, "id_encrypted", 36, "&Encrypted", 250, 148}};
    // The boxes start grayed, which means "don't care": checking "Attributes" alone restricts
    // nothing until one of them is changed.
    for (const Box& b : boxes) {
        *b.box = Make<TMyCheckBox>(this, page, b.name, b.tag, b.caption, b.x, b.y, 110, 17);
        (*b.box)->AllowGrayed = true;
        (*b.box)->SetState(TCheckBoxState::cbGrayed);
    }
    id_DupeFinder = Make<TCheckBox>(this, page, "id_DupeFinder", 31, "Find duplicate files:", 8, 176, 160, 17);
    id_SameNames = Make<TCheckBox>(this, page, "id_SameNames", 33, "same name", 170, 176, 90, 17);
    id_SameSize = Make<TCheckBox>(this, page, "id_SameSize", 34, "same size", 170, 196, 90, 17);
    id_SameContents = Make<TCheckBox>(this, page, "id_SameContents", 32, "same contents", 170, 216, 110, 17);
    // Duplicates are matched at least by name or by size. Both start checked here, and OptionClick
    // keeps one of them on from then on.
    id_SameNames->SetChecked(true);
    id_SameSize->SetChecked(true);
    // This first entry stands for unit -1, before the units of kAgeUnits. Index 2 is then day(s),
    // so the preset age reads 1 day(s).
    id_DelayUnit->AddItem(LangStr(1432));
    for (const char* unit : kAgeUnits)
        id_DelayUnit->AddItem(unit);
    id_DelayUnit->SetItemIndex(2);
    // BuildCriteria turns the list index into SizeCompare: "=" becomes 1, ">" becomes 2 and "<"
    // becomes 3. The index itself is what a saved search stores, so a changed order would change
    // the meaning of stored searches.
    for (const char* c : {"=", ">", "<"})
        id_LargerSmaller->AddItem(c);
    id_LargerSmaller->SetItemIndex(0);
    // The index tells how often BuildCriteria multiplies the size by 1024: not at all, once or
    // twice.
    for (const char* u : {"bytes", "kbytes", "Mbytes"})
        id_SizeUnit->AddItem(u);
    id_SizeUnit->SetItemIndex(1);
    char today[32];
    FormatDosDate(UnixToDosTime(std::time(nullptr), true), today, true);
    id_DateTo->SetText(today);
    // The handlers are set after the defaults above, so that setting those defaults cannot run
    // OptionClick.
    for (TCheckBox* box : {id_SearchDate, id_SearchDelay, id_SearchSize, id_SearchAttribs, id_DupeFinder,
                           id_SameNames, id_SameSize, id_SameContents})
        box->OnClick = [this](TObject* s) { OptionClick(s); };
}

void TFindFile::MakeLoadSavePage()
{
    TPage* page = TabbedNotebook1->AddTabPage("Load/Save");
    Make<TLabel>(this, page, "PreviousLabel", 40, "&Previous searches:", 8, 8, 200, 16);
    id_PreviousList = Make<TListBox>(this, page, "id_PreviousList", 0, nullptr, 8, 26, 300, 150);
    id_SearchContents = Make<TLabel>(this, page, "id_SearchContents", 0, "", 8, 184, 410, 40);
    id_Load = Make<TButton>(this, page, "id_Load", 41, "L&oad", 318, 26, 100, 24);
    id_Save = Make<TButton>(this, page, "id_Save", 42, "S&ave", 318, 56, 100, 24);
    id_Delete = Make<TButton>(this, page, "id_Delete", 43, "&Delete", 318, 86, 100, 24);
    id_Load->OnClick = [this](TObject* s) { LoadClick(s); };
    id_Save->OnClick = [this](TObject* s) { SaveClick(s); };
    id_Delete->OnClick = [this](TObject* s) { DeleteClick(s); };
    id_PreviousList->OnClick = [this](TObject* s) { PreviousListClick(s); };
    id_PreviousList->OnDblClick = [this](TObject* s) { LoadClick(s); };
}

void TFindFile::MakeButtonsAndResults()
{
    // mrNone on this button and on Cancel leaves the closing to the click handlers, which set
    // ModalResult themselves. A click must be able to start or stop a search with the dialog
    // staying open.
    id_startsearch = MakeOkButton(this, "id_startsearch", "&Start search", {452, 26, 100, 24}, mrNone);
    id_startsearch->Tag = 70;
    // As the default button it also receives Enter pressed in another control, which is why
    // StartSearchClick looks at the focused list before it starts a search.
    id_startsearch->SetDefault(true);
    id_startsearch->OnClick = [this](TObject* s) { StartSearchClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {452, 56, 100, 24}, mrNone);
    Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
    id_GlobalHelp = Make<TButton>(this, this, "id_GlobalHelp", 0, "&Help", 452, 86, 100, 24);
    id_GlobalHelp->OnClick = [this](TObject* s) { id_GlobalHelpClick(s); };
    id_ResultPanel = Make<TPanel>(this, this, "id_ResultPanel", 0, nullptr, 4, 300, 552, 255);
    Make<TLabel>(this, id_ResultPanel, "ResultLabel", 60, "Search res&ults:", 4, 2, 200, 16);
    id_ResultBox = Make<TWidthListBox>(this, id_ResultPanel, "id_ResultBox", 0, nullptr, 4, 20, 544, 180);
    // Owner drawn, because the rows carry no text: ResultBoxDrawItem asks ResultRowText for it
    // each time a row is painted.
    id_ResultBox->Style = TListBoxStyle::lbOwnerDrawFixed;
    id_ResultBox->SetItemHeight(kResultRowHeight);
    id_view = Make<TButton>(this, id_ResultPanel, "id_view", 61, "&View", 4, 204, 132, 24);
    id_NewSearch = Make<TButton>(this, id_ResultPanel, "id_NewSearch", 62, "&New search", 140, 204, 132, 24);
    id_gotopath = Make<TButton>(this, id_ResultPanel, "id_gotopath", 63, "&Go to file", 276, 204, 132, 24);
    id_WorkWithFound =
        Make<TButton>(this, id_ResultPanel, "id_WorkWithFound", 64, "Feed to &listbox", 412, 204, 132, 24);
    id_StatusPanel = Make<TMyPanel>(this, id_ResultPanel, "id_StatusPanel", 0, "", 4, 232, 544, 18);
    id_StatusPanel->BevelOuter = TPanelBevel::bvNone;
    id_StatusPanel->Alignment = TAlignment::taLeftJustify;
    id_view->OnClick = [this](TObject* s) { ViewClick(s); };
    id_NewSearch->OnClick = [this](TObject* s) { NewSearchClick(s); };
    id_gotopath->OnClick = [this](TObject* s) { GoToFileClick(s); };
    id_WorkWithFound->OnClick = [this](TObject* s) { WorkWithFoundClick(s); };
    id_ResultBox->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ResultBoxKeyDown(s, k, sh); };
    id_ResultBox->OnDblClick = [this](TObject* s) { GoToFileClick(s); };
    id_ResultBox->OnClick = [this](TObject* s) { ResultBoxClick(s); };
    id_ResultBox->OnDrawItem = [this](TWinControl*, int i, TRect r, TOwnerDrawState st) { ResultBoxDrawItem(i, r, st); };
}

// ---- showing, option rules ----

void TFindFile::FormShow(TObject*)
{
    // The start path goes in first, so that in define mode the folder stored with the preset
    // search replaces it. EnableOptions comes after the loading, since the enabled state follows
    // from the boxes as loaded.
    TabbedNotebook1->SetPageIndex(0);
    Collapse();
    FillPreviousList();
    id_SearchIn->SetText(StartPath);
    if (DefineMode && !PresetName.empty())
        LoadSearchIntoDialog(*this, PresetName);
    EnableOptions();
    id_SearchName->SetFocus();
}

// Derives the enabled state of the option controls from the check boxes, and so has to run after
// any code that changes those boxes. The folder field, the drives button and the selection box are
// only switched off here, never on; SearchSelectedClick is what enables the first two again.
void TFindFile::EnableOptions()
{
    const bool text = id_DoFindText->Checked();
    for (TWinControl* c : std::initializer_list<TWinControl*>{id_TextToFind, id_wholewords, id_case, id_Dos,
                                                              id_NotContained, id_Unicode, id_Hex, id_RegExText,
                                                              id_utf8})
        c->SetEnabled(text);
    id_DateFrom->SetEnabled(id_SearchDate->Checked());
    id_DateTo->SetEnabled(id_SearchDate->Checked());
    for (TWinControl* c : std::initializer_list<TWinControl*>{id_DelayEdit, id_DelayScroll, id_DelayUnit})
        c->SetEnabled(id_SearchDelay->Checked());
    for (TWinControl* c : std::initializer_list<TWinControl*>{id_LargerSmaller, id_SizeEdit, id_SizeScroll, id_SizeUnit})
        c->SetEnabled(id_SearchSize->Checked());
    for (TWinControl* c : std::initializer_list<TWinControl*>{id_Archive, id_ReadOnly, id_Hidden, id_System,
                                                              id_Directory, id_Packed, id_encrypted})
        c->SetEnabled(id_SearchAttribs->Checked());
    const bool dup = id_DupeFinder->Checked() && !DefineMode;
    id_SameNames->SetEnabled(dup);
    id_SameSize->SetEnabled(dup);
    id_SameContents->SetEnabled(dup);
    if (DefineMode) {
        id_DupeFinder->SetEnabled(false);
        id_SearchIn->SetEnabled(false);
        id_Drives->SetEnabled(false);
        id_searchselected->SetEnabled(false);
    } else if (!SelectionAllowed) {
        id_searchselected->SetEnabled(false);
    }
}

// Keeps the boxes consistent after a click: the clicked box wins and the ones it excludes give
// way. The tests look at the sender, because the state alone does not tell which of two
// conflicting boxes was set last.
void TFindFile::OptionClick(TObject* sender)
{
    // The date range and the age share one DateMode in the criteria, and BuildCriteria looks at
    // the range first; with both checked the age would be ignored without a word.
    if (sender == id_SearchDate && id_SearchDate->Checked())
        id_SearchDelay->SetChecked(false);
    if (sender == id_SearchDelay && id_SearchDelay->Checked())
        id_SearchDate->SetChecked(false);
    if (sender == id_Dos && id_Dos->Checked()) {
        id_Unicode->SetChecked(false);
        id_utf8->SetChecked(false);
    }
    if ((sender == id_Unicode && id_Unicode->Checked()) || (sender == id_utf8 && id_utf8->Checked())) {
        id_Dos->SetChecked(false);
        id_RegExText->SetChecked(false);
        (sender == id_Unicode ? id_utf8 : id_Unicode)->SetChecked(false);
    }
    if (sender == id_RegExText && id_RegExText->Checked())
        id_Unicode->SetChecked(false);
    // At least one of name and size stays checked. Clearing the size also clears the contents,
    // because equal contents imply equal size; checking the contents brings the size back for the
    // same reason.
    if (sender == id_SameNames && !id_SameNames->Checked())
        id_SameSize->SetChecked(true);
    if (sender == id_SameSize && !id_SameSize->Checked()) {
        id_SameContents->SetChecked(false);
        id_SameNames->SetChecked(true);
    }
    if (sender == id_SameContents && id_SameContents->Checked())
        id_SameSize->SetChecked(true);
    EnableOptions();
}

// With the box on, the search covers the active panel's selected entries, so the folder field
// shows that panel's path and is locked. Switching it off unlocks the field but leaves the panel's
// path in it.
void TFindFile::SearchSelectedClick(TObject*)
{
    const bool on = id_searchselected->Checked();
    if (on)
        id_SearchIn->SetText(GetPanelPath(ActivePanel));
    id_SearchIn->SetEnabled(!on);
    id_Drives->SetEnabled(!on);
}

void TFindFile::DrivesClick(TObject*) { ShowDriveSelectDialog(Handle(), id_SearchIn); }


void TFindFile::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    // Setting the key to 0 here and below marks it as handled, so that the focused control does
    // not act on it as well.
    if (key == VK_F3 && (shift == 0 || shift == (ssShift | ssAlt))) {
        key = 0;
        ViewClick(nullptr);
    } else if ((key == VK_TAB && (shift & ssCtrl) != 0) || ((key == VK_NEXT || key == VK_PRIOR) && shift == ssCtrl)) {
        const bool back = (key == VK_TAB && (shift & ssShift) != 0) || key == VK_PRIOR;
        const int count = TabbedNotebook1->PageCount();
        // Going back is a step of count - 1 forward, which keeps the sum from turning negative:
        // with three pages, back from page 0 is (0 + 2) % 3 = 2.
        TabbedNotebook1->SetPageIndex((TabbedNotebook1->PageIndex() + (back ? count - 1 : 1)) % count);
        key = 0;
    }
}

void TFindFile::Collapse()
{
    // Has to be cleared before the height changes. The resize runs FitResultPanel, which with
    // Expanded still set would see room for -5 and shrink the result list to nothing, losing the
    // height kept for the next search.
    Expanded = false;
    id_ResultPanel->SetVisible(false);
    // The dialog ends where the result panel begins, as it was laid out for the dialog's font.
    SetClientHeight(id_ResultPanel->Top());
    for (TButton* b : {id_view, id_NewSearch, id_gotopath, id_WorkWithFound})
        b->SetEnabled(false);
}

void TFindFile::Expand()
{
    Expanded = true;
    // Makes the client area large enough for the panel at the height it has kept. FitResultPanel
    // then uses the height the window really has, which may differ, for instance when it is
    // maximized. On an expanded dialog whose panel already fits, nothing changes.
    SetClientHeight(id_ResultPanel->Top() + id_ResultPanel->Height() + kResultMargin);
    FitResultPanel();
    id_ResultPanel->SetVisible(true);
}

void TFindFile::FitResultPanel()
{
    if (!Expanded)
        return;
    SetResultPanelHeight(ClientHeight() - id_ResultPanel->Top() - kResultMargin);
}

// Gives the panel the height "room" by letting the list alone take up the difference; the buttons
// and the status line move by the same amount. From a panel of 255 with a list of 180, a room of
// 155 gives a list of 80 and a shift of -100. The list stops at 0, so the panel never gets smaller
// than its other controls need.
void TFindFile::SetResultPanelHeight(int room)
{
    const int list = std::max(0, id_ResultBox->Height() + room - id_ResultPanel->Height());
    const int shift = list - id_ResultBox->Height();
    if (shift == 0)
        return;
    id_ResultBox->SetHeight(list);
    for (TControl* c : {static_cast<TControl*>(id_view), static_cast<TControl*>(id_NewSearch),
                        static_cast<TControl*>(id_gotopath), static_cast<TControl*>(id_WorkWithFound),
                        static_cast<TControl*>(id_StatusPanel)})
        c->SetTop(c->Top() + shift);
    id_ResultPanel->SetHeight(id_ResultPanel->Height() + shift);
}

// Restores the place saved for the present screen size. The value -100 for SearchX stands for
// "nothing saved" and leaves the dialog centred. SearchDY is the height of the result panel, not
// of the window, because the dialog opens collapsed whatever it looked like when it was closed.
void TFindFile::RestorePlace()
{
    char section[64];
    GetScreenSizeSection(section);
    const int x = ReadIniLong(section, "SearchX", -100, SettingsFilePath);
    if (x == -100)
        return;
    const int y = ReadIniLong(section, "SearchY", 0, SettingsFilePath);
    const int width = ReadIniLong(section, "SearchDX", Width(), SettingsFilePath);
    const int panel = ReadIniLong(section, "SearchDY", id_ResultPanel->Height(), SettingsFilePath);
    // The result panel keeps its height for when the results show; the notebook alone is shown first.
    if (panel > 0)
        SetResultPanelHeight(panel);
    Position = TPosition::poDesigned;
    SetBounds(x, y, width, Height());
    if (ReadIniLong(section, "SearchMax", 0, SettingsFilePath) == 1)
        SetWindowState(TWindowState::wsMaximized);
}

void TFindFile::SavePlace()
{
    char section[64];
    GetScreenSizeSection(section);
    SaveWindowPos(Handle(), "Search");
    // Written after SaveWindowPos, so that SearchDY ends up holding the result panel's height, as
    // RestorePlace expects, whatever that call has stored.
    WriteIniInt(id_ResultPanel->Height(), "SearchDY", section);
}

// Drops the rows together with the results they are drawn from. GoToFileClick and CancelClick call
// it before closing, so whatever is still needed from a hit has to be copied first.
void TFindFile::ClearResults()
{
    id_ResultBox->Clear();
    // The list scrolls sideways only as far as the rows of this search need.
    id_ResultBox->Perform(LB_SETHORIZONTALEXTENT, 0, 0);
    Search.results.reset();
    Search.filesFound = Search.directoriesFound = 0;
}

// ---- search ----

// The help topic of the shown page.
void TFindFile::id_GlobalHelpClick(TObject*)
{
    const int page = TabbedNotebook1->PageIndex();
    // A page without an entry in the table leaves HelpContext at its last value.
    if (page >= 0 && page < static_cast<int>(std::size(kPageHelpContexts)))
        HelpContext = kPageHelpContexts[page];
    Application->HelpContext(HelpContext);
}

// One button with several meanings, tested in this order: in define mode it saves the search and
// closes, during a search it stops it, with the focus in the result list it goes to the file, and
// with the focus in the list of saved searches it loads one. Only after all these does it start a
// search.
void TFindFile::StartSearchClick(TObject*)
{
    if (DefineMode) {
        if (SaveSearch(*this, PresetName))
            ModalResult = mrOk;
        return;
    }
    if (Search.running) {
        Search.stop = true;
        return;
    }
    if (id_ResultBox->Focused() && Expanded)
        return GoToFileClick(nullptr);
    if (id_PreviousList->Focused())
        return LoadClick(nullptr);
    const DWORD now = GetTickCount();
    // LastClick is 0 until a first search has ended. The test that now is not below LastClick
    // keeps a tick counter that has wrapped round from blocking the button.
    if (LastClick != 0 && now - LastClick < kDoubleClickGuard && now >= LastClick) {
        MessageBeep(0);
        return;
    }
    id_startsearch->SetCaption(LangStr(1142));
    ClearResults();
    // Fills Search.criteria anew from the controls. It has to run before the lines below that read
    // the criteria, such as the test for duplicates in onHit.
    BuildCriteria(*this);
    // A checked box counts only while it is enabled, since EnableOptions may have switched it off
    // with its check mark still set.
    Search.onlySelected = id_searchselected->Checked() && id_searchselected->Enabled();
    Search.selection.clear();
    // Copies the selected entries out of the active panel, so that the search works on its own
    // list while events keep running. The entry ".." is skipped even if selected; it would take
    // the search to the parent folder. The folder and the name are joined without a separator
    // between them.
    if (Search.onlySelected) {
        const std::string folder = GetPanelDir(ActivePanel);
        if (const tfilecollection* list = PanelFileList(ActivePanel))
            for (int i = 0; i < list->Count(); ++i) {
                const tfileitem* e = list->At(i);
                if (!PanelListIsSelected(ActivePanel, i) || e->Name == "..")
                    continue;
                Search.selection.push_back({folder + e->Name, (e->Attr & faDirectory) != 0, e->Size(), e->Time,
                                            e->Attr, e->ExtFlags});
            }
        Search.selectionFlat = PanelState[ActivePanel].ResultListMark != 0;
    }
    Search.sortMode = PanelState[ActivePanel].SortColumn;
    Expand();
    // Only the fields this search really uses go into the histories: no folder when the selection
    // is searched, and no text when the text option is off.
    ComboBoxItems name(id_SearchName), in(id_SearchIn), text(id_TextToFind);
    AddToHistory(name, false);
    if (!Search.onlySelected)
        AddToHistory(in, false);
    if (id_DoFindText->Checked())
        AddToHistory(text, false);
    TDialogProgress progress(*this);
    EngineRun run(progress, RunStart{});
    // Points to a local of this method, so it has to be set back to null before the method
    // returns, as is done right after the search.
    Search.run = &run;
    // Rows appear while the search runs, except for duplicates: their hits are regrouped at the
    // end and would stand in the wrong order until then.
    Search.onHit = [this](const tfileitem&) {
        if (!Search.criteria.FindDuplicates)
            AddResultRow(*id_ResultBox, -1);
    };
    // The literal is three backslashes. For a start path beginning with them a comparison by
    // contents is refused with a message, and no search runs.
    if (Search.criteria.FindDuplicates && Search.criteria.DupSameContents &&
        Search.criteria.StartPath.rfind("\\\\\\", 0) == 0) {
        Tell(Handle(), 1348, MB_ICONEXCLAMATION);
    } else {
        RunSearch(Search);
    }
    Search.run = nullptr;
    // Row n shows hit n - 1 of the result list, which a duplicate search has grouped since: one
    // row for each hit that is left.
    if (Search.results) {
        // Painting is off while the rows are refilled, so that the list does not redraw for each
        // one.
        id_ResultBox->Perform(WM_SETREDRAW, 0, 0);
        id_ResultBox->Clear();
        for (int i = 0; i < Search.results->Count(); ++i)
            AddResultRow(*id_ResultBox, -1);
        id_ResultBox->Perform(WM_SETREDRAW, 1, 0);
    }
    id_startsearch->SetCaption("&Start search");
    MessageBeep(0);
    if (Search.startPathFailed)
        Tell(Handle(), 30009, MB_ICONEXCLAMATION);
    id_NewSearch->SetEnabled(true);
    // After a failed start path there is nothing to go to or to view. Feeding to the listbox is
    // also off when archives were searched, as hits may then be members inside an archive and not
    // files on disk.
    id_gotopath->SetEnabled(!Search.startPathFailed);
    id_view->SetEnabled(!Search.startPathFailed);
    id_WorkWithFound->SetEnabled(!Search.startPathFailed && !Search.criteria.SearchArchives);
    // The status row goes on top only now and moves the hits down by one, which gives the rule the
    // handlers use: row n is hit n - 1. With three hits the list has four rows, and row 1, the
    // first hit, is selected below; without hits the status row is.
    AddResultRow(*id_ResultBox, 0);
    id_StatusPanel->SetCaption(Search.statusText);
    id_ResultBox->SetFocus();
    id_ResultBox->SetItemIndex(id_ResultBox->Count() > 1 ? 1 : 0);
    // Taken at the end and not at the start, because clicks made during a long search may still be
    // waiting.
    LastClick = GetTickCount();
}

// The first click during a search only stops it, and the dialog stays open with the hits found so
// far; closing takes another click, after the guard time.
void TFindFile::CancelClick(TObject*)
{
    if (Search.running) {
        Search.stop = true;
        return;
    }
    const DWORD now = GetTickCount();
    if (LastClick != 0 && now >= LastClick && now - LastClick < kDoubleClickGuard) {
        MessageBeep(0);
        return;
    }
    ClearResults();
    // Saved searches changed in define mode have already been written, so the caller is told of
    // success even though the dialog was cancelled.
    ModalResult = DefineMode && Changed ? mrOk : mrCancel;
}

// ---- the result list ----

void TFindFile::GoToFileClick(TObject*)
{
    if (Search.running)
        return;
    const int row = id_ResultBox->ItemIndex();
    if (!Search.results || row < 1 || row > Search.results->Count()) {
        Tell(Handle(), 37, MB_ICONINFORMATION);
        return;
    }
    // The name has to be copied before ClearResults, which destroys the item it is read from.
    ResultText = Search.results->At(row - 1)->Name;
    ClearResults();
    ModalResult = mrOk;
}

void TFindFile::ViewClick(TObject*)
{
    const int row = id_ResultBox->ItemIndex();
    if (Search.running || !Search.results || row < 1 || row > Search.results->Count()) {
        MessageBeep(0);
        return;
    }
    const tfileitem* item = Search.results->At(row - 1);
    // A directory has nothing to view and is passed over without a beep.
    if ((item->Attr & faDirectory) != 0)
        return;
    // A hit inside an archive ("archive/member", its header offset kept with it) is viewed as a
    // copy unpacked into the temporary folder, TAB-marked so that the viewer deletes it when done;
    // a copy that cannot be made ends quietly.
    std::string file = item->Name;
    const bool inArchive = file.find('/') != std::string::npos;
    if (inArchive) {
        const auto offset = static_cast<std::uint64_t>(static_cast<const tsearchfileitem*>(item)->Extra);
        // On success the call has replaced the name in "file" by a TAB and the path of the
        // unpacked copy. Anything else, such as a name without the TAB or a TAB with nothing after
        // it, counts as failure.
        if (!ExtractToTemp(offset, file, false, false) || file.size() < 2 || file[0] != '\t')
            return;
    }
    // The viewer gets the path without the TAB. A result other than 0 means that it opened and,
    // for an unpacked copy, has taken over deleting it.
    if (OpenViewerOnList(Handle(), inArchive ? ViewerFileOf(file.substr(1), true) : ViewerFileOf(file)) != 0)
        return;
    // No viewer has taken the copy over, so it is deleted here; the + 1 skips the TAB.
    if (inArchive)
        FsDeleteFile(file.c_str() + 1, false);
    Tell(Handle(), 116, MB_ICONEXCLAMATION);
}

void TFindFile::WorkWithFoundClick(TObject*)
{
    if (Search.running)
        return;
    if (!Search.results || Search.results->Count() == 0) {
        Tell(Handle(), 38, MB_ICONINFORMATION);
        return;
    }
    // The marker tells ShowFindFilesDialog to hand the whole result list to its caller, with two
    // signs for grouped duplicates. That is why this handler, unlike GoToFileClick, must not call
    // ClearResults.
    ResultText = Search.criteria.FindDuplicates ? "##" : "#";
    ModalResult = mrOk;
}

// Only the results go; the options on the pages stay as they were, ready to be changed for the
// next search.
void TFindFile::NewSearchClick(TObject*)
{
    Collapse();
    ClearResults();
    TabbedNotebook1->SetPageIndex(0);
    id_SearchName->SetFocus();
}

void TFindFile::ResultBoxKeyDown(TObject*, WORD& key, TShiftState shift)
{
    if (key == VK_RETURN && shift == 0) {
        key = 0;
        GoToFileClick(nullptr);
    } else if (shift == ssCtrl && (key == 'C' || key == VK_INSERT)) {
        key = 0;
        CopyResultNames();
    }
}

// Copies the names of all hits, not only of the selected one, one per line, with a backslash after
// a directory's name. The limit below can cut the last name in the middle.
void TFindFile::CopyResultNames()
{
    if (!Search.results)
        return;
    std::string text;
    for (int i = 0; i < Search.results->Count(); ++i) {
        const tfileitem* item = Search.results->At(i);
        text += item->Name + ((item->Attr & faDirectory) != 0 ? "\\" : "") + "\r\n";
    }
    // The clipboard text of a 16-bit list box: at most 255 characters.
    if (text.size() > 255)
        text.resize(255);
    kvwin::SetClipboardTextAndFiles(text, {});
}

// Gives the text of a row at the moment it is painted. Row 0 is the status line and stays blank
// while a search runs; row n shows hit n - 1, and a row beyond the results is empty. The cast
// requires that Search.results holds only tsearchfileitem objects.
std::string TFindFile::ResultRowText(int row) const
{
    if (row == 0 && !Search.running)
        return Search.statusText;
    if (!Search.results || row < 1 || row > Search.results->Count())
        return {};
    const auto* item = static_cast<const tsearchfileitem*>(Search.results->At(row - 1));
    if (Search.criteria.FindDuplicates)
        return DuplicateRowText(item->Name);
    return (item->Attr & faDirectory) != 0 ? "[" + item->Name + "]" : item->Name;
}

// A row: its text, and under the last file of a set of duplicates a dotted line along its bottom.
// The widest text drawn so far sets how far the list scrolls sideways.
void TFindFile::ResultBoxDrawItem(int index, TRect rect, TOwnerDrawState)
{
    if (index < id_ResultBox->TopIndex() || index > id_ResultBox->TopIndex() + kDrawnRows)
        return;
    TCanvas& canvas = id_ResultBox->Canvas();
    canvas.FillRect(rect);
    const std::string text = ResultRowText(index);
    canvas.TextOut(rect.left + 2, rect.top, text);
    const int width = canvas.TextWidth(text) + kExtentMargin;
    // The extent only grows while rows are drawn, so scrolling to a longer name widens it;
    // ClearResults sets it back to 0 for the next search.
    if (width > id_ResultBox->Perform(LB_GETHORIZONTALEXTENT, 0, 0))
        id_ResultBox->Perform(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
    const bool groupEnd = Search.results && index >= 1 && index <= Search.results->Count() &&
                          static_cast<const tsearchfileitem*>(Search.results->At(index - 1))->GroupEnd;
    if (!groupEnd)
        return;
    // The line takes the colour of the row's text, so it stays visible on a selected row too. The
    // pen goes back to solid afterwards, because the canvas is shared by all rows.
    canvas.Pen.Color = canvas.Font.Color;
    canvas.Pen.Style = TPenStyle::psDot;
    canvas.MoveTo(rect.left, rect.bottom - 1);
    canvas.LineTo(rect.right, rect.bottom - 1);
    canvas.Pen.Style = TPenStyle::psSolid;
}

// Shows date, time and size of the selected hit in the status panel; the status row, or a row
// without a hit, brings back the summary of the search.
void TFindFile::ResultBoxClick(TObject*)
{
    const int row = id_ResultBox->ItemIndex();
    if (!Search.results || row < 1 || row > Search.results->Count()) {
        id_StatusPanel->SetCaption(Search.statusText);
        return;
    }
    const tfileitem* item = Search.results->At(row - 1);
    char date[32], time[16], size[32];
    FormatDosDate(item->Time, date, true);
    FormatDosTime(item->Time, time, true);
    FormatThousands64(static_cast<std::int64_t>(item->Size()), size);
    id_StatusPanel->SetCaption(std::string(date) + " " + time + ", " + size + " bytes");
}

// ---- saved searches ----

void TFindFile::FillPreviousList()
{
    id_PreviousList->Clear();
    std::vector<char> keys(65536, '\0');
    // A null key name asks for the names of all keys in the section. They arrive one after the
    // other, each ended by a zero character, with an empty name marking the end of the list.
    GetPrivateProfileString(SearchesSection, nullptr, "", keys.data(), static_cast<int>(keys.size()),
                            SettingsFilePath);
    std::vector<std::string> names;
    for (const char* k = keys.data(); *k != '\0'; k += std::strlen(k) + 1) {
        const std::string key = k;
        const std::string suffix = SearchForSuffix;
        // Of the several keys a saved search has, only the one for its masks is counted, so each
        // search is listed once. The suffix is compared without regard to case: Docs_SearchFor has
        // the tail "_searchfor" and gives "Docs". A key that is nothing but the suffix has no name
        // and is skipped.
        if (key.size() > 10 && key.size() > suffix.size()) {
            std::string tail = key.substr(key.size() - suffix.size());
            AnsiLowerBuff(tail.data(), static_cast<UINT>(tail.size()));
            if (tail == "_searchfor")
                names.push_back(key.substr(0, key.size() - suffix.size()));
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        id_PreviousList->AddItem(n);
}

// Shows what a saved search looks for without loading it. Masks *.txt, folder c:\docs and text abc
// give: "*.txt" in "c:\docs", text "abc". Empty masks are shown as *.*, and an empty folder or
// text is left out.
void TFindFile::PreviousListClick(TObject*)
{
    const int row = id_PreviousList->ItemIndex();
    if (row < 0)
        return;
    const std::string name = id_PreviousList->Item(row);
    const std::string masks = ReadSearchValue(name, SearchForSuffix);
    const std::string in = ReadSearchValue(name, SearchInSuffix);
    const std::string text = ReadSearchValue(name, SearchTextSuffix);
    std::string shown = "\"" + (masks.empty() ? std::string("*.*") : masks) + "\"";
    if (!in.empty())
        shown += " in \"" + in + "\"";
    if (!text.empty())
        shown += ", text \"" + text + "\"";
    id_SearchContents->SetCaption(shown);
}

void TFindFile::LoadClick(TObject*)
{
    const int row = id_PreviousList->ItemIndex();
    if (row < 0)
        return;
    // The loaded name becomes the one that SaveClick proposes, so changing a saved search and
    // storing it again needs no typing.
    LastSavedName = id_PreviousList->Item(row);
    LoadSearchIntoDialog(*this, LastSavedName);
    TabbedNotebook1->SetPageIndex(0);
}

// After a saved search changed: the colour filters read it again and the panels' filters are
// evaluated anew when the main window is next activated.
static void SavedSearchesChanged(TFindFile& form)
{
    form.Changed = true;
    LoadColorFilters(false);
    for (PanelSide side : {LeftPanel, RightPanel})
        PanelState[side].ListingCheckValue = 0;
    RereadOnActivate = 1;
}

void TFindFile::SaveClick(TObject*)
{
    if (SaveSearch(*this, LastSavedName))
        SavedSearchesChanged(*this);
}

void TFindFile::DeleteClick(TObject*)
{
    const int row = id_PreviousList->ItemIndex();
    if (row < 0)
        return;
    const std::string name = id_PreviousList->Item(row);
    // A null value removes the key. The list has to cover every suffix a saved search can have, or
    // the remaining keys would be picked up by a later search of the same name.
    for (const char* suffix : {SearchForSuffix, SearchInSuffix, SearchTextSuffix, SearchFlagsSuffix, "_plugin"})
        WritePrivateProfileString(SearchesSection, (name + suffix).c_str(), nullptr, SettingsFilePath);
    id_PreviousList->DeleteItem(row);
    id_SearchContents->SetCaption("");
    SavedSearchesChanged(*this);
}

// ---- criteria, saving and loading ----

void BuildCriteria(TFindFile& form)
{
    // Starts from a fresh object, so that no criterion of an earlier search survives in a field
    // that the present options leave unset.
    TMatchFile& m = form.Search.criteria;
    m = TMatchFile();
    const std::string mask = form.id_SearchName->Text();
    // The "<" in front tells SetMask that the rest is a regular expression.
    m.SetMask(form.id_RegEx->Checked() ? "<" + mask : mask);
    m.DepthLimit = static_cast<std::int16_t>(form.LimitDepthCombo->ItemIndex() - 1);
    m.CurrentDepth = 0;
    if (m.StartPath.empty()) {
        std::string in = form.id_SearchIn->Text().substr(0, 259);
        if (in.empty() || !IsAbsolute(in)) {
            std::string base = GetPanelPath(ActivePanel);
            if (base.empty())
                base = "c:\\";
            if (!in.empty() && in[0] == '\\')
                in = base.substr(0, 3) + in.substr(1);
            else if (!in.empty())
                in = (base.back() == '\\' ? base : base + "\\") + in;
            else
                in = base;
        }
        m.StartPath = in;
    }
    // Several start paths: after a ";" comes a drive letter and ":" or a UNC name.
    form.Search.severalStartPaths = false;
    // A ";" may be part of a folder's name, so it separates paths only if an absolute one follows,
    // with further semicolons and blanks skipped. "c:\a; d:\b" counts as several start paths,
    // "c:\a;b" as one.
    const std::size_t semi = m.StartPath.find(';');
    if (semi != std::string::npos) {
        std::size_t i = semi;
        while (i < m.StartPath.size() && (m.StartPath[i] == ';' || m.StartPath[i] == ' '))
            ++i;
        const std::string next = m.StartPath.substr(i);
        form.Search.severalStartPaths = IsAbsolute(next);
    }
    m.SearchArchives = form.id_searchpackers->Checked();
    // Reads SearchArchives and the mask's parts, and so has to come after SetMask and the line
    // above.
    form.Search.allNamesMask = m.NameMask.find_first_of(" ;|") != std::string::npos || m.SearchArchives ||
                               m.MaskKind == MaskContains || m.RawMaskList;
    m.TextCriterion = form.id_DoFindText->Checked();
    m.WholeWords = form.id_wholewords->Checked();
    m.CaseSensitive = form.id_case->Checked();
    m.DosCharset = form.id_Dos->Checked();
    m.NotContaining = form.id_NotContained->Checked();
    m.HexText = form.id_Hex->Checked();
    m.UnicodeText = form.id_Unicode->Checked();
    m.Utf8Text = form.id_utf8->Checked();
    m.TextRegEx = form.id_RegExText->Checked();
    if (m.TextCriterion) {
        std::string text = form.id_TextToFind->Text().substr(0, 259);
        // Escapes are left alone in a regular expression, where the backslash belongs to its own
        // syntax. For the same reason the pattern is not lowered below: that would turn \D,
        // anything but a digit, into \d.
        if (!m.TextRegEx) {
            std::vector<char> expanded(text.size() * 2 + 2, '\0');
            ExpandEscapes(expanded.data(), text.c_str());
            text = expanded.data();
        }
        // Lowering has to come before the conversion to the DOS charset, because AnsiLowerBuff
        // expects Windows character codes; after it, accented letters would be changed wrongly.
        if (!m.CaseSensitive && !m.TextRegEx)
            AnsiLowerBuff(text.data(), static_cast<UINT>(text.size()));
        if (m.DosCharset)
            AnsiToOemBuff(text.c_str(), text.data(), static_cast<UINT>(text.size()));
        m.TextPattern = text;
    }
    if (form.id_SearchDate->Checked()) {
        m.SetDateLimit(true, form.id_DateFrom->Text());
        m.SetDateLimit(false, form.id_DateTo->Text());
        m.DateMode = 2;
    } else if (form.id_SearchDelay->Checked()) {
        m.NotOlderText = form.id_DelayEdit->Text();
        // The list index minus 1, as the saved flags store it: day(s), at index 2, becomes unit 1.
        m.NotOlderUnit = static_cast<std::int16_t>(form.id_DelayUnit->ItemIndex() - 1);
        m.SetNotOlderThan(m.NotOlderText, m.NotOlderUnit);
    } else {
        m.DateMode = 0;
    }
    if (form.id_SearchSize->Checked()) {
        const int c = form.id_LargerSmaller->ItemIndex();
        m.SizeCompare = c == 1 ? 2 : c == 2 ? 3 : 1;
        char* end = nullptr;
        const std::string text = form.id_SizeEdit->Text();
        const double value = std::strtod(text.c_str(), &end);
        // The number has to fill the whole field. An empty field or a text such as 12x gives the
        // limit 0, and the field is set to 0 so that the user sees what was searched for.
        if (text.empty() || end == nullptr || *end != '\0') {
            m.SizeLimit = 0;
            form.id_SizeEdit->SetText("0");
        } else {
            // Rounded before the unit is applied: 2.6 with kbytes becomes 3 and then 3072 bytes.
            m.SizeLimit = static_cast<std::int64_t>(std::nearbyint(value));
        }
        // Mbytes passes through both steps: 3 becomes 3072 and then 3145728.
        const int unit = form.id_SizeUnit->ItemIndex();
        if (unit >= 1)
            m.SizeLimit *= 1024;
        if (unit == 2)
            m.SizeLimit *= 1024;
    }
    m.RequiredAttr = m.ExcludedAttr = 0;
    m.MustBeCompressed = m.MustNotBeCompressed = m.MustBeEncrypted = m.MustNotBeEncrypted = false;
    // A checked box makes its attribute required, a clear one excludes it, and a grayed one adds
    // to neither mask. Compression and encryption are kept in flags of their own next to the
    // masks, one for "must" and one for "must not".
    if (form.id_SearchAttribs->Checked()) {
        const std::pair<TCheckBox*, BYTE> bits[] = {{form.id_Archive, faArchive},   {form.id_ReadOnly, faReadOnly},
                                                    {form.id_Hidden, faHidden},     {form.id_System, faSysFile},
                                                    {form.id_Directory, faDirectory}};
        for (const auto& [box, bit] : bits) {
            if (box->State() == TCheckBoxState::cbChecked)
                m.RequiredAttr |= bit;
            else if (box->State() == TCheckBoxState::cbUnchecked)
                m.ExcludedAttr |= bit;
        }
        m.MustBeCompressed = form.id_Packed->State() == TCheckBoxState::cbChecked;
        m.MustNotBeCompressed = form.id_Packed->State() == TCheckBoxState::cbUnchecked;
        m.MustBeEncrypted = form.id_encrypted->State() == TCheckBoxState::cbChecked;
        m.MustNotBeEncrypted = form.id_encrypted->State() == TCheckBoxState::cbUnchecked;
    }
    // Stays off when the group is checked but each box is grayed, since nothing is then asked of
    // the attributes.
    m.AttributesOn = m.RequiredAttr != 0 || m.ExcludedAttr != 0 || m.MustBeCompressed || m.MustNotBeCompressed ||
                     m.MustBeEncrypted || m.MustNotBeEncrypted;
    m.FindDuplicates = form.id_DupeFinder->Checked() && !form.DefineMode;
    m.DupSameName = form.id_SameNames->Checked();
    m.DupSameContents = form.id_SameContents->Checked();
    // Files with the same contents have the same size, so comparing contents brings the size
    // comparison with it, whatever that box says.
    m.DupSameSize = form.id_SameSize->Checked() || m.DupSameContents;
}

// A name becomes the start of a key in the settings file. There an "=" ends the key, so "a=b"
// would be read back as "a", a line break would split the entry, and blanks at the ends may be
// dropped. Square brackets pass, because SaveSearch replaces them.
bool IsStorableSearchName(const std::string& name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t')
        return false;
    return name.find_first_of("=\r\n") == std::string::npos;
}

// Writes the options as twelve fields with "|" between them: archives, option digits, two for the
// dates, two for the age, three for the size, then attributes, duplicates and depth. A group that
// is off still writes its separators, because LoadSearchIntoDialog finds fields by number. With
// the default options the text is 0|000002000020|||||||||0000| and the depth at the end is empty.
std::string SearchFlagsText(TFindFile& f)
{
    auto d = [](const TCheckBox* b) { return b->Checked() ? '1' : '0'; };
    std::string options;
    // The position of a digit is its meaning, and LoadSearchIntoDialog uses the same positions. A
    // new option has to go at the end, or stored searches would be misread.
    for (char c : {d(f.id_wholewords), d(f.id_case), d(f.id_Dos), d(f.id_NotContained), d(f.id_searchselected),
                   StateDigit(f.id_Packed), d(f.id_Hex), d(f.id_Unicode), d(f.id_RegEx), d(f.id_RegExText),
                   StateDigit(f.id_encrypted), d(f.id_utf8)})
        options += c;
    std::string flags = std::string(f.id_searchpackers->Checked() ? "1" : "0") + "|" + options + "|";
    flags += f.id_SearchDate->Checked() ? f.id_DateFrom->Text() + "|" + f.id_DateTo->Text() + "|" : "||";
    flags += f.id_SearchDelay->Checked()
                 ? f.id_DelayEdit->Text() + "|" + std::to_string(f.id_DelayUnit->ItemIndex() - 1) + "|"
                 : "||";
    flags += f.id_SearchSize->Checked() ? std::to_string(f.id_LargerSmaller->ItemIndex()) + "|" +
                                              f.id_SizeEdit->Text() + "|" + std::to_string(f.id_SizeUnit->ItemIndex()) +
                                              "|"
                                        : "|||";
    if (f.id_SearchAttribs->Checked())
        for (const TCheckBox* b : {f.id_Archive, f.id_ReadOnly, f.id_Hidden, f.id_System, f.id_Directory})
            flags += StateDigit(b);
    flags += "|";
    // Same name and same size are stored inverted, 1 for off, so that zeros, or missing digits,
    // stand for the default of both on.
    if (f.DefineMode)
        flags += "0000";
    else
        flags += std::string{d(f.id_DupeFinder), d(f.id_SameContents), f.id_SameNames->Checked() ? '0' : '1',
                             f.id_SameSize->Checked() ? '0' : '1'};
    flags += "|";
    // Unlimited depth is stored as an empty field; "current dir only", at index 1, is stored as 0.
    if (f.LimitDepthCombo->ItemIndex() > 0)
        flags += std::to_string(f.LimitDepthCombo->ItemIndex() - 1);
    return flags;
}

bool SaveSearch(TFindFile& form, const std::string& proposedName)
{
    std::string caption = form.id_Save->Caption();
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    std::string name = proposedName;
    // Asks until the name can be stored or the user cancels; a refused name stays in the field to
    // be corrected.
    for (;;) {
        if (InputLineDialogPlain(form.Handle(), caption.c_str(), caption.c_str(), name, 259) != mrOk)
            return false;
        // A name the settings file cannot hold as a key would read back as another one.
        if (IsStorableSearchName(name))
            break;
        MessageBeep(MB_ICONEXCLAMATION);
    }
    // A line of the settings file that begins with "[" would be taken for a section heading, so
    // the brackets become parentheses. This comes before the name is used for the keys, the list
    // and LastSavedName, which have to agree.
    for (char& c : name)
        if (c == '[')
            c = '(';
        else if (c == ']')
            c = ')';
    auto put = [&](const char* suffix, const std::string& value) {
        WritePrivateProfileString(SearchesSection, (name + suffix).c_str(), value.c_str(), SettingsFilePath);
    };
    put(SearchForSuffix, form.id_SearchName->Text());
    put(SearchInSuffix, form.id_SearchIn->Text());
    // The text is stored only when it is searched for; on loading, an empty text is what switches
    // the text option off.
    put(SearchTextSuffix, form.id_DoFindText->Checked() ? form.id_TextToFind->Text() : "");
    put(SearchFlagsSuffix, SearchFlagsText(form));
    // Saving under a name already listed overwrites its keys and must not add a second row.
    bool listed = false;
    for (int i = 0; i < form.id_PreviousList->Count(); ++i)
        listed = listed || form.id_PreviousList->Item(i) == name;
    if (!listed)
        form.id_PreviousList->AddItem(name);
    form.LastSavedName = name;
    return true;
}

void LoadSearchIntoDialog(TFindFile& f, const std::string& name)
{
    f.id_SearchName->SetText(ReadSearchValue(name, SearchForSuffix));
    f.id_SearchIn->SetText(ReadSearchValue(name, SearchInSuffix));
    const std::string text = ReadSearchValue(name, SearchTextSuffix);
    f.id_TextToFind->SetText(text);
    f.id_DoFindText->SetChecked(!text.empty());
    const std::vector<std::string> fl = TokenList(ReadSearchValue(name, SearchFlagsSuffix), '|');
    // Counts fields from 1, and a field the text does not have reads as empty, so a shortened or
    // missing flags value loads as options that are off. The numbering relies on empty fields
    // being kept by the split.
    auto field = [&](std::size_t n) { return n <= fl.size() ? fl[n - 1] : std::string(); };
    f.id_searchpackers->SetChecked(field(1) == "1");
    const std::string o = field(2);
    auto digit = [&](std::size_t i) { return i < o.size() ? o[i] : '\0'; };
    // One entry per digit written by SearchFlagsText. The null entries are "only in selected",
    // which is not restored, and the compressed and encrypted boxes, which have three states and
    // are set after the loop.
    TCheckBox* plain[] = {f.id_wholewords, f.id_case, f.id_Dos, f.id_NotContained, nullptr, nullptr,
                          f.id_Hex,        f.id_Unicode, f.id_RegEx, f.id_RegExText, nullptr, f.id_utf8};
    for (std::size_t i = 0; i < 12; ++i)
        if (plain[i] != nullptr)
            plain[i]->SetChecked(digit(i) == '1');
    SetStateDigit(f.id_Packed, digit(5));
    SetStateDigit(f.id_encrypted, digit(10));
    f.id_SearchDate->SetChecked(!field(3).empty() || !field(4).empty());
    if (!field(3).empty())
        f.id_DateFrom->SetText(field(3));
    if (!field(4).empty())
        f.id_DateTo->SetText(field(4));
    f.id_SearchDelay->SetChecked(!field(5).empty());
    if (!field(5).empty()) {
        f.id_DelayEdit->SetText(field(5));
        const std::string unit = field(6);
        // Undoes the minus 1 of saving: "1" selects index 2, day(s), and a value with a minus sign
        // selects the first entry.
        f.id_DelayUnit->SetItemIndex(!unit.empty() && unit[0] == '-' ? 0 : std::atoi(unit.c_str()) + 1);
    }
    f.id_SearchSize->SetChecked(!field(7).empty());
    if (!field(7).empty()) {
        f.id_LargerSmaller->SetItemIndex(std::atoi(field(7).c_str()));
        f.id_SizeEdit->SetText(field(8));
        f.id_SizeUnit->SetItemIndex(std::atoi(field(9).c_str()));
    }
    const std::string attrs = field(10);
    // The compressed and encrypted digits stand among the options and not in the attribute field.
    // If either of them is not "don't care", the group is switched on even though the attribute
    // field is empty.
    f.id_SearchAttribs->SetChecked(attrs.size() == 5 || f.id_Packed->State() != TCheckBoxState::cbGrayed ||
                                   f.id_encrypted->State() != TCheckBoxState::cbGrayed);
    TCheckBox* attrBoxes[] = {f.id_Archive, f.id_ReadOnly, f.id_Hidden, f.id_System, f.id_Directory};
    for (std::size_t i = 0; i < 5; ++i)
        SetStateDigit(attrBoxes[i], i < attrs.size() ? attrs[i] : '2');
    const std::string dup = field(11);
    // A field that is too short leaves the duplicate boxes as they are. The third and fourth
    // digits may be missing, which means on, as does a 0.
    if (dup.size() >= 2) {
        f.id_DupeFinder->SetChecked(dup[0] == '1');
        f.id_SameContents->SetChecked(dup[1] == '1');
        f.id_SameNames->SetChecked(dup.size() < 3 || dup[2] != '1');
        f.id_SameSize->SetChecked(dup.size() < 4 || dup[3] != '1');
    }
    char* end = nullptr;
    const std::string depth = field(12);
    const long value = std::strtol(depth.c_str(), &end, 10);
    // The whole field has to be a number from -1 to 100, otherwise the depth becomes unlimited.
    // "0" selects "current dir only" and "5" selects index 6. The limits match the entries that
    // MakeGeneralPage adds.
    f.LimitDepthCombo->SetItemIndex(!depth.empty() && *end == '\0' && value >= -1 && value <= 100
                                        ? static_cast<int>(value) + 1
                                        : 0);
    f.EnableOptions();
}

// ---- entry points ----

bool ShowFindFilesDialog(HWND owner, const std::string& startPath, std::string& resultText,
                         tfilecollection*& resultList, bool selectionNotAllowed)
{
    // On success the caller gets either the full name of one hit in resultText, or "#" or "##"
    // together with resultList. Both outputs are reset first, so a cancelled dialog leaves them
    // empty and null.
    resultText.clear();
    resultList = nullptr;
    if (QApplication::instance() == nullptr)
        return false;
    TComponent* formOwner = owner != 0 && Application != nullptr && owner == Application->MainHandle()
                                ? static_cast<TComponent*>(Application->MainForm)
                                : nullptr;
    TFindFile form(formOwner, startPath, false);
    form.id_RegEx->SetVisible(false);
    form.id_RegExText->SetVisible(false);
    const tfilecollection* list = PanelFileList(ActivePanel);
    // Selected entries count only if at least one is something other than "..", the same exception
    // that StartSearchClick makes when it collects them.
    bool anySelected = false;
    if (list != nullptr && PanelListSelCount(ActivePanel) > 0)
        for (int i = 0; i < list->Count() && !anySelected; ++i)
            anySelected = PanelListIsSelected(ActivePanel, i) && list->At(i)->Name != "..";
    form.SelectionAllowed = anySelected && !selectionNotAllowed;
    form.id_searchselected->SetChecked(form.SelectionAllowed);
    ComboBoxItems name(form.id_SearchName), in(form.id_SearchIn), text(form.id_TextToFind);
    LoadHistory(name, "SearchName", nullptr);
    LoadHistory(in, "SearchIn", nullptr);
    LoadHistory(text, "SearchText", nullptr);
    form.id_SearchName->SetText(name.ItemCount() > 0 ? name.Item(0) : "");
    ToolDialogActive = 1;
    const WORD answer = ShowModalFor(owner, &form);
    ToolDialogActive = 0;
    // The place and the histories are kept after a cancel as well, so this stands before the test
    // of the answer.
    form.SavePlace();
    SaveHistory(name, "SearchName", nullptr);
    SaveHistory(in, "SearchIn", nullptr);
    SaveHistoryEx(text, "SearchText", nullptr, true);
    if (answer != mrOk)
        return false;
    resultText = form.ResultText;
    // A hit's name is a path, so a leading "#" can only be the marker from WorkWithFoundClick. The
    // release passes ownership to the caller; otherwise the list would be destroyed together with
    // the form at the end of this function.
    if (!resultText.empty() && resultText[0] == '#')
        resultList = form.Search.results.release();
    return true;
}

bool ShowDefineSelectionDialog(HWND owner, const std::string& name)
{
    // Opens the form to edit the saved search "name"; FormShow loads it if the name is not empty.
    // The start button takes over the caption of the save button, as that is what it does in this
    // mode. The result is true after saving, and also after a cancel if saved searches had been
    // changed before.
    if (QApplication::instance() == nullptr)
        return false;
    TFindFile form(nullptr, "", true);
    form.PresetName = name;
    form.LastSavedName = name;
    form.id_startsearch->SetCaption(form.id_Save->Caption());
    form.SetCaption(LangStr(1341));
    const WORD answer = ShowModalFor(owner, &form);
    form.SavePlace();
    return answer == mrOk;
}
