// The run-time binding of the ARJ/LZH library and the deflate library.
#include "archive/codecbind.h"

#include <cstdlib>

#include "platform/win16/module.h"
#include "platform/win16/sysinfo.h"

// ---- state ----

BYTE ArjLzhTried = 0;
// After a failed load this keeps the loader's code, and after a failed bind it is 0, so tests for
// a loaded library compare with 32.
HINSTANCE ArjLzhHandle = 0;

HINSTANCE DeflateHandle = 0;
StartDeflateProc StartDeflate = nullptr;
DeflateChunkProc DeflateChunk = nullptr;
DoneDeflateProc DoneDeflate = nullptr;
UpdateOnlyCrcProc UpdateOnlyCrc = nullptr;
const char* DeflateLibraryName = "kdmzip16.dll";

namespace {

constexpr WORD OrdinalGetArjMethods = 6;
constexpr WORD OrdinalUnarjFile = 7;
constexpr WORD OrdinalGetLzhMethods = 8;
constexpr WORD OrdinalUnlzhFile = 9;
constexpr UINT SemFailCriticalErrors = 0x0001;
constexpr UINT SemNoOpenFileErrorBox = 0x8000;

bool arjLzhExitChained = false;
bool deflateExitChained = false;

// Exit routines run last-registered first, as the program's exit chain does.
void ChainExit(bool& chained, void (*routine)()) {
  // A library can be freed and loaded again within one run; the flag stays set, so its exit
  // routine is registered once and frees whatever is loaded at exit.
  if (chained) return;
  chained = true;
  std::atexit(routine);
}

// ---- first-use stubs ----

DWORD GetArjMethodsStub() { return BindArjLzhLibrary() ? GetArjMethods() : 0; }
// A successful bind has overwritten GetLzhMethods by the time it is called here, so the call
// reaches the library and not this stub again.
DWORD GetLzhMethodsStub() { return BindArjLzhLibrary() ? GetLzhMethods() : 0; }

UnpackResult UnarjFileStub(const char* archive, const char* target, WORD flags,
                           std::uint64_t offset, HWND window, WORD commandId) {
  return BindArjLzhLibrary() ? UnarjFile(archive, target, flags, offset, window, commandId)
                             : UnpackLibraryMissing;
}

UnpackResult UnlzhFileStub(const char* archive, const char* target, WORD flags,
                           std::uint64_t offset, HWND window, WORD commandId) {
  return BindArjLzhLibrary() ? UnlzhFile(archive, target, flags, offset, window, commandId)
                             : UnpackLibraryMissing;
}

template <typename Proc>
Proc Bind(HINSTANCE module, LPCSTR name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

}  // namespace

// The variables start at the stubs, so a call before the unit's initialisation is still safe.
GetSupportedMethodsProc GetArjMethods = GetArjMethodsStub;
GetSupportedMethodsProc GetLzhMethods = GetLzhMethodsStub;
UnpackFileProc UnarjFile = UnarjFileStub;
UnpackFileProc UnlzhFile = UnlzhFileStub;

// ---- ARJ/LZH library ----

void InitArjLzhBinding() {
  GetArjMethods = GetArjMethodsStub;
  GetLzhMethods = GetLzhMethodsStub;
  UnarjFile = UnarjFileStub;
  UnlzhFile = UnlzhFileStub;
}

bool BindArjLzhLibrary() {
  // Only the first call can return true. Later ones return false even after a successful bind,
  // which suits the stubs, since they leave the variables once binding succeeds.
  if (ArjLzhTried) return false;
  // Set before the load, so a failed attempt counts too and is not repeated at each call.
  ArjLzhTried = 1;
  ArjLzhHandle = LoadLibrary(ArjLzhLibraryName);  // the error mode stays as it is
  if (ArjLzhHandle < 32) return false;
  // MAKEINTRESOURCE carries the ordinal in the pointer value, so GetProcAddress looks the export
  // up by number instead of reading a name.
  GetArjMethods = Bind<GetSupportedMethodsProc>(ArjLzhHandle, MAKEINTRESOURCE(OrdinalGetArjMethods));
  GetLzhMethods = Bind<GetSupportedMethodsProc>(ArjLzhHandle, MAKEINTRESOURCE(OrdinalGetLzhMethods));
  UnarjFile = Bind<UnpackFileProc>(ArjLzhHandle, MAKEINTRESOURCE(OrdinalUnarjFile));
  UnlzhFile = Bind<UnpackFileProc>(ArjLzhHandle, MAKEINTRESOURCE(OrdinalUnlzhFile));
  if (!GetArjMethods || !GetLzhMethods || !UnarjFile || !UnlzhFile) {
    // One missing entry point makes the whole library absent.
    InitArjLzhBinding();
    // The stubs are back in place before this, so no variable points into the unloaded module.
    // With ArjLzhTried set they now answer 0 or UnpackLibraryMissing.
    FreeLibrary(ArjLzhHandle);
    ArjLzhHandle = 0;
    return false;
  }
  ChainExit(arjLzhExitChained, FreeArjLzhLibrary);
  return true;
}

void FreeArjLzhLibrary() {
  if (ArjLzhHandle >= 32) FreeLibrary(ArjLzhHandle);
  ArjLzhHandle = 0;
}

// ---- deflate library ----

bool LoadDeflateLibrary() {
  // The handle is stored only after all four entry points were found, so a nonzero value also
  // means they are bound.
  if (DeflateHandle != 0) return true;
  // Keeps Windows from showing its own error box for a missing file; the caller learns of it from
  // the false result.
  SetErrorMode(SemFailCriticalErrors | SemNoOpenFileErrorBox);  // left so afterwards
  // Held in a local so that a loader error code never reaches DeflateHandle, which is tested
  // against 0 only.
  const HINSTANCE h = LoadLibrary(DeflateLibraryName);
  if (h < 32) {
    DeflateHandle = 0;
    return false;
  }
  StartDeflate = Bind<StartDeflateProc>(h, "StartDeflate");
  DeflateChunk = Bind<DeflateChunkProc>(h, "DeflateChunk");
  DoneDeflate = Bind<DoneDeflateProc>(h, "DoneDeflate");
  UpdateOnlyCrc = Bind<UpdateOnlyCrcProc>(h, "UpdateOnlyCrc");
  if (!StartDeflate || !DeflateChunk || !DoneDeflate || !UpdateOnlyCrc) {
    FreeLibrary(h);
    DeflateHandle = 0;
    return false;
  }
  DeflateHandle = h;
  ChainExit(deflateExitChained, FreeDeflateLibrary);
  return true;
}

void FreeDeflateLibrary() {
  if (DeflateHandle != 0) FreeLibrary(DeflateHandle);
  DeflateHandle = 0;
}

void ResetCodecBindingForTests() {
  FreeArjLzhLibrary();
  FreeDeflateLibrary();
  ArjLzhTried = 0;
  // With the flag cleared and the stubs restored, the next call through any of the four variables
  // looks for the library again.
  InitArjLzhBinding();
}
