/*
 * Shows one file type of the registration database and lets the user change its description, icon,
 * "open" command and other actions. FormShow loads everything; "open" goes to a field of its own,
 * and each other verb becomes a list line of verb, text and command parted by tabs. Adding,
 * editing, removing and setting the default write to the database at once, so Cancel does not take
 * them back. Description, icon and typed "open" command wait for OkClick, except that EditClick
 * may store the command earlier. DefaultVerb and DefaultIndex must change together, as the list is
 * drawn by the index.
 */
#include "config/edittype.h"

#include <strings.h>

#include <QPainter>
#include <QPixmap>

#include <cstdlib>

#include "config/edaction.h"
#include "config/iconsel.h"
#include "config/buttonbardlg.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "panels/fileicons.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/registry.h"
#include "platform/win16/shellicon.h"

namespace {

constexpr int kDefaultIconResource = 5;

// The fields of a list line: verb, text, command.
std::string Field(const std::string& line, int n)
{
    // Skips n tabs and takes the text up to the next one. In "print\tPrint\tlpr %1" field 2 starts
    // at 12; no tab follows, so the count becomes huge and substr stops at the end of the line. A
    // line with too few tabs gives "".
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = line.find('\t', at);
        if (at == std::string::npos)
            return {};
        ++at;
    }
    return line.substr(at, line.find('\t', at) - at);
}

