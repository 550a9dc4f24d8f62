// A real printer port through the kernel's ppdev driver (/dev/parportN): claimed while open, its
// data, status and control registers reached by ioctl. The extended control register is out of
// reach, so a probe finds no ECP port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kvlpt {

class PpdevPort {
public:
    // The device at path, claimed for this process; nullptr with error set when it is missing,
    // not a character device, or cannot be claimed.
    static std::unique_ptr<PpdevPort> Open(const std::string& path, std::string& error);
    ~PpdevPort();
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    [[nodiscard]] std::uint8_t ReadData();
    [[nodiscard]] std::uint8_t ReadStatus();
    void WriteData(std::uint8_t value);
    void WriteControl(std::uint8_t value);

private:
    explicit PpdevPort(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace kvlpt
