/*
 * Shows the rename window: the user edits masks, search texts, case and counter, and the list
 * previews the new name of each entry. The controls write into Run.Settings through their change
 * handlers, and each change repaints the list, whose rows compute their text only when drawn.
 * Start hands the same Run to RunMultiRename, so preview and run work from one set of settings and
 * one order of entries. RenameRunContext ties a run or an undo to a progress window and to the
 * program's questions. ShowMultiRename is the way in: it takes over the entries, shows the window
 * modally and stores histories and layout afterwards.
 */
#include "tools/multirenwin.h"

#include <QComboBox>
#include <QEvent>
#include <QWidget>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/comboboxitems.h"
#include "foundation/datetime.h"
#include "foundation/entrynames.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "foundation/windowprogress.h"
#include "panels/fileopservices.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"

// ---- Constants -----------------------------------------------------------------------------

namespace {

constexpr int kTextBase = 6600;
constexpr LONG kRegExHelpContext = 620;
// One text with the column titles separated by ";"; FormShow splits it into header sections.
constexpr int kTextHeader = 1400;
constexpr int kTextError = 1402;
constexpr int kTextClear = 1403;
constexpr int kTextTemplateTitle = 1510;
constexpr int kTextTemplateDefault = 1511;
constexpr int kTextTemplateSave = 1512;
constexpr int kTextTemplateDelete = 1513;
constexpr int kTextSelectFirst = 1514;
constexpr int kTextDeleteItem = 1515;
constexpr int kTextSaveAs = 1516;
constexpr int kTextPickRange = 1566;
constexpr int kTextNextStepHint = 1570;
constexpr int kTextRenameAction = 1308;
// LoadSaveComboChange recognises the separator by comparing this text, so it has to differ from
// the other items of the template list.
constexpr const char* kSeparatorItem = "------------------------";
constexpr const char* kLayoutKey = "Rename";
constexpr int kRowHeight = 17;
// Rows drawn below the top row at most.
constexpr int kDrawnRows = 1000;
// Limits the mask field and the mask put together in RenameBoxChange, and also the length of a
// template name typed in SaveTemplate.
constexpr int kMaskRoom = 259;
// The order is the meaning: the index of the chosen item is stored directly as
// RenameSettings::CaseMode, 0 to 4. A new item goes at the end, together with a new mode in the
// name builder.
constexpr const char* kCaseItems[] = {"Unchanged", "All lowercase", "All UPPERCASE",
                                      "First letter uppercase", "First of each word uppercase"};


// Progress and Cancel of a run or an undo through the progress window over the tool, opened
// when the work begins (after the questions before it).
class RenameProgress : public WindowProgress {
public:
    // Only remembers the owner and the total (entries for a run, name pairs for an undo). No
    // window opens here, so a run refused in its check pass never shows one.
    RenameProgress(HWND owner, std::int64_t total) : owner_(owner), total_(total) {}
    ~RenameProgress() override { Close(); }
    RenameProgress(const RenameProgress&) = delete;
    RenameProgress& operator=(const RenameProgress&) = delete;
    // May be called more than once: the handle is set to 0 after closing, so the destructor does
    // nothing when a message has already closed the window.
    void Close()
    {
        HWND window = Window();
        if (window != 0)
            CloseProgressWindow(window);
        SetWindow(0);
    }
    void ShowNames(const std::string& from, const std::string& to) override
    {
        // The first name shown is what normally opens the window; later calls find it open and
        // change only the texts.
        Open();
        WindowProgress::ShowNames(from, to);
    }
    void ShowPercent(int percent, bool) override
    {
        // The window stays alive and its Cancel can be clicked between two entries.
        ProcessPendingMessages();
        Open();
        // The cancel is kept in cancelled_, because after Close there is no window left to ask.
        if (ProgressSetPercent(Window(), percent, true))
            cancelled_ = true;
    }
    // Either source counts: the flag kept by ShowPercent, or a click the open window has noted
    // since then.
    bool Cancelled() override { return cancelled_ || (Window() != 0 && IsProgressAborted(Window())); }
    void ClearCancel() override { cancelled_ = false; }

private:
    // Creates the window at its first use and returns at once while one is open, so both ShowNames
    // and ShowPercent can call it freely.
    void Open()
    {
        if (Window() != 0)
            return;
        SetWindow(OpenProgressWindowFor(owner_, 1));
        std::string action = LangStr(kTextRenameAction);
        // The action text is written for a menu, so the "&" that marks its shortcut letter is
        // taken out: "Re&name" becomes "Rename".
        action.erase(std::remove(action.begin(), action.end(), '&'), action.end());
        ProgressSetAction(Window(), action.c_str());
        ProgressSetTotal(Window(), total_);
    }

    HWND owner_;
    std::int64_t total_;
    bool cancelled_ = false;
};

// The program's questions for a run of the tool; a message comes after the run's progress
// window has gone (a run's closing message, shown when the work is over).
class RenameQuestions : public EngineQuestions {
public:
    // Holds only a reference, so the progress object has to outlive this one; RenameRunContext
    // sees to that by its member order.
    explicit RenameQuestions(RenameProgress& progress) : progress_(progress) {}
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& q) override { return Next().AskOverwrite(q); }
    ProtectedAnswer AskProtected(const ProtectedQuestion& q) override { return Next().AskProtected(q); }
    ErrorAnswer AskError(const ErrorQuestion& q) override { return Next().AskError(q); }
    SpaceAnswer AskSpace(const SpaceQuestion& q) override { return Next().AskSpace(q); }
    bool AskNextDisk(const NextDiskQuestion& q, std::string* path) override { return Next().AskNextDisk(q, path); }
    bool AskPassword(const std::string& member, std::string& password) override
    {
        return Next().AskPassword(member, password);
    }
    bool AskNewName(const NewNameQuestion& q, std::string& name) override { return Next().AskNewName(q, name); }
    bool AskStop() override { return Next().AskStop(); }
    void Report(const Notice& notice) override
    {
        // A notice without text, such as the plain beep after a complete undo, needs no room on
        // the screen and leaves the progress window to the destructor.
        if (!notice.text.empty())
            progress_.Close();
        Next().Report(notice);
    }
    bool AskYesNo(const Notice& question) override { return Next().AskYesNo(question); }
    int AskReconnect(int slot) override { return Next().AskReconnect(slot); }

private:
    // Looked up at each call instead of being stored, so a question goes to whatever object the
    // program uses at that moment.
    static EngineQuestions& Next() { return TheEngineQuestions(); }
    RenameProgress& progress_;
};

// A run of the tool: its progress window and the program's questions.
struct RenameRunContext {
    // The member order matters: questions refers to progress, and run is built from both. Members
    // are built from top to bottom and destroyed from bottom to top, so no reference outlives its
    // object.
    RenameRunContext(HWND owner, std::int64_t total) : progress(owner, total), questions(progress) {}
    RenameProgress progress;
    RenameQuestions questions;
    EngineRun run{progress, RunStart{}, questions};
};

