// KERNEL processes on Linux: a Windows command line split by the Windows rules, Windows paths in
// it made host paths, and the program started with posix_spawn (never through a shell), with a
// handle the program can wait on and read the exit code from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win16/wintypes.h"

// WaitForSingleObject answers and GetExitCodeProcess's value while the process runs.
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// GetExePtr: the module of a running task's instance, 0 when the task has ended.
HANDLE GetExePtr(HANDLE instance);

namespace kvwin {

// The range of process handles (32-bit values, apart from file and find handles).
constexpr HANDLE kFirstProcessHandle = 0x40000000;
constexpr HANDLE kLastProcessHandle = 0x4FFFFFF0;

// Reads one argument's text from index i of a command line as Windows programs read it: a blank
// or tab outside double quotes ends it; a double quote opens or closes a quoted part (a "" inside
// one is one quote); 2n backslashes before a quote are n backslashes and the quote counts, 2n+1
// are n backslashes and a literal quote; other backslashes are literal. quoted tells whether i
// stands inside quotes and carries that out; with endAtClosingQuote the text ends right after
// the quote that closes a quoted part. Gives the index after what was read.
size_t ReadCommandLineText(std::string_view commandLine, size_t i, bool& quoted, std::string& out,
                           bool endAtClosingQuote);

// Splits a command line as Windows programs do: blanks and tabs separate the arguments, each read
// by ReadCommandLineText. The program name (first argument) runs to the next quote when quoted,
// else to the next blank, with no backslash rules, as Windows reads it.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Joins arguments into one command line that SplitCommandLine gives back unchanged.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// A text as one argument of a command line, whatever it holds: in double quotes (unless it has
// no blank, tab or quote), a quote inside written as \" and the backslashes before it doubled.
std::string CommandLineArgument(const std::string& argument);
// The same in double quotes always.
std::string QuotedCommandLineArgument(const std::string& argument);

// An argument that is a Windows path with a drive ("C:\x", "c:/x") becomes its host path; any
// other argument stays as it is.
std::string HostArgument(const std::string& argument);

// The result of starting a program: error 0 and a process handle, or a Windows error number
// (2 file not found, 3 path not found, 5 access denied, 8 not enough memory, 11 bad format).
struct SpawnResult {
    DWORD error = 0;
    HANDLE process = 0;
};

// Starts a program: host argv (argv[0] a host path, or a bare name looked up in PATH), host
// working directory (empty = the current one). No shell is involved; the show command is not
// something a Linux program can be told. Every started process gets a handle; a caller that does
// not want it closes it, and the process is still reaped when it ends.
SpawnResult SpawnHostProgram(const std::vector<std::string>& argv, const std::string& hostDir);
// The same for a program that gets no console: standard input from stdinHost (empty: an empty
// input), standard output and error discarded.
SpawnResult SpawnHostProgramQuiet(const std::vector<std::string>& argv, const std::string& hostDir,
                                  const std::string& stdinHost);
// Asks a running process to end (SIGTERM); FALSE for an unknown handle or one that has ended.
BOOL TerminateHostProcess(HANDLE process);

// WaitForSingleObject on a process handle: WAIT_OBJECT_0 when it has ended, WAIT_TIMEOUT when
// the time ran out, WAIT_FAILED for an unknown handle.
DWORD WaitForProcess(HANDLE process, DWORD milliseconds);
// GetExitCodeProcess: STILL_ACTIVE while running; a process ended by a signal gives 128 + the
// signal number, as a Linux shell reports it. FALSE for an unknown handle.
BOOL GetProcessExitCode(HANDLE process, DWORD* exitCode);
// DuplicateHandle of a process handle; 0 for an unknown handle.
HANDLE DuplicateProcessHandle(HANDLE process);
// CloseHandle of a process handle; FALSE when it is not one (the caller may try its own kinds).
BOOL CloseProcessHandle(HANDLE process);
// Makes a started process a 16-bit task: the task keeps the handle and the result is its
// instance (above 32), which GetExePtr answers while the program runs; 0 for an unknown handle.
HINSTANCE AdoptAsTask(HANDLE process);
// The process handle a task keeps (0 for none), for tests and the 32-bit side.
HANDLE ProcessOfTask(HINSTANCE instance);
// The host process id behind a handle (0 for none), for tests and diagnostics.
int ProcessIdOf(HANDLE process);

}  // namespace kvwin
