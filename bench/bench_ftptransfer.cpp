// Downloads and uploads of 10 MiB, 100 MiB and 256 MiB (more rounds at the smaller sizes, where
// one round is short and the machine's noise larger) with the FTP transport against curl (-o and
// -T), both from a vsftpd the benchmark starts on 127.0.0.1, in alternating rounds; each round
// connects, logs in, moves the file and quits, as curl does (goal: ratio at most 1.11).
// The program's sockets header before the host's: the host's names are macros.
#include "remote/tovinftp.h"

#include <QApplication>

#include <fstream>

#include "bench/fileops_bench.h"
#include "platform/win16/module.h"
#include "tests/peers/vsftpd_peer.h"

namespace {

void MakeFile(const std::string& path, std::uint64_t size)
{
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + (i >> 9));
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t done = 0; done < size; done += block.size()) {
        block[0] = static_cast<char>(done >> 20);
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - done)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string home = fobench::MakeHome();
    const std::string own = benchkit::OwnFolder();
    kvwin::SetLibraryFolderForTests(own.substr(0, own.rfind('/')) + "/bin");  // the program folder
    const std::string dir = home + "/../ftp";
    const std::string served = dir + "/served";
    std::filesystem::create_directories(served);
    // Kept for the whole run: an exit on a failed round ends it with the process.
    static const kvpeer::VsftpdPeer server(dir, served);
    if (!server.up) {
        std::printf("vsftpd did not start\n");
        return 1;
    }
    const int port = server.port;
    const std::string url = "ftp://127.0.0.1:" + std::to_string(port) + "/";
    auto session = [&](const std::function<void(TTovinFtp&)>& work) {
        TTovinFtp ftp(nullptr);
        ftp.hostname = "127.0.0.1:" + std::to_string(port);
        ftp.username = "anonymous";
        ftp.password = "bench@korvane";
        ftp.UnattendedMode = true;
        if (const std::int16_t r = ftp.Connect(true); r != ConnectOk) {
            std::printf("connect failed: %s\n", ConnectResultText(r).c_str());
            std::exit(1);
        }
        work(ftp);
        ftp.Disconnect();
    };
    const struct {
        const char* label;
        std::uint64_t size;
        int rounds;
    } sizes[] = {{"10 MiB", 10ull << 20, 11}, {"100 MiB", 100ull << 20, 7}, {"256 MiB", 256ull << 20, 5}};
    for (const auto& s : sizes) {
        MakeFile(served + "/down.bin", s.size);
        MakeFile(home + "/up.bin", s.size);
        fobench::Compare(
            (std::string("download ") + s.label).c_str(), s.rounds,
            [&] { std::filesystem::remove(home + "/down.bin"); },
            [&] {
                session([&](TTovinFtp& ftp) {
                    if (ftp.GetFile("down.bin", "C:\\down.bin", s.size, 'I', false) != TransferOk)
                        std::exit((std::printf("download failed\n"), 1));
                });
            },
            [&] { fobench::RunTool({"curl", "-s", "-o", home + "/down.bin", url + "down.bin"}); }, "curl -o");
        fobench::Compare(
            (std::string("upload ") + s.label).c_str(), s.rounds,
            [&] { std::filesystem::remove(served + "/up.bin"); },
            [&] {
                session([&](TTovinFtp& ftp) {
                    if (ftp.PutFile("C:\\up.bin", "up.bin", 'I', false, 0) != TransferOk)
                        std::exit((std::printf("upload failed\n"), 1));
                });
            },
            [&] { fobench::RunTool({"curl", "-s", "-T", home + "/up.bin", url + "up.bin"}); }, "curl -T");
        std::filesystem::remove(served + "/down.bin");
        std::filesystem::remove(served + "/up.bin");
        std::filesystem::remove(home + "/down.bin");
        std::filesystem::remove(home + "/up.bin");
    }
    std::filesystem::remove_all(std::filesystem::path(home).parent_path());
    return 0;
}
