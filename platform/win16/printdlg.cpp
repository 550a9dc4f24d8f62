// COMMDLG's print and printer set-up dialogs over Qt's print dialog.
//
// Qt's dialog lists the system's print queues and its own file printer; the file printer stands
// for the printer object's "FILE:" printer and the file named in it is where the document goes.
#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>

#include <cstring>
#include <strings.h>

#include "platform/vcl/printers.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/user.h"

namespace {

// Runs the print and printer set-up dialogs by translating between the caller's PRINTDLG and a
// QPrinter. The printer named in hDevNames, or the current one if that block cannot be read, is
// looked up in the shared printer object and preselected in Qt's dialog. After acceptance the
// choice is mapped back to an entry of that object and packed into a new DEVNAMES block. The
// lookups move the object's selected index for a moment, so each puts it back before returning.
const TPrinterDevice* DeviceNamed(const std::string& name)
{
    TPrinter* p = Printer();
    const int keep = p->PrinterIndex();
    const std::vector<std::string> names = p->Printers();
    for (size_t i = 0; i < names.size(); ++i) {
        if (strcasecmp(names[i].c_str(), name.c_str()) != 0)
            continue;
        // Current() answers for the selected index, so the entry is selected just long enough to
        // fetch it.
        p->SetPrinterIndex(static_cast<int>(i));
        const TPrinterDevice* d = p->Current();
        p->SetPrinterIndex(keep);
        return d;
    }
    return nullptr;
}

// Gives the first entry whose port is "FILE:", or null when there is none.
const TPrinterDevice* FilePrinter()
{
    TPrinter* p = Printer();
    const int keep = p->PrinterIndex();
    const TPrinterDevice* found = nullptr;
    for (size_t i = 0; i < p->Printers().size() && found == nullptr; ++i) {
        p->SetPrinterIndex(static_cast<int>(i));
        if (p->Current()->Port == "FILE:")
            found = p->Current();
    }
    p->SetPrinterIndex(keep);
    return found;
}

std::string DefaultOutputFile()
{
    const std::string& chosen = Printer()->OutputFileName;
    // A file name accepted in an earlier dialog is offered again; until then it is a PDF in the
    // current directory.
    return chosen.empty() ? QDir::current().filePath("korvane.pdf").toStdString() : chosen;
}

}  // namespace

namespace kvwin {

// Packs the header and three zero-terminated strings into one global block, which the caller owns;
// 0 when the block cannot be locked.
HGLOBAL MakeDevNames(const std::string& device, const std::string& driver, const std::string& port)
{
    // The 3 counts the terminators. With an 8-byte header, "Laser", "drv" and "LPT1" take 8 + 5 +
    // 3 + 4 + 3 = 23 bytes, at offsets 8, 14 and 18.
    const DWORD size = static_cast<DWORD>(sizeof(DEVNAMES) + device.size() + driver.size() + port.size() + 3);
    const HGLOBAL block = GlobalAlloc(0, size);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (bytes == nullptr)
        return 0;
    DEVNAMES names;
    names.wDeviceOffset = sizeof(DEVNAMES);
    names.wDriverOffset = static_cast<WORD>(names.wDeviceOffset + device.size() + 1);
    names.wOutputOffset = static_cast<WORD>(names.wDriverOffset + driver.size() + 1);
    names.wDefault = 0;
    std::memcpy(bytes, &names, sizeof names);
    std::memcpy(bytes + names.wDeviceOffset, device.c_str(), device.size() + 1);
    std::memcpy(bytes + names.wDriverOffset, driver.c_str(), driver.size() + 1);
    std::memcpy(bytes + names.wOutputOffset, port.c_str(), port.size() + 1);
    GlobalUnlock(block);
    return block;
}

// On failure the three strings are left untouched, so the caller can fill them another way.
bool ReadDevNames(HGLOBAL block, std::string& device, std::string& driver, std::string& port)
{
    const DWORD size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (bytes == nullptr || size < sizeof(DEVNAMES))
        return false;
    DEVNAMES names;
    std::memcpy(&names, bytes, sizeof names);
    auto text = [&](WORD offset) {
        // An offset outside the block gives an empty string, and a string without a terminator
        // stops at the block's end.
        return offset < size ? std::string(bytes + offset, strnlen(bytes + offset, size - offset)) : std::string();
    };
    device = text(names.wDeviceOffset);
    driver = text(names.wDriverOffset);
    port = text(names.wOutputOffset);
    GlobalUnlock(block);
    return true;
}

}  // namespace kvwin

