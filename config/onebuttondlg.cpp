/*
 * Edits one numbered entry of a button bar file in a modal dialog. EditSingleButton sets the file
 * and entry number, has FormShow load the entry into the controls and then shows the form; OK
 * rewrites the bar's section through WriteEntry. The chosen icon lives in iconIndex_, with the
 * label and the list as its display, so code that changes the icon file must update all three.
 * listedIconFile_ names the file whose icons the list draws, and showing_ keeps the command and
 * check box handlers quiet while the form is filled.
 */
#include "config/onebuttondlg.h"

#include <QImage>
#include <QPainter>

#include <strings.h>

#include "config/buttonbardlg.h"
#include "foundation/cmdlist.h"
#include "foundation/comboboxitems.h"
#include "foundation/commandentry.h"
#include "foundation/fileio_shell.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"

namespace {

constexpr const char* kSection = "Buttonbar";
constexpr const char* kProgramTitle = "Korvane";

// The section's keys with entry n's replaced.
std::string SectionWithEntry(const char* barFile, int n, const CommandEntry& changed)
{
    // Entries run from 1 to Buttoncount. An n outside that range replaces nothing, and the section
    // is written back with its entries as read.
    const int count = static_cast<int>(GetPrivateProfileInt(kSection, "Buttoncount", 0, barFile));
    std::string list;
    AppendSectionLine(list, "Buttoncount", std::to_string(count));
    // The section is replaced as a whole when written, so the unchanged entries must be read and
    // put into the list too.
    for (int k = 1; k <= count; ++k)
        AppendEntryLines(list, k == n ? changed : ReadCommandEntry(barFile, kSection, k), k, true);
    // WritePrivateProfileSection expects one more zero after the last line's own.
    list += '\0';
    return list;
}

}  // namespace

