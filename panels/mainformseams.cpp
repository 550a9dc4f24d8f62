// The main-form and engine seams of the panels' archive, icon and drag-and-drop units.
#include "panels/mainformseams.h"

TMainFormServices& MainFormServices()
{
    static TMainFormServices services;
    return services;
}

TDropEngines& DropEngines()
{
    static TDropEngines engines;
    return engines;
}

void ResetMainFormServices()
{
    MainFormServices() = TMainFormServices();
    DropEngines() = TDropEngines();
}
