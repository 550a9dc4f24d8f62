// The FTP transport's folder and name operations: the current folder (PWD, CWD, CDUP), making,
// removing, deleting and renaming, and commands the user types.
#include <cctype>
#include <cstring>
#include <memory>

#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "remote/httpproxyftp.h"
#include "remote/tovinftp.h"

namespace {

// Keeps track of the server's current folder and carries out the commands that change folders and
// names. CurrentDir holds the last path and DirKnown says whether it still holds; moves clear the
// flag, and GetDirectory asks the server again when it is clear. Commands run with busy_ set, and
// since GetDirectory gives an empty path for an unknown folder while busy_ is set, the flag is
// cleared before cached listings are invalidated. GetDirectory also writes success_, so operations
// store their own outcome last.
bool SameNoCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The text between the first two double quotes of a reply; empty when there are none.
std::string Quoted(const std::string& reply)
{
    const std::size_t open = reply.find('"');
    if (open == std::string::npos)
        return {};
    const std::size_t close = reply.find('"', open + 1);
    // An opening quote without a closing one counts as no quotes. In 257 "/pub" the quotes stand
    // at 4 and 9, so four characters from position 5 are taken.
    return close == std::string::npos ? std::string() : reply.substr(open + 1, close - open - 1);
}

// A name beginning with '~' goes as "./~..." so the server does not take it for a home folder.
std::string Tilde(const std::string& name) { return !name.empty() && name[0] == '~' ? "./" + name : name; }

}  // namespace

// Returns the remembered path when it is known or when offline, otherwise asks with PWD, or XPWD
// if PWD gets a class 5 reply. When no path can be read from the reply, DirKnown stays false and
// the next call asks again.
std::string TTovinFtp::GetDirectory()
{
    if (!connected_ || DirKnown)
        return CurrentDir;
    if (busy_)
        return {};
    busy_ = true;
    std::int16_t cls = SendCommandLine("PWD\r\n");
    if (cls == 5)
        cls = SendCommandLine("XPWD\r\n");
    std::string dir;
    // More than five characters means there is text after the code and its blank, which also makes
    // the look at LastReply[4] below valid.
    if (cls == 2 && LastReply.size() > 5) {
        dir = Quoted(LastReply);
        if (dir.empty() && HostType == 2) {
            // VMS replies may carry the path unquoted. In "257 DISK:[A.B] is" the bracket is at 9
            // and the blank before it at 3, so the text from 4 up to the next blank gives
            // "DISK:[A.B]".
            const std::size_t bracket = LastReply.find('[');
            if (bracket != std::string::npos) {
                const std::size_t blank = LastReply.rfind(' ', bracket);
                const std::size_t from = blank == std::string::npos ? bracket : blank + 1;
                dir = LastReply.substr(from, LastReply.find(' ', bracket) - from);
            }
        }
        if (dir.empty()) {
            // The last resorts are single quotes, then a bare path right after the code. "257
            // /pub/a current" is cut at its last blank and gives "/pub/a"; with no later blank the
            // whole rest is taken.
            const std::size_t a = LastReply.find('\'');
            const std::size_t b = a == std::string::npos ? a : LastReply.find('\'', a + 1);
            if (b != std::string::npos)
                dir = LastReply.substr(a + 1, b - a - 1);
            else if (LastReply[4] == '/')
                dir = LastReply.substr(4, LastReply.rfind(' ') > 4 ? LastReply.rfind(' ') - 4 : std::string::npos);
        }
    }
    if (!dir.empty()) {
        CurrentDir = dir;
        DirKnown = true;
    }
    busy_ = false;
    success_ = !dir.empty();
    return dir;
}

void TTovinFtp::SetDirectory(const std::string& dir)
{
    // Cleared before anything is sent, so after a failure the old path is not trusted and the
    // server is asked.
    DirKnown = false;
    if (!connected_) {
        // Offline the path is only noted, not resolved: ".." after "/a" gives "/a/..".
        if (dir == ".." && !CurrentDir.empty())
            CurrentDir += (CurrentDir.back() == '/' ? "" : "/") + std::string("..");
        else
            CurrentDir = dir;
        success_ = !CurrentDir.empty();
        return;
    }
    success_ = false;
    if (!CheckConnected())
        return;
    if (dir == "..") {
        ChangeDirUp();
        return;
    }
    busy_ = true;
    std::int16_t cls = 0;
    // On VMS a plain name such as SUB is sent as "[.SUB]", and as it stands if that fails. A name
    // with '[' or ':' is already in VMS form.
    if (HostType == 2 && dir.find_first_of("[:") == std::string::npos) {
        cls = SendCommandWith("CWD", "[." + dir + "]");
        if (cls != 2)
            cls = SendCommandWith("CWD", dir);
    } else {
        cls = SendCommandWith("CWD", dir);
    }
    if (cls == 2 && LastReply.size() > 5) {
        const std::string named = Quoted(LastReply);
        // A quoted path in the CWD reply saves a later PWD. Without a slash it could be a bare
        // folder name, so the path stays unknown.
        if (named.find_first_of("/\\") != std::string::npos) {
            DirKnown = true;
            CurrentDir = named;
        }
    }
    busy_ = false;
    success_ = cls == 2;
}

