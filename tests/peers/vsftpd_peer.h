// vsftpd started by a test on 127.0.0.1, serving one folder of the test's world to anonymous
// users (any password, uploads, folders and deletions allowed), its listings in local time.
#pragma once

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvtest {

class VsftpdPeer {
public:
    // Serves folder (made when missing); false when the server does not come up.
    bool Start(const std::string& folder, const std::string& configDir)
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(configDir);
        port = FreePort();
        const std::string conf = configDir + "/vsftpd.conf";
        std::ofstream(conf) << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
                            << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
                            << "no_anon_password=YES\nanon_root=" << folder
                            << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                            << "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\n"
                            << "seccomp_sandbox=NO\nxferlog_enable=NO\npasv_enable=YES\nport_enable=YES\n"
                            << "connect_from_port_20=NO\npasv_address=127.0.0.1\nuse_localtime=YES\n"
                            << "mdtm_write=YES\n";
        server_.setProgram("vsftpd");
        server_.setArguments({QString::fromStdString(conf)});
        server_.start();
        if (!server_.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (Accepting(port))
                return true;
            server_.waitForFinished(50);  // returns early only when the server ended
        }
        return false;
    }
    ~VsftpdPeer()
    {
        server_.kill();
        server_.waitForFinished(5000);
    }

    // The address of a folder of the host (an absolute path: the server runs unconfined as the
    // test's user, its "/" is the host's).
    [[nodiscard]] std::string Url(const std::string& hostFolder) const
    {
        return "ftp://anonymous:guest@127.0.0.1:" + std::to_string(port) + hostFolder;
    }

    int port = 0;

private:
    static int FreePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }
    static bool Accepting(int port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }

    QProcess server_;
};

}  // namespace kvtest
