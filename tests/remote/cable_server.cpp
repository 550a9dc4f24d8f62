// The other copy of the program on the cable of LPT1, in a process of its own: runs the cable
// server over the test world whose root is argv[1] (its drive C: is the world's home folder), and
// writes the server's log lines to standard output. It serves until it is stopped. With "slow"
// after the root, every listed entry takes 300 ms, as on a slow disk; with "late-verdict" it reads
// the verdict of each block it sends 150 ms late, as a busy machine may, and logs any turn to
// sending that waited its hold out ("turnaround waited out"); with "test" it runs the cable
// test instead, and with "test-cut2" the cable test with its data line D2 cut; with "nt" it serves
// through the port device (the NT way) instead of the port table; with "client" it is the client
// instead: it fetches C:\served\hello.txt into C:\right\fetched.txt and ends, 0 when that worked.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "platform/host/hostpath.h"
#include "platform/lpt/lptports.h"
#include "remote/lptport.h"
#include "remote/lpttrans.h"
#include "remote/lptserver.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    if (argc == 3 && std::strcmp(argv[2], "slow") == 0)
        CableListingEntryHook = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    if (argc == 3 && std::strcmp(argv[2], "late-verdict") == 0) {
        LptVerdictReadHook = [] {
            if (LptTurnaroundTimeouts() > 0)
                std::printf("9 turnaround waited out\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        };
    }
    const std::string root = argv[1];
    kvhost::HostOptions options;
    options.mountInfoPath = root + "/mountinfo";
    options.labelDir = root + "/labels";
    kvhost::ReloadHostState(options);
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    const std::string mode = argc == 3 ? argv[2] : "";
    IsWinNT = mode == "nt" ? 1 : 0;
    TLptTrans conn(nullptr);
    conn.hostname = "LPT1";
    conn.OnStatusMessage = [](TObject*, const std::string& line, TProtoFtp*, std::int16_t kind) {
        std::printf("%d %s\n", kind, line.c_str());
        std::fflush(stdout);
    };
    if (mode == "test" || mode == "test-cut2") {
        // The port's cable end is taken when the test opens the port, before its first line.
        if (mode == "test-cut2") {
            conn.OnStatusMessage = [](TObject*, const std::string& line, TProtoFtp*, std::int16_t kind) {
                static bool cut = false;
                if (!cut)
                    cut = kvlpt::CutPortLine(1, 2);
                std::printf("%d %s%s\n", kind, line.c_str(), cut ? "" : " (not cut yet)");
                std::fflush(stdout);
            };
        }
        TestLptCable(conn);
        return 0;
    }
    if (mode == "client") {
        if (conn.Connect(false) != 0)
            return 1;
        conn.SetDirectory("C:\\served");
        const bool got = conn.GetFile("hello.txt", "C:\\right\\fetched.txt", 0, 'I', false) == TransferOk;
        conn.Disconnect();
        return got ? 0 : 1;
    }
    RunLptServer(conn);
    return 0;
}
