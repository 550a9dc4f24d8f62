/*
 * Serves WM_COPYDATA requests in a hidden window and shows each requested item's properties in a
 * Qt dialog. The request's bytes become a folder and a name, those become a host path, and the
 * host's file, mount and user information fills the caption and value rows that the dialog lays
 * out. An empty row list is how a missing item is reported back up to the sender. The dialog is
 * not modal, so the reply goes out while it stays open. The QApplication must exist before the
 * window and the message loop, which ends once WM_DESTROY posts the quit message.
 */
#include "helpers32/kdprop32.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QWidget>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <dirent.h>

#include "foundation/fileio_shell.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hostpath.h"
#include "platform/win16/ipc.h"
#include "platform/win16/user.h"

namespace {

// ---- constants ----

constexpr size_t kMaxText = 259;  // each text fits a 260-byte buffer with its zero
constexpr const char* kHiddenText = "Hidden window used by Kaldrith to show properties";

// ---- file-local helpers ----

// One text of the request starting at `at`: up to its zero, which must come within the bytes and
// within kMaxText characters.
std::optional<std::string> TextAt(const char* bytes, size_t size, size_t& at)
{
    // When the previous text's zero was the last byte, `at` equals size, so the search is skipped
    // and the request is refused instead of reading past its end.
    const void* zero = at < size ? std::memchr(bytes + at, '\0', size - at) : nullptr;
    if (zero == nullptr)
        return std::nullopt;
    const size_t length = static_cast<const char*>(zero) - (bytes + at);
    if (length > kMaxText)
        return std::nullopt;
    std::string text(bytes + at, length);
    // Steps over the zero as well, so that the next call starts on the following text: after "C:\"
    // read at 0, `at` is 4.
    at += length + 1;
    return text;
}

// Gives local time in whole seconds; the nanoseconds are dropped.
std::string TimeText(const struct timespec& t)
{
    char buffer[64];
    struct tm local{};
    localtime_r(&t.tv_sec, &local);
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string OwnerName(uid_t uid)
{
    // Null when the user database has no entry for the id, as with files from another system; the
    // number is shown then.
    const passwd* p = getpwuid(uid);
    return p ? p->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    const group* g = getgrgid(gid);
    return g ? g->gr_name : std::to_string(gid);
}

// The permissions as ls shows them after the type character ("rwxr-xr-x").
std::string PermissionText(mode_t mode)
{
    const char* letters = "rwxrwxrwx";
    std::string out(9, '-');
    // 0400 is the owner's read bit and each shift moves one letter to the right, so i = 8 tests
    // the others' execute bit: 0754 gives "rwxr-xr--".
    for (int i = 0; i < 9; ++i)
        if (mode & (0400 >> i))
            out[i] = letters[i];
    // The special bits share the place of the execute letters; a capital tells that the execute
    // bit below is missing. 04755 gives "rwsr-xr-x", 04644 gives "rwSr--r--".
    if (mode & S_ISUID)
        out[2] = (mode & S_IXUSR) ? 's' : 'S';
    if (mode & S_ISGID)
        out[5] = (mode & S_IXGRP) ? 's' : 'S';
    if (mode & S_ISVTX)
        out[8] = (mode & S_IXOTH) ? 't' : 'T';
    return out;
}

std::string MimeTypeOf(const std::string& hostPath, const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return "inode/directory";
    // Answered from the lstat mode, because the MIME lookup works on the file behind a link and
    // would show the target's type.
    if (S_ISLNK(st.st_mode))
        return "inode/symlink";
    return QMimeDatabase().mimeTypeForFile(QString::fromStdString(hostPath)).name().toStdString();
}

// The mount that holds a path: the longest mount point of /proc/self/mounts above it.
struct MountEntry {
    std::string point, fileSystem;
};
MountEntry MountOf(const std::string& hostPath)
{
    char resolved[PATH_MAX];
    // Mount points are real paths, so links in the path are resolved before comparing; if that
    // fails, the path is compared as it stands.
    const std::string path = realpath(hostPath.c_str(), resolved) ? resolved : hostPath;
    // The answer when the table cannot be read or no line matches: the root, with no file system
    // name.
    MountEntry best{"/", ""};
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    size_t bestLength = 0;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type))
            continue;
        // The mount table writes a blank in a mount point as \040.
        for (size_t at = point.find("\\040"); at != std::string::npos; at = point.find("\\040"))
            point.replace(at, 4, " ");
        // The character behind the match must be a slash, otherwise /mnt/data would count as lying
        // above /mnt/database.
        const bool above = point == "/" || path == point ||
                           (path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
        // With equal lengths the later line wins, since a later mount on the same point covers the
        // earlier one.
        if (above && point.size() >= bestLength) {
            bestLength = point.size();
            best = {point, type};
        }
    }
    return best;
}

