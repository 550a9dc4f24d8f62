// The main-form port's one record.
#include "foundation/mainport.h"

#include "platform/host/globalreset.h"
#include "platform/vcl/controls.h"

namespace {

TMainFormPort port;

const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetMainFormPort);

}  // namespace

TMainFormPort& MainFormPort() { return port; }

// Assigning a fresh record restores the defaults, so the form, menu and command history pointers
// become null together with the entries.
void ResetMainFormPort() { port = TMainFormPort(); }

HWND MainFormPortWindow() { return port.form != nullptr ? port.form->Handle() : HWND(0); }
