/*
 * Connects the menu commands for splitting, combining, encoding and decoding with the classes that
 * do the work. Each command takes the file under the cursor of the active panel, asks for a target
 * folder and settings, fills a tool object and executes it under a progress display. Afterwards it
 * has the panels reread and turns the result code into a message. The tools report through a
 * status callback that refers to the progress object, so a tool may execute only while that object
 * exists. The encode settings are the only state kept here between commands.
 */
#include "tools/filetoolcmds.h"

#include <cstdio>
#include <cstring>

#include "foundation/enginequestions.h"
#include "foundation/general.h"
#include "platform/host/hostdrive.h"
#include "foundation/commandrows.h"
#include "foundation/commands.h"
#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/programstart.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "platform/host/globalreset.h"
#include "tools/encodebox.h"
#include "tools/splitbox.h"
#include "tools/toolpaths.h"
#include "tools/toolprogress.h"

// ---- helpers ----

namespace {

// The room for the target path that all four commands pass to their dialogs.
constexpr int TargetRoom = 259;
constexpr LONG CombineHelpContext = 520;
constexpr LONG DecodeHelpContext = 540;

// The encode settings the user chose last, kept for the program's run: one file, MIME.
struct EncodeChoice {
    std::int32_t linesPerFile = 2147483647;
    int index = 0;
};
EncodeChoice rememberedEncode;

void ResetEncodeChoice() { rememberedEncode = EncodeChoice{}; }
// Registers the reset at start-up, so that running the Subsystem reset stage brings the encode
// settings back to one file and MIME.
const kvhost::GlobalReset encodeChoiceReset(kvhost::ResetStage::Subsystem, &ResetEncodeChoice);

// The numbered text with its one %s replaced.
std::string Filled(WORD number, const std::string& value)
{
    std::string text = LangStr(number);
    // Only the first %s is replaced, and a text without one is returned unchanged. The value is
    // inserted as plain text, so a percent sign in a file name has no special effect.
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

std::string WithoutBackslash(std::string s)
{
    while (s.size() > 3 && s.back() == '\\')
        s.pop_back();
    return s;
}

// The entry under the cursor of the source panel: a file, not "..", not a folder.
const tfileitem* CursorFile(PanelSide side)
{
    tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    // The index can be negative or past the end, for instance in an empty list, so it is checked
    // before At is called. The result points to the panel's own entry, not to a copy.
    if (list == nullptr || index < 0 || index >= list->Count())
        return nullptr;
    const tfileitem* item = list->At(index);
    if (item == nullptr || (item->Attr & faDirectory) != 0 || item->Name == "..")
        return nullptr;
    return item;
}

// The default target: the other panel's folder (in a tree view the folder under its cursor), or
// the source's when the other is remote.
std::string DefaultTarget(PanelSide source)
{
    const PanelSide other = OtherSide(source);
    if (PanelIsRemote(other))
        return GetPanelDir(source);
    char target[MAX_PATH + 2] = {};
    // At most MAX_PATH - 1 characters are copied, so at least one character of room, for the
    // terminating zero, is left to pass on to AppendTreeSelection, which continues at the end of
    // the folder name.
    std::snprintf(target, MAX_PATH, "%s", GetPanelDir(other));
    const std::size_t used = std::strlen(target);
    AppendTreeSelection(other, target + used, static_cast<int>(MAX_PATH - used));
    return target;
}

// Steps 1 and 2 of every tool: a plain folder panel with a file under the cursor.
const tfileitem* ToolInput(HWND owner, PanelSide side)
{
    // Shows the matching message itself before it returns null, so the callers just return without
    // another box. The panel kind is tested first because the cursor entry matters only in a plain
    // folder.
    if (IsArchivePanel(side) || PanelIsRemote(side)) {
        MessageBox(owner, LangStr(1348), kApplicationTitle, MB_ICONEXCLAMATION);
        return nullptr;
    }
    const tfileitem* item = CursorFile(side);
    if (item == nullptr)
        MessageBox(owner, LangStr(51), kApplicationTitle, MB_ICONINFORMATION);
    return item;
}

// These four adapt the commands to the signature of the command table; they ignore its arguments
// and use the main window as owner.
void CombineCommand(TKORVANE&, WORD, LONG) { RunFileToolCombine(MainFormHandle()); }
void SplitCommand(TKORVANE&, WORD, LONG) { RunFileToolSplit(MainFormHandle()); }
void EncodeCommand(TKORVANE&, WORD, LONG) { RunFileToolEncode(MainFormHandle()); }
void DecodeCommand(TKORVANE&, WORD, LONG) { RunFileToolDecode(MainFormHandle()); }

} // namespace

// ---- messages ----

std::string CombineMessage(CombineResult result, const std::string& finalName, const std::string& inputName,
                           const std::string& target)
{
    switch (result) {
    case CombineResult::Done: return Filled(1280, finalName);
    case CombineResult::DoneNoDescriptor: return Filled(1279, finalName);
    case CombineResult::CannotOpenInput: return Filled(1269, inputName);
    case CombineResult::CannotCreateOutput: return LangStr(1270);
    case CombineResult::ReadError: return Filled(1271, inputName);
    case CombineResult::WriteError: return LangStr(1272);
    case CombineResult::InvalidTarget: return Filled(69, target);
    case CombineResult::Aborted: return LangStr(1282);
    case CombineResult::CrcDiffers: return LangStr(1283);
    case CombineResult::SizeDiffers: return LangStr(1284);
    }
    // Each case returns, so only a result that no case names gets this general text. The other
    // message functions end in the same way.
    return LangStr(1285);
}

std::string SplitMessage(SplitResult result, const std::string& inputPath, const std::string& target)
{
    switch (result) {
    case SplitResult::Done: return Filled(1268, inputPath);
    case SplitResult::CannotOpenInput: return Filled(1269, inputPath);
    case SplitResult::NoOutputPath: return LangStr(1270);
    case SplitResult::ReadError: return Filled(1271, inputPath);
    case SplitResult::WriteError: return LangStr(1272);
    case SplitResult::InvalidTarget: return Filled(69, target);
    case SplitResult::Aborted: return LangStr(1274);
    case SplitResult::TooManyParts: return LangStr(1275);
    case SplitResult::TargetNotErased: return LangStr(1276);
    }
    return LangStr(1277);
}

std::string EncodeMessage(EncodeResult result, const std::string& inputPath, const std::string& target)
{
    switch (result) {
    // The empty text tells RunFileToolEncode to show no box; unlike splitting and combining, a
    // successful encoding is not announced.
    case EncodeResult::Done: return {};
    case EncodeResult::CannotOpenInput: return Filled(1269, inputPath);
    case EncodeResult::CannotCreateOutput: return LangStr(1270);
    case EncodeResult::WriteError: return LangStr(1272);
    case EncodeResult::InvalidTarget: return Filled(69, target);
    case EncodeResult::Aborted: return LangStr(1302);
    }
    return LangStr(1303);
}

std::string DecodeMessage(DecodeResult result, const std::string& inputPath, const std::string& target)
{
    switch (result) {
    // Empty for the same purpose as in EncodeMessage: RunFileToolDecode stays silent on success.
    case DecodeResult::Done: return {};
    case DecodeResult::CannotOpenInput: return Filled(1269, inputPath);
    case DecodeResult::NoOutputPath: return LangStr(1270);
    case DecodeResult::WriteError: return LangStr(1272);
    case DecodeResult::InvalidTarget: return Filled(69, target);
    case DecodeResult::Aborted: return LangStr(1295);
    case DecodeResult::NothingDecoded: return LangStr(1296);
    case DecodeResult::ChecksumError: return LangStr(1297);
    case DecodeResult::PartMissing: return LangStr(1298);
    case DecodeResult::IllegalCharacters: return LangStr(1299);
    }
    return LangStr(1300);
}

// ---- panels ----

void RereadPanelsShowing(HWND owner, const std::string& directory)
{
    const std::string dir = WithoutBackslash(directory);
    WPARAM bits = 0;
    if (FsSamePath(WithoutBackslash(GetPanelDir(LeftPanel)).c_str(), dir.c_str()))
        bits |= 1;
    if (FsSamePath(WithoutBackslash(GetPanelDir(RightPanel)).c_str(), dir.c_str()))
        bits |= 2;
    // Bit value 1 stands for the left panel and 2 for the right, so 3 rereads both. SendMessage
    // returns only after the window has handled the message, so callers show their result box
    // after that.
    if (bits != 0)
        SendMessage(owner, WM_REREADPANELS, bits, 0);
}

// ---- commands ----

void RunFileToolSplit(HWND owner)
{
    // The active side is taken once, so the input, the default target and the source folder all
    // refer to the same panel.
    const PanelSide side = ActivePanel;
    const tfileitem* item = ToolInput(owner, side);
    if (item == nullptr)
        return;
    const std::string caption = LangStr(1265);
    std::string target = DefaultTarget(side);
    std::int64_t bytesPerFile = SplitNoLimit;
    bool erase = false;
    if (ShowSplitDialog(owner, Filled(1267, item->Name), caption, target, TargetRoom, bytesPerFile, erase) != 1)
        return;
    const std::string sourceDir = GetPanelDir(side);
    // An empty target or a single dot means the source folder. With the source C:\Data, a target
    // of parts becomes C:\Data\parts.
    if (target.empty() || target == ".")
        target = sourceDir;
    else if (!IsAbsolutePath(target.c_str()))
        target = tools::WithBackslash(sourceDir) + target;   // a relative target lies below the source

    TSplitFile split;
    split.InputName = EntryFullName(sourceDir, item->Name);
    split.OutputPath = target;
    split.BytesPerFile = bytesPerFile;
    // The wish to erase counts only for a removable drive. The test comes after the target has
    // been made absolute, because a relative path does not name its drive.
    split.WipeTarget = erase && FsPathDriveType(target.c_str()) == kvhost::kDriveRemovable;
    SplitResult result;
    {
        // The inner block ends the progress display before the result box opens. The callback
        // holds a reference to progress, so split must not execute again after this block.
        TProgressObj progress(owner, caption);
        split.OnStatusMessage = [&progress](ToolState state, const std::string& in, const std::string& out) {
            progress.SplitCombineStatus(static_cast<int>(state), in, out);
        };
        EngineRun run(progress, RunStart{});
        result = split.Execute(run);
    }
    RereadPanelsShowing(owner, split.OutputPath);
    MessageBeep(MB_ICONASTERISK);
    MessageBox(owner, SplitMessage(result, split.InputName, target).c_str(), caption.c_str(), MB_ICONINFORMATION);
}

void RunFileToolCombine(HWND owner)
{
    const PanelSide side = ActivePanel;
    const tfileitem* item = ToolInput(owner, side);
    if (item == nullptr)
        return;
    // Combining starts from a single file, the one under the cursor, so a selection of two or more
    // entries is refused instead of being partly ignored.
    if (PanelListSelCount(side) >= 2) {
        MessageBox(owner, LangStr(1304), LangStr(1266), MB_ICONEXCLAMATION);
        return;
    }
    const std::string caption = LangStr(1266);
    std::string target = DefaultTarget(side);
    const std::string prompt = Filled(1278, item->Name);
    if (InputLineDialogTreeHelp(owner, caption.c_str(), prompt.c_str(), target, TargetRoom, CombineHelpContext) != mrOk)
        return;
    if (target.empty())
        target = GetPanelDir(side);

    TCombineFile combine;
    combine.InputName = EntryFullName(GetPanelDir(side), item->Name);
    combine.OutputPath = target;
    CombineResult result;
    {
        TProgressObj progress(owner, caption);
        combine.OnStatusMessage = [&progress](ToolState state, const std::string& in, const std::string& out) {
            progress.SplitCombineStatus(static_cast<int>(state), in, out);
        };
        EngineRun run(progress, RunStart{});
        result = combine.Execute(run);
    }
    // Rereads both panels without comparing folders, unlike the other three commands.
    SendMessage(owner, WM_REREADPANELS, 3, 0);
    MessageBeep(MB_ICONASTERISK);
    MessageBox(owner, CombineMessage(result, combine.FinalName, combine.InputName, target).c_str(), caption.c_str(),
               MB_ICONINFORMATION);
}

void RunFileToolEncode(HWND owner)
{
    const PanelSide side = ActivePanel;
    const tfileitem* item = ToolInput(owner, side);
    if (item == nullptr)
        return;
    const std::string caption = LangStr(1292);
    std::string target = DefaultTarget(side);
    // Works on a copy, so cancelling the dialog leaves the remembered settings untouched; they are
    // stored only after OK.
    EncodeChoice choice = rememberedEncode;
    if (ShowEncodeDialog(owner, Filled(1301, item->Name), caption, target, TargetRoom, choice.linesPerFile,
                         choice.index) != 1)
        return;
    rememberedEncode = choice;
    const std::string sourceDir = GetPanelDir(side);
    if (target.empty())
        target = sourceDir;

    TEncode encode;
    encode.InputName = EntryFullName(sourceDir, item->Name);
    encode.OutputPath = target;
    encode.LinesPerFile = choice.linesPerFile;
    // The dialog's order differs from the enum, where UUE is 0 and MIME is 2, so the index cannot
    // simply be cast. Every index other than 1 and 2 means MIME.
    encode.EncodeType = choice.index == 1   ? TEncodeType::UuEncode
                        : choice.index == 2 ? TEncodeType::XxEncode
                                            : TEncodeType::MimeEncode;
    EncodeResult result;
    {
        TProgressObj progress(owner, caption);
        encode.OnStatusMessage = [&progress](int state, const std::string& name) { progress.EncodeStatus(state, name); };
        EngineRun run(progress, RunStart{});
        result = encode.Execute(run);
    }
    // Uses the path in the tool object, not target: when the user renames an output during the
    // run, Execute moves OutputPath to the folder of the new name, and that is the folder to
    // reread.
    RereadPanelsShowing(owner, encode.OutputPath);
    if (const std::string text = EncodeMessage(result, encode.InputName, target); !text.empty())
        MessageBox(owner, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
}

void RunFileToolDecode(HWND owner)
{
    const PanelSide side = ActivePanel;
    const tfileitem* item = ToolInput(owner, side);
    if (item == nullptr)
        return;
    const std::string caption = LangStr(1291);
    std::string target = DefaultTarget(side);
    const std::string prompt = Filled(1293, item->Name);
    if (InputLineDialogTreeHelp(owner, caption.c_str(), prompt.c_str(), target, TargetRoom, DecodeHelpContext) != mrOk)
        return;
    const std::string sourceDir = GetPanelDir(side);
    if (target.empty())
        target = sourceDir;

    TDecode decode;
    decode.InputName = EntryFullName(sourceDir, item->Name);
    decode.OutputPath = target;
    // Copied before the run, so the message names the file the user picked, whatever the tool
    // object holds afterwards.
    const std::string input = decode.InputName;
    DecodeResult result;
    {
        TProgressObj progress(owner, caption);
        decode.OnStatusMessage = [&progress](DecodeState state, const std::string& in, const std::string& out) {
            progress.DecodeStatus(static_cast<int>(state), in, out);
        };
        EngineRun run(progress, RunStart{});
        result = decode.Execute(run);
    }
    // Comes before the message, so the panels are already asked to show decoded files while an
    // error box is open.
    RereadPanelsShowing(owner, decode.OutputPath);
    if (const std::string text = DecodeMessage(result, input, target); !text.empty())
        MessageBox(owner, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
}

void InstallFileToolCommands()
{
    // Ties the four command numbers to the adapters above; it has to run before these commands can
    // reach their tools through the table.
    RegisterCommandRows({{CmSplitFile, CmSplitFile, &SplitCommand},
                         {CmCombineFiles, CmCombineFiles, &CombineCommand},
                         {CmEncodeFile, CmEncodeFile, &EncodeCommand},
                         {CmDecodeFile, CmDecodeFile, &DecodeCommand}});
}
