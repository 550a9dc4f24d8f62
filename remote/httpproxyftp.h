// FTP through a web proxy: a connection whose proxy set is an HTTP proxy holds no connection of its
// own; every operation becomes one or a few "ftp://" requests sent to the proxy by a fresh HTTP
// client that lives for that operation only. Folders come back as HTML pages, turned into listing
// lines here. Renames, new or removed folders and raw commands cannot go this way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "remote/ftpproto.h"
#include "remote/httpget.h"

class THttpProxyFtp : public TProtoFtp {
public:
    explicit THttpProxyFtp(TComponent* owner);
    ~THttpProxyFtp() override;

    std::string GetDirectory() override;
    void SetDirectory(const std::string& dir) override;
    bool ChangeDirUp() override;
    void SetShowHiddenFiles(bool value) override;
    bool RemoveDir(const std::string& name) override;
    bool RemoveDirTree(const std::string& name) override;
    bool MakeDir(const std::string& name) override;
    bool DeleteFile(const std::string& name) override;
    std::int16_t Connect(bool option) override;
    std::int16_t Disconnect() override;
    void Abort() override;
    void FindFirst(HWND owner, RemoteSearchRec& rec) override;
    void FindNext(RemoteSearchRec& rec) override;
    void FindClose(RemoteSearchRec& rec) override;
    bool CheckConnected() override;
    std::int16_t GetFile(const char* remoteName, const char* localName, std::uint64_t remoteSize,
                         FtpTransferModeChar mode, bool resume) override;
    std::int16_t PutFile(const char* localName, const char* remoteName, FtpTransferModeChar mode, bool resume,
                         std::uint64_t remoteSize) override;
    std::int16_t PutDirTree(const char* localDir, const char* remoteName, FtpTransferModeChar mode,
                            RequestAutoFlags& AutoFlags, std::int16_t options, bool createFirst) override;
    bool SendCommand(const char* command) override;
    bool Rename(const char* oldName, const char* newName) override;
    bool SetTransferMode(char mode) override;
    void SetTextExtensions(const char* masks) override;
    void InvalidateDir(const std::string& dir) override;
    std::int32_t GetSpeedLimit() override;
    void SetSpeedLimit(std::int32_t value) override;
    void SetPaused(bool value) override;

    // The next folder request asks the proxy not to answer from its cache.
    [[nodiscard]] bool NoCacheNext() const { return noCacheNext_; }

    // The request object of one operation, set up from this connection: "ftp://" to hostname
    // through the proxy in FirewallHost, with the user's credentials unless the user is anonymous.
    void CreateProxyRequest(THttpGet& request) const;
    // A user name "anonymous" in any case: no credentials go into the request.
    [[nodiscard]] bool IsAnonymous() const;

private:
    enum class RequestKindOf { Download, Upload, Delete };
    // Up to five requests: redirects are followed, missing or refused credentials asked for.
    HttpGetResult RunRequestLoop(THttpGet& request, RequestKindOf kind, std::int64_t offset);
    bool AskCredentials(THttpGet& request, bool proxy);
    std::int16_t ProxyDownload(const std::string& path, const std::string& localFile, std::uint64_t size,
                               bool resume);
    std::int16_t ProxyUpload(const std::string& path, const std::string& localFile, std::int64_t offset);
    // The folder page of dir as converted listing lines in a private file; false when none.
    bool FetchProxyListing(const std::string& dir, std::string& file);
    std::int16_t UploadTree(std::string& localDir, bool remoteExists, FtpTransferModeChar mode,
                            RequestAutoFlags& AutoFlags, std::int16_t options, std::int16_t& tree);

    THttpGet* current_ = nullptr;
    bool noCacheNext_ = false;
    // The converted lines of the listing being read, and the next one.
    std::vector<std::string> lines_;
    std::size_t nextLine_ = 0;
};
