/*
 * Shows a drive's directory tree in a dialog and returns the directory chosen there.
 * ShowTreeDialog sets Path and runs the form; showing it posts a message that leads to LoadTree,
 * which splits Path into root and remainder, and LoadAndSelect then reads the stored tree or scans
 * the drive. List rows and Tree entries share the same index, so selection, drawing and search all
 * look up Tree by row number. OkClick writes the choice back into Path, where the caller reads it
 * after the modal loop. ChooseDirectory wraps this for a text field and finds a start directory
 * when the text names none.
 */
#include "panels/treedlg.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/startconfig.h"
#include "foundation/translate.h"
#include "panels/treefile.h"
#include "platform/host/utf8text.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/codepage.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

// The brackets are display text. The re-scan in TreeListboxKeyDown reads such a caption back and
// has to strip them.
std::string Bracketed(const std::string& name) { return DirBrackets ? "[" + name + "]" : name; }

std::string OwnName(const std::string& name)
{
    // "docs\letters" gives "letters"; a name without a backslash comes back whole.
    const size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}
}  // namespace

TCHANGETREEDLG::TCHANGETREEDLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Directory Tree");
    SetClientWidth(403);
    SetClientHeight(370);
    HelpContext = 210;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    TreeListbox = MakeControl<TListBox>(this, "TreeListbox", 8, 8, 385, 273);
    TreeListbox->Style = TListBoxStyle::lbOwnerDrawFixed;
    TreeListbox->SetFont(PanelMetrics.Font);
    // Rows follow the panel font but are at least 16 high. DrawRow also uses the row height as the
    // width of one indent step.
    TreeListbox->SetItemHeight(std::max(16, TreeListbox->Canvas().TextHeight("Wg") + 2));
    TreeListbox->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState st) { DrawRow(c, i, r, st); };
    TreeListbox->OnDblClick = [this](TObject* s) { OkClick(s); };
    TreeListbox->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { TreeListboxKeyDown(s, k, sh); };
    TreeListbox->OnKeyPress = [this](TObject* s, char32_t& k) { TreeListboxKeyPress(s, k); };
    TreeListbox->OnClick = [this](TObject*) { TreeListboxChange(); };
    BottomPanel = MakeControl<TPanel>(this, "BottomPanel", 0, 370 - 88, 403, 88);
    BottomPanel->BevelOuter = TPanelBevel::bvNone;
    treecurrent = MakeControl<TLabel>(BottomPanel, "treecurrent", 7, 0, 386, 30, this);
    treecurrent->SetWordWrap(true);
    Quicksearch = MakeControl<TLabel>(BottomPanel, "Quicksearch", 8, 38, 110, 16, this);
    Quicksearch->Tag = 4;
    Quicksearch->SetCaption("Quick search:");
    TreeQuick = MakeControl<TPanel>(BottomPanel, "TreeQuick", 125, 32, 137, 25, this);
    TreeQuick->BevelOuter = TPanelBevel::bvLowered;
    TreeQuick->Alignment = TAlignment::taLeftJustify;
    TreeQuick->SetColor(clWindow);
    F2rescantree = MakeControl<TLabel>(BottomPanel, "F2rescantree", 264, 38, 130, 16, this);
    F2rescantree->Tag = 5;
    F2rescantree->SetCaption("F2 re-scan tree");
    // The button has no modal result of its own, because OkClick may search on or refuse instead
    // of closing.
    Ok = MakeOkButton(BottomPanel, "Ok", "OK", {1, 62, 98, 23}, mrNone, this);
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    Cancel = MakeCancelButton(BottomPanel, "Cancel", {102, 62, 98, 23}, mrCancel, this);
    Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
    PrintBtn = MakeControl<TButton>(BottomPanel, "PrintBtn", 202, 62, 98, 23, this);
    PrintBtn->Tag = 6809;
    PrintBtn->SetCaption("&Print...");
    PrintBtn->OnClick = [this](TObject* s) { PrintBtnClick(s); };
    HelpBtn = MakeControl<TButton>(BottomPanel, "HelpBtn", 303, 62, 98, 23, this);
    HelpBtn->Tag = 4003;
    HelpBtn->SetCaption("Help");
    HelpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
    Tag = 1;
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5080;
    SetActiveControl(TreeListbox);
    FinishCreate();
}

