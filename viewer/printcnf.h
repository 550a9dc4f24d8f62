// "Print configuration" of the viewer (its printer fonts and page margins in [Lister]) and the
// printer set-up that both the viewer and the list print run.
#pragma once

#include "foundation/tovinform.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

// RunPrinterSetup: the printer set-up dialog on the current printer; true when the user confirmed
// and the chosen printer became the printer object's current one (Cancel changes nothing).
bool RunPrinterSetup(HWND owner);

class TPrintConfDlg : public tTovinForm {
public:
    explicit TPrintConfDlg(TComponent* owner);
    const char* WindowClassName() const override { return "TPrintConfDlg"; }
    TButton* PrinterButton;
    TButton* id_PrinterButton;      // the fixed font
    TCheckBox* id_PrinterDefault;
    TButton* id_PrinterVarButton;   // the variable font
    TCheckBox* id_PrinterVarDefault;
    TEdit* Margins[4];              // left, right, top, bottom
    TLabel* Units[4];
    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;
    bool InchUnits = false;

    void FormShow(TObject* sender);
    void OkClick(TObject* sender);
};

// Runs "Print configuration" for the owner (0: the main window); true on OK (written then).
bool ShowPrintConfDialog(HWND owner);