void AddDriveRows(std::vector<PropertiesRow>& rows, const PropertiesItem& item, const std::string& host)
{
    // The folder must not be empty here; PropertiesHostPath has already refused an empty one by
    // the time this is called.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item.folder[0])));
    const std::optional<std::string> label = kvhost::VolumeLabelOf(letter);
    const MountEntry mount = MountOf(host);
    rows.push_back({"Drive", std::string(1, letter) + ":"});
    rows.push_back({"Label", label.value_or("")});
    rows.push_back({"File system", mount.fileSystem});
    rows.push_back({"Mount point", mount.point});
    struct statvfs vfs{};
    if (statvfs(host.c_str(), &vfs) == 0) {
        // Block counts are in units of f_frsize. Free uses f_bavail, which leaves out blocks
        // reserved for the superuser, while Used is based on f_bfree, so the two need not add up
        // to Capacity. With a unit of 4096, 1000 blocks, 300 free and 250 available: Capacity
        // 4096000, Free 1024000, Used 2867200.
        const std::uint64_t unit = vfs.f_frsize;
        rows.push_back({"Capacity", std::to_string(unit * vfs.f_blocks)});
        rows.push_back({"Free", std::to_string(unit * vfs.f_bavail)});
        rows.push_back({"Used", std::to_string(unit * (vfs.f_blocks - vfs.f_bfree))});
    }
}

std::string CreationText(const std::string& hostPath)
{
    struct statx sx{};
    // The call can succeed on a file system that keeps no creation time; only the returned mask
    // tells. The value stays empty then, instead of showing a date made from zero seconds.
    if (statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
        (sx.stx_mask & STATX_BTIME) == 0)
        return "";
    struct timespec t{};
    t.tv_sec = sx.stx_btime.tv_sec;
    return TimeText(t);
}

// ---- the window ----

HWND g_window = 0;

void PaintHiddenText(HWND window)
{
    QWidget* widget = kvwin::WidgetOf(window);
    if (widget == nullptr)
        return;
    QPainter painter(widget);
    painter.drawText(widget->rect(), Qt::AlignCenter | Qt::TextSingleLine, kHiddenText);
}

// The reply to a show request: 0 shown (or OLE not available), 1 not shown.
LRESULT AnswerShowRequest(HWND window, const COPYDATASTRUCT& data)
{
    const std::optional<PropertiesItem> item = ReadPropertiesRequest(data);
    if (!item)
        return 1;
    if (!LoadOle32())
        return 0;
    return ShowShellProperties(window, item->folder, item->name) ? 0 : 1;
}

}  // namespace

// ---- the request ----

std::optional<PropertiesItem> ReadPropertiesRequest(const COPYDATASTRUCT& data)
{
    if (data.lpData == nullptr || data.cbData == 0)
        return std::nullopt;
    const char* bytes = static_cast<const char*>(data.lpData);
    size_t at = 0;
    std::optional<std::string> folder = TextAt(bytes, data.cbData, at);
    if (!folder)
        return std::nullopt;
    // The second zero is required even for a drive root, so "C:\" takes five bytes in all. Bytes
    // behind it are ignored.
    std::optional<std::string> name = TextAt(bytes, data.cbData, at);
    if (!name)
        return std::nullopt;
    return PropertiesItem{*folder, *name};
}

std::optional<std::string> PropertiesHostPath(const PropertiesItem& item)
{
    // Also keeps the back() call below valid.
    if (item.folder.empty())
        return std::nullopt;
    std::string windowsPath = item.folder;
    if (!item.name.empty()) {
        // A drive root already ends in a backslash: "C:\" and "a.txt" give "C:\a.txt", and
        // "C:\dir" gives "C:\dir\a.txt".
        if (windowsPath.back() != '\\')
            windowsPath += '\\';
        windowsPath += item.name;
    }
    std::optional<std::string> host = kvhost::HostPathOf(windowsPath);
    struct stat st{};
    // lstat looks at the link itself, so a link whose target is gone still counts as an existing
    // item.
    if (!host || lstat(host->c_str(), &st) != 0)
        return std::nullopt;
    return host;
}

// ---- the rows ----

std::uint64_t FolderContentSize(const std::string& hostFolder)
{
    std::uint64_t total = 0;
    DIR* dir = opendir(hostFolder.c_str());
    // A folder that cannot be opened counts as 0 bytes, so the total may be too low without any
    // sign of it.
    if (dir == nullptr)
        return 0;
    struct stat folderStat{};
    // The device of this folder is compared with that of each subfolder below, which keeps the
    // count from entering another mounted file system.
    fstat(dirfd(dir), &folderStat);
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st{};
        // Links are not followed, so they match neither branch below and add nothing; a link back
        // to a parent folder cannot make the recursion endless.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev == folderStat.st_dev)
                total += FolderContentSize(hostFolder + "/" + entry->d_name);
        } else if (S_ISREG(st.st_mode)) {
            // Adds the file's length, not the blocks it occupies; a file with two hard links in
            // the tree is counted twice.
            total += static_cast<std::uint64_t>(st.st_size);
        }
    }
    closedir(dir);
    return total;
}

