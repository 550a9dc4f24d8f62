/*
 * Decides whether the viewer's current file is a picture, a sound or a video, and loads, sizes,
 * scrolls and paints the picture. ShowPictureStep runs the decision by file name and header, then
 * takes the image from Qt's readers, from an outside converter program, or hands the file to the
 * media player. The image lands in the window's ViewerPicture; PictureWMSize derives the drawn
 * size and scroll positions from it, and PaintPicture draws from those. While the converter runs,
 * messages are still handled, so the window may be closed in the middle of a load; closeRequested
 * carries that back. The extra type list, the converter's name and the quit timer are shared by
 * all windows.
 */
#include "viewer/viewpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <QImageReader>
#include <QPainter>

#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/masks.h"
#include "foundation/settings.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/host/safeopen.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "viewer/listunit.h"
#include "viewer/viewmedia.h"
#include "viewer/viewsettings.h"

namespace kvviewer {

namespace {

// Files tried with the image readers first. The metafile types are listed too, which brings them
// to the header test in IsImageViewerType; LoadPictureBounded itself returns null for a metafile.
constexpr const char* kNativePictures = "*.bmp *.wmf *.emf *.ico";
constexpr const char* kImageViewerFormats =
    "*.gif *.jpg *.jpeg *.jfif *.tga *.tif *.tiff *.pcx *.png *.ani *.acr *.cam *.clp *.cpt *.cur *.dcx *.dib "
    "*.eps *.g3 *.iff *.img *.lbm *.lwf *.pbm *.pgm *.pcd *.ppm *.psd *.psp *.ps *.ras *.rle *.sfw *.iw44 *.djvu "
    "*.rgb *.dcm *.acr *.wbmp *.mos *.kdc *.xbm";
// For a listed type that also matches here, the name alone is enough; IsImageViewerType asks the
// others for a known signature.
constexpr const char* kFormatsWithoutSignature = "*.wbmp *.g3 *.dcm *.acr *.mos *.kdc *.xbm *.xpm *.img *.jp2 *.j2k";
// How long the converter may take for one picture.
constexpr DWORD kConvertTimeoutMs = 20000;
constexpr UINT kQuitTimerMs = 60000;

// IViewAdditionalTypes, read once in a run; the name of the converter last started; the quit
// timer's id (0: not running).
std::optional<std::string> AdditionalTypes;
std::string LastViewerName = "IrfanView";
UINT_PTR QuitTimer = 0;

// Brings the shared state back to its values at program start, so the extra types are read from
// the settings again at the next need.
void ResetViewPicture()
{
    if (QuitTimer != 0)
        KillTimer(0, QuitTimer);
    QuitTimer = 0;
    AdditionalTypes.reset();
    LastViewerName = "IrfanView";
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetViewPicture);

int ListerInt(const char* key, int defaultValue)
{
    return static_cast<int>(GetPrivateProfileInt(kListerSection, key, defaultValue, SettingsFilePath));
}

std::string ListerText(const char* key, const char* defaultValue, int size)
{
    std::string buffer(static_cast<size_t>(size) + 1, '\0');
    GetPrivateProfileString(kListerSection, key, defaultValue, buffer.data(), size + 1, SettingsFilePath);
    // Going through c_str() ends the string at the first NUL. Returning the buffer itself would
    // keep its padding, and the size tests on AdditionalTypes would then see a long text even for
    // an empty setting.
    return buffer.c_str();
}

std::string NamePart(const std::string& path)
{
    // The colon counts as a separator too, so "C:a.bmp" gives "a.bmp".
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

WORD Word(const BYTE* h, int offset)
{
    // Low byte first, put together byte by byte, so the offset need not be even: 42 4D gives
    // 0x4D42.
    return static_cast<WORD>(h[offset] | (h[offset + 1] << 8));
}

DWORD Dword(const BYTE* h, int offset)
{
    // The low word comes first: D7 CD C6 9A gives 0x9AC6CDD7, the key that IsMetafileHeader looks
    // for.
    return static_cast<DWORD>(Word(h, offset)) | (static_cast<DWORD>(Word(h, offset + 2)) << 16);
}

bool BytesAt(const BYTE* h, int offset, const char* bytes, int count)
{
    // The count is passed along because some signatures contain NUL bytes, where a string
    // comparison would stop early.
    return std::memcmp(h + offset, bytes, static_cast<size_t>(count)) == 0;
}

// The first 512 bytes of a file (zero-filled); false when it cannot be opened or read.
bool ReadPictureHeader(const std::string& name, BYTE* header)
{
    // The buffer must hold kPictureHeaderSize bytes. A shorter file leaves zeros behind its data
    // and still counts as read, so the tests can look at fixed offsets without asking for the
    // length.
    std::memset(header, 0, kPictureHeaderSize);
    const FsHandle h = FsOpen(name.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    WORD got = 0;
    FsRead(h, header, kPictureHeaderSize, got);
    // The result is taken before FsClose, so that closing has no influence on it.
    const bool ok = LastFileError == 0;
    FsClose(h);
    return ok;
}

HWND WindowOfViewer(TLister& v)
{
    // This window is disabled during a conversion: the surrounding form when there is one, else
    // the viewer itself.
    return v.Form() != nullptr ? v.Form()->Handle() : v.Handle();
}

// A new empty file of a random name in the private temporary folder (0600, never an existing
// name); empty when none can be made.
std::string NewPrivateTempFile(const char* suffix)
{
    const std::string folder = kvhost::TempDirectoryHost();
    const std::string name = kvhost::RandomName("kvpic", suffix);
    if (folder.empty() || name.empty())
        return {};
    const std::string path = folder + "/" + name;
    // O_EXCL makes the call fail when the name already exists, and O_NOFOLLOW refuses a link in
    // its place. The file stays behind empty for the converter to fill, and the caller has to
    // delete it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

// Runs what the application has in hand until the program ends, the window is closed or the
// time is up; the program is ended in the latter two cases. True when it ended by itself.
bool WaitForConverter(HANDLE process, const bool& closeRequested)
{
    const DWORD start = GetTickCount();
    // Each wait lasts at most 10 ms, so the application's messages run between the waits; one of
    // them may set closeRequested, which is why that comes in by reference.
    while (kvwin::WaitForProcess(process, 10) == WAIT_TIMEOUT) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 32 ms.
        if (closeRequested || GetTickCount() - start > kConvertTimeoutMs) {
            kvwin::TerminateHostProcess(process);
            // Gives the ended program up to two seconds to be gone before the caller closes its
            // handle and deletes the output file.
            kvwin::WaitForProcess(process, 2000);
            return false;
        }
        if (Application != nullptr)
            Application->ProcessMessages();
    }
    return true;
}

}  // namespace

void LoadPictureSettings(ViewerPicture& p, bool useStartSettings)
{
    p.bmpStartup = useStartSettings && ListerInt("BmpStartup", 1) != 0;
    p.multimedia = useStartSettings && ListerInt("Multimedia", 1) != 0;
    p.fitToWindow = ListerInt("ShrinkBitmap", 0) != 0;
}

// ---- deciding ----

WORD MetafileChecksum(const BYTE* header)
{
    WORD sum = 0;
    // Covers the words at offsets 0 to 18; the word at 20 holds the stored checksum and is left
    // out of the sum.
    for (int i = 0; i < 10; ++i)
        sum ^= Word(header, 2 * i);
    return sum;
}

bool IsMetafileHeader(const BYTE* header)
{
    // The three tests stand for the standard, enhanced and placeable kinds. A header of zeros is
    // none of them, since the standard kind needs a 9 at offset 2. The placeable kind needs its
    // key and a matching checksum.
    const WORD kind = Word(header, 0);
    if (kind <= 2 && Word(header, 2) == 9 && Word(header, 16) == 0)
        return true;
    if (Dword(header, 0) == 1 && BytesAt(header, 40, " EMF", 4))
        return true;
    return Dword(header, 0) == 0x9AC6CDD7u && MetafileChecksum(header) == Word(header, 20);
}

// The header must be the full zero-filled block, as offsets up to 55 are read. Several tests are
// loose, so a match means little on its own: IsImageViewerType asks only for files whose name is
// already on the list.
bool HasImageViewerSignature(const BYTE* h)
{
    const auto at0 = [h](const char* s, int n) { return BytesAt(h, 0, s, n); };
    if (BytesAt(h, 6, "JFIF", 4) || BytesAt(h, 6, "Exif", 4) || at0("\xFF\xD8\xFF", 3))
        return true;
    if (at0("GIF8", 4) || at0("BM", 2) || BytesAt(h, 54, "\x39\x30", 2) || at0("II", 2) || at0("MM", 2))
        return true;
    // For PNG and MNG only the letters after the first byte are compared.
    if (at0("\x00\x00\x02\x00", 4) || ((h[1] == 0x50 || h[1] == 0x4D) && h[2] == 0x4E && h[3] == 0x47))
        return true;
    if (at0("\x59\xA6\x6A\x95", 4))
        return true;
    // PCX has no longer signature: the byte 0x0A, then a known version number and the encoding
    // byte 0 or 1.
    if (h[0] == 0x0A && (h[1] == 0 || h[1] == 2 || h[1] == 3 || h[1] == 5) && (h[2] == 0 || h[2] == 1))
        return true;
    if (at0("PCD_OPA", 7) || at0("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7))
        return true;
    if (at0("RIFF", 4) && BytesAt(h, 8, "ACON", 4))
        return true;
    if (h[0] == 'P' && h[1] >= '1' && h[1] <= '6')
        return true;
    if (at0("FORM", 4) || at0("AT&TFORM", 8) || at0("8BPS", 4) || at0("SFW", 3) || at0("FWS", 3))
        return true;
    if (at0("\xD0\xCF", 2) || at0("\x01\xDA", 2) || at0("\x50\xC3", 2) || at0("\xC5\xD0\xD3\xC6", 4))
        return true;
    if (at0("\xB1\x68\xDE\x3A", 4) || at0("\x07\x20\x4D", 3) || at0("\x57\x56\x02\x00\x47\x45", 6))
        return true;
    // Targa files have no signature at their start, so two plausible fields must do: a colour map
    // type of 0 or 1 and a usual number of bits per pixel at offset 16.
    if ((h[1] == 0 || h[1] == 1) && (h[16] == 8 || h[16] == 15 || h[16] == 16 || h[16] == 24 || h[16] == 32))
        return true;
    return at0("Paint Shop Pro Image File", 25);
}

// The name decides first and the header second. native is input as well as output: it makes the
// function read the header of a file that is not on the viewer's list, so that a metafile can be
// refused.
bool IsImageViewerType(const std::string& name, bool& native, bool& refused)
{
    refused = false;
    bool result = false;
    const std::string fileName = NamePart(name);
    const bool listed = MatchMaskList(kImageViewerFormats, fileName.c_str());
    if (!listed) {
        if (!AdditionalTypes) {
            AdditionalTypes = ListerText("IViewAdditionalTypes", "", 511);
            // An empty setting is kept as one blank, which the size test below passes over.
            if (AdditionalTypes->empty())
                AdditionalTypes = " ";
        }
        if (AdditionalTypes->size() > 1)
            result = MatchMaskList(AdditionalTypes->c_str(), fileName.c_str());
        // A file that is neither listed nor native is judged by the extra types alone and is not
        // opened.
        if (!native)
            return result;
    }
    BYTE header[kPictureHeaderSize];
    // For a listed file result is still false here, so one that cannot be read is not given to the
    // converter.
    if (!ReadPictureHeader(name, header))
        return result;
    // Clearing native is what stops the caller from trying its own readers on the metafile.
    if (WmfAllowed() == 0 && IsMetafileHeader(header)) {
        refused = true;
        native = false;
        return false;
    }
    if (listed)
        return HasImageViewerSignature(header) || MatchMaskList(kFormatsWithoutSignature, fileName.c_str());
    return result;
}

// ---- loading ----

bool PictureClaimsTooMuch(const std::string& hostPath)
{
    QImageReader reader(QString::fromStdString(hostPath));
    // size() gives what the header states, without decoding the picture. A format that cannot tell
    // gives an invalid size, which counts as no claim; LoadPictureBounded measures the decoded
    // image for that case.
    const QSize claimed = reader.canRead() ? reader.size() : QSize();
    if (!claimed.isValid())
        return false;
    // Both limits are needed: 10000 by 7000 is within the side limit but has 70,000,000 pixels,
    // more than the 67,108,864 allowed. A side of 0 is a valid QSize and is refused here.
    return claimed.width() <= 0 || claimed.height() <= 0 || claimed.width() > kMaxPictureSide ||
           claimed.height() > kMaxPictureSide ||
           static_cast<std::int64_t>(claimed.width()) * claimed.height() > kMaxPicturePixels;
}

QImage LoadPictureBounded(const std::string& hostPath)
{
    // A metafile is drawing commands, not pixels: no reader here draws them.
    BYTE header[kPictureHeaderSize] = {};
    {
        const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        // A short read is fine because the header starts as zeros; an empty file or a failed read
        // ends the load.
        const ssize_t got = ::read(fd, header, sizeof header);
        ::close(fd);
        if (got <= 0 || IsMetafileHeader(header))
            return {};
    }
    // This limit is static in Qt: it holds for all image readers of the process, not only for the
    // one made below.
    QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
    QImageReader reader(QString::fromStdString(hostPath));
    // The size the header claims, checked before the reader allocates anything for the pixels.
    if (!reader.canRead() || PictureClaimsTooMuch(hostPath))
        return {};
    QImage image = reader.read();
    // The decoded size is tested again, since the header may have given none.
    if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return {};
    return image;
}

// ---- the outside image viewer ----

std::string ImageViewerName()
{
    return LastViewerName;
}

QImage ConvertWithImageViewer(HWND window, bool& busy, const bool& closeRequested, const std::string& name)
{
    // Stops the timer left from the conversion before; a new one starts when this one is done.
    QuitImageViewer();
    const std::optional<std::string> hostIn = kvhost::HostPathOf(name);
    // Only an absolute host path goes on. It begins with a slash, so the converter cannot take it
    // for an option or a format prefix.
    if (!hostIn || hostIn->empty() || (*hostIn)[0] != '/' || PictureClaimsTooMuch(*hostIn))
        return {};
    const std::string program = ListerText("IViewPath", "i_view32.exe", 259);
    std::string programName = NamePart(program);
    // The name shown is "IrfanView" for any i_view program, else the file name without its
    // extension: "convert.exe" gives "convert". A dot in first place is kept, so the name does not
    // become empty.
    if (strncasecmp(programName.c_str(), "i_view", 6) == 0)
        programName = "IrfanView";
    else if (const size_t dot = programName.rfind('.'); dot != std::string::npos && dot > 0)
        programName.resize(dot);
    // Set before the program is looked up, so ImageViewerName tells the configured program even
    // when the start fails.
    LastViewerName = programName;
    DWORD error = 0;
    std::vector<std::string> argv = kvwin::HostCommandOf(kvwin::CommandLineArgument(program), &error);
    if (argv.empty())
        return {};
    // Made only after the command is known, so no earlier return leaves a file behind. From here
    // on every path with a file runs down to the unlink.
    const std::string out = NewPrivateTempFile(".png");
    if (out.empty())
        return {};
    // The first picture of the file ("[0]"): a file of layers or pages gives one PNG, and
    // brackets in the name stay part of the name.
    argv.push_back(*hostIn + "[0]");
    argv.push_back("png:" + out);
    QImage image;
    const kvwin::SpawnResult started = kvwin::SpawnHostProgramQuiet(argv, "", "");
    if (started.error == 0) {
        // Messages run during the wait, so the flag has to be up before it starts: it tells the
        // window that a conversion is under way.
        busy = true;
        const HWND focus = GetFocus();
        EnableWindow(window, FALSE);
        const bool ended = WaitForConverter(started.process, closeRequested);
        // Starts as a failure code. The output is read only if the program ended by itself, its
        // exit code could be had, and that code is 0.
        DWORD code = 1;
        if (ended && kvwin::GetProcessExitCode(started.process, &code) && code == 0)
            image = LoadPictureBounded(out);
        kvwin::CloseProcessHandle(started.process);
        // Enabled before the focus goes back, because a disabled window cannot take it. A window
        // that is closing gets no focus.
        EnableWindow(window, TRUE);
        if (focus != 0 && !closeRequested)
            SetFocus(focus);
        busy = false;
        // The returned id is kept, as QuitImageViewer needs it to stop the timer.
        QuitTimer = SetTimer(0, 1, kQuitTimerMs, ImageViewerQuitTimer);
    }
    ::unlink(out.c_str());
    return image;
}

HWND FindImageViewerWindow()
{
    return 0;
}

void QuitImageViewer()
{
    // May be called at any time: an id of 0 means that no timer runs, and setting it to 0 makes a
    // second call do nothing.
    if (QuitTimer != 0)
        KillTimer(0, QuitTimer);
    QuitTimer = 0;
}

void ImageViewerQuitTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // Stopping the timer at its first tick makes it fire once per conversion; a tick that arrives
    // after the stop is ignored.
    if (QuitTimer != 0)
        QuitImageViewer();
}

// ---- showing ----

PictureSize FitPictureSize(int imageWidth, int imageHeight, int clientWidth, int clientHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return {imageWidth, imageHeight};
    // The smaller factor lets both sides fit: 200 by 100 in a client area of 800 by 600 gives
    // min(6, 4) = 4, so 800 by 400. 1000 by 2000 in the same area gives 0.3, so 300 by 600.
    const double factor = std::min(static_cast<double>(clientHeight) / imageHeight,
                                   static_cast<double>(clientWidth) / imageWidth);
    return {static_cast<int>(std::lround(imageWidth * factor)), static_cast<int>(std::lround(factor * imageHeight))};
}

// Touches only what belongs to the shown picture. The settings and the busy and close flags stay,
// since a conversion may depend on them.
void ClearPicture(TLister& v)
{
    v.picture.image = QImage();
    v.picture.imageWidth = v.picture.imageHeight = 0;
    v.picture.drawnWidth = v.picture.drawnHeight = 0;
    v.picture.scrollX = v.picture.scrollY = 0;
    v.picture.convertedByImageViewer = false;
}

void FitImageToWindow(TLister& v)
{
    ViewerPicture& p = v.picture;
    if (p.imageWidth <= 0 || p.imageHeight <= 0)
        return;
    const PictureSize s = FitPictureSize(p.imageWidth, p.imageHeight, v.ClientWidth(), v.ClientHeight());
    p.drawnWidth = s.width;
    p.drawnHeight = s.height;
}

void PictureWMSize(TLister& v)
{
    ViewerPicture& p = v.picture;
    int rangeX = 0;
    int rangeY = 0;
    if (p.fitToWindow) {
        // A fitted picture lies wholly inside the window, so both scroll positions and both ranges
        // are 0.
        FitImageToWindow(v);
        p.scrollX = p.scrollY = 0;
    } else {
        p.drawnWidth = p.imageWidth;
        p.drawnHeight = p.imageHeight;
        // The bars cover what lies outside the window; none while the picture fits.
        rangeX = std::max(0, p.imageWidth - v.ClientWidth());
        rangeY = std::max(0, p.imageHeight - v.ClientHeight());
        // After the window grows, the old position may lie past the new end: a picture 1000 wide
        // in a window of 800 has a range of 200, and a position of 300 is pulled back to 200.
        p.scrollX = std::min(p.scrollX, rangeX);
        p.scrollY = std::min(p.scrollY, rangeY);
    }
    // The ranges are set before the positions, because a scroll bar limits a position to its
    // current range.
    SetScrollRange(v.Handle(), SB_HORZ, 0, rangeX, TRUE);
    SetScrollRange(v.Handle(), SB_VERT, 0, rangeY, TRUE);
    SetScrollPos(v.Handle(), SB_HORZ, p.scrollX, TRUE);
    SetScrollPos(v.Handle(), SB_VERT, p.scrollY, TRUE);
    v.Invalidate();
}

void ScrollPicture(TLister& v, int bar, int code, int value)
{
    ViewerPicture& p = v.picture;
    // A fitted picture has nothing to scroll. Past this point the natural size is the drawn size,
    // so the range below may be taken from it.
    if (!p.Shown() || p.fitToWindow)
        return;
    const bool vertical = bar == SB_VERT;
    // A reference into the window's picture, so the assignment further down moves the picture
    // itself.
    int& pos = vertical ? p.scrollY : p.scrollX;
    const int page = std::max(1, vertical ? v.ClientHeight() : v.ClientWidth());
    const int range = std::max(0, vertical ? p.imageHeight - v.ClientHeight() : p.imageWidth - v.ClientWidth());
    int to = pos;
    switch (code) {
    case SB_LINEUP: to -= 16; break;
    case SB_LINEDOWN: to += 16; break;
    case SB_PAGEUP: to -= page; break;
    case SB_PAGEDOWN: to += page; break;
    case SB_THUMBPOSITION: to = value; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = range; break;
    // Other codes, such as the tracking ones sent while the thumb is dragged, change nothing; the
    // picture moves when the thumb is released.
    default: return;
    }
    // With a range of 200, one line down from 190 would be 206 and ends at 200. At either end the
    // position does not change, and the return below saves a repaint.
    to = std::clamp(to, 0, range);
    if (to == pos)
        return;
    pos = to;
    SetScrollPos(v.Handle(), bar, pos, TRUE);
    v.Invalidate();
}

void PaintPicture(TLister& v, TCanvas& canvas)
{
    const ViewerPicture& p = v.picture;
    QPainter* painter = canvas.Painter();
    if (!p.Shown() || painter == nullptr)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The scroll positions shift the target to the left and up, so with scrollX = 50 the picture's
    // first 50 columns lie outside the window. The image is scaled to the drawn size here and
    // stays unscaled in memory.
    painter->drawImage(QRect(-p.scrollX, -p.scrollY, p.drawnWidth, p.drawnHeight), p.image);
}

namespace {

// The picture step itself: the picture readers, the outside image viewer, or the multimedia
// window.
bool PictureOrMediaStep(TLister& v)
{
    ViewerPicture& p = v.picture;
    // Cleared first, so that every early return leaves no picture of the file before. An empty
    // file is never a picture.
    ClearPicture(v);
    if (!ReadViewerFileSize(v.file) || v.file.fileSize == 0)
        return false;
    // Taken before the mode is overwritten below. Picture mode, chosen by hand, tries pictures and
    // media even when the start settings are off.
    const bool pictureMode = v.file.mode == kModePicture;
    const std::string path = ViewerFilePath(v.file);
    const std::string fileName = NamePart(path);
    bool native = false;
    bool viewer = false;
    bool multimedia = false;
    bool iview = false;
    bool refused = false;
    if (p.bmpStartup || pictureMode) {
        native = MatchMaskList(kNativePictures, fileName.c_str());
        iview = ListerInt("IView", 0) != 0;
        if (iview || native) {
            // Called for native files even when IView is off, because it may clear native for a
            // metafile; its answer about the converter is then dropped.
            viewer = IsImageViewerType(path, native, refused);
            if (!iview)
                viewer = false;
        }
    }
    if (p.multimedia || pictureMode) {
        multimedia = IsMultimediaName(fileName);
    }
    // Returns before the mode is changed, so loading as text goes on with the mode it had.
    if (!native && !viewer && !multimedia)
        return false;
    // Stays set when the load below fails; ViewerLoadText turns it back into text mode.
    v.file.mode = kModePicture;
    bool shown = false;
    if (native) {
        // A native picture is not offered to the player, even when its name also counts as media.
        multimedia = false;
        SetMouseCursor(IDC_WAIT);
        const std::optional<std::string> host = kvhost::HostPathOf(path);
        if (host)
            p.image = LoadPictureBounded(*host);
        if (p.Shown()) {
            shown = true;
            // The image readers come first. The converter gets a native file only after they
            // failed, with IView on and a readable header that is no metafile.
            viewer = false;
        } else if (iview) {
            // A metafile that the readers refused is not handed on either.
            BYTE header[kPictureHeaderSize];
            viewer = ReadPictureHeader(path, header) && !IsMetafileHeader(header);
        }
        SetMouseCursor(IDC_ARROW);
    }
    if (viewer) {
        multimedia = false;
        SetMouseCursor(IDC_WAIT);
        // Runs messages while it waits, so the window's state may have changed when it returns.
        p.image = ConvertWithImageViewer(WindowOfViewer(v), p.imageBusy, p.closeRequested, path);
        SetMouseCursor(IDC_ARROW);
        shown = p.Shown();
        p.convertedByImageViewer = shown;
    }
    if (multimedia && !native && !viewer)
        shown = PlayMedia(v, path);
    // The window was closed during the conversion. Returning true keeps the caller from loading
    // the file as text, and nothing more is done to the window here.
    if (p.closeRequested)
        return true;
    if (shown && !multimedia) {
        // The natural size must be stored before PictureWMSize, which derives the drawn size and
        // the scroll ranges from it.
        p.imageWidth = p.image.width();
        p.imageHeight = p.image.height();
        PictureWMSize(v);
        v.UpdateModeChecks();
    } else if (shown) {
        v.UpdateModeChecks();
    }
    if (!shown)
        ClearPicture(v);
    return shown;
}

}  // namespace

bool ShowPictureStep(TLister& v)
{
    // A file that is not played next lets the player go.
    const bool had = v.media.window != 0;
    // Cleared before the step and read after it, so a value left from an earlier file cannot keep
    // the old player alive.
    v.media.playedThisStep = false;
    const bool shown = PictureOrMediaStep(v);
    // Only a player that existed before this step is released, and only if the step did not play
    // the file.
    if (had && !v.media.playedThisStep)
        ReleaseMedia(v, shown);
    return shown;
}

void OptionsPictureClick(TLister& v)
{
    const WORD old = v.file.mode;
    // With this mode set, PictureOrMediaStep tries the file whatever BmpStartup and Multimedia
    // say.
    v.file.mode = kModePicture;
    // Leaving HTML drops the page data and reads the file's block again from the start, as
    // SwitchDisplayMode does for the other modes.
    if (old == kModeHtml) {
        FreeHtmlData(v.file);
        v.top = 0;
        v.file.fileSize = 0;
        v.file.bytesRead = 0;
        ViewerReadBlock(v.file, 0);
    }
    const bool bmpStartup = v.picture.bmpStartup;
    const bool multimedia = v.picture.multimedia;
    // Off only during this load. The mode set above already makes the picture step run, and both
    // settings get their saved values back afterwards, whether or not the load worked.
    v.picture.bmpStartup = false;
    v.ViewerLoadFile(false);
    v.UpdateModeChecks();
    v.picture.bmpStartup = bmpStartup;
    v.picture.multimedia = multimedia;
}

void ShrinkBitmapiftoolarge1Click(TLister& v)
{
    if (v.file.mode != kModePicture) {
        MessageBeep(0);
        return;
    }
    ViewerPicture& p = v.picture;
    // Changes this window's choice only; nothing is written to the settings here.
    p.fitToWindow = !p.fitToWindow;
    if (v.Form() != nullptr)
        v.Form()->Item("ShrinkBitmapiftoolarge1")->Checked = p.fitToWindow;
    // The old scroll positions belong to the other size, so the picture starts again at its top
    // left corner.
    p.scrollX = p.scrollY = 0;
    PictureWMSize(v);
}

}  // namespace kvviewer
