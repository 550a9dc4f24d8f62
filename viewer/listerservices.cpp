/*
 * Keeps one table of callbacks through which the viewer reaches pictures, multimedia, its colours
 * and the shared wrap setting. The defaults are filled in by the registered reset or by the first
 * ListerServices call that finds the table empty; a later reset drops entries stored since.
 */
#include "viewer/listerservices.h"

#include "platform/host/globalreset.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/msgbox.h"
#include "viewer/viewpicture.h"
#include "viewer/viewsettings.h"

namespace {

TListerServices Services;

void FillStandIns()
{
    Services = TListerServices();
    Services.showPicture = &kvviewer::ShowPictureStep;
    Services.playMultimedia = [](TLister&, const std::string&) { return false; };
    Services.closeMultimedia = [](TLister&) {};
    Services.loadListerColors = [](DWORD& back, DWORD& text, DWORD& selBack, DWORD& selText) {
        if (ListerColors().BgColor == -1)
            LoadListerColors();
        const TListerColors& c = ListerColors();
        back = static_cast<DWORD>(c.BgColor);
        text = static_cast<DWORD>(c.FgColor);
        selBack = static_cast<DWORD>(c.BgSelColor);
        selText = static_cast<DWORD>(c.FgSelColor);
    };
    Services.sharedWrap = &SharedWrap;
    Services.setSharedWrap = &SetSharedWrap;
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &FillStandIns);

}  // namespace

TListerServices& ListerServices()
{
    // sharedWrap stands for the whole table: while it is set, replaced entries are left as they
    // are.
    if (!Services.sharedWrap)
        FillStandIns();
    return Services;
}
