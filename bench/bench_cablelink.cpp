// Files over the virtual cable: GET and PUT of 100 KiB, 1 MiB and 10 MiB (or the sizes asked for,
// 100 MiB among them) between this process and a cable server in a child process, printing bytes
// per second. No outside program speaks this link, so the anchor is a bare byte loop of the same
// size through the same port registers, on a cable of its own between two processes (four line
// changes per byte, no blocks, no files); goal: a ratio of at most 1.25. Ours and the anchor take
// five rounds in turn at each size, the order turned round every round; each line prints the
// medians and the ratio (ours / the byte loop's time) with its spread and the load.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fileops_bench.h"
#include "foundation/startup.h"
#include "platform/lpt/lptports.h"
#include "remote/lpttrans.h"
#include "remote/lptserver.h"

namespace {

// The anchor's cable is LPT2, reached through the same port registers as the transfers' LPT1.
constexpr std::uint16_t kAnchorData = 0x278;
constexpr std::uint16_t kAnchorStatus = kAnchorData + 1;
// Timed rounds at every size, ours and the anchor in turn.
constexpr int kRounds = 5;

int Busy() { return (kvlpt::PortIn(kAnchorStatus) >> 7) & 1; }

void ByteLoopSend(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint8_t>(i * 131);
        kvlpt::PortOut(kAnchorData, static_cast<std::uint8_t>((b & 0x0F) | 0x10));
        while (Busy() != 0) {
        }
        kvlpt::PortOut(kAnchorData, static_cast<std::uint8_t>(b >> 4));
        while (Busy() != 1) {
        }
    }
}

void ByteLoopReceive(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        while (Busy() != 0) {
        }
        kvlpt::PortOut(kAnchorData, 0x10);
        while (Busy() != 1) {
        }
        kvlpt::PortOut(kAnchorData, 0x00);
    }
}

pid_t Fork(const std::function<void()>& child)
{
    const pid_t pid = fork();
    if (pid == 0) {
        child();
        _exit(0);
    }
    return pid;
}

struct Size {
    std::string label;
    std::size_t bytes;
};

// "100K", "1M", "10M", "100M": a size in KiB or MiB; 0 when it is none.
std::size_t ParseSize(const std::string& text)
{
    char* end = nullptr;
    const unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || n == 0)
        return 0;
    const std::string unit = end;
    if (unit == "K" || unit == "KiB")
        return n << 10;
    if (unit == "M" || unit == "MiB")
        return n << 20;
    return 0;
}

std::string Label(std::size_t bytes)
{
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

}  // namespace

// Arguments: the sizes to move (100K 1M 10M without any; 100M asks for 100 MiB).
int main(int argc, char** argv)
{
    std::vector<Size> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::size_t bytes = ParseSize(argv[i]);
        if (bytes == 0) {
            std::fprintf(stderr, "usage: %s [SIZE...], SIZE like 100K, 1M, 100M\n", argv[0]);
            return 2;
        }
        sizes.push_back({Label(bytes), bytes});
    }
    if (sizes.empty())
        sizes = {{"100 KiB", 100u << 10}, {"1 MiB", 1u << 20}, {"10 MiB", 10u << 20}};
    const std::string home = fobench::MakeHome("[Ports]\nLPT1=cable:bench\nLPT2=cable:anchor\n");
    const std::string root = std::filesystem::path(home).parent_path().string();
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    IsWinNT = 0;
    for (const Size& size : sizes) {
        std::string data(size.bytes, '\0');
        for (std::size_t i = 0; i < size.bytes; ++i)
            data[i] = static_cast<char>(i * 131 + (i >> 9));
        std::ofstream(home + "/src" + std::to_string(size.bytes), std::ios::binary) << data;
    }

    // The anchor, for each size and round: the bare byte loop of as many bytes, timed as a transfer
    // is, from the first byte to the last acknowledgement, with the other side already waiting (one
    // byte goes ahead untimed, as a transfer's connection is made before it).
    const pid_t peer = Fork([&sizes] {
        for (const Size& size : sizes)
            for (int round = 0; round < kRounds; ++round)
                ByteLoopReceive(size.bytes + 1);
    });
    const pid_t server = Fork([] {
        TLptTrans conn(nullptr);
        conn.hostname = "LPT1";
        RunLptServer(conn);
    });
    TLptTrans client(nullptr);
    client.hostname = "LPT1";
    if (client.Connect(false) != 0) {
        kill(server, SIGTERM);
        kill(peer, SIGTERM);
        return 1;
    }
    client.SetDirectory("C:\\");
    for (const Size& size : sizes) {
        const std::string name = std::to_string(size.bytes);
        benchkit::Pair put, get;
        for (int round = 0; round < kRounds; ++round) {
            double anchor = 0, tPut = 0, tGet = 0;
            const auto runAnchor = [&] {
                ByteLoopSend(1);
                anchor = fobench::Seconds([&] { ByteLoopSend(size.bytes); });
            };
            const auto runOurs = [&] {
                tPut = fobench::Seconds(
                    [&] { (void)client.PutFile(("C:\\src" + name).c_str(), ("put" + name).c_str(), 'I', false, 0); });
                tGet = fobench::Seconds([&] {
                    (void)client.GetFile(("src" + name).c_str(), ("C:\\got" + name).c_str(), size.bytes, 'I', false);
                });
            };
            benchkit::InTurn(round, runOurs, runAnchor);
            put.Add(tPut, anchor);
            get.Add(tGet, anchor);
        }
        double load[3] = {};
        getloadavg(load, 3);
        std::printf("%s PUT: %s (load %.2f)\n", size.label.c_str(), put.Figures("byte loop").c_str(), load[0]);
        std::printf("%s GET: %s (load %.2f)\n", size.label.c_str(), get.Figures("byte loop").c_str(), load[0]);
        std::fflush(stdout);
    }
    waitpid(peer, nullptr, 0);
    client.Disconnect();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(root);
    return 0;
}
