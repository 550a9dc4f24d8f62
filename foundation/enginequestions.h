// How an engine (copying, moving, deleting, packing, unpacking, transfers, tools) asks the user
// and reports its progress: one interface for every question an operation has, so that the
// engines never open dialogs of their own, and a scripted run or a test answers them all in one
// place.
//
// An engine asks through an EngineRun, the context of one operation: it keeps the answers that
// hold "for all" further files of that run and the start values from [Confirmation], and carries
// the operation's progress. The questions themselves go to the current EngineQuestions: the
// program's dialogs (installed once at start), unless a test or a scripted run set its own.
//
// Each question is asked as plain data: what the user is shown is formed by the dialogs from the
// question's kind and names, so the texts and buttons live in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/win16/wintypes.h"

// ---- the target exists ----

// The answers to "the target exists", in the order of the overwrite box's buttons. The "all"
// answers hold for the rest of the run (the run keeps them); Rename comes with the new name
// (asked by the run as a NewNameQuestion), Append only where the question allows it.
enum class OverwriteAnswer : BYTE {
    Overwrite,
    OverwriteAll,
    Skip,
    Cancel,
    OverwriteAllOlder,  // overwrite when the existing file is older, else skip; for all files
    SkipAll,
    Rename,
    Append,
};

struct OverwriteQuestion {
    std::string target;  // the existing file (Windows path)
    std::string source;  // what would replace it (a file or an archive member)
    std::uint64_t existingSize = 0, newSize = 0;
    DWORD existingTime = 0, newTime = 0;  // packed DOS date-times (date in the high word)
    // ", Version a.b.c.d" of a program file, else empty; the numbers decide "older" before the
    // times do.
    std::string existingVersion, newVersion;
    DWORD existingVersionMS = 0, existingVersionLS = 0, newVersionMS = 0, newVersionLS = 0;
    bool allowRename = false;
    bool allowAppend = false;
};

// True when the source is newer than the target: when both have a first version word, by the
// version words (the first, then the second, each compared unsigned); otherwise, and also when the
// target's version is the higher one, by the packed date-times with the configured tolerance.
[[nodiscard]] bool IsSourceNewer(DWORD sourceVersionMS, DWORD sourceVersionLS, DWORD targetVersionMS,
                                 DWORD targetVersionLS, DWORD sourceTime, DWORD targetTime);
// IsSourceNewer of the question's new file against its existing one.
[[nodiscard]] bool NewIsNewer(const OverwriteQuestion& question);

// ---- a read-only, hidden or system target ----

enum class ProtectedAnswer : BYTE { Yes, All, Skip, Cancel };

struct ProtectedQuestion {
    ProtectedQuestion() = default;
    ProtectedQuestion(std::string path_, bool hiddenOrSystem_, bool deleting_, bool directory_ = false)
        : path(std::move(path_)), hiddenOrSystem(hiddenOrSystem_), deleting(deleting_), directory(directory_)
    {
    }
    std::string path;
    bool hiddenOrSystem = false;  // else read-only
    bool deleting = false;        // "delete it anyway?" rather than "overwrite it anyway?"
    // A directory that is not empty, to be deleted with everything in it ("The directory %s is
    // not empty! Do you want to delete it with all its files and subdirectories?").
    bool directory = false;
};

// ---- a file that failed ----

// What went wrong; the dialogs form the text from it and the path.
enum class FileProblem : BYTE {
    CannotRead,           // "Error: Cannot read %s!"
    CannotWrite,          // "Error: Cannot write %s! ... remove the write protection!"
    DiskFull,             // "Disk is full!"
    NotFound,             // "File %s not found!"
    CannotDelete,         // "Error: %s cannot be deleted! ... remove the write protection!"
    AccessDenied,         // "Access denied on file %s!"
    DirectoryNotDeleted,  // "The directory %s could not be deleted!"
    CannotMakeDirectory,  // "Cannot create directory [%s]! ... remove the write protection!"
    Other,                // the question's text as it is, with the error code
};

// The buttons offered; each maps to an ErrorAnswer.
enum class ErrorChoices : BYTE {
    SkipRetryAbort,         // &Skip;R&etry;&Abort
    SkipRetrySkipAllAbort,  // &Skip;R&etry, S&kip all;&Abort
    SkipCancel,             // &Skip;&Cancel (Cancel answers Abort)
    SkipCancelRename,       // &Skip;&Cancel;&Rename (closing the box answers Abort)
    SkipRetryAbortRename,   // &Skip;R&etry;&Abort;&Rename
    RetrySkipSkipAllAbort,  // &Retry;&Skip;S&kip all;&Abort (for Other)
    RetryCancel,            // a message box's Retry and Cancel (Cancel answers Abort)
    OkCancel,               // a message box's OK and Cancel (OK answers Skip, Cancel Abort)
    // A question box's Yes, No and Cancel with the question's caption (Yes answers Skip: go on;
    // No answers Retry: look again; Cancel answers Abort).
    YesNoCancel,
};

