// How an engine (unpacking, copying, transfers, tools) asks the user and reports its progress:
// one interface for every question an engine has, so that the engines never open dialogs of
// their own, and a scripted run or a test answers them all in one place.
//
// An engine asks through an EngineRun, which keeps the answers that hold "for all" further
// files of that run; the questions themselves go to the current EngineQuestions (the dialogs,
// unless a test or a scripted run set its own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win16/wintypes.h"

// The answers to "the target exists". The "all" answers hold for the rest of the run.
enum class OverwriteAnswer : BYTE {
    Overwrite,
    OverwriteAll,
    Skip,
    Cancel,
    OverwriteAllOlder,  // overwrite when the existing file is older, else skip; for all files
    SkipAll,
};

// The answers to "this file failed" (read or write error, protected target).
enum class ErrorAnswer : BYTE { Retry, Skip, SkipAll, Abort };

struct OverwriteQuestion {
    std::string target;  // the existing file (Windows path)
    std::string source;  // what would replace it (a file or an archive member)
    std::uint64_t existingSize = 0, newSize = 0;
    DWORD existingTime = 0, newTime = 0;  // packed DOS date-times (date in the high word)
};

struct NextDiskQuestion {
    std::string caption;  // the engine's name ("Unzip")
    std::string prompt;   // "Please insert disk number 2!"
    int disk = 0;         // 1-based
    HWND owner = 0;
};

class EngineQuestions {
public:
    virtual ~EngineQuestions() = default;
    virtual OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) = 0;
    virtual ErrorAnswer AskOnError(const std::string& what, WORD error) = 0;
    // The next disk of a spanned set. With path, the user may edit where the disk's part is;
    // false: cancelled.
    virtual bool AskNextDisk(const NextDiskQuestion& question, std::string* path) = 0;
    // The password of an encrypted member; false: cancelled.
    virtual bool AskPassword(const std::string& member, std::string& password) = 0;
    // The progress of the current item in percent; true when the user asked to stop.
    virtual bool ReportProgress(int percent) = 0;
};

// The program's dialogs.
class DialogQuestions : public EngineQuestions {
public:
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override;
    ErrorAnswer AskOnError(const std::string& what, WORD error) override;
    bool AskNextDisk(const NextDiskQuestion& question, std::string* path) override;
    bool AskPassword(const std::string& member, std::string& password) override;
    bool ReportProgress(int percent) override;
};

// For runs without a user (fuzzing, batch runs): every question is cancelled, no stop asked.
class CancelAllQuestions : public EngineQuestions {
public:
    OverwriteAnswer AskOverwrite(const OverwriteQuestion&) override { return OverwriteAnswer::Cancel; }
    ErrorAnswer AskOnError(const std::string&, WORD) override { return ErrorAnswer::Abort; }
    bool AskNextDisk(const NextDiskQuestion&, std::string*) override { return false; }
    bool AskPassword(const std::string&, std::string&) override { return false; }
    bool ReportProgress(int) override { return false; }
};

// The questions engines ask now: the dialogs, or what SetEngineQuestions set (nullptr: the
// dialogs again). The caller keeps the object alive while it is set.
EngineQuestions& TheEngineQuestions();
void SetEngineQuestions(EngineQuestions* questions);

// One run of an engine: asks through the questions and remembers the "for all" answers and the
// password for the rest of the run.
class EngineRun {
public:
    explicit EngineRun(EngineQuestions& questions = TheEngineQuestions());

    // Overwrite, Skip or Cancel for this file, after the answers given for all files.
    OverwriteAnswer Overwrite(const OverwriteQuestion& question);
    // Retry, Skip or Abort for this error, after a "skip all".
    ErrorAnswer OnError(const std::string& what, WORD error);
    bool NextDisk(const NextDiskQuestion& question, std::string* path);
    // The run's password: asked once, then the same for every member; again asks anew (the
    // remembered one was wrong). False: cancelled.
    bool Password(const std::string& member, std::string& password, bool again = false);
    bool Progress(int percent);

private:
    EngineQuestions& questions_;
    std::optional<OverwriteAnswer> overwriteAll_;
    bool skipAllErrors_ = false;
    std::optional<std::string> password_;
};
