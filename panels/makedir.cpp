/*
 * Makes the directory or nested path that the user typed, then brings the tree and both panels up
 * to date. MakeDirectory works out the folder the name belongs in and makes it current; a plain
 * name then goes to MakePlainDirectory, a name with backslashes to CreatePathDirs. Success is read
 * from LastFileError right after the call concerned, before another file call runs. Once the
 * queued tree changes are applied, the active panel is read at once and the other is asked by
 * message if it may show the change.
 */
#include "panels/makedir.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/checksum.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/treequeue.h"
#include "panels/fileopservices.h"
#include "panels/panelread.h"
#include "panels/shortalias.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

bool MkDirAroundShortAlias(LPCSTR name)
{
    // One callback makes the directory and the other removes it; both ignore their arguments and
    // act on name itself.
    return MakeAroundShortAlias(
        name, [name](int, const std::string&) { FsMkDir(name); }, [name](int, const std::string&) { FsRmDir(name); });
}

// ---- MakeDirectory ----

namespace {

// Outside long-name mode a typed name becomes a DOS name: no blanks, 8 characters before the
// last dot of the last component, 3 after it.
std::string DosFormOfName(std::string name)
{
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    const size_t slash = name.rfind('\\');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A dot in an earlier component is no extension: in "v1.2\longfolder" it lies before the last
    // component, so the result is "v1.2\longfold". Only the last component is shortened.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < start)
        dot = name.size();
    std::string ext = name.substr(dot);
    if (ext.size() > 4)
        ext.resize(4);
    std::string base = name.substr(start, dot - start);
    if (base.size() > 8)
        base.resize(8);
    return name.substr(0, start) + base + ext;
}

void MakeDirWarn(HWND main, int number, const std::string& name)
{
    char text[600];
    std::snprintf(text, sizeof text, LangStr(number), name.c_str());
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(main, text, kApplicationTitle, MB_ICONEXCLAMATION);
}

// False when the command ends here (after its box).
bool MakePlainDirectory(HWND main, const std::string& base, const std::string& name)
{
    const std::string path = base + "\\" + name;
    FsMkDir(path.c_str());
    // The detour around a short alias is tried only after the normal call failed, and only in
    // long-name mode. The user is warned when that fails too.
    if (LastFileError != 0 && !(LongNameMode != 0 && MkDirAroundShortAlias(name.c_str()))) {
        MakeDirWarn(main, 49, name);
        return false;
    }
    FsSetAttr(path.c_str(), 0);
    // Entering the new directory lets FsGetDir report its full path for the tree queue. If either
    // step fails, the typed name is queued instead.
    FsChDirPath(path.c_str());
    char current[512] = {0};
    if (LastFileError == 0 && FsGetDir(current, 0, sizeof current) != nullptr && current[0] != 0)
        TreeDirAdded(current);
    else
        TreeDirAdded(name.c_str());
    return true;
}

}  // namespace

