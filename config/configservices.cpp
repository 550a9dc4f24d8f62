#include "config/configservices.h"

#include "config/buttonbar.h"
#include "foundation/layoutcfg.h"
#include "mainwin/mainwin.h"
#include "panels/mainformseams.h"

namespace {

TButtonBar* TheBar()
{
    return Korvane != nullptr ? dynamic_cast<TButtonBar*>(Korvane->ButtonBar()) : nullptr;
}

// A point on the screen in the bar's client co-ordinates.
TPoint BarPoint(TButtonBar& bar, POINT screen)
{
    return bar.ScreenToClient(TPoint{screen.x, screen.y});
}

}  // namespace

void InstallConfigurationServices()
{
    TPanelFormServices& panels = PanelFormServices();
    panels.ButtonBarDropTargetAt = [](POINT screen) {
        TButtonBar* bar = TheBar();
        if (bar == nullptr)
            return 0;
        const TPoint p = BarPoint(*bar, screen);
        return bar->DropTargetAt(p.x, p.y);
    };
    panels.ButtonBarDropOnButton = [](POINT screen) {
        if (TButtonBar* bar = TheBar()) {
            const TPoint p = BarPoint(*bar, screen);
            bar->DropOnButton(p.x, p.y);
        }
    };
    panels.ButtonBarAddButtonFromPanel = [](POINT screen) {
        if (TButtonBar* bar = TheBar()) {
            const TPoint p = BarPoint(*bar, screen);
            bar->AddButtonFromPanel(p.x, p.y);
        }
    };
    panels.ButtonBarClearHighlight = [] {
        if (TButtonBar* bar = TheBar())
            bar->ClearHighlight();
    };
    panels.ButtonBarLocked = [] { return (RestrictInterface & 4) != 0; };
}
