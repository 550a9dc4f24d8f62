// The file operations' commands: copy and move (F5, F6), delete (F8), and the drops that copy,
// move or delete through the same engines.
#pragma once

void InstallFileOperationCommands();
