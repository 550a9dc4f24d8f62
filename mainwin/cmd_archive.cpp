// The archive commands' place in the main window: the archive unit's hooks into the main timer
// (a changed watched copy is repacked), the start-up clean-up of temporary trees, and the file
// operations' overwrite questions for the unpackers.
#include "mainwin/cmd_archive.h"

#include "archive/arctemp.h"
#include "archive/unpacksel.h"
#include "panels/overwrite.h"

namespace {

void InstallArchiveQuestions()
{
    TArchiveQuestions& q = ArchiveQuestions();
    q.askOverwrite = [](HWND owner, char* target, const char* source, std::int64_t sourceSize, DWORD sourceTime,
                        std::int64_t targetSize, DWORD targetTime, bool allowRename, DWORD& flags) {
        return AskOverwrite(owner, target, source, false, true, true, sourceSize, sourceTime, targetSize, targetTime,
                            allowRename, false, flags);
    };
    q.askOverwriteProtected = [](HWND owner, const char* target, bool hiddenOrSystem) {
        return AskOverwriteProtected(owner, target, hiddenOrSystem);
    };
    q.askRenameTarget = [](HWND owner, char* target) { return AskRenameTarget(owner, target, false); };
}

}  // namespace

void InstallArchiveCommands()
{
    InstallArchiveTempHooks();
    InstallArchiveQuestions();
    // FIXME: the unpack, pack and delete commands of the archive panels (DropEngines' archive
    // entries, the pack and unpack dialogs, Alt+F5/Alt+F6) come with the archive command unit;
    // CopyMoveFiles of the file operations is not in main yet.
}
