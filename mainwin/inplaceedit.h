// The one in-place edit of the main form: renaming the entry under the cursor over its row, or
// editing the panel's path over the path bar.
#pragma once

#include <string>

#include "foundation/filelistbox.h"
#include "foundation/panelstate.h"

class TKORVANE;

// The index of the entry being renamed, or kPathBarEdit while the path bar is edited.
constexpr int kPathBarEdit = -12345;
extern int InplaceEditMode;

// F6 with Shift, command 1002 and the delayed click: the path bar instead of ".." unless noPathBar.
void StartInplaceRename(TKORVANE& form, PanelSide side, bool noPathBar);
void BeginInplaceEdit(TKORVANE& form, PanelSide side, bool pathBar);
// The edit is left: renames the entry or changes to the typed path; allowExit false keeps it open.
void FinishInplaceEdit(TKORVANE& form, TGoingOffReason& reason, const std::string& text, bool textCut,
                       bool& allowExit);
