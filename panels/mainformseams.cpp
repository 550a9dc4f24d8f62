// The main-form and engine seams of the panels' archive, icon and drag-and-drop units.
#include "panels/mainformseams.h"

TPanelFormServices& PanelFormServices()
{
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
    PanelFormServices() = TPanelFormServices();
    DropEngines() = TDropEngines();
}
