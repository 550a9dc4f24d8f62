// SHELL's icon extraction and USER's icon handles over Qt images.
#include "platform/win16/shellicon.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <strings.h>

#include "platform/host/hostfile.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/iconres.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"

namespace {

constexpr std::size_t kMaxIcons = 0xFFF0;
constexpr std::uint64_t kMaxSourceBytes = 256u << 20;  // larger files are not read for icons

std::map<HICON, QImage>& Icons()
{
    static std::map<HICON, QImage> icons;
    return icons;
}

// The bytes of a Windows file, or nothing when it cannot be read.
std::optional<std::vector<BYTE>> ReadWindowsFile(LPCSTR file)
{
    if (file == nullptr)
        return std::nullopt;
    const std::optional<std::string> host = kvhost::HostPathOf(file);
    std::vector<BYTE> bytes;
    if (!host || !kvhost::ReadRegularFile(*host, kMaxSourceBytes, bytes))
        return std::nullopt;
    return bytes;
}

bool IsIcoFile(const std::vector<BYTE>& bytes)
{
    return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0;
}

// The .ico bytes of the index-th icon of a file: an .ico file is one icon, a program has one per
// group.
std::vector<BYTE> IconSource(const std::vector<BYTE>& bytes, int index)
{
    if (IsIcoFile(bytes))
        return index == 0 ? bytes : std::vector<BYTE>();
    return kvicon::IconGroupAsIco(bytes, index);
}

QImage FitInSquare(const QImage& picture, int edge)
{
    if (picture.isNull())
        return QImage();
    QImage square(edge, edge, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    const QImage fitted = picture.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&square);
    p.drawImage((edge - fitted.width()) / 2, (edge - fitted.height()) / 2, fitted);
    return square;
}

// A PNG, SVG (with Qt's SVG image plugin) or XPM file is one icon of its own picture, fitted
// into a square of the edge.
QImage PictureIcon(const std::vector<BYTE>& bytes, int edge)
{
    if (IsIcoFile(bytes) || kvicon::ImageKindOf(bytes) != kvicon::ImageKind::None || bytes.size() > 0x7FFFFFFFu)
        return QImage();
    QImage picture;
    for (const char* format : {"PNG", "SVG", "XPM"})
        if (picture.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format))
            break;
    return FitInSquare(picture, edge);
}

