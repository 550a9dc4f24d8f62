// The cable link's line exchange: every command and reply is one block with sequence number 0
// holding the characters of the line (at most 255, no terminator, "\" for every "/"). One line or
// data phase runs at a time in the process (CableBusy), so a message handler that runs during a
// wait cannot slip a block of its own between two of a transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "remote/ftpproto.h"
#include "remote/lptport.h"

// The longest line on the cable, and the longest reply LastReply keeps.
constexpr std::size_t kCableLineMax = 255;
constexpr std::size_t kCableReplyMax = 259;

// Result of a line call when a line or data phase already runs, or the link is not up.
constexpr std::int16_t kCableBusy = 6;

// A line exchange or data phase runs (process-wide).
extern bool CableBusy;

// Sends text as a line: kCableBusy while another exchange runs, or when conn is not connected
// and the text does not begin with "CONNECT"; else the block's result (0, 1 or 5).
std::int16_t SendCableText(const std::string& text, TProtoFtp& conn);

// Logs the line (kind 3) and sends it.
std::int16_t LptSendCommand(const std::string& line, TProtoFtp& conn);

// Receives one line, cut to maxLength, and logs it (kind 3): 0, 3 or 5 (line empty), or
// kCableBusy with an empty line.
std::int16_t LptReceiveLine(std::string& line, std::size_t maxLength, TProtoFtp& conn);

// Receives a reply into lastReply: 0 for exactly "OK", 1 for any other line, the receive result
// on failure (lastReply empty), kCableBusy while another exchange runs.
std::int16_t ReceiveCableOk(std::string& lastReply, TProtoFtp& conn);

// Sends a command and reads its reply: 0 only for "OK".
std::int16_t RunCableCommand(const std::string& command, std::string& lastReply, TProtoFtp& conn);

// ---- speed and mode ----

// The transfer speed over the last ten samples, for the progress line: each pair of neighbouring
// samples with time between them adds its time and bytes; a burst of 2,000,000 bytes a second or
// more (a sample taken right after a block) reads as no speed at all.
class CableSpeedMeter {
public:
    void Reset(std::uint32_t nowMs);
    // Adds the bytes so far at nowMs; the bytes per second, 0 when unknown.
    [[nodiscard]] std::uint32_t Sample(std::uint32_t nowMs, std::uint32_t bytes);

private:
    struct Point {
        std::uint32_t time = 0;
        std::uint32_t bytes = 0;
    };
    static constexpr int kPoints = 10;
    std::array<Point, kPoints> points_{};
    int count_ = 0;
    int index_ = 0;
};

// The progress line of a transfer: word ("Download" or "Upload"), ": ", the bytes so far with
// thousands separators, " bytes"; with a speed ", " and the speed; with a known total and time
// left ", " and the time left, damped against previousEstimate, which then holds the one shown.
[[nodiscard]] std::string CableProgressLine(const char* word, std::int64_t soFar, std::uint32_t speed,
                                            std::int64_t total, std::int64_t& previousEstimate);

// The mode a file travels in: binary unless the peer offered text transfers; then the chosen
// mode, 'X' deciding by the remote name's extension.
[[nodiscard]] char CableEffectiveMode(const TProtoFtp& conn, bool textModeAvailable, char transferMode,
                                      const char* remoteName);

// ---- the cable transport ----

// Where the receive engine puts a file's bytes.
class CableSink {
public:
    virtual ~CableSink() = default;
    // false when the bytes could not be stored (a full disk, a refused target).
    virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
    // false when nothing can be stored at all: the sender is stopped at its first block.
    [[nodiscard]] virtual bool Ready() const { return true; }
};

