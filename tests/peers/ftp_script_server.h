// A small FTP server that plays a script, for the reply shapes a real server never sends: it
// listens on 127.0.0.1, takes one control connection, sends the greeting, then for every step
// reads one command line, checks its start and answers with the step's raw bytes. A PASV step
// opens a data listener and names it (or another host); a step with data sends or takes the data
// over the data connection and then sends its final reply; a step may close the connection or,
// as a stalling server does, hold its final reply back.
// Every wait is bounded (5 s), so a client that misbehaves fails the test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

namespace kvtest {

struct FtpStep {
    std::string expect;         // the command line must start with this
    std::string reply;          // raw bytes sent back (may hold several lines or replies)
    bool pasv = false;          // open a data listener; reply "227 ... (h,h,h,h,p1,p2)"
    std::string pasvHost = "127,0,0,1";
    bool sendData = false;      // after reply: accept, send data, close, then send final
    bool takeData = false;      // after reply: accept, read to the end, then send final
    std::string data;
    std::string final;
    bool closeAfter = false;    // close the control connection after the reply
    bool endless = false;       // sendData: data sent again and again until the client stops taking it
    int trickleMs = 0;          // the reply sent one byte at a time, this many ms apart
    int dataTrickleMs = 0;      // sendData: the data sent one byte at a time, this many ms apart
    bool silentData = false;    // after reply: accept the data connection and send nothing on it
    bool deafData = false;      // after reply: accept the data connection and never read from it
    // A stalling server: the step's final reply (sent after the reply, with or without data) is
    // held back until the client sends something or closes, or the bound of a hanging client's
    // wait has passed; onHold is called on the server's thread as the hold begins.
    bool hold = false;
    std::function<void()> onHold;
};

class FtpScriptServer {
    // A client that hangs on a silent or trickling data connection is let go after 20 s, so the
    // test fails instead of hanging.
    static constexpr int kHangBoundRounds = 200;
    // A held reply is let go after 5 s: sooner than the client gives up on a reply of its own.
    static constexpr int kHoldRounds = 50;

public:
    FtpScriptServer(std::string greeting, std::vector<FtpStep> steps)
        : greeting_(std::move(greeting)), steps_(std::move(steps))
    {
        listener_ = Listen(port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~FtpScriptServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    [[nodiscard]] int Port() const { return port_; }
    // How the last held reply's hold went: not held (yet), holding now, ended by the client
    // (it sent something or closed), or ended by the bound with the client still silent.
    enum class Hold { None, Holding, ClientSpoke, TimeRanOut };
    [[nodiscard]] Hold HoldState() const { return hold_; }
    // The command lines received, without CR LF.
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::string Uploaded()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return uploaded_;
    }
    // Waits until the script ran to its end (or failed); true when every step matched.
    bool Finish()
    {
        if (thread_.joinable())
            thread_.join();
        return ok_;
    }

private:
    static int Listen(int& port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(s, 2);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        return s;
    }
    bool Wait(int fd)
    {
        for (int i = 0; i < 50 && !stop_; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0)
                return true;
        }
        return false;
    }
    int Accept(int fd)
    {
        if (!Wait(fd))
            return -1;
        return ::accept(fd, nullptr, nullptr);
    }
    // False when the peer no longer takes anything.
    static bool SendText(int fd, const std::string& text)
    {
        std::size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t r = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (r <= 0)
                return false;
            sent += static_cast<std::size_t>(r);
        }
        return true;
    }
    // A slow server: one byte, then a pause, until the text is sent, the peer is gone or the
    // server stops.
    bool Trickle(int fd, const std::string& text, int pauseMs)
    {
        for (char c : text) {
            if (stop_ || !SendText(fd, std::string(1, c)))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        return true;
    }
    // A data connection held open without a byte, until the client closes it, the server stops
    // or the bound of every wait of a hanging client has passed.
    void HoldSilent(int fd)
    {
        char c = 0;
        for (int i = 0; i < kHangBoundRounds && !stop_; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && ::recv(fd, &c, 1, 0) <= 0)
                return;
        }
    }
    // A data connection held open and never read from, until the server stops or the bound of
    // every wait of a hanging client has passed.
    void HoldDeaf()
    {
        for (int i = 0; i < kHangBoundRounds && !stop_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The final reply of a stalling step waits for the client's next word (read later as usual)
    // or the bound of a hanging client's wait.
    void HoldReply(int fd, const FtpStep& step)
    {
        hold_ = Hold::Holding;
        if (step.onHold)
            step.onHold();
        for (int i = 0; i < kHoldRounds && !stop_; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (!pending_.empty() || ::poll(&p, 1, 100) > 0) {
                hold_ = Hold::ClientSpoke;
                return;
            }
        }
        hold_ = Hold::TimeRanOut;
    }
    bool ReadLine(int fd, std::string& line)
    {
        line.clear();
        while (true) {
            const std::size_t end = pending_.find("\r\n");
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                return true;
            }
            if (!Wait(fd))
                return false;
            char buf[512];
            const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0)
                return false;
            pending_.append(buf, static_cast<std::size_t>(got));
        }
    }
    void Run()
    {
        const int control = Accept(listener_);
        if (control < 0)
            return;
        SendText(control, greeting_);
        int data = -1;
        bool ok = true;
        for (const FtpStep& step : steps_) {
            std::string line;
            if (!ReadLine(control, line)) {
                ok = false;
                break;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(line);
            }
            if (line.compare(0, step.expect.size(), step.expect) != 0) {
                ok = false;
                SendText(control, "500 unexpected\r\n");
                break;
            }
            if (step.pasv) {
                int port = 0;
                data = Listen(port);
                SendText(control, "227 Entering Passive Mode (" + step.pasvHost + "," + std::to_string(port / 256) +
                                      "," + std::to_string(port % 256) + ")\r\n");
                continue;
            }
            if (step.trickleMs > 0)
                Trickle(control, step.reply, step.trickleMs);
            else
                SendText(control, step.reply);
            const bool withData = step.sendData || step.takeData || step.silentData || step.deafData;
            if (!withData && step.hold) {
                HoldReply(control, step);
                SendText(control, step.final);
            }
            if (withData && data >= 0) {
                const int peer = Accept(data);
                if (peer >= 0 && step.deafData) {
                    HoldDeaf();
                } else if (peer >= 0 && step.silentData) {
                    HoldSilent(peer);
                } else if (peer >= 0 && step.sendData && step.dataTrickleMs > 0) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100 * kHangBoundRounds);
                    while (Trickle(peer, step.data, step.dataTrickleMs) && step.endless &&
                           std::chrono::steady_clock::now() < until) {
                    }
                } else if (peer >= 0 && step.sendData && step.endless) {
                    while (!stop_ && SendText(peer, step.data)) {
                    }
                } else if (peer >= 0 && step.sendData) {
                    SendText(peer, step.data);
                }
                if (peer >= 0 && step.takeData) {
                    std::string in;
                    while (Wait(peer)) {
                        char buf[4096];
                        const ssize_t got = ::recv(peer, buf, sizeof buf, 0);
                        if (got <= 0)
                            break;
                        in.append(buf, static_cast<std::size_t>(got));
                    }
                    std::lock_guard<std::mutex> lock(mutex_);
                    uploaded_ = in;
                }
                if (peer >= 0)
                    ::close(peer);
                ::close(data);
                data = -1;
                if (step.closeAfter)
                    break;
                if (step.hold)
                    HoldReply(control, step);
                SendText(control, step.final);
            }
            if (step.closeAfter)
                break;
        }
        // The rest (QUIT and so on) is read and answered until the client closes.
        std::string line;
        while (!step_closed(ok) && ReadLine(control, line)) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(line);
            }
            SendText(control, line.rfind("QUIT", 0) == 0 ? "221 Bye\r\n" : "500 unexpected\r\n");
            if (line.rfind("QUIT", 0) == 0)
                break;
        }
        if (data >= 0)
            ::close(data);
        ::close(control);
        ok_ = ok;
    }
    bool step_closed(bool) const { return !steps_.empty() && steps_.back().closeAfter; }

    std::string greeting_;
    std::vector<FtpStep> steps_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ok_{false};
    std::atomic<Hold> hold_{Hold::None};
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::string uploaded_;
    std::string pending_;
};

