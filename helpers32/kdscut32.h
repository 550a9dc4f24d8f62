// kdscut32: the shortcut library. The file manager reaches it through the generic thunks
// ("InitOle2@0", "DoneOle2@0", "CreateShortcut@12") to make a shortcut of a file, a folder or a
// program. A shortcut here is a freedesktop Desktop Entry: Type=Link with the target's file URL,
// or for a program Type=Application with its command and its folder.
#pragma once

#include <cstdint>
#include <string>

#define KDSCUT32_EXPORT extern "C" __attribute__((visibility("default")))

// InitOle2: 1 when OLE is ready. This platform has no OLE and a Desktop Entry needs none: 1.
KDSCUT32_EXPORT std::uint32_t InitOle2();
// DoneOle2: 1 after an InitOle2, 0 when none came before.
KDSCUT32_EXPORT std::uint32_t DoneOle2();
// CreateShortcut: writes the shortcut of target (a Windows path) to linkFile (a Windows path) with
// the description as its comment; 1 when the file was saved, else 0. The file is written under
// a new name beside it and renamed over, so an old shortcut is replaced whole or not at all.
KDSCUT32_EXPORT std::uint32_t CreateShortcut(const char* target, const char* linkFile,
                                             const char* description);
