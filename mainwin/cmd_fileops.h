// The file operations' commands: copy and move (F5, F6), make directory (F7), delete (F8), the
// occupied space, and the drops that copy, move or delete through the same engines.
#pragma once

void InstallFileOperationCommands();
