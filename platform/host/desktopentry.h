// Values of freedesktop Desktop Entry files (.desktop, .directory), written so that no text can
// end its line, start a key of its own or become a field code: shared by the shortcut library
// and the setup program's menu entries.
#pragma once

#include <string>

namespace kvhost {

// A string value: a backslash, a line break, a tab and a carriage return are escaped, and a
// leading blank is kept as \s.
std::string EntryString(const std::string& text);

// One argument of an Exec line: always in double quotes, with ", `, $ and \ escaped inside them
// and % doubled (a single % would start a field code); the whole then escaped as a string value.
std::string ExecArgument(const std::string& argument);

// The program of an Exec line (its host path) as ExecArgument gives it. A path that holds a %
// is started through env: the desktop's launcher looks the program up as the line reads, before
// its field codes are expanded, so that "a%%b" would be a program that is not there.
std::string ExecProgram(const std::string& hostPath);

}  // namespace kvhost
