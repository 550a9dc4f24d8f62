// MMSYSTEM's command strings (mciSendString), as far as the program sends them: opening a CD
// drive under an alias, its door opened or closed, the alias closed.
#pragma once

#include <string>
#include <string_view>

#include "platform/win16/wintypes.h"

constexpr DWORD MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr DWORD MCIERR_HARDWARE = 262;
constexpr DWORD MCIERR_INVALID_DEVICE_NAME = 263;

// mciSendString: runs one command string; 0 for success, else an MCI error. Here only
// "open X: type cdaudio alias A", "set A door open|closed [wait]" and "close A"; the door moves by
// the CD-ROM driver's eject and close-tray requests on the block device mounted at the drive.
DWORD mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback);

namespace kvwin::mci {

// One command string taken apart (words compared without case).
struct MciCommand {
    enum class Verb { unknown, open, set, close } verb = Verb::unknown;
    std::string device;  // open: the device ("d:"); set and close: the alias
    std::string type;    // open: "cdaudio"
    std::string alias;   // open: the alias given
    enum class Door { none, open, closed } door = Door::none;
    bool wait = false;
};
MciCommand ParseMciString(std::string_view command);

}  // namespace kvwin::mci
