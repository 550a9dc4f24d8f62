#include "foundation/entrynames.h"

#include <cctype>

bool IsFullEntryName(const std::string& name)
{
    // A host name never holds a ":" (it is shown as a private-use character), so only a full name
    // starts with a drive and its root.
    return (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
            name[2] == '\\') ||
           name.rfind("\\\\", 0) == 0;
}

std::string EntryFullName(const std::string& folder, const std::string& name)
{
    if (folder.empty() || IsFullEntryName(name))
        return name;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

std::string EntryOwnName(const std::string& name)
{
    return IsFullEntryName(name) ? PathNamePart(name) : name;
}

std::string PathNamePart(const std::string& path)
{
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
