// The texts of the command line: quoting names, opening quoted spans, the shell's text.
#include "foundation/cmdlinetext.h"

#include <cctype>
#include <cstring>

#include "foundation/fileio_shell.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/win16/process.h"
#include "platform/win16/shell.h"

namespace {

bool StandsAsItIs(unsigned char c)
{
    return c >= 0x80 || std::isalnum(c) != 0 || std::strchr("._-+,:@/", c) != nullptr;
}

// Reads a double-quoted span from the character after its opening quote, as a program reads
// its command line (kvwin::ReadCommandLineText). A span without its closing quote runs to the
// end. Gives the index after the span.
size_t ReadQuotedSpan(const std::string& s, size_t i, std::string& out)
{
    bool quoted = true;
    return kvwin::ReadCommandLineText(s, i, quoted, out, true);
}

bool IsWindowsDrivePath(const std::string& s, size_t i)
{
    return i + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[i])) != 0 && s[i + 1] == ':' &&
           (s[i + 2] == '\\' || s[i + 2] == '/');
}

// A span as the host names it: a path with a drive, or from the current drive's root, becomes its
// host path; any other text gets back the characters the host name holds (those a Windows name
// cannot, which the program shows as private-use characters).
std::string HostTextOf(const std::string& span)
{
    if (IsWindowsDrivePath(span, 0))
        return kvwin::HostArgument(span);
    if (span.size() > 1 && span[0] == '\\' && span[1] != '\\')
        return kvhost::HostPathOf(span).value_or(span);
    return kvhost::HostNameOf(span);
}

bool EndsShellWord(char c) { return c == ' ' || c == '\t' || c == '"' || std::strchr("<>|;&()", c) != nullptr; }

}  // namespace

bool CmdLineNameNeedsQuotes(const std::string& name)
{
    if (name.empty() || kvhost::HostNameOf(name) != name)
        return true;
    for (char c : name)
        if (!StandsAsItIs(static_cast<unsigned char>(c)))
            return true;
    return false;
}

std::string QuoteCmdLineName(const std::string& name)
{
    return CmdLineNameNeedsQuotes(name) ? QuotedCommandLineArgument(name) : name;
}

std::string UnquoteCmdLineText(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '"')
            i = ReadQuotedSpan(text, i + 1, out);
        else
            out += text[i++];
    }
    return out;
}

std::string ShellTextOfCmdLine(const std::string& line)
{
    std::string out;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '"') {
            std::string span;
            i = ReadQuotedSpan(line, i + 1, span);
            out += kvwin::ShellQuoted(HostTextOf(span));
            continue;
        }
        const bool wordStart = i == 0 || EndsShellWord(line[i - 1]);
        if (wordStart && IsWindowsDrivePath(line, i)) {
            size_t end = i;
            while (end < line.size() && !EndsShellWord(line[end]))
                ++end;
            out += kvwin::ShellQuoted(kvwin::HostArgument(line.substr(i, end - i)));
            i = end;
            continue;
        }
        out += line[i++];
    }
    return out;
}