void MakeDirectory(const std::string& typed, HWND main, std::int32_t& leftCheck, std::int32_t& rightCheck)
{
    std::string name = typed.substr(0, 259);
    if (LongNameMode == 0)
        name = DosFormOfName(name);
    if (name.empty())
        return;
    const PanelSide side = ActivePanel;
    std::string base = GetPanelPath(side);
    if (base.empty() || base.find('\\') == std::string::npos) {
        MakeDirWarn(main, 50, "");
        return;
    }
    // The limit of 3 keeps the backslash of a root such as "C:\", so code further down must allow
    // for a base with or without one.
    while (base.size() > 3 && base.back() == '\\')
        base.pop_back();
    // MkDirAroundShortAlias gets the bare name, so the target folder has to be current before
    // anything is made.
    FsChDirPath(base.c_str());
    if (PanelState[side].ViewMode == vmTree) {
        char buffer[512] = {0};
        std::snprintf(buffer, sizeof buffer, "%s", base.c_str());
        if (buffer[std::strlen(buffer) - 1] != '\\')
            std::strcat(buffer, "\\");
        // The selected tree folder is written straight behind the panel path, within the room left
        // in the buffer.
        const size_t used = std::strlen(buffer);
        AppendTreeSelection(side, buffer + used, static_cast<int>(sizeof buffer - used));
        base = buffer;
        while (base.size() > 3 && base.back() == '\\')
            base.pop_back();
        FsChDirPath(base.c_str());
    }
    std::replace(name.begin(), name.end(), '/', '\\');
    if (HasDotPart(name)) {
        // "q\..\..\x" would make folders outside the one the user is in.
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(main, (std::string(LangStr(608)) + "\r" + name).c_str(), kApplicationTitle, MB_ICONEXCLAMATION);
        return;
    }
    const bool isPath = name.find('\\') != std::string::npos;
    std::string madePath;
    if (isPath) {
        // With base "C:\work", "D:\x" and "\\srv\share\x" are taken whole, "\x" becomes "C:\x" and
        // "a\b" becomes "C:\work\a\b".
        if ((name.size() >= 2 && name[1] == ':') || name.rfind("\\\\", 0) == 0)
            madePath = name;
        else if (name[0] == '\\')
            madePath = base.substr(0, 2) + name;
        else
            madePath = (base.back() == '\\' ? base : base + "\\") + name;
        CreatePathDirs((madePath.back() == '\\' ? madePath : madePath + "\\").c_str());
        // Unlike the plain case, a failure here does not end the command: the panels are still
        // read again after the warning.
        if (LastFileError != 0)
            MakeDirWarn(main, 49, name);
    } else {
        madePath = (base.back() == '\\' ? base.substr(0, base.size() - 1) : base) + "\\" + name;
        if (!MakePlainDirectory(main, base.back() == '\\' ? base.substr(0, base.size() - 1) : base, name))
            return;
    }
    ApplyQueuedTreeChanges();
    if (PanelState[LeftPanel].ViewMode == vmTree)
        leftCheck = 0;
    if (PanelState[RightPanel].ViewMode == vmTree)
        rightCheck = 0;
    // Both paths end in a backslash here: the panel paths keep theirs, the base lost its own above.
    const PanelSide other = OtherSide(side);
    const std::string otherPath = PathWithBackslash(GetPanelPath(other));
    const std::string baseFolder = PathWithBackslash(base);
    // The other panel is concerned when its folder is the base or lies above it. The closing
    // backslashes keep "C:\wo\" from counting as a parent of "C:\work\".
    const bool rereadOther = (!otherPath.empty() && kvwin::LowerText(baseFolder).rfind(kvwin::LowerText(otherPath), 0) == 0) ||
                             name.find_first_of("\\:") != std::string::npos || PanelState[other].ViewMode == vmTree;
    if (main != 0 && rereadOther)
        SendMessage(main, WM_REREADPANELS, other == LeftPanel ? RereadLeft : RereadRight, 0);
    // The active side is read at once, so that the cursor can go to the new directory.
    ReadPanelDir(GetPanelPath(side), PanelState[side].FilterText.c_str(), side, true, true, false);
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return;
    // What the cursor looks for depends on the view: a tree lists paths without the drive
    // ("C:\a\b" gives "a\b"), a file list shows only the first new component ("a\b" gives "a"). A
    // name with its own drive or a leading backslash leaves the cursor alone in a file list.
    std::string first = name;
    if (PanelState[side].ViewMode == vmTree) {
        first = madePath.size() > 3 && madePath[1] == ':' ? madePath.substr(3) : madePath;
    } else {
        const size_t slash = first.find('\\');
        if (slash == 0 || (first.size() >= 2 && first[1] == ':'))
            first.clear();
        else if (slash != std::string::npos)
            first.resize(slash);
        if (LongNameMode == 0)
            first = kvwin::LowerText(first);
    }
    const int index = first.empty() ? -1 : list->FindName(-1, first.c_str());
    if (index >= 0) {
        PanelListSetCaret(side, index);
        if (main != 0)
            PostMessage(main, WM_UPDATEDRIVEINFO, side == LeftPanel ? 1 : 0, 0);
    }
}
