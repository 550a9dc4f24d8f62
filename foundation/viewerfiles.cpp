/*
 * Splits a full name at its last '\', which stays with the folder; without one the folder is
 * empty.
 */
#include "foundation/viewerfiles.h"

ViewerFileList ViewerFileOf(const std::string& path, bool temporary)
{
    ViewerFileList files;
    const size_t slash = path.find_last_of('\\');
    files.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    files.names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    files.temporary = temporary;
    return files;
}
