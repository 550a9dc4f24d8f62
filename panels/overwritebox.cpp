/*
 * Asks about existing and protected targets in dialogs, for callers that keep standing answers in
 * a flag word. AskOverwrite hands the renaming options to AskOverwriteThrough, answers skip-all
 * without a box, and writes a new skip-all or overwrite-older answer back into flags. The caller
 * must pass the same flag word for the next file for these to last.
 */
#include "panels/overwritebox.h"

#include <cstring>

#include "foundation/enginequestions.h"
#include "foundation/extmsg.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/programstart.h"
#include "foundation/startconfig.h"
#include "panels/filedialogs.h"
#include "panels/overwrite.h"
#include "panels/overwriteask.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

// A text without its "&" marks (a button caption as a window title).
std::string WithoutAmpersand(const char* text)
{
    std::string out;
    for (const char* p = text; *p != 0; ++p)
        if (*p != '&')
            out += *p;
    return out;
}

}  // namespace

int AskOverwrite(HWND owner, char* target, LPCSTR source, bool programsOnly, bool sourceGiven, bool targetGiven,
                 std::int64_t sourceSize, DWORD sourceTime, std::int64_t targetSize, DWORD targetTime,
                 bool allowRename, bool allowAppend, DWORD& flags)
{
    const bool wantVersion = VersionInOverwrite && !sourceGiven && !targetGiven && (flags & owSkipAll) == 0;
    // Only the renaming bits are passed on, so this run starts without overwrite-all and the call
    // below returns from a renaming branch before a question is asked.
    RunStart start = RunStartFromFlags(flags & (owRenameCopied | owRenameExisting));
    SilentProgress silent;
    EngineRun pre(silent, start);
    if (start.renameCopied || start.renameExisting)
        return AskOverwriteThrough(pre, target, source, programsOnly, allowRename, allowAppend) ==
                       OverwriteAnswer::Rename
                   ? oaRename
                   : oaCancel;
    const bool older = (flags & owOverwriteOlder) != 0;
    OverwriteQuestion q = DescribeOverwrite(target, source, programsOnly,
                                            wantVersion && (!older || IsProgramFile(source)));
    // Values the caller gives replace the looked-up ones, both in the box and in the comparison by
    // NewIsNewer.
    if (sourceGiven) {
        q.newSize = static_cast<std::uint64_t>(sourceSize);
        q.newTime = sourceTime;
    }
    if (targetGiven) {
        q.existingSize = static_cast<std::uint64_t>(targetSize);
        q.existingTime = targetTime;
    }
    q.allowRename = allowRename;
    q.allowAppend = allowAppend;
    if (flags & owSkipAll)
        return oaSkip;
    // A standing overwrite-older takes the place of the box but not of the decision: NewIsNewer
    // still picks overwrite or skip for this file.
    int answer = older ? oaOverwriteOlder : ShowOverwriteBox(owner, q);
    if (answer == oaRename && !AskRenameTarget(owner, target, true))
        answer = oaCancel;
    if (answer == oaOverwriteOlder) {
        flags |= owOverwriteOlder;
        return NewIsNewer(q) ? oaOverwrite : oaSkip;
    }
    if (answer == oaSkipAll) {
        flags |= owSkipAll;
        return oaSkip;
    }
    return answer;
}

// Returns the message box's result unchanged and remembers nothing, so an answer meant for all
// files is the caller's to keep.
int AskOverwriteProtected(HWND owner, LPCSTR target, bool hiddenOrSystem)
{
    char text[1024] = "";
    FormatWithShortPath(text, LangStr(hiddenOrSystem ? 83 : 82), target);
    MessageBeep(MB_ICONEXCLAMATION);
    return ExtMessageBoxNoHelp(owner, text, kApplicationTitle, LangStr(5), 0);
}

bool AskRenameTarget(HWND owner, char* target, bool owned)
{
    const std::string whole(target);
    const size_t slash = whole.find_last_of('\\');
    std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (name.size() > 259)
        name.resize(259);
    const std::string caption = WithoutAmpersand(LangStr(1308));
    // Not owned by the asking window: the main window's last active popup owns the dialog.
    if (!owned && MainFormHandle() != 0)
        owner = GetLastActivePopup(MainFormHandle());
    if (InputLineDialogPlain(owner, caption.c_str(), LangStr(1182), name, 259) != 1)
        return false;
    // The old full path goes in with the typed name. An empty result counts as a cancelled dialog,
    // and target is left as it was.
    const std::string result = ResolveNewTargetName(whole, name);
    if (result.empty())
        return false;
    std::memcpy(target, result.c_str(), result.size() + 1);
    return true;
}

// Puts the skip-all caption, the last entry of one button list, before the last button of another:
// A;B;C with caption S gives A;B, a tab, S, then ;C. If the second list has no semicolon, the
// caption goes at its end.
std::string AddSkipAllButton()
{
    const std::string all = LangStr(13);
    const size_t cut = all.find_last_of(';');
    const std::string skipAll = cut == std::string::npos ? std::string("Skip all") : all.substr(cut + 1);
    std::string buttons = LangStr(1131);
    const size_t last = buttons.find_last_of(';');
    if (last == std::string::npos)
        return buttons + "\t" + skipAll;
    return buttons.substr(0, last) + "\t" + skipAll + buttons.substr(last);
}
