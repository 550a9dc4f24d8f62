/*
 * Makes one shortcut, asking first when the link file exists and reporting a failure through the
 * run.
 */
#include "panels/shortcuts.h"

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "panels/overwrite.h"
#include "panels/overwriteask.h"

ShortcutResult MakeShortcutOne(EngineRun& run, LPCSTR target, char* linkFile)
{
    for (;;) {
        if (!FsExists(linkFile))
            break;
        const OverwriteAnswer answer = AskOverwriteThrough(run, linkFile, target, false, true, false);
        if (answer == OverwriteAnswer::Skip)
            return ShortcutResult::Skipped;
        // Rename may have changed linkFile, so the new name is checked for existence again.
        if (answer == OverwriteAnswer::Rename)
            continue;
        if (answer != OverwriteAnswer::Overwrite)
            return ShortcutResult::Cancelled;
        break;
    }
    // Leaving just the archive attribute drops a read-only one that could block the overwriting.
    if (FsExists(linkFile))
        FsSetAttr(linkFile, faArchive);
    LastFileError = 0;
    const int result = MakeShortcut(run.Progress().Window(), target, linkFile);
    if (result == -2) {
        run.Report({LangStr(196), {}, NoticeIcon::Warning, false});
        return ShortcutResult::NoLibrary;
    }
    if (result == -1) {
        run.Report({LangStr(197), {}, NoticeIcon::Warning, false});
        return ShortcutResult::Failed;
    }
    // Results other than 0, -1 and -2 count as skipped, without a notice.
    return result == 0 ? ShortcutResult::Made : ShortcutResult::Skipped;
}