std::vector<PropertiesRow> PropertiesRows(const PropertiesItem& item)
{
    std::vector<PropertiesRow> rows;
    const std::optional<std::string> host = PropertiesHostPath(item);
    struct stat st{};
    if (!host || lstat(host->c_str(), &st) != 0)
        return rows;
    const size_t slash = host->find_last_of('/');
    rows.push_back({"Name", item.name.empty() ? item.folder : item.name});
    rows.push_back({"Type", MimeTypeOf(*host, st)});
    // An item directly below the root, such as /etc, has its only slash at 0, where substr would
    // give an empty location.
    rows.push_back({"Location", slash == 0 ? "/" : host->substr(0, slash)});
    // The whole tree is walked before the dialog appears and the sender gets its reply, so a large
    // folder delays both.
    const std::uint64_t size = S_ISDIR(st.st_mode) ? FolderContentSize(*host)
                                                   : static_cast<std::uint64_t>(st.st_size);
    rows.push_back({"Size", std::to_string(size)});
    rows.push_back({"Modified", TimeText(st.st_mtim)});
    rows.push_back({"Accessed", TimeText(st.st_atim)});
    rows.push_back({"Changed", TimeText(st.st_ctim)});
    rows.push_back({"Created", CreationText(*host)});
    rows.push_back({"Owner", OwnerName(st.st_uid)});
    rows.push_back({"Group", GroupName(st.st_gid)});
    rows.push_back({"Permissions", PermissionText(st.st_mode)});
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        // readlink writes no closing zero, so the string is built from the returned length; on
        // failure the row stays with an empty value.
        const ssize_t n = readlink(host->c_str(), target, sizeof target);
        rows.push_back({"Link target", n > 0 ? std::string(target, static_cast<size_t>(n)) : ""});
    }
    // An empty name marks a drive root, the one case with label and capacity rows.
    if (item.name.empty())
        AddDriveRows(rows, item, *host);
    return rows;
}

// ---- OLE ----

bool LoadOle32()
{
    return true;
}

bool UnloadOle32()
{
    return true;
}

// ---- the Properties window ----

bool ShowShellProperties(HWND, const std::string& folder, const std::string& name)
{
    const PropertiesItem item{folder, name};
    const std::vector<PropertiesRow> rows = PropertiesRows(item);
    if (rows.empty())
        return false;
    // The dialog has no parent and nobody keeps its pointer: closing it deletes it, and the
    // layout's labels go with it.
    auto* sheet = new QDialog;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QString::fromStdString((name.empty() ? folder : name) + " Properties"));
    auto* layout = new QFormLayout(sheet);
    for (const PropertiesRow& row : rows) {
        auto* value = new QLabel(QString::fromStdString(row.value));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addRow(QString::fromStdString(row.caption) + ":", value);
    }
    sheet->show();
    return true;
}

LRESULT PropertiesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintHiddenText(window);
        return 0;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data == nullptr)
            return DefWindowProc(window, message, wParam, lParam);
        if (data->dwData == kPropertiesQuit) {
            // Posted, not sent, so the sender has its reply before the window starts to close.
            PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (data->dwData == kPropertiesShow && data->cbData != 0)
            return AnswerShowRequest(window, *data);
        return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_RBUTTONUP:
        // A manual test: the Properties of the first drive's root.
        if (LoadOle32())
            ShowShellProperties(window, "C:\\", "");
        return 0;
    case WM_DESTROY:
        // Ends the GetMessage loop in PropertiesHelperMain and sets the exit code to 0.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

int PropertiesHelperMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt otherwise quits when the last visible window closes, and closing one Properties dialog
    // must not end the helper.
    QApplication::setQuitOnLastWindowClosed(false);
    kvwin::ListenForOtherCopies();
    WNDCLASS wc{};
    wc.style = 3;
    wc.lpfnWndProc = &PropertiesWindowProc;
    wc.lpszClassName = kPropertiesClass;
    RegisterClass(&wc);
    g_window = CreateWindow(kPropertiesClass, kPropertiesTitle, WS_OVERLAPPEDWINDOW | 0x0004,
                            0, 0, 0, 0, 0, 0, 0,
                            nullptr);
    if (g_window == 0)
        return 1;
    ShowWindow(g_window, SW_HIDE);
    MSG msg{};
    // GetMessage returns 0 for WM_QUIT, whose wParam becomes the exit code below.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    UnloadOle32();
    kvwin::StopListening();
    return static_cast<int>(msg.wParam);
}
