// A box planted behind a virtual call: an engine reports to an EntryReport, an override of it
// opens a box. check-engine-links must follow the call to every override and fail.
#include "foundation/enginequestions.h"
#include "platform/win16/msgbox.h"

namespace {

class PlantedReport : public EntryReport {
public:
    void Starting(int) override { MessageBox(0, "planted", "planted", MB_OK); }
};

}  // namespace

void PlantedVirtualEngine(EngineRun& run, EntryReport& report)
{
    (void)run;
    report.Starting(0);
}

EntryReport* MakePlantedReport() { return new PlantedReport; }