enum class ErrorAnswer : BYTE { Retry, Skip, SkipAll, Abort, Rename };

struct ErrorQuestion {
    ErrorQuestion() = default;
    ErrorQuestion(FileProblem problem_, std::string path_, ErrorChoices choices_)
        : problem(problem_), path(std::move(path_)), choices(choices_)
    {
    }
    FileProblem problem = FileProblem::Other;
    std::string path;
    ErrorChoices choices = ErrorChoices::SkipRetryAbort;
    std::string text;  // for Other
    WORD code = 0;     // the error code (shown for Other when not 0)
    std::string caption;  // the box's caption; empty: the program's title
    bool cancelIsDefault = false;  // OkCancel: Enter answers Cancel
    bool beep = false;             // the exclamation beep before the box
};
// The text the user is shown for the question.
[[nodiscard]] std::string ErrorQuestionText(const ErrorQuestion& question);

// ---- too little space for the next file ----

// "Not enough free space on target drive, Continue?" Yes;No;Skip.
enum class SpaceAnswer : BYTE { Continue, Stop, Skip };

struct SpaceQuestion {
    std::string target;
    std::int64_t needed = 0, available = 0;
};

// ---- next disk, password, a new name ----

struct NextDiskQuestion {
    std::string caption;  // the engine's name ("Unzip")
    std::string prompt;   // "Please insert disk number 2!"
    int disk = 0;         // 1-based
    HWND owner = 0;       // kept for the callers that still give one; the dialogs choose their owner
};

// A new name for an entry: the input line shows current (a single name) and returns the typed
// text. caption empty: the Rename box of the overwrite question ("Rename", "New name:").
struct NewNameQuestion {
    std::string caption;
    std::string current;
    HWND owner = 0;  // the window that owns the input line; 0: the answerer's own choice
};

// ---- a choice among buttons, a line of text ----

// A box of buttons given as the choice-box text ("&Overwrite;Overwrite &all;&Skip\t&Cancel..."):
// ';' separates the buttons of a row, a tab starts the next row.
struct ChoiceQuestion {
    std::string text;
    std::string caption;  // empty: the program's title
    std::string buttons;
    bool beep = false;
};

// An input line: text holds the proposal and gets the answer.
struct TextQuestion {
    std::string caption;  // empty: the program's title
    std::string prompt;
    int maxLength = 255;
    bool masked = false;      // a password: shown as stars
    bool folderTree = false;  // with the directory-tree button
    bool beep = false;
};

// ---- reports the user only acknowledges ----

enum class NoticeIcon : BYTE { None, Information, Warning, Error, Question };

struct Notice {
    std::string text;
    std::string caption;  // empty: the program's title
    NoticeIcon icon = NoticeIcon::Warning;
    bool beep = true;
    // A Yes/No question whose default button is No (a question before a step that is hard to
    // take back).
    bool defaultNo = false;
};

// The common notices, with their texts from the language file.
enum class StandardNotice : BYTE {
    UserAbort,     // "User abort!"
    CopyOntoSelf,  // "You cannot copy a file to itself!"
};
[[nodiscard]] Notice MakeNotice(StandardNotice which);

// ---- the interface ----

class EngineProgress;