// Creates one control owned by the form and placed in parent, which may be a group box; x and y
// then count from that parent. A null caption leaves the caption alone, as for edit fields and
// lists.
template <class Control>
Control* Make(TMultiRename* form, TWinControl* parent, const char* name, int tag,
              const char* caption, int x, int y, int w, int h)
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

// The text cut from its end, characters replaced by "..", until it fits the width.
std::string FitText(TCanvas& canvas, const std::string& text, int width)
{
    // A text that fits comes back unchanged, so ".." at the end shows that something was cut.
    if (canvas.TextWidth(text) <= width)
        return text;
    std::string cut = text;
    while (cut.size() > 1) {
        do
            cut.pop_back();
        while (cut.size() > 1 && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
        if (canvas.TextWidth(cut + "..") <= width)
            break;
    }
    return cut + "..";
}

// Reads the whole text as a decimal number, or gives the fallback when it is empty or has anything
// after the number: "12" gives 12, "-3" gives -3, "12a" gives the fallback. With room set, only
// that many leading characters are looked at, so room 7 turns "123456789" into 1234567.
int NumberOr(const std::string& text, int fallback, std::size_t room = std::string::npos)
{
    const std::string part = text.substr(0, room);
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 10);
    return part.empty() || *end != 0 ? fallback : static_cast<int>(v);
}

// An empty text is not a letter counter; CounterStartAtChange then takes the numeric branch and
// its fallback.
bool OnlyLetters(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// The text in place of the combo box's selection, the caret behind it.
void InsertIntoCombo(TComboBox* box, const std::string& text)
{
    // QLineEdit::insert replaces the selection and leaves the caret behind the new text. A combo
    // box without an edit line has no selection, so the text goes to the end there.
    if (QLineEdit* edit = box->Combo()->lineEdit())
        edit->insert(QString::fromStdString(text));
    else
        box->SetText(box->Text() + text);
}

}  // namespace

// ---- The form ------------------------------------------------------------------------------

