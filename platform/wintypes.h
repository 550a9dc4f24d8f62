// The basic Windows types and constants the program's code is written against.
//
// The program was written for 16-bit Windows; here every handle and word has the width the Linux
// build needs: WPARAM/LPARAM hold a pointer, file sizes and positions elsewhere are 64-bit.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char*;
using LPCSTR = const char*;

// A window handle is a small number in the process's window table; 0 is no window.
using HWND = std::uint32_t;
// Module and instance handles: values below 32 are Windows' error codes from LoadLibrary.
using HINSTANCE = std::uintptr_t;
using HMODULE = std::uintptr_t;
// A file handle of the file-system layer; 0 and -1 mean none.
using HFILE = int;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr int MAX_PATH = 260;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }

// Further types of the window and process functions.
using SHORT = std::int16_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPVOID = void*;
using ATOM = WORD;
using HANDLE = std::uintptr_t;
using HGLOBAL = HANDLE;
using HMENU = std::uintptr_t;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
