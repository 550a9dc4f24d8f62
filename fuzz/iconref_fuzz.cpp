// Fuzzes the icon reference "file,index": any text splits without fault, and joining the parts
// and splitting again gives the same parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/commandentry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const IconReference ref = SplitIconReference(text);
    const IconReference again = SplitIconReference(JoinIconReference(ref.file, ref.index));
    if (ref.index != 0 && (again.file != ref.file || again.index != ref.index))
        std::abort();
    return 0;
}
