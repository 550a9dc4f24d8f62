// The multi-rename window's list and stored settings: sorting by a header section, moving an
// entry by hand (the counter follows the list order), the column edges kept as "RenameTabs", and
// the named templates of section [rename].
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/multirenrun.h"

// ---- Sorting and reordering ----

// Header sections of the preview.
enum RenameColumn { rcOldName = 0, rcExtension = 1, rcNewName = 2, rcSize = 3, rcDate = 4,
                    rcLocation = 5 };

// A click on a header section: the list sorted by that column (a first click sorts names and
// extensions ascending, sizes and dates descending; a click on the marked section again turns
// the direction). False (nothing changes) for the new name and location columns.
bool SortRenameEntries(RenameEntries& entries, int section, int& sortMode, bool& descending);
// Moves the entry at from to to; the entries between shift by one.
void MoveRenameEntry(RenameEntries& entries, int from, int to);

// ---- Column edges ----

using RenameEdges = std::array<int, 5>;
inline constexpr RenameEdges kDefaultRenameEdges = {115, 145, 345, 405, 525};
// Each readable number of the comma list replaces the next edge, in order.
void ReadRenameTabs(const std::string& text, RenameEdges& edges);
std::string FormatRenameTabs(const RenameEdges& edges);

// ---- Templates ----

struct RenameTemplate {
    std::string Name, Ext, Search, Replace;  // the mask boxes and the search boxes
    std::string Params;                       // case|start|step|digits[|regex|subst]
};
// The key stem of a template name: "[" and "]" become "(" and ")", "=", quotes and apostrophes
// become "_".
std::string RenameTemplateKey(const std::string& name);
// The names of the stored templates, sorted.
std::vector<std::string> RenameTemplateNames();
void SaveRenameTemplate(const std::string& name, const RenameTemplate& data);
RenameTemplate LoadRenameTemplate(const std::string& name);
void DeleteRenameTemplate(const std::string& name);

// The fields of a template's params: the case item (0 when the digit is unreadable or beyond
// caseItems), the counter start and step texts ("1" when missing) and the digits item (0, the
// first, when missing or unreadable).
struct RenameParams {
    int CaseItem = 0;
    std::string Start = "1", Step = "1";
    int DigitsItem = 0;
    bool RegEx = false, Subst = false;
};
RenameParams ParseRenameParams(const std::string& params, int caseItems, int digitItems);
