// The multi-rename window: the definition controls, the preview of the new names, sorting and
// reordering of the entries, templates, histories and the buttons that start a run, undo it,
// show its result list and load its results for the next step.
#pragma once

#include <memory>
#include <string>

#include "foundation/filelist.h"
#include "foundation/filelistbox.h"
#include "foundation/smallctl.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "tools/multirenlist.h"
#include "tools/multirenrun.h"
#include "tools/toolwindow.h"

class TTranslate;

class TMultiRename : public TToolWindow {
public:
    explicit TMultiRename(TComponent* owner);
    const char* WindowClassName() const override { return "TMultiRename"; }

    TGroupBox* GroupBox1;
    TComboBox* RenameBox;
    TButton *AddName, *AddRangeN, *AddCounter, *AddDate, *AddTime, *PluginButton;
    TGroupBox* GroupBox5;
    TEdit* RenameExtBox;
    TButton *AddExt, *AddRangeE, *SpeedButton1;
    TGroupBox* GroupBox3;
    TComboBox *SearchEdit, *ReplaceWithEdit;
    TCheckBox *RegExBox, *SubstBox;
    TButton* RegExHelp;
    TGroupBox* GroupBox4;
    TComboBox* UpperLowerBox;
    TGroupBox* GroupBox2;
    TLabel *StartLabel, *StepLabel, *DigitsLabel;
    TEdit *CounterStartAt, *CounterStepBy;
    TComboBox* CounterWidthBox;
    TScrollBar *internalzip_scroller, *ScrollBar1;
    TComboBox* LoadSaveCombo;
    THeaderClick* HeaderClick1;
    TBkGndListBox* ResultBox;
    TLabel* StatusBar1;
    TButton *NextStepBtn, *StartBtn, *UndoBtn, *ResultlistBtn, *CloseBtn;
    TTranslate* Translate1;

    // The run's state: the definition, the list (taken over from the caller) and its results.
    RenameRunState Run;
    std::string CurrentTemplate;
    RenameEdges Edges = kDefaultRenameEdges;
    int SortMode = smName;
    bool Descending = false;
    int DragRow = -1;

    // The new name of the entry at a row as the preview shows it ("<Error!>" for a broken mask).
    std::string PreviewName(int row) const;
    void FillList();
    void FillTemplates();

    // Handlers.
    void FormShow(TObject*);
    void FormKeyDown(TObject*, WORD& key, TShiftState shift);
    void RenameBoxChange(TObject*);
    void SearchEditChange(TObject*);
    void ReplaceWithEditChange(TObject*);
    void UpperLowerBoxChange(TObject*);
    void CounterStartAtChange(TObject*);
    void CounterStepByChange(TObject*);
    void CounterWidthBoxChange(TObject*);
    void SpinField(TEdit* box, WPARAM code);
    void InsertIntoMask(TWinControl* box, const std::string& text);
    void AddRangeNClick(TObject*);
    void AddRangeEClick(TObject*);
    void HeaderClick1Sized(TObject*, int section, int width);
    void HeaderClick1SectionClick(TObject*, int section);
    void ResultBoxDrawItem(TWinControl*, int index, TRect rect, TOwnerDrawState state);
    void ResultBoxMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y);
    void ResultBoxMouseMove(TObject*, TShiftState shift, int x, int y);
    void ResultBoxMouseUp(TObject*, TMouseButton button, TShiftState shift, int x, int y);
    void ResultBoxKeyDown(TObject*, WORD& key, TShiftState shift);
    void LoadSaveComboChange(TObject*);
    void StartBtnClick(TObject*);
    void UndoBtnClick(TObject*);
    void ResultlistBtnClick(TObject*);
    void NextStepBtnClick(TObject*);
    void RegExHelpClick(TObject*);

private:
    void MakeControls();
    void MakeButtons();
    void FormResize();
    void Repaint();
    void UpdateButtons();
    void UpdateStatusLine();
    void SetDefaults();
    void ApplyTemplate(const std::string& name);
    void SaveTemplate();
    void DeleteTemplate();
    void MoveRow(int from, int to);
    void ShowRowTip(int row);
    bool templateBusy_ = false;
    std::string startHint_;  // the status line's (translated) call to press Start
};

// Runs the tool modally over owner on the entries of list in folder (a folder text ends with its
// separator); the tool takes the list over.
void ShowMultiRename(HWND owner, std::unique_ptr<tfilecollection> list, const std::string& folder);
