// Typed paths and parent paths.
#include "panels/typedpath.h"

#include <cctype>
#include <cstring>
#include <string>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/panelaccess.h"
#include "platform/win16/msgbox.h"

// ---- helpers ----

namespace {

// The longest path handled here, without the final zero; RootOf adds one byte for that.
constexpr size_t kWorkRoom = 511;

bool StartsWithDrive(const std::string& s)
{
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// Null and empty strings match no drive, and the second character is read only when the first is
// not the end.
bool SameDrive(const char* a, char letter)
{
    return a != nullptr && a[0] != '\0' && a[1] == ':' &&
           std::toupper(static_cast<unsigned char>(a[0])) == std::toupper(static_cast<unsigned char>(letter));
}

// The root of a path ("X:\" or "\\server\share\"), or of the current drive.
std::string RootOf(const char* currentPath)
{
    char root[kWorkRoom + 1] = {0};
    // The buffer starts zeroed and the copy leaves its last byte alone, so even a path of full
    // length stays terminated.
    if (StartsWithDrive(currentPath != nullptr ? currentPath : "") || IsUncPath(currentPath))
        std::strncpy(root, currentPath, kWorkRoom);
    else
        FsGetDir(root, 0, static_cast<int>(kWorkRoom));
    CutToRoot(root);
    std::string r = root;
    if (!r.empty() && r.back() != '\\')
        r += '\\';
    return r;
}

// A directory one level up; a root ("X:" or "\\server\share") stays a root.
std::string OneLevelUp(const std::string& dir)
{
    if (dir.size() <= 2 && StartsWithDrive(dir))
        return dir;
    const size_t slash = dir.rfind('\\');
    if (slash == std::string::npos)
        return dir;
    // Looks for a backslash after the share name; without one there is nothing left to cut.
    if (dir.compare(0, 2, "\\\\") == 0 && dir.find('\\', dir.find('\\', 2) + 1) == std::string::npos)
        return dir;  // \\server\share
    // For "\\server" alone the inner search above fails and its result plus 1 wraps to 0, so that
    // test finds the leading backslash and does not apply. This one keeps the two leading
    // backslashes from being cut.
    if (dir.compare(0, 2, "\\\\") == 0 && slash < 2)
        return dir;
    return dir.substr(0, slash);
}

// Resolves the runs of dots ("\.", "\..", "\...") in place.
void ResolveDotRuns(std::string& s)
{
    size_t from = 0;
    for (;;) {
        size_t pos = s.find("\\.", from);
        size_t dots = pos + 1;
        if (pos == std::string::npos) {
            // A blank between the backslash and the dots is accepted too.
            pos = s.find("\\ .", from);
            if (pos == std::string::npos)
                return;
            dots = pos + 2;
        }
        size_t end = dots;
        while (end < s.size() && s[end] == '.')
            ++end;
        if (end < s.size() && s[end] != '\\') {
            from = end;  // the dots belong to a name
            continue;
        }
        std::string head = s.substr(0, pos);
        const std::string tail = end < s.size() ? s.substr(end + 1) : std::string();
        // One dot stays in place and each further dot climbs a level: "C:\a\b\..\c" becomes
        // "C:\a\c", and "\..." climbs two levels.
        for (size_t i = 1; i < end - dots; ++i)
            head = OneLevelUp(head);
        s = head + "\\" + tail;
        // Starts over because the text has moved. Each replacement shortens the string, so the
        // loop ends.
        from = 0;
    }
}

void RemoveBlanksBeforeSeparators(std::string& s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // Removes one blank per pass, so a run of blanks before a backslash disappears completely.
    for (size_t p = s.find(" \\"); p != std::string::npos; p = s.find(" \\"))
        s.erase(p, 1);
}

}  // namespace

// ---- public ----

bool ExpandPanelPath(char* path, const char* currentPath, int room, PanelSide side)
{
    if (path == nullptr || room <= 0)
        return false;
    const std::string typed = path;
    const std::string current = currentPath != nullptr ? currentPath : "";
    std::string s;
    // The order of the cases matters: a network path also begins with a backslash and must be
    // caught before the case that puts such a path on the current root.
    if ((StartsWithDrive(typed) && typed.size() >= 3 && typed[2] == '\\') || IsUncPath(typed.c_str())) {
        s = typed;
    } else if (typed.size() == 2 && StartsWithDrive(typed)) {
        const PanelSide other = OtherSide(side);
        // For a bare drive the other panel's directory comes first, then the current path, then
        // the drive's own directory.
        if (SameDrive(PanelState[other].Path.c_str(), typed[0]))
            s = GetPanelDir(other);
        else if (SameDrive(current.c_str(), typed[0]))
            s = current;
        else
            s = FsGetDriveDir(typed[0], false);
    } else if (StartsWithDrive(typed)) {
        // A drive followed by a name is taken from the root, not from the drive's current
        // directory: "c:x" becomes "c:\x".
        s = typed.substr(0, 2) + "\\" + typed.substr(2);
    } else if (!typed.empty() && typed[0] == '\\') {
        s = RootOf(current.c_str()) + typed.substr(1);
    } else {
        s = current;
        if (!s.empty() && s.back() != '\\')
            s += '\\';
        s += typed;
    }
    // The work is done on a separate string, so a refusal here or below leaves the caller's path
    // untouched.
    if (s.size() > kWorkRoom) {
        MessageBeep(0);
        return false;
    }
    ResolveDotRuns(s);
    RemoveBlanksBeforeSeparators(s);
    // A path that does not fit its room is refused, never cut to another folder's path.
    if (s.size() > static_cast<size_t>(room)) {
        MessageBeep(0);
        return false;
    }
    // The final zero is copied as well and room does not count it, so the caller's buffer needs
    // room + 1 bytes.
    std::memcpy(path, s.c_str(), s.size() + 1);
    return true;
}

void CutToParentDir(char* path)
{
    if (path == nullptr || IsRootPath(path))
        return;
    size_t n = std::strlen(path);
    // A connection's folders are written with '/' ("0:/pub/"); its root "0:/" has no parent.
    if (n == 3 && path[1] == ':' && path[2] == '/')
        return;
    // A trailing separator would otherwise be the one found below, and the cut would remove no
    // folder: "C:\a\b\" has to become "C:\a".
    if (n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/'))
        path[--n] = '\0';
    char* cut = std::strrchr(path, '\\');
    if (cut == nullptr)
        cut = std::strrchr(path, '/');
    if (cut == nullptr)
        return;
    *cut = '\0';
    // Cutting "C:\a" leaves "C:", which gets its backslash back to name the root. It fits, as the
    // path was longer before the cut.
    if (std::strlen(path) == 2)
        std::strcat(path, "\\");
}
