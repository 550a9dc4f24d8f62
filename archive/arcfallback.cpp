#include "archive/arcfallback.h"

#include "platform/host/hosttime.h"

namespace arcfb {

DWORD UnixToDosTime(std::int64_t seconds, bool)
{
    return kvhost::DosDateTimeOfUnixTime(seconds);
}

} // namespace arcfb
