// What a web proxy hands back for an "ftp://" address, read without sockets or files: its HTML
// folder page turned into one link a line, its error pages told apart and made plain text, and the
// folder paths the proxy transport walks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The page rewritten so that each link stands on a line of its own (lines end with CR LF; tags are
// kept). Outside preformatted text line breaks become blanks; paragraph, break, rule, heading and
// table-row tags start new lines.
[[nodiscard]] std::string ConvertHtmlListing(std::string_view page);

// True when the page (its first 16383 bytes are read) holds no link "a href=" into the folder: every
// target names a scheme ("http://", "ftp://", "mailto:"), so the proxy sent an error, not a folder.
[[nodiscard]] bool IsProxyErrorPage(std::string_view page);

// The text after <body> (or </head>) with the tags and CRs taken out; a <p> leaves one blank.
void StripHtmlBody(std::string& text);

// The lines an error page shows in the log: its non-empty lines as plain text, only for a page
// shorter than 255 characters (a longer one is not shown).
[[nodiscard]] std::vector<std::string> ProxyErrorLines(std::string_view page);

// The folder that a change to dir from current leads to: a dir with '/' is taken as it is (at most
// 258 characters), ".." goes up one level, any other name goes down one; the result begins and
// ends with '/'.
[[nodiscard]] std::string NextProxyDirectory(std::string_view current, std::string_view dir);

// A name from a converted folder page that is an entry of the folder: not empty, not "." or "..",
// and not a server's sort link (beginning with '?').
[[nodiscard]] bool IsProxyEntryName(std::string_view name);

// The rest of a proxy's line with each tag and each "&nbsp;" made one blank, so that the columns
// around the link (date, "3072k") stand as words of their own.
[[nodiscard]] std::string ProxyLineText(std::string_view rest);
