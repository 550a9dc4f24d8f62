// A box planted behind a std::function event: an engine fires an event it holds, which a
// function that wires the engine fills with a box. check-engine-links must follow the event
// from its call to the callable put into it and fail.
#include <functional>

#include "foundation/enginequestions.h"
#include "platform/win16/msgbox.h"

struct PlantedTransfer {
    std::function<void(int)> OnStep;
    void Step(EngineRun& run);
};

void PlantedTransfer::Step(EngineRun& run)
{
    (void)run;
    if (OnStep)
        OnStep(5);
}

void PlantedWire(PlantedTransfer& transfer)
{
    transfer.OnStep = [](int) { MessageBox(0, "planted", "planted", MB_OK); };
}
