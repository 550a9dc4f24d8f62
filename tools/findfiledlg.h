// The Find Files window: its pages of criteria, the saved searches, the search started from it
// and the result list with what can be done with a hit. In its second mode it edits a saved
// search that serves as a selection type ("Define selection").
#pragma once

#include <memory>
#include <string>

#include "foundation/filelist.h"
#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "tools/searchengine.h"

class TTranslate;

class TFindFile : public tTovinForm {
public:
    TFindFile(TComponent* owner, const std::string& startPath, bool defineMode);
    const char* WindowClassName() const override { return "TFindFile"; }

    TMyTabbedNotebook* TabbedNotebook1;
    // General.
    TComboBox *id_SearchName, *id_SearchIn, *id_TextToFind, *LimitDepthCombo;
    TButton* id_Drives;
    TCheckBox *id_searchselected, *id_RegEx, *id_searchpackers, *id_DoFindText;
    TCheckBox *id_wholewords, *id_case, *id_Dos, *id_NotContained, *id_Unicode, *id_Hex, *id_RegExText, *id_utf8;
    // Advanced.
    TCheckBox *id_SearchDate, *id_SearchDelay, *id_SearchSize, *id_SearchAttribs;
    TEdit *id_DateFrom, *id_DateTo, *id_DelayEdit, *id_SizeEdit;
    TComboBox *id_DelayUnit, *id_LargerSmaller, *id_SizeUnit;
    TScrollBar *id_DelayScroll, *id_SizeScroll;
    TMyCheckBox *id_Archive, *id_ReadOnly, *id_Hidden, *id_System, *id_Directory, *id_Packed, *id_encrypted;
    TCheckBox *id_DupeFinder, *id_SameNames, *id_SameSize, *id_SameContents;
    // Load/Save.
    TListBox* id_PreviousList;
    TLabel* id_SearchContents;
    TButton *id_Load, *id_Save, *id_Delete;
    // Beside the notebook, and the result panel.
    TButton *id_startsearch, *Cancel, *id_GlobalHelp;
    TPanel* id_ResultPanel;
    TWidthListBox* id_ResultBox;
    TButton *id_view, *id_NewSearch, *id_gotopath, *id_WorkWithFound;
    TMyPanel* id_StatusPanel;
    TTranslate* Translate1;

    TSearchState Search;
    std::string StartPath;
    std::string LastSavedName;  // proposed when saving
    std::string PresetName;     // the saved search the define mode edits
    std::string ResultText;     // what the caller gets: a file, "#", "##" or nothing
    bool DefineMode = false;
    bool Changed = false;       // a saved search was saved or deleted in define mode
    bool Expanded = false;
    bool SelectionAllowed = false;
    DWORD LastClick = 0;        // the tick of the last search start: a double start only beeps

    // Handlers.
    void FormShow(TObject*);
    void FormKeyDown(TObject*, WORD& key, TShiftState shift);
    void StartSearchClick(TObject*);
    void id_GlobalHelpClick(TObject*);
    void CancelClick(TObject*);
    void OptionClick(TObject* sender);
    void SearchSelectedClick(TObject*);
    void DrivesClick(TObject*);
    void GoToFileClick(TObject*);
    void ViewClick(TObject*);
    void WorkWithFoundClick(TObject*);
    void NewSearchClick(TObject*);
    void LoadClick(TObject*);
    void SaveClick(TObject*);
    void DeleteClick(TObject*);
    void PreviousListClick(TObject*);
    void ResultBoxKeyDown(TObject*, WORD& key, TShiftState shift);
    void ResultBoxClick(TObject*);
    void ResultBoxDrawItem(int index, TRect rect, TOwnerDrawState state);
    // The text a row of the result list shows: row 0 the status text once the search ended, row
    // n the n-th hit's name (a folder in brackets; in a duplicate search the name alone, "  -  "
    // and the folder it lies in).
    std::string ResultRowText(int row) const;
    // Every hit's name, a line each, as text on the clipboard.
    void CopyResultNames();

    void EnableOptions();
    void Collapse();
    void Expand();
    // The result panel fills the dialog below the notebook: a dialog held to a low screen gives its
    // list less room, never its buttons or its status line.
    void FitResultPanel();
    // The window's place as the user left it last time ([screen section] SearchX, SearchY,
    // SearchDX = width, SearchDY = the result panel's height, SearchMax); none stored: centred.
    void RestorePlace();
    void SavePlace();
    // The result panel made room high (its list takes the difference, its buttons and status line
    // move with its bottom).
    void SetResultPanelHeight(int room);
    void ClearResults();
    void FillPreviousList();

private:
    void MakeGeneralPage();
    void MakeAdvancedPage();
    void MakeLoadSavePage();
    void MakeButtonsAndResults();
};

// The dialog for a start folder: resultText empty (cancelled), a file to go to, "#" or "##"
// (resultList then holds the hits and belongs to the caller).
bool ShowFindFilesDialog(HWND owner, const std::string& startPath, std::string& resultText,
                         tfilecollection*& resultList, bool selectionNotAllowed);
// Defines or edits the saved search of that name; true when one was stored.
bool ShowDefineSelectionDialog(HWND owner, const std::string& name);

void BuildCriteria(TFindFile& form);
// Asks for a name and stores the search; false when cancelled.
bool SaveSearch(TFindFile& form, const std::string& proposedName);
void LoadSearchIntoDialog(TFindFile& form, const std::string& name);
// A name the settings file holds as a key of its own: no "=", no line break, no outer blanks.
bool IsStorableSearchName(const std::string& name);
// The twelve "|"-separated fields of the form's criteria as a saved search keeps them.
std::string SearchFlagsText(TFindFile& form);
