// The cable link's line exchange: every command and reply is one block with sequence number 0
// holding the characters of the line (at most 255, no terminator, "\" for every "/"). One line or
// data phase runs at a time in the process (CableBusy), so a message handler that runs during a
// wait cannot slip a block of its own between two of a transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <string>

class TProtoFtp;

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
