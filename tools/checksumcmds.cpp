/*
 * Runs the two checksum commands on the active panel: one writes checksum lists for the chosen
 * entries, the other checks the files named in chosen lists. Both pass through TakeEntries first,
 * which refuses panels and entries they cannot work on. Reading, hashing and writing are left to
 * WriteChecksumFiles and VerifyChecksumLists; the code here supplies the questions, the remembered
 * settings, the progress display and the messages. Verifying talks to the log window through
 * callbacks, and LogBusy carries the user's abort back to them. Afterwards the panels concerned
 * are read again.
 */
#include "tools/checksumcmds.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "foundation/commandrows.h"
#include "foundation/commands.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg2.h"
#include "foundation/langunit.h"
#include "foundation/logwin.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "panels/panelselect.h"
#include "platform/vcl/forms.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "tools/checksumfiles.h"
#include "tools/filetoolcmds.h"
#include "tools/toolpaths.h"
#include "tools/toolprogress.h"

// ---- helpers ----

namespace {

constexpr int NameRoom = 259;
constexpr LONG CreateHelpContext = 660;
constexpr LONG VerifyHelpContext = 670;

// Puts the value in place of the first %s only. A text without the mark comes back unchanged, and
// a percent sign in the value is not interpreted.
std::string Filled(WORD number, const std::string& value)
{
    std::string text = LangStr(number);
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The selected entries of a panel, or the one under the cursor; empty when there is none.
std::vector<const tfileitem*> ChosenEntries(PanelSide side)
{
    // The pointers lead to items owned by the panel's list, so they must not be kept beyond a
    // reread of the panel.
    std::vector<const tfileitem*> chosen;
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return chosen;
    const int count = PanelListSelCount(side);
    if (count > 0) {
        std::vector<int> indexes(static_cast<std::size_t>(count));
        const int got = PanelListSelItems(side, count, indexes.data());
        // The panel may return fewer indexes than it counted, so the loop follows got, and each
        // index is checked against the list before use.
        for (int i = 0; i < got; ++i)
            if (indexes[i] >= 0 && indexes[i] < list->Count() && list->At(indexes[i])->Name != "..")
                chosen.push_back(list->At(indexes[i]));
        // Once anything is selected the cursor no longer counts, even if nothing usable was left
        // in the selection.
        return chosen;
    }
    const int cursor = GetCursorIndex(side);
    if (cursor >= 0 && cursor < list->Count() && list->At(cursor)->Name != "..")
        chosen.push_back(list->At(cursor));
    return chosen;
}

// Steps common to both commands: a folder panel, entries chosen, no folder among them.
bool TakeEntries(HWND owner, PanelSide side, std::vector<const tfileitem*>& chosen)
{
    if (IsArchivePanel(side) || PanelIsRemote(side)) {
        MessageBox(owner, LangStr(1348), kApplicationTitle, MB_ICONEXCLAMATION);
        return false;
    }
    chosen = ChosenEntries(side);
    // Nothing chosen ends the command without a message, unlike the refusals around it.
    if (chosen.empty())
        return false;
    // A single folder refuses the whole selection rather than being skipped.
    for (const tfileitem* item : chosen)
        if ((item->Attr & faDirectory) != 0) {
            MessageBox(owner, LangStr(1456), kApplicationTitle, MB_ICONINFORMATION);
            return false;
        }
    return true;
}

std::string BaseOf(const std::string& name)
{
    const std::size_t point = tools::ExtensionPoint(name);
    return point == std::string::npos ? name : name.substr(0, point);
}

// The default list name's base: the file's name without extension, or the folder's own name.
std::string DefaultBase(PanelSide side, const std::vector<const tfileitem*>& chosen)
{
    if (chosen.size() == 1)
        return BaseOf(tools::FileNameOf(chosen[0]->Name));
    std::string dir = GetPanelDir(side);
    // Stopping at two characters keeps a drive's root recognisable: "C:\" becomes "C:" and then
    // gives the base "C", while "C:\work\" gives "work".
    while (dir.size() > 2 && dir.back() == '\\')
        dir.pop_back();
    if (dir.size() == 2 && dir[1] == ':')
        return std::string(1, dir[0]);
    return tools::FileNameOf(dir);
}

void CreateCommand(TKORVANE&, WORD, LONG) { CreateChecksumFiles(MainFormHandle()); }
void VerifyCommand(TKORVANE&, WORD, LONG) { VerifyChecksumFiles(MainFormHandle()); }

// Selects the entry of this name (or 8.3 name) in the panel.
void SelectByName(PanelSide side, const std::string& name)
{
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return;
    // Only the file name is compared, without regard to case, since a name in a checksum list may
    // carry a path or other capitals than the entry. Only the first match is selected, and what is
    // already selected stays so.
    const std::string wanted = kvwin::LowerText(tools::FileNameOf(name));
    for (int i = 0; i < list->Count(); ++i) {
        const tfileitem* item = list->At(i);
        if (kvwin::LowerText(item->Name) == wanted || (!item->SecondName.empty() && kvwin::LowerText(item->SecondName.str()) == wanted)) {
            PanelListSelect(side, true, i);
            return;
        }
    }
}

} // namespace

// ---- commands ----

void CreateChecksumFiles(HWND owner)
{
    const PanelSide side = ActivePanel;
    std::vector<const tfileitem*> chosen;
    if (!TakeEntries(owner, side, chosen))
        return;
    // The type used last time decides the proposed extension and the state of the MD5 box.
    const bool lastMd5 = GetPrivateProfileInt("Configuration", "lastmd5", 0, SettingsFilePath) != 0;
    const std::string sourceDir = tools::WithBackslash(GetPanelDir(side));
    const std::string base = DefaultBase(side, chosen);
    std::string name = sourceDir + base + (lastMd5 ? ".md5" : ".sfv");
    int separate = 0;
    int md5 = lastMd5 ? 1 : 0;
    const std::string prompt = LangStr(1457), caption = LangStr(1458), separateText = LangStr(1459);
    // Any result but 1 leaves the command before a file is written or the remembered type is
    // changed.
    if (ShowCheckEditBoxEx(owner, prompt.c_str(), caption.c_str(), separateText.c_str(), "&MD5", separate, md5, &name,
                           NameRoom, true, base.c_str(), CreateHelpContext) != 1)
        return;
    WritePrivateProfileString("Configuration", "lastmd5", md5 != 0 ? "1" : "0", SettingsFilePath);
    std::vector<std::string> entries;
    for (const tfileitem* item : chosen)
        entries.push_back(item->Name);
    const ChecksumJob job = PlanChecksumJob(sourceDir, entries, name, separate != 0, md5 != 0);
    // The panels to read again: every one showing the list's folder when its name was absolute,
    // else the source panel.
    const std::string folder = IsAbsolutePath(name.c_str()) ? tools::FolderOf(name) : sourceDir;
    CreateOutcome outcome;
    {
        // The inner block ends the progress display before a message box appears. The run uses the
        // progress object, so it is declared second and destroyed first.
        TProgressObj progress(owner, "CRC");
        EngineRun run(progress, RunStartFromConfirmations());
        outcome = WriteChecksumFiles(job, run);
    }
    // A read error names the file inside the message; a write error or an abort names it in the
    // box's caption. Success shows no message.
    switch (outcome.result) {
    case CreateResult::ReadError:
        MessageBox(owner, Filled(1271, outcome.file).c_str(), "CRC", MB_ICONEXCLAMATION);
        break;
    case CreateResult::WriteError:
        MessageBox(owner, LangStr(625), outcome.file.c_str(), MB_ICONEXCLAMATION);
        break;
    case CreateResult::Aborted:
        MessageBox(owner, LangStr(618), outcome.file.c_str(), MB_ICONEXCLAMATION);
        break;
    default: break;
    }
    // Reached after an error or an abort too, so the panels show whatever the run left in the
    // folder.
    RereadPanelsShowing(owner, folder);
}

void VerifyChecksumFiles(HWND owner)
{
    const PanelSide side = ActivePanel;
    std::vector<const tfileitem*> chosen;
    if (!TakeEntries(owner, side, chosen))
        return;
    std::vector<std::string> lists;
    const std::string sourceDir = tools::WithBackslash(GetPanelDir(side));
    // The names are all checked before the log opens, so one file that is no list refuses the
    // command with nothing begun.
    for (const tfileitem* item : chosen) {
        const std::string name = kvwin::LowerText(tools::FileNameOf(item->Name));
        const std::size_t point = tools::ExtensionPoint(name);
        const std::string ext = point == std::string::npos ? std::string() : name.substr(point);
        // The comparison runs on the lower-case name, so "SUMS.MD5" passes by its extension. The
        // two md5sum names must be tested whole, having no extension or only .txt.
        if (ext != ".sfv" && ext != ".crc" && ext != ".md5" && name != "md5sum.txt" && name != "md5sum") {
            MessageBox(owner, LangStr(1460), kApplicationTitle, MB_ICONINFORMATION);
            return;
        }
        lists.push_back(PanelEntryFullName(side, item->Name));
    }
    // Clears the selection after it has been read and before checking starts, so that the entries
    // selected at the end are those SelectByName marked as wrong.
    UnselectAllCommand();
    OpenProgressLog(owner, true, nullptr, "CRC");
    ProgressLogSetHelp(VerifyHelpContext);
    VerifyReport report;
    report.addLine = [](const std::string& line) { ProgressLogAddLine(line); };
    report.replaceLine = [](const std::string& line) { ProgressLogReplaceLine(line); };
    // The side is captured by value, so the marks go to the panel the command started on even if
    // another becomes active while messages are processed.
    report.wrongFile = [side](const std::string& name) { SelectByName(side, name); };
    report.progress = [](int percent) {
        // Messages are processed between reports, so the log window may be gone by the next one.
        if (ProgressLogForm != nullptr)
            ProgressLogForm->SetCaption(std::to_string(percent) + " % CRC");
        // Handling messages before reading LogBusy lets a click on Abort take effect in this same
        // report; returning false asks the verifier to stop.
        Application->ProcessMessages();
        // The log window's Abort button ends the busy state.
        return LogBusy == 0;
    };
    // The first pass pumps messages so that Abort works, under the hourglass; its dots line goes
    // when it ends.
    report.counting = [] {
        Application->ProcessMessages();
        return LogBusy == 0;
    };
    report.counted = [] {
        ProgressLogDeleteLine();
        SetMouseCursor(IDC_ARROW);
    };
    SetMouseCursor(IDC_WAIT);
    const VerifyCounts counts = VerifyChecksumLists(lists, report);
    // A run that ends before counted is called would otherwise leave the hourglass showing.
    if (CurrentCursor != 0)
        SetMouseCursor(IDC_ARROW);
    // At most one message appears, and a list that cannot be opened goes before an abort.
    if (counts.cannotOpenList)
        MessageBox(owner, Filled(1269, counts.failedList).c_str(), "CRC", MB_ICONEXCLAMATION);
    else if (counts.aborted)
        MessageBox(owner, LangStr(618), "CRC", MB_ICONEXCLAMATION);
    // A failed or stopped run takes its log away; a finished one leaves it open for reading and
    // only ends its busy state.
    if (counts.cannotOpenList || counts.aborted)
        CloseProgressLog();
    else
        ProgressLogSetBusy(false);
    // Shows the selection as changed by UnselectAllCommand and SelectByName.
    InvalidatePanelList(side, nullptr, true);
    RereadPanelsShowing(owner, sourceDir);
}

// Both handlers are local to this source, so the commands reach them only once this registration
// has run.
void InstallChecksumCommands()
{
    RegisterCommandRows({{CmCreateChecksums, CmCreateChecksums, &CreateCommand},
                         {CmVerifyChecksums, CmVerifyChecksums, &VerifyCommand}});
}
