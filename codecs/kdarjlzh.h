// The ARJ/LZH extraction library (deliverable KDARJLZH, file libkdarjlzh.so): its exported calls.
//
// Ordinals of the entry table: 1 GETUNPACKDLLVERSION, 6 GETARJSUPPORTEDMETHODS, 7 UNARJFILE,
// 8 GETLZHSUPPORTEDMETHODS, 9 UNLZHFILE, 10 WEP. The program binds 6 to 9 by ordinal.
#pragma once

#include <cstdint>

#include "foundation/unpackresult.h"
#include "platform/win16/wintypes.h"

// Extraction flags: bit 0x10 says the member is a directory.
//   archive        the archive file, opened and closed within the call
//   target         the file to create (missing folders are made), or the folder for a directory;
//                  a full Windows path. When it ends with the member's stored path, the folder
//                  before that path is taken as the user's; otherwise only its drive's root is,
//                  and no folder below it may be a link
//   headerOffset   the member's header (ARJ: its 0xEA60 id; LZH: the first byte of the header)
//   progressWindow where WM_COMMAND with the percentage goes (0 = none; then commandId is a
//                  virtual-key code that stops the call while held down)
using GetUnpackDllVersionProc = WORD (*)();
using GetSupportedMethodsProc = DWORD (*)();
using UnpackFileProc = UnpackResult (*)(const char* archive, const char* target, WORD flags,
                                        std::uint64_t headerOffset, HWND progressWindow,
                                        WORD commandId);

extern "C" {
WORD GETUNPACKDLLVERSION();
DWORD GETARJSUPPORTEDMETHODS();
UnpackResult UNARJFILE(const char* archive, const char* target, WORD flags,
                       std::uint64_t headerOffset, HWND progressWindow, WORD commandId);
DWORD GETLZHSUPPORTEDMETHODS();
UnpackResult UNLZHFILE(const char* archive, const char* target, WORD flags,
                       std::uint64_t headerOffset, HWND progressWindow, WORD commandId);
int WEP(int exitCode);
}
