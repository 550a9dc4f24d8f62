#include "panels/shortcuts.h"

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/programstart.h"
#include "panels/overwrite.h"
#include "platform/win16/msgbox.h"

int MakeShortcutOne(HWND progress, LPCSTR target, char* linkFile, DWORD& flags)
{
    for (;;) {
        if (!FsExists(linkFile) || (flags & owOverwriteAll) != 0)
            break;
        const int answer = AskOverwrite(progress, linkFile, target, false, false, false, 0, 0, 0, 0,
                                        true, false, flags);
        if (answer == oaOverwriteAll) {
            flags |= owOverwriteAll;
            break;
        }
        if (answer == oaSkip)
            return 1;
        if (answer == oaRename)
            continue;
        if (answer != oaOverwrite)
            return -3;
        break;
    }
    if (FsExists(linkFile))
        FsSetAttr(linkFile, faArchive);
    LastFileError = 0;
    const int result = MakeShortcut(progress, target, linkFile);
    if (result == -2)
        MessageBox(progress, LangStr(196), kApplicationTitle, MB_ICONEXCLAMATION);
    else if (result == -1)
        MessageBox(progress, LangStr(197), kApplicationTitle, MB_ICONEXCLAMATION);
    return result;
}
