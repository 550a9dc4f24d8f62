// The virtual printer cable: two copies of the program on one machine joined as two PCs are by a
// parallel cable. A cable is a small shared-memory segment in the user's runtime folder, one per
// cable name: the first process to open the name takes one end, the second the other, a third is
// refused. Each end drives its five data lines (D0-D4, one byte that only its end writes) and
// reads the other end's lines on its status register, crossed as the cable crosses them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kvlpt {

// The status register an end reads when the other end drives peerData and has cutLines (bits 0-4)
// cut: D0 to ERROR (bit 3), D1 to SELECT (bit 4), D2 to PAPER END (bit 5), D3 to ACK (bit 6), D4
// to BUSY (bit 7, which the port reads inverted). A cut wire leaves its input open, and an open
// TTL input reads high. Bits 0-2 read 0.
[[nodiscard]] std::uint8_t CrossedStatus(std::uint8_t peerData, std::uint8_t cutLines);

// Where the segment of a cable name lives: $XDG_RUNTIME_DIR (else the private temporary folder)
// + "/korvane-cable-" + name. Empty for a name with other characters than letters, digits, "-"
// and "_", or longer than 64.
[[nodiscard]] std::string CableSegmentPath(const std::string& name);

struct CableSegment;

// One end of a cable, held while the object lives (the hold is a lock on the segment file, which
// the kernel drops when the process ends or crashes). The segment goes when both ends closed.
class CableEnd {
public:
    // Takes a free end of the named cable. nullptr with error set when the name is bad, the
    // segment cannot be made or is not this user's alone, or both ends are taken ("Port is already
    // in use!").
    static std::unique_ptr<CableEnd> Open(const std::string& name, std::string& error);
    ~CableEnd();
    CableEnd(const CableEnd&) = delete;
    CableEnd& operator=(const CableEnd&) = delete;

    // 0 for the end taken first, 1 for the other.
    [[nodiscard]] int Side() const { return side_; }

    // The data register: this end's lines (only the low five bits reach the cable).
    void WriteData(std::uint8_t value);
    [[nodiscard]] std::uint8_t ReadData() const;

    // The status register: the other end's lines, crossed. A read that has seen the same value for
    // a while waits up to a millisecond for the other end to change its lines, so that two ends
    // polling each other on one core both get to run.
    [[nodiscard]] std::uint8_t ReadStatus();

    // Waits until the status register reads other than seen, at most maxMs milliseconds, and
    // returns what it reads then: a short run of reads, then asleep until the other end changes
    // its lines (or a cut line changes what is read, seen at the end of the wait).
    [[nodiscard]] std::uint8_t WaitStatusChange(std::uint8_t seen, int maxMs);

    // Test hook: cuts data line 0-4 of this end (the other end then reads it high); -1 mends all.
    void CutLine(int line);
    // Test hook: the reads and waits of this end that went to sleep in the kernel.
    [[nodiscard]] int Sleeps() const { return sleeps_; }

private:
    CableEnd(int fd, CableSegment* segment, int side, std::string path);
    // A wait saw the lines change: the status read now, and the reads of an unchanged status
    // counted afresh (those of earlier waits each ended in a change, so none waited long).
    std::uint8_t Changed(std::uint8_t status)
    {
        sameReads_ = 0;
        return lastStatus_ = status;
    }

    int fd_;
    CableSegment* segment_;
    int side_;
    std::string path_;
    std::uint8_t lastStatus_ = 0;
    int sameReads_ = 0;
    int sleeps_ = 0;
};

}  // namespace kvlpt
