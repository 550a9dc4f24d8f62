// The report of a planted engine whose one override the compiler sees beside the engine, so that
// it guesses that override at each call (speculative devirtualization); the planted box is another
// override, built apart (planted_guessed_box.cpp).
#pragma once

#include "foundation/enginequestions.h"

class PlantedSink {
public:
    virtual ~PlantedSink();
    virtual void Put(int value);
};

// An engine that holds its sink (not handed it).
struct PlantedHolder {
    PlantedSink* sink = nullptr;
    void Run(EngineRun& run);
};

PlantedSink* MakePlantedBoxSink();
