// kernel32's process functions as the program reaches them: CreateProcess with its records,
// waiting, exit codes, duplicating and closing handles, and that ended children are reaped.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win16/process.h"
#include "platform/win16/shell.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winprocess.h"

namespace {

// Starts real host programs through CreateProcessA and follows them through the handle functions.
// Start packs the answer, the process record and the last error into a Started; the tests then
// wait on, duplicate and close the handles themselves, as nothing here closes them on leaving
// scope. The last test takes the 16-bit way, where a WinExec task is turned into a process handle.
struct Started {
    BOOL ok = FALSE;
    PROCESS_INFORMATION pi{};
    DWORD error = 0;
};

Started Start(const char* commandLine, const char* dir = nullptr)
{
    STARTUPINFOA si{};
    si.cb = kStartupInfoSize32;
    si.dwFlags = STARTF_USESHOWWINDOW;
    // CreateProcessA takes a writable command line, so the literal is copied first.
    std::string line = commandLine;
    Started s;
    // A marker value: a call that failed without setting an error would show 0xBEEF instead of the
    // row's code.
    SetLastError(0xBEEF);
    s.ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                          CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, dir, &si, &s.pi);
    s.error = GetLastError();
    return s;
}

TEST(Kernel32Process, StartWaitAndExitCode)
{
    Started s = Start("/bin/sh -c \"exit 7\"");
    ASSERT_TRUE(s.ok);
    EXPECT_NE(s.pi.hProcess, s.pi.hThread);
    EXPECT_GT(s.pi.dwProcessId, 0u);
    EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(s.pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(s.pi.hThread));
    EXPECT_TRUE(CloseHandle(s.pi.hProcess));
    EXPECT_FALSE(CloseHandle(s.pi.hProcess)) << "closed twice";
    EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), 6u);
    // The child has been reaped: it is no longer ours to wait for.
    EXPECT_EQ(waitpid(static_cast<pid_t>(s.pi.dwProcessId), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Kernel32Process, RunningProcessAndDuplicateWithCloseSource)
{
    Started s = Start("sleep 30");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    // Asking a running process for its code succeeds; STILL_ACTIVE is the answer, not a failure.
    EXPECT_TRUE(GetExitCodeProcess(s.pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    HANDLE dup = 0;
    const HANDLE self = GetCurrentProcess();
    EXPECT_EQ(static_cast<DWORD>(self), 0xFFFFFFFFu);
    // After this call dup is the one handle left to the process, so the wait and the exit code
    // below must work through it.
    ASSERT_TRUE(DuplicateHandle(self, s.pi.hProcess, self, &dup, 0x1F0400, FALSE, DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(CloseHandle(s.pi.hProcess)) << "the source is closed";
    kill(static_cast<pid_t>(s.pi.dwProcessId), SIGKILL);
    EXPECT_EQ(WaitForSingleObject(dup, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(dup, &code));
    // A child ended by a signal reports 128 plus the signal number: SIGKILL is 9, so 137.
    EXPECT_EQ(code, 128u + SIGKILL);
    // Passing the live dup also checks that a failed call leaves it alone, since closing it next
    // must still succeed.
    EXPECT_FALSE(DuplicateHandle(self, 0x1234, self, &dup, 0, FALSE, 0));
    EXPECT_TRUE(CloseHandle(dup));
    EXPECT_TRUE(CloseHandle(s.pi.hThread));
}

TEST(Kernel32Process, Failures)
{
    struct Row { const char* line; const char* dir; DWORD error; };
    // The program in the last row can be started, so its error comes from the directory alone.
    const Row rows[] = {
        {"/no/such/program", nullptr, 2},
        {"/etc/hostname", nullptr, ERROR_BAD_EXE_FORMAT},  // a document is no program
        {"true", "/no/such/dir", 267},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const Started s = Start(r.line, r.dir);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, r.error);
    }
}

TEST(Kernel32Process, SixteenBitTasksAnswerWhileTheyRun)
{
    const HINSTANCE task = WinExec("sleep 30", 1);
    // WinExec reports failure with values below 32, so a task handle must lie above that range.
    ASSERT_GT(task, 32u);
    EXPECT_EQ(GetExePtr(task), task);
    const HANDLE process = kvwin::ProcessOfTask(task);
    kill(kvwin::ProcessIdOf(process), SIGKILL);
    // kill only sends the signal; without this wait the task could still count as running in the
    // checks below.
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(GetExePtr(task), 0u);
    EXPECT_EQ(kvwin::ProcessOfTask(task), 0u) << "an ended task is forgotten";
}

}  // namespace
