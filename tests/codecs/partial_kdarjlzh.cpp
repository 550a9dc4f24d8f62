// An ARJ/LZH library whose entry table lacks ordinal 9 (UNLZHFILE): the binding must take it for
// absent, also for ARJ.
#include "platform/win16/module.h"

extern "C" {
__attribute__((visibility("default"))) unsigned GETARJSUPPORTEDMETHODS() { return 0x1F; }
__attribute__((visibility("default"))) unsigned GETLZHSUPPORTEDMETHODS() { return 0x1B3; }
__attribute__((visibility("default"))) short UNARJFILE(const char*, const char*, unsigned short,
                                                       unsigned long long, unsigned, unsigned short) {
  return 0;
}
}

namespace {
constexpr ModuleEntry kEntries[] = {{6, "GETARJSUPPORTEDMETHODS"}, {7, "UNARJFILE"},
                                    {8, "GETLZHSUPPORTEDMETHODS"}};
const bool registered = [] {
  RegisterModuleEntryTable(reinterpret_cast<const void*>(&GETARJSUPPORTEDMETHODS), kEntries, 3);
  return true;
}();
}  // namespace
