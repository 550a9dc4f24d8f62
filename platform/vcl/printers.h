// The class library's printer object over Qt's printer: the printers of the system (the CUPS
// queues and a PDF printer that writes a file), the current one, its canvas and the print job.
//
// The PDF printer has the port "FILE:"; its document goes to OutputFileName, which the print
// dialog fills. platform.ini [Printers] PdfPrinter=0 leaves it out, so that a system without
// printers can be played.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

// One printer as the printer object lists it. Lengths are tenths of a millimetre.
struct TPrinterDevice {
    std::string Name;
    std::string Driver = "WINSPOOL";
    std::string Port;            // "FILE:" for a printer that writes a PDF file
    std::string Queue;           // the CUPS queue; empty for the PDF printer
    int PaperWidth = 2100;       // the sheet
    int PaperHeight = 2970;
    int OffsetX = 0;             // the printable area on the sheet
    int OffsetY = 0;
    int PrintableWidth = 2100;
    int PrintableHeight = 2970;
    int Dpi = 254;               // device units per inch
    std::vector<std::string> Fonts;  // empty: the fonts of the system
};

class QPrinter;

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The printers' names, in list order.
    std::vector<std::string> Printers() const;
    // The current printer's index; -1 when there is none.
    int PrinterIndex() const { return index_; }
    // Makes a printer current (an index outside the list is ignored).
    void SetPrinterIndex(int index);
    const TPrinterDevice* Current() const;
    // The names of the current printer (GetPrinter) and making the printer of that device name
    // current (SetPrinter); false when no printer has that name.
    void GetPrinter(std::string& device, std::string& driver, std::string& port) const;
    bool SetPrinter(const std::string& device, const std::string& driver, const std::string& port);
    // The face names the current printer offers (sorted, each once).
    std::vector<std::string> Fonts() const;

    // The printer's canvas: it measures at any time and draws while a document is open. Its
    // device units are the printer's, its origin the printable area's corner.
    TCanvas& Canvas();

    std::string Title;           // the job's title
    std::string OutputFileName;  // where a "FILE:" printer writes (a host path)
    int FromPage = 0, ToPage = 0;

    // The print job: BeginDoc opens the document on the current printer (false when it cannot),
    // NewPage ends a page and starts the next, EndDoc sends it, Abort drops it (nothing is
    // written). Printing is true from BeginDoc to EndDoc or Abort.
    bool BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return printer_ != nullptr; }
    bool Aborted() const { return aborted_; }
    int PageNumber() const { return page_; }

    // Puts the list back to the system's printers (the current printer is the first).
    void Reload();
    // Adds a printer to the list (a printer a test describes, with its own page and offset).
    void AddDevice(const TPrinterDevice& device);

private:
    void ApplyDevice();
    std::vector<TPrinterDevice> devices_;
    int index_ = -1;
    TCanvas canvas_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::string tempFile_;
    bool aborted_ = false;
    int page_ = 0;
};

// The process's printer object.
TPrinter* Printer();

namespace vcl {
// A device's sheet in tenths of a millimetre, the one conversion of a paper size.
POINT PaperSizeTenthsMm(const TPrinterDevice& device);
}  // namespace vcl
