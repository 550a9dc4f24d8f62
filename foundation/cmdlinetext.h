// The texts of the command line under the panels: how the program writes a name or path into it,
// how a typed argument loses its quotes, and how a line reaches the user's shell. A name the
// program puts into the line never acts as shell code: it goes in double quotes whenever it holds
// something a shell or the Windows rules would read, and every double-quoted span reaches the
// shell single-quoted.
#pragma once

#include <string>

// Whether a name must be quoted on the command line: empty, or holding a blank, a backslash, a
// double quote, "%", any character a POSIX shell reads (only letters, digits, non-ASCII
// characters and . _ - + , : @ / stand as they are) or one its host name holds in another form.
bool CmdLineNameNeedsQuotes(const std::string& name);

// The name as the command line holds it: unchanged when it needs no quotes, else in double
// quotes by the Windows rules (a quote inside as \", the backslashes before a quote or the
// closing quote doubled), so that splitting the line gives the name back.
std::string QuoteCmdLineName(const std::string& name);

// A typed text with its double-quoted spans opened by the Windows rules (the quotes go, \" and ""
// inside give a quote); the text outside the spans stays as typed.
std::string UnquoteCmdLineText(const std::string& text);

// The line as the user's shell receives it: the text outside double quotes as typed (the user's
// own shell words), except that a word starting with a drive and "\" or "/" becomes its host path;
// each double-quoted span, opened by the Windows rules, single-quoted: as its host path when it is
// a Windows path with a drive or from the root, else with the characters of the host's name.
std::string ShellTextOfCmdLine(const std::string& line);
