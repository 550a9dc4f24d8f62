// A squid web proxy started on 127.0.0.1 from a config written into a folder of the caller's, for
// the tests of FTP through a web proxy: in the foreground, without a cache, a pid file or logs,
// allowing every request. Its shared-memory segments carry a name of this run's own, so that
// squids of parallel tests never meet, and are removed when it ends. Stopped when the object goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/peers/vsftpd_peer.h"

namespace kvpeer {

class SquidPeer {
public:
    explicit SquidPeer(const std::string& dir) : port(FreePort()), name_("kvsquid" + std::to_string(port))
    {
        const std::string config = dir + "/squid.conf";
        std::ofstream(config) << "http_port 127.0.0.1:" << port << "\npid_filename none\ncache_log /dev/null\n"
                              << "access_log none\ncache_store_log none\ncache deny all\ncache_mem 8 MB\n"
                              << "http_access allow all\nshutdown_lifetime 0 seconds\n";
        pid_ = SpawnUntilAccepting({"squid", "-N", "-n", name_, "-f", config}, port, up);
    }
    ~SquidPeer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // It ends at once (no shutdown lifetime); a squid that hangs is killed.
            int status = 0;
            for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                ::usleep(25000);
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        std::error_code ignored;
        for (const char* segment : {"cf__metadata", "cf__queues", "cf__readers"})
            std::filesystem::remove("/dev/shm/" + name_ + "-" + segment + ".shm", ignored);
    }
    SquidPeer(const SquidPeer&) = delete;
    SquidPeer& operator=(const SquidPeer&) = delete;

    [[nodiscard]] std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

    const int port;
    bool up = false;

private:
    std::string name_;
    pid_t pid_ = 0;
};

}  // namespace kvpeer