TMultiRename::TMultiRename(TComponent* owner) : TToolWindow(owner)
{
    SetCaption("Multi-Rename Tool");
    Tag = 1;
    HelpContext = 620;
    SetClientWidth(630);
    SetClientHeight(433);
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    // The form sees keys before the focused control does, which lets F2 and F5 in FormKeyDown work
    // from any field.
    KeyPreview = true;
    MakeControls();
    MakeButtons();
    // The window keeps its upper panel whole and at least a little of its list.
    Widget()->setMinimumSize(std::max(630, GroupBox4->Left() + GroupBox4->Width()), 200 - FormCaptionY);
    Translate1 = new TTranslate(this);
    Translate1->Tag = kTextBase;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject*) { FormResize(); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

// Builds the fixed controls with their positions in the design size; FormResize later moves those
// that follow the window's edges. All controls are made first and the handlers attached after
// them, because one handler often reads several controls.
void TMultiRename::MakeControls()
{
    GroupBox1 = Make<TGroupBox>(this, this, "GroupBox1", 2, "Rename &mask: file name", 4, 2, 250, 108);
    RenameBox = Make<TComboBox>(this, GroupBox1, "RenameBox", 0, nullptr, 8, 18, 234, 21);
    RenameBox->DropDownCount = 16;
    RenameBox->SetMaxLength(kMaskRoom);
    AddName = Make<TButton>(this, GroupBox1, "AddName", 3, "[N]  &Name", 8, 44, 113, 19);
    AddRangeN = Make<TButton>(this, GroupBox1, "AddRangeN", 4, "[N#-#] &Range", 129, 44, 113, 19);
    AddCounter = Make<TButton>(this, GroupBox1, "AddCounter", 5, "[C]  &Counter", 8, 64, 113, 19);
    AddDate = Make<TButton>(this, GroupBox1, "AddDate", 6, "[YMD]  &Date", 129, 64, 113, 19);
    AddTime = Make<TButton>(this, GroupBox1, "AddTime", 7, "[hms]  &Time", 8, 84, 113, 19);
    PluginButton = Make<TButton>(this, GroupBox1, "PluginButton", 25, "[=?]  Plug&in", 129, 84, 113, 19);
    PluginButton->SetVisible(false);
    GroupBox5 = Make<TGroupBox>(this, this, "GroupBox5", 8, "Extension", 258, 2, 120, 108);
    RenameExtBox = Make<TEdit>(this, GroupBox5, "RenameExtBox", 0, nullptr, 8, 18, 104, 21);
    AddExt = Make<TButton>(this, GroupBox5, "AddExt", 9, "[E]  &Ext.", 8, 44, 104, 19);
    AddRangeE = Make<TButton>(this, GroupBox5, "AddRangeE", 10, "[E#-#] R&ange", 8, 64, 104, 19);
    SpeedButton1 = Make<TButton>(this, GroupBox5, "SpeedButton1", 5, "[C]  Counter", 8, 84, 104, 19);
    GroupBox3 = Make<TGroupBox>(this, this, "GroupBox3", 12, "Searc&h && Replace", 382, 2, 130, 108);
    SearchEdit = Make<TComboBox>(this, GroupBox3, "SearchEdit", 0, nullptr, 8, 18, 114, 21);
    ReplaceWithEdit = Make<TComboBox>(this, GroupBox3, "ReplaceWithEdit", 0, nullptr, 8, 44, 114, 21);
    RegExBox = Make<TCheckBox>(this, GroupBox3, "RegExBox", 26, "RegEx", 8, 70, 56, 17);
    SubstBox = Make<TCheckBox>(this, GroupBox3, "SubstBox", 27, "Subst.", 64, 70, 56, 17);
    RegExHelp = Make<TButton>(this, GroupBox3, "RegExHelp", 0, "?", 104, 70, 18, 17);
    RegExHelp->OnClick = [this](TObject* s) { RegExHelpClick(s); };
    // These stay hidden but still carry values: ApplyTemplate sets the two boxes from a template
    // and SaveTemplate writes them out again, so loading and saving a template keeps its flags.
    for (TControl* hidden : std::initializer_list<TControl*>{RegExBox, SubstBox, RegExHelp})
        hidden->SetVisible(false);
    GroupBox4 = Make<TGroupBox>(this, this, "GroupBox4", 15, "U&pper/lowercase", 382, 112, 130, 46);
    UpperLowerBox = Make<TComboBox>(this, GroupBox4, "UpperLowerBox", 11, nullptr, 8, 18, 114, 21);
    UpperLowerBox->SetStyle(TComboBoxStyle::csDropDownList);
    for (const char* item : kCaseItems)
        UpperLowerBox->AddItem(item);
    GroupBox2 = Make<TGroupBox>(this, this, "GroupBox2", 16, "Define c&ounter [C]", 516, 2, 112, 108);
    StartLabel = Make<TLabel>(this, GroupBox2, "Label1", 17, "Start at: ", 6, 20, 50, 16);
    StepLabel = Make<TLabel>(this, GroupBox2, "Label2", 18, "Step by:", 6, 46, 50, 16);
    DigitsLabel = Make<TLabel>(this, GroupBox2, "Label3", 19, "Digits:", 6, 72, 50, 16);
    CounterStartAt = Make<TEdit>(this, GroupBox2, "CounterStartAt", 0, nullptr, 56, 18, 36, 21);
    CounterStepBy = Make<TEdit>(this, GroupBox2, "CounterStepBy", 0, nullptr, 56, 44, 36, 21);
    // Belongs to the start value, despite its name; ScrollBar1 below serves the step. Both pass
    // their scroll codes to SpinField.
    internalzip_scroller = new TScrollBar(this, TScrollBarKind::sbVertical);
    internalzip_scroller->SetParent(GroupBox2);
    internalzip_scroller->SetBounds(92, 18, 14, 21);
    ScrollBar1 = new TScrollBar(this, TScrollBarKind::sbVertical);
    ScrollBar1->SetParent(GroupBox2);
    ScrollBar1->SetBounds(92, 44, 14, 21);
    CounterWidthBox = Make<TComboBox>(this, GroupBox2, "CounterWidthBox", 0, nullptr, 56, 70, 50, 21);
    CounterWidthBox->SetStyle(TComboBoxStyle::csDropDownList);
    // The item at index i stands for width i + 1, which is why SaveTemplate adds 1 to the index.
    for (int digits = 1; digits <= 10; ++digits)
        CounterWidthBox->AddItem(std::to_string(digits));
    LoadSaveCombo = Make<TComboBox>(this, this, "LoadSaveCombo", 0, nullptr, 518, 114, 110, 21);
    LoadSaveCombo->SetStyle(TComboBoxStyle::csDropDownList);
    LoadSaveCombo->DropDownCount = 16;
    HeaderClick1 = Make<THeaderClick>(this, this, "HeaderClick1", 0, nullptr, 4, 162, 622, 18);
    ResultBox = Make<TBkGndListBox>(this, this, "ResultBox", 0, nullptr, 4, 180, 622, 200);
    // The list box holds only empty items, and ResultBoxDrawItem paints each row from Run.List at
    // the same index. The number of items therefore has to match the number of entries.
    ResultBox->Style = TListBoxStyle::lbOwnerDrawFixed;
    ResultBox->SetItemHeight(kRowHeight);
    StatusBar1 = Make<TLabel>(this, this, "StatusBar1", 22, "Please press 'Start!' to start renaming!", 4, 386, 300, 16);

    RenameBox->OnChange = [this](TObject* s) { RenameBoxChange(s); };
    // With the list closed, Up and Down would step through the stored masks and replace the one
    // being edited. Setting key to 0 swallows them; with the list open they choose as usual.
    RenameBox->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if ((key == VK_UP || key == VK_DOWN) && !RenameBox->DroppedDown())
            key = 0;
    };
    RenameExtBox->OnChange = [this](TObject* s) { RenameBoxChange(s); };
    SearchEdit->OnChange = [this](TObject* s) { SearchEditChange(s); };
    ReplaceWithEdit->OnChange = [this](TObject* s) { ReplaceWithEditChange(s); };
    UpperLowerBox->OnChange = [this](TObject* s) { UpperLowerBoxChange(s); };
    CounterStartAt->OnChange = [this](TObject* s) { CounterStartAtChange(s); };
    CounterStepBy->OnChange = [this](TObject* s) { CounterStepByChange(s); };
    CounterWidthBox->OnChange = [this](TObject* s) { CounterWidthBoxChange(s); };
    internalzip_scroller->OnScroll = [this](TObject*, WPARAM code, int&) { SpinField(CounterStartAt, code); };
    ScrollBar1->OnScroll = [this](TObject*, WPARAM code, int&) { SpinField(CounterStepBy, code); };
    AddName->OnClick = [this](TObject*) { InsertIntoMask(RenameBox, "[N]"); };
    AddCounter->OnClick = [this](TObject*) { InsertIntoMask(RenameBox, "[C]"); };
    AddDate->OnClick = [this](TObject*) { InsertIntoMask(RenameBox, "[YMD]"); };
    AddTime->OnClick = [this](TObject*) { InsertIntoMask(RenameBox, "[hms]"); };
    AddExt->OnClick = [this](TObject*) { InsertIntoMask(RenameExtBox, "[E]"); };
    // The counter is the same in both masks: position, start, step and width are shared, so "[C]"
    // in the name and in the extension gives one number for an entry.
    SpeedButton1->OnClick = [this](TObject*) { InsertIntoMask(RenameExtBox, "[C]"); };
    AddRangeN->OnClick = [this](TObject* s) { AddRangeNClick(s); };
    AddRangeE->OnClick = [this](TObject* s) { AddRangeEClick(s); };
    HeaderClick1->OnSized = [this](TObject* s, int section, int width) { HeaderClick1Sized(s, section, width); };
    HeaderClick1->OnSectionClick = [this](TObject* s, int section) { HeaderClick1SectionClick(s, section); };
    ResultBox->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState st) { ResultBoxDrawItem(c, i, r, st); };
    ResultBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ResultBoxMouseDown(s, b, sh, x, y); };
    ResultBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ResultBoxMouseMove(s, sh, x, y); };
    ResultBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ResultBoxMouseUp(s, b, sh, x, y); };
    ResultBox->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ResultBoxKeyDown(s, k, sh); };
    // GetKeyState is negative while a key is held down, so a change made with one of these keys
    // returns without acting. The handler below runs the action when Enter is pressed.
    LoadSaveCombo->OnChange = [this](TObject* s) {
        // Choosing with the keys waits for Enter; a click acts at once.
        for (int key : {VK_UP, VK_DOWN, VK_HOME, VK_END})
            if (GetKeyState(key) < 0)
                return;
        LoadSaveComboChange(s);
    };
    // Enter is swallowed after it has run the chosen item, so it has no second effect in the
    // window.
    LoadSaveCombo->OnKeyDown = [this](TObject* s, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            LoadSaveComboChange(s);
            key = 0;
        }
    };
    // While the template list has the focus, Start is not the default button; otherwise Enter,
    // meant to choose a template, would begin renaming files. OnExit gives the role back.
    LoadSaveCombo->OnEnter = [this](TObject*) { SetDefaultButton(nullptr); StartBtn->SetDefault(false); };
    LoadSaveCombo->OnExit = [this](TObject*) { StartBtn->SetDefault(true); SetDefaultButton(StartBtn); };
}

