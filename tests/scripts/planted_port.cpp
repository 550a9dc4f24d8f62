// A box planted behind a main-form port entry: an engine calls the entry, a fill puts a box in.
// check-engine-links must follow the entry from its call to its fill and fail.
#include "foundation/enginequestions.h"
#include "foundation/mainport.h"
#include "platform/win16/msgbox.h"

void PlantedPortEngine(EngineRun& run)
{
    (void)run;
    MainFormPort().relayout();
}

void PlantedPortFill()
{
    MainFormPort().relayout = [] { MessageBox(0, "planted", "planted", MB_OK); };
}
