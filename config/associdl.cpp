/*
 * Fills the box of associations and the box of extensions from the registry classes or from an INI
 * section, shows what belongs to the current extension, and stores what the user picks or types.
 * FormShow fills the boxes and then calls id_as_extensionChange, which looks up the association of
 * one extension and remembers its key in PreviousKey. SaveAssociation does the storing, for OK and
 * for a change of extension with an unsaved edit, and takes one of three ways: remove, tie to a
 * listed type, or tie to a program's command line. TypeList must stay parallel to the items of the
 * association box, and filling_ must be set while code changes the boxes, or the change handlers
 * would take it for user input.
 */
#include "config/associdl.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "config/desktopdefault.h"
#include "config/edaction.h"
#include "config/edittype.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/shell.h"
#include "viewer/viewlaunch.h"

namespace {

constexpr const char* kProgramTitle = "Korvane";
constexpr size_t kMaxText = 259;

// An empty prefix fits every text, so callers for whom that would be a false hit test for it
// first.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// A command cut before its first '%' (the file's place).
std::string BeforePercent(const std::string& command)
{
    // Without a '%' find gives npos and substr returns the whole command.
    return command.substr(0, command.find('%'));
}

// Every key of an INI section, however many there are.
std::vector<std::string> SectionKeys(const std::string& section, const std::string& file)
{
    // With a null key the profile call returns the key names one after another, each ended by a
    // zero, with an extra zero after the last.
    std::vector<char> buffer(4096);
    for (;;) {
        const int got = GetPrivateProfileString(section.c_str(), nullptr, "", buffer.data(),
                                                static_cast<int>(buffer.size()), file.c_str());
        // A list that did not fit is reported as the buffer size less 2. With 4096 bytes that is
        // 4094, and 4094 + 2 is not below 4096, so the buffer doubles and the section is read
        // again.
        if (got < 0 || static_cast<size_t>(got) + 2 < buffer.size())
            break;
        buffer.assign(buffer.size() * 2, '\0');
    }
    std::vector<std::string> keys;
    for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1)
        keys.emplace_back(p);
    return keys;
}

std::string ProfileValue(const std::string& section, const std::string& key, const char* fallback,
                         const std::string& file)
{
    // Longer values are cut to 1023 characters.
    char value[1024];
    GetPrivateProfileString(section.c_str(), key.c_str(), fallback, value, sizeof value, file.c_str());
    return value;
}

// The program a command line begins with: the shortest run of its words that FindExecutable
// finds in the program's folder; the rest of the line is the parameters.
bool SplitProgram(const std::string& command, std::string& program, std::string& parameters)
{
    char dir[MAX_PATH];
    GetProgramDir(dir, sizeof dir);
    RemoveBackslash(dir);
    size_t end = 0;
    while (end < command.size()) {
        // The search starts one past the last blank, so each round adds a word. "c:\my
        // tools\view.exe /p" is tried as "c:\my", then as "c:\my tools\view.exe"; if the second is
        // found, the parameters are "/p". Unquoted paths with blanks work this way.
        end = command.find(' ', end + 1);
        if (end == std::string::npos)
            end = command.size();
        char candidate[MAX_PATH];
        std::strncpy(candidate, command.substr(0, end).c_str(), sizeof candidate - 1);
        candidate[sizeof candidate - 1] = '\0';
        ExpandEnvironmentVars(candidate, sizeof candidate);
        char found[MAX_PATH] = "";
        // FindExecutable reports success by a value above 32; lower values are error codes. The
        // path it found, not the typed words, becomes the program.
        if (FindExecutable(candidate, dir, found) > 32) {
            program = found;
            parameters = end < command.size() ? command.substr(end + 1) : std::string();
            return true;
        }
    }
    return false;
}

}  // namespace

// "html" becomes ".html", and ".htm" when cut. An empty text becomes a lone ".", which is why the
// code that uses a key tests its size before taking the part after the dot.
std::string AssociationKeyOf(const std::string& text, bool cutShort)
{
    std::string key = text.find('.') == std::string::npos ? "." + text : text;
    std::erase(key, ' ');
    if (cutShort && key.size() > 4)
        key.resize(4);
    return key;
}

