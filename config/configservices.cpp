/*
 * Connects drops from the file panels with the button bar. The installed entries look up the bar
 * at each call, convert the screen point to the bar's client co-ordinates and pass it on, so they
 * keep working if the bar is created or replaced later.
 */
#include "config/configservices.h"

#include "config/buttonbar.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"

namespace {

// Null when the main form offers no bar or the object is not a TButtonBar; each entry below tests
// for it.
TButtonBar* TheBar()
{
    const TMainFormPort& port = MainFormPort();
    return port.buttonBar ? dynamic_cast<TButtonBar*>(port.buttonBar()) : nullptr;
}

// A point on the screen in the bar's client co-ordinates.
TPoint BarPoint(TButtonBar& bar, POINT screen)
{
    return bar.ScreenToClient(TPoint{screen.x, screen.y});
}

}  // namespace

void InstallConfigurationServices()
{
    // The panels' drops on the bar.
    TButtonBarServices& services = ButtonBarServices();
    // Without a bar the answer is 0.
    services.dropTargetAt = [](POINT screen) {
        TButtonBar* bar = TheBar();
        if (bar == nullptr)
            return 0;
        const TPoint p = BarPoint(*bar, screen);
        return bar->DropTargetAt(p.x, p.y);
    };
    services.dropOnButton = [](POINT screen) {
        if (TButtonBar* bar = TheBar()) {
            const TPoint p = BarPoint(*bar, screen);
            bar->DropOnButton(p.x, p.y);
        }
    };
    services.addButtonFromPanel = [](POINT screen) {
        if (TButtonBar* bar = TheBar()) {
            const TPoint p = BarPoint(*bar, screen);
            bar->AddButtonFromPanel(p.x, p.y);
        }
    };
    services.clearHighlight = [] {
        if (TButtonBar* bar = TheBar())
            bar->ClearHighlight();
    };
}
