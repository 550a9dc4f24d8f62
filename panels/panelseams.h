// What the panels call in the subsystems built after them: connection slots, archives, the
// in-panel tree, file pictures, saved searches, colour filters and network shares. Each entry is
// one seam; an empty entry gives the answer of a program without that subsystem.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/panelstate.h"
#include "platform/vcl/graphics.h"


// The criteria of a saved search (">" filters): the file tools' TMatchFile as the panels use it.
class TPanelCriteria {
public:
    virtual ~TPanelCriteria() = default;
    virtual bool Matches(const char* dir, const char* name, DWORD time, std::uint64_t size, BYTE attr,
                         bool compressed, bool encrypted, bool& abort) = 0;
    virtual bool MatchesDirectory(const char* name) = 0;
};

struct TPanelServices {
    // FIXME: the remote connections list a connection drive ("0:".."9:") and call ShowPanelList
    // themselves; until they exist no slot is connected and the side returns to its last local path.
    std::function<bool(HWND window, const char* path, const char* filter, PanelSide side, bool keep)>
        LoadRemotePanel;
    // FIXME: the connection slots in use (bit n = slot n), from the remote connections.
    std::function<WORD()> OpenSlotMask;
    // FIXME: the connection toolbar goes with the connection toolbar's unit.
    std::function<void()> RemoveFtpToolbar;
    // The archive subsystem's type detection (packer type code, 0 = no archive); set by the
    // archive panel unit.
    std::function<int(const char* file)> GetArchiveType;
    // The archive panel shows the inside of an archive (set by the archive panel unit).
    std::function<bool(int type, const char* file, const char* inner, const char* filter, PanelSide side,
                       bool keep, bool branch)>
        ReadPanelArchive;
    // The in-panel tree view reads its tree (set by the tree unit's installer).
    std::function<void(const char* path, PanelSide side, bool keep)> ReadPanelTree;
    // The tree view's lines of one row (depth, line bits, whether the next entry is deeper); set
    // by the tree unit's installer.
    std::function<void(TCanvas& canvas, const RECT& row, int depth, DWORD lineBits, bool deeper)>
        DrawTreeLines;
    // The file pictures of a row (set by the file icons' unit); empty, a row has no picture.
    std::function<void(TCanvas& canvas, int x, int y, const tfileitem& entry, PanelSide side,
                       bool highlighted)>
        DrawEntryIcon;
    // FIXME: the file tools' saved searches (TMatchFile.LoadSearch); until then none is found and
    // a ">" filter is used as a mask list.
    std::function<std::unique_ptr<TPanelCriteria>(const char* name)> LoadSavedSearch;
    // FIXME: the colour filters of the file tools; until then no filter matches (-2).
    std::function<std::int32_t(const char* path, const tfileitem& entry)> GetColorFilterColor;
    // FIXME: whether the colour filters have date limits (then cached colours are refreshed).
    std::function<bool()> RefreshColorFilterDates;
    // FIXME: the network helpers tell whether a directory is shared; until then none is.
    std::function<bool(const char* dir, const char* name)> IsSharedDirectory;
    // FIXME: the scheme ("ftp://", "port://") and host of a connection slot.
    std::function<std::string(int slot)> GetSlotUrlScheme;
    std::function<std::string(int slot)> GetSlotHostName;
    // FIXME: whether the connection of a side is busy, and marking its cached listing old.
    std::function<bool(PanelSide side)> IsPanelBusy;
    std::function<void(PanelSide side)> InvalidatePanelDirCache;
    // The tree file of a drive is deleted so that the tree is scanned again (set by the tree
    // unit's installer).
    std::function<void(char drive)> DeleteTreeFile;
};
TPanelServices& PanelServices();
void ResetPanelServices();
