#include "viewer/listerservices.h"

#include "platform/host/globalreset.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/msgbox.h"

namespace {

TListerServices Services;

void FillStandIns()
{
    Services = TListerServices();
    Services.showPicture = [](TLister&) { return false; };
    Services.closeMultimedia = [](TLister&) {};
    Services.loadListerColors = [](DWORD& back, DWORD& text, DWORD& selBack, DWORD& selText) {
        back = ColorToRGB(clWindow);
        text = ColorToRGB(clWindowText);
        selBack = ColorToRGB(clHighlight);
        selText = ColorToRGB(clHighlightText);
    };
    Services.notBuiltItem = [](HWND viewer) { MessageBox(viewer, "Function not implemented!", "Lister", MB_OK); };
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &FillStandIns);

}  // namespace

TListerServices& ListerServices()
{
    if (!Services.notBuiltItem)
        FillStandIns();
    return Services;
}