BOOL PrintDlg(PRINTDLG* pd)
{
    // Qt widgets need a full QApplication; a plain QCoreApplication is not enough.
    if (pd == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return FALSE;
    std::string device, driver, port;
    if (!kvwin::ReadDevNames(pd->hDevNames, device, driver, port))
        Printer()->GetPrinter(device, driver, port);
    const TPrinterDevice* shown = DeviceNamed(device);
    QPrinter printer(QPrinter::HighResolution);
    // An unknown device leaves Qt's own default printer selected; a known one with an empty Queue
    // means printing to a file.
    if (shown == nullptr || !shown->Queue.empty()) {
        if (shown != nullptr)
            printer.setPrinterName(QString::fromStdString(shown->Queue));
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(DefaultOutputFile()));
    }
    const bool setup = (pd->Flags & PD_PRINTSETUP) != 0;
    // Declared before the dialog, so it is destroyed after it.
    const kvwin::ModalActivationKeeper keeper(pd->hwndOwner);
    QPrintDialog dialog(&printer, kvwin::WidgetOf(pd->hwndOwner));
    QAbstractPrintDialog::PrintDialogOptions options;
    if (!setup) {
        if ((pd->Flags & PD_NOPAGENUMS) == 0)
            options |= QAbstractPrintDialog::PrintPageRange;
        if ((pd->Flags & PD_NOSELECTION) == 0)
            options |= QAbstractPrintDialog::PrintSelection;
        if ((pd->Flags & PD_HIDEPRINTTOFILE) == 0)
            options |= QAbstractPrintDialog::PrintToFile;
        dialog.setMinMax(pd->nMinPage, pd->nMaxPage);
        printer.setFromTo(pd->nFromPage, pd->nToPage);
        // PD_SELECTION wins when PD_PAGENUMS is set too.
        dialog.setPrintRange((pd->Flags & PD_SELECTION)   ? QAbstractPrintDialog::Selection
                             : (pd->Flags & PD_PAGENUMS) ? QAbstractPrintDialog::PageRange
                                                          : QAbstractPrintDialog::AllPages);
    } else {
        // Set-up offers the file printer whatever PD_HIDEPRINTTOFILE says.
        options |= QAbstractPrintDialog::PrintToFile;
    }
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return FALSE;
    const TPrinterDevice* chosen = nullptr;
    // PDF output marks the file printer as the choice; its file name is kept for the document and
    // for the next dialog.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        chosen = FilePrinter();
        Printer()->OutputFileName = printer.outputFileName().toStdString();
    } else {
        chosen = DeviceNamed(printer.printerName().toStdString());
    }
    // A choice with no matching entry ends like a cancel, with the caller's hDevNames and flags
    // unchanged.
    if (chosen == nullptr)
        return FALSE;
    if (pd->hDevNames != 0)
        GlobalFree(pd->hDevNames);
    pd->hDevNames = kvwin::MakeDevNames(chosen->Name, chosen->Driver, chosen->Port);
    if (!setup) {
        // Cleared first, so that the flags tell only what was chosen now; printing all pages
        // leaves both range flags off.
        pd->Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE);
        if (chosen->Port == "FILE:")
            pd->Flags |= PD_PRINTTOFILE;
        switch (dialog.printRange()) {
        case QAbstractPrintDialog::Selection: pd->Flags |= PD_SELECTION; break;
        case QAbstractPrintDialog::PageRange:
            pd->Flags |= PD_PAGENUMS;
            // The page numbers are written back for a page range only; otherwise the caller's
            // values stay.
            pd->nFromPage = static_cast<WORD>(printer.fromPage());
            pd->nToPage = static_cast<WORD>(printer.toPage());
            break;
        default: break;
        }
        // At least one copy is reported.
        pd->nCopies = static_cast<WORD>(std::max(1, printer.copyCount()));
    }
    return TRUE;
}
