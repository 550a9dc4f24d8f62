// The menu's system commands: Properties (Alt+Enter) and the context menu's Properties, print a
// file, associate, share a directory, the command interpreter, editing the settings files, the
// home page and opening an address; packing the selection and unpacking or testing whole
// archives; the front ends of find files, compare by content and print list, whose work other
// subsystems do; and the installer that registers them with the dispatcher.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;

// ---- the work of other subsystems, one entry each ----
//
// An empty entry gives the dispatcher's not-built answer ("Function not implemented!").
struct TSystemCommandSeams {
    // FIXME: the file tools fill these: Find Files (its dialog answers the result text and list)
    // and the compare by content of two prepared files (flags bit 1/2: a temporary copy).
    bool (*ShowFindFilesDialog)(HWND owner, const std::string& startFolder, std::string& result,
                                tfilecollection*& resultList, bool inArchive) = nullptr;
    void (*QuickCompareFiles)(HWND owner, const std::string& first, const std::string& second,
                              int flags) = nullptr;
    // FIXME: the viewer and list printing fill these.
    bool (*OpenViewer)(HWND owner, const std::string& file) = nullptr;
    void (*ShowPrintDirDialog)(HWND owner, tfilecollection& list, const std::string& path, BYTE viewMode) = nullptr;
    // FIXME: the configuration subsystem fills this (the association dialog of an extension).
    bool (*ShowAssociateDialog)(HWND owner, const std::string& extension) = nullptr;
    // FIXME: the remote connections fill these (the raw listing file; asking the server type anew).
    std::string (*PanelListingFile)(PanelSide side) = nullptr;
    void (*ResetPanelServerType)(PanelSide side) = nullptr;
};
TSystemCommandSeams& SystemCommandSeams();
void ResetSystemCommandSeams();

// ---- the commands ----

void PropertiesCommand(HWND window);
void ItemPropertiesCommand(HWND window);
void PrintFileCommand(HWND window);
void AssociateCommand(HWND window);
WORD ShareDirCommand(HWND window, bool share);
void RunDosCommand(HWND window);
void EditSettingsFilesCommand(HWND window);
void VisitHomePageCommand(HWND window);
bool OpenUrl(HWND window, const char* url, int show);
LONG ReadHkcrValueAt(const char* subKey, char* out);

// Packs the active panel's selection (Alt+F5, command 508): the pack dialog, then one archive for
// all or one per file, or a plain copy when the dialog names no packer.
void PackCommand(HWND window, bool noTarget, bool move);
// Unpacks (or tests) the archive shown in the active panel or the archives selected in it.
void UnpackCommand(HWND window, bool test);

void FindFilesCommand(HWND window, bool useCursor, LONG start);
void ShowSearchResultList(PanelSide side, tfilecollection* list, bool kind2);
void GoToFoundFile(const std::string& text);
void CompareByContentCommand(HWND window);
void PrintFileListCommand(HWND window, bool withSubdirectories);
// Adds to the list, after each directory entry, the entries of that directory (files matching the
// mask) framed by a header, a separating line and a summary line, down to levels levels.
void ExpandPrintList(const std::string& base, tfilecollection& list, int levels, const std::string& mask);
// Appends one summary line of the list's files: "<kilobytes> k in <count> files".
void AppendPrintSummary(tfilecollection& list);
// The browser command line of a registered command: cut at "%1" (with its quotes), then a blank
// and the address as one argument.
std::string BrowserCommandLine(const std::string& registered, const std::string& url);
// The found-file text split as GoToFoundFile reads it: the folder (with an archive: the archive
// file and the folder inside it) and the name to find.
struct TFoundFile {
    bool inArchive = false;
    std::string folder, archive, innerFolder, name;
};
TFoundFile SplitFoundFile(const std::string& text);

// The home page the Help menu opens.
extern const char* const kHomePageUrl;

// Registers the system commands' rows with the dispatcher (one call from InstallCommandUnits).
void InstallSystemCommands();
