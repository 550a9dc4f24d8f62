// The command table's rows.
#include "foundation/commandrows.h"

#include "foundation/userkeys.h"
#include "platform/win16/keystate.h"

namespace {
// FindCommandRow returns pointers into this vector, so adding or clearing rows can invalidate
// them.
std::vector<TCommandRow> registered;
std::vector<WORD> doubled;
}  // namespace

bool RegisterCommandRows(const std::vector<TCommandRow>& rows)
{
    bool allNew = true;
    for (const TCommandRow& row : rows) {
        // A reversed range is refused too, but leaves no number in doubled.
        bool rowNew = row.first <= row.last;
        // An int counter, because a WORD would wrap past 65535 and never end when last is 65535.
        for (int n = row.first; n <= row.last; ++n)
            if (FindCommandRow(static_cast<WORD>(n)) != nullptr) {
                doubled.push_back(static_cast<WORD>(n));
                rowNew = false;
            }
        // One clash refuses the whole row. Accepted rows are added at once, so later rows in the
        // same call are checked against them.
        if (rowNew)
            registered.push_back(row);
        allNew = allNew && rowNew;
    }
    return allNew;
}

void ResetCommandRows()
{
    registered.clear();
    doubled.clear();
}

const std::vector<WORD>& DoubledCommandNumbers() { return doubled; }

const TCommandRow* FindCommandRow(WORD command)
{
    // Accepted ranges never overlap, so the first match is the only one.
    for (const TCommandRow& row : registered)
        if (command >= row.first && command <= row.last)
            return &row;
    return nullptr;
}

LONG ClickExtraOf(WORD command, WORD modifiers)
{
    const TCommandRow* row = FindCommandRow(command);
    return row != nullptr && row->clickExtra != nullptr ? row->clickExtra(modifiers) : 0;
}

WORD HeldModifiers()
{
    return static_cast<WORD>((kvwin::KeyHeld(VK_CONTROL) ? kKeyCtrl : 0) | (kvwin::KeyHeld(VK_MENU) ? kKeyAlt : 0) |
                             (kvwin::KeyHeld(VK_SHIFT) ? kKeyShift : 0));
}