bool TTovinFtp::ChangeDirUp()
{
    DirKnown = false;
    bool ok = false;
    if (connected_ && CheckConnected()) {
        busy_ = true;
        if (CdupSupported) {
            const std::int16_t cls = SendCommandLine("CDUP\r\n");
            ok = cls == 2;
            // Codes 500 to 502 reject the command itself, so "CWD .." is tried at once and CDUP is
            // dropped for later calls. A reply such as 550 concerns the folder and leaves CDUP in
            // use.
            if (cls == 5 && (LastReply.rfind("500", 0) == 0 || LastReply.rfind("501", 0) == 0 ||
                             LastReply.rfind("502", 0) == 0))
                CdupSupported = false;
        }
        if (!CdupSupported)
            ok = SendCommandLine("CWD ..\r\n") == 2;
        busy_ = false;
    }
    success_ = ok;
    return ok;
}

bool TTovinFtp::MakeDir(const std::string& name)
{
    bool ok = false;
    if (connected_ && CheckConnected()) {
        busy_ = true;
        ok = SendCommandWith("MKD", name) == 2;
        busy_ = false;
        if (ok)
            InvalidateDir(GetDirectory());
    }
    success_ = ok;
    return ok;
}

bool TTovinFtp::RemoveDir(const std::string& name)
{
    bool ok = false;
    if (!NameLeavesItsFolder(name) && connected_ && CheckConnected()) {
        busy_ = true;
        if (HostType != 2)
            ok = SendCommandWith("RMD", Tilde(name)) == 2;
        // On VMS a folder is deleted as a file, SUB becoming "SUB.DIR;". Elsewhere DELE is the
        // second try after a refused RMD.
        if (!ok)
            ok = SendCommandWith("DELE", HostType == 2 ? name + ".DIR;" : Tilde(name)) == 2;
        busy_ = false;
        if (ok) {
            const std::string here = GetDirectory();
            InvalidateDir(here);
            // The removed folder's own listing goes too: "/a" and "b" give "/a/b", while "/" and
            // "b" give "/b".
            InvalidateDir(here + (!here.empty() && here.back() == '/' ? "" : "/") + name);
        }
    }
    success_ = ok;
    return ok;
}

bool TTovinFtp::DeleteFile(const std::string& name)
{
    bool ok = false;
    if (connected_ && CheckConnected()) {
        busy_ = true;
        ok = SendCommandWith("DELE", Tilde(name)) == 2;
        busy_ = false;
        if (ok) {
            if (const std::string head = StampedHead("Deleted"); !head.empty())
                FireStatusMessage(head + "ftp://" + hostname + CurrentDir + "/" + name, LogDeleted);
            InvalidateDir(GetDirectory());
        }
    }
    success_ = ok;
    return ok;
}

bool TTovinFtp::Rename(const char* oldName, const char* newName)
{
    const std::string from = oldName != nullptr ? oldName : "";
    const std::string to = newName != nullptr ? newName : "";
    if (!CheckConnected())
        return false;
    busy_ = true;
    bool ok = false;
    // The new name is checked before RNFR is sent, so the server is not left waiting for an RNTO
    // that cannot follow. Class 3 means it expects that second command.
    if (IsSafeCommandArgument(to) && SendCommandWith("RNFR", from) == 3)
        ok = SendCommandWith("RNTO", to) == 2;
    busy_ = false;
    if (ok) {
        const std::string here = GetDirectory();
        InvalidateDir(here);
        // If the old name was a folder, a listing cached under its path no longer matches anything
        // there.
        ForgetCachedListing(here + (here.size() > 1 && here.back() != '/' ? "/" : "") + from);
    }
    success_ = ok;
    return ok;
}

bool TTovinFtp::SendCommand(const char* command)
{
    const std::string text = command != nullptr ? command : "";
    if (!CheckConnected() || !IsSafeCommandArgument(text))
        return false;
    // A typed CDUP moves the server's folder without passing through ChangeDirUp, so the
    // remembered path must be dropped here.
    if (SameNoCase(text, "cdup"))
        DirKnown = false;
    busy_ = true;
    aborted_ = false;
    std::int16_t cls = SendCommandLine((text + "\r\n").c_str());
    // Class 1 replies are only preliminary; reading on to the final one keeps later commands
    // matched with their own replies.
    while (cls == 1 && !aborted_)
        cls = SendCommandLine(nullptr);
    const bool ok = cls == 2;
    busy_ = false;
    // The first ten characters are compared in any case, as the rest holds the arguments. Changed
    // permissions make the cached listing of this folder stale.
    if (ok && text.size() >= 10 && SameNoCase(text.substr(0, 10), "SITE chmod"))
        InvalidateDir(GetDirectory());
    success_ = ok;
    return ok;
}

// The listing needs the listing parser; until it is there a folder lists as empty.
// ---- the unit ----

void InitTovinFtpUnit()
{
    LoadFtpPortRange();
}
