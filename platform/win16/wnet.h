// The network driver's connection query, as the drive bar and network paths use it.
#pragma once

#include "platform/win16/wintypes.h"

// The network functions' result codes.
constexpr UINT WN_SUCCESS = 0x0000;
constexpr UINT WN_NOT_SUPPORTED = 0x0001;
constexpr UINT WN_NET_ERROR = 0x0002;
constexpr UINT WN_MORE_DATA = 0x0003;
constexpr UINT WN_BAD_POINTER = 0x0004;
constexpr UINT WN_BAD_VALUE = 0x0005;
constexpr UINT WN_NOT_CONNECTED = 0x0030;
constexpr UINT WN_BAD_LOCALNAME = 0x0033;
constexpr UINT WN_CONNECTION_CLOSED = 0x0036;

// WNetGetConnection: Windows gives the network name a local device ("X:") is connected to;
// WN_MORE_DATA with the room needed when the buffer is too small.
// Here a drive whose host folder lies on a network file system is connected: the name is the
// mount's source in the Windows form ("//server/share" and "server:/export" become
// "\\server\share" and "\\server\export") followed by the drive root's folders below the mount.
// Every other mapped drive is not connected; a name that is no drive letter is a bad local name.
UINT WNetGetConnection(LPCSTR localName, LPSTR remoteName, UINT* remoteNameSize);

// WNetGetCaps: Windows answers the installed network driver's capabilities of one index (0xFFFF:
// the driver's module handle). Here no 16-bit network driver is installed: every index answers 0,
// so nothing offers the driver's dialogs and no directory shows as shared.
WORD WNetGetCaps(WORD index);
