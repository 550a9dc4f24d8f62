// The printer ports as the program reaches them: the BIOS table of port bases, the register
// accesses at a base, and the port device of the NT family.
//
// platform.ini [Ports] says what stands behind LPT1 to LPT3: "cable:NAME" a virtual cable of that
// name, "cable" the cable "korvane", "/dev/parportN" a real port through ppdev (claimed at its
// first use, refused when missing or taken); empty or anything else, no port. LPT1 is the cable
// "korvane" unless set otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace kvlpt {

// The BIOS data area's printer-port table (segment 0x40, offset 8 + 2 * (n - 1)): 0x378, 0x278
// and 0x3BC for LPT1 to LPT3 when a port is configured, 0 otherwise (and for LPT4).
[[nodiscard]] std::uint16_t BiosPrinterPortBase(int n);

// IN and OUT on a port address. The data (base+0), status (+1) and control (+2) registers and the
// ECP control register (+0x402) of a configured port reach its backend; base 0 reaches the port
// this process holds through the port device. Writes elsewhere go nowhere and reads give 0xFF,
// as on a bus with nothing behind the address. A virtual cable has no ECP register (0xFF).
// In the Windows 95 way of reaching a port (the BIOS base), the first access takes the cable end,
// which is then held until the process ends; a taken cable reads 0xFF and is tried again a
// second later.
[[nodiscard]] std::uint8_t PortIn(std::uint16_t address);
void PortOut(std::uint16_t address, std::uint8_t value);
// The status register at address once it reads other than seen, waiting at most maxMs
// milliseconds: a virtual cable lets the wait sleep until the other end changes its lines; any
// other register or port is read once, at once.
[[nodiscard]] std::uint8_t PortWaitChange(std::uint16_t address, std::uint8_t seen, int maxMs);

// The port device "\\.\LPTTORVELD" + n (n 1 to 4): opening it takes port n for this process alone
// (its cable end, when it has none yet). Returns a handle above 0, or 0 with error set: no such
// device, no port behind it, or the port held by this or another process ("Port is already in
// use!"). Closing gives the port back.
[[nodiscard]] int OpenPortDevice(const std::string& name, std::string& error);
void ClosePortDevice(int handle);

// Test hook: cuts data line 0-4 of the cable end behind port n (-1 mends all). False when this
// process holds no end there.
bool CutPortLine(int n, int line);

}  // namespace kvlpt
