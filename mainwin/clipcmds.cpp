// Names and paths to the clipboard.
#include "mainwin/clipcmds.h"

#include <fstream>
#include <vector>

#include "foundation/commands.h"
#include "foundation/entrynames.h"
#include "foundation/fileio_shell.h"
#include "foundation/panelaccess.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "platform/host/hostpath.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/wnet.h"
#include "remote/ftpsession.h"

namespace {

// A connection panel's URL: "ftp://" + host + "/" + the remote directory + "/".
std::string RemoteUrl(PanelSide side, bool trailingSlash)
{
    const std::string dir = GetPanelDir(side);
    const int slot = dir.empty() ? 0 : dir[0] - '0';
    std::string host = GetSlotHostNameStr(slot);
    std::string remote = dir.size() > 3 ? dir.substr(3) : std::string();
    for (char& c : remote)
        if (c == '\\')
            c = '/';
    if (!remote.empty() && remote.back() == '/')
        remote.pop_back();
    std::string url = "ftp://" + host + "/" + remote;
    if (trailingSlash && (url.empty() || url.back() != '/'))
        url += '/';
    return url;
}

// Empty means that the path has no host counterpart; the lists of host paths leave such entries
// out.
std::string HostOf(const std::string& windowsPath) { return kvhost::HostPathOf(windowsPath).value_or(std::string()); }

void NamesCommand(TKORVANE& form, WORD command, LONG)
{
    switch (command) {
    case 2017: CopyNamesToClipboard(form.Handle(), ActivePanel, 0, nullptr); break;
    case 2018: CopyNamesToClipboard(form.Handle(), ActivePanel, 1, nullptr); break;
    case 2021: CopyNamesToClipboard(form.Handle(), ActivePanel, 2, nullptr); break;
    case 2029: CopyPathToClipboardCommand(ActivePanel); break;
    case 2030: CopyPathToClipboardCommand(OtherSide(ActivePanel)); break;
    case 2031: {
        // A search result is saved with full paths (mode 1), because its rows can come from
        // different folders; an ordinary listing is saved as names alone.
        char file[MAX_PATH] = "";
        if (FsSaveFileDialog(file, "*.txt", nullptr, true))
            CopyNamesToClipboard(form.Handle(), ActivePanel, PanelState[ActivePanel].ResultListMark != 0 ? 1 : 0,
                                 file);
        break;
    }
    default: break;
    }
}

}  // namespace

std::string ToNetworkPath(const std::string& path)
{
    // Only a path that begins like "F:\" is looked up; relative names, network paths and a bare
    // "F:" come back unchanged.
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
        return path;
    const char device[3] = {path[0], ':', '\0'};
    char remote[512] = "";
    UINT size = sizeof remote;
    // A result of 0x36 is accepted like 0, provided that a name was written to the buffer.
    const UINT r = WNetGetConnection(device, remote, &size);
    if ((r != 0 && r != 0x36) || remote[0] == '\0')
        return path;
    // The first three characters are replaced: with F: mapped to "\\srv\data", "F:\docs\a.txt"
    // becomes "\\srv\data\docs\a.txt", and "F:\" becomes "\\srv\data\" with its backslash kept.
    std::string out = std::string(remote) + "\\" + path.substr(3);
    if (out.size() > 511)
        out.resize(511);
    return out;
}

