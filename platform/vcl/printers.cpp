// The printer object over QPrinter. A "FILE:" printer's document is written into a private
// folder beside its target and moved onto the target when it is complete, so that an aborted
// job leaves no file behind.
#include "platform/vcl/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <strings.h>

#include "platform/host/globalreset.h"
#include "platform/host/platformini.h"

namespace {

// Keeps one printer object, made on first use, that lists the print queues and a PDF entry and
// runs one print job at a time. Choosing a device passes through SetPrinterIndex to ApplyDevice,
// which rebuilds the canvas state, so text can be measured without an open job. BeginDoc creates
// the QPrinter and QPainter and lends the painter to the canvas; EndDoc or Abort takes it back and
// closes the job. The pointer printer_ doubles as the job flag: while it is set, SetPrinterIndex
// does nothing and BeginDoc answers false.
std::unique_ptr<TPrinter>& Instance()
{
    static std::unique_ptr<TPrinter> printer;
    return printer;
}

// Destroys the object, which aborts an open job through the destructor. The next Printer() call
// builds a new one, so a pointer from before the reset must not be kept.
void ResetPrinter()
{
    Instance().reset();
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Platform, &ResetPrinter);

int TenthsOf(double millimetres)
{
    // Adding 0.5 before the cut rounds to the nearest tenth for lengths that are not negative:
    // 209.97 mm gives 2099.7 + 0.5, cut to 2100.
    return static_cast<int>(millimetres * 10.0 + 0.5);
}

TPrinterDevice QueueDevice(const QPrinterInfo& info)
{
    TPrinterDevice d;
    d.Name = info.printerName().toStdString();
    d.Queue = d.Name;
    d.Port = "CUPS:" + d.Name;
    // The probe is opened just to ask the queue for its default page; no document is started on
    // it.
    QPrinter probe(info, QPrinter::HighResolution);
    const QPageLayout layout = probe.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QRectF printable = layout.paintRect(QPageLayout::Millimeter);
    d.PaperWidth = TenthsOf(paper.width());
    d.PaperHeight = TenthsOf(paper.height());
    d.OffsetX = TenthsOf(printable.left());
    d.OffsetY = TenthsOf(printable.top());
    d.PrintableWidth = TenthsOf(printable.width());
    d.PrintableHeight = TenthsOf(printable.height());
    d.Dpi = 300;
    return d;
}

TPrinterDevice PdfDevice()
{
    TPrinterDevice d;
    d.Name = "PDF";
    d.Port = "FILE:";
    return d;
}

// A length of tenths of a millimetre in a device's units.
int DeviceUnits(int tenths, int dpi)
{
    // An inch has 254 tenths of a millimetre, and the added 127 is half of that, so the division
    // rounds to nearest: 2100 tenths at 300 dpi give 630127 / 254 = 2480. The product is formed in
    // long long so that it cannot overflow an int.
    return static_cast<int>((static_cast<long long>(tenths) * dpi + 127) / 254);
}

}  // namespace

namespace vcl {

POINT PaperSizeTenthsMm(const TPrinterDevice& device)
{
    return POINT{device.PaperWidth, device.PaperHeight};
}

}  // namespace vcl

TPrinter* Printer()
{
    if (!Instance())
        Instance() = std::make_unique<TPrinter>();
    return Instance().get();
}

TPrinter::TPrinter()
{
    Reload();
}

TPrinter::~TPrinter()
{
    // A job still open is dropped, which also removes the temporary folder of a PDF document.
    if (Printing())
        Abort();
}

void TPrinter::Reload()
{
    devices_.clear();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        devices_.push_back(QueueDevice(info));
    if (kvhost::ReadPlatformValue("Printers", "PdfPrinter", "1") != "0")
        devices_.push_back(PdfDevice());
    // The queues were added before the PDF entry, so index 0 is a real queue whenever the system
    // has one.
    index_ = devices_.empty() ? -1 : 0;
    ApplyDevice();
}

void TPrinter::AddDevice(const TPrinterDevice& device)
{
    devices_.push_back(device);
    // The first device added to an empty list becomes current at once; otherwise the choice stays
    // as it was.
    if (index_ < 0)
        SetPrinterIndex(0);
}

std::vector<std::string> TPrinter::Printers() const
{
    std::vector<std::string> names;
    for (const TPrinterDevice& d : devices_)
        names.push_back(d.Name);
    return names;
}

void TPrinter::SetPrinterIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(devices_.size()) || Printing())
        return;
    index_ = index;
    ApplyDevice();
}

const TPrinterDevice* TPrinter::Current() const
{
    // The pointer leads into devices_, so it is good only until the list is changed by Reload or
    // AddDevice.
    return index_ < 0 ? nullptr : &devices_[static_cast<size_t>(index_)];
}

void TPrinter::GetPrinter(std::string& device, std::string& driver, std::string& port) const
{
    const TPrinterDevice* d = Current();
    device = d ? d->Name : "";
    driver = d ? d->Driver : "";
    port = d ? d->Port : "";
}

bool TPrinter::SetPrinter(const std::string& device, const std::string&, const std::string&)
{
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (strcasecmp(devices_[i].Name.c_str(), device.c_str()) == 0) {
            SetPrinterIndex(static_cast<int>(i));
            // SetPrinterIndex refuses a change while a job is open, so the index is compared
            // instead of assuming success. Asking for the printer that is already current still
            // answers true then.
            return index_ == static_cast<int>(i);
        }
    }
    return false;
}

