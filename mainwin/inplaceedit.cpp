// In-place rename and path bar editing.
#include "foundation/mainport.h"
#include "mainwin/panelevents.h"
#include "mainwin/inplaceedit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "archive/arccmds.h"
#include "archive/packdrivers.h"
#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/mainmsgs.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/progress.h"
#include "foundation/windowprogress.h"
#include "foundation/selection.h"
#include "foundation/startconfig.h"
#include "mainwin/cmdline.h"
#include "mainwin/mainwin.h"
#include "panels/moverename.h"
#include "panels/overwrite.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "panels/typedpath.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/vclmsgs.h"
#include "remote/remoteops.h"

int InplaceEditMode = -1;

namespace {

void ResetInplaceEdit() { InplaceEditMode = -1; }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetInplaceEdit);

std::string Text(WORD number, const char* fallback)
{
    const char* t = LangStr(number);
    return t != nullptr && *t != '\0' ? std::string(t) : std::string(fallback);
}

// Changes the active panel to a typed path through the command line's "cd"; false when it cannot
// be shown. A leading "//" is a network path; runs of separators become one "\" (of "/" too for a
// network path or one with a drive).
bool ChangeToTypedPath(const std::string& typed)
{
    std::string path = kvwin::CutUtf8(typed, 256);
    if (path.size() > 2) {
        if (path.rfind("//", 0) == 0)
            path.replace(0, 2, "\\\\");
        const bool slashes = path.rfind("\\\\", 0) == 0 || (path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
        char rest[1024];
        std::snprintf(rest, sizeof rest, "%s", path.c_str() + 2);
        NormalizeBackslashes(rest, slashes ? '/' : '\\');
        path = path.substr(0, 2) + rest;
    }
    return ExecuteCommandLine(("cd " + path).c_str());
}

// A ZIP archive renamed to ".exe" may become self-extracting: rewriting it under its new name
// (deleting the entry ":::", which no archive holds) puts the self-extractor head in front.
void OfferSelfExtractor(TKORVANE& form, PanelSide side, const std::string& archive)
{
    form.RereadPanels(side == LeftPanel ? 1 : 2, 0);
    if (MessageBox(form.Handle(), Text(1154, "Create self extracting ZIP file?").c_str(), "Korvane",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    PackDriverArgs a;
    a.Mode = PackModeDelete;
    a.Archive = archive;
    a.Window = form.Handle();
    a.SingleName = ":::";
    a.Reserved = 1;
    RunPackZip(a);
}

// The typed text with its last component used as a mask on the old name's last component.
std::string MaskedNewName(const std::string& oldName, const std::string& typed)
{
    const size_t cut = typed.find_last_of('\\');
    const std::string last = cut == std::string::npos ? typed : typed.substr(cut + 1);
    const std::string head = cut == std::string::npos ? std::string() : typed.substr(0, cut + 1);
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", last.c_str());
    const size_t slash = oldName.rfind('\\');
    FsApplyNameMask(name, slash == std::string::npos ? oldName.c_str() : oldName.substr(slash + 1).c_str());
    return head + name;
}

// A name inside a ZIP archive: '/' separators, a trailing '/' for a folder, no leading "../" or
// "/" and no empty components.
std::string ZipEntryName(std::string name, bool folder)
{
    if (folder && (name.empty() || name.back() != '\\'))
        name += '\\';
    if (!folder)
        while (!name.empty() && name.back() == '\\')
            name.pop_back();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    for (size_t at; (at = name.find("//")) != std::string::npos;)
        name.erase(at, 1);
    while (name.rfind("../", 0) == 0 || name.rfind('/', 0) == 0)
        name.erase(0, name[0] == '/' ? 1 : 3);
    // A ".." further in would point out of the archive's tree when it is unpacked: no name.
    if (("/" + name + "/").find("/../") != std::string::npos)
        return std::string();
    return name;
}

// The new name of a connection's entry as the server takes it: "/" between folders, and a last
// part ".." (the folder above) taking the entry's own name along, as the mask "*.*" does.
std::string RemoteNewName(std::string typed)
{
    std::replace(typed.begin(), typed.end(), '\\', '/');
    const size_t cut = typed.rfind('/');
    if ((cut == std::string::npos ? typed : typed.substr(cut + 1)) == "..")
        typed += "/*.*";
    return typed;
}

void RefuseName(TKORVANE& form, const std::string& typed)
{
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(form.Handle(), (Text(608, "Invalid file name specified!") + "\r" + typed).c_str(), "Korvane",
               MB_OK | MB_ICONEXCLAMATION);
}

// Renames an entry of a ZIP panel with the built-in writer; the new name gets the cursor.
bool RenameInArchive(TKORVANE& form, PanelSide side, const tfileitem& entry, const std::string& typed)
{
    const bool folder = (entry.Attr & faDirectory) != 0;
    const std::string oldName = ZipEntryName(entry.Name, folder);
    const std::string newName = ZipEntryName(MaskedNewName(entry.Name, typed), folder);
    if (newName.empty() || newName == "/" || !RenameInZip(oldName, newName, GetPanelPath(side), form.Handle()))
        return false;
    PendingFocusName = LastCreatedName();
    PostMessage(form.Handle(), WM_REREADPANELS, side == LeftPanel ? 1 : 2, 0);
    return true;
}

// The full name a typed text gives the local entry oldPath: "/" counts as "\"; a last component
// "." or ".." takes the old name along (".." moves the entry to the folder above), any other last
// component is a mask on the old name ("*.bak"); the text is a path as the command line takes one,
// relative to the entry's own folder, with its "." and ".." parts resolved. A folder that exists
// takes the entry under its own name. Empty when the name does not fit.
std::string TypedTarget(PanelSide side, const std::string& oldPath, std::string typed)
{
    std::replace(typed.begin(), typed.end(), '/', '\\');
    const std::string last = PathNamePart(typed);
    if (last == "." || last == "..")
        typed += "\\*.*";
    char target[MAX_PATH];
    std::snprintf(target, sizeof target, "%s", MaskedNewName(oldPath, typed).c_str());
    const size_t slash = oldPath.rfind('\\');
    const std::string folder = oldPath.substr(0, slash + 1);
    if (!ExpandPanelPath(target, folder.c_str(), MAX_PATH - 1, side))
        return std::string();
    std::string path = target;
    if (FsPathKind(path.c_str()) == 2 && kvwin::LowerText(path) != kvwin::LowerText(oldPath)) {
        if (path.back() != '\\')
            path += '\\';
        path += oldPath.substr(slash + 1);
    }
    return path.size() < MAX_PATH ? path : std::string();
}

// Renames or moves a local entry to the place the typed text names. A folder never goes into a
// folder below it. A search result's entry (fed) is found in its folder held from the drive's root.
bool RenameLocal(TKORVANE& form, const std::string& oldPath, const std::string& typed, bool fed)
{
    const PanelSide side = ActivePanel;
    const std::string target = TypedTarget(side, oldPath, typed);
    if (target.empty())
        return false;
    if (kvwin::LowerText(target).rfind(kvwin::LowerText(oldPath) + "\\", 0) == 0) {
        RefuseName(form, typed);
        return false;
    }
    char buffer[MAX_PATH];
    std::snprintf(buffer, sizeof buffer, "%s", target.c_str());
    HWND progress = OpenProgressWindowFor(form.Handle(), 3);
    const bool badColon = std::strchr(buffer + 2, ':') != nullptr;
    RenameResult result = RenameResult::NameRefused;
    if (!badColon) {
        WindowProgress shown(progress);
        EngineRun run(shown, RunStartFromConfirmations());
        result = fed ? MoveRenameFedEntry(run, oldPath.c_str(), buffer, GetPanelPath(side))
                     : MoveRenameOneFile(run, oldPath.c_str(), buffer);
    }
    CloseProgressWindow(progress);
    if (result == RenameResult::CopyInstead || result == RenameResult::NameRefused) {
        char text[600];
        if (result == RenameResult::CopyInstead)
            std::snprintf(text, sizeof text, Text(64, "Error: Cannot read %s!").c_str(), oldPath.c_str());
        else
            std::snprintf(text, sizeof text,
                          Text(65, "Error: Cannot write %s!\r\rPlease remove the write protection!").c_str(), buffer);
        MessageBox(form.Handle(), text, "Korvane", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (result != RenameResult::Renamed)
        return false;
    if (HasExtension(oldPath.c_str(), ".zip") && HasExtension(buffer, ".exe"))
        OfferSelfExtractor(form, side, buffer);
    const char* newName = std::strrchr(buffer, '\\');
    PendingFocusName = newName != nullptr ? newName + 1 : buffer;
    WPARAM bits = side == LeftPanel ? 1 : 2;
    const std::string other = GetPanelPath(OtherSide(side));
    if (!other.empty() && std::toupper(static_cast<unsigned char>(other[0])) ==
                              std::toupper(static_cast<unsigned char>(oldPath[0])))
        bits = 3;
    PostMessage(form.Handle(), WM_REREADPANELS, bits, 0);
    return true;
}

// The name the rename starts with is selected whole, so that what the user types replaces it;
// with RenameSelOnlyName a file's name only up to its last dot, so that the extension stays.
// The edit counts its positions in characters.
void SelectRenamedName(TInEdit& edit, const char* name, bool folder)
{
    const char* dot = std::strrchr(name, '.');
    if (!RenameSelOnlyName || folder || dot == nullptr || dot == name) {
        edit.Perform(EM_SETSEL, 0, -1);
        return;
    }
    int characters = 0;
    for (const char* p = name; p < dot; p = AnsiNext(p))
        ++characters;
    edit.Perform(EM_SETSEL, 0, characters);
}

}  // namespace

void StartInplaceRename(TKORVANE& form, PanelSide side, bool noPathBar)
{
    tfilecollection* list = PanelFileList(side);
    const bool onDotDot = list != nullptr && list->Count() > 0 && GetCursorIndex(side) == 0 &&
                          list->At(0)->Name == "..";
    // The folder itself (the tree view's root entry) or a drive's root is never renamed: the user
    // hears it before typing a name.
    const int index = GetCursorIndex(side);
    std::string shown;
    if (!onDotDot && list != nullptr && index >= 0 && index < list->Count() && !IsArchivePanel(side) &&
        IsGuardedEntry(GetPanelPath(side), list->At(index)->Name, shown)) {
        ShowGuardedFolder(form.Handle(), shown);
        return;
    }
    BeginInplaceEdit(form, side, onDotDot && !noPathBar);
}

void BeginInplaceEdit(TKORVANE& form, PanelSide side, bool pathBar)
{
    TInEdit* edit = form.W_InPlaceEdit;
    if (pathBar) {
        TMyPanel* bar = form.PathOf(side);
        if (!bar->Visible()) {
            MessageBeep(0);
            return;
        }
        edit->SetParent(bar);
        edit->SetBounds(0, -2, bar->Width(), bar->Height() + 4);
        InplaceEditMode = kPathBarEdit;
        edit->SetText(GetPanelFullPath(side));
        edit->Show();
        edit->SetFocus();
        return;
    }
    SaveSelection(side);
    tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    if (list == nullptr || index < 0 || index >= list->Count())
        return;
    InplaceEditMode = index;
    RECT row{};
    PanelListItemRect(side, index, row);
    TMyListBox* listBox = form.ListOf(side);
    edit->SetParent(listBox);
    const int height = row.bottom - row.top + 2;
    const int left = row.left + (PanelMetrics.PictureSize > 0 ? PanelMetrics.PictureSize + 1 : 0);
    edit->SetBounds(left, row.top - 1, std::max(row.right - left, 20), height);
    char name[MAX_PATH] = "";
    list->At(index)->GetNameN(name, MAX_PATH - 1);
    edit->SetText(std::strcmp(name, "..") == 0 ? "" : name);
    edit->Show();
    edit->SetFocus();
    SelectRenamedName(*edit, name, (list->At(index)->Attr & faDirectory) != 0);
}

void FinishInplaceEdit(TKORVANE& form, TGoingOffReason& reason, const std::string& text, bool textCut,
                       bool& allowExit)
{
    TInEdit* edit = form.W_InPlaceEdit;
    if (reason == TGoingOffReason::Enter && textCut) {
        // A text longer than the edit hands over would name something else: keep it for correction.
        MessageBeep(MB_ICONHAND);
        allowExit = false;
        return;
    }
    if (reason == TGoingOffReason::Enter && (text.empty() || text == " ")) {
        MessageBeep(MB_ICONHAND);
        reason = TGoingOffReason::Esc;
    }
    const PanelSide side = ActivePanel;
    if (reason == TGoingOffReason::Enter && InplaceEditMode == kPathBarEdit) {
        if (!ChangeToTypedPath(text)) {
            MessageBeep(MB_ICONHAND);
            allowExit = false;
            return;
        }
    } else if (reason == TGoingOffReason::Enter) {
        tfilecollection* list = PanelFileList(side);
        if (list != nullptr && InplaceEditMode >= 0 && InplaceEditMode < list->Count() &&
            InplaceEditMode == GetCursorIndex(side)) {
            char name[MAX_PATH] = "";
            list->At(InplaceEditMode)->GetNameN(name, MAX_PATH - 1);
            const std::string oldPath = PanelEntryFullName(side, name);
            if (PanelIsRemote(side)) {
                // A path moves the entry on the server, as a local rename moves a file.
                if (RenameRemoteInPanel(MainFormPortWindow(), side, name, RemoteNewName(text)))
                    PostMessage(form.Handle(), WM_REREADPANELS, side == LeftPanel ? RereadLeft : RereadRight, 0);
            } else if (list->ArchivePathLen > 0 && list->ArchiveKind == 1) {
                RenameInArchive(form, side, *list->At(InplaceEditMode), text);
            } else if (list->ArchivePathLen > 0) {
                // Only the built-in ZIP writer renames inside an archive.
                MessageBox(form.Handle(), Text(1348, "Function not supported!").c_str(), "Korvane", MB_OK);
            } else {
                FsChDir(GetPanelDir(side));
                RenameLocal(form, oldPath, text, IsFullEntryName(name));
            }
        }
    }
    switch (reason) {
    case TGoingOffReason::LeftAtStart:
    case TGoingOffReason::RightAtEnd:
        allowExit = false;
        break;
    case TGoingOffReason::Up:
    case TGoingOffReason::Down:
        MessageBeep(0);
        allowExit = false;
        break;
    case TGoingOffReason::PageUp:
    case TGoingOffReason::PageDown:
    case TGoingOffReason::CtrlHome:
    case TGoingOffReason::CtrlEnd: {
        const WPARAM key = reason == TGoingOffReason::PageUp     ? VK_PRIOR
                           : reason == TGoingOffReason::PageDown ? VK_NEXT
                           : reason == TGoingOffReason::CtrlHome ? VK_HOME
                                                                 : VK_END;
        PostMessage(form.ListOf(side)->Handle(), WM_KEYDOWN, key, 0);
        break;
    }
    default:
        break;
    }
    if (allowExit) {
        form.ListOf(side)->SetFocus();
        edit->Hide();
        InplaceEditMode = -1;
    }
}

void PathBarClick(TKORVANE& form, PanelSide side, TMyPanel* bar, int offset)
{
    POINT mouse{};
    GetCursorPos(&mouse);
    const int x = form.ScreenToClient(TPoint{mouse.x, mouse.y}).x - offset;
    const char separator = PanelIsRemote(side) ? '/' : '\\';
    std::string path = kvwin::CutUtf8(GetPanelFullPath(side), 258);
    if (!path.empty() && path.back() == separator)
        path.pop_back();
    // The last component is the directory shown: a click on it changes nothing. Measuring starts
    // at its parent.
    const size_t last = path.rfind(separator);
    if (last == std::string::npos)
        return;
    std::string component = path.substr(last + 1);
    path.resize(last);
    TCanvas measure;
    measure.Font = bar->Font();
    bool cut = false;
    while (measure.TextWidth(path) - 2 >= x) {
        const size_t at = path.rfind(separator);
        if (at == std::string::npos)
            break;
        component = path.substr(at + 1);
        path.resize(at);
        cut = true;
    }
    if (!cut)
        return;
    path += separator;
    if (path == "\\" || path == "\\\\\\")
        path = "\\\\";
    ExecuteCommandLine(("cd " + path).c_str());
    if (!LongNameMode)
        for (char& c : component)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return;
    int found = list->FindName(-1, component.c_str());
    if (found < 0)
        found = list->FindName(-1, ("\\" + component).c_str());
    if (found >= 0) {
        PanelListSetCaret(side, found);
        UpdatePanelStatus(side);
    }
}
