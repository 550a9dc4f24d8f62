// The drag-and-drop units' seams to the subsystems above them.
#include "panels/mainformseams.h"

#include "platform/host/globalreset.h"

TPanelFormServices& PanelFormServices()
{
    // Built on the first call, so units that fill it during static initialisation find it ready.
    static TPanelFormServices services;
    return services;
}

TDropEngines& DropEngines()
{
    static TDropEngines engines;
    return engines;
}

void ResetPanelFormServices()
{
    // Assigning fresh tables empties every function, while references handed out stay valid.
    PanelFormServices() = TPanelFormServices();
    DropEngines() = TDropEngines();
}

namespace {
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetPanelFormServices);
}
