// The planted box of planted_guessed.cpp: an override of the sink, built apart from the engines.
#include "platform/win16/msgbox.h"
#include "tests/scripts/planted_guessed.h"

namespace {

class PlantedBoxSink : public PlantedSink {
public:
    void Put(int) override { MessageBox(0, "planted", "planted", MB_OK); }
};

}  // namespace

PlantedSink* MakePlantedBoxSink()
{
    return new PlantedBoxSink;
}
