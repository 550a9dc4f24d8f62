/*
 * Takes Windows paths apart as plain text, without touching the disk. Only the backslash parts
 * folders here, except in SafeLeafName, which also cuts at "/" and ":" because its input comes
 * from outside. WithExtension builds on ExtensionPoint.
 */
#include "tools/toolpaths.h"

#include "foundation/unpacktarget.h"

namespace tools {

std::string WithBackslash(std::string_view path)
{
    std::string s(path);
    if (s.empty() || s.back() != '\\')
        s += '\\';
    return s;
}

std::string FileNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::size_t ExtensionPoint(std::string_view path)
{
    const std::size_t slash = path.find_last_of('\\');
    const std::size_t point = path.find_last_of('.');
    // In "c:\a.b\file" the last point stands before the last backslash, so it belongs to the
    // folder and the file has no extension.
    if (point == std::string_view::npos || (slash != std::string_view::npos && point < slash))
        return std::string_view::npos;
    return point;
}

std::string WithExtension(std::string_view path, std::string_view ext)
{
    const std::size_t point = ExtensionPoint(path);
    // Only the last extension goes: "a.tar.gz" with ".zip" gives "a.tar.zip".
    std::string s(path.substr(0, point == std::string_view::npos ? path.size() : point));
    s += ext;
    return s;
}

std::string SafeLeafName(std::string_view name, std::string_view fallback)
{
    const std::size_t cut = name.find_last_of("\\/:");
    if (cut != std::string_view::npos)
        name = name.substr(cut + 1);
    std::string s;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool forbidden = u < 0x20 || u == 0x7F || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
        s += forbidden ? '_' : c;
    }
    // Trimming comes before the test for empty, so ".." shrinks to nothing and takes the fallback,
    // while "a?.txt. " ends as "a_.txt".
    while (!s.empty() && (s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    if (s.empty() || s.size() > 255 || IsUnsafeMemberPath(s))
        return std::string(fallback);
    return s;
}

}  // namespace tools
