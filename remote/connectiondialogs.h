// The program's dialogs with the connections' one question: a run that works on a connection slot
// whose connection was lost asks "Connection lost, reconnect?" and has it made anew. Installed
// once at start in place of the file operations' dialogs, which it extends.
#pragma once

#include "panels/filedialogs.h"

class ConnectionDialogs : public FileDialogs {
public:
    int AskReconnect(int slot) override;
};

// The one instance the main window installs.
ConnectionDialogs& TheConnectionDialogs();
