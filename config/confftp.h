// The FTP page of the options dialog: retries, the default transfer mode, where new connections
// open, the connection log file, passive mode for new sessions and a range of ports for
// active-mode data connections. Kept in the connection settings file.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

class TDLGCONFIGALL;

void BuildFtpPage(TDLGCONFIGALL& dialog);
void LoadFtpPage(TDLGCONFIGALL& dialog);
void SaveFtpPage(TDLGCONFIGALL& dialog);
// A port typed in an edit: a whole number from 0 to 65535; false for anything else.
bool ParsePort(const std::string& text, WORD& port);