std::vector<std::string> TPrinter::Fonts() const
{
    std::vector<std::string> faces;
    const TPrinterDevice* d = Current();
    if (d != nullptr && !d->Fonts.empty()) {
        faces = d->Fonts;
    } else {
        for (const QString& family : QFontDatabase::families())
            faces.push_back(family.toStdString());
    }
    std::sort(faces.begin(), faces.end());
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

// The canvas takes the device's resolution and areas; its mapping starts as MM_TEXT.
void TPrinter::ApplyDevice()
{
    // Starting from a fresh state discards whatever was set on the canvas for the previous device.
    // Without a current device the canvas is still marked as a printer but keeps the default
    // metrics.
    TGdiState fresh;
    TDeviceCaps& caps = fresh.Device;
    caps.Printer = true;
    if (const TPrinterDevice* d = Current()) {
        caps.DpiX = caps.DpiY = d->Dpi;
        caps.HorzRes = DeviceUnits(d->PrintableWidth, d->Dpi);
        caps.VertRes = DeviceUnits(d->PrintableHeight, d->Dpi);
        const POINT paper = vcl::PaperSizeTenthsMm(*d);
        caps.PhysWidth = DeviceUnits(paper.x, d->Dpi);
        caps.PhysHeight = DeviceUnits(paper.y, d->Dpi);
        caps.OffsetX = DeviceUnits(d->OffsetX, d->Dpi);
        caps.OffsetY = DeviceUnits(d->OffsetY, d->Dpi);
    }
    canvas_.Gdi = fresh;
}

TCanvas& TPrinter::Canvas()
{
    return canvas_;
}

bool TPrinter::BeginDoc()
{
    const TPrinterDevice* d = Current();
    if (d == nullptr || Printing())
        return false;
    aborted_ = false;
    page_ = 1;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (d->Queue.empty()) {
        if (OutputFileName.empty())
            return false;
        const QFileInfo target(QString::fromStdString(OutputFileName));
        // The folder is made with mode 0700; the file inside it is new.
        auto folder = std::make_unique<QTemporaryDir>(target.absolutePath() + "/.kvprint-XXXXXX");
        if (!folder->isValid())
            return false;
        // The folder has to outlive this QTemporaryDir object, so its removal falls to EndDoc,
        // Abort or the failure branch below.
        folder->setAutoRemove(false);
        tempFile_ = (folder->path() + "/document.pdf").toStdString();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(tempFile_));
    } else {
        printer->setPrinterName(QString::fromStdString(d->Queue));
    }
    // Full page with zero margins puts the painter's origin at the sheet's corner, so the
    // translate below adds the printable offset exactly once. An offset of 42 tenths at 300 dpi
    // moves it by 50 units.
    printer->setFullPage(true);
    printer->setResolution(d->Dpi);
    const POINT paper = vcl::PaperSizeTenthsMm(*d);
    printer->setPageSize(QPageSize(QSizeF(paper.x / 10.0, paper.y / 10.0), QPageSize::Millimeter));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer->setDocName(QString::fromStdString(Title));
    auto painter = std::make_unique<QPainter>();
    // On failure the members are still unset, so Printing() stays false; only the temporary folder
    // needs removing here.
    if (!painter->begin(printer.get())) {
        if (!tempFile_.empty())
            QDir(QFileInfo(QString::fromStdString(tempFile_)).absolutePath()).removeRecursively();
        tempFile_.clear();
        return false;
    }
    printer_ = std::move(printer);
    painter_ = std::move(painter);
    // Device units count from the printable area's corner.
    painter_->translate(canvas_.Gdi.Device.OffsetX, canvas_.Gdi.Device.OffsetY);
    canvas_.SetPainter(painter_.get());
    return true;
}

void TPrinter::NewPage()
{
    if (!Printing())
        return;
    printer_->newPage();
    ++page_;
}

void TPrinter::EndDoc()
{
    if (!Printing())
        return;
    canvas_.SetPainter(nullptr);
    // The order matters: the canvas lets go of the painter first, the painter ends before the
    // QPrinter it draws on is destroyed, and the PDF is complete before it is moved.
    painter_->end();
    painter_.reset();
    printer_.reset();
    if (!tempFile_.empty()) {
        const QString temp = QString::fromStdString(tempFile_);
        const QString target = QString::fromStdString(OutputFileName);
        // QFile::rename does not overwrite an existing file, so an older document of that name is
        // removed first. The target is read from OutputFileName again here, so that field must
        // keep its value during the job.
        QFile::remove(target);
        if (!QFile::rename(temp, target))
            QFile::copy(temp, target);
        QDir(QFileInfo(temp).absolutePath()).removeRecursively();
        tempFile_.clear();
    }
}

void TPrinter::Abort()
{
    if (!Printing())
        return;
    aborted_ = true;
    canvas_.SetPainter(nullptr);
    // The printer is told to abort before the painter ends, so that ending the painter does not
    // complete the job. OutputFileName's file is not touched.
    printer_->abort();
    painter_->end();
    painter_.reset();
    printer_.reset();
    if (!tempFile_.empty()) {
        QDir(QFileInfo(QString::fromStdString(tempFile_)).absolutePath()).removeRecursively();
        tempFile_.clear();
    }
}