// Collects the indexes first, then builds one prefix shared by all entries, then joins one line
// per entry. "\r\n" stands between entries only, so a single name carries no line break.
std::string SelectedNamesText(PanelSide side, int mode, bool wholeNames, std::vector<std::string>* hostPaths)
{
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return std::string();
    std::vector<int> chosen;
    for (int i = 0; i < list->Count(); ++i)
        if (PanelListIsSelected(side, i))
            chosen.push_back(i);
    if (chosen.empty()) {
        // Nothing selected: the entry under the cursor, never "..".
        const int cursor = GetCursorIndex(side);
        if (cursor < 0 || cursor >= list->Count() || list->At(cursor)->NameText() == "..")
            return std::string();
        chosen.push_back(cursor);
    }
    const bool remote = PanelIsRemote(side);
    std::string prefix;
    if (mode != 0) {
        if (remote) {
            prefix = RemoteUrl(side, true);
        } else {
            std::string path = GetPanelPath(side);
            if (!path.empty() && path.back() == '\\')
                path.pop_back();
            // The backslash was taken off above and is put back for the lookup, so that a drive's
            // root passes ToNetworkPath's test. The check that follows then adds a backslash only
            // where the result lacks one.
            if (mode == 2)
                path = ToNetworkPath(path + "\\");
            if (path.empty() || path.back() != '\\')
                path += '\\';
            prefix = path;
        }
    }
    // Entries inside an archive or on a connection are no host files, so they add text but no host
    // path.
    const bool local = !remote && list->ArchivePathLen == 0;
    std::string text;
    for (int index : chosen) {
        const tfileitem* item = list->At(index);
        std::string name = item->NameText();
        if (mode == 0 && !wholeNames)
            name = LastNamePart(name);
        // A row that carries its own drive path is converted by itself, since the converted prefix
        // does not apply to it.
        if (mode == 2 && name.size() > 1 && name[1] == ':')
            name = ToNetworkPath(name);
        // Folders end in the panel's own separator, "docs\" locally and "docs/" on a connection,
        // which tells them from files in the text.
        const bool dir = (item->Attr & 0x10) != 0;
        if (!text.empty())
            text += "\r\n";
        // A search result's row names its file itself: the panel's folder is no prefix of it.
        text += (mode == 0 ? name : EntryFullName(prefix, name)) + (dir ? (remote ? "/" : "\\") : "");
        if (hostPaths != nullptr && local) {
            // Uses the entry's own name again, because the local copy may by now be shortened or
            // turned into a network path.
            const std::string host = HostOf(PanelEntryFullName(side, item->NameText()));
            if (!host.empty())
                hostPaths->push_back(host);
        }
    }
    return text;
}

int CopyNamesToClipboard(HWND, PanelSide side, int mode, const char* listFile)
{
    std::vector<std::string> hosts;
    // Mode 0 asks for no host paths, so names copied alone reach the clipboard as text without
    // files. A list file gets whole names instead of their last part.
    const std::string text = SelectedNamesText(side, mode, listFile != nullptr, mode == 0 ? nullptr : &hosts);
    if (text.empty())
        return -1;
    if (listFile != nullptr) {
        const std::string host = HostOf(listFile);
        // Binary mode keeps the "\r\n" pairs as they are on every host; an existing file is
        // replaced.
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        if (out)
            out << text;
        return 0;
    }
    if (kvwin::SetClipboardTextAndFiles(text, hosts))
        InvalidatePanelList(side, nullptr, false);
    return 0;
}

void CopyPathToClipboardCommand(PanelSide side)
{
    std::string text;
    std::vector<std::string> hosts;
    if (PanelIsRemote(side)) {
        text = RemoteUrl(side, false);
        if (text.size() > 258)
            text.resize(258);
    } else {
        text = GetPanelPath(side);
        // The length test spares a drive's root: "C:\docs\" loses its backslash, "C:\" keeps it.
        if (text.size() > 3 && text.back() == '\\')
            text.pop_back();
        const tfilecollection* list = PanelFileList(side);
        if (list == nullptr || list->ArchivePathLen == 0) {
            const std::string host = HostOf(text);
            if (!host.empty())
                hosts.push_back(host);
        }
    }
    // The limit applies to the text only. The host path was taken before the cut, so a longer
    // folder is still offered in full as a file.
    if (text.size() > 255)
        text.resize(255);
    kvwin::SetClipboardTextAndFiles(text, hosts);
}

void InstallClipboardCommands()
{
    // Each row names the first and last command of a range, all led to NamesCommand, which tells
    // them apart by number and ignores a number without a case.
    RegisterCommandRows({
        {CmCopyNames, CmCopyFullNames, &NamesCommand},
        {CmCopyNamesWithDetails, CmCopyNamesWithDetails, &NamesCommand},
        {CmCopyActivePath, CmSaveSelectionToFile, &NamesCommand},
    });
}
