/*
 * Passes the reconnect question to ReconnectIfLost and creates the shared instance on first use.
 */
#include "remote/connectiondialogs.h"

#include "remote/ftpconnect.h"

int ConnectionDialogs::AskReconnect(int slot) { return ReconnectIfLost(Owner(), slot); }

ConnectionDialogs& TheConnectionDialogs()
{
    static ConnectionDialogs dialogs;
    return dialogs;
}
