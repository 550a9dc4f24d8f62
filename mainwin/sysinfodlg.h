// The system information dialog of command 506: hardware, software and network facts of the
// machine, each gathered once when the dialog is made. On Linux the facts come from the places
// that hold them here: the processor through CPUID (which every x86-64 processor has), the BIOS
// date and the serial and parallel ports from /sys and /proc, memory and swap from /proc/meminfo,
// the display from the screen, the user and computer name from the login and uname.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

// The four result registers of one CPUID leaf.
struct TCpuidRegs {
    std::uint32_t eax = 0, ebx = 0, edx = 0, ecx = 0;
};

// The answers of leaves 0 and 1 (the vendor and the family, model and stepping).
struct TCpuidAnswers {
    bool hasCpuid = true;
    TCpuidRegs leaf0, leaf1;
};

class TINFODLG : public tTovinForm {
public:
    explicit TINFODLG(TComponent* owner);
    const char* WindowClassName() const override { return "TINFODLG"; }
    TTabbedNotebook* TabbedNotebook1;
    TButton* Ok;
    TButton* id_GlobalHelp;
    TTranslate* Translate1;
    TEdit *info_cpu, *info_bios, *info_copro, *info_display, *info_resolution, *info_printer,
        *info_com, *info_lpt, *info_memory;
    TEdit *info_dosversion, *info_winversion, *info_winmode, *info_swapfile, *info_freemem,
        *info_freeres, *info_wintime, *info_tempdir;
    TEdit *id_NetType, *id_NetType2, *id_Netusername, *id_NetComputername, *id_NetWorkgroup,
        *id_NetRemark, *id_NetConNr, *id_NetNr, *id_NetStationAdr;

    void FormCreate(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void TabbedNotebook1Change(TObject* sender);
    void id_GlobalHelpClick(TObject* sender);

private:
    TEdit* AddField(TPage* page, int& top, const char* caption, const char* name);
};

// Command 506.
void ShowSystemInfo(HWND owner);

void FillHardwarePage(TINFODLG& dlg);
void FillSoftwarePage(TINFODLG& dlg);
void FillNetworkPage(TINFODLG& dlg);

// ---- processor detection ----

// The processor's name from its CPUID answers: "80486" without CPUID, else the vendor's prefix
// and the family's name. A Cyrix processor ("CyrixInstead") is named "Cx486?": its model register
// sits behind I/O ports a program cannot touch here.
std::string DetectProcessor(const TCpuidAnswers& answers);
// The answers of this machine's processor.
TCpuidAnswers RunCpuidTrapped();
// Whether the processor has the CPUID instruction (the ID flag of EFLAGS can be toggled).
bool HasCpuidFlag();
// The 12-character vendor text of leaf 0 (EBX, EDX, ECX).
std::string CpuidVendorText(const TCpuidRegs& leaf0);
// The name by vendor and family (steps of DetectProcessor).
std::string IdentifyCpuidVendor(const TCpuidAnswers& answers);
// Only a Cyrix processor is given the Cyrix model test.
bool IsCyrixByFlags(const TCpuidAnswers& answers);
std::string DetectCyrixModel();

// ---- the pieces of the pages, for the pages and their tests ----

// "%ix%ix%li" of width, height and 2^bits colours; 2^20 colours or more as millions with "m".
std::string ResolutionText(int width, int height, int bitsPerPixel);
// How many distinct non-zero port addresses the list holds.
int CountDistinctPorts(const std::vector<std::uint32_t>& addresses);
// The running time of a tick count, "%ih %02im %02lis" (ticks past 2^31 still count forward).
std::string WinTimeText(std::uint32_t ticks);
// A /proc/meminfo value in kilobytes (64-bit); 0 when the key is missing.
std::uint64_t MeminfoKilobytes(const std::string& meminfo, const std::string& key);
// The port addresses of the serial ports (/sys/class/tty/ttyS*/port) and of the parallel ports
// (/proc/sys/dev/parport/parport*/base-addr) under a host root ("" = the real one).
std::vector<std::uint32_t> SerialPortAddresses(const std::string& root = "");
std::vector<std::uint32_t> ParallelPortAddresses(const std::string& root = "");