void TMultiRename::MakeButtons()
{
    NextStepBtn = Make<TButton>(this, this, "NextStepBtn", 0, ">>", 286, 404, 30, 25);
    NextStepBtn->Hint = std::string(LangStr(kTextNextStepHint)) + " (F5)";
    NextStepBtn->ShowHint = true;
    StartBtn = Make<TButton>(this, this, "StartBtn", 20, "&Start!", 319, 404, 75, 25);
    UndoBtn = Make<TButton>(this, this, "UndoBtn", 23, "&Undo", 397, 404, 75, 25);
    ResultlistBtn = Make<TButton>(this, this, "ResultlistBtn", 24, "Result &list", 475, 404, 75, 25);
    CloseBtn = Make<TButton>(this, this, "CloseBtn", 21, "Close", 553, 404, 75, 25);
    // Escape presses Close, and the modal result set on the next line ends the modal loop without
    // a click handler.
    CloseBtn->SetCancel(true);
    CloseBtn->ModalResult = mrCancel;
    // The font is copied, made bold and set again as a whole, so the other properties of the
    // dialog's font stay.
    TFont bold = StartBtn->Font();
    bold.Style |= fsBold;
    StartBtn->SetFont(bold);
    StartBtn->SetDefault(true);
    StartBtn->OnClick = [this](TObject* s) { StartBtnClick(s); };
    UndoBtn->OnClick = [this](TObject* s) { UndoBtnClick(s); };
    ResultlistBtn->OnClick = [this](TObject* s) { ResultlistBtnClick(s); };
    NextStepBtn->OnClick = [this](TObject* s) { NextStepBtnClick(s); };
}

// ---- Layout --------------------------------------------------------------------------------

// The counter group keeps to the right edge, the search group takes the room between the
// extension group and the counter group, the preview fills the window and the buttons keep to the
// bottom right.
void TMultiRename::FormResize()
{
    // A minimized window has no useful client size; laying out for it would squeeze the controls.
    if (WindowState() == TWindowState::wsMinimized)
        return;
    const int width = ClientWidth(), height = ClientHeight();
    GroupBox2->SetLeft(width - GroupBox2->Width() - 1);
    // The list keeps its right edge under the counter box's, whatever room its entry took.
    LoadSaveCombo->SetLeft(GroupBox2->Left() + GroupBox2->Width() - 2 - LoadSaveCombo->Width());
    // With a client width of 630 and the design sizes, the counter group starts at 630 - 112 - 1 =
    // 517, so this group gets 517 - 382 - 4 = 131 and its fields 131 - 8 - 5 = 118. The lower
    // limits keep the widths positive in a narrow window.
    GroupBox3->SetWidth(std::max(40, GroupBox2->Left() - GroupBox3->Left() - 4));
    for (TComboBox* box : {SearchEdit, ReplaceWithEdit})
        box->SetWidth(std::max(20, GroupBox3->Width() - box->Left() - 5));
    HeaderClick1->SetWidth(width - 8);
    // The buttons on the bottom line, the status line above them and the list above that, each as
    // high as it was laid out for the dialog's font.
    const int buttonTop = height - 4 - CloseBtn->Height();
    StatusBar1->SetTop(buttonTop - 2 - StatusBar1->Height());
    // Takes the room down to the status line, but keeps at least one row's height so that the
    // height never becomes zero or negative.
    ResultBox->SetBounds(ResultBox->Left(), ResultBox->Top(), width - 8,
                         std::max(ResultBox->ItemHeight(), StatusBar1->Top() - 6 - ResultBox->Top()));
    // Placed from right to left, so the first button in the list is the rightmost. With a width of
    // 630 and a 75 wide Close button, Close starts at 627 - 75 = 552, and the next button ends at
    // 549.
    int right = width - 3;
    for (TButton* button : {CloseBtn, ResultlistBtn, UndoBtn, StartBtn, NextStepBtn}) {
        button->SetBounds(right - button->Width(), buttonTop, button->Width(), button->Height());
        right -= button->Width() + 3;
    }
}

// ---- Showing -------------------------------------------------------------------------------

void TMultiRename::FillList()
{
    ResultBox->Clear();
    for (std::size_t i = 0; i < Run.List.size(); ++i)
        ResultBox->AddItem("");
}

// Resets the settings but neither the controls nor the mask, which the callers set themselves.
// CounterDigits becomes 0 although the width box shows 1, since 0 stands for a width the user has
// not chosen yet.
void TMultiRename::SetDefaults()
{
    Run.Settings.CounterLetters.clear();
    Run.Settings.CounterStart = 1;
    Run.Settings.CounterStep = 1;
    Run.Settings.CounterDigits = 0;
    Run.Settings.CaseMode = 0;
    Run.Settings.SearchFor.clear();
    Run.Settings.ReplaceWith.clear();
    DragRow = -1;
}

void TMultiRename::FormShow(TObject*)
{
    // The rows paint themselves; the list erases only what lies below its last row.
    ResultBox->PaintBelowItems = true;
    FillList();
    const std::vector<std::string> sections = TokenList(LangStr(kTextHeader), ';');
    HeaderClick1->ClearSections();
    int left = 0;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        // Edges holds the right edge of each column, not its width, so edges 150 and 230 give
        // sections 150 and 80 wide. A section without a stored edge gets 100.
        const int right = s < Edges.size() ? Edges[s] : left + 100;
        HeaderClick1->AddSection(sections[s], right - left);
        left = right;
    }
    // Marks the order the entries arrived in. Size and date sit one section further right than
    // their sort mode, because the section of the new names, which has no sort mode, comes between
    // extension and size. With another sort mode no section is marked.
    if (SortMode == smName || SortMode == smExtension || SortMode == smSize || SortMode == smDate) {
        HeaderClick1->SetSelectedHeader(SortMode <= smExtension ? SortMode : SortMode + 1);
        HeaderClick1->SetArrow(Descending ? -1 : 1);
    }
    SetDefaults();
    CounterStartAt->SetText("1");
    CounterStepBy->SetText("1");
    CounterWidthBox->SetItemIndex(0);
    UpperLowerBox->SetItemIndex(0);
    // The histories are loaded before the texts below are set, so the fields begin with the
    // default mask and empty search texts whatever the histories hold.
    ComboBoxItems rename(RenameBox), search(SearchEdit), replace(ReplaceWithEdit);
    LoadHistory(rename, "RenameTemplates", nullptr);
    LoadHistory(search, "RenameSearchFind", nullptr);
    LoadHistory(replace, "RenameSearchReplace", nullptr);
    RenameBox->SetText("[N]");
    RenameExtBox->SetText("[E]");
    SearchEdit->SetText("");
    ReplaceWithEdit->SetText("");
    // Set directly as well, so the first preview does not depend on whether setting the two texts
    // called their change handlers.
    Run.Settings.Mask = "[N].[E]";
    RenameExtBox->SetSelStart(3);
    SetActiveControl(RenameBox);
    SetDefaultButton(StartBtn);
    UpdateButtons();
    Repaint();
}

void TMultiRename::UpdateButtons()
{
    // Both buttons depend on the journal, which belongs to the program and not to this window: a
    // rename made in an earlier window can still be undone or listed after reopening the tool.
    UndoBtn->SetEnabled(!RenameUndoLists().Empty());
    ResultlistBtn->SetEnabled(!RenameUndoLists().Empty());
    NextStepBtn->SetEnabled(Run.HasRenamed);
    UpdateStatusLine();
}

// The status line says only what holds now: with entries listed, that Start renames them; with
// none left, that the renamed files can be loaded for a next step (F5) when a run renamed some.
void TMultiRename::UpdateStatusLine()
{
    // The hint is taken from the label at the first call, since later calls replace the caption
    // and it could not be read back.
    if (startHint_.empty())
        startHint_ = StatusBar1->Caption();
    if (!Run.List.empty())
        StatusBar1->SetCaption(startHint_);
    else if (Run.HasRenamed)
        StatusBar1->SetCaption(std::string(LangStr(kTextNextStepHint)) + " (F5)");
    else
        StatusBar1->SetCaption("");
}

