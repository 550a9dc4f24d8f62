/*
 * Edits one bar file in a dialog: the entries are read into a model of records, changed there by
 * the fields, buttons and dragging, and written back as one section. The list id_btn_bar holds
 * only empty owner-drawn items, one for each record, so an item's index is also its index in
 * Model.entries and both must grow and shrink together. ShowEntry copies the selected record into
 * the fields and the fields' handlers copy typing back; showing_ keeps the two from answering each
 * other. EditButtonBar sets the bar's name, mode and parent first, then calls FormShow to load,
 * then runs the dialog; a sub-bar is edited in a second dialog opened from the first.
 */
#include "config/buttonbardlg.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "config/buttonbar.h"
#include "foundation/cmdlist.h"
#include "foundation/commandentry.h"
#include "foundation/comboboxitems.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"
#include "platform/win16/keystate.h"

namespace {

// Used in two files: in a bar file this section holds the count and the entries, in the settings
// file the button height, the icon flags and the name of the main bar.
constexpr const char* kSection = "Buttonbar";
constexpr const char* kProgramTitle = "Korvane";


// Sets a box with the guard raised, so that a click handler run by the change returns at once. The
// earlier guard value is put back instead of false, because a caller may already have raised it.
void CheckedSilently(TCheckBox* box, bool on, bool& showing)
{
    const bool was = showing;
    showing = true;
    box->SetChecked(on);
    showing = was;
}

}  // namespace

// ---- the entries ----

void BarEditModel::Load(const char* barFile)
{
    entries.clear();
    // A missing file or key counts as 0 and leaves the model empty. Entries are numbered from 1 in
    // the file, so record 0 is entry 1.
    const int count = static_cast<int>(GetPrivateProfileInt(kSection, "Buttoncount", 0, barFile));
    for (int k = 1; k <= count; ++k) {
        const CommandEntry e = ReadCommandEntry(barFile, kSection, k);
        // The file keeps icon file and icon index in one text; the model holds them apart, and
        // Save joins them again through EditedButtonText.
        const IconReference icon = SplitIconReference(e.button);
        entries.push_back(BarEntryRecord{e.cmd, icon.file, e.param, e.path, e.menu, icon.index, e.iconic});
    }
}

