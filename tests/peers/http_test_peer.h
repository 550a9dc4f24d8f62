// A small HTTP/1.1 server for the client's tests, on a loopback address and a port the system
// chooses. Each connection's request (head and body) is recorded; the reply is what the test's
// handler gives for it: raw bytes, sent as they are, so a test can serve chunked bodies, wrong
// lengths and ranges, redirects, bare documents, or stop sending (stall) until the test ends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

struct HttpPeerReply {
    std::string bytes;
    const std::string* body = nullptr;  // sent after bytes, without a copy (large bodies)
    bool stall = false;  // keep the connection open after the bytes, sending nothing more
    // The bytes from trickleFrom on are sent one at a time, trickleMs apart (again and again when
    // endless), until the client goes, the test ends or 20 s have passed.
    int trickleMs = 0;
    std::size_t trickleFrom = 0;
    bool endless = false;
};

class HttpTestPeer {
public:
    using Handler = std::function<HttpPeerReply(const std::string& request)>;

    explicit HttpTestPeer(Handler handler, const char* address = "127.0.0.1") : handler_(std::move(handler))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 8) == 0;
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::pipe(stop_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HttpTestPeer()
    {
        ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    HttpTestPeer(const HttpTestPeer&) = delete;
    HttpTestPeer& operator=(const HttpTestPeer&) = delete;

    [[nodiscard]] bool Listening() const { return ok_; }
    [[nodiscard]] int Port() const { return port_; }
    // The handler answers as soon as a request's head is in, reading none of its body (a server
    // refusing an upload).
    void AnswerAfterHead() { answerAfterHead_ = true; }
    [[nodiscard]] std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    bool WaitReadable(int fd)
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        for (;;) {
            if (::poll(p, 2, -1) < 0)
                return false;
            if (p[1].revents != 0)
                return false;
            if (p[0].revents != 0)
                return true;
        }
    }
    // The head up to the empty line, then as many body bytes as Content-Length says.
    std::string ReadRequest(int fd)
    {
        std::string request;
        char buffer[65536];
        std::size_t need = std::string::npos;
        while (WaitReadable(fd)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
            const std::size_t end = request.find("\r\n\r\n");
            if (end != std::string::npos && need == std::string::npos) {
                need = end + 4;
                const std::size_t cl = request.find("Content-Length: ");
                if (cl != std::string::npos && cl < end && !answerAfterHead_)
                    need += std::stoull(request.substr(cl + 16));
            }
            if (need != std::string::npos && request.size() >= need)
                break;
        }
        return request;
    }
    static bool SendAll(int fd, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void Trickle(int fd, const HttpPeerReply& reply)
    {
        const std::size_t from = std::min(reply.trickleFrom, reply.bytes.size());
        if (!SendAll(fd, reply.bytes.substr(0, from)))
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            for (std::size_t i = from; i < reply.bytes.size(); ++i) {
                pollfd p{stop_[0], POLLIN, 0};
                if (std::chrono::steady_clock::now() >= until || ::poll(&p, 1, reply.trickleMs) != 0 ||
                    !SendAll(fd, reply.bytes.substr(i, 1)))
                    return;
            }
        } while (reply.endless);
    }
    void Serve()
    {
        while (WaitReadable(listener_)) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::string request = ReadRequest(fd);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const HttpPeerReply reply = handler_(request);
            if (reply.trickleMs > 0)
                Trickle(fd, reply);
            else if (SendAll(fd, reply.bytes) && reply.body != nullptr)
                SendAll(fd, *reply.body);
            if (reply.stall) {
                pollfd p{stop_[0], POLLIN, 0};
                pollfd q[2] = {p, {fd, POLLRDHUP, 0}};
                ::poll(q, 2, -1);  // until the test ends or the client goes
            }
            ::close(fd);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    bool ok_ = false;
    std::atomic<bool> answerAfterHead_{false};
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace kvtest
