// The run-time binding of the two codec libraries. The program never links them: it loads them
// on first use, so that it starts and works without them and only what needs them fails.
//
// ARJ/LZH library ("kdarjlzh.dll"): four variables that hold first-use stubs until the library is
// bound by ordinal; absent, the method masks are 0 and extractions answer UnpackLibraryMissing.
// Deflate library ("kdmzip16.dll"): four variables bound by name after LoadDeflateLibrary.
// Callers never call a library export directly, only through these variables.
#pragma once

#include "codecs/kdarjlzh.h"
#include "codecs/kdmzip16.h"
#include "platform/win16/wintypes.h"

// ---- ARJ/LZH library ----

extern BYTE ArjLzhTried;           // 1 once the library was looked for; it is looked for once a run
extern HINSTANCE ArjLzhHandle;     // below 32: the loader's error code, not a handle
extern GetSupportedMethodsProc GetArjMethods;
extern GetSupportedMethodsProc GetLzhMethods;
extern UnpackFileProc UnarjFile;
extern UnpackFileProc UnlzhFile;

// Unit initialisation: points the four variables at the first-use stubs.
void InitArjLzhBinding();
// Loads the library and binds ordinals 6, 8, 7 and 9; all four or none. True when bound.
bool BindArjLzhLibrary();
// Exit routine: frees the library when it was loaded.
void FreeArjLzhLibrary();

// The library's file name.
inline constexpr const char* ArjLzhLibraryName = "kdarjlzh.dll";

// ---- deflate library ----

extern HINSTANCE DeflateHandle;    // 0 while the library is not loaded
extern StartDeflateProc StartDeflate;
extern DeflateChunkProc DeflateChunk;
extern DoneDeflateProc DoneDeflate;
extern UpdateOnlyCrcProc UpdateOnlyCrc;
// The library's file name; also the %s of the callers' "File %s not found!" message.
extern const char* DeflateLibraryName;

// True when the library is loaded and its four entry points are bound; tried again at every call
// while it is not loaded.
bool LoadDeflateLibrary();
// Exit routine: frees the library when it is loaded.
void FreeDeflateLibrary();

// For tests: back to the state at program start (libraries freed, nothing tried).
void ResetCodecBindingForTests();
