// The one in-place edit of the main form: renaming the entry under the cursor over its row, or
// editing the panel's path over the path bar.
#pragma once

#include <string>

#include "foundation/filelistbox.h"
#include "foundation/panelstate.h"

class TKORVANE;
class TMyPanel;

// The index of the entry being renamed, or kPathBarEdit while the path bar is edited.
constexpr int kPathBarEdit = -12345;
extern int InplaceEditMode;

// F6 with Shift, command 1002 and the delayed click: the path bar instead of ".." unless noPathBar.
void StartInplaceRename(TKORVANE& form, PanelSide side, bool noPathBar);
void BeginInplaceEdit(TKORVANE& form, PanelSide side, bool pathBar);
// The edit is left: renames the entry or changes to the typed path; allowExit false keeps it open.
void FinishInplaceEdit(TKORVANE& form, TGoingOffReason& reason, const std::string& text, bool textCut,
                       bool& allowExit);
// A click on the path bar of the active side: changes to the parent directory whose component
// ends left of the mouse, the cursor on the component that followed it. offset: the bar's text
// start in the main form's client coordinates.
void PathBarClick(TKORVANE& form, PanelSide side, TMyPanel* bar, int offset);
