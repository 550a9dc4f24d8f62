// WNetGetConnection over the host model's mount table.
#include "platform/win16/wnet.h"

#include <cstring>
#include <string>

#include "platform/host/hoststate.h"

namespace {

// The Windows form of a mount's source: "//server/share" and "server:/export" become
// "\\server\share" and "\\server\export"; other sources keep their text with "\" for "/".
std::string NetworkName(const std::string& source)
{
    std::string name = source;
    const size_t colon = name.find(":/");
    if (name.rfind("//", 0) != 0 && colon != std::string::npos && colon > 0)
        name = "//" + name.substr(0, colon) + name.substr(colon + 1);
    for (char& c : name)
        if (c == '/')
            c = '\\';
    while (name.size() > 2 && name.back() == '\\')
        name.pop_back();
    return name;
}

}  // namespace

UINT WNetGetConnection(LPCSTR localName, LPSTR remoteName, UINT* remoteNameSize)
{
    if (localName == nullptr || remoteNameSize == nullptr)
        return WN_BAD_POINTER;
    const char letter = static_cast<char>(localName[0] & ~0x20);
    if (letter < 'A' || letter > 'Z' || localName[1] != ':' || localName[2] != '\0')
        return WN_BAD_LOCALNAME;
    const auto& drive = kvhost::State().drives[static_cast<size_t>(letter - 'A')];
    if (!drive)
        return WN_NOT_CONNECTED;
    const kvhost::MountEntry* mount = kvhost::MountOf(drive->root);
    if (mount == nullptr || !kvhost::IsNetworkFs(mount->fsType))
        return WN_NOT_CONNECTED;
    std::string name = NetworkName(mount->source);
    const size_t below = mount->mountPoint == "/" ? 0 : mount->mountPoint.size();
    if (drive->root.size() > below && drive->root != "/")
        name += NetworkName(drive->root.substr(below));
    const UINT needed = static_cast<UINT>(name.size() + 1);
    if (remoteName == nullptr || *remoteNameSize < needed) {
        *remoteNameSize = needed;
        return WN_MORE_DATA;
    }
    std::memcpy(remoteName, name.c_str(), needed);
    return WN_SUCCESS;
}

// WNetGetCaps: no 16-bit network driver on this platform.
WORD WNetGetCaps(WORD)
{
    return 0;
}
