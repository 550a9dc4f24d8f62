// kernel32: starting a process, waiting for it, its exit code and its handles.
//
// A process handle is one of the process layer's (platform/win16/process), so the 16-bit and the
// 32-bit side share the watcher that reaps every child: no started program is left a zombie, and a
// handle is freed when it is closed. The "thread" of a started process is a second handle on the
// same process; waiting on it waits for the process.
#include <string>
#include <vector>

#include "platform/host/hosterror.h"
#include "platform/win16/process.h"
#include "platform/win16/shell.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winprocess.h"

namespace {

bool IsCurrentProcess(HANDLE h)
{
    return static_cast<DWORD>(h) == kCurrentProcessPseudo;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The command line CreateProcess runs: with an application name that name is the program and
// the command line's first word is replaced by it.
std::string CommandLineOf(LPCSTR applicationName, LPCSTR commandLine)
{
    if (applicationName == nullptr || *applicationName == '\0')
        return commandLine ? commandLine : "";
    std::vector<std::string> args = kvwin::SplitCommandLine(commandLine ? commandLine : "");
    if (args.empty())
        args.emplace_back();
    args[0] = applicationName;
    return kvwin::JoinCommandLine(args);
}

}  // namespace

// CreateProcessA: Windows starts a program from a command line (the first word or the
// application name is the program) in a directory, with a start-up record and gives process and
// thread handles. Here the command line is split by the Windows rules and started with
// posix_spawn; the show command, the security attributes, handle inheritance, the creation flags
// and a different environment have no meaning for a Linux program and are not used. A document
// is no program: ERROR_BAD_EXE_FORMAT, as Windows says.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void*, void*, BOOL, DWORD, void*,
                    LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation)
{
    if (startupInfo == nullptr || processInformation == nullptr)
        return Fail(kvhost::kErrInvalidParameter);
    const std::string line = CommandLineOf(applicationName, commandLine);
    const std::string dir = currentDirectory ? currentDirectory : "";
    const kvwin::SpawnResult r = kvwin::StartWindowsCommand(line, dir);
    if (r.error != 0) {
        if (r.error == 11)
            return Fail(ERROR_BAD_EXE_FORMAT);
        if (r.error == 3 && !dir.empty())
            return Fail(kvhost::kErrDirectoryInvalid);
        return Fail(r.error);
    }
    const DWORD pid = static_cast<DWORD>(kvwin::ProcessIdOf(r.process));
    *processInformation = PROCESS_INFORMATION{r.process, kvwin::DuplicateProcessHandle(r.process), pid, pid};
    SetLastError(0);
    return TRUE;
}

// WaitForSingleObject: Windows waits until the object is signalled or the time runs out. Here
// process handles are the objects that can be waited on; others fail (WAIT_FAILED, last error 6).
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    const DWORD r = kvwin::WaitForProcess(object, milliseconds);
    if (r == WAIT_FAILED)
        SetLastError(kvhost::kErrInvalidHandle);
    return r;
}

// GetExitCodeProcess: Windows gives the exit code, STILL_ACTIVE (259) while the process runs.
// A process ended by a signal gives 128 + the signal number, as a Linux shell shows it.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    if (exitCode == nullptr)
        return Fail(kvhost::kErrInvalidParameter);
    return kvwin::GetProcessExitCode(process, exitCode) ? TRUE : Fail(kvhost::kErrInvalidHandle);
}

// DuplicateHandle: Windows copies a handle between processes, with DUPLICATE_CLOSE_SOURCE
// closing the source handle (also when the copy fails). Here only process handles within the
// own process (the pseudo handle of GetCurrentProcess); the requested access is not checked,
// since a process handle here can always be waited on and asked for its exit code.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD, BOOL, DWORD options)
{
    HANDLE copy = 0;
    const bool own = IsCurrentProcess(sourceProcess) && IsCurrentProcess(targetProcess);
    if (own && target != nullptr)
        copy = kvwin::DuplicateProcessHandle(source);
    if (options & DUPLICATE_CLOSE_SOURCE)
        kvwin::CloseProcessHandle(source);
    if (copy == 0)
        return Fail(own && target != nullptr ? kvhost::kErrInvalidHandle : kvhost::kErrInvalidParameter);
    *target = copy;
    return TRUE;
}

// GetCurrentProcess: Windows gives a pseudo handle (-1) that stands for the calling process.
HANDLE GetCurrentProcess()
{
    return kCurrentProcessPseudo;
}
