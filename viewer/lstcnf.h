// "Configure Lister": the viewer's start mode and font, its three screen fonts, line widths, the
// lines kept above a search hit and its switches, all in [Lister].
#pragma once

#include <string>

#include "foundation/smallctl.h"   // SpinText, the search offset's spin
#include "foundation/tovinform.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

// A typed number held within lo and hi; the default when the text is no number.
int ListerNumber(const std::string& text, int defaultValue, int lo, int hi);
// Startup as the two radio groups show it (item n - 1 for n, the last item "Autodetect" for 0 or
// a value beyond the items), and back (item i is i + 1, "Autodetect" 0; the font times 16).
void StartupItems(int startup, int& displayItem, int& fontItem);
int StartupValue(int displayItem, int fontItem);

class TLISTCONF : public tTovinForm {
public:
    explicit TLISTCONF(TComponent* owner);
    const char* WindowClassName() const override { return "TLISTCONF"; }
    TRadioGroup* id_DisplayAtStartup;
    TRadioGroup* id_FontAtStartup;
    TButton* id_AnsiButton;
    TButton* id_AsciiButton;
    TButton* id_VariableButton;
    TCheckBox* id_AnsiDefault;
    TCheckBox* id_AsciiDefault;
    TCheckBox* id_VariableDefault;
    TEdit* id_TextWidth;
    TEdit* id_BinaryWidth;
    TEdit* id_SearchFromTop;
    TScrollBar* id_SearchFromTopSpin;
    TCheckBox* id_bmpstartup;
    TCheckBox* id_multimedia;
    TCheckBox* id_iview;
    TEdit* id_iviewpath;
    TButton* id_iviewbutton;
    TCheckBox* id_HTMLasText;
    TCheckBox* id_linkbraces;
    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;

    void FormShow(TObject* sender);
    void OkClick(TObject* sender);
    void IViewClick(TObject* sender);
};

// Runs "Configure Lister" for the owner (0: the main window); true on OK (the settings are
// written then; Cancel writes nothing).
bool ShowListerConfigDialog(HWND owner);
