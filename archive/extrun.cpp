// Starting the outside packers, waiting for them, and their exit messages.
#include "archive/extrun.h"

#include <cctype>
#include <functional>

#include "archive/unzip.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/strtable.h"
#include "foundation/execreport.h"
#include "platform/win16/messages.h"
#include "platform/win16/process.h"

namespace {

std::string Text(int number)
{
    // The buffer starts zeroed and its last byte is held back from the loader, so a text that
    // fills it is still terminated.
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

// How long one look at the packer waits before the messages are dispatched again.
constexpr DWORD kWaitSlice = 20;

// A test's look at the wait between slices (it presses Cancel at the moment it chooses).
std::function<void()>& WaitSliceHook()
{
    // A static inside the function is built on first use, so setting the hook does not depend on
    // the order in which globals are initialised.
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void SetDosTaskWaitHookForTests(std::function<void()> hook)
{
    WaitSliceHook() = std::move(hook);
}

// Takes over the process handle and closes it on both ways out, so the caller must not use it
// afterwards. Each round dispatches messages, looks for Cancel and then waits one slice, which
// keeps the windows alive while the packer works.
int WaitForDosTask(HANDLE process, EngineProgress& progress)
{
    for (;;) {
        PumpMessages();
        // Runs before the Cancel check, so a Cancel pressed by the hook takes effect in the same
        // round. An empty function must not be called, hence the test.
        if (WaitSliceHook())
            WaitSliceHook()();
        if (progress.Cancelled()) {
            // Cancel stops the packer: it must not go on changing the archive behind our back.
            kvwin::TerminateHostProcess(process);
            // Waits without a limit until the program is really gone; otherwise the caller could
            // delete list files or touch the archive while the packer still had them open.
            kvwin::WaitForProcess(process, INFINITE);
            kvwin::CloseProcessHandle(process);
            TheEngineQuestions().Report(Notice{Text(618), std::string(), NoticeIcon::Warning, true});
            return PackerCancelled;
        }
        if (kvwin::WaitForProcess(process, kWaitSlice) == WAIT_OBJECT_0) {
            DWORD code = 0;
            kvwin::GetProcessExitCode(process, &code);
            kvwin::CloseProcessHandle(process);
            // The mask keeps the result between 0 and 65535, so no exit code can be mistaken for
            // the negative PackerCancelled or PackerNotStarted: 0xFFFFFFFF comes back as 65535,
            // not -1.
            return int(code & 0xFFFF);
        }
    }
}

int RunPackerSteps(HWND owner, const std::vector<ExtStep>& steps, EngineProgress& progress)
{
    // A Cancel left over from an earlier operation would otherwise stop the first step at once.
    progress.ClearCancel();
    int code = 0;
    for (const ExtStep& step : steps) {
        // An empty argv is BuildPackerStep's way of saying that the program cannot do the job.
        // Error 2, file not found in Windows terms, sends it down the same path as a program that
        // is missing.
        const kvwin::SpawnResult started =
            step.argv.empty() ? kvwin::SpawnResult {2, 0} : kvwin::SpawnHostProgramQuiet(step.argv, step.folder, step.input);
        if (started.error != 0) {
            (void)ReportPackerExecError(owner, int(started.error));
            return PackerNotStarted;
        }
        code = WaitForDosTask(started.process, progress);
        // Later steps do not run after a failure or a Cancel, as WaitForDosTask's negative result
        // also ends the loop here.
        if (code != 0)
            return code;
    }
    return code;
}

void OpenPackerOptions()
{
    SendMessage(MainFormHandle(), WM_EXECCOMMAND, 491, 0);
}

int PackerExitTextNumber(int kind, int code, ExtSyntax syntax)
{
    // A Cancel has already been reported by WaitForDosTask. PackerNotStarted (-2) is not caught
    // here and would get the fallback text, so callers have to deal with it first.
    if (code == 0 || code == -1)
        return 0;
    const bool unpacking = kind >= 1000;
    const int fallback = unpacking ? 620 : 621;
    struct Row {
        int from, to, text;
    };
    // The ranges include both ends and the first match wins: kind 1 with code 7 falls into 4 to 11
    // and gives 610. A code without a row gives the fallback.
    auto look = [&](std::initializer_list<Row> rows, int other) {
        for (const Row& r : rows)
            if (code >= r.from && code <= r.to)
                return r.text;
        return other;
    };
    // The Linux programs that stand in for the DOS ones have their own codes.
    if (syntax == ExtSyntax::SevenZip)
        return look({{2, 2, 609}, {7, 7, 615}, {8, 8, 610}, {255, 255, 618}}, fallback);
    if (syntax == ExtSyntax::Unar)
        return look({{1, 1, 609}}, fallback);
    switch (kind) {
    case 1:
        return look({{1, 1, 608}, {2, 3, 609}, {4, 11, 610}, {12, 12, 611}, {13, 13, 612}, {14, 14, 613},
                     {15, 15, 614}, {16, 16, 615}, {17, 17, 616}, {18, 18, 617}, {255, 255, 618}},
                    621);
    case 1001:
        return look({{1, 1, 619}, {2, 3, 609}, {51, 51, 609}, {4, 8, 610}, {9, 9, 612}, {10, 10, 615},
                     {11, 11, 611}, {50, 50, 613}, {255, 255, 618}},
                    620);
    // Both directions share the rows and differ only in the fallback: arj's code 2 has no row and
    // gives 621 for packing, 620 for unpacking.
    case 2:
    case 1002:
        return look({{1, 1, 612}, {3, 3, 622}, {4, 4, 623}, {5, 5, 613}, {6, 6, 617}, {7, 7, 615}, {8, 8, 610}},
                    fallback);
    // lha's warning code 1 has no row and would get the fallback text, so it must go through
    // NormalizeExitCode beforehand.
    case 3:
    case 1003: return look({{2, 2, 618}, {3, 3, 613}}, fallback);
    case 4:
    case 1004:
        return look({{3, 3, 622}, {4, 4, 617}, {5, 5, 613}, {6, 6, 617}, {7, 7, 615}, {8, 8, 610}, {255, 255, 618}},
                    fallback);
    case 5:
    case 1005:
        return look({{20, 20, 611}, {25, 25, 618}, {100, 100, 618}, {170, 170, 618}, {80, 80, 612}, {130, 130, 612},
                     {120, 120, 615}, {123, 123, 615}, {140, 140, 615}, {135, 135, 617}, {175, 175, 617},
                     {160, 160, 610}, {163, 163, 610}, {165, 165, 610}, {200, 200, 609}},
                    fallback);
    case 11:
    case 1011:
        return look({{1, 1, 610}, {2, 2, 615}, {8, 8, 615}, {3, 3, 612}, {4, 4, 613}, {5, 5, 617}, {6, 6, 1125},
                     {9, 9, 622}, {255, 255, 618}},
                    fallback);
    default: return 621;
    }
}

void PackerExitMessage(HWND window, int kind, int& code, ExtSyntax syntax)
{
    const int number = PackerExitTextNumber(kind, code, syntax);
    if (number == 0)
        return;
    // The text number was taken before this change, so the warning is still shown although the
    // caller then sees success. 7z and unar are left out because their code 1 is not unzip's
    // warning.
    if (kind == 1001 && code == 1 && syntax != ExtSyntax::SevenZip && syntax != ExtSyntax::Unar)
        code = 0;   // unzip's warning: the operation went through
    std::string caption;
    // The remainder folds both directions into one case: 1004 and 4 both give "rar". Only ZIP
    // looks at the full kind, having two programs to name.
    switch (kind % 1000) {
    case 1: caption = kind == 1001 ? "UNZIP" : "zip"; break;
    case 2: caption = "arj"; break;
    case 3: caption = "lha"; break;
    case 4: caption = "rar"; break;
    case 5: caption = "uc2"; break;
    case 11: caption = "ace"; break;
    default: caption = "Packer"; break;
    }
    // Outside long name mode the caption is put in capitals, "arj" becoming "ARJ". The cast is
    // needed since toupper is undefined for negative char values.
    if (!LongNameMode)
        for (char& c : caption)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    (void)window;
    TheEngineQuestions().Report(Notice{Text(number), caption, NoticeIcon::Warning, true});
}
