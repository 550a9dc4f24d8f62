#include "foundation/enginequestions.h"

#include "foundation/extmsg.h"
#include "foundation/inputdlg.h"
#include "platform/host/globalreset.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

// The choice box's answers: its buttons count from 101; Escape and the close box give 2.
constexpr WORD kFirstChoice = 101;
constexpr const char* kOverwriteButtons =
    "&Overwrite;Overwrite &all;&Skip\t&Cancel;Overwrite all ol&der;S&kip all";
constexpr const char* kErrorButtons = "&Retry;&Skip;S&kip all;&Abort";

DialogQuestions& TheDialogs()
{
    static DialogQuestions dialogs;
    return dialogs;
}

EngineQuestions*& Current()
{
    static EngineQuestions* current = nullptr;
    return current;
}

const kvhost::GlobalReset kQuestionsResetRegistered(kvhost::ResetStage::Foundation,
                                                    [] { Current() = nullptr; });

// The existing file's time against the new one's: packed DOS date-times compare as numbers.
bool ExistingIsOlder(const OverwriteQuestion& q)
{
    return q.existingTime < q.newTime;
}

}  // namespace

// ---- the dialogs ----

// FIXME: the big overwrite box with both files' sizes and times comes with the overwrite
// questions of the file operations; until then the choice box asks with the target's name.
OverwriteAnswer DialogQuestions::AskOverwrite(const OverwriteQuestion& question)
{
    const std::string text = "The file\n" + question.target + "\nexists. Overwrite it?";
    const WORD r = ExtMessageBoxNoHelp(GetActiveWindow(), text.c_str(), "Korvane",
                                       kOverwriteButtons, MB_ICONWARNING);
    switch (r) {
    case kFirstChoice: return OverwriteAnswer::Overwrite;
    case kFirstChoice + 1: return OverwriteAnswer::OverwriteAll;
    case kFirstChoice + 2: return OverwriteAnswer::Skip;
    case kFirstChoice + 4: return OverwriteAnswer::OverwriteAllOlder;
    case kFirstChoice + 5: return OverwriteAnswer::SkipAll;
    default: return OverwriteAnswer::Cancel;
    }
}

ErrorAnswer DialogQuestions::AskOnError(const std::string& what, WORD error)
{
    const std::string text = what + "\n(error " + std::to_string(error) + ")";
    const WORD r = ExtMessageBoxNoHelp(GetActiveWindow(), text.c_str(), "Korvane", kErrorButtons,
                                       MB_ICONWARNING);
    switch (r) {
    case kFirstChoice: return ErrorAnswer::Retry;
    case kFirstChoice + 1: return ErrorAnswer::Skip;
    case kFirstChoice + 2: return ErrorAnswer::SkipAll;
    default: return ErrorAnswer::Abort;
    }
}

bool DialogQuestions::AskNextDisk(const NextDiskQuestion& question, std::string* path)
{
    if (path != nullptr)
        return InputLineDialogPlain(question.owner, question.caption.c_str(),
                                    question.prompt.c_str(), *path, MAX_PATH - 1) == 1;
    MessageBeep(0);
    return MessageBox(question.owner, question.prompt.c_str(), question.caption.c_str(),
                      MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}

bool DialogQuestions::AskPassword(const std::string& member, std::string& password)
{
    return InputLineDialogOpts(GetActiveWindow(), "Password", member.c_str(), password,
                               MAX_PATH - 1, false, true, false) == 1;
}

// The engines' percent messages drive the progress window; no question here.
bool DialogQuestions::ReportProgress(int)
{
    return false;
}

EngineQuestions& TheEngineQuestions()
{
    return Current() != nullptr ? *Current() : TheDialogs();
}

void SetEngineQuestions(EngineQuestions* questions)
{
    Current() = questions;
}

// ---- one run ----

EngineRun::EngineRun(EngineQuestions& questions) : questions_(questions) {}

OverwriteAnswer EngineRun::Overwrite(const OverwriteQuestion& question)
{
    OverwriteAnswer a = overwriteAll_ ? *overwriteAll_ : questions_.AskOverwrite(question);
    switch (a) {
    case OverwriteAnswer::OverwriteAll:
        overwriteAll_ = a;
        return OverwriteAnswer::Overwrite;
    case OverwriteAnswer::SkipAll:
        overwriteAll_ = a;
        return OverwriteAnswer::Skip;
    case OverwriteAnswer::OverwriteAllOlder:
        overwriteAll_ = a;
        return ExistingIsOlder(question) ? OverwriteAnswer::Overwrite : OverwriteAnswer::Skip;
    default: return a;
    }
}

ErrorAnswer EngineRun::OnError(const std::string& what, WORD error)
{
    if (skipAllErrors_)
        return ErrorAnswer::Skip;
    const ErrorAnswer a = questions_.AskOnError(what, error);
    if (a == ErrorAnswer::SkipAll) {
        skipAllErrors_ = true;
        return ErrorAnswer::Skip;
    }
    return a;
}

bool EngineRun::NextDisk(const NextDiskQuestion& question, std::string* path)
{
    return questions_.AskNextDisk(question, path);
}

bool EngineRun::Password(const std::string& member, std::string& password, bool again)
{
    if (password_ && !again) {
        password = *password_;
        return true;
    }
    if (!questions_.AskPassword(member, password))
        return false;
    password_ = password;
    return true;
}

bool EngineRun::Progress(int percent)
{
    return questions_.ReportProgress(percent);
}
