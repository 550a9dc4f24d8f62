#include "config/confseams.h"

#include "mainwin/mainservices.h"
#include "platform/host/globalreset.h"
#include "platform/win16/msgbox.h"

WORD PortFrom = 0;
WORD PortTo = 0;

namespace {

TConfigSeams seams;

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
}

void ConfigLoadListerColors()
{
    if (seams.LoadListerColors != nullptr)
        seams.LoadListerColors();
}

// The file lists' colour rules, reloaded (not a first load: the old tables are freed).
void ConfigLoadColorFilters()
{
    if (MainFormServices().LoadColorFilters != nullptr)
        MainFormServices().LoadColorFilters(false);
}

void ConfigChooseAsciiExtensions(HWND owner)
{
    if (MainFormServices().ChooseAsciiExtensions != nullptr)
        MainFormServices().ChooseAsciiExtensions(owner);
}

void ConfigFreeFtpLogNames()
{
    if (seams.FreeFtpLogNames != nullptr)
        seams.FreeFtpLogNames();
}

// The page shows the range it kept; the client takes the same pair by the same rule.
void ConfigSetFtpPortRange(WORD from, WORD to)
{
    KeepFtpPortRange(from, to);
    if (seams.SetFtpPortRange != nullptr)
        seams.SetFtpPortRange(from, to);
}
