// Unpacking members of an archive one at a time through the engine dispatch: the overwrite
// question for each target, the engines' results turned into messages, and a whole archive
// unpacked or tested with a mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/arctype.h"
#include "archive/unpackres.h"
#include "foundation/enginequestions.h"
#include "foundation/filelist.h"
#include "platform/win16/wintypes.h"

// Bits of the unpack overwrite flags byte.
constexpr BYTE uoOverwrite = 0x01;      // overwrite existing files without asking
constexpr BYTE uoReadOnly = 0x02;       // read-only targets without asking
constexpr BYTE uoHiddenSystem = 0x04;   // hidden or system targets without asking

// One member as the listing gives it.
struct ArchiveMemberInfo {
    std::string Name;              // inner path, '\' separated, a folder with a trailing '\'
    std::uint64_t HeaderOffset = 0;
    std::uint64_t Size = 0;
    DWORD DateTime = 0;
    BYTE Attr = 0;
    BYTE Flags = 0;    // the panel entry's flags (0x20: an ARJ member continued in the next volume)
    WORD Volume = 0;   // the volume the member starts in (ARJ: 0 for .ARJ, 1 for .A01, ...)
    bool Link = false; // a symbolic link: unpacked as a link (ArchiveSearchRecord::Link)
};

// Bit of ArchiveMemberInfo.Flags (and of an archive panel entry's flags): the member goes on in
// the next volume of an ARJ set.
constexpr BYTE amContinued = 0x20;

// Whether a member may be written at target: an existing file asks the run's overwrite question
// (unless flags say to overwrite), then a protected one the protected-target question (unless
// flags let it go); the run keeps the answers for all further members. -1 extract, 0 skip, -9
// extract under the new name in target, -10 cancel everything.
int ConfirmExtractOverwrite(EngineRun& run, const std::string& member, std::string& target,
                            const std::string& archive, std::uint64_t newSize, DWORD newTime, BYTE attributes,
                            BYTE flags, bool allowRename);
// The target file of a member: folder + '\' + (with paths: the name behind innerLength; else its
// last component), every "\.." step cut out.
std::string MemberTargetPath(const std::string& folder, const std::string& member, bool withPaths,
                             std::size_t innerLength);
// Without long names the target's last component fitted to 8.3, the whole target upper-cased.
void FitDosTargetName(std::string& target);
// Extracts (target folder given) or tests (empty) one member of the run: 0 go on, 2 stop, -1
// library busy. written (when given) receives the file the member went to when it went through.
int ExtractArchiveMember(PackerTypeCode type, const std::string& archive, const std::string& targetFolder,
                         const ArchiveMemberInfo& member, bool withPaths, BYTE flags, EngineRun& run, HWND window,
                         std::size_t innerLength, bool allowRename, FsHandle& keptHandle,
                         std::string* written = nullptr);
// Completes a member whose first part was extracted to target and that goes on in the volumes
// after the one numbered volumeIndex: each volume's part is extracted to a temporary file and
// appended to target, which keeps its date-time. A volume that is not there is asked for as the
// next disk. A part that fails (a refused disk counts as a stop) deletes the incomplete target and
// is reported as every engine result is: 0 go on, 2 stop, -1 library busy.
int ExtractArjContinuation(const std::string& archive, const ArchiveMemberInfo& member, const std::string& target,
                           EngineRun& run, HWND window);
// How many failures the unpack and test runs have reported so far (each one a box the user saw);
// a caller that tells a test's result compares it before and after.
std::uint32_t& UnpackFailuresReported();
// The message of an engine result (0 go on, 2 stop, -1 busy).
int ReportUnpackResult(UnpackResult result, HWND window, const std::string& archive, const std::string& shown,
                       bool testing);

// 0 done, 1 use the outside packer, 2 failed or cancelled, 3 encrypted member.
int UnpackArchiveInternal(PackerTypeCode type, const std::string& archive, const std::string& target,
                          const std::string& mask, bool withPaths, BYTE& flags, HWND window);

// What the unpack of a selection reads of the archive panel, handed in by the caller
// (ActiveArchivePanelView in archive/arcfront.h for the active panel).
struct ArchivePanelView {
    const tfilecollection* list = nullptr;  // the entries shown (their archive kind and path length)
    const tfilecollection* all = nullptr;   // the whole listing of the archive
    std::string path;                       // the panel's path: the archive, then the folder inside
    std::vector<int> selected;              // the selected rows
    int cursor = -1;                        // the caret's row
};

// Unpacks the archive panel's selection (or, with singleEntry or nothing selected, the
// cursor entry) into target (empty: test); selected folders bring every member below them.
// True when every member went through. The built-in engines do it where they may; options typed
// behind the target, kinds or methods they lack and encrypted members go to the outside packer
// (password: the one the caller has, else asked; nullptr: asked).
bool UnpackFiles(const ArchivePanelView& panel, const std::string& target, bool singleEntry, bool withPaths, BYTE flags, HWND window,
                 std::string* password = nullptr);
// Whether the built-in engines may unpack a kind ([Packer] InternalUnzip, InternalUnarj,
// InternalUnlzh; GZ, TAR, CAB and TGZ always).
bool CanUnpackInternally(PackerTypeCode type);
// Re-reads the panels whose folder lies in target (WM_USER+3 with bit 1 left, bit 2 right).
void RefreshTargetPanels(const std::string& target, HWND window);
