// The registrations' records, emptied by the test world before each test.
#include "foundation/registrations.h"

#include "platform/host/globalreset.h"

namespace {

// Holds one table of callable entries per subsystem and hands out references through the
// accessors. A subsystem fills the same object that callers later read, so a call works only after
// that fill.
TArchiveServices archive;
TPanelServices panels;
TConnectionServices connections;
TFilterServices filters;
TButtonBarServices buttonBar;
TViewerServices viewer;
TConfigurationServices configuration;

void ResetRegistrations()
{
    // Assigning in place drops the entries but keeps references already handed out valid.
    archive = TArchiveServices();
    panels = TPanelServices();
    connections = TConnectionServices();
    filters = TFilterServices();
    buttonBar = TButtonBarServices();
    viewer = TViewerServices();
    configuration = TConfigurationServices();
}

// Defined after the tables, so they are constructed before the reset is registered.
const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetRegistrations);

}  // namespace

TArchiveServices& ArchiveServices() { return archive; }
TPanelServices& PanelServices() { return panels; }
TConnectionServices& ConnectionServices() { return connections; }
TFilterServices& FilterServices() { return filters; }
TButtonBarServices& ButtonBarServices() { return buttonBar; }
TViewerServices& ViewerServices() { return viewer; }
TConfigurationServices& ConfigurationServices() { return configuration; }
