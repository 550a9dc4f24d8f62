// KERNEL's WinExec and SHELL's ShellExecute and FindExecutable on Linux.
//
// Programs known only on Windows (a text editor, the command interpreter, a browser, the
// Properties helper) come from the [Programs] section of platform.ini, with Linux defaults;
// documents open with the desktop's association (XDG MIME data and .desktop files), whose Exec
// line is run directly so that the process can be watched. Results follow the 16-bit rule:
// above 32 means started.
#pragma once

#include <string>
#include <vector>

#include "platform/win16/process.h"
#include "platform/win16/wintypes.h"

// Errors of WinExec, ShellExecute and FindExecutable (at most 32).
constexpr UINT SE_ERR_FNF = 2;
constexpr UINT SE_ERR_PNF = 3;
constexpr UINT SE_ERR_ACCESSDENIED = 5;
constexpr UINT SE_ERR_OOM = 8;
constexpr UINT ERROR_BAD_FORMAT = 11;
constexpr UINT SE_ERR_SHARE = 26;
constexpr UINT SE_ERR_ASSOCINCOMPLETE = 27;
constexpr UINT SE_ERR_NOASSOC = 31;
// FindExecutable's answer when it found the program (WinExec and ShellExecute answer the started
// task's instance, which is above 32 too).
constexpr HINSTANCE kStartedInstance = 33;

// ---- exported functions ----

// WinExec: runs a Windows command line; the started task's instance (above 32), else an error of
// at most 32.
HINSTANCE WinExec(LPCSTR commandLine, UINT show);

// ShellExecute: "open" (or nil) starts a program or opens a document or folder with the
// desktop's association, "print" prints a document, "explore" opens a folder, "openas" offers
// the desktop's choice of application. Windows paths in the file, the parameters and the
// directory are made host paths.
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, int show);

// FindExecutable: the program that opens the file (a Windows path) into result (260 bytes);
// 33 when found, SE_ERR_NOASSOC without an association, SE_ERR_FNF when the file is missing.
HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result);

namespace kvwin {

// A text as one word of a POSIX shell (single-quoted; nothing in it is special to the shell).
std::string ShellQuoted(const std::string& text);

// The host argv that a Windows command line starts: the program resolved through [Programs],
// the drive table and PATH, the arguments that are Windows paths made host paths. Empty when
// the program cannot be found (error set to a Windows error number).
std::vector<std::string> HostCommandOf(const std::string& windowsCommandLine, DWORD* error);

// Starts a Windows command line in a Windows directory (empty = current); error 0 when started.
SpawnResult StartWindowsCommand(const std::string& windowsCommandLine,
                                const std::string& windowsDirectory);

// ShellExecute's work with the process handle kept: the verb ("open", "print", "explore",
// "openas"; empty = "open") on a Windows file, with parameters, in a Windows directory.
SpawnResult ShellStart(const std::string& verb, const std::string& file,
                       const std::string& parameters, const std::string& directory);

// The host argv that opens a host file with the desktop's association (empty for none), for
// the verb "open" or "print".
std::vector<std::string> AssociatedCommand(const std::string& hostFile, const std::string& verb);
// The host argv that opens a host file of a MIME type, or of the nearest of its parent types,
// with the desktop's application for it (empty for none).
std::vector<std::string> AssociatedCommandForMime(const std::string& mime, const std::string& hostFile);

// What of a desktop entry its Exec line's field codes can name: the Name and Icon values and the
// entry's own file.
struct DesktopEntryFields {
    std::string name;
    std::string icon;
    std::string location;
};

// The host argv of a desktop entry's Exec value (its string escapes undone) for one local file:
// split and unquoted by the desktop-entry rules, then the field codes filled in. %f %F %u %U
// give the file as one argument (a relative name starting "./"), %i "--icon" and the icon, %c
// the name, %k the entry's file, %% a "%"; deprecated codes go. A code inside the code of a
// POSIX shell (sh -c "prog %f", also behind env, nice, setsid, nohup or a terminal) becomes a
// reference to a positional parameter ("$1", written for the quotes it stands in) and the value
// goes after the code: sh -c 'prog "$1"' sh FILE. Empty when the line is invalid (a code the
// rules do not know) or cannot be run safely: a field code that is the whole code, in code
// followed by arguments of its own, after a backslash in code, in the code of another shell or
// of an interpreter (python3 -c, perl -e ...), or inside the text env -S splits. Without a file
// code the file is the last argument.
std::vector<std::string> ExpandDesktopExec(const std::string& exec, const std::string& hostFile,
                                           const DesktopEntryFields& entry);

// One application the desktop lists for a file's MIME type.
struct DesktopApplication {
    std::string id;                 // the desktop id ("org.example.Viewer.desktop")
    std::string name;               // its Name
    std::vector<std::string> argv;  // the host argv that opens the file with it (ExpandDesktopExec)
};

// The applications the desktop lists for a host file's MIME type and then its parent types:
// the mimeapps.list defaults, then their added associations, then the mimeinfo.cache lists; each
// id once, in that order. Hidden entries and Exec lines that cannot be used safely are left out.
std::vector<DesktopApplication> DesktopApplicationsFor(const std::string& hostFile);

// The desktop id of an application entry in the data folders whose Exec line runs a host
// program (compared as resolved paths); "" when no usable entry does.
std::string DesktopIdRunning(const std::string& hostProgram);
// The desktop's user folders: $XDG_CONFIG_HOME and $XDG_DATA_HOME, with their defaults.
std::string DesktopConfigHome();
std::string DesktopDataHome();

// The host argv that a [Programs] name stands for ("notepad", "command.com", "iexplore" ...),
// with the platform.ini value first and the Linux default second; empty when the name is not a
// Windows-only program.
std::vector<std::string> ProgramsTableCommand(const std::string& programName);

// Whether a host file is a program the kernel starts: an executable ELF image or "#!" script.
bool IsHostProgramFile(const std::string& hostPath);
// The desktop's terminal program (platform.ini [Programs] terminal=, else $TERMINAL, else
// x-terminal-emulator, else xterm); it runs a program given as "-e program args".
std::string DesktopTerminal();
// Whether the terminal program can be started (it is a program file, or found along PATH).
bool TerminalAvailable();
// Whether a host program works in a terminal: a desktop entry that runs it says so (Terminal=);
// without one, an ELF image that names a windowing library (X11, xcb, Wayland, GTK, Qt ...)
// draws windows of its own, and any other program (a script, a tool) writes text.
bool IsTextProgram(const std::string& hostProgram);
// The host argv of a Windows file with parameters, started in a Windows directory, when the file
// is a text program (a name without folder found as Windows finds programs: the directory, then
// the program's folder and PATH); empty for a window program, a document, a [Programs] name or a
// file that is not there.
std::vector<std::string> TextProgramCommand(const std::string& file, const std::string& parameters,
                                            const std::string& directory);
// The host argv that runs argv in a window of the terminal program. The window stays open with a
// line that asks for Enter when the program failed (its exit status named) or wrote into it; a
// program that wrote nothing and succeeded closes it.
std::vector<std::string> InTerminal(const std::vector<std::string>& argv);
// The Icon of a desktop entry whose Exec runs this host program (named by its path, or by a
// name found along PATH): a theme icon name or a picture file; empty when no entry runs it.
std::string DesktopIconOfProgram(const std::string& hostProgram);

}  // namespace kvwin
