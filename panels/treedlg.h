// The directory tree dialog: every directory of one drive as a tree, found by typing its name;
// Alt+F10 changes the active panel's directory through it, and the directory buttons of other
// dialogs choose a folder with it (ChooseDirectory).
#pragma once

#include <memory>
#include <string>

#include "foundation/filelist.h"
#include "foundation/tovinform.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

constexpr UINT WM_TREEDLGLOAD = WM_USER + 100;

class TCHANGETREEDLG : public tTovinForm {
public:
    explicit TCHANGETREEDLG(TComponent* owner);
    ~TCHANGETREEDLG() override;

    TListBox* TreeListbox = nullptr;
    TPanel* BottomPanel = nullptr;
    TLabel* treecurrent = nullptr;
    TLabel* Quicksearch = nullptr;
    TPanel* TreeQuick = nullptr;
    TLabel* F2rescantree = nullptr;
    TButton* Ok = nullptr;
    TButton* Cancel = nullptr;
    TButton* PrintBtn = nullptr;
    TButton* HelpBtn = nullptr;
    TTranslate* Translate1 = nullptr;

    // The start path before the dialog runs; the chosen directory after OK.
    std::string Path;
    std::unique_ptr<tfilecollection> Tree;
    int RootLength = 0;
    bool EscCloses = true;

    void WndProc(TMessage& message) override;

    void FormShow(TObject* sender);
    void LoadTree();
    void LoadAndSelect(const std::string& relative);
    void TreeListboxChange();
    void OkClick(TObject* sender);
    void CancelClick(TObject* sender);
    void PrintBtnClick(TObject* sender);
    void HelpBtnClick(TObject* sender);
    void TreeListboxKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void TreeListboxKeyPress(TObject* sender, char32_t& key);
    void FormResize(TObject* sender);
    void DrawRow(TWinControl* control, int index, TRect rect, TOwnerDrawState state);
    // Selects the first row from start whose own name begins with text; false when none.
    bool SearchRows(int start, const std::string& text);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    std::string Root() const { return Path.substr(0, static_cast<size_t>(RootLength)); }
    std::string RowCaption(int index) const;
    std::string root_;
};

// Runs the dialog for owner from startPath; true on OK with the chosen directory in result.
bool ShowTreeDialog(HWND owner, const std::string& startPath, bool centre, std::string& result);
// The directory button of an edit line: the dialog starts at the line's path (or the other
// panel's); the choice replaces text. False on Cancel.
bool ChooseDirectory(HWND owner, std::string& text, int room, HWND edit);