// A theme icon by its name, fitted into a square of the edge; null when the theme has none.
QImage ThemeIcon(const QString& name, int edge)
{
    if (name.isEmpty() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return QImage();
    const QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? QImage() : FitInSquare(icon.pixmap(edge, edge).toImage(), edge);
}

// The icon of a program without icons of its own: the theme's, else the widget style's own
// picture, so that a desktop without an icon theme still shows one.
QImage ProgramIcon(int edge)
{
    const QImage themed = ThemeIcon(QStringLiteral("application-x-executable"), edge);
    if (!themed.isNull() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return themed;
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon.isNull() ? QImage() : FitInSquare(icon.pixmap(edge, edge).toImage(), edge);
}

bool IsProgramManager(const std::string& name)
{
    const size_t cut = name.find_last_of("\\/:");
    return strcasecmp(name.c_str() + (cut == std::string::npos ? 0 : cut + 1), "progman.exe") == 0;
}

// Whether a Windows name is this program's own file.
bool IsOwnProgram(const std::string& name)
{
    const std::optional<std::string> host = kvhost::HostPathOf(name);
    std::error_code error;
    return host && std::filesystem::equivalent(*host, kvwin::ModuleHostPath(), error) && !error;
}

// How many icons the desktop lends a file without icons of its own: the Program Manager's 0 and 1
// stand for a program without icons; the program's own file has its icon, a folder's (1) and a
// file's (2); any other file one.
UINT DesktopIconCount(const std::string& name)
{
    return IsProgramManager(name) ? 2 : IsOwnProgram(name) ? 3 : 1;
}

// What the desktop shows for a file without an icon of its own: the theme's program icon for the
// Program Manager (a Windows program this system has not), the theme's folder and file icons for
// the program's own file, the Icon of the desktop entry that runs a host program, and a
// document's MIME type icon. bytes: the file's, when it could be read.
QImage DesktopIcon(LPCSTR file, const std::optional<std::vector<BYTE>>& bytes, UINT index, int edge)
{
    const std::string name = file != nullptr ? file : "";
    if (index >= DesktopIconCount(name))
        return QImage();
    if (IsProgramManager(name))
        return ProgramIcon(edge);
    const std::optional<std::string> host = kvhost::HostPathOf(name);
    if (!bytes || !host || kvicon::ImageKindOf(*bytes) != kvicon::ImageKind::None)
        return QImage();
    if (IsOwnProgram(name)) {
        if (index == 0 && !QGuiApplication::windowIcon().isNull())
            return FitInSquare(QGuiApplication::windowIcon().pixmap(edge, edge).toImage(), edge);
        return ThemeIcon(index == 1 ? QStringLiteral("folder") : index == 2 ? QStringLiteral("text-x-generic")
                                                                            : QStringLiteral("application-x-executable"),
                         edge);
    }
    if (kvwin::IsHostProgramFile(*host)) {
        const std::string icon = kvwin::DesktopIconOfProgram(*host);
        std::vector<BYTE> picture;
        if (!icon.empty() && icon.front() == '/')
            return kvhost::ReadRegularFile(icon, kMaxSourceBytes, picture) ? PictureIcon(picture, edge) : QImage();
        return ThemeIcon(QString::fromStdString(icon), edge);
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(*host));
    const QImage icon = ThemeIcon(type.iconName(), edge);
    return icon.isNull() ? ThemeIcon(type.genericIconName(), edge) : icon;
}

int IconCount(const std::vector<BYTE>& bytes)
{
    if (IsIcoFile(bytes))
        return kvwin::IcoImageNearest(bytes, 32).isNull() ? 0 : 1;
    if (kvicon::ImageKindOf(bytes) == kvicon::ImageKind::None)
        return PictureIcon(bytes, 32).isNull() ? 0 : 1;
    return kvicon::CountIconGroups(bytes);
}

}  // namespace

// ---- exported functions ----

HICON ExtractIcon(HINSTANCE, LPCSTR file, UINT index)
{
    const auto bytes = ReadWindowsFile(file);
    if (!bytes || IconCount(*bytes) == 0) {
        const UINT icons = file != nullptr ? DesktopIconCount(file) : 0;
        const QImage desktop = DesktopIcon(file, bytes, index == 0xFFFFFFFFu ? 0 : index, 32);
        if (desktop.isNull())
            return 0;
        return index == 0xFFFFFFFFu ? static_cast<HICON>(icons) : kvwin::IconFromImage(desktop);
    }
    if (index == 0xFFFFFFFFu)
        return static_cast<HICON>(IconCount(*bytes));
    if (index > 0x7FFFFFFFu)
        return 0;
    if (const QImage picture = PictureIcon(*bytes, 32); !picture.isNull())
        return index == 0 ? kvwin::IconFromImage(picture) : 0;
    return kvwin::IconFromImage(kvwin::IcoImageNearest(IconSource(*bytes, static_cast<int>(index)), 32));
}

UINT ExtractIconEx(LPCSTR file, int index, HICON* large, HICON* small, UINT count)
{
    const auto bytes = ReadWindowsFile(file);
    if (!bytes || IconCount(*bytes) == 0) {
        const UINT icons = file != nullptr ? DesktopIconCount(file) : 0;
        const bool counting = index == -1 && large == nullptr && small == nullptr;
        if (!counting && (index < 0 || count == 0))
            return 0;
        const UINT at = counting ? 0 : static_cast<UINT>(index);
        const QImage desktop = DesktopIcon(file, bytes, at, 32);
        if (desktop.isNull())
            return 0;
        if (counting)
            return icons;
        if (large != nullptr)
            large[0] = kvwin::IconFromImage(desktop);
        if (small != nullptr)
            small[0] = kvwin::IconFromImage(DesktopIcon(file, bytes, at, 16));
        return 1;
    }
    if (index == -1 && large == nullptr && small == nullptr)
        return static_cast<UINT>(IconCount(*bytes));
    if (const QImage picture = PictureIcon(*bytes, 32); !picture.isNull()) {
        if (index != 0 || count == 0)
            return 0;
        if (large != nullptr)
            large[0] = kvwin::IconFromImage(picture);
        if (small != nullptr)
            small[0] = kvwin::IconFromImage(PictureIcon(*bytes, 16));
        return 1;
    }
    UINT found = 0;
    for (UINT i = 0; i < count && i < 1024; ++i) {
        const int at = index < 0 ? (i == 0 ? index : 0) : index + static_cast<int>(i);
        if (index < 0 && i > 0)
            break;
        const std::vector<BYTE> ico = IconSource(*bytes, at);
        if (ico.empty())
            break;
        if (large != nullptr)
            large[i] = kvwin::IconFromImage(kvwin::IcoImageNearest(ico, 32));
        if (small != nullptr)
            small[i] = kvwin::IconFromImage(kvwin::IcoImageNearest(ico, 16));
        ++found;
    }
    return found;
}

BOOL DestroyIcon(HICON icon)
{
    return Icons().erase(icon) != 0 ? TRUE : FALSE;
}

namespace kvwin {

bool SetApplicationIcon(HICON icon)
{
    const QImage* picture = IconImage(icon);
    if (picture == nullptr || picture->isNull())
        return false;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(*picture)));
    return true;
}

const QImage* IconImage(HICON icon)
{
    const auto it = Icons().find(icon);
    return it == Icons().end() ? nullptr : &it->second;
}

HICON IconFromImage(const QImage& image)
{
    if (image.isNull() || Icons().size() >= kMaxIcons)
        return 0;
    static HICON next = 0;
    do
        next = static_cast<HICON>(next >= kMaxIcons ? 1 : next + 1);
    while (Icons().count(next) != 0);
    Icons().emplace(next, image.convertToFormat(QImage::Format_ARGB32));
    return next;
}

std::size_t LiveIconCount() { return Icons().size(); }

QImage IcoImageNearest(const std::vector<BYTE>& ico, int edge)
{
    if (ico.size() < 6)
        return QImage();
    QByteArray data(reinterpret_cast<const char*>(ico.data()), static_cast<qsizetype>(ico.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage best;
    int bestScore = 1 << 30;
    for (int i = 0; i < reader.imageCount() && i < static_cast<int>(kvicon::MaxImagesPerGroup); ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        // Nearest edge first, then the deeper colours.
        const int score = std::abs(image.width() - edge) * 64 - image.depth();
        if (score < bestScore) {
            bestScore = score;
            best = image;
        }
    }
    if (!best.isNull() && (best.width() != edge || best.height() != edge))
        best = best.scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return best;
}

}  // namespace kvwin
