// A box planted behind a registration made at the start (a command row): an engine runs a row it
// looks up. check-engine-links must follow the table from its reader to the registered row.
#include "foundation/commandrows.h"
#include "foundation/enginequestions.h"
#include "platform/win16/msgbox.h"

namespace {

void PlantedRow(TKORVANE&, WORD, LONG) { MessageBox(0, "planted", "planted", MB_OK); }

}  // namespace

void PlantedRegistration() { RegisterCommandRows({{60001, 60001, &PlantedRow}}); }

void PlantedRowEngine(EngineRun& run, TKORVANE& form)
{
    (void)run;
    if (const TCommandRow* row = FindCommandRow(60001))
        row->run(form, 60001, 0);
}
