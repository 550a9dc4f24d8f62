// Connection slots of the program's own slot table served by a recording transport
// (recording_transport.h): made as the program makes a slot's transport, connected at once, so
// that a test drives the connections' real functions (and what they register) against a host
// folder.
#pragma once

#include <memory>
#include <string>

#include "remote/ftpcmds.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"

namespace kvtest {

inline RecordingTransport& OpenRecordingSlot(int slot, const std::string& servedHostFolder,
                                             const std::string& host = "ftp.example")
{
    SetTransportFactory([servedHostFolder](TransportKind) {
        return std::unique_ptr<TProtoFtp>(std::make_unique<RecordingTransport>(servedHostFolder));
    });
    CreateSlotConnection(slot, 0, false, false);
    auto& transport = static_cast<RecordingTransport&>(*GetSlotConnection(slot));
    transport.SetConnectedForTests(true);
    transport.hostname = host;
    return transport;
}

// The connections' registrations made as at the program's start, and a slot made for each bit of
// mask (bit n = slot n), each by OpenRecordingSlot, with user "user" on host "host<n>".
inline void OpenRecordingSlots(WORD mask, const std::string& servedHostFolder = {})
{
    InstallRemoteSeams();
    for (int n = 0; n < 10; ++n)
        if ((mask & (1u << n)) != 0)
            OpenRecordingSlot(n, servedHostFolder, "host" + std::to_string(n)).username = "user";
}

}  // namespace kvtest