void TMultiRename::Repaint() { ResultBox->Invalidate(); }

// ---- Definition controls -------------------------------------------------------------------

void TMultiRename::RenameBoxChange(TObject*)
{
    std::string mask = RenameBox->Text();
    if (!RenameExtBox->Text().empty())
        mask += "." + RenameExtBox->Text();
    Run.Settings.Mask = kvwin::CutUtf8(mask, kMaskRoom);
    Repaint();
}

void TMultiRename::SearchEditChange(TObject*)
{
    Run.Settings.SearchFor = SearchEdit->Text();
    // An empty replacement is shown as the clear text, so the user sees that matches will be
    // removed. ReplaceWithEditChange turns that text back into an empty replacement and is called
    // directly below, so the setting is right in either case.
    if (ReplaceWithEdit->Text().empty())
        ReplaceWithEdit->SetText(LangStr(kTextClear));
    ReplaceWithEditChange(nullptr);
}

void TMultiRename::ReplaceWithEditChange(TObject*)
{
    const std::string text = ReplaceWithEdit->Text();
    // The clear text stands for nothing and never reaches the name builder. Its wording depends on
    // the language, so it is compared with the current language text.
    Run.Settings.ReplaceWith = text == LangStr(kTextClear) ? std::string{} : text;
    Repaint();
}

void TMultiRename::UpperLowerBoxChange(TObject*)
{
    // An ItemIndex of -1, when nothing is chosen, counts as mode 0, unchanged.
    Run.Settings.CaseMode = std::max(0, UpperLowerBox->ItemIndex());
    Repaint();
}

// Chooses between a letter and a numeric counter. Only letters: the text is padded in front to the
// chosen width with "a" or "A", by the case of its first letter, so "b" with width 3 is stored as
// "aab". The field itself keeps what was typed.
void TMultiRename::CounterStartAtChange(TObject*)
{
    std::string text = CounterStartAt->Text();
    if (OnlyLetters(text)) {
        const char pad = text[0] >= 'a' ? 'a' : 'A';
        if (static_cast<int>(text.size()) < Run.Settings.CounterDigits)
            text.insert(0, static_cast<std::size_t>(Run.Settings.CounterDigits) - text.size(), pad);
        Run.Settings.CounterLetters = text;
    } else {
        // Empty CounterLetters is what makes the counter numeric, so the letters must go when a
        // number is typed. Mixed text such as "a1" ends up here too and starts at 1.
        Run.Settings.CounterLetters.clear();
        Run.Settings.CounterStart = NumberOr(text, 1);
    }
    Repaint();
}

void TMultiRename::CounterStepByChange(TObject*)
{
    // Zero and negative steps are accepted; only text that is not a number falls back to 1.
    Run.Settings.CounterStep = NumberOr(CounterStepBy->Text(), 1);
    Repaint();
}

void TMultiRename::CounterWidthBoxChange(TObject*)
{
    Run.Settings.CounterDigits = NumberOr(CounterWidthBox->Text(), 0);
    // The stored letters were padded for the old width, so they are built anew from the field: "b"
    // changes from "aab" to "ab" when the width goes from 3 to 2.
    CounterStartAtChange(nullptr);
}

void TMultiRename::SpinField(TEdit* box, WPARAM code)
{
    // A click on a scroll bar can send other codes too, such as the end of scrolling; only the two
    // arrows change the value.
    if (code != SB_LINEUP && code != SB_LINEDOWN)
        return;
    // Only the first seven characters are read, so adding or subtracting 1 cannot overflow. A text
    // that is no number counts as 1: a letter start "a" becomes "2" with the up arrow, which also
    // makes the counter numeric.
    const int value = NumberOr(box->Text(), 1, 7) + (code == SB_LINEUP ? 1 : -1);
    box->SetText(std::to_string(value));
    if (box == CounterStartAt)
        CounterStartAtChange(nullptr);
    else
        CounterStepByChange(nullptr);
}

// Puts a placeholder in place of the selection of the given mask field, moves the caret behind it
// and returns the focus, so several buttons can be clicked in a row to build a mask.
void TMultiRename::InsertIntoMask(TWinControl* box, const std::string& text)
{
    if (box == RenameExtBox) {
        std::string t = RenameExtBox->Text();
        // The start is limited to the text's length because std::string::replace throws when it
        // begins past the end.
        const int start = std::min<int>(RenameExtBox->SelStart(), static_cast<int>(t.size()));
        t.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(RenameExtBox->SelLength()), text);
        RenameExtBox->SetText(t);
        RenameExtBox->SetSelStart(start + static_cast<int>(text.size()));
        RenameExtBox->SetFocus();
    } else {
        InsertIntoCombo(RenameBox, text);
        RenameBox->SetFocus();
    }
    // Called directly, so the mask setting and the preview are up to date whether or not the field
    // reported the change.
    RenameBoxChange(nullptr);
}

// Lets the user pick a range of characters from a sample name and inserts it as a name
// placeholder. Without entries there is no sample, so the placeholder for the whole name goes in
// instead.
void TMultiRename::AddRangeNClick(TObject*)
{
    if (Run.List.empty()) {
        InsertIntoMask(RenameBox, "[N]");
        return;
    }
    int row = ResultBox->ItemIndex();
    // With no row chosen, the longest name serves as the sample, since it offers the most
    // positions to pick from; among equally long ones the first wins.
    if (row < 0 || row >= static_cast<int>(Run.List.size())) {
        std::size_t longest = 0;
        row = 0;
        for (std::size_t i = 0; i < Run.List.size(); ++i) {
            char base[260], ext[260];
            DWORD size, time;
            BYTE attr;
            Run.List[i]->GetDetails(base, ext, size, time, attr);
            if (std::strlen(base) > longest) {
                longest = std::strlen(base);
                row = static_cast<int>(i);
            }
        }
    }
    char base[260], ext[260];
    DWORD size, time;
    BYTE attr;
    Run.List[static_cast<std::size_t>(row)]->GetDetails(base, ext, size, time, attr);
    int first = -1, last = -1;
    if (PickNameRangeDialog(Handle(), Caption().c_str(), LangStr(kTextPickRange), LastNamePart(base),
                            first, last) != mrOk || first < 0)
        return;
    // The dialog counts from 0 and the mask from 1, so both ends get 1 added: 2 and 4 give
    // "[N3-5]", and 2 and 2 give "[N3]".
    InsertIntoMask(RenameBox, first == last ? "[N" + std::to_string(first + 1) + "]"
                                            : "[N" + std::to_string(first + 1) + "-" + std::to_string(last + 1) + "]");
}

