#include "config/configservices.h"

#include "config/associdl.h"
#include "config/buttonbar.h"
#include "config/buttonbardlg.h"
#include "config/menufile.h"
#include "config/usermenudlg.h"
#include "foundation/cmdlist.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainport.h"
#include "mainwin/mainservices.h"
#include "mainwin/mainwin.h"

namespace {

TButtonBar* TheBar()
{
    return Korvane != nullptr ? dynamic_cast<TButtonBar*>(Korvane->ButtonBar()) : nullptr;
}

TWinControl* CreateBar(TKORVANE& form, int top, int height, const char* barFile, bool flatIcons, bool smallIcons)
{
    char cache[MAX_PATH];
    GetBarCacheName(barFile, cache);
    char commands[MAX_PATH];
    GetCommandListFileName(commands, sizeof commands);
    auto* bar = new TButtonBar(form, 0, top, form.ClientWidth(), height, cache, barFile, commands, flatIcons, smallIcons);
    if (bar->Count() == 0) {
        delete bar;
        return nullptr;
    }
    return bar;
}

int ArrangeBar(TWinControl* control, int width)
{
    auto* bar = dynamic_cast<TButtonBar*>(control);
    if (bar == nullptr)
        return control->Height();
    bar->SetWidth(width);
    return bar->UpdateHeight();
}

// A point on the screen in the bar's client co-ordinates.
TPoint BarPoint(TButtonBar& bar, POINT screen)
{
    return bar.ScreenToClient(TPoint{screen.x, screen.y});
}

}  // namespace

void InstallConfigurationServices()
{
    InstallAssociateDialog();
    TMainFormServices& main = MainFormServices();
    main.CreateButtonBarControl = &CreateBar;
    main.ArrangeButtonBar = &ArrangeBar;
    main.LoadMenuFile = &LoadMenuFile;
    main.EditStartMenu = &EditStartMenu;
    main.EditDirMenu = &EditDirMenu;
    main.EditButtonBar = [](HWND owner, const char* barFile) {
        std::string file = barFile != nullptr ? barFile : "";
        return EditButtonBar(owner, file, false, "");
    };

    // The panels' drops on the bar.
    TMainFormPort& port = MainFormPort();
    port.buttonBarDropTargetAt = [](POINT screen) {
        TButtonBar* bar = TheBar();
        if (bar == nullptr)
            return 0;
        const TPoint p = BarPoint(*bar, screen);
        return bar->DropTargetAt(p.x, p.y);
    };
    port.buttonBarDropOnButton = [](POINT screen) {
        if (TButtonBar* bar = TheBar()) {
            const TPoint p = BarPoint(*bar, screen);
            bar->DropOnButton(p.x, p.y);
        }
    };
    port.buttonBarAddButtonFromPanel = [](POINT screen) {
        if (TButtonBar* bar = TheBar()) {
            const TPoint p = BarPoint(*bar, screen);
            bar->AddButtonFromPanel(p.x, p.y);
        }
    };
    port.buttonBarClearHighlight = [] {
        if (TButtonBar* bar = TheBar())
            bar->ClearHighlight();
    };
}
