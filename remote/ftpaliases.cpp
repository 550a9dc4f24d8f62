/*
 * Rewrites typed command aliases through the table and builds the server's chmod command line.
 */
#include "remote/ftpaliases.h"

#include <cctype>
#include <cstdio>

namespace {

bool StartsNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

void MapFtpCommandAlias(std::string& text, std::size_t size)
{
    std::string result;
    bool matched = false;
    for (const TFtpCommandAlias& alias : FtpCommandAliases) {
        if (!StartsNoCase(text, alias.prefix))
            continue;
        // The rest is cut from the original text, not from an earlier result, so replacements
        // never chain: "del x" becomes "DELE x".
        result = std::string(alias.replacement) + text.substr(alias.prefix.size());
        matched = true;
    }
    if (matched)
        text = result;
    // The cut applies even when no alias matched.
    if (text.size() > size)
        text.resize(size);
}

std::string ChmodCommandText(unsigned mode, std::string_view name)
{
    char digits[8];
    // Bits above the lowest nine are masked off, so octal 100644 gives "644".
    std::snprintf(digits, sizeof digits, "%o%o%o", (mode >> 6) & 7u, (mode >> 3) & 7u, mode & 7u);
    return "SITE chmod " + std::string(digits) + " " + std::string(name);
}
