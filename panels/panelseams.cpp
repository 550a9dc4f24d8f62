// The panels' seams and the answers of a program without the subsystems behind them.
#include "panels/panelseams.h"

#include "platform/host/globalreset.h"

TPanelServices& PanelServices()
{
    static TPanelServices services;
    return services;
}

void ResetPanelServices() { PanelServices() = TPanelServices(); }

namespace {
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetPanelServices);
}
