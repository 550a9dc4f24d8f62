// Listing lines a web proxy delivers instead of a server's LIST: HTML folder pages and
// "DIRECTORY" / "LINK" lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/listparse.h"

// One line of an HTML directory page: the link's name (percent escapes decoded) and its folder
// and link marks, and in rest the line without the link and its markup (text before it, a blank,
// text after it), for the ordinary recognisers to read size and date from. False when the line
// gives nothing (no link, a link to this folder, a parent of it or the server's root); true
// with an empty name for a line that is plain text (an http:// link, a broken one).
bool ParseHtmlListing(std::string_view line, std::string_view currentPath, std::string& name,
                      bool& isDir, bool& isLink, std::string& rest);
// The upper-case rest of a proxy's line ("DIRECTORY", "LINK", a date, a size).
void ParseDirectoryLinkListing(std::string_view line, std::int64_t& size, std::uint32_t& dateTime,
                               std::uint8_t& attr, std::uint16_t& mode);
