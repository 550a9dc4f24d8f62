// A transport for tests: it serves the files of a host folder as its remote tree, records every
// operation it is asked for (`calls`, one line each) and can be told to fail: a download that
// breaks after some bytes, results given in order per remote name, an upload refused, a connect
// that fails, extra listing entries of any name (names a hostile server could send).
//
// Remote paths are "/" and the folder's paths below it; the current directory starts at "/".
// Downloads go through the base's DownloadTarget, as every transport's do.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "remote/ftpproto.h"

namespace kvtest {

class RecordingTransport : public TProtoFtp {
public:
    explicit RecordingTransport(std::string servedHostFolder = {}) : TProtoFtp(nullptr), served(std::move(servedHostFolder))
    {
        CurrentDir = "/";
        DirKnown = true;
    }

    // ---- what the test sets and reads ----
    std::string served;              // the host folder behind "/"
    std::vector<std::string> calls;  // "Connect", "SetDirectory /a", "GetFile a.txt C:\\t\\a.txt resume" ...
    std::vector<int> pauses;         // the pauses between tries, in milliseconds
    bool connectWorks = true;
    bool commandWorks = true;
    // Results GetFile gives for a remote name, in order, before it transfers for real.
    std::map<std::string, std::deque<std::int16_t>> getResults;
    // A download of this name writes this many bytes, then breaks (result 5, connection lost when
    // dropConnection).
    std::map<std::string, std::uint64_t> breakAfter;
    bool dropConnection = false;
    // Entries listed in a remote folder besides the served ones (attr 0x10 for a folder); a
    // download of one serves `fakeContent`.
    std::map<std::string, std::vector<RemoteSearchRec>> extraEntries;
    // Remote names an upload of fails (nothing is written).
    std::set<std::string> refusedUploads;
    // Called with the remote name after an upload was written.
    std::function<void(const std::string& remoteName)> afterPut;
    std::string fakeContent = "served";

    static RemoteSearchRec Entry(const std::string& name, BYTE attr = 0, std::uint64_t size = 0)
    {
        RemoteSearchRec rec;
        std::snprintf(rec.name, sizeof rec.name, "%s", name.c_str());
        rec.attr = attr;
        rec.size = static_cast<DWORD>(size);
        rec.sizeHigh = static_cast<DWORD>(size >> 32);
        return rec;
    }

    void SetConnectedForTests(bool v) { connected_ = v; }
    void SetBusyForTests(bool v) { busy_ = v; }
    void SetCanResumeForTests(bool v) { canResume_ = v; }
    void SetTransferredForTests(bool v) { atLeastOneByteTransferred_ = v; }
    std::string& CurrentDirForTests() { return CurrentDir; }

