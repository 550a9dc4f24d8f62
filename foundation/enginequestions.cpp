/*
 * Puts the questions of a file operation to the user and turns the answers into decisions. An
 * EngineRun accompanies one operation: it replies from the "all" choices, skipped errors and
 * password it remembers, and otherwise asks an EngineQuestions object. TheEngineQuestions picks
 * that object: the override if one is set, else the installed dialogs, else the plain
 * DialogQuestions, which maps button numbers of message and choice boxes to answers. Message
 * texts, version comparison and the working out of renamed targets are free functions, so
 * different answerers can share them.
 */
#include "foundation/enginequestions.h"

#include <cstdio>

#include "foundation/datetime.h"
#include "foundation/extmsg.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/windowprogress.h"
#include "platform/host/globalreset.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

namespace {

// The choice box's answers: its buttons count from 101; Escape and the close box give 2.
constexpr WORD kFirstChoice = 101;

// Like the two pointers below, a static inside a function: it is created on first use and so does
// not depend on the order in which units are initialized.
DialogQuestions& TheDialogQuestions()
{
    static DialogQuestions dialogs;
    return dialogs;
}

// Returns the pointer itself by reference, so that SetEngineQuestions and the reset can assign
// through it.
EngineQuestions*& Override()
{
    static EngineQuestions* current = nullptr;
    return current;
}

EngineQuestions*& Dialogs()
{
    static EngineQuestions* dialogs = nullptr;
    return dialogs;
}

// A test's answerer never outlives its test; the dialogs installed at start stay.
const kvhost::GlobalReset kQuestionsResetRegistered(kvhost::ResetStage::Foundation,
                                                    [] { Override() = nullptr; });

std::string WithPath(WORD textNumber, const std::string& path)
{
    char text[1024] = "";
    FormatWithShortPath(text, LangStr(textNumber), path.c_str());
    return text;
}

// A button caption as a box's title: without its accelerator mark.
std::string CaptionOf(WORD textNumber)
{
    char caption[MAX_PATH] = "";
    // Copied first because RemoveAmpersand edits in place and the language text must stay as it
    // is. A caption "&Rename" becomes "Rename".
    std::snprintf(caption, sizeof caption, "%s", LangStr(textNumber));
    RemoveAmpersand(caption);
    return caption;
}

// The protected-file box: the text, after a warning beep when asked, with the buttons of text
// buttonsNumber; the box's own answer (101.., 2 closed).
int ProtectedBox(HWND owner, const std::string& text, WORD buttonsNumber, bool beep)
{
    if (beep)
        MessageBeep(MB_ICONEXCLAMATION);
    return ExtMessageBoxNoHelp(owner, text.c_str(), kApplicationTitle, LangStr(buttonsNumber), 0);
}

// The result serves both as a MessageBox style and as the MessageBeep sound. NoticeIcon::None
// gives 0, a box without an icon and the default beep.
UINT IconStyle(NoticeIcon icon)
{
    switch (icon) {
    case NoticeIcon::Information: return MB_ICONASTERISK;
    case NoticeIcon::Warning: return MB_ICONEXCLAMATION;
    case NoticeIcon::Error: return MB_ICONHAND;
    case NoticeIcon::Question: return MB_ICONQUESTION;
    case NoticeIcon::None: break;
    }
    return 0;
}

}  // namespace

// ---- texts shared by every answerer ----

Notice MakeNotice(StandardNotice which)
{
    switch (which) {
    case StandardNotice::UserAbort: return {LangStr(14), {}, NoticeIcon::Warning, true};
    case StandardNotice::CopyOntoSelf: return {LangStr(57), {}, NoticeIcon::Information, true};
    }
    // A value outside the enumeration gives an empty notice, for which Report opens no box.
    return {};
}

// Versions count only when both files have one. A higher source version settles the matter, for
// example 0x00010002 (1.2) over 0x00010001 (1.1); the low part is compared when the high parts are
// equal. In the remaining cases the file times decide, and equal times do not count as newer.
bool IsSourceNewer(DWORD sourceVersionMS, DWORD sourceVersionLS, DWORD targetVersionMS, DWORD targetVersionLS,
                   DWORD sourceTime, DWORD targetTime)
{
    if (sourceVersionMS != 0 && targetVersionMS != 0) {
        if (sourceVersionMS > targetVersionMS)
            return true;
        if (sourceVersionMS == targetVersionMS && sourceVersionLS > targetVersionLS)
            return true;
    }
    return CompareFileTimesCfg(HIWORD(sourceTime), LOWORD(sourceTime), HIWORD(targetTime), LOWORD(targetTime)) > 0;
}

