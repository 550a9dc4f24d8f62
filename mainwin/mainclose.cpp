// TKORVANE: the close query and the close, the command line's keys, the button bar's set-up and
// the flat look's painting.
#include <QLineEdit>
#include <QComboBox>

#include <algorithm>
#include <strings.h>

#include "config/buttonbardlg.h"
#include "foundation/cmdlist.h"
#include "foundation/drivebar.h"
#include "foundation/fileio.h"
#include "mainwin/ftpbar.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "mainwin/maintimer.h"
#include "foundation/mainport.h"
#include "foundation/mainprocs.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "mainwin/cmdline.h"
#include "mainwin/cmdlinekeys.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"
#include "panels/dragdrop.h"
#include "panels/drivelist.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/vcl/placement.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

namespace {

// Handles the closing of the main form, the command line's editing keys and the painting of the
// flat look. Closing has two steps: FormCloseQuery decides and, once it agrees, already empties
// the lists and removes temporary copies; FormClose then takes down the message filter, the loaded
// menu and the drive bars. Editing keys go from CmdLineKeyDown to CmdLineEditKey, which works on
// bytes, so the caret is converted on the way in and out. The paint handlers set selfDrawn when
// they have drawn the control themselves.
bool IsBlank(char c) { return c == ' '; }

// How many top-level windows carry this caption.
int CountWindowsWithCaption(const std::string& caption)
{
    int count = 0;
    // Hidden forms do not count, and the captions are compared without regard to case.
    for (TForm* f : Screen->forms)
        if (f->Visible() && strcasecmp(f->Caption().substr(0, 259).c_str(), caption.c_str()) == 0)
            ++count;
    return count;
}

}  // namespace

// Key 75 cuts from the caret to the end, 8 and 87 delete the word to the left, 84 the word to the
// right. The caret is a byte offset, clamped into the text; the result tells whether the text
// changed.
bool CmdLineEditKey(WORD key, std::string& text, int& caret)
{
    const int end = static_cast<int>(text.size());
    int p = std::clamp(caret, 0, end);
    if (key == 75) {
        const bool changed = p < end;
        text.resize(static_cast<size_t>(p));
        caret = p;
        return changed;
    }
    if (key != 8 && key != 84 && key != 87)
        return false;
    // The starting caret is kept because p moves, and the test before the erase needs it.
    const int s0 = p;
    if (key == 84) {
        while (p < end && IsBlank(text[static_cast<size_t>(p)]))
            ++p;
    } else {
        while (p > 0 && IsBlank(text[static_cast<size_t>(p - 1)]))
            --p;
    }
    // The word is taken whole even when the caret stands inside it. With "copy a.txt b", caret 7
    // and key 87, start becomes 5 and p 10.
    int start = p;
    while (start > 0 && !IsBlank(text[static_cast<size_t>(start - 1)]))
        --start;
    while (p < end && !IsBlank(text[static_cast<size_t>(p)]))
        ++p;
    // One blank after the word goes with it, so its neighbours stay one blank apart: the example
    // ends as "copy b" with the caret at 5.
    if (p < end)
        ++p;
    // At the very start of the text there is no word to the left, so only key 84 deletes there.
    if (p != start && (s0 != 0 || key == 84)) {
        text.erase(static_cast<size_t>(start), static_cast<size_t>(p - start));
        caret = start;
        return true;
    }
    return false;
}

void TKORVANE::CmdLineKeyDown(WORD& key, TShiftState shift)
{
    // Ctrl must be the only modifier; a held mouse button also rules the key out.
    if ((shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle)) != ssCtrl)
        return;
    if (key != 8 && key != 84 && key != 87 && key != 75)
        return;
    QLineEdit* edit = CmdLine->Combo()->lineEdit();
    std::string text = CmdLine->Text().substr(0, 259);
    // With a selection the edit works from the selection's start.
    int caret = edit != nullptr ? (edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition()) : 0;
    // The caret counts characters; the text is UTF-8.
    const QString q = QString::fromStdString(text);
    // A caret behind one "ä" is 1 character but 2 bytes, so the offset is taken from the UTF-8
    // form of the text before it.
    int byteCaret = static_cast<int>(q.left(caret).toUtf8().size());
    if (CmdLineEditKey(key, text, byteCaret)) {
        CmdLine->SetText(text);
        if (edit != nullptr)
            edit->setCursorPosition(static_cast<int>(QString::fromUtf8(text.substr(0, static_cast<size_t>(byteCaret)).c_str()).size()));
    }
    // The key is used up even when nothing changed, so the edit does not apply its own meaning to
    // it.
    key = 0;
}