TASSOCIATEDLG::TASSOCIATEDLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Associate");
    SetClientWidth(430);
    SetClientHeight(290);
    HelpContext = 130;
    MakeCaptionLabel(this, "All files with e&xtension (ending with):", 8, 8, 300);
    id_as_extension = MakeControl<TComboBox>(this, "id_as_extension", 8, 26, 320, 21);
    id_as_extension->Sorted = true;
    id_as_extension->SetMaxLength(255);
    MakeCaptionLabel(this, "&Associate with:", 8, 56, 300);
    id_as_assotiations = MakeControl<TComboBox>(this, "id_as_assotiations", 8, 74, 320, 21);
    id_as_assotiations->DropDownCount = 12;
    id_as_assotiations->SetMaxLength(255);
    // Both buttons carry mrNone, so a click does not close the dialog by itself: the handlers set
    // ModalResult, and OK does so only after a successful save.
    Ok = MakeOkButton(this, "Ok", "OK", {340, 26, 82, 25}, mrNone);
    Cancel = MakeCancelButton(this, "Cancel", {340, 56, 82, 25}, mrNone);
    id_as_search = MakeControl<TButton>(this, "id_as_search", 340, 96, 82, 25);
    id_as_search->SetCaption("&New type...");
    id_as_edit = MakeControl<TButton>(this, "id_as_edit", 340, 126, 82, 25);
    id_as_edit->SetCaption("&Edit type...");
    MakeHelpButton(this, "id_globalhelp", {340, 166, 82, 25});
    MakeCaptionLabel(this, LangStr(1480), 8, 206, 300);
    id_as_desktop = MakeControl<TEdit>(this, "id_as_desktop", 8, 224, 320, 21);
    id_as_desktop->SetReadOnly(true);
    id_as_desktop->SetColor(clBtnFace);
    id_as_desktopdefault = MakeControl<TCheckBox>(this, "id_as_desktopdefault", 8, 256, 320, 18);
    id_as_desktopdefault->SetCaption(LangStr(1481));
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5020;

    // Both change handlers do nothing while filling_ is set. Without that test, filling the boxes
    // would look up associations half-way or mark them as edited.
    id_as_extension->OnChange = [this](TObject*) {
        if (!filling_)
            id_as_extensionChange();
    };
    id_as_assotiations->OnChange = [this](TObject*) {
        if (!filling_)
            Changed = true;
    };
    Ok->OnClick = [this](TObject*) { OkClick(); };
    Cancel->OnClick = [this](TObject*) { CancelClick(); };
    id_as_search->OnClick = [this](TObject*) { SearchClick(); };
    id_as_edit->OnClick = [this](TObject*) { EditClick(); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

// Items read "description (command)" or are a bare program, so a caller can search by the leading
// part alone. An empty text hits item 0, which FormShow makes the "none" entry.
int TASSOCIATEDLG::FindPrefix(const std::string& text) const
{
    for (int i = 0; i < id_as_assotiations->ItemCount(); ++i)
        if (StartsWithNoCase(id_as_assotiations->Item(i), text))
            return i;
    return -1;
}

// The new item goes behind those that compare equal or lower without case. Its type goes in at the
// same index of TypeList; inserting into one list alone would tie every later item to the wrong
// type.
int TASSOCIATEDLG::AddAssociation(const std::string& text, const std::string& type)
{
    int at = 0;
    while (at < id_as_assotiations->ItemCount() && strcasecmp(id_as_assotiations->Item(at).c_str(), text.c_str()) <= 0)
        ++at;
    id_as_assotiations->InsertItem(at, text);
    TypeList.insert(TypeList.begin() + std::min<size_t>(at, TypeList.size()), type);
    return at;
}

void TASSOCIATEDLG::SetAssociationText(const std::string& text)
{
    // The selection is dropped before the text is set, so that EditClick finds no type behind a
    // free text.
    id_as_assotiations->SetItemIndex(-1);
    id_as_assotiations->SetText(text);
}

void TASSOCIATEDLG::FormShow()
{
    filling_ = true;
    TypeList.clear();
    Changed = false;
    Saved = false;
    id_as_assotiations->ClearItems();
    // The "none" entry must be added to both lists before the fill methods run, since they insert
    // around it and count on equal lengths.
    id_as_assotiations->AddItem(LangStr(667));
    TypeList.push_back("");
    if (RegistryMode) {
        FillTypesFromRegistry();
    } else {
        id_as_edit->SetVisible(false);
        FillExtensionsFromIni();
    }
    // The desktop's side belongs to the registry mode; the box starts off at every opening.
    id_as_desktopdefault->SetChecked(false);
    for (TControl* c : std::initializer_list<TControl*>{id_as_desktop, id_as_desktopdefault})
        c->SetVisible(RegistryMode);
    id_as_extension->SetText(Extension);
    filling_ = false;
    // Called by hand because the handler was held back while the text was set. Changed is still
    // false here, so no question about saving comes up. The call ends with filling_ off, hence it
    // is set again for the initial association below.
    id_as_extensionChange();
    filling_ = true;
    if (!InitialAssociation.empty())
        SetAssociationText(InitialAssociation);
    filling_ = false;
    // What was shown so far came from storage or from the caller, so it does not count as an edit.
    Changed = false;
}

void TASSOCIATEDLG::FillTypesFromRegistry()
{
    std::vector<std::string> extensions;
    std::string name;
    // The index runs until the registry reports anything but Ok. Names with a leading dot are
    // extensions; the others count as file types only if they have an open command.
    for (DWORD i = 0; kvreg::EnumKey(HKEY_CLASSES_ROOT, i, name) == kvreg::Status::Ok; ++i) {
        if (!name.empty() && name[0] == '.') {
            std::string ext = name.substr(1);
            if (LongNameMode == 0 && ext.size() > 3)
                ext.resize(3);
            id_as_extension->AddItem(ext);
            continue;
        }
        std::string command;
        if (kvreg::QueryValue(HKEY_CLASSES_ROOT, name + "\\shell\\open\\command", "", command) != kvreg::Status::Ok)
            continue;
        std::string description = ClassesValue(name);
        if (description.empty())
            description = name;
        std::string item = description + " (" + command + ")";
        // Cut before the search for duplicates, so that two long entries alike in their first 259
        // characters are listed once.
        if (item.size() > kMaxText)
            item.resize(kMaxText);
        if (FindPrefix(item) < 0)
            AddAssociation(item, name);
    }
}

void TASSOCIATEDLG::FillExtensionsFromIni()
{
    for (const std::string& key : SectionKeys(Section, IniFile)) {
        const std::string value = ProfileValue(Section, key, LangStr(667), IniFile);
        // Without long names, keys of four or more characters are passed over. Empty values and
        // those that read as "none" name no program to list.
        if (!(key.size() < 4 || LongNameMode != 0) || value.empty() || value == LangStr(667))
            continue;
        id_as_extension->AddItem(key);
        const std::string program = ExtensionsValueProgram(value);
        // The test for an empty program is needed because an empty prefix would count as already
        // listed. Programs get an empty type, which keeps TypeList in step.
        if (!program.empty() && FindPrefix(program) < 0)
            AddAssociation(program, "");
    }
}

void TASSOCIATEDLG::id_as_extensionChange()
{
    // An unsaved edit belongs to the extension shown before, so it is offered for saving under
    // PreviousKey, not under the text now in the box. Changed is cleared whatever the answer, so
    // one edit leads to one question.
    if (Changed) {
        char text[400];
        std::snprintf(text, sizeof text, LangStr(143), PreviousKey.c_str());
        if (MessageBox(Handle(), text, kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDYES)
            SaveAssociation(PreviousKey);
        Changed = false;
    }
    filling_ = true;
    const std::string key = AssociationKeyOf(id_as_extension->Text(), false);
    bool found = false;
    if (RegistryMode) {
        // The lookup goes from the extension to its type, then to the type's description, and last
        // to the list item. A type without a description is listed under its own name, so the same
        // substitute is used here.
        const std::string type = ClassesValue(key);
        if (!type.empty()) {
            std::string description = ClassesValue(type);
            if (description.empty())
                description = type;
            // The added " (" ends the description: "Text" must not select an item such as "Text
            // Document (...)".
            const int at = FindPrefix(description + " (");
            if (at >= 0) {
                id_as_assotiations->SetItemIndex(at);
                found = true;
            }
        }
        // An extension may have an open command of its own and no listed type; that command is
        // then shown as free text up to its first '%'.
        if (!found) {
            const std::string command = ClassesValue(key + "\\shell\\open\\command");
            if (!command.empty()) {
                SetAssociationText(BeforePercent(command));
                found = true;
            }
        }
    }
    if (!found && key.size() > 1) {
        // The text "not found" is the fallback that tells a missing key from an empty value. A key
        // of one character is a bare dot and has no name to ask for.
        const std::string value = ProfileValue(Section, key.substr(1), "not found", IniFile);
        if (value != "not found") {
            const std::string program = ExtensionsValueProgram(value);
            // In registry mode the items begin with descriptions, so a program from the section is
            // shown as text and not searched for in the list.
            const int at = RegistryMode ? -1 : FindPrefix(program);
            if (at >= 0)
                id_as_assotiations->SetItemIndex(at);
            else
                SetAssociationText(program);
            found = true;
        }
    }
    if (!found)
        SetAssociationText("");
    if (RegistryMode)
        ShowDesktopDefault(key);
    // Set last, as the question at the top of this method needs the old key until then.
    PreviousKey = key;
    filling_ = false;
}

void TASSOCIATEDLG::WriteSectionValue(const std::string& extensionKey, std::string command)
{
    const size_t file = command.find("%1");
    if (file != std::string::npos)
        command.resize(file);
    while (!command.empty() && command.back() == ' ')
        command.pop_back();
    const std::string value = command + " ^" + extensionKey;
    WritePrivateProfileString(Section.c_str(), extensionKey.substr(1).c_str(), value.c_str(), IniFile.c_str());
}

bool TASSOCIATEDLG::SaveAssociation(const std::string& extensionText)
{
    // "\" and "/" would make nested registry keys and section keys no reader asks for.
    if (extensionText.find_first_of("*\\/") != std::string::npos) {
        MessageBeep(0);
        return false;
    }
    const std::string key = AssociationKeyOf(extensionText, LongNameMode == 0);
    // A bare dot would leave an empty extension name for the registry and the section.
    if (key.size() < 2) {
        MessageBeep(0);
        return false;
    }
    // The five endings stand in one string, four characters each. The size test keeps a shorter
    // key from matching inside one: ".ex" would otherwise be found in ".exe".
    if (RefusePrograms && key.size() == 4 && std::string(".exe.com.bat.pif.lnk").find(kvwin::LowerText(key)) != std::string::npos) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(Handle(), LangStr(133), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string ext = key.substr(1);
    const std::string text = id_as_assotiations->Text();
    // An empty text and "none" both mean removal. In registry mode the extension's whole key goes,
    // and the null value below deletes the line from the section.
    if (text.empty() || text == LangStr(667)) {
        if (RegistryMode) {
            (void)kvreg::SetValue(HKEY_CLASSES_ROOT, key, "", "", false);
            DeleteRegKeyTree(HKEY_CLASSES_ROOT, key.c_str());
        }
        WritePrivateProfileString(Section.c_str(), ext.c_str(), nullptr, IniFile.c_str());
        ApplyDesktopDefault(key, true);
        Saved = true;
        Changed = false;
        return true;
    }
    if (RegistryMode) {
        const int at = FindPrefix(text);
        // An item with a type name is stored by pointing the extension to that type. Without a
        // match, or with an empty type name, the text is taken as a command line further down.
        if (at >= 0 && static_cast<size_t>(at) < TypeList.size() && !TypeList[static_cast<size_t>(at)].empty()) {
            const bool ok = SaveTypeAssociation(TypeList[static_cast<size_t>(at)], key);
            if (ok) {
                ApplyDesktopDefault(key, false);
                Saved = true;
                Changed = false;
            }
            return ok;
        }
    }
    std::string program;
    std::string parameters;
    if (!SplitProgram(text, program, parameters)) {
        MessageBox(Handle(), LangStr(134), kProgramTitle, MB_OK);
        return false;
    }
    std::string command = text;
    if (RegistryMode) {
        std::string type = ClassesValue(key);
        // The open command is stored under the type, so the extension's own shell tree is removed.
        // A type the extension already has is kept; otherwise "txt" gets the type "txt_file",
        // described as "txt file".
        DeleteRegKeyTree(HKEY_CLASSES_ROOT, (key + "\\shell").c_str());
        if (type.empty())
            type = ext + "_file";
        bool stored = SetClassesValue(key, type);
        if (stored && ClassesValue(type).empty())
            stored = SetClassesValue(type, ext + " file");
        if (stored) {
            char shortName[MAX_PATH];
            FsShortPathName(program.c_str(), shortName);
            command = shortName;
            if (!parameters.empty())
                command += " " + parameters;
            // A program that takes quoted long names would get "%1" in quotes; no program is taken so.
            const std::string fileArgument = IsLongNameProgram(program.c_str()) ? " \"%1\"" : " %1";
            // A "%1" in the typed text keeps its place among the parameters; without one the
            // file's place is added at the end. The section line is built from command, which
            // lacks the added part.
            const std::string open = text.find("%1") == std::string::npos ? command + fileArgument : command;
            stored = SetClassesValue(type + "\\shell\\open\\command", open) && SetClassesValue(type + "\\shell", "open");
        }
        // If a registry step failed, the section gets the text as it was typed, not the partly
        // built command.
        if (!stored)
            command = text;
    }
    WriteSectionValue(key, command);
    ApplyDesktopDefault(key, false);
    Saved = true;
    Changed = false;
    return true;
}

void TASSOCIATEDLG::ShowDesktopDefault(const std::string& extensionKey)
{
    // A bare dot is not looked up and shows as "none".
    const std::string name = extensionKey.size() > 1 ? DesktopDefaultName(extensionKey.substr(1)) : std::string();
    id_as_desktop->SetText(name.empty() ? LangStr(667) : name);
}

void TASSOCIATEDLG::ApplyDesktopDefault(const std::string& extensionKey, bool none)
{
    if (!RegistryMode || !id_as_desktopdefault->Checked())
        return;
    const std::string ext = extensionKey.substr(1);
    if (none)
        (void)DropOwnDesktopDefault(ext);
    else
        (void)MakeDesktopDefault(ext);
    // The field is read anew after the change, so it shows what the desktop now reports rather
    // than what was asked for.
    ShowDesktopDefault(extensionKey);
}

// The type itself stays as it is. The extension is pointed to it and loses its own shell tree, and
// the type's open command, cut at its first '%', goes into the section.
bool TASSOCIATEDLG::SaveTypeAssociation(const std::string& typeKey, const std::string& extensionKey)
{
    (void)SetClassesValue(extensionKey, typeKey);
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, (extensionKey + "\\shell").c_str());
    WriteSectionValue(extensionKey, BeforePercent(ClassesValue(typeKey + "\\shell\\open\\command")));
    return true;
}

void TASSOCIATEDLG::OkClick()
{
    if (SaveAssociation(id_as_extension->Text()))
        ModalResult = mrOk;
}

void TASSOCIATEDLG::CancelClick()
{
    // A save may have happened earlier, when the extension was changed. Cancel then still ends
    // with mrOk, so the caller learns that something was stored.
    ModalResult = Saved ? mrOk : mrCancel;
}

void TASSOCIATEDLG::SearchClick()
{
    char chosen[MAX_PATH] = "*.exe";
    if (!FsOpenFileDialog(chosen, "*.exe;*.com;*.bat;*.pif", LangStr(103), true) || chosen[0] == '\0')
        return;
    std::string name = chosen;
    if (LongNameMode == 0)
        name = kvwin::LowerText(name);
    // Linux programs carry no extension: a name without one is taken as well.
    const size_t slash = name.find_last_of('\\');
    const size_t dot = name.find_last_of('.');
    // A dot before the last backslash belongs to a folder: in "c:\v1.2\view" the dot is at 5 and
    // the backslash at 7, so the name has no extension.
    const bool noExtension = dot == std::string::npos || (slash != std::string::npos && dot < slash);
    const std::string ext = noExtension ? std::string() : kvwin::LowerText(name.substr(dot));
    if (noExtension || ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".pif") {
        // The handler is held back while the text is set, so Changed is set by hand: a chosen
        // program counts as an edit.
        filling_ = true;
        SetAssociationText(name);
        filling_ = false;
        Changed = true;
        return;
    }
    MessageBox(Handle(), LangStr(132), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

void TASSOCIATEDLG::EditClick()
{
    // The selected item decides, not the text; free text has index -1 and opens nothing, and
    // neither does an entry without a type.
    const int at = id_as_assotiations->ItemIndex();
    if (at < 0 || static_cast<size_t>(at) >= TypeList.size() || TypeList[static_cast<size_t>(at)].empty())
        return;
    ShowEditFileTypeDialog(Handle(), TypeList[static_cast<size_t>(at)]);
}

bool ShowAssociateDialog(HWND owner, const std::string& extension, bool registryMode, bool refusePrograms,
                         const std::string& iniFile, const std::string& initialAssociation)
{
    // The fields must be set before FormShow, which reads them to fill the boxes, and FormShow
    // must run before the dialog is shown.
    TASSOCIATEDLG dialog(nullptr);
    dialog.RegistryMode = registryMode;
    dialog.RefusePrograms = refusePrograms;
    dialog.IniFile = iniFile;
    dialog.Extension = extension;
    dialog.InitialAssociation = initialAssociation;
    dialog.FormShow();
    return ShowModalFor(owner, &dialog) == mrOk;
}

bool ShowAssociateDialogFor(HWND owner, const std::string& extension, bool iniMode)
{
    return iniMode ? ShowAssociateDialog(owner, extension, false, false, SettingsFilePath, "")
                   : ShowAssociateDialog(owner, extension, true, true, "WIN.INI", "");
}
