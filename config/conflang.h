// The Language page of the options dialog: the language file of the user interface (the built-in
// English or a file of the program's "language" folder) and the main menu's definition file; and
// how the dialog titles its pages from the language file.
#pragma once

#include <string>
#include <vector>

class TDLGCONFIGALL;

void BuildLanguagePage(TDLGCONFIGALL& dialog);
void LoadLanguagePage(TDLGCONFIGALL& dialog);
void SaveLanguagePage(TDLGCONFIGALL& dialog);
// Captions of the pages from language text 5102 (its pieces between line feeds, in the order
// Layout, Operation, Display, Language, Edit/View, Font, Color, Misc., Packer, Zip packer,
// Tabstops, FTP), then the category list.
void ApplyPageTitles(TDLGCONFIGALL& dialog);
// Proposes the chosen language's menu file (its file name with the extension ".mnu").
void MenuFileFromLanguage(TDLGCONFIGALL& dialog);
// The command line that opens a menu file in the editor: the path is one argument.
std::string MenuEditCommandLine(const std::string& path);
