// Fuzzes the split descriptor reader and the name it gives: the name the combine would create
// is one plain name in the target folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/unpacktarget.h"
#include "tools/combinefile.h"
#include "tools/toolpaths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SplitDescriptor descriptor;
    ParseSplitDescriptor(text, descriptor);
    if (descriptor.fileName) {
        const std::string name = tools::SafeLeafName(*descriptor.fileName, "part.out");
        if (name.empty() || IsUnsafeMemberPath(name) || name.find_first_of("\\/:") != std::string::npos)
            std::abort();
        for (const char c : name)
            if (static_cast<unsigned char>(c) < 0x20)
                std::abort();
    }
    for (const auto next : {&NextNameLastChar, &NextNameBeforePoint, &NextNameCounter})
        (void)next(text.substr(0, 300));
    return 0;
}
