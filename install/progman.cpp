/*
 * Puts the installed programs into the desktop menu and a start link into the user's own bin
 * folder. InitiateProgmanDde has to come first: it makes the three menu folders, tests that they
 * can be written and notes the result in g_conversation, without which CreateProgramGroup writes
 * nothing. CreateProgramGroup reads the items from the language strings, keeps those whose file is
 * installed, and WriteGroup turns them into desktop entries, a directory entry and a menu file.
 * TerminateProgmanDde ends this state. WriteLauncher stands apart and needs no such call.
 */
#include "install/progman.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/unpacktarget.h"
#include "install/setupstate.h"
#include "install/setupinfo.h"
#include "platform/host/desktopentry.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/replacefile.h"
#include "platform/host/safeopen.h"
#include "platform/win16/msgbox.h"

// ---- Types --------------------------------------------------------------------------------

namespace fs = std::filesystem;

namespace {

bool g_conversation = false;

void ResetConversation() { g_conversation = false; }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetConversation);

struct GroupItem {
    std::string hostFile;  // the installed file
    std::string title;
};

// ---- File-local helpers -------------------------------------------------------------------

std::string XdgFolder(const char* variable, const char* fallback)
{
    // Only an absolute path is taken, as the XDG rules ask; a relative or unset value falls back
    // to the folder below HOME.
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/" + fallback;
}

std::string ApplicationsFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications"; }
std::string DirectoriesFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/desktop-directories"; }
std::string MergeFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config") + "/menus/applications-merged"; }

// A name for the group's files: letters and digits kept, anything else '-'.
std::string GroupSlug(const std::string& group)
{
    std::string slug;
    // Works byte by byte, so each byte of a non-ASCII letter becomes its own '-', and no slash can
    // get into a file name. "Korvane 4.0" gives "korvane-setup-korvane-4-0".
    for (unsigned char c : group)
        slug += std::isalnum(c) && c < 0x80 ? char(std::tolower(c)) : '-';
    return "korvane-setup-" + slug;
}

std::string XmlText(const std::string& text)
{
    std::string out;
    // One pass over the source text, so the '&' of an inserted entity is not escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// An item text: the file (before the first '"'), then parameters each introduced by '","'; the
// first parameter is the title. Nothing when the file is missing or its name leaves the target.
std::optional<GroupItem> ParseItem(const std::string& text)
{
    const std::size_t quote = text.find('"');
    const std::string file = text.substr(0, quote);
    // Tested before the name is joined to the target folder, so that a path leading out of it is
    // never looked up.
    if (file.empty() || IsUnsafeMemberPath(file))
        return std::nullopt;
    const std::string windowsPath = SetupRun().targetFolder + file;
    const auto host = kvhost::HostPathOf(windowsPath);
    std::error_code ec;
    if (!host || !fs::is_regular_file(*host, ec))
        return std::nullopt;
    GroupItem item{*host, fs::path(*host).filename().string()};
    // In KORVANE.EXE","Korvane","1 the first quote is at 11 and the title runs from 14 to the next
    // quote: Korvane. Without a title the file name stands in; without a closing quote the rest of
    // the text is taken.
    if (quote != std::string::npos && text.compare(quote, 3, "\",\"") == 0) {
        const std::size_t end = text.find('"', quote + 3);
        const std::string title = text.substr(quote + 3, end == std::string::npos ? std::string::npos : end - quote - 3);
        if (!title.empty())
            item.title = title;
    }
    return item;
}

std::vector<GroupItem> ReadGroupItems()
{
    std::vector<GroupItem> items;
    // The limit counts the items kept, not the numbers read: an item whose file is not installed
    // is passed over and takes no place.
    for (int i = 1; int(items.size()) < MaxGroupItems; ++i) {
        const std::string text = ReadLanguageString(SetupRun().groupSection, std::to_string(i), "", 127);
        if (text.empty())
            break;
        if (auto item = ParseItem(text))
            items.push_back(*item);
    }
    return items;
}

std::string DesktopEntry(const GroupItem& item, const std::string& slug)
{
    std::string target = SetupRun().targetFolder;
    // Drops the closing backslash of "C:\KORVANE\" but leaves "C:\" whole, since a drive root
    // needs it.
    const std::string hostTarget = kvhost::HostPathOf(target.substr(0, target.size() > 3 ? target.size() - 1 : 3))
                                       .value_or("/");
    // The command goes through ExecProgram and not EntryString, because an Exec value has quoting
    // rules of its own on top of the usual escapes.
    return "[Desktop Entry]\nType=Application\nName=" + kvhost::EntryString(item.title) +
           "\nExec=" + kvhost::ExecProgram(item.hostFile) + "\nPath=" + kvhost::EntryString(hostTarget) +
           "\nTerminal=false\nCategories=X-" + slug + ";\n";
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    return kvhost::ReplaceFileContents(path, text, false);
}

// Items of an earlier run of the same group that this run does not write again.
void RemoveOldItems(const std::string& slug)
{
    std::error_code ec;
    const std::string prefix = slug + "-";
    // With the error code a folder that is not there gives an empty loop and no exception.
    // Symbolic links are left alone.
    for (const auto& e : fs::directory_iterator(ApplicationsFolder(), ec))
        if (e.path().filename().string().compare(0, prefix.size(), prefix) == 0 && !e.is_symlink(ec))
            fs::remove(e.path(), ec);
}

// The menu file comes last, so it is written only when each entry it names is in place. A failure
// before that returns false and leaves the files written so far.
bool WriteGroup(const std::string& group, const std::vector<GroupItem>& items)
{
    const std::string slug = GroupSlug(group);
    RemoveOldItems(slug);
    std::string includes;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Numbered by place among the kept items, from 1, so a skipped item leaves no gap.
        const std::string id = slug + "-" + std::to_string(i + 1) + ".desktop";
        if (!WriteFile(ApplicationsFolder() + "/" + id, DesktopEntry(items[i], slug)))
            return false;
        includes += "      <Filename>" + XmlText(id) + "</Filename>\n";
    }
    const std::string directory = "[Desktop Entry]\nType=Directory\nName=" + kvhost::EntryString(group) + "\n";
    if (!WriteFile(DirectoriesFolder() + "/" + slug + ".directory", directory))
        return false;
    const std::string merge =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + XmlText(group) + "</Name>\n"
        "    <Directory>" + XmlText(slug) + ".directory</Directory>\n    <Include>\n" + includes +
        "    </Include>\n  </Menu>\n</Menu>\n";
    return WriteFile(MergeFolder() + "/" + slug + ".menu", merge);
}

