// The setup information file: a file in INI syntax beside the setup program (kvsetup.inf beside
// kvsetup) that carries the program's name, the languages, the target folder, the programs that
// must not run, what to install, what to back up, the INI entries to write and the menu group.
// Values are split at commas into fields; numbered keys are read from "1" up to the first empty.
#pragma once

#include <string>
#include <vector>

// The setup information file of a program file: its name with the extension replaced by "inf"
// (".inf" appended to a name without one).
std::string SetupInformationFile(const std::string& programPath);

// A value of the setup information file (cut to size characters).
std::string ReadSetupString(const std::string& section, const std::string& key, const std::string& defaultValue,
                            std::size_t size = 259);
// A key of a language section ("install?" and its kin, the "?" replaced by the language code):
// when missing there, language 1 takes the default and every other language reads the section
// named without its last character.
std::string ReadLanguageString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               std::size_t size = 259);

// The language sections for a language code (0: none).
void SetLanguageSections(char code);

// Keys "1" up to "101" of the ini language section, stopping at the first empty one: each
// writes (or with three fields deletes) one key. An INI file named outside the target and the
// Windows folder is refused.
void WriteIniEntries();
// Whether an INI file named by the setup information file may be written (a name without a
// folder lies in the Windows folder); the path to write, empty when refused.
std::string AllowedIniFile(const std::string& name);

// Reads what the run needs before its dialogs: the file's path (from the program path), the
// program name, footer and caption, the old shell setting; clears the run's flags. False when
// the file cannot be opened.
bool ReadSetupBasics(const std::string& programPath);
