// The install run: the target check, closing running programs, the size pass, the backups, the
// install pass into the staging folder, then (only when every entry succeeded) the exchange of
// staging and target, the INI entries, the menu group and launcher, and the closing message.
#pragma once

#include <functional>
#include <string>

// Started by the setup window's start message; ends by posting SC_CLOSE to the setup window.
void RunInstallation();

// The trimmed target: a trailing '\' goes unless the target is a drive root.
std::string TrimTargetFolder(std::string target);

// How the run starts a program (the installed one after the restart question, the released
// shell); tests set their own. nullptr: WinExec.
void SetSetupStarterForTests(std::function<void(const std::string&)> starter);