// A file that arrives over the cable: written under a new private name in its folder and put in
// place of the target only when complete, so a broken transfer never costs a complete file. The
// names of the path from rootLength on pass the unpack gate (no "..", no drive or stream colon,
// no link followed); the part before it is the folder the user trusted.
class CableFileSink : public CableSink {
public:
    // A resume copies the first offset bytes of the part there and keeps the 512 bytes that
    // follow them for the overlap check. false (LastFileError set) when refused or not made.
    bool Open(const std::string& path, std::size_t rootLength, std::int64_t offset);
    bool Write(const std::uint8_t* data, std::size_t count) override;
    [[nodiscard]] bool Ready() const override { return out_.IsOpen(); }
    [[nodiscard]] const std::vector<std::uint8_t>& Overlap() const { return overlap_; }
    // Complete: date-time and attributes (-1 for none) are set and the file takes its place.
    bool Commit(std::int32_t dateTime, std::int32_t attributes);
    // Broken: a complete file stays as it was; a part is kept only where nothing stood.
    void Fail(bool keepPartial);

private:
    UnpackOutput out_;
    std::vector<std::uint8_t> overlap_;
};

// The parallel-cable transport: a connection slot's link to a second copy on the other end of the
// cable (the client), or the run of the cable server or the cable test.
class TLptTrans : public TProtoFtp {
public:
    explicit TLptTrans(TComponent* owner);
    ~TLptTrans() override;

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

    // ---- the protocol's state ----
    std::string LastReply;
    LptLink Link;
    bool ServerMode = false;
    bool ShortNames = false;
    bool TextModeAvailable = false;
    char TransferMode = 'I';
    std::uint32_t TransferredBytes = 0;

    // The receive engine: total - offset bytes as data blocks into sink. overlap (the part's 512
    // bytes at the offset, on a resume) must match the start of the first block. 0 done, 1 the
    // bytes could not be stored, 3 cancelled, 5 failed (also a size below the offset), 6 busy.
    std::int16_t ReceiveCableFile(CableSink& sink, std::int32_t total, std::int32_t offset, bool textFlag,
                                  const std::vector<std::uint8_t>& overlap);
    // The send side: the bytes read(buffer, room) gives (0 at the end, -1 an error), from start of
    // total, as data blocks 1, 2, 3 ... A set Aborted sends one cancel block when cancelBlock, else
    // stops. 0 all sent, 1 the receiver cancelled, 5 failed, 6 aborted; sequence: the next number.
    std::int16_t SendCableData(const std::function<std::int32_t(std::uint8_t*, std::int32_t)>& read,
                               std::int64_t start, std::int64_t total, bool cancelBlock, std::int32_t& sequence);

    void FireCableProgress(int percent);
    // A message: a log line (kind 3) in ServerMode, else a warning with the caption "ftp" reported
    // through the engine questions.
    void ShowCableMessage(const std::string& text);

    // The paths of the client side (see the wiring of CurrentDir in the class comment).
    [[nodiscard]] std::string ResolveCablePath(const std::string& name) const;
    [[nodiscard]] static std::string CableWirePath(const std::string& path);
    [[nodiscard]] std::string CableParentDir(const std::string& name) const;
    void CableRetryWait(int ms);

    // The server's and the test's hold on the run's flags.
    void BeginServing();
    void ClearAborted() { aborted_ = false; }
    void SetConnected(bool value) { connected_ = value; }

private:
    bool FetchCableListing(const std::string& dir, std::string& text);
    std::int16_t ReadReplyNumberLines(std::string& line);
    void RemoveTreeWorker();
    bool UploadTreeWorker(const std::string& localPath, FtpTransferModeChar mode, RequestAutoFlags& AutoFlags,
                          std::int16_t options);
    void ProgressLine(const char* word, std::int64_t soFar, std::int64_t total);

    CableSpeedMeter speed_;
    std::int64_t previousEstimate_ = 0;
    std::uint32_t lastReport_ = 0;
    std::vector<std::string> lines_;
    std::size_t nextLine_ = 0;
};

// Runs the cable server or the cable test on port with its lines in the log window, until the
// window's Abort.
void RunCableWithLog(HWND owner, const std::string& port, void (*run)(TLptTrans&));

