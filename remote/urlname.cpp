/*
 * Chooses the file names for a URL download and words its outcome, keeping no state and leaving
 * the disk to the caller. DownloadUrl puts a folder before the name taken from the URL and lets
 * the user edit it; an empty name ends the download before that question. If the user overwrites
 * an existing file, the backup name is picked by asking the caller's callback which names are
 * taken. The final result code becomes the text that is logged and shown.
 */
#include "remote/urlname.h"

#include <cstring>
#include <vector>

#include "foundation/generalmisc.h"
#include "remote/ftpproto.h"

// ---- the file a URL names ----

std::string UrlLocalName(std::string_view url)
{
    std::string text(url);
    const bool trailingSlash = !text.empty() && text.back() == '/';
    if (trailingSlash)
        text.pop_back();
    // The path begins after the scheme's "//" and the host.
    std::size_t hostStart = text.find("//");
    hostStart = hostStart == std::string::npos ? 0 : hostStart + 2;
    const std::size_t pathStart = text.find('/', hostStart);
    const bool noPath = pathStart == std::string::npos;
    std::string name = text.substr(text.rfind('/') == std::string::npos || text.rfind('/') < hostStart
                                       ? hostStart
                                       : text.rfind('/') + 1);
    // UrlDecode works in place on a zero-terminated buffer; reading the name back stops at the
    // first zero byte.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    UrlDecode(buffer.data());
    name = buffer.data();
    if (trailingSlash || noPath)
        name += ".htm";
    // Replacing after decoding also catches encoded characters, such as a '?' written as %3F. The
    // check below then sees the name in its final form.
    for (char& c : name)
        if (std::strchr("*:<>?|", c) != nullptr && c != '\0')
            c = '_';
    if (!IsSafeRemoteComponent(name))
        return {};
    return name;
}

// ---- the backup ----

std::string BackupNameFor(const std::string& local, const std::function<bool(const std::string&)>& exists)
{
    // A dot counts when it follows the last backslash: "C:\a.b\file" becomes "C:\a.b\file.bak",
    // not "C:\a.bak".
    const std::size_t slash = local.find_last_of('\\');
    const std::size_t dot = local.find_last_of('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? local.substr(0, dot)
                                 : local;
    std::string name = stem + ".bak";
    if (!exists(name))
        return name;
    for (char digit = '0'; digit <= '9'; ++digit) {
        name = stem + ".bak" + digit;
        // The name with '9' is returned even if it is taken; SettleExistingLocal deletes that file
        // before it renames.
        if (!exists(name) || digit == '9')
            return name;
    }
    return name;
}

// ---- reports ----

std::string HttpErrorText(int result, std::string_view what)
{
    // Codes without a case get the default text, among them 20 and 23, which Attempt can return
    // after its fifth request.
    switch (result) {
    case 0: return {};
    case 1: return "Connect failed!";
    case 2: return "Host not found!";
    case 3: return "IP Address not found!";
    case 4: return "Create socket failed!";
    case 5: return "Connect call failed!";
    case 6: return "Connection aborted!";
    case 7: return "Could not load Winsock library, no Internet access installed!";
    case 11: return "File already exists, cannot download!";
    case 12: return "File write error!";
    case 13: return "Download aborted!";
    case 14: return "Error downloading file!";
    // A reply cut short of its announced size: what arrived stays under the file's name, so
    // that the download can be resumed; the user is told that it is not the whole file.
    case 24: return "Error downloading file!\nThe file is incomplete: the part received is kept so that the "
                    "download can be resumed.";
    case 15: return "Remote file not found!";
    case 16: return "Sorry, server doesn't support resume mode!";
    case 17: return "Authorization required!";
    case 18: return "Access denied on file\n" + std::string(what) + "!";
    case 19: return "Internal server error!";
    case 21: return "Source and target different!";
    case 22: return "Local file name invalid!";
    default: return "Unknown download error!";
    }
}