TONEBUTTONCHANGEDLG::TONEBUTTONCHANGEDLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Change single button");
    SetClientWidth(470);
    SetClientHeight(250);
    HelpContext = 270;
    // Creates the controls that the handlers below are attached to, so it has to come first.
    MakeBarEntryFields(this, *this, {8, 294, 64, "Add Subbar >>", 140, 354, 370, 170, 40});
    // With mrNone the button does not close the dialog by itself; OkClick decides that.
    Ok = MakeOkButton(this, "Ok", "OK", {370, 192, 44, 25}, mrNone);
    Cancel = MakeCancelButton(this, "Cancel", {418, 192, 48, 25});
    MakeHelpButton(this, "id_Globalhelp", {370, 221, 96, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5060;

    id_btn_command->OnChange = [this](TObject*) {
        // Only a command picked from the list gets the library's first icon, and only while no
        // icon file is set; typed text has no item index.
        if (!showing_ && id_btn_command->ItemIndex() >= 0 && id_btn_iconfilename->Text().empty()) {
            id_btn_iconfilename->SetText(IconLibraryName());
            iconIndex_ = 0;
            LoadIconList(IconLibraryName(), 0);
        }
    };
    id_btn_iconfilename->OnExit = [this](TObject*) { IconFileExit(); };
    id_btn_icon->OnClick = [this](TObject*) {
        if (id_btn_icon->ItemIndex() >= 0) {
            iconIndex_ = id_btn_icon->ItemIndex();
            id_btn_iconindex->SetCaption(std::to_string(iconIndex_));
        }
    };
    // Icons are extracted anew at each drawing and not cached. The image comes from the icon
    // handle, so the handle is destroyed only after the image is drawn.
    id_btn_icon->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState) {
        QPainter* p = c->Canvas().Painter();
        if (p == nullptr)
            return;
        p->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::white);
        const HICON icon = ExtractFileIcon(listedIconFile_, i);
        if (const QImage* image = kvwin::IconImage(icon))
            p->drawImage(QRect(r.left + 2, r.top + 2, 32, 32), *image);
        if (icon != 0)
            DestroyIcon(icon);
    };
    // This box and the next exclude each other, because the entry stores both in the sign of one
    // number.
    id_btn_assymbol->OnClick = [this](TObject*) {
        if (!showing_ && id_btn_assymbol->Checked())
            id_btn_maximized->SetChecked(false);
    };
    id_btn_maximized->OnClick = [this](TObject*) {
        if (!showing_ && id_btn_maximized->Checked())
            id_btn_assymbol->SetChecked(false);
    };
    id_btn_iconfile->OnClick = [this](TObject*) {
        // Setting the text from the file dialog is not leaving the field, so the reload is called
        // directly.
        if (BrowseIntoEdit(id_btn_iconfilename, "!*.exe;*.dll;*.ico;*.icl;*.png;*.svg;*.xpm", true))
            IconFileExit();
    };
    id_btn_find1->OnClick = [this](TObject*) { Find1Click(); };
    id_btn_findbar->OnClick = [this](TObject*) { FindBarClick(); };
    Ok->OnClick = [this](TObject*) { OkClick(); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TONEBUTTONCHANGEDLG::FormShow()
{
    showing_ = true;
    char commands[MAX_PATH];
    GetCommandListFileName(commands, sizeof commands);
    ComboBoxItems items(id_btn_command);
    FillCommandCombo(commands, items);
    const CommandEntry e = ReadCommandEntry(BarFileName.c_str(), kSection, Entry);
    id_btn_command->SetText(e.cmd);
    const IconReference icon = SplitIconReference(e.button);
    id_btn_iconfilename->SetText(icon.file);
    iconIndex_ = icon.index;
    id_btn_iconindex->SetCaption(std::to_string(icon.index));
    LoadIconList(icon.file, icon.index);
    id_btn_param->SetText(e.param);
    id_btn_startpath->SetText(e.path);
    id_btn_ToolTip->SetText(e.menu);
    // The sign decides: above zero is as symbol, below zero maximized, zero neither. WriteEntry
    // stores only 1, -1 or 0, so a 3 read here is saved as 1.
    id_btn_assymbol->SetChecked(e.iconic > 0);
    id_btn_maximized->SetChecked(e.iconic < 0);
    showing_ = false;
}

// Fills and selects only; iconIndex_ and the label are the caller's job. An index outside the list
// selects nothing: with 10 icons and index 14 no item is marked, but iconIndex_ stays 14 and is
// what gets saved.
void TONEBUTTONCHANGEDLG::LoadIconList(const std::string& file, int index)
{
    id_btn_icon->Clear();
    listedIconFile_ = file;
    int count = CountFileIcons(file);
    if (count == 0) {
        // A file without icons lists the icons of the program it is opened with.
        char program[MAX_PATH] = "";
        // FindExecutable reports success with a value above 32.
        if (!file.empty() && FindExecutable(file.c_str(), "c:\\", program) > 32) {
            listedIconFile_ = program;
            count = CountFileIcons(program);
        }
    }
    // The items carry no text; only their number matters, since OnDrawItem paints each one from
    // its index.
    for (int n = 0; n < count; ++n)
        id_btn_icon->AddItem("");
    if (index >= 0 && index < count)
        id_btn_icon->SetItemIndex(index);
}

void TONEBUTTONCHANGEDLG::IconFileExit()
{
    // While the field still names the listed file, the icon chosen from it is kept.
    if (id_btn_iconfilename->Text() == listedIconFile_)
        return;
    iconIndex_ = 0;
    id_btn_iconindex->SetCaption("0");
    LoadIconList(id_btn_iconfilename->Text(), 0);
}

void TONEBUTTONCHANGEDLG::Find1Click()
{
    char chosen[MAX_PATH] = "";
    if (!FsOpenFileDialog(chosen, "*.*", LangStr(103), true) || chosen[0] == '\0')
        return;
    const std::string file = chosen;
    id_btn_command->SetText(file);
    // The start path keeps its closing backslash: `c:\tools\ed.exe` gives `c:\tools\`.
    const size_t slash = file.rfind('\\');
    if (slash != std::string::npos)
        id_btn_startpath->SetText(file.substr(0, slash + 1));
    const HICON first = ExtractIcon(0, chosen, 0);
    // ExtractIcon returns 0 for a file without icons and 1 for a file that cannot hold any, so
    // only larger values are real handles.
    const bool hasIcon = first > 1;
    if (first != 0)
        DestroyIcon(first);
    id_btn_iconfilename->SetText(hasIcon ? file : std::string("progman.exe"));
    iconIndex_ = hasIcon ? 0 : 1;
    id_btn_iconindex->SetCaption(std::to_string(iconIndex_));
    LoadIconList(id_btn_iconfilename->Text(), iconIndex_);
}

void TONEBUTTONCHANGEDLG::FindBarClick()
{
    std::string bar = id_btn_command->Text();
    // The default of -1 shows that the command names no bar file with a Buttoncount; only then is
    // the user asked for one.
    if (bar.empty() || GetPrivateProfileInt(kSection, "Buttoncount", -1, bar.c_str()) == static_cast<UINT>(-1)) {
        char chosen[MAX_PATH] = "";
        if (!FsOpenFileDialog(chosen, "*.bar", "Add Subbar", true) || chosen[0] == '\0')
            return;
        bar = chosen;
    }
    if (id_btn_iconfilename->Text().empty()) {
        id_btn_iconfilename->SetText(IconLibraryName());
        iconIndex_ = 14;
        id_btn_iconindex->SetCaption("14");
        LoadIconList(IconLibraryName(), 14);
    }
    const size_t dot = bar.rfind('.');
    const size_t slash = bar.rfind('\\');
    // A dot counts as the start of an extension only behind the last backslash: `c:\my.bars\tools`
    // becomes `c:\my.bars\tools.bar`, and `c:\a\tools.txt` becomes `c:\a\tools.bar`.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        bar.resize(dot);
    bar += ".bar";
    // A bar must not become its own sub-bar. The names are compared as text, ignoring case.
    if (strcasecmp(bar.c_str(), BarFileName.c_str()) == 0) {
        char text[512];
        std::snprintf(text, sizeof text, LangStr(142), bar.c_str());
        MessageBox(Handle(), text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The command field changes only when the sub-bar's editor reports success.
    if (EditButtonBar(Handle(), bar, true, BarFileName))
        id_btn_command->SetText(bar);
}

bool TONEBUTTONCHANGEDLG::WriteEntry()
{
    std::vector<std::string> items;
    for (int i = 0; i < id_btn_command->ItemCount(); ++i)
        items.push_back(id_btn_command->Item(i));
    CommandEntry e;
    e.cmd = StoredBarCommand(id_btn_command->Text(), items);
    // Uses the stored form of the command, so e.cmd must be set before this.
    e.button = EditedButtonText(id_btn_iconfilename->Text(), iconIndex_, e.cmd);
    e.param = id_btn_param->Text();
    e.path = id_btn_startpath->Text();
    e.iconic = id_btn_assymbol->Checked() ? 1 : id_btn_maximized->Checked() ? -1 : 0;
    e.menu = id_btn_ToolTip->Text();
    const std::string list = SectionWithEntry(BarFileName.c_str(), Entry, e);
    return WritePrivateProfileSection(kSection, list.c_str(), BarFileName.c_str()) != FALSE;
}

void TONEBUTTONCHANGEDLG::OkClick()
{
    // OK pressed while the icon file field has the focus only moves on to the icon list, so the
    // user sees the file's icons first. The next OK closes the dialog.
    if (id_btn_iconfilename->Focused()) {
        id_btn_icon->SetFocus();
        return;
    }
    // Must run before WriteEntry, which saves iconIndex_: a changed file name resets that index to
    // 0.
    IconFileExit();
    WriteEntry();
    ModalResult = mrOk;
}

bool EditSingleButton(HWND owner, const char* barFile, int entry)
{
    TONEBUTTONCHANGEDLG dlg(nullptr);
    dlg.BarFileName = CurrentBarFile(barFile != nullptr ? barFile : "");
    dlg.Entry = entry;
    // The file and the entry number must be set by now, since the fields are read from them.
    dlg.FormShow();
    return ShowModalFor(owner, &dlg) == mrOk;
}
