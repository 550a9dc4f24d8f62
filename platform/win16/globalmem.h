// KERNEL global memory blocks, as the clipboard hands them over.
#pragma once

#include "platform/win16/wintypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// GlobalAlloc: a block of that size (always zeroed here); 0 when there is no memory.
HGLOBAL GlobalAlloc(UINT flags, DWORD size);
// GlobalLock: the block's address; nullptr for a handle that is not a block.
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
DWORD GlobalSize(HGLOBAL block);
// GlobalFree: 0 when freed, the handle when it is not a block.
HGLOBAL GlobalFree(HGLOBAL block);