bool SameVerb(const std::string& a, const std::string& b)
{
    // Key names in the registration database do not differ by case, so "Open" and "open" are the
    // same verb.
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

void SplitDefaultIcon(const std::string& value, std::string& file, int& index)
{
    // The last comma is used so that commas within the path stay in it: "C:\a,b\x.dll,3" gives
    // "C:\a,b\x.dll" and 3.
    const size_t comma = value.rfind(',');
    if (comma == std::string::npos) {
        file = value;
        index = 0;
        return;
    }
    file = value.substr(0, comma);
    const std::string number = value.substr(comma + 1);
    char* end = nullptr;
    const long n = std::strtol(number.c_str(), &end, 10);
    // The whole rest must be a number: "x.dll,-5" gives -5, but "x.dll,3a" gives 0.
    index = number.empty() || *end != '\0' ? 0 : static_cast<int>(n);
}

std::string CommandProgram(const std::string& command)
{
    // For "C:\a b\x.exe" in quotes followed by %1 the result is C:\a b\x.exe. The search starts
    // behind the opening quote, and the 1 taken off makes up for that quote. Without a closing
    // quote the rest of the text is taken.
    if (!command.empty() && command[0] == '"')
        return command.substr(1, command.find('"', 1) - 1);
    return command.substr(0, command.find(' '));
}

TEditTypeForm::TEditTypeForm(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Edit file type");
    Position = TPosition::poScreenCenter;
    HelpContext = 580;
    SetClientWidth(460);
    SetClientHeight(360);
    Image1 = MakeControl<TImage>(this, "Image1", 8, 8, 32, 32);
    btn_ChangeIcon = MakeControl<TButton>(this, "btn_ChangeIcon", 48, 12, 100, 25);
    btn_ChangeIcon->SetCaption("&Change icon");
    MakeCaptionLabel(this, "&Type name:", 8, 48, 140);
    edt_typename = MakeControl<TEdit>(this, "edt_typename", 150, 46, 210, 21);
    edt_typename->SetReadOnly(true);
    edt_typename->SetColor(clBtnFace);
    MakeCaptionLabel(this, "&Description of type:", 8, 74, 140);
    edt_Type = MakeControl<TEdit>(this, "edt_Type", 150, 72, 210, 21);
    OpenLabel = MakeCaptionLabel(this, "&Open", 8, 100, 140);
    edt_open = MakeControl<TEdit>(this, "edt_open", 150, 98, 210, 21);
    btn_open = MakeControl<TButton>(this, "btn_open", 364, 98, 30, 21);
    btn_open->SetCaption(">>");
    chk_DDE = MakeControl<TCheckBox>(this, "chk_DDE", 400, 100, 56, 18);
    chk_DDE->SetCaption("DDE");
    MakeCaptionLabel(this, "Actions:", 8, 126, 140);
    lst_actions = MakeControl<TListBox>(this, "lst_actions", 8, 144, 352, 170);
    // Drawn by DrawActionLine, because a line shows two columns and the default action in bold.
    lst_actions->Style = TListBoxStyle::lbOwnerDrawFixed;
    lst_actions->SetItemHeight(16);
    btn_new = MakeControl<TButton>(this, "btn_new", 368, 144, 86, 25);
    btn_new->SetCaption("&New...");
    btn_edit = MakeControl<TButton>(this, "btn_edit", 368, 174, 86, 25);
    btn_edit->SetCaption("&Edit...");
    btn_remove = MakeControl<TButton>(this, "btn_remove", 368, 204, 86, 25);
    btn_remove->SetCaption("&Remove");
    BtnSetDefault = MakeControl<TButton>(this, "BtnSetDefault", 368, 234, 86, 25);
    BtnSetDefault->SetCaption("&Set as default");
    // Does not close the dialog by itself; OkClick sets the result once the changes are stored.
    btn_OK = MakeOkButton(this, "btn_OK", "OK", {280, 326, 82, 25}, mrNone);
    btn_cancel = MakeCancelButton(this, "btn_cancel", {368, 326, 86, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6060;

    lst_actions->OnDrawItem = [this](TWinControl*, int i, TRect r, TOwnerDrawState s) { DrawActionLine(i, r, s); };
    btn_new->OnClick = [this](TObject*) { NewClick(); };
    btn_edit->OnClick = [this](TObject*) { EditClick(); };
    btn_remove->OnClick = [this](TObject*) { RemoveClick(); };
    BtnSetDefault->OnClick = [this](TObject*) { SetDefaultClick(); };
    btn_open->OnClick = [this](TObject*) { OpenBrowseClick(); };
    btn_ChangeIcon->OnClick = [this](TObject*) { ChangeIconClick(); };
    btn_OK->OnClick = [this](TObject*) { OkClick(); };
    // Without the test of attached_, ticking the box while loading could open the action editor,
    // and filling the edit fields below could mark them as changed by the user.
    chk_DDE->OnClick = [this](TObject*) {
        if (attached_)
            DdeClick();
    };
    edt_open->OnChange = [this](TObject*) {
        if (attached_)
            OpenChanged = true;
    };
    edt_Type->OnChange = [this](TObject*) {
        if (attached_)
            DescriptionChanged = true;
    };
    // The open field stands for "open": entering it leaves no list line selected.
    edt_open->OnEnter = [this](TObject*) { lst_actions->SetItemIndex(-1); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TEditTypeForm::SetOpenBold(bool bold)
{
    // Works on a copy of the font and changes only the bold bit, so that typeface, size and other
    // styles stay.
    TFont font = OpenLabel->Font();
    font.Style = bold ? (font.Style | fsBold) : (font.Style & ~static_cast<TFontStyles>(fsBold));
    OpenLabel->SetFont(font);
}

void TEditTypeForm::FormShow()
{
    // Off until the end of loading, so that the handlers do not take the values set here for the
    // user's input.
    attached_ = false;
    edt_typename->SetText(TypeName);
    const std::string description = ClassesValue(TypeName);
    if (!description.empty())
        edt_Type->SetText(description);
    const std::string icon = ClassesValue(TypeName + "\\defaulticon");
    if (!icon.empty()) {
        SplitDefaultIcon(icon, IconFile, IconIndex);
    } else {
        // With no icon of its own the type shows the first icon of the program that opens it.
        IconFile = CommandProgram(ClassesValue(TypeName + "\\shell\\open\\command"));
        IconIndex = 0;
    }
    // The starting values, for OkClick to compare with. An icon merely taken from the "open"
    // program is therefore not written as the type's icon when the user just presses OK.
    LoadedIconFile = IconFile;
    LoadedIconIndex = IconIndex;
    LoadIconPreview();
    const std::string shell = TypeName + "\\shell";
    // The default value of the shell key names the default verb. It has to be known before the
    // verbs are listed, since AddActionLine compares each with it.
    DefaultVerb = ClassesValue(shell);
    if (DefaultVerb.empty())
        DefaultVerb = "open";
    SetOpenBold(false);
    std::string verb;
    HKEY key = 0;
    if (kvreg::OpenKey(HKEY_CLASSES_ROOT, shell, false, key) == kvreg::Status::Ok) {
        // The loop ends at the first index that gives no key. AddActionLine only reads the
        // database, so the numbering does not shift meanwhile.
        for (DWORD i = 0; kvreg::EnumKey(key, i, verb) == kvreg::Status::Ok; ++i)
            AddActionLine(shell, verb, false);
        (void)kvreg::CloseKey(key);
    }
    DescriptionChanged = false;
    OpenChanged = false;
    SetActiveControl(edt_Type);
    attached_ = true;
}

void TEditTypeForm::AddActionLine(const std::string& shellKey, const std::string& verb, bool replace)
{
    const std::string key = shellKey + "\\" + verb;
    if (SameVerb(verb, "open")) {
        // The old state is put back instead of true, because FormShow calls this while loading is
        // still going on.
        const bool was = attached_;
        attached_ = false;
        edt_open->SetText(ClassesValue(key + "\\command"));
        chk_DDE->SetChecked(ClassesKeyExists(key + "\\ddeexec"));
        attached_ = was;
        if (SameVerb(DefaultVerb, "open"))
            SetOpenBold(true);
        return;
    }
    std::string text = ClassesValue(key);
    // An action without a text of its own is shown by its verb.
    if (text.empty())
        text = verb;
    const std::string line = verb + "\t" + text + "\t" + ClassesValue(key + "\\command");
    int at = -1;
    // Only a reload looks for the verb's line. If there is none, as for a new verb, at stays -1
    // and the line is added at the end.
    if (replace)
        for (int i = 0; i < lst_actions->Count() && at < 0; ++i)
            if (SameVerb(LineVerb(i), verb))
                at = i;
    if (at >= 0) {
        // The line is deleted and inserted again at the same place, so the other lines and
        // DefaultIndex keep their numbers; the selection is put back afterwards.
        const int selected = lst_actions->ItemIndex();
        lst_actions->DeleteItem(at);
        lst_actions->Perform(LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line.c_str()));
        lst_actions->SetItemIndex(selected);
    } else {
        lst_actions->AddItem(line);
        // Counts on the new line being the last one, so the list must stay unsorted.
        at = lst_actions->Count() - 1;
    }
    if (SameVerb(verb, DefaultVerb))
        DefaultIndex = at;
}

void TEditTypeForm::ReloadAction(const std::string& verb)
{
    const bool was = attached_;
    attached_ = false;
    // Serves new and edited verbs alike: a known line is replaced, an unknown one added, and
    // "open" goes to its own field.
    AddActionLine(TypeName + "\\shell", verb, true);
    attached_ = was;
    lst_actions->Invalidate();
}

std::string TEditTypeForm::LineVerb(int index)
{
    return Field(lst_actions->Item(index), 0);
}

void TEditTypeForm::LoadIconPreview()
{
    // The path is expanded in a copy, so IconFile keeps its variables and quotes for OkClick to
    // store.
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", IconFile.c_str());
    ExpandEnvironmentVars(file, sizeof file - 1);
    RemoveQuotes(file);
    HICON icon = 0;
    // "%1" stands for the opened file itself, so there is no file here to take an icon from.
    if (file[0] != '\0' && std::string(file) != "%1")
        icon = ExtractIcon(0, file, static_cast<UINT>(IconIndex));
    // ExtractIcon gives 0 for no icon and 1 for a file that cannot hold any; neither is a handle,
    // so the program's own icon is shown for both.
    if (icon <= 1)
        icon = LoadProgramIcon(kDefaultIconResource);
    const QImage* image = kvwin::IconImage(icon);
    Image1->SetPicture(image != nullptr ? QPixmap::fromImage(*image) : QPixmap());
    if (icon > 1)
        DestroyIcon(icon);
}

void TEditTypeForm::DrawActionLine(int index, TRect rect, TOwnerDrawState state)
{
    QPainter* p = lst_actions->Canvas().Painter();
    if (p == nullptr)
        return;
    const bool selected = (state & ODS_SELECTED) != 0;
    const QRect row(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    p->fillRect(row, selected ? QColor(0, 0, 128) : QColor(Qt::white));
    p->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
    const std::string line = lst_actions->Item(index);
    QFont font = lst_actions->Font().ToQFont();
    // Goes by the line number alone, which is why DefaultIndex must follow each change of the
    // list.
    font.setBold(index == DefaultIndex);
    p->setFont(font);
    // The command column starts under the left edge of the open field: 150 - 8 = 142 with the
    // constructor's numbers. The text column ends before it.
    const int commandX = edt_open->Left() - lst_actions->Left();
    p->drawText(QRect(rect.left + 2, rect.top, commandX - 4, row.height()), Qt::AlignVCenter,
                QString::fromStdString(Field(line, 1)));
    font.setBold(false);
    p->setFont(font);
    p->drawText(QRect(rect.left + commandX, rect.top, rect.right - rect.left - commandX, row.height()),
                Qt::AlignVCenter, QString::fromStdString(Field(line, 2)));
}

void TEditTypeForm::NewClick()
{
    std::string verb;
    // The empty verb makes the action editor ask for a name. The action is already stored when it
    // returns true, so only the list has to follow.
    if (ShowEditActionDialog(Handle(), TypeName, verb, false))
        ReloadAction(verb);
}

void TEditTypeForm::EditClick()
{
    const int selected = lst_actions->ItemIndex();
    std::string verb = "open";
    // No selected line means "open", the state that entering the open field brings about.
    if (selected < 0) {
        // The action editor reads the command from the database, so a typed one must be stored
        // first; otherwise the old command would be shown, and reloading it would replace the
        // typed text.
        if (OpenChanged)
            SaveOpenCommand();
    } else {
        verb = LineVerb(selected);
    }
    if (ShowEditActionDialog(Handle(), TypeName, verb, false))
        ReloadAction(verb);
}

void TEditTypeForm::RemoveClick()
{
    const int selected = lst_actions->ItemIndex();
    // Only list lines can be removed; "open" is never one of them.
    if (selected < 0)
        return;
    const std::string verb = LineVerb(selected);
    if (MessageBox(Handle(), LangStr(1413), verb.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const std::string key = TypeName + "\\shell\\" + verb;
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, (key + "\\command").c_str());
    DeleteDdeExec(key);
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, key.c_str());
    lst_actions->DeleteItem(selected);
    // When the default action goes, "open" takes its place, stored as an empty value of the shell
    // key.
    if (selected == DefaultIndex) {
        DefaultIndex = -1;
        DefaultVerb = "open";
        (void)SetClassesValue(TypeName + "\\shell", "");
        SetOpenBold(true);
    } else if (selected < DefaultIndex) {
        --DefaultIndex;
    }
}

void TEditTypeForm::SetDefaultClick()
{
    const int selected = lst_actions->ItemIndex();
    // With nothing selected this is -1, which makes "open" the default. The shell key then gets an
    // empty value, which FormShow reads as "open".
    DefaultIndex = selected;
    DefaultVerb = selected >= 0 ? LineVerb(selected) : "open";
    (void)SetClassesValue(TypeName + "\\shell", selected >= 0 ? DefaultVerb : "");
    SetOpenBold(selected < 0);
    lst_actions->Invalidate();
}

void TEditTypeForm::OpenBrowseClick()
{
    if (BrowseIntoEdit(edt_open, "*.exe", true) && !chk_DDE->Checked())
        edt_open->SetText(edt_open->Text() + " %1");
}

void TEditTypeForm::DdeClick()
{
    if (!chk_DDE->Checked()) {
        // Clearing the box only marks a change; the DDE settings are deleted when SaveOpenCommand
        // runs.
        OpenChanged = true;
        return;
    }
    // Entering the open field also clears the list selection, so a later Edit goes to "open" as
    // well.
    edt_open->SetFocus();
    std::string verb = "open";
    if (ShowEditActionDialog(Handle(), TypeName, verb, true))
        ReloadAction("open");
}

void TEditTypeForm::ChangeIconClick()
{
    // Both fields change only when the icon dialog ends with OK, and nothing is stored before
    // OkClick.
    if (ShowChooseIconDialog(Handle(), IconFile, IconIndex))
        LoadIconPreview();
}

void TEditTypeForm::SaveOpenCommand()
{
    const std::string open = TypeName + "\\shell\\open";
    (void)SetClassesValue(open + "\\command", edt_open->Text());
    // With the box ticked the DDE settings stay as the action editor stored them.
    if (!chk_DDE->Checked())
        DeleteDdeExec(open);
    // Keeps OkClick from writing the same command again after EditClick has stored it.
    OpenChanged = false;
}

void TEditTypeForm::OkClick()
{
    if (OpenChanged)
        SaveOpenCommand();
    if (DescriptionChanged)
        (void)SetClassesValue(TypeName, edt_Type->Text());
    if (IconFile != LoadedIconFile || IconIndex != LoadedIconIndex) {
        std::string value = IconFile;
        // Index 0 is left out, as SplitDefaultIcon reads a missing index as 0: "x.dll" with 3 is
        // stored as "x.dll,3", with 0 as "x.dll".
        if (IconIndex != 0)
            value += "," + std::to_string(IconIndex);
        (void)SetClassesValue(TypeName + "\\DefaultIcon", value);
    }
    ModalResult = mrOk;
}

void ShowEditFileTypeDialog(HWND owner, const std::string& typeName)
{
    TEditTypeForm dialog(nullptr);
    dialog.TypeName = typeName;
    // Needs TypeName, from which it builds the keys it reads. The dialog stores its changes
    // itself, so its result is not used.
    dialog.FormShow();
    (void)ShowModalFor(owner, &dialog);
}
