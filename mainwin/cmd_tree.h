// The installer of the directory tree, quick search, compare and drive tip commands.
#pragma once

void InstallTreeCommands();
