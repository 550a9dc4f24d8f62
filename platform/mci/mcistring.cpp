/*
 * Turns MCI command text into tray movements on a mounted optical disc. mciSendString parses the
 * string into a verb with its operands, then acts on a process-wide table that maps each open
 * alias to a drive letter. An open must come before set or close, since both find their drive by
 * that alias. The table holds letters, not device descriptors: the block device is looked up for
 * each command that needs it and is open only while the door request runs.
 */
#include "platform/mci/mcistring.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

#include "platform/host/globalreset.h"
#include "platform/host/hoststate.h"

namespace kvwin::mci {
namespace {

// Runs of white space count as one separator, and lowering each word here lets the parser and the
// alias table compare exactly: "Open D:" gives "open" and "d:".
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// The open aliases and the drive letter each stands for.
std::map<std::string, char>& Aliases()
{
    static std::map<std::string, char> aliases;
    return aliases;
}

void ResetAliases()
{
    Aliases().clear();
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Platform, &ResetAliases);

// The block device of an optical disc mounted at a drive's root.
std::optional<std::string> CdDeviceOf(char letter)
{
    const std::optional<std::string> root = kvhost::HostPathOf(std::string(1, letter) + ":\\");
    if (!root)
        return std::nullopt;
    std::string folder = *root;
    // Trailing slashes go so that the text can equal a mount point; the size test keeps a bare "/"
    // intact.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const kvhost::MountEntry* m = kvhost::MountOf(folder);
    // The folder must itself be the mount point, so a drive whose root is merely a directory
    // somewhere on a disc does not qualify.
    if (m == nullptr || m->mountPoint != folder || !kvhost::IsOpticalFs(*m) || m->source.rfind("/dev/", 0) != 0)
        return std::nullopt;
    return m->source;
}

DWORD MoveDoor(char letter, MciCommand::Door door)
{
    const std::optional<std::string> device = CdDeviceOf(letter);
    if (!device)
        return MCIERR_HARDWARE;
    // O_NONBLOCK lets the CD-ROM driver open the device without needing a readable disc in it.
    const int fd = ::open(device->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return MCIERR_HARDWARE;
    const int done = ::ioctl(fd, door == MciCommand::Door::open ? CDROMEJECT : CDROMCLOSETRAY, 0);
    ::close(fd);
    return done == 0 ? 0 : MCIERR_HARDWARE;
}

}  // namespace

MciCommand ParseMciString(std::string_view command)
{
    MciCommand c;
    const std::vector<std::string> w = Words(command);
    if (w.size() < 2)
        return c;
    if (w[0] == "open") {
        c.device = w[1];
        // Options come in keyword and value pairs from the third word: "open d: type cdaudio alias
        // cd" has six words, so i takes 2 and 4.
        for (size_t i = 2; i + 1 < w.size(); i += 2) {
            if (w[i] == "type")
                c.type = w[i + 1];
            else if (w[i] == "alias")
                c.alias = w[i + 1];
            else
                return MciCommand{};
        }
        // A keyword left without its value makes the whole command unknown: five words leave three
        // after the device, an odd count.
        if ((w.size() - 2) % 2 != 0)
            return MciCommand{};
        // The verb is set last, so a command that fails earlier stays unknown.
        c.verb = MciCommand::Verb::open;
    } else if (w[0] == "set" && w.size() >= 4 && w[2] == "door") {
        c.device = w[1];
        if (w[3] == "open")
            c.door = MciCommand::Door::open;
        else if (w[3] == "closed")
            c.door = MciCommand::Door::closed;
        else
            return MciCommand{};
        for (size_t i = 4; i < w.size(); ++i) {
            if (w[i] != "wait")
                return MciCommand{};
            c.wait = true;
        }
        c.verb = MciCommand::Verb::set;
    } else if (w[0] == "close" && w.size() == 2) {
        c.device = w[1];
        c.verb = MciCommand::Verb::close;
    }
    return c;
}

}  // namespace kvwin::mci

// mciSendString: Windows runs any command of any MCI driver and writes its answer to
// returnString. Here only the CD door commands; the answer text stays empty and no notice goes
// to the callback window.
DWORD mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND)
{
    using kvwin::mci::MciCommand;
    if (returnString != nullptr && returnLength > 0)
        returnString[0] = '\0';
    const MciCommand c = kvwin::mci::ParseMciString(command != nullptr ? command : "");
    auto& aliases = kvwin::mci::Aliases();
    switch (c.verb) {
    case MciCommand::Verb::open: {
        const bool drive = c.device.size() == 2 && c.device[1] == ':' && c.device[0] >= 'a' && c.device[0] <= 'z';
        if (!drive || c.type != "cdaudio" || !kvwin::mci::CdDeviceOf(static_cast<char>(c.device[0] - 'a' + 'A')))
            return MCIERR_INVALID_DEVICE_NAME;
        // Without an alias the device word itself, such as "d:", becomes the key. Opening an
        // existing key again replaces its letter. The letter is stored in upper case: 'd' - 'a' +
        // 'A' is 'D'.
        aliases[c.alias.empty() ? c.device : c.alias] = static_cast<char>(c.device[0] - 'a' + 'A');
        return 0;
    }
    case MciCommand::Verb::set: {
        const auto it = aliases.find(c.device);
        if (it == aliases.end())
            return MCIERR_INVALID_DEVICE_NAME;
        return kvwin::mci::MoveDoor(it->second, c.door);
    }
    case MciCommand::Verb::close: return aliases.erase(c.device) != 0 ? 0 : MCIERR_INVALID_DEVICE_NAME;
    case MciCommand::Verb::unknown: break;
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}
