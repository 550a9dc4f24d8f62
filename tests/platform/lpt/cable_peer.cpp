// The far end of a cable in a process of its own: takes an end of the cable named by argv[1],
// says which on stdout ("side N", or the error), then answers every line pattern it reads with
// the same pattern on its own lines, until its standard input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/lpt/cable.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string error;
    const auto end = kvlpt::CableEnd::Open(argv[1], error);
    if (!end) {
        std::printf("%s\n", error.c_str());
        return 3;
    }
    std::printf("side %d\n", end->Side());
    std::fflush(stdout);
    pollfd in{0, POLLIN, 0};
    while (::poll(&in, 1, 0) == 0) {
        const std::uint8_t peerLines = ((end->ReadStatus() >> 3) & 0x1F) ^ 0x10;
        end->WriteData(peerLines);
    }
    return 0;
}