class EngineQuestions {
public:
    virtual ~EngineQuestions() = default;
    [[nodiscard]] virtual OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) = 0;
    [[nodiscard]] virtual ProtectedAnswer AskProtected(const ProtectedQuestion& question) = 0;
    [[nodiscard]] virtual ErrorAnswer AskError(const ErrorQuestion& question) = 0;
    [[nodiscard]] virtual SpaceAnswer AskSpace(const SpaceQuestion& question) = 0;
    // The next disk of a spanned set. With path, the user may edit where the disk's part is;
    // false: cancelled.
    [[nodiscard]] virtual bool AskNextDisk(const NextDiskQuestion& question, std::string* path) = 0;
    // The password of an encrypted member; false: cancelled.
    [[nodiscard]] virtual bool AskPassword(const std::string& member, std::string& password) = 0;
    // A new name; name holds the proposal and gets the typed text. False: cancelled.
    [[nodiscard]] virtual bool AskNewName(const NewNameQuestion& question, std::string& name) = 0;
    // The user asked to stop ("User abort!", OK/Cancel): true when the operation is to stop.
    [[nodiscard]] virtual bool AskStop() = 0;
    // A notice without a text is only the beep (a step done without a message).
    virtual void Report(const Notice& notice) = 0;
    // A question the user answers Yes or No (the notice's text, caption and icon); true: Yes.
    // Without an answerer of its own: No (nothing is done without the user's word).
    [[nodiscard]] virtual bool AskYesNo(const Notice& question)
    {
        (void)question;
        return false;
    }
    // The index of the button chosen (0 the first, rows counted on), -1 when the box was closed.
    // Without an answerer of its own: closed.
    [[nodiscard]] virtual int AskChoice(const ChoiceQuestion& question)
    {
        (void)question;
        return -1;
    }
    // A connection slot ("0:" to "9:") is made sure of before work on it: 0 its connection lives,
    // 1 it was lost and the user had it made anew, -1 that failed, -2 the user declined. Without
    // an answerer of its own (no connections to make): declined.
    [[nodiscard]] virtual int AskReconnect(int slot)
    {
        (void)slot;
        return -2;
    }
    // A line of text; false: cancelled (also without an answerer of its own).
    [[nodiscard]] virtual bool AskText(const TextQuestion& question, std::string& text)
    {
        (void)question;
        (void)text;
        return false;
    }
    // A window telling the user that a step without a percent runs (text over owner) while the
    // returned progress lives, unless a progress window is open already or owner is 0. Without a
    // window of its own: no window; the user's stop is still seen.
    [[nodiscard]] virtual std::unique_ptr<EngineProgress> ShowBusy(HWND owner, const std::string& text);
};

// ---- progress ----

// The progress of one operation: what it works on, how far it is, and whether the user asked to
// stop. The dialogs show it in the progress window; a test or a batch run keeps it silent.
class EngineProgress {
public:
    virtual ~EngineProgress() = default;
    virtual void ShowNames(const std::string& from, const std::string& to) = 0;
    virtual void ShowText(const std::string& text) = 0;    // the one line of a single-name step
    virtual void ShowAction(const std::string& text) = 0;  // the line under it (speed, state)
    // Bytes of the whole operation before the current file, and that file's size.
    virtual void ShowFileBytes(std::int64_t before, std::int64_t fileSize) = 0;
    virtual void ShowTotal(std::int64_t total) = 0;
    // The current file's percent; now: painted before returning.
    virtual void ShowPercent(int percent, bool now) = 0;
    virtual void ShowPercent2(int percent) = 0;  // the whole operation's bar, where there is one
    [[nodiscard]] virtual bool Cancelled() = 0;
    virtual void ClearCancel() = 0;
    // The window that shows it, for code that still needs one (0: none).
    [[nodiscard]] virtual HWND Window() const { return 0; }
};

