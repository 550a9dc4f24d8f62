// Fuzzes the menu definition reader: any text builds a menu or none without fault; every faulty
// line is answered with OK, so the whole text is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "config/menufile.h"
#include "foundation/cmdlist.h"
#include "platform/vcl/menus.h"
#include "platform/win16/msgbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        kvwin::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        return true;
    }();
    (void)quiet;
    CommandList commands;
    commands.names = {"cm_Copy", "cm_Delete"};
    commands.numbers = {905, 908};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TMenuItem* start = nullptr;
    std::unique_ptr<TMainMenu> menu(ReadMenuDefinition(in, 0, "fuzz.mnu", commands, start, nullptr));
    return 0;
}
