// A box planted behind a virtual call the compiler guesses: beside the engines it sees only the
// sink's own Put, so each call compares the table's slot with it and calls it directly, else
// calls the slot. check-engine-links must follow the slot to the box's override and fail, for
// an engine handed the sink and for one that holds it.
#include "tests/scripts/planted_guessed.h"

PlantedSink::~PlantedSink() = default;

void PlantedSink::Put(int value)
{
    (void)value;
}

void PlantedGuessedEngine(EngineRun& run, PlantedSink& sink)
{
    (void)run;
    sink.Put(1);
}

void PlantedHolder::Run(EngineRun& run)
{
    (void)run;
    sink->Put(2);
}
