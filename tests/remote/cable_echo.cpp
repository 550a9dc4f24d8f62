// The other copy of the program on the cable of LPT1, in a process of its own: receives argv[1]
// blocks with sequence numbers 1, 2, 3 ... through the port layer and sends each back as it came.
// Exits 0 when all went through and each turn to sending saw its verdict read, 4 when one waited
// its hold out, else with the failing call's result + 10.
#include <cstdlib>

#include "remote/lptport.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const int count = std::atoi(argv[1]);
    LptPortBase = LptBaseAddress(1);
    if (LptPortBase == 0)
        return 3;
    LptClearData();
    static CableBlock block;
    for (int sequence = 1; sequence <= count; ++sequence) {
        block.sequence = sequence;
        const std::int16_t received = LptReceiveBlock(block);
        if (received != kLptOk)
            return 10 + received;
        const std::int16_t sent = LptSendBlock(block);
        if (sent != kLptOk)
            return 10 + sent;
    }
    return LptTurnaroundTimeouts() == 0 ? 0 : 4;
}
