// What the system command units share: the entries through which other subsystems do their work
// (find files, compare, the viewer, list printing, associations, remote listings) and the small
// questions about the active panel they all ask.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;

// ---- the work of other subsystems, one entry each ----
struct TSystemCommandSeams {
    // The file tools fill these at start (tools/findfilescmd, tools/filecompare): Find Files (its
    // dialog answers the result text and list) and the compare by content of two prepared files
    // (flags bit 1/2: a temporary copy).
    bool (*ShowFindFilesDialog)(HWND owner, const std::string& startFolder, std::string& result,
                                tfilecollection*& resultList, bool inArchive) = nullptr;
    void (*QuickCompareFiles)(HWND owner, const std::string& first, const std::string& second,
                              int flags) = nullptr;
    // List printing fills this at start (viewer/viewerinstall).
    void (*ShowPrintDirDialog)(HWND owner, tfilecollection& list, const std::string& path, BYTE viewMode) = nullptr;
    // The association dialog of an extension: on the registration database and WIN.INI, or with
    // iniMode on the settings file's own viewer list (the configuration subsystem fills it).
    bool (*ShowAssociateDialog)(HWND owner, const std::string& extension, bool iniMode) = nullptr;
    // The remote connections fill these at start (remote/ftpcmds): the raw listing file; asking
    // the server type anew.
    std::string (*PanelListingFile)(PanelSide side) = nullptr;
    void (*ResetPanelServerType)(PanelSide side) = nullptr;
    // The remote connections: a file of a connection panel fetched whole into a local file (the
    // compare by content); false when it did not arrive whole.
    bool (*FetchRemoteCopy)(HWND owner, PanelSide side, const std::string& remoteName, const std::string& local,
                            std::uint64_t size) = nullptr;
};
TSystemCommandSeams& SystemCommandSeams();
void ResetSystemCommandSeams();

// ---- shared by the command units ----

// The entry under the side's cursor, or nullptr.
tfileitem* CursorEntryOf(PanelSide side);
bool ShowsTree(PanelSide side);
// A beep and a message box with the program's title.
void BeepAndTell(HWND window, UINT icon, const char* text);
// "Function not implemented!": a step that cannot be taken here (a connection without a listing).
void TellNotImplemented(HWND window);
