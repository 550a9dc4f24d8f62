/*
 * Makes the program that opens an extension the desktop's default for its MIME type, and takes
 * such a default back. MakeDesktopDefault finds the type, the command and the desktop id of its
 * program; when no id is found it first writes an entry of its own. Then mimeapps.list is read
 * whole, changed as text and replaced. WithDefaultApplication and WithoutOwnDefault do only the
 * text work, and DropOwnDesktopDefault removes only ids with the prefix used here.
 */
#include "config/desktopdefault.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/desktopentry.h"
#include "platform/host/replacefile.h"
#include "platform/win16/shell.h"

namespace {

constexpr const char* kGroup = "[Default Applications]";
constexpr const char* kOwnPrefix = "korvane-";
constexpr const char* kBareLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+./,:@";
// Without '/' and ';' an extension of these letters stays within one file name and one item of an
// id list.
constexpr const char* kIdLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+.";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened reads as empty text, so a first default starts a new list.
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A host file name of the extension, which no folder holds: the desktop's lookups go by name.
std::string MarkerFile(const std::string& extension)
{
    return "/nonexistent-korvane-folder/KORVANE-FILE." + extension;
}

std::string MimeAppsPath() { return kvwin::DesktopConfigHome() + "/mimeapps.list"; }

bool Replace(const std::string& path, const std::string& text)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return kvhost::ReplaceFileContents(path, text, false);
}

// One argument of an Exec line: bare when it holds only letters that need no quoting (xdg-mime
// reads the program of a line only so), else quoted and escaped.
std::string ExecWord(const std::string& argument)
{
    // An empty argument has to be quoted, or it would vanish from the line.
    const bool bare = !argument.empty() && argument.find_first_not_of(kBareLetters) == std::string::npos;
    return bare ? argument : kvhost::ExecArgument(argument);
}

bool IsOwnId(const std::string& id)
{
    return id.rfind(kOwnPrefix, 0) == 0 && id.size() > 8 && id.ends_with(".desktop");
}

}  // namespace

std::string DesktopMimeOf(const std::string& extension)
{
    if (extension.empty())
        return {};
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QString::fromStdString("x." + extension), QMimeDatabase::MatchExtension);
    // The catch-all type that Qt gives for an unknown extension counts as no type, so no default
    // is set for it.
    return type.isValid() && !type.isDefault() ? type.name().toStdString() : std::string();
}

std::string DesktopDefaultName(const std::string& extension)
{
    if (DesktopMimeOf(extension).empty())
        return {};
    const std::vector<kvwin::DesktopApplication> apps = kvwin::DesktopApplicationsFor(MarkerFile(extension));
    return apps.empty() ? std::string() : apps.front().name;
}

std::string WithDefaultApplication(const std::string& text, const std::string& mime, const std::string& id)
{
    std::vector<std::string> lines = Lines(text);
    const std::string line = mime + "=" + id + ";";
    bool inGroup = false;
    // The place after the group's last line that is not blank. With the heading at 0, one entry at
    // 1, a blank at 2 and another group at 3 it is 2, so the new line goes before the blank.
    size_t groupEnd = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '[') {
            inGroup = lines[i] == kGroup;
            if (inGroup)
                groupEnd = i + 1;
            continue;
        }
        if (!inGroup)
            continue;
        if (lines[i].rfind(mime + "=", 0) == 0) {
            // The whole line is replaced, so earlier ids for the type go.
            lines[i] = line;
            return Joined(lines);
        }
        if (!lines[i].empty())
            groupEnd = i + 1;
    }
    if (groupEnd == std::string::npos) {
        if (!lines.empty() && !lines.back().empty())
            lines.push_back("");
        lines.push_back(kGroup);
        groupEnd = lines.size();
    }
    lines.insert(lines.begin() + static_cast<long>(groupEnd), line);
    return Joined(lines);
}

std::string WithoutOwnDefault(const std::string& text, const std::string& mime)
{
    std::vector<std::string> lines = Lines(text);
    bool inGroup = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '[') {
            inGroup = lines[i] == kGroup;
            continue;
        }
        if (!inGroup || lines[i].rfind(mime + "=", 0) != 0)
            continue;
        // Other programs' ids keep their order: "korvane-txt.desktop;viewer.desktop;" becomes
        // "viewer.desktop;". When nothing is left the line itself goes.
        std::string kept;
        bool dropped = false;
        std::istringstream ids(lines[i].substr(mime.size() + 1));
        for (std::string id; std::getline(ids, id, ';');) {
            if (IsOwnId(id))
                dropped = true;
            else if (!id.empty())
                kept += id + ";";
        }
        // The text goes back as it came, not rejoined, because Joined could add a last newline and
        // the caller would then see a change and write the file.
        if (!dropped)
            return text;
        if (kept.empty())
            lines.erase(lines.begin() + static_cast<long>(i));
        else
            lines[i] = mime + "=" + kept;
        return Joined(lines);
    }
    return text;
}

// The argument equal to the marker becomes %f, and without one %f is added at the end:
// /usr/bin/viewer, -r and the marker give "/usr/bin/viewer -r %f". A marker inside a longer
// argument yields an empty string, which MakeDesktopDefault takes as failure.
std::string OwnDesktopEntry(const std::string& mime, const std::vector<std::string>& argv, const std::string& fileMarker)
{
    if (argv.empty())
        return {};
    std::string exec;
    bool hasFile = false;
    for (const std::string& a : argv) {
        if (!exec.empty())
            exec += ' ';
        if (a == fileMarker) {
            exec += "%f";
            hasFile = true;
        } else if (a.find(fileMarker) != std::string::npos) {
            return {};
        } else {
            exec += ExecWord(a);
        }
    }
    if (!hasFile)
        exec += " %f";
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole word is the name.
    const std::string name = argv.front().substr(argv.front().rfind('/') + 1);
    return "[Desktop Entry]\nType=Application\nName=" + kvhost::EntryString(name + " (Korvane)") +
           "\nNoDisplay=true\nMimeType=" + kvhost::EntryString(mime) + ";\nExec=" + exec + "\n";
}

bool MakeDesktopDefault(const std::string& extension)
{
    const std::string mime = DesktopMimeOf(extension);
    // The extension becomes part of a desktop id, which a list line separates with ';'.
    if (mime.empty() || extension.find_first_not_of(kIdLetters) != std::string::npos)
        return false;
    const std::string marker = MarkerFile(extension);
    const std::vector<std::string> argv = kvwin::AssociatedCommand(marker, "open");
    if (argv.empty())
        return false;
    // An id already known for the program is preferred. Otherwise the new entry is written before
    // the list names it, so a failed write leaves the list unchanged.
    std::string id = kvwin::DesktopIdRunning(argv.front());
    if (id.empty()) {
        const std::string entry = OwnDesktopEntry(mime, argv, marker);
        id = kOwnPrefix + extension + ".desktop";
        if (entry.empty() || !Replace(kvwin::DesktopDataHome() + "/applications/" + id, entry))
            return false;
    }
    const std::string path = MimeAppsPath();
    return Replace(path, WithDefaultApplication(ReadText(path), mime, id));
}

bool DropOwnDesktopDefault(const std::string& extension)
{
    const std::string mime = DesktopMimeOf(extension);
    const std::string path = MimeAppsPath();
    // Having nothing to take back counts as success.
    if (mime.empty() || !std::filesystem::exists(path))
        return true;
    const std::string text = ReadText(path);
    const std::string changed = WithoutOwnDefault(text, mime);
    return changed == text || Replace(path, changed);
}