// Builds the whole section in memory and replaces the old one in a single call, so the lines of
// entries deleted from the model do not stay behind in the file. False when the write fails.
bool BarEditModel::Save(const char* barFile) const
{
    std::string list;
    AppendSectionLine(list, "Buttoncount", std::to_string(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const BarEntryRecord& r = entries[i];
        CommandEntry e;
        e.button = EditedButtonText(r.iconFile, r.iconIndex, r.cmd);
        e.cmd = r.cmd;
        e.param = r.param;
        e.path = r.path;
        e.iconic = r.iconic;
        e.menu = r.tooltip;
        AppendEntryLines(list, e, static_cast<int>(i) + 1, true);
    }
    // The call expects null-terminated lines and one more null behind the last, so the text is
    // passed as a pointer and its embedded nulls count.
    list += '\0';
    return WritePrivateProfileSection(kSection, list.c_str(), barFile) != FALSE;
}

// A sum that tells whether the entries changed since storedCheck_ was taken. Each character is
// weighted by its position in the text and by the entry's number, so reordering counts too: "A"
// (65) at the start of a text adds 65 in entry 1 and 130 in entry 2.
std::uint32_t BarEditModel::ChangeCheck() const
{
    // Cuts each product to a signed 16-bit value before it is added: 'd' (100) at position 20 of
    // entry 20 gives 40000, which becomes -25536. The unsigned sum then wraps without harm.
    auto low16 = [](long long v) { return static_cast<std::int32_t>(static_cast<std::int16_t>(v & 0xFFFF)); };
    std::uint32_t sum = 0;
    for (size_t n = 0; n < entries.size(); ++n) {
        const long long i = static_cast<long long>(n) + 1;
        const BarEntryRecord& r = entries[n];
        for (const std::string* text : {&r.cmd, &r.iconFile, &r.param, &r.tooltip, &r.path})
            for (size_t j = 0; j < text->size(); ++j)
                sum += static_cast<std::uint32_t>(low16(static_cast<long long>(j + 1) * i * static_cast<unsigned char>((*text)[j])));
        sum += static_cast<std::uint32_t>(low16(i * r.iconIndex));
        // The run mode is shifted to 0, 1 or 2 and weighted by 256: in entry 1, maximized (-1)
        // adds 0, normal (0) adds 256 and minimized (1) adds 512.
        sum += static_cast<std::uint32_t>(low16(256 * i * (r.iconic + 1)));
    }
    return sum;
}

// The target is the index the entry has afterwards, once it has been taken out: moving 0 to 2 in A
// B C D gives B C A D. Indexes outside the entries change nothing.
void BarEditModel::MoveEntry(int from, int to)
{
    const int n = static_cast<int>(entries.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    BarEntryRecord moved = entries[static_cast<size_t>(from)];
    entries.erase(entries.begin() + from);
    entries.insert(entries.begin() + to, moved);
}

// Puts an empty entry behind the given one, or at the end when the index is negative or past the
// last. With three entries, after 0 gives added = 1 and after -1 gives added = 3. At MaxBarEntries
// it answers false and leaves added untouched.
bool BarEditModel::Add(int after, int& added)
{
    if (static_cast<int>(entries.size()) >= MaxBarEntries)
        return false;
    added = after < 0 || after >= static_cast<int>(entries.size()) ? static_cast<int>(entries.size()) : after + 1;
    entries.insert(entries.begin() + added, BarEntryRecord{});
    return true;
}

void BarEditModel::Delete(int index)
{
    if (index >= 0 && index < static_cast<int>(entries.size()))
        entries.erase(entries.begin() + index);
}

// Cuts a text taken from the command list down to its first word. Only a command with a blank that
// begins some list item, ignoring case, is cut: with the item "abc some text", "abc some" is
// stored as "abc", while "abc other" stays whole as a command line of its own.
std::string StoredBarCommand(const std::string& command, const std::vector<std::string>& listItems)
{
    const size_t blank = command.find(' ');
    if (blank == std::string::npos)
        return command;
    for (const std::string& item : listItems)
        if (item.size() >= command.size() && strncasecmp(item.c_str(), command.c_str(), command.size()) == 0)
            return command.substr(0, blank);
    return command;
}

// The field shows the button height less 5, as LoadBar puts it there, so 5 is added back after
// limiting the number to 5..64: "24" gives 29, "3" gives 10, "100" gives 69. An empty field or one
// with trailing text such as "24x" gives the default 29.
int ButtonheightOfField(const std::string& field)
{
    char* end = nullptr;
    const long v = std::strtol(field.c_str(), &end, 10);
    if (field.empty() || end == field.c_str() || *end != '\0')
        return 29;
    return static_cast<int>(std::clamp(v, 5L, 64L)) + 5;
}

int CountFileIcons(const std::string& file)
{
    if (file.empty())
        return 0;
    // The index 0xFFFFFFFF makes ExtractIcon answer the number of icons instead of a handle.
    return static_cast<int>(ExtractIcon(0, IconFilePath(file).c_str(), 0xFFFFFFFFu));
}

// Gets the icon at an index, or else the first icon of the program that opens the file, so that a
// document still shows a picture. The caller owns the handle and must destroy it; 0 means there is
// none.
HICON ExtractFileIcon(const std::string& file, int index)
{
    if (file.empty())
        return 0;
    const std::string name = IconFilePath(file);
    HICON icon = ExtractIcon(0, name.c_str(), static_cast<UINT>(index));
    // ExtractIcon answers 0 for no icon and 1 for a file that cannot hold icons, so only larger
    // values are handles.
    if (icon > 1)
        return icon;
    char program[MAX_PATH] = "";
    // FindExecutable reports success by a value above 32; up to that it is an error code and
    // program must not be used.
    if (FindExecutable(name.c_str(), "c:\\", program) > 32)
        icon = ExtractIcon(0, program, 0);
    return icon > 1 ? icon : 0;
}

// Creates the fields for one entry on any form and stores them in f. Everything hangs on l.top and
// on the edits' right end: with an edit width of 354 that end is 454, the command box stops at
// 420, its >> button fills 424 to 454 and the sub-bar button starts at 458.
void MakeBarEntryFields(TWinControl* form, BarEntryFields& f, const BarEntryFieldsLayout& l)
{
    const int top = l.top;
    const int right = 100 + l.editWidth;   // where the edits end
    MakeCaptionLabel(form, "Command:", 8, top + 4, 90);
    f.id_btn_command = MakeControl<TComboBox>(form, "id_btn_command", 100, top, l.editWidth - 34, 21);
    f.id_btn_command->DropDownCount = 20;
    f.id_btn_command->SetMaxLength(259);
    MakeCaptionLabel(form, "Parameters:", 8, top + 30, 90);
    f.id_btn_param = MakeControl<TEdit>(form, "id_btn_param", 100, top + 26, l.editWidth, 21);
    MakeCaptionLabel(form, "Start path:", 8, top + 56, 90);
    f.id_btn_startpath = MakeControl<TEdit>(form, "id_btn_startpath", 100, top + 52, l.editWidth, 21);
    MakeCaptionLabel(form, "Tooltip:", 8, top + 82, 90);
    f.id_btn_ToolTip = MakeControl<TEdit>(form, "id_btn_ToolTip", 100, top + 78, l.editWidth, 21);
    for (TEdit* e : {f.id_btn_param, f.id_btn_startpath, f.id_btn_ToolTip})
        e->SetMaxLength(259);
    f.id_btn_assymbol = MakeControl<TCheckBox>(form, "id_btn_assymbol", 100, top + 104, l.checkWidth, 18);
    f.id_btn_assymbol->SetCaption("Run mi&nimized");
    f.id_btn_maximized = MakeControl<TCheckBox>(form, "id_btn_maximized", 110 + l.checkWidth, top + 104, l.checkWidth, 18);
    f.id_btn_maximized->SetCaption("Run ma&ximized");
    MakeCaptionLabel(form, "Icon file:", 8, top + 132, 90);
    f.id_btn_iconfilename = MakeControl<TEdit>(form, "id_btn_iconfilename", 100, top + 128, l.editWidth, 21);
    f.id_btn_iconfile = MakeControl<TButton>(form, "id_btn_iconfile", right + 4, top + 128, 30, 21);
    f.id_btn_iconfile->SetCaption(">>");
    f.id_btn_icon = MakeControl<TListBox>(form, "id_btn_icon", 8, top + 156, l.iconListWidth, 58);
    f.id_btn_icon->Style = TListBoxStyle::lbOwnerDrawFixed;
    f.id_btn_icon->SetColumns(8);
    f.id_btn_icon->Perform(LB_SETCOLUMNWIDTH, 40, 0);
    // The 32-pixel icon that DrawEntry paints, plus 2 pixels above and below.
    f.id_btn_icon->SetItemHeight(36);
    f.id_btn_iconindex = MakeControl<TLabel>(form, "id_btn_iconindex", l.indexLeft, l.indexTop, l.indexWidth, 16);
    f.id_btn_iconindex->SetCaption("0");
    // The command's two buttons come after the fields in the tab order: Tab from the command goes
    // on to its parameters.
    f.id_btn_find1 = MakeControl<TButton>(form, "id_btn_find1", right - 30, top, 30, 21);
    f.id_btn_find1->SetCaption(">>");
    f.id_btn_findbar = MakeControl<TButton>(form, "id_btn_findbar", right + 4, top, l.findbarWidth, 21);
    f.id_btn_findbar->SetCaption(l.findbarCaption);
}

// ---- the dialog ----

TBUTTONCHANGEDLG::TBUTTONCHANGEDLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Change button bar");
    SetClientWidth(560);
    SetClientHeight(434);
    HelpContext = 270;
    MakeCaptionLabel(this, "Button bar:", 8, 12, 80);
    id_btn_barfile = MakeControl<TPanel>(this, "id_btn_barfile", 90, 8, 390, 21);
    id_btn_barfilesearch = MakeControl<TButton>(this, "id_btn_barfilesearch", 486, 8, 30, 21);
    id_btn_barfilesearch->SetCaption(">>");
    id_btn_bar = MakeControl<TListBox>(this, "id_btn_bar", 8, 36, 544, 58);
    id_btn_bar->Style = TListBoxStyle::lbOwnerDrawFixed;
    id_btn_bar->SetColumns(9);
    id_btn_bar->Perform(LB_SETCOLUMNWIDTH, 40, 0);
    id_btn_bar->SetItemHeight(36);
    id_btn_add = MakeControl<TButton>(this, "id_btn_add", 8, 100, 80, 25);
    id_btn_add->SetCaption("&Add");
    id_btn_delete = MakeControl<TButton>(this, "id_btn_delete", 96, 100, 80, 25);
    id_btn_delete->SetCaption("&Delete");
    // The dialog is both the parent of the controls and the holder of the field pointers, hence
    // passed twice.
    MakeBarEntryFields(this, *this, {132, 354, 94, "Add S&ubbar >>", 150, 446, 462, 300, 60});
    Appearance = MakeControl<TGroupBox>(this, "Appearance", 8, 352, 446, 46);
    Appearance->SetCaption("Appearance");
    MakeCaptionLabel(Appearance, "Size:", 8, 20, 40);
    id_btn_barsize = MakeControl<TEdit>(Appearance, "id_btn_barsize", 50, 16, 40, 21);
    id_FlatIcons = MakeControl<TCheckBox>(Appearance, "id_FlatIcons", 110, 18, 150, 18);
    id_FlatIcons->SetCaption("F&lat icons");
    id_SmallIcons = MakeControl<TCheckBox>(Appearance, "id_SmallIcons", 270, 18, 150, 18);
    id_SmallIcons->SetCaption("S&mall icons");
    // With mrNone the button does not close the dialog by itself; OkClick decides that by setting
    // ModalResult.
    Ok = MakeOkButton(this, "Ok", "OK", {466, 344, 86, 25}, mrNone);
    Cancel = MakeCancelButton(this, "Cancel", {466, 374, 86, 25});
    MakeHelpButton(this, "id_Globalhelp", {466, 404, 86, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5060;

    id_btn_barfilesearch->OnClick = [this](TObject*) { BarFileSearchClick(); };
    id_btn_bar->OnClick = [this](TObject*) { ShowEntry(); };
    id_btn_bar->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState) { DrawEntry(c, i, r); };
    id_btn_icon->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState) { DrawEntry(c, i, r); };
    id_btn_bar->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { BarKeyDown(key, shift); };
    id_btn_bar->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int) { BarMouseDown(b, x); };
    id_btn_bar->OnMouseMove = [this](TObject*, TShiftState, int x, int) { BarMouseMove(x); };
    // Ends the drag; a repeat timer still pending finds -1 and stops.
    id_btn_bar->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { dragIndex_ = -1; };
    id_btn_add->OnClick = [this](TObject*) { AddClick(); };
    id_btn_delete->OnClick = [this](TObject*) { DeleteClick(); };
    id_btn_command->OnChange = [this](TObject*) { CommandChange(id_btn_command->ItemIndex() >= 0); };
    // Ties an edit to one text member of the selected record. With no entry selected there is
    // nowhere to keep the typing, so the edit is emptied again, under the guard because SetText
    // may run this same handler. The edit and member are captured by value, as the handler
    // outlives the constructor.
    auto field = [this](TEdit* edit, std::string BarEntryRecord::*member) {
        edit->OnChange = [this, edit, member](TObject*) {
            if (showing_)
                return;
            const int i = Selected();
            if (i < 0) {
                showing_ = true;
                edit->SetText("");
                showing_ = false;
                return;
            }
            Model.entries[static_cast<size_t>(i)].*member = edit->Text();
        };
    };
    field(id_btn_param, &BarEntryRecord::param);
    field(id_btn_startpath, &BarEntryRecord::path);
    field(id_btn_ToolTip, &BarEntryRecord::tooltip);
    // Taken over on leaving the field, not at each key: IconFileExit resets the icon index and
    // lists the file's icons, which needs a complete name.
    id_btn_iconfilename->OnExit = [this](TObject*) { IconFileExit(); };
    id_btn_icon->OnClick = [this](TObject*) {
        const int i = Selected();
        const int icon = id_btn_icon->ItemIndex();
        if (i < 0 || icon < 0)
            return;
        Model.entries[static_cast<size_t>(i)].iconIndex = icon;
        id_btn_iconindex->SetCaption(std::to_string(icon));
        // The bar list paints from the model, so it must be redrawn to show the new icon.
        id_btn_bar->Invalidate();
    };
    id_btn_iconfile->OnClick = [this](TObject*) { IconFileClick(); };
    id_btn_find1->OnClick = [this](TObject*) { Find1Click(); };
    id_btn_findbar->OnClick = [this](TObject*) { FindBarClick(); };
    // Makes two boxes that exclude each other over one number: 1 minimized, -1 maximized, 0 when
    // neither is checked. The other box is cleared silently so that its own handler does not write
    // to the record as well.
    auto iconicBox = [this](TCheckBox* box, TCheckBox* other, int value) {
        box->OnClick = [this, box, other, value](TObject*) {
            if (showing_)
                return;
            const int i = Selected();
            if (i < 0)
                return;
            if (box->Checked())
                CheckedSilently(other, false, showing_);
            Model.entries[static_cast<size_t>(i)].iconic = box->Checked() ? value : 0;
        };
    };
    iconicBox(id_btn_assymbol, id_btn_maximized, 1);
    iconicBox(id_btn_maximized, id_btn_assymbol, -1);
    Ok->OnClick = [this](TObject*) { OkClick(); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

std::vector<std::string> TBUTTONCHANGEDLG::CommandItems() const
{
    std::vector<std::string> items;
    for (int i = 0; i < id_btn_command->ItemCount(); ++i)
        items.push_back(id_btn_command->Item(i));
    return items;
}

// The selected record's index, or -1 for no selection or an item without a record; a caller may
// index Model.entries with any result that is not negative.
int TBUTTONCHANGEDLG::Selected()
{
    const int i = id_btn_bar->ItemIndex();
    return i >= 0 && i < static_cast<int>(Model.entries.size()) ? i : -1;
}

// Needs BarFileName, SubBarMode and ParentBarFile set beforehand. The bar is loaded before an item
// is selected, and ShowEntry comes last because it reads both.
void TBUTTONCHANGEDLG::FormShow()
{
    listedIconFile_.clear();
    otherFileOpened_ = false;
    char commands[MAX_PATH];
    GetCommandListFileName(commands, sizeof commands);
    ComboBoxItems items(id_btn_command);
    FillCommandCombo(commands, items);
    LoadBar();
    if (!Model.entries.empty())
        id_btn_bar->SetItemIndex(0);
    ShowEntry();
}

// Fills the model and the bar list from BarFileName. The size and the icon flags come from the
// settings file instead, so they are not the bar's own.
void TBUTTONCHANGEDLG::LoadBar()
{
    Model.Load(BarFileName.c_str());
    id_btn_barfile->SetCaption(BarFileName);
    const int height = static_cast<int>(GetPrivateProfileInt(kSection, "Buttonheight", 29, SettingsFilePath));
    id_btn_barsize->SetText(std::to_string(height - 5));
    CheckedSilently(id_FlatIcons, GetPrivateProfileInt(kSection, "FlatIcons", IsWin95OrLater ? 1 : 0, SettingsFilePath) != 0, showing_);
    // Without a stored value, small icons are on only up to a shown size of 30: a height of 29
    // gives 24 and on, a height of 40 gives 35 and off.
    CheckedSilently(id_SmallIcons,
                    GetPrivateProfileInt(kSection, "SmallIcons", IsWin95OrLater && height - 5 <= 30 ? 1 : 0, SettingsFilePath) != 0,
                    showing_);
    // An empty sub-bar starts with one button whose command is the parent bar, so the user can get
    // back. It is added before the check sum is taken and thus does not count as an unsaved
    // change.
    if (SubBarMode && Model.entries.empty())
        Model.entries.push_back(BarEntryRecord{ParentBarFile, IconLibraryName(), "", "", "", 15, 0});
    id_btn_bar->Clear();
    for (size_t i = 0; i < Model.entries.size(); ++i)
        id_btn_bar->AddItem("");
    storedCheck_ = Model.ChangeCheck();
}

bool TBUTTONCHANGEDLG::SaveBar()
{
    // The name may change here, so the caption and all later writes must use the new one.
    BarFileName = WritableBarFile(BarFileName);
    id_btn_barfile->SetCaption(BarFileName);
    // Only after another main bar was opened in this dialog is the user asked whether it becomes
    // the program's bar; a sub-bar never does.
    if (otherFileOpened_ && !SubBarMode &&
        MessageBox(Handle(), LangStr(141), kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDYES)
        WritePrivateProfileString(kSection, "Buttonbar", BarFileName.c_str(), SettingsFilePath);
    const std::vector<std::string> items = CommandItems();
    // The commands are shortened in a copy, so the open dialog keeps the full list texts. The
    // check sum below is therefore taken from Model, with which it is compared later.
    BarEditModel stored = Model;
    for (BarEntryRecord& r : stored.entries)
        r.cmd = StoredBarCommand(r.cmd, items);
    const bool written = stored.Save(BarFileName.c_str());
    WritePrivateProfileString(kSection, "Buttonheight", std::to_string(ButtonheightOfField(id_btn_barsize->Text())).c_str(),
                              SettingsFilePath);
    WritePrivateProfileString(kSection, "FlatIcons", id_FlatIcons->Checked() ? "1" : "0", SettingsFilePath);
    WritePrivateProfileString(kSection, "SmallIcons", id_SmallIcons->Checked() ? "1" : "0", SettingsFilePath);
    storedCheck_ = Model.ChangeCheck();
    return written;
}

// Adds one empty item per icon, so an item's index is the icon index. The file's name is
// remembered so that ShowEntry can skip listing it again for the next entry that uses it.
void TBUTTONCHANGEDLG::ListIcons(const std::string& file)
{
    id_btn_icon->Clear();
    listedIconFile_ = file;
    const int count = CountFileIcons(file);
    for (int n = 0; n < count; ++n)
        id_btn_icon->AddItem("");
}

// Shows the selected record, or empties the fields when there is none. The guard stays up
// throughout, since each SetText or SetChecked could otherwise write into the record; every way
// out has to lower it.
void TBUTTONCHANGEDLG::ShowEntry()
{
    showing_ = true;
    const int i = Selected();
    if (i < 0) {
        id_btn_command->SetText("");
        for (TEdit* e : {id_btn_param, id_btn_ToolTip, id_btn_startpath, id_btn_iconfilename})
            e->SetText("");
        id_btn_assymbol->SetChecked(false);
        id_btn_maximized->SetChecked(false);
        id_btn_icon->Clear();
        listedIconFile_.clear();
        showing_ = false;
        return;
    }
    BarEntryRecord& r = Model.entries[static_cast<size_t>(i)];
    id_btn_command->SetText(r.cmd);
    id_btn_param->SetText(r.param);
    id_btn_startpath->SetText(r.path);
    id_btn_ToolTip->SetText(r.tooltip);
    id_btn_iconfilename->SetText(r.iconFile);
    id_btn_assymbol->SetChecked(r.iconic > 0);
    id_btn_maximized->SetChecked(r.iconic < 0);
    if (r.iconFile.empty()) {
        id_btn_icon->Clear();
        id_btn_iconindex->SetCaption("0");
        listedIconFile_.clear();
    } else {
        // Callers that need a fresh list clear listedIconFile_ first, which makes this test
        // succeed.
        if (r.iconFile != listedIconFile_) {
            if (CountFileIcons(r.iconFile) == 0) {
                char program[MAX_PATH] = "";
                // A file without icons is replaced by the program that opens it. This changes the
                // record itself, not just the display, so the new name is what gets saved.
                if (FindExecutable(IconFilePath(r.iconFile).c_str(), "c:\\", program) > 32) {
                    r.iconFile = program;
                    id_btn_iconfilename->SetText(r.iconFile);
                }
            }
            ListIcons(r.iconFile);
        }
        // An index beyond the file's icons selects nothing, but the label still shows the stored
        // number.
        if (r.iconIndex < id_btn_icon->Count())
            id_btn_icon->SetItemIndex(r.iconIndex);
        id_btn_iconindex->SetCaption(std::to_string(r.iconIndex));
    }
    showing_ = false;
}

// Paints an item of either list. In the icon list the item's index is the icon index within
// listedIconFile_; in the bar list it leads to the record, which names the file and the icon.
void TBUTTONCHANGEDLG::DrawEntry(TWinControl* list, int index, TRect rect)
{
    QPainter* p = list->Canvas().Painter();
    if (p == nullptr)
        return;
    p->fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                list == id_btn_bar && index == id_btn_bar->ItemIndex() ? QColor(0, 0, 128) : QColor(Qt::white));
    std::string file;
    int n = index;
    if (list == id_btn_icon) {
        file = listedIconFile_;
    } else if (index >= 0 && index < static_cast<int>(Model.entries.size())) {
        file = Model.entries[static_cast<size_t>(index)].iconFile;
        n = Model.entries[static_cast<size_t>(index)].iconIndex;
    }
    const HICON icon = ExtractFileIcon(file, n);
    if (const QImage* image = kvwin::IconImage(icon))
        p->drawImage(QRect(rect.left + 2, rect.top + 2, 32, 32), *image);
    // The icon is extracted anew at each paint, so leaving it undestroyed would leak a handle per
    // item. It goes only after the image has been drawn.
    if (icon != 0)
        DestroyIcon(icon);
}

void TBUTTONCHANGEDLG::AddClick()
{
    int added = 0;
    if (!Model.Add(Selected(), added)) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    // The record may have been inserted in the middle, but the item can go to the end: all items
    // are empty, so only their number matters.
    id_btn_bar->AddItem("");
    id_btn_bar->SetItemIndex(added);
    ShowEntry();
    id_btn_command->SetFocus();
}

void TBUTTONCHANGEDLG::DeleteClick()
{
    const int i = Selected();
    if (i < 0) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    Model.Delete(i);
    // Any item would do, as all are empty; the last one is taken.
    id_btn_bar->DeleteItem(id_btn_bar->Count() - 1);
    if (!Model.entries.empty())
        id_btn_bar->SetItemIndex(std::min(i, static_cast<int>(Model.entries.size()) - 1));
    id_btn_bar->Invalidate();
    ShowEntry();
}

// Copies the command into the record. A command picked from the list also gets the icon library's
// first icon, but only if the entry has no icon file yet; typing leaves the icon alone.
void TBUTTONCHANGEDLG::CommandChange(bool fromList)
{
    if (showing_)
        return;
    const int i = Selected();
    if (i < 0) {
        showing_ = true;
        id_btn_command->SetText("");
        showing_ = false;
        return;
    }
    BarEntryRecord& r = Model.entries[static_cast<size_t>(i)];
    r.cmd = id_btn_command->Text();
    if (fromList && r.iconFile.empty()) {
        r.iconFile = IconLibraryName();
        r.iconIndex = 0;
        ShowEntry();
        id_btn_bar->Invalidate();
    }
}

void TBUTTONCHANGEDLG::IconFileExit()
{
    const int i = Selected();
    if (i < 0)
        return;
    BarEntryRecord& r = Model.entries[static_cast<size_t>(i)];
    const std::string typed = id_btn_iconfilename->Text();
    // A name that differs only in case counts as the same: the index is kept and ShowEntry puts
    // the stored spelling back into the field.
    if (strcasecmp(typed.c_str(), r.iconFile.c_str()) != 0) {
        r.iconFile = typed;
        r.iconIndex = 0;
    }
    listedIconFile_.clear();
    ShowEntry();
    id_btn_bar->Invalidate();
}

void TBUTTONCHANGEDLG::Find1Click()
{
    const int i = Selected();
    char chosen[MAX_PATH] = "";
    if (i < 0 || !FsOpenFileDialog(chosen, "*.*", LangStr(103), true) || chosen[0] == '\0')
        return;
    BarEntryRecord& r = Model.entries[static_cast<size_t>(i)];
    r.cmd = chosen;
    const size_t slash = r.cmd.rfind('\\');
    // The trailing backslash is kept: c:\tools\a.exe gives the start path c:\tools\.
    if (slash != std::string::npos)
        r.path = r.cmd.substr(0, slash + 1);
    // Asks the chosen file alone, without the fallback of ExtractFileIcon; a file with no icon of
    // its own gets a fixed one from progman.exe.
    const HICON first = ExtractIcon(0, r.cmd.c_str(), 0);
    if (first > 1) {
        DestroyIcon(first);
        r.iconFile = r.cmd;
        r.iconIndex = 0;
    } else {
        r.iconFile = "progman.exe";
        r.iconIndex = 1;
    }
    listedIconFile_.clear();
    ShowEntry();
    id_btn_bar->Invalidate();
}

void TBUTTONCHANGEDLG::IconFileClick()
{
    if (Selected() < 0 || !BrowseIntoEdit(id_btn_iconfilename, "!*.exe;*.dll;*.ico;*.icl;*.png;*.svg;*.xpm", true))
        return;
    // The browse puts the name only into the edit; this call carries it into the record and lists
    // its icons.
    IconFileExit();
}

void TBUTTONCHANGEDLG::FindBarClick()
{
    const int i = Selected();
    if (i < 0)
        return;
    BarEntryRecord& r = Model.entries[static_cast<size_t>(i)];
    std::string bar = id_btn_command->Text();
    // The default of -1 tells a bar file from anything else: a bar with a count of 0 is accepted,
    // while a file without the key leads to the file dialog.
    if (bar.empty() || GetPrivateProfileInt(kSection, "Buttoncount", -1, bar.c_str()) == static_cast<UINT>(-1)) {
        char chosen[MAX_PATH] = "";
        if (!FsOpenFileDialog(chosen, "*.bar", "Add Subbar", true) || chosen[0] == '\0')
            return;
        bar = chosen;
    }
    if (r.iconFile.empty()) {
        r.iconFile = IconLibraryName();
        r.iconIndex = 14;
    }
    const size_t slash = bar.rfind('\\');
    const size_t dot = bar.rfind('.');
    // Only a dot behind the last backslash starts an extension: c:\my.dir\sub becomes
    // c:\my.dir\sub.bar, and tools.txt becomes tools.bar.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        bar.resize(dot);
    bar += ".bar";
    // A bar must not be its own sub-bar.
    if (strcasecmp(bar.c_str(), BarFileName.c_str()) == 0) {
        char text[512];
        std::snprintf(text, sizeof text, LangStr(142), bar.c_str());
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(Handle(), text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The inner dialog has its own model, so r stays valid meanwhile. It may hand back another
    // name in bar, which is why the command is set only afterwards.
    if (EditButtonBar(Handle(), bar, true, BarFileName)) {
        r.cmd = bar;
        ShowEntry();
    }
    id_btn_bar->Invalidate();
}

void TBUTTONCHANGEDLG::BarFileSearchClick()
{
    // Opening another bar replaces the model, so changes are offered for saving first: yes saves,
    // no drops them, cancel stays with this bar.
    if (Model.ChangeCheck() != storedCheck_) {
        char text[512];
        std::snprintf(text, sizeof text, LangStr(138), BarFileName.c_str());
        const int answer = MessageBox(Handle(), text, kProgramTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES)
            SaveBar();
    }
    // The file dialog starts in the current folder: here the folder of the bar being edited.
    char previous[MAX_PATH] = {};
    FsGetDir(previous, 0, sizeof previous);
    const std::size_t cut = BarFileName.find_last_of('\\');
    // A backslash at index 2 belongs to a drive's root and must stay: c:\x.bar gives c:\, while
    // c:\bars\x.bar gives c:\bars.
    if (cut != std::string::npos)
        FsChDirPath(BarFileName.substr(0, cut == 2 ? 3 : cut).c_str());
    char chosen[MAX_PATH] = "";
    const bool picked = FsOpenFileDialog(chosen, "*.bar", "Button bar", true);
    // The folder is put back before the result is looked at, so a cancelled dialog restores it
    // too.
    FsChDirPath(previous);
    if (!picked || chosen[0] == '\0' || strcasecmp(chosen, BarFileName.c_str()) == 0)
        return;
    if (SubBarMode && strcasecmp(chosen, ParentBarFile.c_str()) == 0) {
        char text[512];
        std::snprintf(text, sizeof text, LangStr(142), chosen);
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(Handle(), text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    otherFileOpened_ = true;
    BarFileName = chosen;
    id_btn_icon->Clear();
    LoadBar();
    if (!Model.entries.empty())
        id_btn_bar->SetItemIndex(0);
    ShowEntry();
}

void TBUTTONCHANGEDLG::BarKeyDown(WORD& key, TShiftState shift)
{
    const int i = Selected();
    // Only Shift with an arrow moves the entry; plain arrows are left to the list for moving the
    // selection.
    if ((shift & ssShift) == 0 || i < 0 || (key != VK_LEFT && key != VK_RIGHT))
        return;
    const int to = key == VK_LEFT ? i - 1 : i + 1;
    if (to < 0 || to >= static_cast<int>(Model.entries.size()))
        return;
    Model.MoveEntry(i, to);
    id_btn_bar->SetItemIndex(to);
    id_btn_bar->Invalidate();
    // Marks the key as handled, so the list does not also move the selection by one.
    key = 0;
    ShowEntry();
}

// How often a drag resting past the list's edge moves on, in milliseconds.
constexpr int kDragRepeatMs = 40;

// The entry of the column under x (one row of columns), limited to the entries there are.
int TBUTTONCHANGEDLG::BarItemAt(int x)
{
    const int n = static_cast<int>(Model.entries.size());
    if (n == 0)
        return -1;
    const TRect first = id_btn_bar->ItemRect(id_btn_bar->TopIndex());
    const int width = first.right - first.left > 0 ? first.right - first.left : 40;
    // Rounds down for negative x as well. With a width of 40, -1 and -40 give column -1 and -41
    // gives -2; plain division would give 0 for -1.
    const int column = x < 0 ? -1 - (-x - 1) / width : x / width;
    return std::clamp(column + id_btn_bar->TopIndex(), 0, n - 1);
}

// The left button takes the entry under it along; moving puts it where the mouse is.
void TBUTTONCHANGEDLG::BarMouseDown(TMouseButton button, int x)
{
    dragIndex_ = button == TMouseButton::mbLeft ? BarItemAt(x) : -1;
}

void TBUTTONCHANGEDLG::BarMouseMove(int x)
{
    if (dragIndex_ < 0)
        return;
    const int n = static_cast<int>(Model.entries.size());
    const int top = id_btn_bar->TopIndex();
    const TRect first = id_btn_bar->ItemRect(top);
    // Counts whole columns only: 540 pixels at 40 each give 13. The inner limit prevents a
    // division by zero.
    const int visible = std::max(1, id_btn_bar->ClientWidth() / std::max(1, first.right - first.left));
    // Past the right edge the entry goes one beyond the last column shown, past the left edge one
    // before the first, and the list scrolls with it.
    const bool past = x < 0 || x >= id_btn_bar->ClientWidth();
    int to = BarItemAt(x);
    if (x >= id_btn_bar->ClientWidth()) {
        to = std::min(n - 1, top + visible);
        // Makes the target the last whole column: with top 2 and 13 visible, to is 15 and the new
        // top 3, so the list scrolls by one.
        id_btn_bar->SetTopIndex(std::max(0, to - visible + 1));
    } else if (x < 0) {
        to = std::max(0, top - 1);
        id_btn_bar->SetTopIndex(to);
    }
    if (to >= 0 && to != dragIndex_) {
        Model.MoveEntry(dragIndex_, to);
        // The dragged record now stands at its new place, and the next move must start from there.
        dragIndex_ = to;
        id_btn_bar->SetItemIndex(to);
        id_btn_bar->Invalidate();
        ShowEntry();
    }
    // Allows one pending timer at a time, however many mouse moves arrive past the edge. As the
    // timer is bound to the list's widget, it does not fire once the widget is gone.
    if (past && !dragRepeat_ && kvwin::KeyHeld(VK_LBUTTON)) {
        dragRepeat_ = true;
        QTimer::singleShot(kDragRepeatMs, id_btn_bar->Widget(), [this] { RepeatBarDrag(); });
    }
}

// The mouse resting past the list's edge with the button held keeps moving the entry along.
void TBUTTONCHANGEDLG::RepeatBarDrag()
{
    // Cleared first, or BarMouseMove could not start the next round.
    dragRepeat_ = false;
    if (dragIndex_ < 0 || !kvwin::KeyHeld(VK_LBUTTON))
        return;
    POINT screen{};
    // A resting mouse sends no moves, so its position is fetched here and fed in as if it had
    // moved.
    GetCursorPos(&screen);
    BarMouseMove(id_btn_bar->ScreenToClient(TPoint{screen.x, screen.y}).x);
}

void TBUTTONCHANGEDLG::OkClick()
{
    // While the icon file field has the focus, OK only moves on to the icon list, so the user can
    // still pick an icon of the file just typed. The next OK saves.
    if (id_btn_iconfilename->Focused()) {
        id_btn_icon->SetFocus();
        return;
    }
    // Fields typed but not yet left count too.
    IconFileExit();
    SaveBar();
    ModalResult = mrOk;
}

// Runs the dialog for a bar and answers true on OK. Only then is barFile changed, to the name the
// dialog ended with; on cancel it keeps its value.
bool EditButtonBar(HWND owner, std::string& barFile, bool subBar, const std::string& parentBar)
{
    TBUTTONCHANGEDLG dlg(nullptr);
    dlg.BarFileName = CurrentBarFile(barFile);
    dlg.SubBarMode = subBar;
    dlg.ParentBarFile = parentBar;
    // A sub-bar's dialog cannot open a further one, and the button size belongs to the settings
    // shared with the main bar.
    if (subBar) {
        dlg.id_btn_findbar->SetEnabled(false);
        dlg.id_btn_barsize->SetEnabled(false);
    }
    dlg.FormShow();
    if (ShowModalFor(owner, &dlg) != mrOk)
        return false;
    barFile = dlg.BarFileName;
    return true;
}
