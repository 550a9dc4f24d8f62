// The far end of a virtual cable, driven byte by byte as the other PC would drive it, for the
// tests of the cable link.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <future>
#include <optional>
#include <type_traits>

#include "foundation/startup.h"
#include "platform/lpt/cable.h"
#include "recording_transport.h"
#include "testworld.h"
#include "remote/lptport.h"

namespace kvtest {

using Bytes = std::vector<std::uint8_t>;

// Every wait is limited to five seconds, so that a fault never hangs a test.
class FarEnd {
public:
    explicit FarEnd(std::unique_ptr<kvlpt::CableEnd> end) : end_(std::move(end)) {}

    // Waits for the program's D4 (its BUSY at our side reads inverted) to be at level.
    bool AwaitBusy(int level)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (((end_->ReadStatus() >> 7) & 1) == level)
                return true;
        }
        return false;
    }
    std::uint8_t Nibble() { return (end_->ReadStatus() >> 3) & 0x0F; }

    // Sends one byte; the receiver's answer nibble, or -1 on a time-out.
    int SendByte(std::uint8_t b)
    {
        end_->WriteData(static_cast<std::uint8_t>((b & 0x0F) | 0x10));
        if (!AwaitBusy(0))
            return -1;
        end_->WriteData(static_cast<std::uint8_t>(b >> 4));
        if (!AwaitBusy(1))
            return -1;
        return Nibble();
    }

    // Receives one byte, answering it with verdict.
    int ReceiveByte(std::uint8_t verdict)
    {
        if (!AwaitBusy(0))
            return -1;
        const std::uint8_t low = Nibble();
        end_->WriteData(0x10);
        if (!AwaitBusy(1))
            return -1;
        const auto b = static_cast<std::uint8_t>(((end_->ReadStatus() << 1) & 0xF0) | low);
        end_->WriteData(verdict);
        return b;
    }

    // Sends wire bytes as a block, sending again on "again" answers; a corrupt count of the sends
    // go out with a wrong last trailer byte; after mostSends it goes silent. The answers to the last byte of each send, and the
    // answer that stopped a send early (failed or cancel), in order.
    std::vector<int> SendWire(const Bytes& wire, int corrupt = 0, int mostSends = 20)
    {
        // As the program does: a verdict of ours stands 5 ms before we start sending.
        std::this_thread::sleep_until(lastVerdictAt_ + std::chrono::milliseconds(5));
        std::vector<int> answers;
        std::uint8_t lastSent = 0;
        for (int send = 0; send < mostSends; ++send) {
            Bytes out = wire;
            if (send < corrupt)
                out.back() ^= 1;
            int answer = 0;
            for (std::size_t i = 0; i < out.size() && answer == 0; ++i) {
                lastSent = out[i];
                answer = SendByte(lastSent);
            }
            answers.push_back(answer);
            if (answer != 0x0F)
                break;
        }
        // As the program does: an answer read shows on our idle lines as the opposite of the
        // nibble sent last, so that the program may turn to sending.
        const bool read = !answers.empty() && answers.back() >= 0 && !wire.empty();
        end_->WriteData(read ? static_cast<std::uint8_t>(~(lastSent >> 4) & 0x0F) : 0);
        return answers;
    }

    // Receives count bytes, answering the last one with verdict.
    Bytes ReceiveWire(std::size_t count, std::uint8_t verdict)
    {
        Bytes got;
        for (std::size_t i = 0; i < count; ++i) {
            const int b = ReceiveByte(i + 1 == count ? verdict : 0);
            if (b < 0)
                break;
            got.push_back(static_cast<std::uint8_t>(b));
        }
        lastVerdictAt_ = std::chrono::steady_clock::now();
        return got;
    }

    kvlpt::CableEnd& End() { return *end_; }

private:
    std::unique_ptr<kvlpt::CableEnd> end_;
    std::chrono::steady_clock::time_point lastVerdictAt_;
};

// A block as it goes on the wire, trailer included.
inline Bytes Wire(const std::string& data, std::int32_t sequence)
{
    Bytes w = {0x18, 0x24, 0x42, 0x81};
    const auto put32 = [&w](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    put32(static_cast<std::uint32_t>(sequence));
    w.insert(w.end(), data.begin(), data.end());
    put32(CableChecksum(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    return w;
}

// A test world with the program on LPT1 (the cable "t", reached by the BIOS base) and the far
// end on the other end of that cable; LPT3 is the cable "u".
class CableLinkTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        savedNt_ = IsWinNT;
        IsWinNT = 0;
        TheWorld().SetEnv("XDG_RUNTIME_DIR", TheWorld().Root());
        TheWorld().WritePlatformIni("[Ports]\nLPT1=cable:t\nLPT3=cable:u\n");
        kvhost::ResetGlobalState();
        std::string error;
        auto end = kvlpt::CableEnd::Open("t", error);
        ASSERT_TRUE(end) << error;
        far_.emplace(std::move(end));
        conn_.hostname = "LPT1";
        ASSERT_TRUE(OpenLptPort(conn_, link_));
        LptClearData();
    }
    void TearDown() override
    {
        CloseLptPort(link_);
        far_.reset();
        IsWinNT = savedNt_;
        WorldTest::TearDown();
    }

    // Runs the far end's part in a thread while the program's part runs here.
    template <typename Far>
    std::future<std::invoke_result_t<Far, FarEnd&>> WithFarEnd(Far far)
    {
        return std::async(std::launch::async, [this, far] { return far(*far_); });
    }

    std::optional<FarEnd> far_;
    RecordingTransport conn_;
    LptLink link_;
    BYTE savedNt_ = 0;
};

}  // namespace kvtest
