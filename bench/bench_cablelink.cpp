// Files over the virtual cable: GET and PUT of 100 KiB, 1 MiB and 10 MiB between this process and
// a cable server in a child process, printing bytes per second. No outside program speaks this
// link, so the anchor is a bare byte loop on a cable of its own between two processes (four line
// changes per byte, no blocks, no files); goal: a ratio of at most 1.25.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fileops_bench.h"
#include "foundation/startup.h"
#include "platform/lpt/cable.h"
#include "remote/lpttrans.h"
#include "remote/lptserver.h"

namespace {

int Bit7(std::uint8_t status) { return (status >> 7) & 1; }

void ByteLoopSend(kvlpt::CableEnd& end, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint8_t>(i * 131);
        end.WriteData(static_cast<std::uint8_t>((b & 0x0F) | 0x10));
        while (Bit7(end.ReadStatus()) != 0) {
        }
        end.WriteData(static_cast<std::uint8_t>(b >> 4));
        while (Bit7(end.ReadStatus()) != 1) {
        }
    }
}

void ByteLoopReceive(kvlpt::CableEnd& end, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        while (Bit7(end.ReadStatus()) != 0) {
        }
        end.WriteData(0x10);
        while (Bit7(end.ReadStatus()) != 1) {
        }
        end.WriteData(0x00);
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

}  // namespace

int main()
{
    const std::string home = fobench::MakeHome("[Ports]\nLPT1=cable:bench\n");
    const std::string root = std::filesystem::path(home).parent_path().string();
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    IsWinNT = 0;
    const std::vector<std::pair<const char*, std::size_t>> sizes = {
        {"100 KiB", 100u << 10}, {"1 MiB", 1u << 20}, {"10 MiB", 10u << 20}};
    for (const auto& [label, size] : sizes) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 131 + (i >> 9));
        std::ofstream(home + "/src" + std::to_string(size), std::ios::binary) << data;
    }

    // The anchor: the bare byte loop.
    double anchor = 0;
    {
        constexpr std::size_t kLoopBytes = 1u << 20;
        const pid_t peer = Fork([] {
            std::string error;
            auto end = kvlpt::CableEnd::Open("anchor", error);
            if (end)
                ByteLoopReceive(*end, kLoopBytes);
        });
        std::string error;
        auto end = kvlpt::CableEnd::Open("anchor", error);
        if (!end)
            return 1;
        const double seconds = fobench::Seconds([&] { ByteLoopSend(*end, kLoopBytes); });
        waitpid(peer, nullptr, 0);
        anchor = kLoopBytes / seconds;
        std::printf("byte loop: %.0f bytes/s\n", anchor);
    }

    const pid_t server = Fork([] {
        TLptTrans conn(nullptr);
        conn.hostname = "LPT1";
        RunLptServer(conn);
    });
    TLptTrans client(nullptr);
    client.hostname = "LPT1";
    if (client.Connect(false) != 0) {
        kill(server, SIGTERM);
        return 1;
    }
    client.SetDirectory("C:\\");
    for (const auto& [label, size] : sizes) {
        const std::string source = "C:\\src" + std::to_string(size);
        const double put = fobench::Seconds(
            [&] { (void)client.PutFile(source.c_str(), ("put" + std::to_string(size)).c_str(), 'I', false, 0); });
        const double get = fobench::Seconds([&] {
            (void)client.GetFile(("src" + std::to_string(size)).c_str(), ("C:\\got" + std::to_string(size)).c_str(),
                                 size, 'I', false);
        });
        std::printf("%s: PUT %.0f bytes/s (ratio %.2f), GET %.0f bytes/s (ratio %.2f)\n", label, size / put,
                    anchor / (size / put), size / get, anchor / (size / get));
        std::fflush(stdout);
    }
    client.Disconnect();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(root);
    return 0;
}
