// Selection helpers and listing check values.
#include "foundation/selection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/checksum.h"
#include "foundation/general.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/mainprocs.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/ticks.h"

// ---- helpers ----

namespace {

// Copies, packs and re-selects a panel's selected entries, and continues check values over entries
// and texts. Saving packs the selected names into one block per side; restoring walks that block
// and looks each name up in the list as it is then, so the selection survives entries changing
// their index. The copies for file operations are separate objects, so they don't depend on the
// panel's list afterwards.
constexpr DWORD kMaxPackedNames = 65000;
constexpr DWORD kEscapeAfterMs = 10000;

// Fixed byte order keeps the check value independent of the machine: 0x12345678 is stored as 78 56
// 34 12.
void PutLe32(BYTE* out, DWORD v)
{
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
    out[2] = static_cast<BYTE>(v >> 16);
    out[3] = static_cast<BYTE>(v >> 24);
}

void UpdatePanelStatusHook(PanelSide side)
{
    if (PanelServices().updatePanelStatus)
        PanelServices().updatePanelStatus(side);
}

// The index after `from` (wrapping once to the start) of the entry that carries the name.
int FindNextName(const tfilecollection& list, int from, const char* name)
{
    const int found = list.FindName(from, name);
    if (found >= 0 || from < 0)
        return found;
    // The first search covered only the entries after from. With the last hit at 7, an entry at 3
    // is found here.
    return list.FindName(-1, name);
}

}  // namespace

// ---- check values ----

DWORD ChecksumFileItem(const tfileitem& entry, DWORD value)
{
    const size_t n = std::min<size_t>(entry.Name.size(), 511);
    Adler32Update(value, n, entry.Name.data());
    BYTE record[24];
    const bool dir = entry.IsDirectory();
    // A directory's size counts as 0, so a change in it alone doesn't alter the check value.
    PutLe32(record, dir ? 0 : entry.SizeLow);
    PutLe32(record + 4, entry.Time);
    PutLe32(record + 8, entry.Attr);
    PutLe32(record + 12, entry.ExtFlags);
    PutLe32(record + 16, entry.Group);
    PutLe32(record + 20, dir ? 0 : entry.SizeHigh);
    Adler32Update(value, sizeof record, record);
    return value;
}

DWORD ChecksumUpperString(DWORD value, const char* text)
{
    if (text == nullptr)
        return value;
    char work[512];
    std::strncpy(work, text, 511);
    // strncpy writes no terminator when the text has 511 or more bytes.
    work[511] = '\0';
    AnsiUpper(work);
    Adler32Update(value, std::strlen(work), work);
    return value;
}

// ---- selection copies ----

std::unique_ptr<tfilecollection> CollectSelectedFiles(HWND, PanelSide side, int prefixLength,
                                                      int sortMode, bool descending)
{
    if (sortMode < 0) {
        sortMode = smUnsorted;
        descending = false;
    }
    auto out = std::make_unique<tfilecollection>(50, 50, sortMode, descending, SortDirsByName, 0, 0);
    // Selection copies hold any number of entries.
    out->Duplicates = true;
    out->CollectionUnbounded();
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || list->Count() == 0)
        return out;
    // Stays -1 unless this call selects the cursor entry itself; only then is that selection taken
    // back at the end.
    int cursor = -1;
    if (PanelListSelCount(side) <= 0) {
        cursor = PanelListCaretIndex(side);
        if (!IsValidItemIndex(cursor, side))
            return out;
        PanelListSelect(side, true, cursor);
    }
    const bool archive = list->ArchivePathLen > 0;
    for (int i = 0; i < list->Count(); ++i) {
        if (!PanelListIsSelected(side, i))
            continue;
        const tfileitem* e = list->At(i);
        // A negative prefix cuts nothing and one longer than the name leaves it empty; 4 turns
        // "dir\a.txt" into "a.txt".
        const size_t skip = std::min<size_t>(static_cast<size_t>(std::max(prefixLength, 0)), e->Name.size());
        const std::string name = e->Name.substr(skip);
        // The second name goes along only with an uncut name. Entries of an archive listing keep
        // their read order, others take their list index.
        auto* copy = new tfileitem(name.c_str(), prefixLength == 0 ? e->SecondName.c_str() : nullptr,
                                   e->SizeLow, e->SizeHigh, e->Time, archive ? e->ReadOrder : i,
                                   e->Attr, e->ExtFlags, e->Group);
        // A refused copy still belongs to this function; an accepted one belongs to the list.
        if (out->Insert(copy) < 0)
            delete copy;
    }
    if (cursor >= 0)
        PanelListSelect(side, false, cursor);
    return out;
}

void PackSelectedNames(PanelSide side, std::vector<char>& block, DWORD& size)
{
    block.clear();
    size = 0;
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || PanelListSelCount(side) <= 0)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        if (!PanelListIsSelected(side, i))
            continue;
        const std::string& name = list->At(i)->Name;
        // The name's own zero counts: at 64990 bytes a name of 9 still fits, one of 10 ends the
        // packing.
        if (block.size() + name.size() + 1 > kMaxPackedNames)
            break;
        block.insert(block.end(), name.begin(), name.end());
        block.push_back('\0');
    }
    if (block.empty())
        return;
    // The empty name that ends the block: "a" and "bc" give a 0 b c 0 0, size 6.
    block.push_back('\0');
    block.shrink_to_fit();
    size = static_cast<DWORD>(block.size());
}

void SaveSelection(PanelSide side)
{
    TSavedSelection& s = SavedSelection[side & 1];
    PackSelectedNames(side, s.block, s.size);
}

void RestoreSelection(PanelSide side)
{
    const TSavedSelection& s = SavedSelection[side & 1];
    // With nothing saved, the panel's present selection stays untouched.
    if (s.size > 0)
        SelectByNames(side, s.block.data());
}

void SelectByNames(PanelSide side, const char* names)
{
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || names == nullptr)
        return;
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    PanelListSetRedraw(side, false);
    const int top = PanelListTopIndex(side);
    const int caret = PanelListCaretIndex(side);
    PanelListSelect(side, false, -1);
    const DWORD start = GetTickCount();
    int last = -1;
    for (const char* name = names; *name != '\0'; name += std::strlen(name) + 1) {
        const int found = FindNextName(*list, last, name);
        if (found >= 0) {
            PanelListSelect(side, true, found);
            // Moves only on a hit, so a vanished name doesn't lose the place, and a name packed
            // twice reaches the second entry carrying it.
            last = found;
        }
        // Escape counts only after ten seconds, and what was selected by then stays. The unsigned
        // difference remains right when the tick count wraps.
        if (GetTickCount() - start > kEscapeAfterMs && (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0)
            break;
    }
    PanelListSetCaret(side, caret);
    // Set after the caret, so the old top line holds even if moving the caret scrolled the list.
    PanelListSetTopIndex(side, top);
    PanelListSetRedraw(side, true);
    InvalidatePanelList(side, nullptr, true);
    UpdatePanelStatusHook(side);
    SetCursor(old != 0 ? old : LoadCursor(0, IDC_ARROW));
}
