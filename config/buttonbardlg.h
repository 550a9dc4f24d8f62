// The button bar editor ("Change button bar"): a whole bar file edited in memory and written back
// on OK in one replace of the file; entries added, deleted and reordered, each entry's command,
// parameters, folder, icon and tooltip, sub-bars through a nested editor, and the look of every
// bar (button size, flat and small icons).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tovinform.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/shellicon.h"

class TTranslate;
class TPanel;
class TGroupBox;

// The most entries the editor adds; a file with more keeps them all.
constexpr int MaxBarEntries = 299;

// One entry as the editor holds it.
struct BarEntryRecord {
    std::string cmd, iconFile, param, path, tooltip;
    int iconIndex = 0;
    int iconic = 0;
};

// The entries of a bar file and what the editor does with them, without a window.
struct BarEditModel {
    std::vector<BarEntryRecord> entries;

    void Load(const char* barFile);
    // The [Buttonbar] section of the bar file in one replace: Buttoncount and every entry.
    bool Save(const char* barFile) const;
    // A sum over the entries that tells whether they changed.
    std::uint32_t ChangeCheck() const;
    // Moves entry `from` to `to` (0-based), the entries between shift by one.
    void MoveEntry(int from, int to);
    // An empty entry after `after` (-1: at the end); false when the bar is full.
    bool Add(int after, int& added);
    void Delete(int index);
};

// The command as stored: a list item "name (comment)" chosen from the command list keeps the
// name alone; a typed command with a blank that no item begins with stays whole.
std::string StoredBarCommand(const std::string& command, const std::vector<std::string>& listItems);
// Buttonheight from the edited size field: clamped to 5..64 plus 5, 29 when it is no number.
int ButtonheightOfField(const std::string& field);

// Icon n of a file (the program folder for a relative name), else the first icon of the program
// the file is opened with; 0 for none.
HICON ExtractFileIcon(const std::string& file, int index);
// How many icons a file holds (the program folder for a relative name).
int CountFileIcons(const std::string& file);

// The fields of one entry that both bar editors show, from the command down to the icon list.
struct BarEntryFields {
    TComboBox* id_btn_command = nullptr;
    TButton* id_btn_find1 = nullptr;
    TButton* id_btn_findbar = nullptr;
    TEdit* id_btn_param = nullptr;
    TEdit* id_btn_startpath = nullptr;
    TEdit* id_btn_ToolTip = nullptr;
    TCheckBox* id_btn_assymbol = nullptr;
    TCheckBox* id_btn_maximized = nullptr;
    TEdit* id_btn_iconfilename = nullptr;
    TButton* id_btn_iconfile = nullptr;
    TListBox* id_btn_icon = nullptr;
    TLabel* id_btn_iconindex = nullptr;
};

// Where an editor puts the entry fields: the command row's top, the edits' width, the sub-bar
// button's width and caption, the run check boxes' width, the icon list's width and the place of
// the icon number.
struct BarEntryFieldsLayout {
    int top, editWidth, findbarWidth;
    const char* findbarCaption;
    int checkWidth, iconListWidth, indexLeft, indexTop, indexWidth;
};

// Makes the entry fields on a form, in their tab order, with their captions and limits.
void MakeBarEntryFields(TWinControl* form, BarEntryFields& fields, const BarEntryFieldsLayout& layout);

class TBUTTONCHANGEDLG : public tTovinForm, public BarEntryFields {
public:
    explicit TBUTTONCHANGEDLG(TComponent* owner);

    TPanel* id_btn_barfile;
    TButton* id_btn_barfilesearch;
    TListBox* id_btn_bar;
    TButton* id_btn_add;
    TButton* id_btn_delete;
    TGroupBox* Appearance;
    TEdit* id_btn_barsize;
    TCheckBox* id_FlatIcons;
    TCheckBox* id_SmallIcons;
    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;

    std::string BarFileName;
    bool SubBarMode = false;
    std::string ParentBarFile;
    BarEditModel Model;

    void FormShow();
    void LoadBar();
    bool SaveBar();
    int Selected();
    void ShowEntry();
    void ListIcons(const std::string& file);

private:
    void AddClick();
    void DeleteClick();
    void CommandChange(bool fromList);
    void IconFileExit();
    void Find1Click();
    void IconFileClick();
    void FindBarClick();
    void BarFileSearchClick();
    void OkClick();
    void DrawEntry(TWinControl* list, int index, TRect rect);
    void BarKeyDown(WORD& key, TShiftState shift);
    void BarMouseDown(TMouseButton button, int x);
    void BarMouseMove(int x);
    void RepeatBarDrag();
    int BarItemAt(int x);
    std::vector<std::string> CommandItems() const;

    std::string listedIconFile_;
    std::uint32_t storedCheck_ = 0;
    bool otherFileOpened_ = false;
    bool showing_ = false;   // fields filled by the program, not typed
    int dragIndex_ = -1;     // the entry the left button took along, -1 when none
    bool dragRepeat_ = false;   // a drag past the list's edge goes on scrolling
};

// Runs the editor on a bar file; true on OK. barFile is the file to edit and gets the one last
// edited (another when the user opened one).
bool EditButtonBar(HWND owner, std::string& barFile, bool subBar, const std::string& parentBar);
