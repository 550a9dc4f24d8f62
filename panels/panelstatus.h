// The status line under each panel (selection totals or the entry under the cursor) and the drive
// information line beside the drive list (volume label and free space, or the connection).
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/vcl/extctrls.h"

void UpdatePanelStatus(PanelSide side);
void PaintCaretEntryStatus(TControl* statusWindow, PanelSide side);
void UpdateDriveInfoLine(PanelSide side);
// The status text of a side as UpdatePanelStatus builds it from the totals (no drawing).
std::string PanelStatusText(PanelSide side);

// Whether a side's status line shows the entry under the cursor (else the totals in its caption).
extern bool StatusShowsEntry[2];
