// Listing a folder of 1,000, 10,000 and 100,000 entries with the FTP transport (connect, log in,
// FindFirst to the last FindNext, quit) against curl listing the same folder, both from a vsftpd
// the benchmark starts on 127.0.0.1, in alternating rounds: against curl's LIST, the same command
// ours sends (goal: ratio at most 3.0 at 100,000 and growth in proportion to the count).
// The program's sockets header before the host's: the host's names are macros.
#include "remote/tovinftp.h"

#include <QApplication>

#include <fcntl.h>

#include <fstream>

#include "bench/fileops_bench.h"
#include "platform/win16/module.h"
#include "tests/peers/vsftpd_peer.h"

namespace {

void MakeEmptyFiles(const std::string& dir, long count)
{
    std::filesystem::create_directories(dir);
    for (long i = 0; i < count; ++i) {
        const std::string name = dir + "/entry " + std::to_string(i) + ".dat";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
            ::close(fd);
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
    {
        // Static: an exit on a failed round still stops it.
        static const kvpeer::VsftpdPeer server(dir, served);
        if (!server.up) {
            std::printf("vsftpd did not start\n");
            return 1;
        }
        const struct {
            long count;
            int rounds;
        } sizes[] = {{1000, 7}, {10000, 5}, {100000, 5}};
        for (const auto& s : sizes) {
            const std::string folder = served + "/list" + std::to_string(s.count);
            MakeEmptyFiles(folder, s.count);
            // curl's path is relative to the login folder, the served one.
            const std::string url = "ftp://" + server.Host() + "/list" + std::to_string(s.count) + "/";
            const std::string curlOut = home + "/curl.txt";
            const auto ours = [&] {
                TTovinFtp ftp(nullptr);
                ftp.hostname = server.Host();
                ftp.username = "anonymous";
                ftp.password = "bench@korvane";
                ftp.UnattendedMode = true;
                if (ftp.Connect(true) != ConnectOk)
                    std::exit((std::printf("connect failed\n"), 1));
                ftp.SetDirectory(folder);
                RemoteSearchRec rec;
                long listed = 0;
                ftp.FindFirst(0, rec);
                for (ftp.FindNext(rec); LastFileError == RemoteFindOk; ftp.FindNext(rec))
                    ++listed;
                ftp.FindClose(rec);
                ftp.Disconnect();
                if (listed != s.count)
                    std::exit((std::printf("listed %ld of %ld entries\n", listed, s.count), 1));
            };
            const std::string label = std::to_string(s.count) + " entries";
            fobench::Compare(
                (label + " vs LIST").c_str(), s.rounds, [] {}, ours,
                [&] { fobench::RunTool({"curl", "-s", "-o", curlOut, url}); }, "curl (LIST)");
            // curl's last listing must be whole, or its times mean nothing.
            std::ifstream listed(curlOut);
            long lines = 0;
            for (std::string line; std::getline(listed, line);)
                ++lines;
            if (lines != s.count)
                std::printf("curl listed %ld lines of %ld\n", lines, s.count);
            std::filesystem::remove(curlOut);
            fobench::RemoveFolder(folder);
        }
    }
    std::filesystem::remove_all(std::filesystem::path(home).parent_path());
    return 0;
}