    // ---- the operations ----
    std::string GetDirectory() override
    {
        success_ = true;
        return CurrentDir;
    }
    void SetDirectory(const std::string& dir) override
    {
        calls.push_back("SetDirectory " + dir);
        const std::string target = Resolve(dir);
        success_ = !target.empty() && std::filesystem::is_directory(Host(target)) && !IsLink(target);
        if (success_)
            CurrentDir = target;
        DirKnown = success_;
    }
    bool ChangeDirUp() override
    {
        calls.push_back("ChangeDirUp");
        SetDirectory("..");
        return success_;
    }
    void SetShowHiddenFiles(bool value) override
    {
        showHiddenFiles_ = value;
        ClearListingCache();
    }
    bool RemoveDir(const std::string& name) override { return Record("RemoveDir " + name, RemoveHost(name, false)); }
    bool RemoveDirTree(const std::string& name) override { return Record("RemoveDirTree " + name, RemoveHost(name, true)); }
    bool MakeDir(const std::string& name) override
    {
        std::error_code ec;
        const bool ok = std::filesystem::create_directory(Host(Resolve(name)), ec);
        if (ok)
            InvalidateDir(CurrentDir);
        return Record("MakeDir " + name, ok);
    }
    bool DeleteFile(const std::string& name) override
    {
        std::error_code ec;
        const bool ok = std::filesystem::remove(Host(Resolve(name)), ec);
        if (ok)
            InvalidateDir(CurrentDir);
        return Record("DeleteFile " + name, ok);
    }
    std::int16_t Connect(bool option) override
    {
        calls.push_back(option ? "Connect quiet" : "Connect");
        aborted_ = false;
        connected_ = connectWorks;
        return connectWorks ? ConnectOk : ConnectFailed;
    }
    std::int16_t Disconnect() override
    {
        calls.push_back("Disconnect");
        const bool was = connected_;
        connected_ = false;
        return was ? 0 : 3;
    }
    void Abort() override
    {
        calls.push_back("Abort");
        aborted_ = true;
        FireStatusMessage("Cancel pressed!", LogDialogue);
    }
    void FindFirst(HWND, RemoteSearchRec& rec) override
    {
        calls.push_back("FindFirst " + CurrentDir);
        std::vector<RemoteSearchRec> listing_;
        listing_.push_back(Entry("..", 0x10));
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Host(CurrentDir), ec)) {
            RemoteSearchRec r = Entry(e.path().filename().string());
            if (e.is_symlink())
                r.attr = 0x40;
            else if (e.is_directory())
                r.attr = 0x10;
            else {
                const std::uint64_t size = e.file_size();
                r.size = static_cast<DWORD>(size);
                r.sizeHigh = static_cast<DWORD>(size >> 32);
            }
            listing_.push_back(r);
        }
        for (const RemoteSearchRec& r : extraEntries[CurrentDir])
            listing_.push_back(r);
        rec.listingHandle = ++lastHandle_;
        listings_[rec.listingHandle] = {std::move(listing_), 0};
        Fill(rec);
    }
    void FindNext(RemoteSearchRec& rec) override { Fill(rec); }
    void FindClose(RemoteSearchRec& rec) override
    {
        listings_.erase(rec.listingHandle);
        rec.listingHandle = 0;
    }
    bool CheckConnected() override { return connected_ && !busy_; }
    std::int16_t GetFile(const char* remoteName, const char* localName, std::uint64_t remoteSize,
                         FtpTransferModeChar mode, bool resume) override
    {
        (void)remoteSize;
        calls.push_back(std::string("GetFile ") + remoteName + " " + localName + (resume ? " resume" : "") +
                        (mode == 'A' ? " text" : ""));
        aborted_ = false;
        atLeastOneByteTransferred_ = false;
        auto scripted = getResults.find(remoteName);
        if (scripted != getResults.end() && !scripted->second.empty()) {
            const std::int16_t r = scripted->second.front();
            scripted->second.pop_front();
            return r;
        }
        if (std::filesystem::is_directory(Host(Resolve(remoteName))))
            return TransferFailed;  // a server refuses to send a folder (a link to one included)
        const std::string data = Content(remoteName);
        DownloadTarget out;
        if (!out.Open(localName))
            return TransferFailed;
        const auto cut = breakAfter.find(remoteName);
        const std::size_t count = cut != breakAfter.end() ? std::min<std::size_t>(cut->second, data.size()) : data.size();
        if (count > 0 && !out.Write(data.data(), count)) {
            out.Fail(false);
            return TransferFailed;
        }
        atLeastOneByteTransferred_ = count > 0;
        if (cut != breakAfter.end()) {
            out.Fail(false);
            if (dropConnection)
                connected_ = false;
            return TransferFailed;
        }
        return out.Commit() ? TransferOk : TransferFailed;
    }
    std::int16_t PutFile(const char* localName, const char* remoteName, FtpTransferModeChar, bool resume,
                         std::uint64_t) override
    {
        calls.push_back(std::string("PutFile ") + localName + " " + remoteName + (resume ? " resume" : ""));
        if (refusedUploads.count(remoteName) != 0)
            return TransferFailed;
        const FsHandle in = FsOpen(localName, fmOpenRead);
        if (LastFileError != 0)
            return TransferFailed;
        std::string data(static_cast<std::size_t>(std::max<std::int64_t>(0, FsFileSize64(in))), '\0');
        if (!data.empty())
            FsReadLong(in, data.data(), static_cast<DWORD>(data.size()));
        FsClose(in);
        std::ofstream(Host(Resolve(remoteName)), std::ios::binary) << data;
        InvalidateDir(CurrentDir);
        if (afterPut)
            afterPut(remoteName);
        return TransferOk;
    }
    std::int16_t PutDirTree(const char* localDir, const char* remoteName, FtpTransferModeChar, RequestAutoFlags&,
                            std::int16_t, bool createFirst) override
    {
        calls.push_back(std::string("PutDirTree ") + localDir + " " + remoteName + (createFirst ? " create" : ""));
        return TransferOk;
    }
    bool SendCommand(const char* command) override { return Record(std::string("SendCommand ") + command, commandWorks); }
    bool Rename(const char* oldName, const char* newName) override
    {
        std::error_code ec;
        std::filesystem::rename(Host(Resolve(oldName)), Host(Resolve(newName)), ec);
        if (!ec) {
            InvalidateDir(CurrentDir);
            ForgetCachedListing(Resolve(oldName));
        }
        return Record(std::string("Rename ") + oldName + " " + newName, !ec);
    }
    void SetTextExtensions(const char* masks) override { textMasks_ = std::string(masks).substr(0, 511); }
    void SendKeepAlive() override { calls.push_back("SendKeepAlive"); }
    std::string GetKeepAliveString() override { return keepAlive_; }
    void SetKeepAliveString(const std::string& value) override { keepAlive_ = value; }