TCHANGETREEDLG::~TCHANGETREEDLG() = default;

void TCHANGETREEDLG::CreateParams(TCreateParams& params)
{
    tTovinForm::CreateParams(params);
    // Replaces the whole inherited style: a captioned popup that can be resized and maximized.
    params.Style = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX;
}

// Loading is posted rather than done here, because it may scan a whole drive and would hold up the
// showing of the form.
void TCHANGETREEDLG::FormShow(TObject*) { PostMessage(Handle(), WM_TREEDLGLOAD, 0, 0); }

void TCHANGETREEDLG::WndProc(TMessage& m)
{
    if (m.Msg == WM_TREEDLGLOAD) {
        LoadTree();
        return;
    }
    tTovinForm::WndProc(m);
}

// Splits the start path. When the root of "C:\docs\letters" comes out as "C:\", RootLength is 3
// and "docs\letters" is left to select. Path itself is cut down to the root.
void TCHANGETREEDLG::LoadTree()
{
    char root[MAX_PATH] = {};
    std::snprintf(root, sizeof root, "%s", Path.c_str());
    CutToRoot(root);
    AddBackslash(root);
    const std::string start = Path;
    RootLength = static_cast<int>(std::strlen(root));
    std::string relative;
    if (static_cast<size_t>(RootLength) < start.size()) {
        relative = start.substr(static_cast<size_t>(RootLength));
        // With long names off the remainder is put in lower case, as ChooseDirectory does with its
        // result.
        if (LongNameMode == 0)
            relative = kvwin::LowerText(relative);
    }
    Path = root;
    LoadAndSelect(relative);
}