void TMultiRename::AddRangeEClick(TObject*)
{
    if (Run.List.empty()) {
        InsertIntoMask(RenameExtBox, "[E]");
        return;
    }
    int row = ResultBox->ItemIndex();
    // Without a chosen row the first entry is the sample here; unlike for names, no search for the
    // longest one is made.
    if (row < 0 || row >= static_cast<int>(Run.List.size()))
        row = 0;
    char base[260], ext[260];
    DWORD size, time;
    BYTE attr;
    Run.List[static_cast<std::size_t>(row)]->GetDetails(base, ext, size, time, attr);
    std::string extension = ext;
    // The dot is not part of the extension in a mask; left in, it would shift each picked position
    // by one.
    if (!extension.empty() && extension[0] == '.')
        extension.erase(0, 1);
    // An entry without an extension gives nothing to pick from, so a range over the first three
    // characters is inserted for the user to edit.
    if (extension.empty()) {
        InsertIntoMask(RenameExtBox, "[E1-3]");
        return;
    }
    int first = -1, last = -1;
    if (PickNameRangeDialog(Handle(), Caption().c_str(), LangStr(kTextPickRange), extension, first,
                            last) != mrOk || first < 0)
        return;
    InsertIntoMask(RenameExtBox, first == last ? "[E" + std::to_string(first + 1) + "]"
                                               : "[E" + std::to_string(first + 1) + "-" + std::to_string(last + 1) + "]");
}

void TMultiRename::FormKeyDown(TObject*, WORD& key, TShiftState)
{
    // VK_F1 + 1 is F2, which opens the template list; VK_F1 + 4 below is F5, the next step. A key
    // that was handled is set to 0 so that the focused control does not get it too.
    if (key == VK_F1 + 1) {
        LoadSaveCombo->SetFocus();
        LoadSaveCombo->SetDroppedDown(true);
        key = 0;
    } else if (key == VK_F1 + 4) {
        // F5 comes here even while the button is disabled; LoadRenamedForNextStep then returns
        // without touching the list, and only the display is refreshed.
        NextStepBtnClick(nullptr);
        key = 0;
    }
}

// ---- Preview -------------------------------------------------------------------------------

std::string TMultiRename::PreviewName(int row) const
{
    const tfileitem& entry = *Run.List.at(static_cast<std::size_t>(row));
    std::string name, target;
    if (!BuildNewName(Run.Settings, entry.Name, row, entry.Time, name, target))
        return LangStr(kTextError);
    return name;
}

void TMultiRename::ResultBoxDrawItem(TWinControl*, int index, TRect rect, TOwnerDrawState state)
{
    // A paint can be asked for a row that has no entry any more, for instance after a run has
    // taken entries out and before FillList; such a row is left alone.
    if (index < 0 || index >= static_cast<int>(Run.List.size()) || index > ResultBox->TopIndex() + kDrawnRows)
        return;
    TCanvas& canvas = ResultBox->Canvas();
    const bool selected = (state & ODS_SELECTED) != 0;
    canvas.Brush.Color = selected ? clHighlight : clWindow;
    canvas.Font = ResultBox->Font();
    canvas.Font.Color = selected ? clHighlightText : clWindowText;
    canvas.FillRect(rect);
    const tfileitem& entry = *Run.List[static_cast<std::size_t>(index)];
    // The run sets this mark on entries it could not rename and clears it when it checks them
    // again, so bold rows are the failures of the last run.
    if ((entry.ExtFlags & efHighlight) != 0)
        canvas.Font.Style |= fsBold;
    // Draws one column; from and to count from the row's left edge. DT_NOPREFIX keeps an "&" in a
    // file name visible instead of underlining the next letter.
    auto column = [&](int from, int to, const std::string& text, UINT align, bool fit) {
        TRect r{rect.left + from, rect.top, rect.left + to, rect.bottom};
        const std::string shown = fit ? FitText(canvas, text, to - from) : text;
        canvas.DrawText(shown, r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    };
    char size[40] = "<DIR> ";
    if (!entry.IsDirectory())
        FormatThousands64(static_cast<std::int64_t>(entry.Size()), size);
    char date[32] = {}, time[32] = {};
    FormatDosDate(entry.Time, date, true);
    FormatDosTime(entry.Time, time, true);
    const std::string full = EntryFullName(Run.Settings.Directory, entry.Name);
    // The folder column needs the last separator, which is "/" on a remote connection and a
    // backslash locally. For pics\a\b.jpg the column shows pics\a\, with the separator.
    const std::size_t cut = full.find_last_of(IsRemoteRenameFolder(Run.Settings.Directory) ? "/" : "\\");
    // The old name is drawn with its extension over the first two header sections, so it ends at
    // Edges[1] and the new name begins there. The columns use Edges[1] to Edges[4], so Edges has
    // to hold at least five values.
    column(3, Edges[1] - 1, LastNamePart(entry.Name), DT_LEFT, true);
    column(Edges[1], Edges[2] - 1, PreviewName(index), DT_LEFT, true);
    column(Edges[2], Edges[3] - 5, size, DT_RIGHT, true);
    column(Edges[3], Edges[4] - 1, std::string(date) + " " + time, DT_LEFT, true);
    column(Edges[4], rect.right - rect.left, cut == std::string::npos ? "" : full.substr(0, cut + 1), DT_LEFT, false);
}

// ---- Sorting, widths and reordering --------------------------------------------------------

void TMultiRename::HeaderClick1Sized(TObject*, int, int)
{
    // Rebuilds the edges as a running sum of the section widths: 100, 50 and 150 give 100, 150 and
    // 300. One changed width thus moves all the columns to its right.
    int right = 0;
    for (int s = 0; s < static_cast<int>(Edges.size()) && s < HeaderClick1->SectionCount(); ++s) {
        right += HeaderClick1->SectionWidth(s);
        Edges[static_cast<std::size_t>(s)] = right;
    }
    Repaint();
}

void TMultiRename::HeaderClick1SectionClick(TObject*, int section)
{
    // A result of false means the section cannot be sorted by; the header marks then stay and only
    // a beep tells the user. A sort also changes the counter values, as they follow the row
    // positions.
    if (!SortRenameEntries(Run.List, section, SortMode, Descending)) {
        MessageBeep(0);
        return;
    }
    HeaderClick1->SetSelectedHeader(section);
    HeaderClick1->SetArrow(Descending ? -1 : 1);
    Repaint();
}

// Moves one entry by hand. The list is then no longer in a sorted order, so the header mark and
// SortMode are cleared.
void TMultiRename::MoveRow(int from, int to)
{
    MoveRenameEntry(Run.List, from, to);
    HeaderClick1->SetSelectedHeader(-1);
    SortMode = -1;
    Repaint();
}

void TMultiRename::ResultBoxMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (button != TMouseButton::mbLeft || Run.List.empty())
        return;
    // A press below the last row may give an index past the end, which is brought back to the last
    // entry. A press in an empty list starts no drag, so DragRow of 0 or more means there are
    // entries.
    DragRow = ResultBox->ItemAtPos(TPoint{x, y}, false);
    if (DragRow >= static_cast<int>(Run.List.size()))
        DragRow = static_cast<int>(Run.List.size()) - 1;
}

