// The setup program's dialog templates, kept as data: the language choice, the version choice,
// the target folder and the progress dialog. RegisterSetupDialogs makes them known to the dialog
// manager.
#pragma once

// Control ids of the templates.
constexpr int IdLanguageList = 100;
constexpr int IdLanguageText = 110;
constexpr int IdVersion16 = 16;
constexpr int IdVersion32 = 32;
constexpr int IdVersionLabel = 101;
constexpr int IdVersionNote = 102;
constexpr int IdInputPrompt = 100;
constexpr int IdInputEdit = 101;
constexpr int IdInputBrowse = 102;
constexpr int IdProgressAction = 120;
constexpr int IdProgressFile = 130;
constexpr int IdProgressBar1 = 200;
constexpr int IdProgressBar2 = 210;

void RegisterSetupDialogs();
