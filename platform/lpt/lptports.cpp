// The printer ports: BIOS table, register accesses and the NT port device, over virtual cables.
#include "platform/lpt/lptports.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/host/globalreset.h"
#include "platform/host/platformini.h"
#include "platform/lpt/cable.h"
#include "platform/lpt/ppdev.h"

namespace kvlpt {

namespace {

constexpr int kPorts = 3;
constexpr std::array<std::uint16_t, kPorts> kBiosBases = {0x378, 0x278, 0x3BC};
constexpr const char* kDeviceName = "\\\\.\\LPTTORVELD";
constexpr const char* kDefaultCable = "korvane";
constexpr std::uint8_t kFloatingBus = 0xFF;

struct Port {
    bool known = false;       // the configuration was read
    std::string cable;        // the cable name, empty for no port
    std::unique_ptr<CableEnd> end;
    std::string device;       // a real port's ppdev device ("/dev/parport0"), empty for none
    std::unique_ptr<PpdevPort> dev;
    std::chrono::steady_clock::time_point refusedAt;  // when an access last found the cable taken
    bool refused = false;
    std::uint8_t control = 0x04;
    bool heldByDevice = false;
};

struct PortState {
    std::mutex lock;
    std::array<Port, kPorts> ports;
    int deviceHandle = 0;     // the handle of the one open device (its port number), 0 none
};

PortState& State()
{
    static PortState state;
    return state;
}

void ResetPorts()
{
    PortState& s = State();
    const std::lock_guard<std::mutex> guard(s.lock);
    for (Port& p : s.ports)
        p = Port{};
    s.deviceHandle = 0;
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Platform, &ResetPorts);

// The port's backend from platform.ini, read once.
Port& Configured(PortState& s, int n)
{
    Port& p = s.ports[n - 1];
    if (!p.known) {
        const std::string key = "LPT" + std::to_string(n);
        const std::string value = kvhost::ReadPlatformValue("Ports", key, n == 1 ? std::string("cable:") + kDefaultCable : "");
        if (value == "cable")
            p.cable = kDefaultCable;
        else if (value.rfind("/dev/parport", 0) == 0 && value.size() > 12 &&
                 value.find_first_not_of("0123456789", 12) == std::string::npos)
            p.device = value;
        else if (value.rfind("cable:", 0) == 0 && value.size() > 6)
            p.cable = value.substr(6);
        p.known = true;
    }
    return p;
}

bool IsConfigured(const Port& p) { return !p.cable.empty() || !p.device.empty(); }

// The real port's device, claimed on first use; nullptr when it is missing or taken.
PpdevPort* DeviceOf(Port& p, std::string* error)
{
    if (!p.dev) {
        std::string why;
        p.dev = PpdevPort::Open(p.device, why);
        if (!p.dev && error != nullptr)
            *error = why;
    }
    return p.dev.get();
}

// The device for a register access, tried again a second after it was refused.
PpdevPort* DeviceForAccess(Port& p)
{
    if (p.dev)
        return p.dev.get();
    constexpr auto kRetryAfter = std::chrono::seconds(1);
    const auto now = std::chrono::steady_clock::now();
    if (p.refused && now - p.refusedAt < kRetryAfter)
        return nullptr;
    PpdevPort* dev = DeviceOf(p, nullptr);
    p.refused = dev == nullptr;
    if (p.refused)
        p.refusedAt = now;
    return dev;
}

// The cable end of a port, taken on first use; nullptr when there is no port or it is taken.
CableEnd* EndOf(Port& p, std::string* error)
{
    if (p.cable.empty()) {
        if (error != nullptr)
            *error = "No port";
        return nullptr;
    }
    if (!p.end) {
        std::string why;
        p.end = CableEnd::Open(p.cable, why);
        if (!p.end && error != nullptr)
            *error = why;
    }
    return p.end.get();
}

// The end for a register access: a cable found taken is tried again a second later, not at every
// access (a wait reads the status thousands of times).
CableEnd* EndForAccess(Port& p)
{
    if (p.end)
        return p.end.get();
    constexpr auto kRetryAfter = std::chrono::seconds(1);
    const auto now = std::chrono::steady_clock::now();
    if (p.refused && now - p.refusedAt < kRetryAfter)
        return nullptr;
    CableEnd* end = EndOf(p, nullptr);
    p.refused = end == nullptr;
    if (p.refused)
        p.refusedAt = now;
    return end;
}

// Which port and register an address reaches: the port number 1-3 (0 none) and the offset.
int Decode(PortState& s, std::uint16_t address, std::uint16_t& offset)
{
    const std::uint16_t offsets[] = {0, 1, 2, 0x402};
    for (const std::uint16_t o : offsets) {
        if (address < o)
            continue;
        const std::uint16_t base = static_cast<std::uint16_t>(address - o);
        if (base == 0 && s.deviceHandle != 0) {
            offset = o;
            return s.deviceHandle;
        }
        for (int n = 1; n <= kPorts; ++n) {
            if (base != 0 && base == kBiosBases[n - 1] && IsConfigured(Configured(s, n))) {
                offset = o;
                return n;
            }
        }
    }
    return 0;
}

}  // namespace

// ---- the BIOS table ----

std::uint16_t BiosPrinterPortBase(int n)
{
    if (n < 1 || n > kPorts)
        return 0;
    PortState& s = State();
    const std::lock_guard<std::mutex> guard(s.lock);
    return IsConfigured(Configured(s, n)) ? kBiosBases[n - 1] : 0;
}

// ---- IN and OUT ----

std::uint8_t PortIn(std::uint16_t address)
{
    PortState& s = State();
    const std::lock_guard<std::mutex> guard(s.lock);
    std::uint16_t offset = 0;
    const int n = Decode(s, address, offset);
    if (n == 0)
        return kFloatingBus;
    Port& p = s.ports[n - 1];
    if (offset == 2)
        return p.control;
    if (!p.device.empty()) {
        PpdevPort* dev = DeviceForAccess(p);
        if (dev == nullptr || offset == 0x402)
            return kFloatingBus;
        return offset == 0 ? dev->ReadData() : dev->ReadStatus();
    }
    CableEnd* end = EndForAccess(p);
    if (end == nullptr || offset == 0x402)
        return kFloatingBus;
    return offset == 0 ? end->ReadData() : end->ReadStatus();
}

std::uint8_t PortWaitChange(std::uint16_t address, std::uint8_t seen, int maxMs)
{
    CableEnd* end = nullptr;
    {
        PortState& s = State();
        const std::lock_guard<std::mutex> guard(s.lock);
        std::uint16_t offset = 0;
        const int n = Decode(s, address, offset);
        Port& p = s.ports[n == 0 ? 0 : n - 1];
        if (n != 0 && offset == 1 && p.device.empty())
            end = EndForAccess(p);
    }
    // Only the thread that uses the port waits on it, so the end stays while the lock is let go
    // (another thread's accesses to the ports go on meanwhile).
    if (end != nullptr)
        return end->WaitStatusChange(seen, maxMs);
    // A port that tells no change is read: at once a while, then every 0.2 ms, until the time is up.
    constexpr int kQuickReads = 1000;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    for (int reads = 0;; ++reads) {
        const std::uint8_t now = PortIn(address);
        if (now != seen || std::chrono::steady_clock::now() >= until)
            return now;
        if (reads >= kQuickReads)
            ::usleep(200);
    }
}

void PortOut(std::uint16_t address, std::uint8_t value)
{
    PortState& s = State();
    const std::lock_guard<std::mutex> guard(s.lock);
    std::uint16_t offset = 0;
    const int n = Decode(s, address, offset);
    if (n == 0)
        return;
    Port& p = s.ports[n - 1];
    if (offset == 2) {
        p.control = value;
        if (!p.device.empty()) {
            if (PpdevPort* dev = DeviceForAccess(p))
                dev->WriteControl(value);
        }
        return;
    }
    if (offset != 0)
        return;
    if (!p.device.empty()) {
        if (PpdevPort* dev = DeviceForAccess(p))
            dev->WriteData(value);
        return;
    }
    CableEnd* end = EndForAccess(p);
    if (end != nullptr)
        end->WriteData(value);
}

// ---- the port device ----

int OpenPortDevice(const std::string& name, std::string& error)
{
    const std::string prefix = kDeviceName;
    if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) {
        error = "No such device";
        return 0;
    }
    const int n = name.back() - '0';
    if (n < 1 || n > 4) {
        error = "No such device";
        return 0;
    }
    PortState& s = State();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (n > kPorts || !IsConfigured(Configured(s, n))) {
        error = "No port";
        return 0;
    }
    Port& p = s.ports[n - 1];
    if (p.heldByDevice || s.deviceHandle != 0) {
        error = "Port is already in use!";
        return 0;
    }
    if (!p.device.empty() ? DeviceOf(p, &error) == nullptr : EndOf(p, &error) == nullptr)
        return 0;
    p.heldByDevice = true;
    p.refused = false;
    s.deviceHandle = n;
    return n;
}

void ClosePortDevice(int handle)
{
    PortState& s = State();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (handle < 1 || handle > kPorts || s.deviceHandle != handle)
        return;
    Port& p = s.ports[handle - 1];
    p.heldByDevice = false;
    p.end.reset();
    p.dev.reset();
    s.deviceHandle = 0;
}

bool CutPortLine(int n, int line)
{
    PortState& s = State();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (n < 1 || n > kPorts || !s.ports[n - 1].end)
        return false;
    s.ports[n - 1].end->CutLine(line);
    return true;
}

}  // namespace kvlpt