// The new file takes the part of the source and the existing one that of the target.
bool NewIsNewer(const OverwriteQuestion& q)
{
    return IsSourceNewer(q.newVersionMS, q.newVersionLS, q.existingVersionMS, q.existingVersionLS, q.newTime,
                         q.existingTime);
}

std::string ErrorQuestionText(const ErrorQuestion& q)
{
    switch (q.problem) {
    case FileProblem::CannotRead: return WithPath(64, q.path);
    case FileProblem::CannotWrite: return WithPath(65, q.path);
    case FileProblem::DiskFull: return LangStr(66);
    case FileProblem::NotFound: return WithPath(54, q.path);
    case FileProblem::CannotDelete: return WithPath(55, q.path);
    case FileProblem::AccessDenied: return WithPath(0, q.path);
    case FileProblem::DirectoryNotDeleted: return WithPath(56, q.path);
    case FileProblem::CannotMakeDirectory: return WithPath(48, q.path);
    case FileProblem::Other: break;
    }
    // The caller's own text is used, with the code added when there is one: "Cannot open" with
    // code 5 becomes "Cannot open", a line break and "(error 5)".
    return q.code == 0 ? q.text : q.text + "\n(error " + std::to_string(q.code) + ")";
}

// ---- the plain dialogs ----

// The choice box with the target's name; the big box with both files' details is the file
// operations' own (installed with the program's dialogs).
OverwriteAnswer DialogQuestions::AskOverwrite(const OverwriteQuestion& question)
{
    const std::string text = std::string(LangStr(21)) + question.target + "\r\r" + LangStr(22) +
                             question.source + "?";
    std::string buttons = LangStr(13);
    if (question.allowRename)
        buttons += std::string("\t") + LangStr(1308);
    if (question.allowAppend)
        buttons += std::string(";") + LangStr(1309);
    const WORD r = ExtMessageBoxNoHelp(Owner(), text.c_str(), kApplicationTitle, buttons.c_str(),
                                       EXTMSG_LEFTALIGN);
    // Button numbers 101 to 108 are accepted; Escape or the close box gives 2 and cancels.
    if (r < kFirstChoice || r > kFirstChoice + 7)
        return OverwriteAnswer::Cancel;
    // The button's position is the enumeration value, 101 giving 0 and 103 giving 2, so the values
    // of OverwriteAnswer must keep the order of the buttons.
    return static_cast<OverwriteAnswer>(r - kFirstChoice);
}

ProtectedAnswer DialogQuestions::AskProtected(const ProtectedQuestion& q)
{
    int r = 0;
    if (!q.deleting) {
        r = AskOverwriteProtected(Owner(), q.path.c_str(), q.hiddenOrSystem);
    } else if (q.directory) {
        char buffer[800];
        std::snprintf(buffer, sizeof buffer, LangStr(11), q.path.c_str());
        r = ProtectedBox(Owner(), buffer, 4, false);
    } else {
        r = ProtectedBox(Owner(), WithPath(q.hiddenOrSystem ? 81 : 80, q.path), 4, true);
    }
    // The overwrite box and both delete boxes end here, so button texts 4 and 5 must both offer
    // yes, all and skip as their first three choices. Anything else, including a closed box,
    // cancels.
    switch (r) {
    case kFirstChoice: return ProtectedAnswer::Yes;
    case kFirstChoice + 1: return ProtectedAnswer::All;
    case kFirstChoice + 2: return ProtectedAnswer::Skip;
    default: return ProtectedAnswer::Cancel;
    }
}