protected:
    void WaitDispatching(int milliseconds) override { pauses.push_back(milliseconds); }

private:
    bool Record(const std::string& line, bool ok)
    {
        calls.push_back(line);
        success_ = ok;
        return ok;
    }
    // A remote path made absolute and clean ("." and ".." resolved; never above "/").
    std::string Resolve(const std::string& path) const
    {
        std::vector<std::string> parts;
        const std::string full = IsAbsoluteRemotePath(path) ? path : CurrentDir + "/" + path;
        std::stringstream in(full);
        std::string part;
        while (std::getline(in, part, '/')) {
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
        std::string out;
        for (const std::string& p : parts)
            out += "/" + p;
        return out.empty() ? "/" : out;
    }
    std::string Host(const std::string& remote) const { return served + (remote == "/" ? "" : remote); }
    bool IsLink(const std::string& remote) const { return std::filesystem::is_symlink(Host(remote)); }
    std::string Content(const std::string& name) const
    {
        std::ifstream in(Host(Resolve(name)), std::ios::binary);
        if (!in)
            return fakeContent;
        std::ostringstream data;
        data << in.rdbuf();
        return data.str();
    }
    bool RemoveHost(const std::string& name, bool tree)
    {
        std::error_code ec;
        const std::string host = Host(Resolve(name));
        const bool ok = tree ? std::filesystem::remove_all(host, ec) > 0 : std::filesystem::remove(host, ec);
        if (ok)
            InvalidateDir(CurrentDir);
        return ok;
    }
    void Fill(RemoteSearchRec& rec)
    {
        if (aborted_) {
            LastFileError = RemoteFindAborted;
            return;
        }
        auto open = listings_.find(rec.listingHandle);
        if (open == listings_.end() || open->second.second >= open->second.first.size()) {
            LastFileError = RemoteFindNoMore;
            return;
        }
        const std::intptr_t handle = rec.listingHandle;
        rec = open->second.first[open->second.second++];
        rec.listingHandle = handle;
        LastFileError = RemoteFindOk;
    }

    // The open listings by handle: their entries and the next one to give.
    std::map<std::intptr_t, std::pair<std::vector<RemoteSearchRec>, std::size_t>> listings_;
    std::intptr_t lastHandle_ = 0;
    std::string keepAlive_;
};

}  // namespace kvtest
