// The URL helpers of the HTTP client, used as well by the session layer and the connection
// dialogs: splitting a URL, taking the password out of one before it is kept, and %-encoding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "remote/datadeadline.h"
#include "remote/httpreply.h"

// The parts of a URL.
struct UrlParts {
    std::string user, password, host, path;
};

// Splits "[scheme://][user[:password]@]host[/path]": the path keeps its leading '/'; each part
// holds at most maxLen characters.
[[nodiscard]] UrlParts SplitUrl(const std::string& url, std::size_t maxLen = 255);

// Removes ":password" from the credentials of a URL of any scheme (or one without a scheme); true
// when something was removed.
bool StripUrlPassword(std::string& url);

// Blanks become "%20"; with reserved also each of ;:@&="+#%<> its "%XX". The text grows to at
// most maxLen characters.
void UrlEncodeText(std::string& text, std::size_t maxLen, bool reserved);

// ---- the HTTP client ----


// Percent progress (0..100); a handler that leaves it below 0 asks to abort.
using THttpProgressMessageEvent = std::function<void(void* sender, std::int16_t& progress)>;
// A log line: 1 heading, 2 connection state, 3 details, 4 the transfer summary.
using THttpStatusMessageEvent = std::function<void(void* sender, const std::string& message, void* ptobj, std::int16_t msgtype)>;

enum class HttpRequestKind { Get = 1, Delete = 2, Put = 3 };

// One request per call, each on a connection of its own, directly or through an HTTP proxy.
class THttpGet {
public:
    THttpGet();
    ~THttpGet();
    THttpGet(const THttpGet&) = delete;
    THttpGet& operator=(const THttpGet&) = delete;

    std::string protocol, hostname, username, password, proxyusername, proxypassword;
    std::string AdditionalHeaders, FirewallHost, localname;
    bool NoCache = false, Resume = false;
    std::int64_t DataSize = 0;
    THttpProgressMessageEvent OnProgressMessage;
    THttpStatusMessageEvent OnStatusMessage;
    std::int32_t SpeedLimit = 0;
    bool Paused = false;

    [[nodiscard]] const std::string& remotename() const { return remotename_; }
    void SetRemoteName(const std::string& name) { remotename_ = name; DataSize = 0; }

    HttpGetResult Download();
    HttpGetResult Upload(std::int64_t StartOffset);
    HttpGetResult Delete();
    void Abort();

    std::int64_t ResumeOffset = 0;
    std::int64_t TransferredBytes = 0;

    // The request head, and the same with the credentials hidden for the log. Empty when a
    // property holds a CR or LF (nothing is sent then).
    [[nodiscard]] std::string BuildHttpRequest(HttpRequestKind kind) const;
    [[nodiscard]] static std::string MaskRequestLog(const std::string& head);
    // The reply time-out in seconds (the connection settings' httptimeout): the whole reply head
    // and any draining have it, and a body that brings nothing (or only a trickle) for it ends.
    int timeoutSeconds = 30;

private:
    HttpGetResult Preamble(const char* heading);
    HttpGetResult OpenConnection();
    void CloseConnection();
    bool SendText(const std::string& text);
    // 1 data, 0 closed, -1 failed or timed out.
    [[nodiscard]] DWORD ReplyDeadlineMs() const { return static_cast<DWORD>(std::max(timeoutSeconds, 1)) * 1000; }
    int ReceiveSome(char* buffer, int count, int& got, DataDeadline& watch);
    // Reply bytes wait on the connection already (looked at for a millisecond): a server that
    // refuses an upload answers before the body is through.
    bool ReplyWaiting();
    bool ReadHeadLine(std::string& line, bool first, DataDeadline& watch);
    HttpGetResult ReadReply(HttpReplyHead& head);
    HttpGetResult ApplyRedirect(const HttpReplyHead& head);
    HttpGetResult ReceiveBody(const HttpReplyHead& head, const std::function<bool(const char*, std::size_t)>& sink);
    void Drain();
    void Status(const std::string& line, std::int16_t kind);
    void Progress(std::int64_t position);

    std::string remotename_;
    bool aborted_ = false, connected_ = false, bound_ = false, started_ = false;
    unsigned int socket_ = ~0u;
    std::string preRead_;
    unsigned long lastUpdate_ = 0;
};

class THttpDownload;
// The URL download's client over THttpGet.
[[nodiscard]] std::unique_ptr<THttpDownload> MakeHttpDownload();