void TMultiRename::ResultBoxMouseMove(TObject*, TShiftState shift, int x, int y)
{
    // Without a drag or a held left button the mouse only chooses the row for the tip.
    if (DragRow < 0 || (shift & ssLeft) == 0) {
        ShowRowTip(ResultBox->ItemAtPos(TPoint{x, y}, true));
        return;
    }
    const int last = static_cast<int>(Run.List.size()) - 1;
    // Counting at least one visible row keeps the scrolling sums below right in a very low list.
    const int top = ResultBox->TopIndex(), visible = std::max(1, ResultBox->State().VisibleRows());
    int row;
    if (y <= 0) {
        // Above the list: the row above the top one comes into view.
        row = std::max(0, top - 1);
        ResultBox->SetTopIndex(row);
    } else if (y >= ResultBox->ClientRect().bottom) {
        // Below the list: the row below the last visible one becomes the last visible.
        row = std::min(last, top + visible);
        // With top row 5 and ten visible rows, the target is row 15 and the new top row 15 - 10 +
        // 1 = 6, so the list scrolls by one row for each mouse move below it.
        ResultBox->SetTopIndex(std::max(0, row - visible + 1));
    } else {
        row = ResultBox->ItemAtPos(TPoint{x, y}, false);
    }
    // ItemAtPos may give an index outside the list, so the row is limited before it is used to
    // move an entry.
    row = std::clamp(row, 0, last);
    // The entry moves as soon as the pointer reaches another row, not at the release, so the
    // preview shows the new counter values during the drag. DragRow then follows the entry to its
    // new place.
    if (row != DragRow) {
        MoveRow(DragRow, row);
        DragRow = row;
        ResultBox->SetItemIndex(row);
    }
}

// The whole old and new names of the row under the pointer, for the tip that comes up when the
// pointer rests there (the columns may show them cut).
void TMultiRename::ShowRowTip(int row)
{
    QString tip;
    if (row >= 0 && row < static_cast<int>(Run.List.size()))
        tip = QString::fromStdString(LastNamePart(Run.List[static_cast<std::size_t>(row)]->Name) + " -> " +
                                     PreviewName(row));
    // Outside the rows the tip is empty, which also clears the tip of the row shown before.
    ResultBox->Hint = tip.toStdString();
    ResultBox->Widget()->setToolTip(tip);
}

void TMultiRename::ResultBoxMouseUp(TObject*, TMouseButton, TShiftState, int, int) { DragRow = -1; }

// Shift with Up or Down moves the selected entry by one row; at either end of the list nothing
// moves. The key is not set to 0, so the list box still handles it.
void TMultiRename::ResultBoxKeyDown(TObject*, WORD& key, TShiftState shift)
{
    if ((shift & ssShift) == 0 || (key != VK_UP && key != VK_DOWN))
        return;
    const int row = ResultBox->ItemIndex();
    const int to = row + (key == VK_UP ? -1 : 1);
    if (row >= 0 && to >= 0 && to < static_cast<int>(Run.List.size()))
        MoveRow(row, to);
}

// ---- Templates -----------------------------------------------------------------------------

void TMultiRename::FillTemplates()
{
    // Filling the list can call its change handler, which would run a template action; while
    // templateBusy_ is set, LoadSaveComboChange returns at once.
    templateBusy_ = true;
    LoadSaveCombo->ClearItems();
    // LoadSaveComboChange goes by these positions: 0 title, 1 default, 2 save, 3 delete. The
    // separator, present only when there are templates, takes 4, and the names follow.
    for (int text : {kTextTemplateTitle, kTextTemplateDefault, kTextTemplateSave, kTextTemplateDelete})
        LoadSaveCombo->AddItem(LangStr(static_cast<WORD>(text)));
    const std::vector<std::string> names = RenameTemplateNames();
    if (!names.empty())
        LoadSaveCombo->AddItem(kSeparatorItem);
    for (const std::string& name : names)
        LoadSaveCombo->AddItem(name);
    LoadSaveCombo->SetItemIndex(0);
    templateBusy_ = false;
}

// Fills the controls from a stored template, then calls the handlers to carry the values into
// Run.Settings. The start field and the replacement need no call of their own:
// CounterWidthBoxChange goes on to CounterStartAtChange, and SearchEditChange to
// ReplaceWithEditChange.
void TMultiRename::ApplyTemplate(const std::string& name)
{
    // Remembered as the suggestion for the next save and as the template that the delete item
    // removes.
    CurrentTemplate = name;
    const RenameTemplate t = LoadRenameTemplate(name);
    RenameBox->SetText(t.Name);
    RenameExtBox->SetText(t.Ext);
    SearchEdit->SetText(t.Search);
    ReplaceWithEdit->SetText(t.Replace);
    const RenameParams p = ParseRenameParams(t.Params, UpperLowerBox->ItemCount(), CounterWidthBox->ItemCount());
    UpperLowerBox->SetItemIndex(p.CaseItem);
    CounterStartAt->SetText(p.Start);
    CounterStepBy->SetText(p.Step);
    CounterWidthBox->SetItemIndex(p.DigitsItem);
    RegExBox->SetChecked(p.RegEx);
    SubstBox->SetChecked(p.Subst);
    RenameBoxChange(nullptr);
    CounterWidthBoxChange(nullptr);
    CounterStepByChange(nullptr);
    SearchEditChange(nullptr);
    UpperLowerBoxChange(nullptr);
}

void TMultiRename::SaveTemplate()
{
    std::string name = CurrentTemplate;
    if (InputLineDialogPlain(Handle(), kApplicationTitle, LangStr(kTextSaveAs), name, kMaskRoom) != mrOk ||
        name.empty())
        return;
    RenameTemplate t;
    t.Name = RenameBox->Text();
    t.Ext = RenameExtBox->Text();
    t.Search = SearchEdit->Text();
    const std::string replace = ReplaceWithEdit->Text();
    // The clear text is saved as an empty replacement, so a template still works after the
    // program's language has changed.
    t.Replace = replace == LangStr(kTextClear) ? std::string{} : replace;
    // Case item, start, step and width, separated by "|". An unchanged case, start 1, step 1 and
    // the third width item give "0|1|1|3".
    t.Params = std::to_string(std::max(0, UpperLowerBox->ItemIndex())) + "|" + CounterStartAt->Text() +
               "|" + CounterStepBy->Text() + "|" + std::to_string(std::max(0, CounterWidthBox->ItemIndex()) + 1);
    // The two flags are added only with RegEx on, for example "0|1|1|3|1|0" without Subst; with
    // RegEx off the state of Subst is not kept.
    if (RegExBox->Checked())
        t.Params += std::string("|1|") + (SubstBox->Checked() ? "1" : "0");
    SaveRenameTemplate(name, t);
    FillTemplates();
    // The list shows names in their stored form, so the typed name is converted before it is
    // looked up there and remembered.
    CurrentTemplate = RenameTemplateKey(name);
    for (int i = 0; i < LoadSaveCombo->ItemCount(); ++i)
        if (LoadSaveCombo->Item(i) == CurrentTemplate) {
            templateBusy_ = true;
            LoadSaveCombo->SetItemIndex(i);
            templateBusy_ = false;
        }
}

