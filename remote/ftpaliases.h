// The words a user types on the command line of a connection panel: DOS and ftp-client habits
// ("md x", "del x", "bye") become the server's commands before the line is sent.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct TFtpCommandAlias {
    std::string_view prefix;       // compared without case
    std::string_view replacement;  // the rest of the line follows it
};

inline constexpr std::array<TFtpCommandAlias, 17> FtpCommandAliases{{
    {"CD ", "CWD "},
    {"MD ", "MKD "},
    {"MKDIR ", "MKD "},
    {"RD ", "RMD "},
    {"RMDIR ", "RMD "},
    {"DEL ", "DELE "},
    {"DELETE ", "DELE "},
    {"RETR ", "GET "},
    {"STOR ", "PUT "},
    {"SEND ", "PUT "},
    {"EXIT", "QUIT"},
    {"BYE", "QUIT"},
    {"CLOSE", "QUIT"},
    {"QUOTE ", ""},
    {"REMOTEHELP", "HELP"},
    {"CHMOD", "SITE chmod"},
    {"CHOWN", "SITE chown"},
}};

// Every row whose prefix begins the text gives replacement + rest; the last such row wins. The
// result is cut to size characters.
void MapFtpCommandAlias(std::string& text, std::size_t size = 255);

// "SITE chmod " with the three octal digits of mode (owner, group, others), a blank and the name.
[[nodiscard]] std::string ChmodCommandText(unsigned mode, std::string_view name);