ErrorAnswer DialogQuestions::AskError(const ErrorQuestion& q)
{
    const std::string text = ErrorQuestionText(q);
    const std::string caption = q.caption.empty() ? std::string(kApplicationTitle) : q.caption;
    if (q.beep)
        MessageBeep(MB_ICONEXCLAMATION);
    // The three choices made of standard buttons are answered by a system message box and return
    // early. The others build a button list for the choice box.
    if (q.choices == ErrorChoices::RetryCancel)
        return MessageBox(Owner(), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_RETRYCANCEL) == IDRETRY
                   ? ErrorAnswer::Retry
                   : ErrorAnswer::Abort;
    if (q.choices == ErrorChoices::OkCancel) {
        return MessageBox(Owner(), text.c_str(), caption.c_str(),
                          MB_ICONEXCLAMATION | MB_OKCANCEL | (q.cancelIsDefault ? MB_DEFBUTTON2 : 0)) == IDOK
                   ? ErrorAnswer::Skip
                   : ErrorAnswer::Abort;
    }
    if (q.choices == ErrorChoices::YesNoCancel) {
        const std::string caption = q.caption.empty() ? std::string(kApplicationTitle) : q.caption;
        const int r = MessageBox(Owner(), text.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        // Yes comes back as Skip and No as Retry, so a caller that offers these buttons has to
        // read the answers in that sense.
        return r == IDYES ? ErrorAnswer::Skip : r == IDNO ? ErrorAnswer::Retry : ErrorAnswer::Abort;
    }
    std::string buttons;
    // The order of the captions fixes the button numbers that the second switch decodes, so a
    // change here needs the same change there.
    switch (q.choices) {
    case ErrorChoices::SkipRetryAbort: buttons = LangStr(1131); break;
    case ErrorChoices::SkipRetrySkipAllAbort: AddSkipAllButton(buttons); break;
    case ErrorChoices::SkipCancel: buttons = LangStr(15); break;
    case ErrorChoices::SkipCancelRename: buttons = std::string(LangStr(15)) + ";" + LangStr(1308); break;
    case ErrorChoices::SkipRetryAbortRename: buttons = std::string(LangStr(1131)) + ";" + LangStr(1308); break;
    // Retry stands first in this list, unlike the others, so its position 0 means Retry and not
    // Skip.
    case ErrorChoices::RetrySkipSkipAllAbort: buttons = "&Retry;&Skip;S&kip all;&Abort"; break;
    case ErrorChoices::RetryCancel:
    case ErrorChoices::OkCancel:
    case ErrorChoices::YesNoCancel: break;
    }
    MessageBeep(MB_ICONEXCLAMATION);
    const WORD r = ExtMessageBoxNoHelp(Owner(), text.c_str(), caption.c_str(), buttons.c_str(),
                                       q.choices == ErrorChoices::RetrySkipSkipAllAbort ? MB_ICONWARNING : 0);
    // Counts the buttons from zero. A closed box gives 2 - 101 = -99, which matches no button and
    // so ends as Abort.
    const int n = r - kFirstChoice;
    switch (q.choices) {
    case ErrorChoices::SkipRetryAbort:
        return n == 0 ? ErrorAnswer::Skip : n == 1 ? ErrorAnswer::Retry : ErrorAnswer::Abort;
    case ErrorChoices::SkipRetrySkipAllAbort:
        return n == 0 ? ErrorAnswer::Skip : n == 1 ? ErrorAnswer::Retry : n == 2 ? ErrorAnswer::SkipAll : ErrorAnswer::Abort;
    case ErrorChoices::SkipCancel: return n == 0 ? ErrorAnswer::Skip : ErrorAnswer::Abort;
    case ErrorChoices::SkipCancelRename:
        return n == 0 ? ErrorAnswer::Skip : n == 2 ? ErrorAnswer::Rename : ErrorAnswer::Abort;
    case ErrorChoices::SkipRetryAbortRename:
        // Position 2 is the abort button and falls through to the last alternative; the rename
        // button added behind it is position 3.
        return n == 0 ? ErrorAnswer::Skip : n == 1 ? ErrorAnswer::Retry : n == 3 ? ErrorAnswer::Rename : ErrorAnswer::Abort;
    case ErrorChoices::RetrySkipSkipAllAbort:
        return n == 0 ? ErrorAnswer::Retry : n == 1 ? ErrorAnswer::Skip : n == 2 ? ErrorAnswer::SkipAll : ErrorAnswer::Abort;
    case ErrorChoices::RetryCancel:
    case ErrorChoices::OkCancel:
    case ErrorChoices::YesNoCancel: break;
    }
    return ErrorAnswer::Abort;
}

SpaceAnswer DialogQuestions::AskSpace(const SpaceQuestion&)
{
    MessageBeep(MB_ICONQUESTION);
    const WORD r = ExtMessageBoxNoHelp(Owner(), LangStr(1141), kApplicationTitle, LangStr(1310), 0);
    // The first button continues and the third skips. The second button and a closed box both
    // stop.
    return r == kFirstChoice ? SpaceAnswer::Continue : r == kFirstChoice + 2 ? SpaceAnswer::Skip : SpaceAnswer::Stop;
}

bool DialogQuestions::AskNextDisk(const NextDiskQuestion& question, std::string* path)
{
    const HWND owner = question.owner != 0 ? question.owner : Owner();
    // With a path the user may edit where the next disk is found, and the string is changed in
    // place. Without one the box merely waits for OK or Cancel.
    if (path != nullptr)
        return InputLineDialogPlain(owner, question.caption.c_str(), question.prompt.c_str(), *path,
                                    MAX_PATH - 1) == 1;
    MessageBeep(0);
    return MessageBox(owner, question.prompt.c_str(), question.caption.c_str(), MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}

bool DialogQuestions::AskPassword(const std::string& member, std::string& password)
{
    // The second of the three flags is the one AskText fills from its masked field, so the
    // password is not shown while it is typed.
    return InputLineDialogOpts(Owner(), "Password", member.c_str(), password, MAX_PATH - 1, false, true,
                               false) == 1;
}

bool DialogQuestions::AskNewName(const NewNameQuestion& q, std::string& name)
{
    const std::string caption = q.caption.empty() ? CaptionOf(1308) : q.caption;
    // The limit of 259 characters is the same one that ResolveNewTargetName applies to the
    // complete path.
    return InputLineDialogPlain(q.owner != 0 ? q.owner : Owner(), caption.c_str(), LangStr(1182), name, 259) == 1;
}

bool DialogQuestions::AskStop()
{
    MessageBeep(MB_ICONEXCLAMATION);
    // Everything but Cancel stops. That includes the 0 MessageBox returns when it cannot open, so
    // a failed box ends the operation instead of letting it run on.
    return MessageBox(Owner(), LangStr(14), kApplicationTitle, MB_ICONHAND | MB_OKCANCEL) != IDCANCEL;
}

void DialogQuestions::Report(const Notice& n)
{
    const UINT icon = IconStyle(n.icon);
    if (n.beep)
        MessageBeep(icon);
    // The beep comes before this test, so a notice without text can be used for its sound alone.
    if (n.text.empty())
        return;
    MessageBox(Owner(), n.text.c_str(), n.caption.empty() ? kApplicationTitle : n.caption.c_str(), icon);
}

int DialogQuestions::AskChoice(const ChoiceQuestion& q)
{
    if (q.beep)
        MessageBeep(MB_ICONEXCLAMATION);
    const WORD r = ExtMessageBoxNoHelp(Owner(), q.text.c_str(), q.caption.empty() ? kApplicationTitle : q.caption.c_str(),
                                       q.buttons.c_str(), EXTMSG_LEFTALIGN);
    // Gives the position of the button from zero: 101 becomes 0 and 132 becomes 31. A closed box
    // or any other number gives -1.
    return r >= kFirstChoice && r < kFirstChoice + 32 ? r - kFirstChoice : -1;
}

bool DialogQuestions::AskText(const TextQuestion& q, std::string& text)
{
    if (q.beep)
        MessageBeep(0);
    const char* caption = q.caption.empty() ? kApplicationTitle : q.caption.c_str();
    // The box with the folder tree takes no masking flag, so q.masked has no effect on this path.
    if (q.folderTree)
        return InputLineDialogTree(Owner(), caption, q.prompt.c_str(), text, q.maxLength) == 1;
    return InputLineDialogOpts(Owner(), caption, q.prompt.c_str(), text, q.maxLength, false, q.masked, false) == 1;
}

bool DialogQuestions::AskYesNo(const Notice& n)
{
    const UINT icon = IconStyle(n.icon);
    if (n.beep)
        MessageBeep(icon);
    return MessageBox(Owner(), n.text.c_str(), n.caption.empty() ? kApplicationTitle : n.caption.c_str(),
                      icon | MB_YESNO | (n.defaultNo ? MB_DEFBUTTON2 : 0)) == IDYES;
}

// The answer of an answerer without windows: a progress object tied to no window, so the caller
// gets something to report to and need not test for null.
std::unique_ptr<EngineProgress> EngineQuestions::ShowBusy(HWND owner, const std::string& text)
{
    (void)owner;
    (void)text;
    return std::make_unique<WindowProgress>(0);
}

namespace {

// The busy window as the progress of the step: closed when the step ends.
class BusyProgress : public WindowProgress {
public:
    BusyProgress(HWND owner, const std::string& text)
    {
        // No busy window is opened without an owner, or while a progress window is already on the
        // screen.
        if (owner != 0 && !IsProgressWindowOpen())
            SetWindow(OpenBusyWindow(owner, kvwin::ApplicationTitle().c_str(), text.c_str()));
    }
    // The window lives as long as the object, so it is closed however the step ends, by a return
    // or by an exception.
    ~BusyProgress() override
    {
        HWND handle = Window();
        if (handle != 0)
            CloseProgressWindow(handle);
    }
    // A copy would close the same window a second time.
    BusyProgress(const BusyProgress&) = delete;
    BusyProgress& operator=(const BusyProgress&) = delete;
};

}  // namespace

std::unique_ptr<EngineProgress> DialogQuestions::ShowBusy(HWND owner, const std::string& text)
{
    return std::make_unique<BusyProgress>(owner, text);
}

HWND DialogQuestions::Owner() const
{
    // Looked up anew for each question, so a box opens over whatever window is active at that
    // moment. With no active window the box has no owner.
    return GetActiveWindow();
}

// ---- which answerer ----

EngineQuestions& TheEngineQuestions()
{
    if (Override() != nullptr)
        return *Override();
    return Dialogs() != nullptr ? *Dialogs() : TheDialogQuestions();
}

// Keeps the bare pointer without taking ownership: the object must live until another one is set.
// Null takes the override away again.
void SetEngineQuestions(EngineQuestions* questions)
{
    Override() = questions;
}

void SetDialogQuestions(EngineQuestions* dialogs)
{
    Dialogs() = dialogs;
}

RunStart RunStartFromConfirmations()
{
    const auto read = [](const char* key) {
        // A missing key reads as 1, meaning that the user is asked. The fields of RunStart say the
        // opposite, so the value is negated below: OverwriteFiles=0 sets overwriteAll.
        return GetPrivateProfileInt("Confirmation", key, 1, SettingsFilePath) != 0;
    };
    RunStart s;
    s.readOnlyNoAsk = !read("OverwriteReadonly");
    s.hidSysNoAsk = !read("OverwriteHidSys");
    s.overwriteAll = !read("OverwriteFiles");
    return s;
}

// ---- the overwrite questions' boxes ----

void AddSkipAllButton(std::string& buttons)
{
    const std::string all = LangStr(13);
    const size_t cut = all.find_last_of(';');
    // The "skip all" caption is taken from the last button of the overwrite box, with a fixed
    // English text when that list has no semicolon.
    const std::string skipAll = cut == std::string::npos ? std::string("Skip all") : all.substr(cut + 1);
    buttons = LangStr(1131);
    const size_t last = buttons.find_last_of(';');
    if (last == std::string::npos)
        buttons += "\t" + skipAll;
    else
        buttons.insert(last, "\t" + skipAll);
}

int AskOverwriteProtected(HWND owner, LPCSTR target, bool hiddenOrSystem)
{
    // Returns the raw button number, which AskProtected translates in the same way as those of the
    // delete boxes.
    return ProtectedBox(owner, WithPath(hiddenOrSystem ? 83 : 82, target), 5, true);
}

// Offers the last part of the target as the name to edit. The target is replaced only when the
// user confirms and the resulting path fits; otherwise it stays as it was and the result is false.
bool AskRenameTarget(EngineQuestions& questions, HWND owner, std::string& target, bool owned)
{
    const size_t slash = target.find_last_of('\\');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > 259)
        name.resize(259);
    NewNameQuestion question;
    question.current = name;
    // Not owned by the asking window: the main window's last active popup owns the input line.
    question.owner = owned || MainFormHandle() == 0 ? owner : GetLastActivePopup(MainFormHandle());
    if (!questions.AskNewName(question, name))
        return false;
    std::string resolved = ResolveNewTargetName(target, name);
    if (resolved.empty())
        return false;
    target = std::move(resolved);
    return true;
}

// Combines what was typed with the old path. For C:\a\b.txt, the input c.txt gives C:\a\c.txt,
// \d\c.txt gives C:\d\c.txt, and D:\c.txt is taken as it stands, like a name that starts with two
// backslashes.
std::string ResolveNewTargetName(const std::string& whole, const std::string& name)
{
    const size_t slash = whole.find_last_of('\\');
    std::string result;
    if (name.find(':') != std::string::npos || name.rfind("\\\\", 0) == 0) {
        result = name;
    } else if (!name.empty() && name[0] == '\\' && whole.size() >= 2 && whole[1] == ':') {
        result = whole.substr(0, 2) + name;
    } else if (!name.empty() && name[0] == '\\' && whole.rfind("\\\\", 0) == 0) {
        // \\server\share + the typed path
        size_t p = whole.find('\\', 2);
        // The first search finds the end of the server name, this one the end of the share. For
        // \\srv\share\a they stop at 5 and 11, so \\srv\share is kept. A path that ends earlier is
        // kept whole.
        p = p == std::string::npos ? whole.size() : whole.find('\\', p + 1);
        result = whole.substr(0, p == std::string::npos ? whole.size() : p) + name;
    } else {
        result = (slash == std::string::npos ? std::string() : whole.substr(0, slash + 1)) + name;
    }
    // A name that does not fit is refused, never cut.
    if (result.size() > 259)
        return {};
    return result;
}

// ---- one run ----

EngineRun::EngineRun(EngineQuestions& questions, RunStart start) : questions_(questions), start_(start)
{
    // Storing the answer in advance makes Overwrite treat the first file as if the user had
    // already chosen "overwrite all".
    if (start_.overwriteAll)
        overwriteAll_ = OverwriteAnswer::OverwriteAll;
    // Index 0 holds the confirmations for overwriting and index 1 those for deleting. The start
    // options apply to both, while a later "all" answer applies to one of them.
    readOnlyConfirmed_[0] = readOnlyConfirmed_[1] = start_.readOnlyNoAsk;
    hidSysConfirmed_[0] = hidSysConfirmed_[1] = start_.hidSysNoAsk;
}

EngineRun::EngineRun(EngineProgress& progress, RunStart start, EngineQuestions& questions)
    : EngineRun(questions, start)
{
    // Only the address is kept, so the progress object must outlive the run.
    progress_ = &progress;
}

bool EngineRun::OverwritingAll() const
{
    return overwriteAll_ == OverwriteAnswer::OverwriteAll;
}

OverwriteAnswer EngineRun::Overwrite(const OverwriteQuestion& question, std::string* newTarget)
{
    // A remembered answer takes the place of the question but passes through the same switch, so
    // "all older" is still decided file by file.
    const OverwriteAnswer a = overwriteAll_ ? *overwriteAll_ : questions_.AskOverwrite(question);
    switch (a) {
    case OverwriteAnswer::OverwriteAll:
        overwriteAll_ = a;
        return OverwriteAnswer::Overwrite;
    case OverwriteAnswer::SkipAll:
        overwriteAll_ = a;
        return OverwriteAnswer::Skip;
    case OverwriteAnswer::OverwriteAllOlder:
        overwriteAll_ = a;
        // The choice is remembered, not its outcome: the next file is compared by its own version
        // and time.
        return NewIsNewer(question) ? OverwriteAnswer::Overwrite : OverwriteAnswer::Skip;
    case OverwriteAnswer::Rename: {
        // An answerer may return a choice the question did not offer; it is then treated as
        // Cancel. Append is handled in the same way below.
        if (!question.allowRename)
            return OverwriteAnswer::Cancel;
        const std::string renamed = NewTargetName(question.target);
        // A dismissed name box or a path that is too long cancels, so the file is not written
        // under its old name.
        if (renamed.empty())
            return OverwriteAnswer::Cancel;
        if (newTarget != nullptr)
            *newTarget = renamed;
        return a;
    }
    case OverwriteAnswer::Append: return question.allowAppend ? a : OverwriteAnswer::Cancel;
    default: return a;
    }
}

bool EngineRun::ProtectedConfirmed(bool readOnly, bool hiddenOrSystem, bool deleting) const
{
    const int k = deleting ? 1 : 0;
    // Each attribute the file has needs its own confirmation. A hidden read-only file still leads
    // to a question when only read-only files were confirmed, and a file with neither attribute
    // needs none.
    return (!readOnly || readOnlyConfirmed_[k]) && (!hiddenOrSystem || hidSysConfirmed_[k]);
}

ProtectedAnswer EngineRun::Protected(const std::string& path, bool readOnly, bool hiddenOrSystem, bool deleting)
{
    if (ProtectedConfirmed(readOnly, hiddenOrSystem, deleting))
        return ProtectedAnswer::Yes;
    const ProtectedAnswer a = questions_.AskProtected({path, hiddenOrSystem, deleting});
    // Yes, Skip and Cancel hold for this file alone and are not remembered.
    if (a != ProtectedAnswer::All)
        return a;
    // "All" for a hidden or system file holds for hidden and system files, and for read-only
    // ones when this one was read-only too.
    const int k = deleting ? 1 : 0;
    if (hiddenOrSystem) {
        hidSysConfirmed_[k] = true;
        if (readOnly)
            readOnlyConfirmed_[k] = true;
    } else {
        readOnlyConfirmed_[k] = true;
    }
    return ProtectedAnswer::Yes;
}

ProtectedAnswer EngineRun::DeleteDirectory(const std::string& path)
{
    // Separate from the file confirmations: an "all" given for read-only or hidden files does not
    // cover directories, nor the other way round.
    if (start_.deleteDirsNoAsk || deleteDirsAll_)
        return ProtectedAnswer::Yes;
    ProtectedQuestion q;
    q.path = path;
    q.deleting = true;
    q.directory = true;
    const ProtectedAnswer a = questions_.AskProtected(q);
    if (a != ProtectedAnswer::All)
        return a;
    deleteDirsAll_ = true;
    return ProtectedAnswer::Yes;
}

ErrorAnswer EngineRun::Error(const ErrorQuestion& question)
{
    const bool hasSkipAll = question.choices == ErrorChoices::SkipRetrySkipAllAbort ||
                            question.choices == ErrorChoices::RetrySkipSkipAllAbort;
    // An earlier "skip all" answers only those questions that offer the button. Others, such as a
    // plain retry or cancel, are still put to the user.
    if (skipAllErrors_ && hasSkipAll)
        return ErrorAnswer::Skip;
    const ErrorAnswer a = questions_.AskError(question);
    // The caller gets Skip, so it need not know about the remembered state.
    if (a == ErrorAnswer::SkipAll) {
        skipAllErrors_ = true;
        return ErrorAnswer::Skip;
    }
    return a;
}

// Wraps a bare text and error code into a question that offers "skip all", so such errors share
// the same remembered answer as those passed to Error directly.
ErrorAnswer EngineRun::OnError(const std::string& what, WORD error)
{
    ErrorQuestion q;
    q.problem = FileProblem::Other;
    q.text = what;
    q.code = error;
    q.choices = ErrorChoices::RetrySkipSkipAllAbort;
    return Error(q);
}

SpaceAnswer EngineRun::Space(const SpaceQuestion& question)
{
    return questions_.AskSpace(question);
}

bool EngineRun::NextDisk(const NextDiskQuestion& question, std::string* path)
{
    return questions_.AskNextDisk(question, path);
}

bool EngineRun::Password(const std::string& member, std::string& password, bool again)
{
    // The remembered password is handed out without asking, unless again is set, as when it did
    // not fit. A new answer then replaces it, while a cancelled box leaves the old one stored.
    if (password_ && !again) {
        password = *password_;
        return true;
    }
    if (!questions_.AskPassword(member, password))
        return false;
    password_ = password;
    return true;
}

std::string EngineRun::NewTargetName(const std::string& target)
{
    std::string renamed = target;
    // Works on a copy and returns an empty string when no usable name came back. The owner 0
    // leaves the choice of the window to the answerer.
    return AskRenameTarget(questions_, 0, renamed, true) ? renamed : std::string();
}

bool EngineRun::NewName(const NewNameQuestion& question, std::string& name)
{
    return questions_.AskNewName(question, name);
}

bool EngineRun::StopRequested()
{
    if (!progress_->Cancelled())
        return false;
    if (questions_.AskStop())
        return true;
    // The user chose to go on. Without clearing the flag the next call would ask the same question
    // again.
    progress_->ClearCancel();
    return false;
}

void EngineRun::Report(const Notice& notice)
{
    questions_.Report(notice);
}

bool EngineRun::Progress(int percent)
{
    progress_->ShowPercent(percent, false);
    // Returns the raw cancel flag without asking; the confirmation is left to StopRequested.
    return progress_->Cancelled();
}