// A link that points at a program inside an earlier Korvane install: its folder holds the
// platform library beside it.
bool IsKorvaneLink(const std::string& link)
{
    std::error_code ec;
    // symlink_status looks at the link itself; a plain status would follow it and never report a
    // link.
    if (!fs::is_symlink(fs::symlink_status(link, ec)))
        return false;
    fs::path target = fs::read_symlink(link, ec);
    if (ec)
        return false;
    // A relative link counts from the folder the link is in, not from the current folder.
    if (target.is_relative())
        target = fs::path(link).parent_path() / target;
    return fs::exists(target.parent_path() / "libkvwin.so", ec);
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

bool InitiateProgmanDde()
{
    std::error_code ec;
    bool ok = true;
    // Goes through all three folders even after a failure, so those that can be made are there;
    // one bad folder is enough to make ok false.
    for (const std::string& folder : {ApplicationsFolder(), DirectoriesFolder(), MergeFolder()}) {
        fs::create_directories(folder, ec);
        ok = ok && fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0;
    }
    g_conversation = ok;
    if (!ok)
        SetupMessage(0, SetupString(SetupText::ProgmanNoAnswer), SetupString(SetupText::ProgmanCaption),
                     MB_ICONEXCLAMATION | MB_OK);
    return ok;
}

void CreateProgramGroup(const std::string& groupName)
{
    const std::vector<GroupItem> items = ReadGroupItems();
    // A group without installed items is no error: nothing is written and no message appears.
    if (items.empty())
        return;
    if (!g_conversation || !WriteGroup(groupName, items))
        SetupMessage(0, SetupString(SetupText::CouldNotCreateGroup), SetupString(SetupText::GroupCaption),
                     MB_ICONEXCLAMATION | MB_OK);
}

void TerminateProgmanDde() { g_conversation = false; }

bool WriteLauncher(const std::string& programWindowsPath, const std::string& name)
{
    const auto program = kvhost::HostPathOf(programWindowsPath);
    std::error_code ec;
    if (!program || !fs::is_regular_file(*program, ec))
        return false;
    const std::string bin = XdgFolder("HOME", "") + "/.local/bin";
    const std::string link = bin + "/" + name;
    // The link itself is examined, so one that points nowhere still counts as existing. A file or
    // link that is not Korvane's is left untouched and the call fails.
    if (fs::exists(fs::symlink_status(link, ec)) && !IsKorvaneLink(link))
        return false;
    fs::create_directories(bin, ec);
    const std::string temp = bin + "/" + kvhost::RandomName("." + name + ".", ".new");
    // A temp no longer than the folder and its slash means that RandomName gave no name.
    if (temp.size() <= bin.size() + 1 || ::symlink(program->c_str(), temp.c_str()) != 0)
        return false;
    // symlink can't replace an existing name but rename can, in one step within the same folder,
    // so the old link works until the new one takes its place.
    if (::rename(temp.c_str(), link.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
