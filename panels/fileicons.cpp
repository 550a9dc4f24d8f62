// The pictures of the panel rows.
#include "panels/fileicons.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <string>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/panelaccess.h"
#include "foundation/resample.h"
#include "foundation/runtime.h"
#include "foundation/filelistbox.h"
#include "foundation/settings.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"
#include "platform/win16/themeicon.h"

// ---- state ----

std::array<HBITMAP, ppCount> PanelPictures{};
// Cleared by InitFileIconUnit and FreeFileIcons, which makes DrawEntryIcon load the standard
// pictures again at the next row it draws.
bool PanelPicturesLoaded = false;
// Maps a lower-case extension to a code: 0 or more is an index into IconBitmapCache, a negative
// one is kDocumentCode or kProgramCode. The indexes stay meaningful because bitmaps are appended,
// and because the two caches are reset together.
std::unique_ptr<tassocilist> IconAssocCache;
std::unique_ptr<TCollection> IconBitmapCache;
ExtractIconExProc BoundExtractIconEx = nullptr;

namespace {

// Indexed by TPanelPicture, so its order must follow that enum: ppFolder is 2, ppLink 13, and
// ppEncoded jumps to 22.
constexpr int kPictureNumbers[ppCount] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22};
// The two codes are negative so that they share the CacheIndex field with real bitmap indexes and
// cannot collide with one.
constexpr int kDocumentCode = -1;
constexpr int kProgramCode = -2;
constexpr const char* kTraceFile = "c:\\iconlog.txt";
// Keeps theme pictures apart from icon files in the same bitmap cache, where entries are found by
// name.
constexpr const char* kThemePrefix = "theme:";

bool traceStarted = false;
int traceEnabled = -1;   // -1: [Configuration] DebugIcon not read yet
// The extension GetFileIcon is looking up: AddBitmapToCache, which is given the icon file alone,
// names it in its trace line.
std::string lookupExtension;

// Marks the extension of a lookup for the time of the lookup.
class TLookupExtension {
public:
    // Saves the outer value while installing the new one; the destructor puts it back on every
    // return path of GetFileIcon, so a nested lookup would not spoil the trace of the outer one.
    explicit TLookupExtension(const std::string& ext) : previous_(std::exchange(lookupExtension, ext)) {}
    ~TLookupExtension() { lookupExtension = previous_; }
    TLookupExtension(const TLookupExtension&) = delete;
    TLookupExtension& operator=(const TLookupExtension&) = delete;

private:
    std::string previous_;
};

// Compares at most four characters without regard to case, then the lengths, so "COM" matches
// "com" but "command" does not. The names passed here have three letters; one longer than four
// would be compared in its first four only.
bool ExtIs(const char* ext, std::initializer_list<const char*> names)
{
    if (ext == nullptr)
        return false;
    for (const char* n : names)
        if (StrLCompNoCase(ext, n, 4) == 0 && std::strlen(ext) == std::strlen(n))
            return true;
    return false;
}

// ---- trace ----

void AppendTraceLine(const std::string& line)
{
    // The log is opened and closed for each line. A missing file is created, and when that fails
    // too the line is dropped, so tracing cannot stop an icon lookup.
    FsHandle h = FsOpen(kTraceFile, fmOpenWrite);
    if (h == FsNoHandle)
        h = FsCreate(kTraceFile);
    if (h == FsNoHandle)
        return;
    FsSeek64(h, 0, 2);
    const std::string text = line + "\r\n";
    FsWriteLong(h, text.data(), static_cast<DWORD>(text.size()));
    FsClose(h);
}

// One step of the lookup: the extension, two blanks, the message with what follows it, the number.
void Trace(const char* ext, const std::string& message, long number)
{
    // The setting is read at the first trace call and then kept, so a changed DebugIcon takes
    // effect only after ResetIconTrace.
    if (traceEnabled < 0)
        traceEnabled = static_cast<int>(GetPrivateProfileInt("Configuration", "DebugIcon", 0, SettingsFilePath));
    if (traceEnabled == 0)
        return;
    if (!traceStarted) {
        traceStarted = true;
        AppendTraceLine(std::string(40, '-'));
    }
    // An empty or null extension is written as a pair of quotes, which keeps the first column of
    // the line filled.
    const std::string key = ext != nullptr && *ext ? ext : "\"\"";
    AppendTraceLine(key + "  " + message + std::to_string(number));
}