// A peer of raw bytes (a SOCKS proxy's side): for every step it reads the step's number of bytes
// and sends the step's answer; what it read is kept.
class RawScriptServer {
public:
    struct Step {
        std::size_t read;
        std::string answer;
    };
    explicit RawScriptServer(std::vector<Step> steps) : steps_(std::move(steps))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~RawScriptServer()
    {
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    [[nodiscard]] int Port() const { return port_; }
    std::string Read()
    {
        if (thread_.joinable())
            thread_.join();
        return read_;
    }

private:
    static bool Wait(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 5000) > 0;
    }
    void Run()
    {
        if (!Wait(listener_))
            return;
        const int peer = ::accept(listener_, nullptr, nullptr);
        for (const Step& step : steps_) {
            std::size_t have = 0;
            while (have < step.read && Wait(peer)) {
                char buf[512];
                const ssize_t got = ::recv(peer, buf, std::min(sizeof buf, step.read - have), 0);
                if (got <= 0)
                    break;
                read_.append(buf, static_cast<std::size_t>(got));
                have += static_cast<std::size_t>(got);
            }
            if (have < step.read)
                break;
            ::send(peer, step.answer.data(), step.answer.size(), MSG_NOSIGNAL);
        }
        // Wait for the client to close, so the answers are never cut by a reset.
        char c;
        while (Wait(peer) && ::recv(peer, &c, 1, 0) > 0) {
        }
        ::close(peer);
    }
    std::vector<Step> steps_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string read_;
};

}  // namespace kvtest