void TKORVANE::CmdLineKeyPress(char32_t& key)
{
    const bool ctrl = kvwin::KeyHeld(VK_CONTROL);
    // Ctrl with a letter types a character below 32 and Ctrl+Backspace types 127; these, Escape
    // and Enter are handled as keys and must not arrive as text.
    if ((ctrl && key < 32) || key == 27 || key == 13 || key == 127)
        key = 0;
}

void TKORVANE::CmdLineDblClick()
{
    if (CmdLine->Text().empty())
        return;
    ExecuteCommandLine();
    CmdLineChange();
}

void TKORVANE::FormCloseQuery(bool& canClose)
{
    // Nothing is torn down before this agrees.
    canClose = CanCloseAndSave();
    if (!canClose)
        return;
    // Running as the Windows shell, closing means ending the Windows session. The form itself
    // refuses to close on this path whatever the answer.
    if (IsWindowsShell() && IsShell) {
        if (CountWindowsWithCaption(Caption()) == 1 &&
            MessageBox(Handle(), LangStr(39), "Korvane", MB_OKCANCEL | MB_ICONWARNING) == IDOK)
            ExitWindows(0, 0);
        canClose = false;
        return;
    }
    // Past this point nothing refuses the close any more, so the form's contents can be given up.
    ClosingStarted = 1;
    LeftList->Clear();
    RightList->Clear();
    idbExit->Hide();
    // The quick view takes its unpacked copies with it, before the temporary folder is looked at.
    if (QuickViewOpen())
        CloseQuickView();
    FreeMainWindowLists();
    // A current folder cannot be removed, so the program first moves out of the panels' folders.
    FsChDirPath(DefaultDriveRoot);
    // The copies of nested archives the panels showed go with the program, what changed in them
    // packed back first; then the archive temporary folder goes when it is empty (a copy a running
    // program still has, or one that could not be packed back, keeps it).
    RemovePanelArchiveCopies(Handle());
    const std::string temp = ArchiveTempDirName();
    if (!temp.empty()) {
        const size_t slash = temp.find_last_of('\\');
        std::string container = temp.substr(0, slash);
        // "C:" alone means the current folder of that drive. For C:\TMP1 the container is cut to
        // "C:" and needs its backslash back to mean the root.
        if (container.size() == 2 && container[1] == ':')
            container += '\\';
        FsChDirPath(container.c_str());
        FsRmDir(temp.c_str());
        FsChDirPath(DefaultDriveRoot);
    }
    ViewerProgram.clear();
    EditorProgram.clear();
}

void TKORVANE::FormClose(TCloseAction& action)
{
    Hide();
    DoneDragDrop();
    kvwin::SetMessageFilter(nullptr);
    // The built-in menu goes back in place before the loaded one is deleted, so neither the form
    // nor the start item keeps pointing into freed items.
    if (loadedMenu_ != nullptr) {
        MainMenu->AttachTo(this);
        startItem_ = builtinStartItem_;
        delete loadedMenu_;
        loadedMenu_ = nullptr;
        MainFormPort().menu = MainMenu->Items();
    }
    // Taken by reference, so the array entries themselves become null.
    for (TDrivePanel*& bar : driveBars_) {
        delete bar;
        bar = nullptr;
    }
    CaptionText.clear();
    action = TCloseAction::caFree;
}