void TMultiRename::DeleteTemplate()
{
    // Deletes the template last loaded or saved in this window, since choosing the delete item
    // replaces the selection in the list. Without one the user is asked to select first.
    if (CurrentTemplate.empty()) {
        MessageBox(Handle(), LangStr(kTextSelectFirst), kApplicationTitle, MB_ICONEXCLAMATION);
        return;
    }
    const std::string question = LangStr(kTextDeleteItem) + CurrentTemplate + "?";
    if (MessageBox(Handle(), question.c_str(), kApplicationTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteRenameTemplate(CurrentTemplate);
    // Cleared so that a second delete cannot aim at the template that has just gone.
    CurrentTemplate.clear();
    FillTemplates();
}

void TMultiRename::LoadSaveComboChange(TObject*)
{
    if (templateBusy_)
        return;
    templateBusy_ = true;
    const int index = LoadSaveCombo->ItemIndex();
    const std::string item = index >= 0 ? LoadSaveCombo->Item(index) : std::string{};
    templateBusy_ = false;
    // The default item resets the controls first and the settings after them: whatever the change
    // handlers stored meanwhile, SetDefaults has the last word, for instance on CounterDigits
    // being 0. The mask is then built from the two fields.
    if (index == 1) {
        UpperLowerBox->SetItemIndex(0);
        CounterWidthBox->SetItemIndex(0);
        RenameBox->SetText("[N]");
        RenameExtBox->SetText("[E]");
        SearchEdit->SetText("");
        ReplaceWithEdit->SetText("");
        CounterStartAt->SetText("1");
        CounterStepBy->SetText("1");
        RegExBox->SetChecked(false);
        SubstBox->SetChecked(false);
        SetDefaults();
        RenameBoxChange(nullptr);
    } else if (index == 2) {
        SaveTemplate();
    } else if (index == 3) {
        DeleteTemplate();
    } else if (index > 3 && item != kSeparatorItem) {
        ApplyTemplate(item);
    }
    // The list goes back to its title after the default and delete items, the separator or no
    // selection. A loaded template keeps showing its name, and after a save the selection is left
    // to SaveTemplate.
    if (index <= 1 || index == 3 || item == kSeparatorItem) {
        templateBusy_ = true;
        LoadSaveCombo->SetItemIndex(0);
        templateBusy_ = false;
    }
    RenameBox->SetFocus();
}

// ---- Buttons -------------------------------------------------------------------------------

void TMultiRename::StartBtnClick(TObject*)
{
    if (Run.List.empty())
        return;
    // The progress window handles pending messages during the run, so a second click on Start
    // could otherwise begin another run inside this one.
    StartBtn->SetEnabled(false);
    for (TComboBox* box : {RenameBox, SearchEdit, ReplaceWithEdit})
    {
        ComboBoxItems items(box);
        AddToHistoryEx(items, false, false);
    }
    {
        // The context lives in its own block, so its progress window is gone before the list and
        // the buttons are refreshed.
        RenameRunContext context(Handle(), static_cast<std::int64_t>(Run.List.size()));
        RunMultiRename(Run, context.run);
    }
    // The run takes the renamed entries out of Run.List, so the rows are counted anew; what
    // remains are the entries not renamed.
    FillList();
    UpdateButtons();
    StartBtn->SetEnabled(true);
    Repaint();
}

void TMultiRename::UndoBtnClick(TObject*)
{
    RenameRunContext context(Handle(), static_cast<std::int64_t>(RenameUndoLists().OldNames.size()));
    // The undo discards Run.Renamed, so UpdateButtons then disables the next step. The entries in
    // the list stay as they are, and no FillList is needed.
    UndoLastRename(Run, context.run);
    UpdateButtons();
}

void TMultiRename::ResultlistBtnClick(TObject*)
{
    // A notice comes back only when the result list was written but no viewer window opened; in
    // the other cases there is nothing to show.
    if (const std::optional<Notice> notice = ShowRenameResultList(Handle())) {
        EngineRun run;
        run.Report(*notice);
    }
}

// The help topic on regular expressions.
void TMultiRename::RegExHelpClick(TObject*)
{
    Application->HelpContext(kRegExHelpContext);
}

void TMultiRename::NextStepBtnClick(TObject*)
{
    // The renamed entries replace the whole list, so entries that failed before are dropped from
    // the window. Their files are not touched.
    LoadRenamedForNextStep(Run);
    FillList();
    UpdateButtons();
    Repaint();
}

// ---- Running the tool ----------------------------------------------------------------------

void ShowMultiRename(HWND owner, std::unique_ptr<tfilecollection> list, const std::string& folder)
{
    TMultiRename form(nullptr);
    form.FinishCreate();
    if (list) {
        form.SortMode = list->SortMode;
        form.Descending = list->Descending;
        // Ownership moves entry by entry: the unique_ptr takes the object, and CollectionAtDelete
        // has to remove it from the collection without freeing it. Taking index 0 each time keeps
        // the order, which the counter follows.
        while (list->Count() > 0) {
            form.Run.List.emplace_back(list->At(0));
            list->CollectionAtDelete(0);
        }
    }
    form.Run.Settings.Directory = folder;
    char stored[256] = {};
    // The layout is stored in a section that goes with the screen size, so the name is fetched
    // once and used both for reading the column edges and for writing them at the end.
    GetScreenSizeSection(stored);
    const std::string section = stored;
    // Stored column edges are read only together with a stored window position; without one the
    // window is centred and keeps the edges it was created with.
    if (RestoreWindowPos(form.Handle(), kLayoutKey, form.Width(), form.Height())) {
        char tabs[128] = {};
        GetPrivateProfileString(section.c_str(), "RenameTabs", "", tabs, sizeof tabs, SettingsFilePath);
        ReadRenameTabs(tabs, form.Edges);
    } else {
        form.Position = TPosition::poScreenCenter;
    }
    form.FillTemplates();
    ToolDialogActive = 1;
    ShowModalFor(owner, &form);
    // The window is closed, so no next step can follow and the entries kept for it are freed.
    form.Run.Renamed.clear();
    ComboBoxItems rename(form.RenameBox), search(form.SearchEdit), replace(form.ReplaceWithEdit);
    // The mask is added to its history on closing, even if Start was never pressed; the search and
    // replace texts are added only by StartBtnClick.
    AddToHistoryEx(rename, false, false);
    SaveHistoryEx(rename, "RenameTemplates", nullptr, true);
    SaveHistoryEx(search, "RenameSearchFind", nullptr, true);
    SaveHistoryEx(replace, "RenameSearchReplace", nullptr, true);
    ToolDialogActive = 0;
    SetCurrentToolWindow(0);
    // The form is a local object and still exists here, so its handle and Edges can be read after
    // the modal loop has ended.
    SaveWindowPos(form.Handle(), kLayoutKey);
    WritePrivateProfileString(section.c_str(), "RenameTabs", FormatRenameTabs(form.Edges).c_str(),
                              SettingsFilePath);
}
