// Listing lines of user-defined server types, read through the column templates the user gives
// for such a type (remote/servertypes.h keeps them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "remote/listparse.h"

// One line read by one column template; nextLine is the line after it (used by a template's
// line-break letter). Returns the number of mismatches: 0 a perfect fit.
int ParseTemplateListing(std::string_view line, std::string_view nextLine, std::string_view tmpl,
                         ListingEntry& entry, bool& sizeIsApproximate,
                         std::size_t nameMax = ListingNameMax);

// The best of a server type's template lines for one line: the lowest mismatch count, the first
// on a tie, stopping at a perfect fit. Returns the winner's index, or -1 when no template fits
// (best count 3 or more; entry is then empty). sizeIsApproximate is set when any tried line
// scaled its size; usesNextLine when the winner takes the following line as well.
int ParseWithTemplates(std::string_view line, std::string_view nextLine, const std::vector<std::string>& templates,
                       ListingEntry& entry, bool& sizeIsApproximate, bool& usesNextLine,
                       std::size_t nameMax = ListingNameMax);
