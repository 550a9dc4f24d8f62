/*
 * Carries out the viewer's menu commands on a TLister: settings, printing, saving a copy and
 * saving the window position. Print1Click fills a TViewerPrintDialog, lets RunViewerPrintDialog
 * pass it through the system dialog, then draws with PrintText or PrintPicture between BeginDoc
 * and EndDoc or Abort. Both drawing routines start from PageArea, which needs the device context
 * in MM_LOMETRIC, as the margins count in tenths of a millimetre. The TPrintJob on Print1Click's
 * stack is shared with the progress window's button, which sets its abort flag. Saveas1Click
 * builds both paths and turns CopyFileTo's result number into a message.
 */
#include "viewer/viewcommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QPainter>

#include "foundation/entrynames.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/programstart.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/host/utf8text.h"
#include "platform/vcl/printers.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/gdi.h"
#include "platform/win16/globalmem.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "viewer/listerfont.h"
#include "viewer/listunit.h"
#include "viewer/lstcnf.h"
#include "viewer/printcnf.h"
#include "viewer/prnform.h"
#include "viewer/viewpicture.h"
#include "viewer/viewsettings.h"

using namespace kvviewer;

namespace {

// A read shorter than this ends the copy loop: 40000 bytes arrive as 16384, 16384 and 7232, and
// the third read is the last. A file of exactly 16384 bytes takes a second read that returns 0.
constexpr std::size_t kCopyBlock = 16384;
constexpr DWORD kPdCollate = 0x10;

HWND WindowOf(TLister& viewer)
{
    return viewer.Form() != nullptr ? viewer.Form()->Handle() : viewer.Handle();
}

void Warn(HWND owner, WORD text, const std::string& caption = kApplicationTitle)
{
    MessageBox(owner, LangStr(text), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// ---- Save as ----

// Escape counts only while it is held now, over the viewer, without Ctrl.
bool EscapePressed(HWND viewer)
{
    // The asynchronous state is asked because the copy loop handles no messages, so a key press
    // would not reach the window while it runs.
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 && GetActiveWindow() == viewer &&
           (GetKeyState(VK_CONTROL) & 0x8000) == 0;
}

// The folder a saved copy goes to: the active panel's, else the other one's, unless remote.
std::string SaveFolder()
{
    if (!SourceIsRemote())
        return GetPanelDir(ActivePanel);
    if (!TargetIsRemote())
        return GetPanelDir(ActivePanel == LeftPanel ? RightPanel : LeftPanel);
    // With both panels remote, Saveas1Click proposes the bare file name.
    return "";
}

// Throws away the key presses that piled up during a copy. Without this the Escape that stopped it
// would act on the viewer afterwards.
void DropWaitingKeys(HWND viewer)
{
    MSG msg;
    while (PeekMessage(&msg, viewer, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
        ;
}

// ---- printing ----

POINT DeviceToLogical(HDC dc, POINT device)
{
    // The origin is converted along with the point and subtracted, so only the distance remains;
    // abs removes the sign that the upward y axis brings. In MM_LOMETRIC, 300 dots at 600 per inch
    // become 127 units.
    POINT p[2] = {{0, 0}, device};
    DPtoLP(dc, p, 2);
    return POINT{std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y)};
}

// The text area of a page in tenths of a millimetre: its top left (y upwards, so below the top
// is negative) and its extent.
struct TPrintArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Margins count from the paper's edge but drawing starts at the printable corner, so the
// unprintable offset is taken off them. A left and top margin of 200 with an offset of 50 give x
// 150 and y -150; a margin smaller than the offset gives 0.
TPrintArea PageArea(HDC dc)
{
    const int left = ReadListerSetting("LeftMargin"), right = ReadListerSetting("RightMargin");
    const int top = ReadListerSetting("TopMargin"), bottom = ReadListerSetting("BottomMargin");
    POINT offset{0, 0};
    if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) > 0)
        offset = DeviceToLogical(dc, offset);
    else
        offset = POINT{0, 0};
    // HORZSIZE and VERTSIZE are millimetres: times ten they are already this mapping's units.
    const int pageWidth = GetDeviceCaps(dc, HORZSIZE) * 10;
    const int pageHeight = GetDeviceCaps(dc, VERTSIZE) * 10;
    const POINT printable = DeviceToLogical(dc, POINT{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)});
    TPrintArea a;
    a.x = std::max(0, left - static_cast<int>(offset.x));
    a.y = std::min(0, -(top - static_cast<int>(offset.y)));
    // The smaller of two limits: the page less its margins, and what is left of the printable area
    // from the start point. With a page of 2100, margins of 200, a printable width of 2000 and x
    // 150 this is min(1700, 1850) = 1700. The height adds y because y is zero or negative.
    a.width = std::min(pageWidth - left - right, static_cast<int>(printable.x) - a.x);
    a.height = std::min(pageHeight - top - bottom, static_cast<int>(printable.y) + a.y);
    return a;
}

struct TPrintJob {
    bool selectionOnly = false;
    bool pagesOnly = false;
    int from = 1;
    int to = 32767;
    // Set by the progress window's button while PrintText handles messages. PrintText looks at it
    // at a page end, and Print1Click afterwards, to drop the document instead of finishing it.
    bool abort = false;
};

// An empty line counts as blank too. PrintText gives blank lines their height but does not let
// them start a new sheet.
bool BlankLine(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// Lays out and draws the text from the start (or the selection) page by page; true when
// anything was drawn.
bool PrintText(TLister& viewer, HDC dc, TPrintJob& job, TPrintForm& progress)
{
    const TPrintArea area = PageArea(dc);
    HFONT font = CreateListerFont(viewer.file.fontKind == kFontVariable ? 5 : 4, nullptr, true);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // A height of 0 would divide by zero in the lines per page. An area of 2500 with lines of 42
    // holds 59 lines.
    const int lineHeight = tm.tmHeight != 0 ? std::abs(static_cast<int>(tm.tmHeight)) : 100;
    const int charWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    const int linesPerPage = std::max(1, std::abs(area.height) / lineHeight);
    // A copy, so that narrowing the lines to the paper leaves the view on the screen alone. An
    // area of 1700 with characters of 20 holds 85 columns: a layout of 120 wraps at 85, one of 80
    // stays.
    ViewerLayout layout = viewer.layout;
    layout.lineWidth = std::min(layout.lineWidth, std::max(2, area.width / charWidth));
    TViewerFile& file = viewer.file;
    std::int64_t pos = job.selectionOnly ? std::max<std::int64_t>(0, viewer.selStart) : 0;
    int page = 1, lineOnPage = 0;
    bool printed = false, pageChangePending = false, done = false;
    // Messages are handled about four times a page, every 14 lines for a page of 59, so that the
    // abort button responds.
    const int pumpEvery = std::max(1, linesPerPage / 4);
    while (!done) {
        if (pos >= file.fileSize)
            break;
        const ViewerLineCells line = LineCellsAt(file, layout, pos);
        std::u32string_view cells = line.cells;
        // The line that reaches the selection's end is the last one, cut before the first cell at
        // or past selEnd. With one byte per cell, a line from 100 and selEnd 105 keep the cells at
        // 100 to 104.
        if (job.selectionOnly && line.end >= viewer.selEnd) {
            size_t n = 0;
            while (n < cells.size() && line.cellPos[n] < viewer.selEnd)
                ++n;
            cells = cells.substr(0, n);
            done = true;
        }
        // Lines outside the range are still laid out and counted, since where page 3 begins
        // depends on how pages 1 and 2 break.
        if (!job.pagesOnly || (page >= job.from && page <= job.to)) {
            const std::string text = kvhost::Utf8OfCodePoints(cells.substr(0, std::min<size_t>(cells.size(), 511)));
            if (!BlankLine(text)) {
                // The page is turned only when a line with visible text needs it, so blank lines
                // at the end of the text bring out no empty sheet. The old font goes back before
                // NewPage, and mapping mode, font and colours are set again because the drawing
                // below relies on them.
                if (pageChangePending) {
                    SelectObject(dc, oldFont);
                    Printer()->NewPage();
                    SetMapMode(dc, MM_LOMETRIC);
                    oldFont = SelectObject(dc, font);
                    SetBkMode(dc, TRANSPARENT);
                    SetTextColor(dc, 0);
                    pageChangePending = false;
                }
                if (!printed)
                    progress.ProgressLabel->SetCaption(std::string(LangStr(1344)) + " " + std::to_string(page));
                TextOut(dc, area.x, area.y - lineOnPage * lineHeight, text.c_str(), static_cast<int>(text.size()));
                printed = true;
            }
        }
        // A layout that does not advance would keep this loop running for ever.
        if (line.next <= pos)
            break;
        pos = line.next;
        ++lineOnPage;
        if (linesPerPage > 4 && lineOnPage % pumpEvery == 0 && Application != nullptr)
            Application->ProcessMessages();
        if (lineOnPage >= linesPerPage && !done) {
            if (job.abort || (job.pagesOnly && page >= job.to))
                break;
            // Nothing drawn so far means that the first sheet is still empty, so the next page
            // uses it without a page change.
            if (printed && (!job.pagesOnly || page >= job.from))
                pageChangePending = true;
            ++page;
            lineOnPage = 0;
            progress.ProgressLabel->SetCaption(std::string(LangStr(1344)) + " " + std::to_string(page));
        }
    }
    // A font must not be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, oldFont);
    FreeListerFont(font);
    return printed;
}

// The size a picture's pixels take on the printer: enlarged (or reduced) from the screen's pixels
// to the printer's, so that the page shows it as large as the screen does; with fit to window,
// then scaled by one factor to fill the printable area in one direction.
PictureSize PrintedPictureSize(const ViewerPicture& picture, int printerDpiX, int printerDpiY, int areaWidth,
                               int areaHeight)
{
    // The larger resolution over the smaller, both at least 1 to avoid a division by zero. From 96
    // to 600 dots per inch the factor is 6.25, and 320 pixels become 2000.
    const auto scale = [](int screen, int printer) {
        screen = std::max(1, screen);
        printer = std::max(1, printer);
        return static_cast<double>(std::max(screen, printer)) / std::min(screen, printer);
    };
    double width = std::lround(picture.imageWidth * scale(kvgdi::ScreenPixelsPerInch, printerDpiX));
    double height = std::lround(picture.imageHeight * scale(kvgdi::ScreenPixelsPerInch, printerDpiY));
    // The smaller factor keeps the proportions and both sides inside the area: 2000 x 1500 in 4000
    // x 6000 gives factors 2 and 4, so 4000 x 3000. A side of one pixel or less yields 1000, which
    // leaves the choice to the other side.
    if (picture.fitToWindow) {
        const double fx = width <= 1 ? 1000.0 : areaWidth / width;
        const double fy = height <= 1 ? 1000.0 : areaHeight / height;
        const double f = std::min(fx, fy);
        width = std::lround(width * f);
        height = std::lround(height * f);
    }
    return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

// The shown picture at the top left of the printable area, in the printer's own pixels; true when
// it was drawn. A picture with transparent parts is laid on white first, as paper shows it.
bool PrintPicture(TLister& viewer, HDC dc)
{
    const ViewerPicture& picture = viewer.picture;
    if (!picture.Shown())
        return false;
    const TPrintArea area = PageArea(dc);
    // The corners must be converted while MM_LOMETRIC is still set; after the switch to MM_TEXT
    // one unit is one printer pixel.
    POINT corners[2] = {{area.x, area.y}, {area.x + area.width, area.y - area.height}};
    LPtoDP(dc, corners, 2);
    SetMapMode(dc, MM_TEXT);
    const int areaWidth = std::abs(static_cast<int>(corners[1].x - corners[0].x));
    const int areaHeight = std::abs(static_cast<int>(corners[1].y - corners[0].y));
    const PictureSize size = PrintedPictureSize(picture, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY),
                                                areaWidth, areaHeight);
    QImage image = picture.image;
    if (image.hasAlphaChannel()) {
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter onPaper(&paper);
        onPaper.drawImage(0, 0, image);
        onPaper.end();
        image = paper;
    }
    const HBITMAP bitmap = kvgdi::BitmapFromImage(image);
    if (bitmap == 0)
        return false;
    const bool drawn = StretchBitmap(dc, corners[0].x, corners[0].y, size.width, size.height, bitmap, 0, 0,
                                     image.width(), image.height()) != 0;
    DeleteObject(bitmap);
    return drawn;
}

}  // namespace

// ---- Configure ----

void OptionsConfigureClick(TLister& viewer)
{
    if (!ShowListerConfigDialog(WindowOf(viewer)))
        return;
    // When the settings cannot be read again the viewer closes. Clearing valid makes
    // ViewerReadBlock refuse further reads until then, and the close is posted so that this
    // handler can return first.
    if (!viewer.RereadSettings()) {
        MessageBeep(0);
        viewer.file.valid = false;
        PostMessage(WindowOf(viewer), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// ---- Print ----

bool RunViewerPrintDialog(HWND owner, TViewerPrintDialog& dialog)
{
    PRINTDLG pd;
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    switch (dialog.range) {
    case TViewerPrintDialog::Range::all: pd.Flags = PD_ALLPAGES; break;
    case TViewerPrintDialog::Range::selection: pd.Flags = PD_SELECTION; break;
    case TViewerPrintDialog::Range::pages: pd.Flags = PD_PAGENUMS; break;
    }
    if (dialog.collate)
        pd.Flags |= kPdCollate;
    if (!dialog.optionPrintToFile)
        pd.Flags |= PD_HIDEPRINTTOFILE;
    if (!dialog.optionPageNumbers)
        pd.Flags |= PD_NOPAGENUMS;
    if (!dialog.optionSelection)
        pd.Flags |= PD_NOSELECTION;
    if (dialog.printToFile)
        pd.Flags |= PD_PRINTTOFILE;
    // The page fields hold 16 bits: a toPage of -1 goes in as 65535, and the cast to short after
    // the dialog reads it back as -1, which Print1Click takes as no upper limit.
    pd.nFromPage = static_cast<WORD>(dialog.fromPage);
    pd.nToPage = static_cast<WORD>(dialog.toPage);
    pd.nMinPage = static_cast<WORD>(dialog.minPage);
    pd.nMaxPage = static_cast<WORD>(dialog.maxPage);
    pd.nCopies = static_cast<WORD>(std::max(1, dialog.copies));
    std::string device, driver, port;
    Printer()->GetPrinter(device, driver, port);
    // This block is freed here on OK and on Cancel alike, but not before the chosen printer has
    // been read from it.
    pd.hDevNames = kvwin::MakeDevNames(device, driver, port);
    const bool confirmed = PrintDlg(&pd) != FALSE;
    if (confirmed && kvwin::ReadDevNames(pd.hDevNames, device, driver, port))
        Printer()->SetPrinter(device, driver, port);
    if (pd.hDevNames != 0)
        GlobalFree(pd.hDevNames);
    if (!confirmed)
        return false;
    dialog.collate = (pd.Flags & kPdCollate) != 0;
    dialog.printToFile = (pd.Flags & PD_PRINTTOFILE) != 0;
    // The selection wins when both flags are set; neither flag means the whole text.
    dialog.range = (pd.Flags & PD_SELECTION)  ? TViewerPrintDialog::Range::selection
                   : (pd.Flags & PD_PAGENUMS) ? TViewerPrintDialog::Range::pages
                                              : TViewerPrintDialog::Range::all;
    dialog.fromPage = pd.nFromPage;
    dialog.toPage = static_cast<short>(pd.nToPage);
    dialog.copies = pd.nCopies;
    return true;
}

void PrintAbortFlag(bool& abortPrinting)
{
    abortPrinting = true;
}

void Print1Click(TLister& viewer)
{
    const HWND window = WindowOf(viewer);
    // PrintText handles messages while it runs, so another print command can arrive during a job;
    // it is turned away before the printer is touched.
    if (Printer()->Printing()) {
        Warn(window, 1343);
        return;
    }
    if (Printer()->Printers().empty()) {
        Warn(window, 1357);
        return;
    }
    const bool pictureMode = viewer.file.mode == kModePicture;
    if (pictureMode && viewer.media.window != 0)
        return;  // a sound or video playing: nothing to print
    TViewerPrintDialog dialog;
    if (pictureMode) {
        dialog.optionPageNumbers = false;
    } else {
        dialog.optionSelection = viewer.selEnd > viewer.selStart;
        dialog.range = dialog.optionSelection ? TViewerPrintDialog::Range::selection : TViewerPrintDialog::Range::all;
    }
    if (!RunViewerPrintDialog(window, dialog))
        return;
    TPrintJob job;
    job.selectionOnly = dialog.range == TViewerPrintDialog::Range::selection;
    job.pagesOnly = dialog.range == TViewerPrintDialog::Range::pages;
    if (job.pagesOnly) {
        job.from = std::max(1, dialog.fromPage);
        job.to = dialog.toPage < 1 ? 32767 : dialog.toPage;
    }
    const std::string name = PathNamePart(ViewerFilePath(viewer.file));
    Printer()->Title = "Lister - " + name;
    auto* progress = new TPrintForm(viewer.Form());
    TForm* form = viewer.Form();
    const int left = form != nullptr ? form->Width() / 2 + form->Left() - 100 : 0;
    const int top = form != nullptr ? form->Height() / 2 + form->Top() - 70 : 0;
    progress->SetBounds(left, top, progress->Width(), progress->Height());
    // The handler holds a reference to the local job, so the progress window must be deleted
    // before this function returns.
    progress->AbortButton->OnClick = [&job](TObject*) { PrintAbortFlag(job.abort); };
    progress->SetCaption(std::string(LangStr(1345)) + ": " + name);
    viewer.printing = true;
    progress->Show();
    // Messages run during printing, and PrintText reads the viewer's own file state, so the user
    // is kept from changing it meanwhile.
    if (form != nullptr)
        form->SetEnabled(false);
    bool printed = false;
    if (Printer()->BeginDoc()) {
        const HDC dc = Printer()->Canvas().Handle();
        SetMapMode(dc, MM_LOMETRIC);
        printed = pictureMode ? PrintPicture(viewer, dc) : PrintText(viewer, dc, job, *progress);
        if (!printed || job.abort)
            Printer()->Abort();
        else
            Printer()->EndDoc();
    }
    // Enabled before the progress window goes, because a disabled window cannot take the
    // activation back.
    if (form != nullptr)
        form->SetEnabled(true);
    delete progress;
    viewer.printing = false;
    viewer.Invalidate();
}

void Printsetup1Click(TLister& viewer)
{
    if (Printer()->Printers().empty()) {
        Warn(WindowOf(viewer), 1357);
        return;
    }
    ShowPrintConfDialog(WindowOf(viewer));
}

// ---- Save as ----

int CopyFileTo(const std::string& source, const std::string& target, HWND viewer)
{
    const auto hostSource = kvhost::HostPathOf(source);
    const size_t slash = target.find_last_of('\\');
    if (!hostSource || slash == std::string::npos)
        return !hostSource ? 1 : 2;
    const std::string targetName = target.substr(slash + 1);
    const auto hostFolder = kvhost::HostPathOf(target.substr(0, slash + 1));
    const int in = open(hostSource->c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 1;
    // Device and inode decide, so a hard link to the source also counts as the source. lstat does
    // not follow a symbolic link, which is therefore compared as itself. Opening the target for
    // writing comes after this test.
    struct stat sourceStat {}, targetStat {};
    // The target's name is taken as typed: on this disk "A.txt" and "a.txt" are two files.
    if (fstat(in, &sourceStat) == 0 && hostFolder &&
        lstat((*hostFolder + "/" + targetName).c_str(), &targetStat) == 0 &&
        kvhost::FileIdentity{sourceStat.st_dev, sourceStat.st_ino} ==
            kvhost::FileIdentity{targetStat.st_dev, targetStat.st_ino}) {
        close(in);
        return 0;
    }
    kvhost::FolderHandle folder;
    kvhost::NewFileInFolder out;
    // The copy is made in the target's own folder, under a plain name only.
    const bool plainName = !targetName.empty() && targetName != "." && targetName != ".." &&
                           targetName.find('/') == std::string::npos;
    if (!hostFolder || !plainName || kvhost::OpenFolderBelow(*hostFolder, {}, false, folder) != 0 ||
        out.Create(std::move(folder), targetName) != 0) {
        close(in);
        return 2;
    }
    out.SetAttributes(0x20);
    const HCURSOR oldCursor = SetCursor(LoadCursor(0, IDC_WAIT));
    std::vector<char> block(kCopyBlock);
    int result = 0;
    bool escape = false;
    for (;;) {
        escape = EscapePressed(viewer);
        const ssize_t got = read(in, block.data(), block.size());
        if (got < 0) {
            result = 1;
            break;
        }
        if (escape)
            break;
        if (got > 0 && out.Write(block.data(), static_cast<size_t>(got)) != 0) {
            result = 2;
            break;
        }
        if (static_cast<size_t>(got) < block.size())
            break;
    }
    close(in);
    // Escape outranks a read error met in the same pass.
    if (escape)
        result = 3;
    // The target's name is taken only after every block was written. A failed commit becomes a
    // write error and is discarded like the others.
    if (result == 0 && out.Commit() != 0)
        result = 2;
    if (result != 0)
        out.Discard();
    SetCursor(oldCursor);
    return result;
}

void Saveas1Click(TLister& viewer)
{
    const HWND window = WindowOf(viewer);
    std::string source = viewer.file.directory;
    if (!source.empty() && source.back() != '\\')
        source += '\\';
    source += viewer.file.currentName;
    std::string folder = SaveFolder();
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    std::string target = folder + PathNamePart(source);
    // The converted text is saved, not the page: page.htm is proposed as page.htm.txt. The target
    // is built before source changes, or the temporary file's name would be proposed.
    if (viewer.file.mode == kModeHtml && !viewer.file.htmlTextFile.empty()) {
        target += ".txt";
        source = viewer.file.htmlTextFile;
    }
    char path[260] = "";
    std::strncpy(path, target.c_str(), sizeof path - 1);
    if (!FsSaveFileDialog(path, "*.*", nullptr, true))
        return;
    target = path;
    const int result = CopyFileTo(source, target, window);
    DropWaitingKeys(window);
    DropWaitingKeys(viewer.Handle());
    switch (result) {
    case 0:
        // The panels are read again when the main window is next activated.
        RereadOnActivate = 1;
        viewer.Invalidate();
        break;
    case 1: Warn(window, 624, source); break;
    case 2: Warn(window, 625, target); break;
    default: Warn(window, 618, target); break;
    }
}

// ---- Save position ----

void OptionsSavepositionClick(TLister& viewer)
{
    SaveListerPosition(WindowOf(viewer));
}