void TKORVANE::ConfigureButtonBar()
{
    // Bit 4 of RestrictInterface locks the button bar's set-up.
    if ((RestrictInterface & 4) != 0)
        return;
    char barFile[260];
    GetButtonBarFileName(barFile, sizeof barFile);
    std::string file = barFile;
    if (!EditButtonBar(Handle(), file, false, ""))
        return;
    // The old bar must go first, since CreateButtonBar returns at once while one exists. The
    // controls are arranged afterwards because the bar may have appeared, gone or changed its
    // height.
    FreeButtonBar();
    if (GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, barFile) != 0)
        CreateButtonBar();
    Invalidate();
    ArrangeControls();
    FormResize();
}

void TKORVANE::SizePaint(TObject* sender, bool& selfDrawn)
{
    // Side 1 is the left panel and side 0 the right one.
    const int side = sender == LeftSize ? 1 : 0;
    bool nothingSelected = true;
    for (int i = 0; i < ListOf(side)->Count() && nothingSelected; ++i)
        nothingSelected = !ListOf(side)->Selected(i);
    const TPanelState& panel = PanelState[side];
    // The entry under the cursor is described only while nothing is selected; the tree view shows
    // it regardless. In other cases selfDrawn stays untouched.
    const bool caretEntry = (panel.ViewMode == vmBrief || panel.ResultListMark != 0 || LongInStatus) &&
                            nothingSelected;
    if (caretEntry || panel.ViewMode == vmTree) {
        PaintCaretEntryStatus(SizeOf(side), static_cast<PanelSide>(side));
        selfDrawn = true;
    }
}

void TKORVANE::BottomPanelPaint(bool& selfDrawn)
{
    if (!LayoutFlags.InterfaceFlat)
        return;
    TCanvas& c = BottomPanel->Canvas();
    // A dark line directly above a light one looks engraved.
    auto etchedH = [&c](int y, int width) {
        c.Pen.Color = clBtnShadow;
        c.MoveTo(0, y);
        c.LineTo(width, y);
        c.Pen.Color = clBtnHighlight;
        c.MoveTo(0, y + 1);
        c.LineTo(width, y + 1);
    };
    c.Brush.Color = clBtnFace;
    c.FillRect(BottomPanel->ClientRect());
    if (CmdLineVisible)
        etchedH(0, Width());
    if (LayoutFlags.KeyButtons) {
        const int top = idbList->Top();
        etchedH(top - 3, Width());
        // A separator stands at each button's right edge: a button at 0 with width 80 gets its
        // dark line at 80 and its light one at 81.
        for (int i = 0; i < 6; ++i) {
            const TMySpeedButton* b = keyButtons_[static_cast<size_t>(i)];
            const int x = b->Left() + b->Width();
            c.Pen.Color = clBtnShadow;
            c.MoveTo(x, top + 2);
            c.LineTo(x, top + 2 + b->Height() - 3);
            c.Pen.Color = clBtnHighlight;
            c.MoveTo(x + 1, top + 2);
            c.LineTo(x + 1, top + 2 + b->Height() - 3);
        }
    }
    selfDrawn = true;
}

void TKORVANE::PanelPaint(TObject* sender, bool& selfDrawn)
{
    if (!LayoutFlags.InterfaceFlat)
        return;
    const int side = sender == LeftPanel ? 1 : 0;
    TMyPanel* panel = PanelOf(side);
    TCanvas& c = panel->Canvas();
    c.Brush.Color = clBtnFace;
    c.FillRect(panel->ClientRect());
    c.Pen.Color = clBtnShadow;
    // The line runs two pixels left of the control and stops one pixel short of its top and
    // bottom, as LineTo leaves out its end point.
    auto shadowLeftOf = [&c](const TControl* b) {
        c.MoveTo(b->Left() - 2, b->Top() + 1);
        c.LineTo(b->Left() - 2, b->Top() + 1 + b->Height() - 2);
    };
    if (LayoutFlags.DriveCombo)
        shadowLeftOf(ParentOf(side));
    // The setting can be on while this side has no history button.
    if (LayoutFlags.HistoryHotlistButtons && historyButtons_[side] != nullptr)
        shadowLeftOf(historyButtons_[side]);
    selfDrawn = true;
}