// ---- the program's own pictures ----

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// A colour of the settings (blue, green, red from the high byte down) for Qt.
QColor QtColor(std::int32_t color)
{
    // Red sits in the low byte: a value of 0x804020 gives red 32, green 64 and blue 128.
    const TColor c = ColorToRGB(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// With its one-pixel pen Qt draws a rectangle one pixel larger than the given width and height, so
// the body covers x 2 to 29 and y 8 to 27 of the 32-pixel picture. Pen and brush stay set for the
// caller.
void DrawFolder(QPainter& p, const QColor& body)
{
    p.setPen(Rgb(96, 72, 0));
    p.setBrush(body);
    p.drawRect(2, 8, 27, 19);
    p.drawRect(2, 5, 11, 3);
}

void DrawSheet(QPainter& p, const QColor& paper)
{
    p.setPen(Rgb(64, 64, 64));
    p.setBrush(paper);
    p.drawRect(6, 2, 19, 27);
    for (int y = 8; y < 26; y += 4)
        p.drawLine(9, y, 22, y);
}

// The image starts fully transparent because Qt leaves new pixels undefined, and because
// IconToBitmap lets the panel and bar colours show through there. An unknown number gives a null
// image.
QImage OwnPicture(int number)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (number) {
    case 2: DrawFolder(p, Rgb(255, 216, 96)); break;
    case 3: DrawSheet(p, Rgb(224, 224, 255)); p.fillRect(10, 12, 12, 8, Rgb(0, 0, 160)); break;
    case 4:
        p.setPen(Rgb(0, 0, 0));
        p.setBrush(Rgb(192, 192, 192));
        p.drawRect(2, 5, 27, 21);
        p.fillRect(3, 6, 26, 4, Rgb(0, 0, 128));
        break;
    case 5: DrawSheet(p, Rgb(255, 255, 255)); break;
    case 6: DrawFolder(p, Rgb(255, 216, 96)); p.fillRect(4, 22, 24, 6, Rgb(0, 128, 192)); break;
    case 7: DrawFolder(p, Rgb(255, 128, 64)); break;
    case 8: p.setPen(Rgb(96, 0, 0)); p.setBrush(Rgb(255, 96, 96)); p.drawRect(5, 4, 21, 24); break;
    case 9:
        p.setPen(Rgb(64, 32, 0));
        p.setBrush(Rgb(192, 128, 64));
        p.drawRect(5, 4, 21, 24);
        p.fillRect(14, 4, 4, 24, Rgb(64, 32, 0));
        break;
    case 10: DrawSheet(p, Rgb(208, 208, 208)); break;
    case 11:
        DrawFolder(p, Rgb(255, 216, 96));
        p.setPen(QPen(Rgb(0, 96, 0), 3));
        p.drawLine(16, 24, 16, 12);
        p.drawLine(16, 12, 11, 17);
        p.drawLine(16, 12, 21, 17);
        break;
    case 12: DrawFolder(p, Rgb(208, 200, 176)); break;
    case 13: DrawSheet(p, Rgb(255, 255, 255)); p.fillRect(4, 18, 10, 10, Rgb(0, 0, 0)); break;
    case 22: DrawSheet(p, Rgb(255, 255, 208)); p.fillRect(10, 10, 12, 12, Rgb(0, 128, 0)); break;
    default: return QImage();
    }
    return image;
}

// ---- the association lookup ----

// The icon file and index an extension's association names ("not found" when none).
std::string FindIconFile(const std::string& key, int& index)
{
    // The index can become non-zero only through a DefaultIcon value; the command routes below
    // leave it at 0, the first icon of the program.
    index = 0;
    char value[MAX_PATH] = {0};
    std::string found;
    bool commandLine = false;
    if (ReadHkcrValue(("." + key).c_str(), value, sizeof value)) {
        const std::string cls = value;
        char icon[MAX_PATH] = {0};
        std::string text;
        if (ReadHkcrValue((cls + "\\DefaultIcon").c_str(), icon, sizeof icon))
            text = icon;
        // "%1" means that each file carries its own icon, so there is no single icon file for the
        // extension, and the open command's program is used instead.
        if (!text.empty() && text != "%1" && text != "\"%1\"") {
            // The last comma splits file and index: "shell32.dll,-152" gives "shell32.dll" and
            // -152. If the text after it is not wholly a number, the index is 0, but the name is
            // still cut there.
            const size_t comma = text.rfind(',');
            if (comma != std::string::npos) {
                char* end = nullptr;
                const long n = std::strtol(text.c_str() + comma + 1, &end, 10);
                index = end != nullptr && *end == '\0' && end != text.c_str() + comma + 1 ? static_cast<int>(n) : 0;
                text.resize(comma);
            }
            found = text;
        } else {
            char verb[MAX_PATH] = {0};
            // The default value of the shell key names the preferred verb; "open" stands in when
            // it cannot be read.
            std::string v = ReadHkcrValue((cls + "\\shell").c_str(), verb, sizeof verb) ? verb : "open";
            char cmd[MAX_PATH] = {0};
            if (ReadHkcrValue((cls + "\\shell\\" + v + "\\Command").c_str(), cmd, sizeof cmd)) {
                found = cmd;
                commandLine = true;
            }
        }
    }
    if (found.empty()) {
        char cmd[MAX_PATH] = {0};
        if (ReadHkcrValue(("." + key + "\\shell\\open\\command").c_str(), cmd, sizeof cmd)) {
            found = cmd;
            commandLine = true;
        }
    }
    // Last resort, the [Extensions] section of the Windows profile. The default "not found"
    // doubles as the result that GetFileIcon compares with, so it must leave this function
    // unchanged.
    if (found.empty()) {
        char ext[MAX_PATH] = {0};
        GetProfileString("Extensions", key.c_str(), "not found", ext, sizeof ext);
        found = ext;
        commandLine = found != "not found";
    }
    if (found == "not found")
        return found;
    // A quoted name may contain blanks and ends at the second quote: "c:\my apps\x.exe" followed
    // by "%1" gives c:\my apps\x.exe. Without a closing quote the whole rest is taken.
    if (!found.empty() && found[0] == '"') {
        const size_t close = found.find('"', 1);
        found = found.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else if (commandLine) {
        // Only command lines are cut at the first blank, which drops their arguments; a
        // DefaultIcon path is left whole, as a blank there belongs to the name.
        found = found.substr(0, found.find(' '));
    }
    char expanded[MAX_PATH] = {0};
    // Copying at most MAX_PATH - 1 characters into the zeroed buffer keeps it terminated. The
    // result is lowered because GetFileIcon compares cached names exactly.
    std::strncpy(expanded, found.c_str(), MAX_PATH - 1);
    ExpandEnvironmentVars(expanded, MAX_PATH);
    return kvwin::LowerText(expanded);
}

// Null for the negative codes, for an index past the end and while there is no cache, so callers
// can pass any stored code.
tBmpItem* BitmapItem(int index)
{
    if (!IconBitmapCache || index < 0 || index >= IconBitmapCache->Count())
        return nullptr;
    return static_cast<tBmpItem*>(IconBitmapCache->CollectionAt(index));
}

// Sizes other than 32 share the small slot. A 0 for an existing item means that the icon has not
// been cached in this size, which callers treat as a miss.
HBITMAP BitmapOf(const tBmpItem* item, int size)
{
    return item == nullptr ? 0 : (size == 32 ? item->LargeBitmap : item->SmallBitmap);
}

// An extracted icon of a file (step 6): 0 when none.
HICON ExtractSizedFileIcon(const std::string& file, int index, int size, const char* ext)
{
    // Files on CD-ROM drives are not opened for their icon; the caller then goes on to the theme
    // icon or a standard picture.
    if (file.size() >= 2 && file[1] == ':' && IsCdRomByMscdex(static_cast<char>(std::toupper(file[0]))))
        return 0;
    HICON icon = 0;
    if (HasExtractIconEx()) {
        char shortName[MAX_PATH] = {0};
        FsShortPathName(file.c_str(), shortName);
        HICON large = 0, small = 0;
        // Only one of the two icon sizes is requested, so exactly one icon is the expected answer.
        // The small one is taken when the panel pictures are at most 16 pixels and the request is
        // not for 32.
        const bool wantSmall = PanelMetrics.PictureSize <= 16 && size != 32;
        const UINT got = BoundExtractIconEx(shortName[0] ? shortName : file.c_str(), index,
                                            wantSmall ? nullptr : &large, wantSmall ? &small : nullptr, 1);
        icon = got == 1 ? (wantSmall ? small : large) : 0;
        if (got != 1) {
            DestroyIcon(large);
            DestroyIcon(small);
        }
        Trace(ext, "ExtractIconEx: " + file + ", " + std::to_string(index) + " -> ", icon);
    }
    // Index -1 is left out because ExtractIcon answers it with the number of icons in the file,
    // which would be mistaken for a handle.
    if (icon == 0 && index != -1) {
        icon = ExtractIcon(0, file.c_str(), static_cast<UINT>(index));
        Trace(ext, "ExtractIcon: " + file + ", ", index);
    }
    return icon;
}

// The Linux stand-in where an association names no icon: the theme's icon of the file type, as
// a bitmap cache index (-1 when the theme has none).
int ThemeIconCode(const std::string& key, int size)
{
    // The theme reports the name of the icon it chose, and extensions that lead to the same name
    // share one cached bitmap. The freshly extracted icon is destroyed on both paths, whether the
    // bitmap was cached or has to be made.
    std::string name;
    const HICON icon = kvwin::ExtractThemeIcon(key, size == 32 ? 32 : PanelMetrics.PictureSize, name);
    if (icon == 0)
        return -1;
    const std::string file = kThemePrefix + name;
    for (int i = 0; IconBitmapCache && i < IconBitmapCache->Count(); ++i) {
        const tBmpItem* item = BitmapItem(i);
        if (item->Name == kvwin::LowerText(file) && BitmapOf(item, size) != 0) {
            DestroyIcon(icon);
            return i;
        }
    }
    const HBITMAP bitmap = IconToBitmap(0, icon, size, false);
    DestroyIcon(icon);
    return bitmap != 0 ? AddBitmapToCache(file.c_str(), bitmap, 0, size) : -1;
}

// Turns a code into a picture. An index without a bitmap of this size falls back to the document
// picture instead of giving 0.
HBITMAP AnswerOf(int code, int size)
{
    if (code == kDocumentCode)
        return PanelPictures[ppDocument];
    if (code == kProgramCode)
        return PanelPictures[ppProgram];
    const HBITMAP b = BitmapOf(BitmapItem(code), size);
    return b != 0 ? b : PanelPictures[ppDocument];
}

}  // namespace

// ---- public functions ----

HICON LoadProgramIcon(int number) { return kvwin::IconFromImage(OwnPicture(number)); }

bool HasExtractIconEx() { return BoundExtractIconEx != nullptr && IsWin95OrLater; }

void ResetIconTrace()
{
    traceStarted = false;
    traceEnabled = -1;
}

// Sets the starting state and registers FreeFileIcons to run at exit. The picture handles are
// zeroed without being freed, so bitmaps still held there must have been released before.
void InitFileIconUnit()
{
    PanelPictures.fill(0);
    PanelPicturesLoaded = false;
    IconAssocCache.reset();
    IconBitmapCache.reset();
    BoundExtractIconEx = &ExtractIconEx;
    // No error mode to set while icons are read: no drive here asks for a disk.
    AddExitProc(&FreeFileIcons);
}

HBITMAP IconToBitmap(HDC, HICON icon, int size, bool noResample)
{
    const QImage* picture = kvwin::IconImage(icon);
    // Without a picture or with a size below 1 there is no bitmap; callers test for 0.
    if (picture == nullptr || size <= 0)
        return 0;
    const int cx = picture->width();
    const int cy = picture->height();
    // The work image has no alpha channel: the icon is blended with both backgrounds here, once.
    // The colours are therefore fixed in the bitmap, and a colour change shows only after it has
    // been made again.
    QImage work(cx, 2 * cy, QImage::Format_RGB32);
    const QColor back = QtColor(PanelColors.BackColor);
    // A negative CursorColor means no bar colour of its own; both halves then look alike.
    const QColor bar = PanelColors.CursorColor >= 0 ? QtColor(PanelColors.CursorColor) : back;
    {
        QPainter p(&work);
        p.fillRect(0, 0, cx, cy, back);
        p.fillRect(0, cy, cx, cy, bar);
        p.drawImage(0, 0, *picture);
        p.drawImage(0, cy, *picture);
    }
    // Resampling is only for shrinking or keeping a square icon: 32 x 32 to 16 qualifies, 16 x 16
    // to 32 does not.
    const bool resample = GetPrivateProfileInt("Configuration", "Resample", 1, SettingsFilePath) != 0 && !noResample &&
                          cx >= size && cx == cy;
    // The halves are scaled separately so that smoothing cannot mix the panel colour and the bar
    // colour at the seam.
    const QImage top = ScaleSquareImage(work.copy(0, 0, cx, cy), size, resample);
    const QImage bottom = ScaleSquareImage(work.copy(0, cy, cx, cy), size, resample);
    QImage result(size, 2 * size, QImage::Format_RGB32);
    {
        QPainter p(&result);
        p.drawImage(0, 0, top);
        p.drawImage(0, size, bottom);
    }
    return kvgdi::BitmapFromImage(result);
}

void LoadPanelPictures(HDC dc)
{
    char library[MAX_PATH] = {0};
    GetPrivateProfileString("Configuration", "IconLib", "", library, sizeof library, SettingsFilePath);
    ExpandEnvironmentVars(library, MAX_PATH);
    const bool useLibrary = library[0] != '\0' && FsPathKind(library) == 1;
    const int s = PanelMetrics.PictureSize;
    for (int i = 0; i < ppCount; ++i) {
        // Releases the previous picture first, so the function may be called again after a change
        // of size, colours or library.
        FreeGdiObject(PanelPictures[i]);
        if (i == ppLink && !IsWin95OrLater)
            continue;
        // Picture numbers count from 1 and library indexes from 0: the folder, number 2, is index
        // 1, and ppEncoded, number 22, is index 21. A picture the library lacks is replaced on its
        // own by the built-in drawing.
        HICON icon = useLibrary ? ExtractIcon(0, library, static_cast<UINT>(kPictureNumbers[i] - 1)) : 0;
        if (icon == 0)
            icon = LoadProgramIcon(kPictureNumbers[i]);
        PanelPictures[i] = IconToBitmap(dc, icon, s, s == 16);
        DestroyIcon(icon);
    }
    PanelPicturesLoaded = true;
    if (useLibrary) {
        // The library's first icon becomes the program's own.
        if (const HICON first = ExtractIcon(0, library, 0); first != 0) {
            kvwin::SetApplicationIcon(first);
            DestroyIcon(first);
        }
    }
}

void AddAssocToCache(const char* ext, int code, BYTE flag)
{
    if (!IconAssocCache)
        IconAssocCache = std::make_unique<tassocilist>(10, 10);
    const std::string key = ext != nullptr ? ext : "";
    int index = 0;
    // An older answer for the extension is removed first, so each extension keeps one entry.
    // GetFileIcon relies on this when it looks again because the cached bitmap lacks the wanted
    // size.
    if (IconAssocCache->SortedSearchAll(key.c_str(), index))
        IconAssocCache->CollectionAtFree(index);
    auto* item = new tAssociItem(key.c_str(), static_cast<std::int16_t>(code), flag);
    const int at = IconAssocCache->SortedInsert(item);
    if (at < 0)
        delete item;
    Trace(ext, "Add to association cache: " + std::to_string(code) + " -> ", at);
}

// Takes the bitmap into a new item with one size slot filled; the same icon in the other size
// becomes an item of its own. The icon index is kept as a WORD, so -152 is stored as 65384, and
// GetFileIcon casts the same way before comparing. A negative result means the item was not added.
int AddBitmapToCache(const char* file, HBITMAP bitmap, int iconIndex, int size)
{
    if (!IconBitmapCache)
        IconBitmapCache = std::make_unique<TCollection>(10, 10);
    std::string name = file != nullptr ? file : "";
    auto* item = new tBmpItem(name.data(), size == 32 ? 0 : bitmap, static_cast<WORD>(iconIndex));
    if (size == 32)
        item->LargeBitmap = bitmap;
    const int index = IconBitmapCache->CollectionInsert(item);
    if (index < 0)
        delete item;
    Trace(lookupExtension.c_str(), "Add to BMP cache: " + name + " -> ", index);
    return index;
}

// The bitmaps stay, so the associations are looked up anew but icons already extracted are found
// again by file and index.
void ClearIconAssocCache() { IconAssocCache = std::make_unique<tassocilist>(10, 10); }

void FreeFileIcons()
{
    PanelPicturesLoaded = false;
    for (HBITMAP& b : PanelPictures)
        FreeGdiObject(b);
    IconAssocCache.reset();
    IconBitmapCache.reset();
}

HBITMAP GetFileIcon(const char* name, const char* ext, int size, PanelSide)
{
    if (Showicons == 1)
        return PanelPictures[ppDocument];
    const std::string key = kvwin::LowerText(ext != nullptr ? ext : "");
    const TLookupExtension lookup(key);
    Trace(key.c_str(), std::string("============== Requesting icon for file: ") + (name ? name : "") + "." + key +
                           ", Size: ",
          size);
    int index = 0;
    // A hit saves the registry search. An index that no longer leads to an item counts as the
    // document picture; an item without this size gives 0 and falls through to the full lookup
    // below.
    if (IconAssocCache && IconAssocCache->SortedSearchAll(key.c_str(), index)) {
        const auto* item = static_cast<const tAssociItem*>(IconAssocCache->CollectionAt(index));
        int code = item->CacheIndex;
        if (code >= 0 && BitmapItem(code) == nullptr)
            code = kDocumentCode;
        if (code == kDocumentCode)
            Trace(key.c_str(), "Assoc. cache hit: default bmp ", -1);
        else if (code == kProgramCode)
            Trace(key.c_str(), "Assoc. cache hit: exe bmp ", -2);
        else
            Trace(key.c_str(), "Assoc. cache hit: " + BitmapItem(code)->Name + ": ", code);
        const HBITMAP answer = code >= 0 ? BitmapOf(BitmapItem(code), size) : AnswerOf(code, size);
        if (answer != 0)
            return answer;
    }
    int iconIndex = 0;
    const std::string file = FindIconFile(key, iconIndex);
    int code = kDocumentCode;
    if (file != "not found") {
        // From here an association exists, so the program picture is the answer if its icon cannot
        // be read.
        code = kProgramCode;
        bool hit = false;
        for (int i = 0; IconBitmapCache && i < IconBitmapCache->Count(); ++i) {
            const tBmpItem* item = BitmapItem(i);
            if (item->Name == file && item->IconIndex == static_cast<WORD>(iconIndex) && BitmapOf(item, size) != 0) {
                Trace(key.c_str(), "BMP cache hit: " + file + ": ", i);
                code = i;
                hit = true;
                break;
            }
        }
        if (!hit) {
            const HICON icon = ExtractSizedFileIcon(file, iconIndex, size, key.c_str());
            if (icon != 0) {
                const HBITMAP bitmap = IconToBitmap(0, icon, size, false);
                DestroyIcon(icon);
                code = AddBitmapToCache(file.c_str(), bitmap, iconIndex, size);
            }
        }
    }
    // Reached with no association, no readable icon or a failed insertion. The standard picture
    // chosen so far stays when the theme has nothing either.
    if (code < 0) {
        const int theme = ThemeIconCode(key, size);
        if (theme >= 0)
            code = theme;
    }
    // Negative answers are cached as well, which spares the next file of this type the whole
    // search.
    AddAssocToCache(key.c_str(), code, 0);
    return AnswerOf(code, size);
}

HBITMAP ChooseEntryPicture(const tfileitem& entry, PanelSide side)
{
    const char* ext = entry.Ext();
    const bool dir = entry.IsDirectory();
    // The DOS attribute bits 2 (hidden) and 4 (system) both count as hidden.
    const bool hidden = (entry.Attr & 0x06) != 0;
    int picture = -1;
    if (dir || hidden || (ext != nullptr && IsArchiveExt(ext))) {
        // The order of the tests is the precedence: for "..", shared before up; for other
        // directories, marked, shared, hidden, plain; for files, hidden before marked archive. A
        // hidden file thus shows as hidden even when it is an archive.
        if (dir && entry.Name == "..")
            picture = (entry.ExtFlags & efShared) ? ppSharedFolder : ppUp;
        else if (dir)
            picture = (entry.ExtFlags & efHighlight) ? ppMarkedFolder
                      : (entry.ExtFlags & efShared)  ? ppSharedFolder
                      : hidden                       ? ppHiddenFolder
                                                     : ppFolder;
        else
            picture = hidden ? ppHiddenFile : (entry.ExtFlags & efHighlight) ? ppMarkedArchive : ppArchive;
    } else if (ExtIs(ext, {"com", "bat"})) {
        picture = ppProgram;
    } else if (ExtIs(ext, {"pif"})) {
        picture = ppPif;
    } else if (PanelIsNetworkRoot(side) && (entry.ExtFlags & efReparse)) {
        picture = ppLink;
    }
    // A picture that was not loaded, such as ppLink before Windows 95, does not end the choice;
    // the tests by extension follow.
    HBITMAP bitmap = picture >= 0 ? PanelPictures[picture] : 0;
    if (bitmap != 0)
        return bitmap;
    if (ExtIs(ext, {"exe", "com", "bat", "pif"}))
        return PanelPictures[ppProgram];
    if (IsWin95OrLater && ExtIs(ext, {"lnk"}))
        return PanelPictures[ppLink];
    bitmap = GetFileIcon(entry.Name.c_str(), ext, PanelMetrics.PictureSize, side);
    // The handle itself is compared: encoded files get their own picture only if the lookup ended
    // at the plain document, so an associated program's icon wins.
    if (bitmap == PanelPictures[ppDocument] && ExtIs(ext, {"uue", "xxe", "b64", "mim"}))
        bitmap = PanelPictures[ppEncoded];
    return bitmap;
}

void DrawEntryIcon(TCanvas& canvas, int x, int y, int rowHeight, const tfileitem& entry, PanelSide side,
                   bool highlighted)
{
    if (!PanelPicturesLoaded)
        LoadPanelPictures(canvas.Handle());
    const QImage* image = kvgdi::BitmapImage(ChooseEntryPicture(entry, side));
    if (image == nullptr || canvas.Painter() == nullptr)
        return;
    const int s = image->width();
    // A smaller picture is centred: 16 pixels in a row of 20 start 2 below y. One as tall as the
    // row or taller starts at y.
    const int top = s < rowHeight ? y + (rowHeight - s) / 2 : y;
    canvas.Painter()->drawImage(x, top, *image, 0, highlighted ? s : 0, s, s);
}
