// A GET of 10 MiB, 100 MiB and 1 GiB (or the sizes in MiB given as arguments) from the test
// peer on 127.0.0.1 with THttpGet against `curl -o` of the same URL (goal: at most 1.2).
#include <QCoreApplication>

#include "bench/fileops_bench.h"
#include "platform/win16/module.h"
#include "remote/httpget.h"
// After the program's own sockets header: the C library's socket names are macros.
#include "tests/peers/http_test_peer.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string home = fobench::MakeHome();
    kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {10, 100, 1024};
    for (const long mib : sizes) {
        std::string body(static_cast<std::size_t>(mib) << 20, '\0');
        for (std::size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>(i * 131 + (i >> 9));
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        kvtest::HttpTestPeer peer([&](const std::string&) { return kvtest::HttpPeerReply{head, &body}; });
        const std::string target = home + "/got.bin";
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/file.bin";
        bool ok = true;
        fobench::Compare(
            (std::to_string(mib) + " MiB").c_str(), 5, [&] { std::filesystem::remove(target); },
            [&] {
                THttpGet get;
                get.hostname = "127.0.0.1:" + std::to_string(peer.Port());
                get.SetRemoteName("/file.bin");
                get.localname = "C:\\got.bin";
                ok = ok && get.Download() == 0;
            },
            [&] { fobench::RunTool({"curl", "-s", "-o", target, url}); }, "curl -o");
        if (!ok)
            std::printf("a download failed\n");
    }
    std::filesystem::remove_all(std::filesystem::path(home).parent_path());
    return 0;
}
