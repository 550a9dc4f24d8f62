/*
 * Wraps one claimed ppdev descriptor: Open hands out an object only once the port is claimed, the
 * register calls each make one ioctl on it, and the destructor releases the claim before closing.
 */
#include "platform/lpt/ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvlpt {

std::unique_ptr<PpdevPort> PpdevPort::Open(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // The type is checked on the open descriptor rather than the path, so the file tested is the
    // one that gets claimed.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        error = path + ": not a parallel port device";
        return nullptr;
    }
    if (::ioctl(fd, PPCLAIM) != 0) {
        ::close(fd);
        error = "Port is already in use!";
        return nullptr;
    }
    return std::unique_ptr<PpdevPort>(new PpdevPort(fd));
}

PpdevPort::~PpdevPort()
{
    (void)::ioctl(fd_, PPRELEASE);
    ::close(fd_);
}

std::uint8_t PpdevPort::ReadData()
{
    unsigned char value = 0xFF;
    // A failed read gives 0xFF, the same value PortIn returns for an address with nothing behind
    // it.
    return ::ioctl(fd_, PPRDATA, &value) == 0 ? value : 0xFF;
}

std::uint8_t PpdevPort::ReadStatus()
{
    unsigned char value = 0xFF;
    return ::ioctl(fd_, PPRSTATUS, &value) == 0 ? value : 0xFF;
}

void PpdevPort::WriteData(std::uint8_t value)
{
    unsigned char v = value;
    (void)::ioctl(fd_, PPWDATA, &v);
}

void PpdevPort::WriteControl(std::uint8_t value)
{
    unsigned char v = value;
    (void)::ioctl(fd_, PPWCONTROL, &v);
}

}  // namespace kvlpt
