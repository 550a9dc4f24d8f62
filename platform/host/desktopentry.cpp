/*
 * Escapes in two layers: ExecArgument quotes for the Exec line, EntryString then escapes that as a
 * string value, and ExecProgram builds on both.
 */
#include "platform/host/desktopentry.h"

namespace kvhost {

std::string EntryString(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Only a blank at index 0 needs this, since readers drop blanks after the equals sign.
        case ' ': out += i == 0 ? "\\s" : " "; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string ExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Must run last, as it doubles the backslashes added above: one backslash in the argument ends
    // as four.
    return EntryString(quoted);
}

std::string ExecProgram(const std::string& hostPath)
{
    const std::string program = ExecArgument(hostPath);
    return hostPath.find('%') == std::string::npos ? program : "env " + program;
}

}  // namespace kvhost