// Fills Tree and the list for the current root, then selects relative or its nearest existing
// parent. It serves both the first load and a re-scan, which deletes the stored tree beforehand so
// that the read fails and the scan runs.
void TCHANGETREEDLG::LoadAndSelect(const std::string& relative)
{
    const std::string root = Root();
    tfilecollection* list = nullptr;
    if (!ReadTreeFile(root.c_str(), list)) {
        if (!Visible())
            Show();
        // The Esc that stops the scan reaches the list (or the busy window) while the scan runs:
        // there it only sets the flag again instead of closing the dialog; after the scan, stopped
        // or not, the next Esc closes it.
        EscCloses = false;
        ScanDriveTree(Handle(), root.c_str(), list, LangStr(126));
        EscCloses = true;
    }
    // Tree takes over the list that the read or the scan handed out, and frees the one it held.
    Tree.reset(list);
    // A scan can end without a list. The code below reads entry 0, so a new list for the root
    // takes its place.
    if (!Tree)
        Tree.reset(NewTreeList(root.c_str()));
    Tree->At(0)->SetName(root.c_str());
    // Redrawing is off while the rows are added, which would otherwise repaint the list again and
    // again.
    TreeListbox->Perform(WM_SETREDRAW, 0, 0);
    TreeListbox->Clear();
    // The rows hold no text; DrawRow fetches it from Tree by index. What counts is that there are
    // as many rows as entries.
    for (int i = 0; i < Tree->Count(); ++i)
        TreeListbox->AddItem("");
    std::string name = relative;
    while (!name.empty() && name.back() == '\\')
        name.pop_back();
    // For the root itself a blank stands in for the empty name. The loop then runs once, and when
    // the blank is not found, its missing backslash leads to row 0.
    if (name.empty())
        name = " ";
    // Drops one level at a time until a name is found: "docs\letters\old", then "docs\letters",
    // then "docs", and at last row 0. A directory deleted since the tree was stored thus leads to
    // its parent.
    while (!name.empty()) {
        const int found = Tree->FindName(-1, name.c_str());
        if (found >= 0) {
            TreeListbox->Perform(LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            treecurrent->SetCaption(Bracketed(name));
            break;
        }
        const size_t slash = name.rfind('\\');
        if (slash == std::string::npos) {
            TreeListbox->Perform(LB_SETCURSEL, 0, 0);
            treecurrent->SetCaption(Bracketed(Tree->At(0)->Name));
            break;
        }
        name.resize(slash);
    }
    // Turning redraw on does not by itself paint what changed meanwhile, hence the Invalidate
    // after it.
    TreeListbox->Perform(WM_SETREDRAW, 1, 0);
    TreeListbox->Invalidate();
    // A scan's busy window took the focus from the dialog; the list has it again, as the form's
    // active control has it when the form is active again.
    if (TreeListbox->CanFocus())
        TreeListbox->SetFocus();
}

std::string TCHANGETREEDLG::RowCaption(int index) const
{
    if (!Tree || index < 0 || index >= Tree->Count())
        return {};
    const std::string& name = Tree->At(index)->Name;
    // Row 0 is the root and shows its whole name; other rows show the last part, as the tree lines
    // already show where they belong.
    return Bracketed(index == 0 ? name : OwnName(name));
}

void TCHANGETREEDLG::DrawRow(TWinControl* control, int index, TRect rect, TOwnerDrawState state)
{
    // OkClick and CancelClick free Tree while the list still has its rows, so a late repaint must
    // find its way out here.
    if (!Tree || index < 0 || index >= Tree->Count())
        return;
    TCanvas& c = control->Canvas();
    const bool selected = (state & ODS_SELECTED) != 0;
    const TColor back = selected ? clWindowText : clWindow;
    const TColor fore = selected ? clWindow : clWindowText;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = back;
    c.FillRect(rect);
    c.Pen.Color = fore;
    c.Pen.Style = TPenStyle::psSolid;
    const tfileitem& e = *Tree->At(index);
    DrawTreeLines(c, rect, TreeDepth(e), e.SizeLow, false);
    c.Font = PanelMetrics.Font;
    c.Font.Color = fore;
    c.Brush.Style = TBrushStyle::bsClear;
    TRect text = rect;
    // The text starts one row height further right than the entry's depth: at depth 2 with rows 18
    // high, (2 + 1) * 18 = 54. This leaves square cells for the lines.
    text.left = (TreeDepth(e) + 1) * (rect.bottom - rect.top);
    c.DrawText(RowCaption(index), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TCHANGETREEDLG::TreeListboxChange()
{
    const int row = static_cast<int>(TreeListbox->Perform(LB_GETCURSEL, 0, 0));
    if (!Tree || row < 0 || row >= Tree->Count())
        return;
    // Shows the full name below the list, since the row itself has just the last part.
    treecurrent->SetCaption(Bracketed(Tree->At(row)->Name));
}

// Selects the next row whose own name begins with text, ignoring case, and wraps to the top once.
// The search text on display changes on a match alone, so a character that fits nothing is not
// taken up. An empty text fits every row, so it simply selects the row at start.
bool TCHANGETREEDLG::SearchRows(int start, const std::string& text)
{
    if (!Tree)
        return false;
    const int count = Tree->Count();
    for (int pass = 0; pass < 2; ++pass) {
        // With no selection the callers' start can be -1, which begins at row 0. The second pass
        // goes over the whole list again.
        for (int i = pass == 0 ? std::max(start, 0) : 0; i < count; ++i) {
            const std::string own = OwnName(Tree->At(i)->Name);
            if (own.size() >= text.size() && strncasecmp(own.c_str(), text.c_str(), text.size()) == 0) {
                TreeListbox->Perform(LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                TreeQuick->SetCaption(kvwin::LowerText(text));
                treecurrent->SetCaption(Bracketed(Tree->At(i)->Name));
                return true;
            }
        }
    }
    return false;
}

void TCHANGETREEDLG::OkClick(TObject*)
{
    const int row = static_cast<int>(TreeListbox->Perform(LB_GETCURSEL, 0, 0));
    // With Ctrl held this means "next match", as Ctrl+Enter does in TreeListboxKeyDown, and the
    // dialog stays open.
    if (kvwin::KeyHeld(VK_CONTROL)) {
        SearchRows(row + 1, TreeQuick->Caption());
        return;
    }
    if (Tree && row >= 0 && row < Tree->Count()) {
        // Entry names are relative to the root and have no backslash at the end: "C:\" with
        // "docs\letters" gives "C:\docs\letters\". Row 0 is the root alone.
        Path = Root();
        if (row != 0)
            Path += Tree->At(row)->Name + "\\";
        Tree.reset();
        ModalResult = mrOk;
        return;
    }
    // Without a selected row the user gets a message and the dialog stays open, as ModalResult is
    // not set.
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(Handle(), LangStr(37), kApplicationTitle, MB_ICONEXCLAMATION);
}

// Frees the tree; the closing itself comes from the button's mrCancel result.
void TCHANGETREEDLG::CancelClick(TObject*) { Tree.reset(); }

void TCHANGETREEDLG::PrintBtnClick(TObject*)
{
    // The printing service is optional, and without it or a tree the button does nothing.
    if (Tree && ViewerServices().printTree)
        ViewerServices().printTree(Handle(), *Tree, Root(), 2);
}

void TCHANGETREEDLG::HelpBtnClick(TObject*)
{
    Application->HelpContext(HelpContext);
}

// Handles the keys that do more than type. Keys that the list must still act on, such as the
// arrows, keep their value, and those fully dealt with are set to 0.
void TCHANGETREEDLG::TreeListboxKeyDown(TObject*, WORD& key, TShiftState shift)
{
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
        TreeQuick->SetCaption("");
        return;
    case VK_ESCAPE:
        // Esc works in steps: it first clears a search text and closes the dialog on the next
        // press. While EscCloses is false it sets the flag and leaves the dialog open.
        if (!TreeQuick->Caption().empty())
            TreeQuick->SetCaption("");
        else if (EscCloses)
            ModalResult = mrCancel;
        else
            EscCloses = true;
        key = 0;
        return;
    case VK_RETURN:
        if ((shift & ssCtrl) != 0) {
            const int row = static_cast<int>(TreeListbox->Perform(LB_GETCURSEL, 0, 0));
            SearchRows(row + 1, TreeQuick->Caption());
            key = 0;
        }
        return;
    default:
        break;
    }
    // F3 to F12 just end the current search text; F2 is handled below.
    if (key >= VK_F3 && key <= VK_F12)
        TreeQuick->SetCaption("");
    // F2 or Ctrl+R scans again. The selected directory is taken from the caption before Tree is
    // freed, so LoadAndSelect can return to it.
    if (key == VK_F2 || (key == 'R' && (shift & ssCtrl) != 0)) {
        std::string relative = treecurrent->Caption();
        if (DirBrackets && relative.size() >= 2 && relative.front() == '[' && relative.back() == ']')
            relative = relative.substr(1, relative.size() - 2);
        // The root row's caption is the root itself, which is cut away here; the empty remainder
        // selects the root again.
        if (relative.size() >= Root().size() && strncasecmp(relative.c_str(), Root().c_str(), Root().size()) == 0)
            relative = relative.substr(Root().size());
        // Without the stored file LoadAndSelect cannot read the old tree back and has to scan.
        DeleteTreeFile(Root().c_str());
        TreeListbox->Clear();
        Tree.reset();
        LoadAndSelect(relative);
        key = 0;
    }
}

void TCHANGETREEDLG::TreeListboxKeyPress(TObject*, char32_t& key)
{
    // Control characters other than backspace go on to the list untouched.
    if (key < 32 && key != 8)
        return;
    std::string text = TreeQuick->Caption();
    if (key == 8) {
        if (!text.empty())
            text.pop_back();
    } else {
        // UTF-8 bytes of the character: the platform's code page.
        char32_t c = key;
        kvhost::AppendUtf8(text, c);
    }
    const int row = static_cast<int>(TreeListbox->Perform(LB_GETCURSEL, 0, 0));
    if (text.empty())
        TreeQuick->SetCaption("");
    else
        SearchRows(row, text);
    // Keeps the list box from running a character search of its own.
    key = 0;
}

// Keeps the bottom panel at the lower edge, gives the rest of the height to the list and shares
// the width among the four buttons.
void TCHANGETREEDLG::FormResize(TObject*)
{
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    // The panel keeps the height it was laid out with for the dialog's font.
    const int bottom = BottomPanel->Height();
    BottomPanel->SetBounds(0, ch - bottom, cw, bottom);
    TreeListbox->SetBounds(TreeListbox->Left(), TreeListbox->Top(), cw - 2 * TreeListbox->Left(),
                           BottomPanel->Top() - TreeListbox->Top());
    treecurrent->SetWidth(TreeListbox->Width());
    // The 11 is made of three gaps of 3 and a margin of 1 on both sides. A width of 403 gives (403
    // - 11) / 4 = 98, with the buttons at 1, 102, 203 and 304.
    const int w = (cw - 11) / 4;
    TButton* order[4] = {Ok, Cancel, PrintBtn, HelpBtn};
    // In a mirrored layout the buttons run in reverse order, so Ok stands on the right.
    if (Translate1->mirrored)
        std::swap(order[0], order[3]), std::swap(order[1], order[2]);
    for (int i = 0; i < 4; ++i)
        order[i]->SetBounds(1 + i * (w + 3), order[i]->Top(), w, order[i]->Height());
}

bool ShowTreeDialog(HWND owner, const std::string& startPath, bool centre, std::string& result)
{
    auto* dlg = new TCHANGETREEDLG(nullptr);
    // Must be set before the dialog is shown, because LoadTree takes the start directory from it.
    dlg->Path = startPath;
    // A restored window position wins; centring applies when there is none and the caller asked
    // for it.
    if (!RestoreWindowPos(dlg->Handle(), "TreeDlg", dlg->Width(), dlg->Height()) && centre)
        dlg->Position = TPosition::poScreenCenter;
    const WORD answer = ShowModalFor(owner, dlg);
    SaveWindowPos(dlg->Handle(), "TreeDlg");
    const bool ok = answer == mrOk;
    // result stays untouched on cancel. Path has to be copied before the form is deleted.
    if (ok)
        result = dlg->Path;
    delete dlg;
    return ok;
}

bool ChooseDirectory(HWND owner, std::string& text, int room, HWND edit)
{
    std::string start = text;
    // "D:" becomes "D:\", the root of the drive.
    if (start.size() == 2 && start[1] == ':')
        start += '\\';
    const bool unc = start.size() >= 2 && start[0] == '\\' && start[1] == '\\';
    const bool drive = start.size() >= 2 && start[1] == ':' && std::isalpha(static_cast<unsigned char>(start[0]));
    // Text that is neither a UNC path nor a drive path cannot be a start directory. The other
    // panel's path is tried first, then the active panel's, then the current directory.
    if (!unc && !drive) {
        start = GetPanelPath(OtherSide(ActivePanel));
        if (start.empty())
            start = GetPanelPath(ActivePanel);
        if (start.empty()) {
            char cur[MAX_PATH] = {};
            FsGetDir(cur, 0, sizeof cur);
            start = cur;
        }
        if (start.empty())
            return false;
    }
    std::string chosen;
    if (!ShowTreeDialog(owner, start, false, chosen))
        return false;
    if (LongNameMode == 0)
        chosen = kvwin::LowerText(chosen);
    // room limits the length in bytes; 0 or less means no limit.
    if (room > 0 && chosen.size() > static_cast<size_t>(room))
        chosen.resize(static_cast<size_t>(room));
    text = chosen;
    // Equal start and end select nothing and ask for the caret behind the last character.
    if (edit != 0)
        SendMessage(edit, 0x00B1 /* EM_SETSEL */, text.size(), static_cast<LPARAM>(text.size()));
    return true;
}
