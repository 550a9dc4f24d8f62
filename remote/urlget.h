// Downloading the one file an "http:" URL names into the active panel's folder, once, with the
// HTTP client: the local name, a backup of an existing file until the download succeeded, the
// retries of an interrupted download, the credentials a server or proxy asks for, and the report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win16/wintypes.h"

// The HTTP client as a URL download drives it (results are the HttpGetResult codes: 0 done, 13
// aborted, 14 and 24 interrupted, 17 and 23 credentials wanted, 20 repeat, others failures).
class THttpDownload {
public:
    virtual ~THttpDownload() = default;
    std::string host, user, password, remoteName, localName;
    std::string proxyHost, proxyUser, proxyPassword;
    bool resume = false;
    std::function<void(const std::string& line, std::int16_t kind)> onStatus;
    std::function<void(std::int16_t& percent)> onProgress;
    virtual int Download() = 0;
    virtual void Abort() = 0;
};

// Replaces the URL download's client (tests: a scripted server); empty, the download uses the
// HTTP client of remote/httpget. The test world empties it.
using THttpClientFactory = std::function<std::unique_ptr<THttpDownload>()>;
void SetHttpClientFactory(THttpClientFactory factory);

// 2 downloaded, 6 aborted, 5 failed.
int DownloadUrl(HWND owner, const std::string& url, int proxy);
void ReportHttpError(HWND owner, int result, const std::string& text, bool showBox);
