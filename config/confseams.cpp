#include "config/confseams.h"

#include "platform/host/globalreset.h"
#include "platform/win16/msgbox.h"

WORD PortFrom = 0;
WORD PortTo = 0;

namespace {

TConfigSeams seams;

void NotBuilt(HWND owner)
{
    MessageBox(owner, "Function not implemented!", "Korvane", MB_OK);
}

void ResetConfigSeamsState()
{
    ResetConfigSeams();
    PortFrom = 0;
    PortTo = 0;
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetConfigSeamsState);

}  // namespace

TConfigSeams& ConfigSeams()
{
    return seams;
}

void ResetConfigSeams()
{
    seams = TConfigSeams{};
}

void KeepFtpPortRange(WORD from, WORD to)
{
    const bool valid = from >= 1024 && from < to;
    PortFrom = valid ? from : 0;
    PortTo = valid ? to : 0;
}

void ConfigShowListerConfigDialog(HWND owner)
{
    if (seams.ShowListerConfigDialog != nullptr)
        seams.ShowListerConfigDialog(owner);
    else
        NotBuilt(owner);
}

void ConfigLoadListerColors()
{
    if (seams.LoadListerColors != nullptr)
        seams.LoadListerColors();
}

void ConfigLoadColorFilters(bool reload)
{
    if (seams.LoadColorFilters != nullptr)
        seams.LoadColorFilters(reload);
}

void ConfigChooseAsciiExtensions(HWND owner)
{
    if (seams.ChooseAsciiExtensions != nullptr)
        seams.ChooseAsciiExtensions(owner);
    else
        NotBuilt(owner);
}

void ConfigFreeFtpLogNames()
{
    if (seams.FreeFtpLogNames != nullptr)
        seams.FreeFtpLogNames();
}

void ConfigSetFtpPortRange(WORD from, WORD to)
{
    if (seams.SetFtpPortRange != nullptr)
        seams.SetFtpPortRange(from, to);
    else
        KeepFtpPortRange(from, to);
}

void ConfigShowAssociateDialog(HWND owner, const std::string& fileName, bool iniMode)
{
    if (seams.ShowAssociateDialog != nullptr)
        seams.ShowAssociateDialog(owner, fileName, iniMode);
    else
        NotBuilt(owner);
}
