// The "Synchronize directories" window: two roots, the options, the Compare button, one
// owner-drawn row per compared file (left name, size and date, the symbol of what is to be done,
// right date, size and name), the per-row changes by mouse, keys and context menu, and the
// Synchronize button that starts the transfer run. Command 2020 opens it on the panels' paths.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QPixmap>

#include "foundation/filelistbox.h"
#include "foundation/smallctl.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "tools/synccompare.h"
#include "tools/syncrun.h"
#include "tools/toolwindow.h"

class TKORVANE;

// The eight 15 x 14 cells of the symbol column, stacked: 0 arrow to the left (blue), 1 arrow to
// the right (green), 2 empty box, 3 unequal sign (red), 4 question mark (red), 5 and 6 equal
// signs, 7 cross (red).
QPixmap CompareSymbols();

class TCmpForm : public TToolWindow {
public:
    explicit TCmpForm(TComponent* owner);
    const char* WindowClassName() const override { return "TCmpForm"; }

    TEdit *LeftEdit, *RightEdit, *DeltaT;
    TButton *leftButton, *rightButton, *CompareButton, *SyncButton, *CloseButton;
    TComboBox* WildCards;
    TCheckBox *AsymmetricBox, *SubdirBox, *contentbox, *IgnoreDates, *OnlySelectedBox;
    TLabel *OnlySelectedLabel, *StatusBar1;
    TGroupBox *Show, *TimezoneGrp;
    TSpeedButton *LRShown, *EQShown, *NOTEQSHOWN, *RLShown, *DupShown, *SingShown;
    THeaderClick* HeaderClick1;
    TBkGndListBox* ResultBox;
    TPopupMenu* PopupMenu1;
    TMenuItem *Selectforcopying1, *Unselect1, *Selectforcopyingleftright1, *Selectforcopyingrightleft1,
        *Reversecopydirection1, *Viewleft1, *Viewright1, *Compareleftright1, *SetLocalTimeToRemote, *Printselected1,
        *Deleteleft1, *Deleteright1;

    SyncState Sync;
    std::array<int, 6> ColumnStops = {92, 152, 247, 270, 362, 422};
    bool ConfirmTransfers = true;
    // The entry index of each row.
    std::vector<int> Rows;

    int RowToEntry(int row) const;
    void FillResultList();
    void SetBusyControls(int state);
    void SelectGroupAt(int row);
    // Applies a menu action (its Tag) to every selected row.
    void ChangeRowActions(int tag);
    void CompareButtonClick(TObject*);
    void SyncButtonClick(TObject*);
    void Delete1Click(bool leftSide, bool recycle);
    // After a deletion on a folder: a selected pair whose file on that side is gone becomes a
    // single of the other side, a single whose file is gone leaves the list.
    void RemoveDeletedEntries(bool leftSide);
    void View1Click(bool leftSide);
    void Compareleftright1Click();
    // Each selected pair's local file takes the remote file's date; the comparison runs again.
    void SetLocalTimeToRemoteClick();
    // An archive or remote root: the files are fetched into a temporary folder (the second one
    // with second) and root becomes a TAB and that folder; a local root stays. False when a file
    // did not arrive.
    bool SyncDownloadToTempIfNeeded(std::string& root, const std::vector<SideFile>& files, bool second);
    void Printselected1Click();
    // The click on the symbol of a row's entry: the action's next value.
    void CycleAction(int entry);
    void DoubleClickSymbol(int entry);
    // Gives the Close button its cancel role back shortly after a comparison, so that an Esc
    // typed while it ran does not close the window.
    TTimer* CancelTimer = nullptr;

private:
    void MakeControls();
    void MakeMenu();
    void Layout();
    void RepaintRow(int entry);
    void ResultBoxDrawItem(int index, TRect rect, TOwnerDrawState state);
    void ResultBoxMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ResultBoxMouseUp(TMouseButton button, int x, int y);
    void ResultBoxDblClick();
    void ResultBoxKeyDown(WORD& key, TShiftState shift);
    void PopupAt(int x, int y);
    bool OnSymbol(int x, int slack) const;
    std::vector<int> SelectedEntries();
    int CaretEntry();
    void CloseButtonClick();
    void ActionChanged(int entry);
    QPixmap symbols_;
    int clickedEntry_ = -1;
    DWORD lastDoubleClick_ = 0;
    std::string closeCaption_;
};

// The window over owner on the two paths; a pair it does not support gets a warning instead.
void ShowSynchronizeDirs(HWND owner, const std::string& left, const std::string& right);
// Registers command 2020 and the compare entry; run through the main window's later-units hook.
void InstallSyncCommands();
