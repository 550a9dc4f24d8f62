// The archive commands' place in the main window: the archive unit's hooks into the main timer
// (a changed watched copy is repacked), the start-up clean-up of temporary trees, and the file
// operations' overwrite questions for the unpackers.
#include "mainwin/cmd_archive.h"

#include "archive/arctemp.h"
#include "archive/unpacksel.h"
#include "panels/mainformseams.h"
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
    // Only an empty entry is filled: a test that records the engine sets it before the form.
    if (!DropEngines().UnpackSelectedCommand)
        DropEngines().UnpackSelectedCommand = [](const std::string& target, HWND main) {
            UnpackSelectedCommand(target, main);
        };
    // FIXME: packing into an archive, packing out of one into another and deleting from one
    // (DropEngines' other archive entries), the pack and unpack dialogs and Alt+F5/Alt+F6 come
    // with the rest of the archive command unit, which also takes CopyMoveFiles for its plain
    // copies.
}
