// The archive commands' place in the main window: the archive unit's hooks into the main timer
// (a changed watched copy is repacked), the start-up clean-up of temporary trees, the file
// operations' overwrite questions for the unpackers, the panels' selection and plain copy for the
// archive front ends, the archive commands of drops, F5, F8 and Alt+F5, and command 508.
#include "mainwin/cmd_archive.h"

#include "archive/arcfront.h"
#include "archive/arctemp.h"
#include "archive/unpacksel.h"
#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "mainwin/cmdservices.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/panelevents.h"
#include "mainwin/syscmds.h"
#include "panels/copymove.h"
#include "panels/fileopservices.h"
#include "panels/mainformseams.h"
#include "panels/overwrite.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"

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

bool Held(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

void InstallPanelServices()
{
    TArchivePanelServices& p = ArchivePanelServices();
    if (!p.SelectCursorEntryIfNone)
        p.SelectCursorEntryIfNone = [](HWND window, PanelSide side) {
            return SelectCursorEntryIfNone(window, side, PanelFileList(side));
        };
    if (!p.UndoCursorEntrySelection)
        p.UndoCursorEntrySelection = [](PanelSide side) { UndoCursorEntrySelection(side); };
    if (!p.CopyMoveSelection)
        p.CopyMoveSelection = [](int count, int kind, const std::string& target, HWND window, int word) {
            const PanelSide side = ActivePanel, other = side == LeftPanel ? RightPanel : LeftPanel;
            DWORD flags = 0;
            ReadOverwriteConfirmations(flags);
            std::string to = target;
            CopyMoveFiles(count, kind, to, std::string(), window, PanelFileList(side), PanelState[side].ViewMode,
                          PanelState[other].ViewMode, word, false, 0, flags);
        };
}

void InstallDropEngines()
{
    TDropEngines& e = DropEngines();
    if (!e.UnpackSelectedCommand)
        e.UnpackSelectedCommand = [](const std::string& target, HWND main) { UnpackSelectedCommand(target, main); };
    if (!e.PackToArchiveCommand)
        e.PackToArchiveCommand = [](int kind, int type, const std::string& target, HWND main, int rows) {
            PackToArchiveCommand(kind, type, target, main, rows);
        };
    if (!e.PackFromArchiveCommand)
        e.PackFromArchiveCommand = [](const std::string& target, HWND main, int samePanel) {
            PackFromArchiveCommand(target, main, samePanel != 0);
        };
    if (!e.DeleteFromArchiveCommand)
        e.DeleteFromArchiveCommand = [](HWND main) { DeleteFromArchiveCommand(main); };
}

// Command 508: a remote panel beeps; an archive panel packs its selected entries into another
// archive (Ctrl: proposed in its own folder); else the selection is packed.
void PackRow(TKORVANE& form, WORD command, LONG extra)
{
    if (PanelIsRemote(ActivePanel)) {
        MessageBeep(0);
        return;
    }
    const bool ctrl = Held(VK_CONTROL);
    const tfilecollection* list = PanelFileList(ActivePanel);
    if (list != nullptr && list->ArchiveKind != 0)
        return PackFromArchiveCommand(std::string(), MainFormHandle(), ctrl);
    if (CommandServices().PackFiles == nullptr)
        return NotBuiltCommand(form, command, extra);
    CommandServices().PackFiles(ActivePanel, ctrl, ctrl && Held(VK_SHIFT) && Held(VK_MENU));
}

}  // namespace

void InstallArchiveCommands()
{
    InstallArchiveTempHooks();
    InstallArchiveQuestions();
    // Only empty entries are filled: a test that records an engine sets it before the form.
    InstallPanelServices();
    InstallDropEngines();
    if (CommandServices().PackFiles == nullptr)
        CommandServices().PackFiles = [](PanelSide, bool noTarget, bool move) {
            PackCommand(MainFormHandle(), noTarget, move);
        };
    if (PanelEventServices().PackCommand == nullptr)
        PanelEventServices().PackCommand = [](bool noTarget, bool move) {
            PackCommand(MainFormHandle(), noTarget, move);
        };
    RegisterCommandRows({{508, 508, &PackRow, false}});
}
