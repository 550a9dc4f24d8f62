// Fuzzes the unpackers' name gate: a target and a member name, split at the first zero byte.
// Whatever the gate accepts stays below the folder it names as the user's.
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/unpacktarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = all.find('\0');
    const std::string target(all.substr(0, zero));
    const std::string member(zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1));
    (void)IsUnsafeMemberPath(member);
    for (const bool whole : {false, true}) {
        const std::size_t root = UnpackRootLength(target, member, whole);
        if (root > target.size() || (root != 0 && target[root - 1] != '\\' && target[root - 1] != '/'))
            std::abort();   // the archive's names begin behind a separator
        if (!IsUnsafeUnpackTarget(target, root)) {
            // An accepted target holds no name that climbs or roots itself.
            if (IsUnsafeMemberPath(target.substr(3)) || target.size() > 259)
                std::abort();
        }
    }
    return 0;
}