// A progress nobody sees; it reports a cancel only when Cancel() was called.
class SilentProgress : public EngineProgress {
public:
    void ShowNames(const std::string&, const std::string&) override {}
    void ShowText(const std::string&) override {}
    void ShowAction(const std::string&) override {}
    void ShowFileBytes(std::int64_t, std::int64_t) override {}
    void ShowTotal(std::int64_t) override {}
    void ShowPercent(int, bool) override {}
    void ShowPercent2(int) override {}
    bool Cancelled() override { return cancelled_; }
    void ClearCancel() override { cancelled_ = false; }
    void Cancel() { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

// ---- the answerers below the dialogs ----

// The dialogs of the foundation: the choice boxes and input lines with the program's texts. The
// program's dialogs installed at start derive from it (the file operations' overwrite box with
// both files' details); until then it answers itself.
class DialogQuestions : public EngineQuestions {
public:
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override;
    ProtectedAnswer AskProtected(const ProtectedQuestion& question) override;
    ErrorAnswer AskError(const ErrorQuestion& question) override;
    SpaceAnswer AskSpace(const SpaceQuestion& question) override;
    bool AskNextDisk(const NextDiskQuestion& question, std::string* path) override;
    bool AskPassword(const std::string& member, std::string& password) override;
    bool AskNewName(const NewNameQuestion& question, std::string& name) override;
    bool AskStop() override;
    void Report(const Notice& notice) override;
    bool AskYesNo(const Notice& question) override;
    int AskChoice(const ChoiceQuestion& question) override;
    bool AskText(const TextQuestion& question, std::string& text) override;
    std::unique_ptr<EngineProgress> ShowBusy(HWND owner, const std::string& text) override;

protected:
    // The window that owns the boxes: the one in front (during an operation its progress window).
    [[nodiscard]] virtual HWND Owner() const;
};

// For runs without a user (fuzzing, batch runs): every question is cancelled, no stop asked.
class CancelAllQuestions : public EngineQuestions {
public:
    OverwriteAnswer AskOverwrite(const OverwriteQuestion&) override { return OverwriteAnswer::Cancel; }
    ProtectedAnswer AskProtected(const ProtectedQuestion&) override { return ProtectedAnswer::Cancel; }
    ErrorAnswer AskError(const ErrorQuestion&) override { return ErrorAnswer::Abort; }
    SpaceAnswer AskSpace(const SpaceQuestion&) override { return SpaceAnswer::Stop; }
    bool AskNextDisk(const NextDiskQuestion&, std::string*) override { return false; }
    bool AskPassword(const std::string&, std::string&) override { return false; }
    bool AskNewName(const NewNameQuestion&, std::string&) override { return false; }
    bool AskStop() override { return true; }
    void Report(const Notice&) override {}
};

// The questions engines ask now: what SetEngineQuestions set (a test, a scripted run), else the
// program's dialogs set once at start by SetDialogQuestions, else the foundation's dialogs. The caller
// keeps the object alive while it is set; nullptr takes it back.
EngineQuestions& TheEngineQuestions();
void SetEngineQuestions(EngineQuestions* questions);
void SetDialogQuestions(EngineQuestions* dialogs);

// ---- one run ----

// The answers a run starts with: [Confirmation] of the settings file says which questions are not
// asked at all, and the copy options say how an existing target is renamed without asking.
struct RunStart {
    bool readOnlyNoAsk = false;  // overwrite/delete read-only targets without asking
    bool hidSysNoAsk = false;    // the same for hidden and system targets
    bool overwriteAll = false;   // overwrite existing targets without asking
    bool renameCopied = false;   // the copy gets the next numbered name
    bool renameExisting = false; // the existing target moves to the next numbered name
    bool deleteDirsNoAsk = false; // a directory that is not empty is deleted without asking
};
// The start values from [Confirmation] (OverwriteReadonly, OverwriteHidSys, OverwriteFiles).
[[nodiscard]] RunStart RunStartFromConfirmations();

// One run of an engine: asks through the questions, remembers the "for all" answers and the
// password for the rest of the run, and carries the run's progress.
class EngineRun {
public:
    explicit EngineRun(EngineQuestions& questions = TheEngineQuestions(), RunStart start = {});
    EngineRun(EngineProgress& progress, RunStart start, EngineQuestions& questions = TheEngineQuestions());
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    [[nodiscard]] EngineQuestions& Questions() { return questions_; }
    [[nodiscard]] EngineProgress& Progress() { return *progress_; }
    void SetProgress(EngineProgress& progress) { progress_ = &progress; }
    [[nodiscard]] const RunStart& Start() const { return start_; }

    // The target exists: Overwrite, Skip, Cancel, Rename (newTarget holds the new full path) or
    // Append for this file, after the answers given for all files. Overwrite-all (also from the
    // start values) answers without asking; Skip-all and Older settle it for the rest.
    [[nodiscard]] OverwriteAnswer Overwrite(const OverwriteQuestion& question, std::string* newTarget = nullptr);
    // True when "overwrite all" holds (from the start or answered), so no question comes.
    [[nodiscard]] bool OverwritingAll() const;
    // A protected target: Yes, Skip or Cancel after the answers given for all files ("All" holds
    // for the kind asked about; for a hidden or system file that is also read-only, for both).
    // readOnly/hiddenOrSystem: the target's attributes. Overwriting and deleting keep their own
    // "All" (a move's deletion of its source is asked apart from its overwrite).
    [[nodiscard]] ProtectedAnswer Protected(const std::string& path, bool readOnly, bool hiddenOrSystem,
                                            bool deleting);
    // A directory that is not empty is to be deleted with its contents: Yes, Skip or Cancel after
    // an "All" (kept for the run) or the start value.
    [[nodiscard]] ProtectedAnswer DeleteDirectory(const std::string& path);
    // True when a target of these attributes needs no question (start values or "All").
    [[nodiscard]] bool ProtectedConfirmed(bool readOnly, bool hiddenOrSystem, bool deleting) const;
    // The answer that holds for every further existing target (OverwriteAll, SkipAll,
    // OverwriteAllOlder), if one was given.
    [[nodiscard]] std::optional<OverwriteAnswer> OverwriteForAll() const { return overwriteAll_; }
    // Retry, Skip, Abort or Rename for this error, after a "skip all" (kept for the run).
    [[nodiscard]] ErrorAnswer Error(const ErrorQuestion& question);
    [[nodiscard]] bool SkippingAllErrors() const { return skipAllErrors_; }
    // An error with a plain text: Retry, Skip or Abort.
    [[nodiscard]] ErrorAnswer OnError(const std::string& what, WORD error);
    [[nodiscard]] SpaceAnswer Space(const SpaceQuestion& question);
    [[nodiscard]] bool NextDisk(const NextDiskQuestion& question, std::string* path);
    // The run's password: asked once, then the same for every member; again asks anew (the
    // remembered one was wrong). False: cancelled.
    [[nodiscard]] bool Password(const std::string& member, std::string& password, bool again = false);
    // A new name for target asked with the Rename box; the typed name is taken relative to the
    // target's folder (a path with a drive or "\\" as it is). Empty: cancelled or too long.
    [[nodiscard]] std::string NewTargetName(const std::string& target);
    // A new name for an entry with the given caption; false: cancelled.
    [[nodiscard]] bool NewName(const NewNameQuestion& question, std::string& name);
    // The user's stop: true when the progress shows a cancel and the user confirms it (a
    // cancelled confirmation clears the cancel and the run goes on).
    [[nodiscard]] bool StopRequested();
    // The progress shows a cancel (no question).
    [[nodiscard]] bool Cancelled() { return progress_->Cancelled(); }
    void Report(const Notice& notice);
    void Report(StandardNotice which) { Report(MakeNotice(which)); }
    [[nodiscard]] bool YesNo(const Notice& question) { return questions_.AskYesNo(question); }

    // Progress of the current item in percent; true when the user asked to stop.
    [[nodiscard]] bool Progress(int percent);

private:
    EngineQuestions& questions_;
    SilentProgress silent_;
    EngineProgress* progress_ = &silent_;
    RunStart start_;
    std::optional<OverwriteAnswer> overwriteAll_;
    // [0]: overwriting, [1]: deleting.
    bool readOnlyConfirmed_[2] = {false, false};
    bool hidSysConfirmed_[2] = {false, false};
    bool skipAllErrors_ = false;
    bool deleteDirsAll_ = false;
    std::optional<std::string> password_;
};

// What an operation over a selection tells its caller about each entry, so that only the caller
// touches the panel: it shows the entry being worked on (caret, scrolling, repaint), follows a
// renamed or copied entry with the cursor, and deselects an entry when it is done. index: the
// entry's row in the panel (-1: an entry without a row, such as a dropped name).
class EntryReport {
public:
    virtual ~EntryReport() = default;
    virtual void Starting(int /*index*/) {}
    virtual void Renamed(int /*index*/, const std::string& /*source*/, const std::string& /*target*/,
                         bool /*isDirectory*/) {}
    // removed: the entry is gone from its folder (deleted, moved away).
    virtual void Done(int /*index*/, bool /*removed*/) {}
};

// ---- the overwrite questions' boxes ----

// The button list of the file error boxes: "&Skip;R&etry;&Abort" (text 1131) with the last part of
// text 13 (Skip all) before the last button, its ";" turned into a tab, so that Skip and Retry
// stand on the first row and Skip all and Abort on the second: 101 skip, 102 retry, 103 skip all,
// 104 abort.
void AddSkipAllButton(std::string& buttons);
// A read-only (text 82) or hidden or system (text 83) target, after a warning beep: 101
// overwrite, 102 all, 103 skip, 104 cancel, 2 closed.
[[nodiscard]] int AskOverwriteProtected(HWND owner, LPCSTR target, bool hiddenOrSystem);
// A new name for the existing target, asked through questions with the Rename input line preset
// with the target's name part; owned false: the main window's last active popup owns it. True
// with target replaced (ResolveNewTargetName) when a name that fits was given.
[[nodiscard]] bool AskRenameTarget(EngineQuestions& questions, HWND owner, std::string& target, bool owned);

// The typed name of the Rename box made a full path: relative to target's folder, "\x" on
// target's drive (or share), a path with a drive or "\\server" as it is. Empty when the result
// does not fit 259 characters.
[[nodiscard]] std::string ResolveNewTargetName(const std::string& target, const std::string& typed);
