// The named command numbers as the program answers them: every number whose own name
// CommandNameOf gives. A panel command's right and active numbers answer the left one's name and
// are left out.
#pragma once

#include <vector>

#include "foundation/commands.h"

inline std::vector<CommandName> NamedCommands()
{
    std::vector<CommandName> named;
    for (int n = 1; n <= 0xFFFF; ++n) {
        const bool otherSide = (n >= 201 && n <= 231) || (n >= 301 && n <= 331 && n != 304 && n != 305);
        const auto number = static_cast<CommandNumber>(n);
        if (!otherSide && !CommandNameOf(number).empty())
            named.push_back({number, CommandNameOf(number)});
    }
    return named;
}
