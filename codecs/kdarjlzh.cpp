// The ARJ/LZH extraction library's exports and its start-up.
#include "codecs/kdarjlzh.h"

#include "codecs/arjdecode.h"
#include "codecs/lzhdecode.h"
#include "codecs/unpackframe.h"
#include "platform/win16/module.h"

// Exported C entry points that hand their arguments unchanged to the ARJ and LZH extractors and
// return their results as they come. A static initializer registers these entry points by ordinal
// and then starts the library, all while it is being loaded.
#define KV_EXPORT __attribute__((visibility("default")))

// ---- exports ----

extern "C" {

KV_EXPORT WORD GETUNPACKDLLVERSION()
{
    return 0x0101;
}

KV_EXPORT DWORD GETARJSUPPORTEDMETHODS()
{
    return kvcodecs::kArjSupportedMethods;
}

KV_EXPORT UnpackResult UNARJFILE(const char* archive, const char* target, WORD flags,
                                 std::uint64_t headerOffset, HWND progressWindow, WORD commandId)
{
    return kvcodecs::ArjExtract(archive, target, flags, headerOffset, progressWindow, commandId);
}

KV_EXPORT DWORD GETLZHSUPPORTEDMETHODS()
{
    return kvcodecs::kLzhSupportedMethods;
}

KV_EXPORT UnpackResult UNLZHFILE(const char* archive, const char* target, WORD flags,
                                 std::uint64_t headerOffset, HWND progressWindow, WORD commandId)
{
    return kvcodecs::LzhExtract(archive, target, flags, headerOffset, progressWindow, commandId);
}

// The Win16 exit procedure: it ignores its argument, releases nothing and returns 1 for success.
KV_EXPORT int WEP(int)
{
    return 1;
}

}  // extern "C"

// ---- start-up ----
namespace {

// Callers bind by these numbers, so an existing entry must keep its ordinal; gaps such as 2 to 5
// are fine.
constexpr ModuleEntry kEntryTable[] = {{1, "GETUNPACKDLLVERSION"}, {6, "GETARJSUPPORTEDMETHODS"},
                                       {7, "UNARJFILE"},           {8, "GETLZHSUPPORTEDMETHODS"},
                                       {9, "UNLZHFILE"},           {10, "WEP"}};

// LibMain: runs once when the library is loaded.
[[maybe_unused]] const bool started = [] {
    // The last argument counts entries, here 6, and is not the highest ordinal, 10.
    RegisterModuleEntryTable(reinterpret_cast<const void*>(&GETUNPACKDLLVERSION), kEntryTable,
                             sizeof kEntryTable / sizeof kEntryTable[0]);
    // This runs during static initialization, so it must not rely on dynamically initialized
    // globals of other source files, whose order is unspecified.
    kvcodecs::StartArjLzhLibrary();
    return true;
}();

}  // namespace
