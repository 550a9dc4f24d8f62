// A vsftpd started on 127.0.0.1 from a config written into a folder of the caller's, for the FTP
// tests and benchmarks: unprivileged (it runs as the launching user, without a chroot, so paths
// are the real ones), anonymous with uploads and new folders allowed; with an e-mail list the
// anonymous password is checked against it; extraConfig lines are added to the config as they
// are. Stopped when the object goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

// The host's socket headers after the program's: include this after remote/tovinftp.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

extern char** environ;

namespace kvpeer {

// A free port on 127.0.0.1 (the system's choice, given back at once).
inline int FreePort()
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

inline bool Accepting(int port)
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

// Starts a server program (no shell) and waits until it accepts on the port (up); the process,
// or 0 when it could not start or ended before accepting.
inline pid_t SpawnUntilAccepting(std::vector<std::string> args, int port, bool& up)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    up = false;
    if (posix_spawnp(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    for (int i = 0; i < 400; ++i) {
        up = Accepting(port);
        if (up)
            return pid;
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return 0;
        ::usleep(25000);
    }
    return pid;
}

class VsftpdPeer {
public:
    // dir holds the config (and the e-mail list); served is the anonymous root.
    VsftpdPeer(const std::string& dir, const std::string& served, const std::string& allowedPassword = "",
               const std::string& extraConfig = "")
        : port(FreePort())
    {
        std::ofstream conf(dir + "/vsftpd.conf");
        conf << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
             << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
             << "anon_root=" << served << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
             << "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\nseccomp_sandbox=NO\n"
             << "xferlog_enable=NO\npasv_enable=YES\nport_enable=YES\nconnect_from_port_20=NO\n"
             << "pasv_address=127.0.0.1\n";
        if (!allowedPassword.empty()) {
            std::ofstream(dir + "/emails") << allowedPassword << "\n";
            conf << "secure_email_list_enable=YES\nemail_password_file=" << dir << "/emails\n";
        }
        conf << extraConfig;
        conf.close();
        pid_ = SpawnUntilAccepting({"vsftpd", dir + "/vsftpd.conf"}, port, up);
    }
    ~VsftpdPeer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VsftpdPeer(const VsftpdPeer&) = delete;
    VsftpdPeer& operator=(const VsftpdPeer&) = delete;

    [[nodiscard]] std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
    // The address of a folder of the host (an absolute path: the server runs unconfined as the
    // caller's user, its "/" is the host's).
    [[nodiscard]] std::string Url(const std::string& hostFolder) const
    {
        return "ftp://anonymous:guest@" + Host() + hostFolder;
    }

    const int port;
    bool up = false;

private:
    pid_t pid_ = 0;
};

}  // namespace kvpeer
