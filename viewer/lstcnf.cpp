/*
 * Builds a modal options form in code, fills its controls from the settings file when it is shown
 * and writes them back when OK is clicked. Values travel as text: Setting and Write wrap the
 * profile calls, ListerNumber turns typed or stored text into a bounded number, and StartupItems
 * and StartupValue convert between one packed number and the two radio groups. The constructor
 * creates the controls and hooks up the handlers, FormShow loads, and OkClick stores and then ends
 * the dialog by setting ModalResult. A font button's caption doubles as the font setting itself,
 * with a leading dot meaning that no font is chosen.
 */
#include "viewer/lstcnf.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/formbuttons.h"
#include "foundation/mainform.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "foundation/execreport.h"
#include "platform/win16/profile.h"
#include "viewer/listerfont.h"
#include "viewer/viewsettings.h"

namespace {

std::string Setting(const char* key, const char* defaultValue)
{
    // The size passed on includes the terminating zero, so at most 259 characters of a value come
    // back.
    char text[260] = "";
    GetPrivateProfileString(kListerSection, key, defaultValue, text, sizeof text, SettingsFilePath);
    return text;
}

void Write(const char* key, const std::string& value)
{
    WritePrivateProfileString(kListerSection, key, value.c_str(), SettingsFilePath);
}

// Accepts text only when strtol consumes it to the end: "12" and " 12" pass, "12x" and "12 " do
// not. The empty check is needed because strtol stops at the terminator of an empty string, which
// would look like a complete number. value is written even when the result is false.
bool ParseWhole(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0';
}

TCheckBox* Box(TLISTCONF* form, const char* name, const char* caption, int left, int top)
{
    auto* c = new TCheckBox(form);
    c->Name = name;
    c->SetParent(form);
    c->SetBounds(left, top, 190, 17);
    c->SetCaption(caption);
    return c;
}

TEdit* Edit(TLISTCONF* form, const char* name, const char* label, int top)
{
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetBounds(8, top + 3, 150, 16);
    l->SetCaption(label);
    auto* e = new TEdit(form);
    e->Name = name;
    e->SetParent(form);
    e->SetBounds(160, top, 50, 21);
    return e;
}

}  // namespace

// The text is judged first and clamped second: with limits 2 and 512, "9999" gives 512 and "-5"
// gives 2, while "" or "8o" gives defaultValue, which is not clamped. Clamping is done in long,
// before the cast, so a number too large for int ends at hi instead of wrapping. lo must not
// exceed hi.
int ListerNumber(const std::string& text, int defaultValue, int lo, int hi)
{
    long value = 0;
    if (!ParseWhole(text, value))
        return defaultValue;
    return static_cast<int>(std::clamp<long>(value, lo, hi));
}

// The low four bits hold the display mode and the next four the font; higher bits are ignored. For
// example 35 is 0x23: the display digit 3 gives item 2 and the font digit 2 gives item 1.
void StartupItems(int startup, int& displayItem, int& fontItem)
{
    auto item = [](int n) { return n == 0 || n > 3 ? 3 : n - 1; };
    displayItem = item(startup & 0x0F);
    fontItem = item((startup >> 4) & 0x0F);
}

// Inverse of StartupItems for items 0 to 3: display item 2 and font item 1 give 3 + 16 * 2 = 35.
// An item of -1, meaning no selection, is stored as 0 just like the last item.
int StartupValue(int displayItem, int fontItem)
{
    auto value = [](int i) { return i < 0 || i >= 3 ? 0 : i + 1; };
    return value(displayItem) + 16 * value(fontItem);
}

TLISTCONF::TLISTCONF(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Configure Lister");
    SetClientWidth(440);
    SetClientHeight(400);
    HelpContext = 330;
    id_DisplayAtStartup = new TRadioGroup(this);
    id_DisplayAtStartup->Name = "id_DisplayAtStartup";
    id_DisplayAtStartup->SetParent(this);
    id_DisplayAtStartup->SetBounds(8, 8, 200, 100);
    id_DisplayAtStartup->SetCaption("Display at startup");
    for (const char* item : {"&Text", "&Binary", "&Hex", "&Autodetect"})
        id_DisplayAtStartup->AddItem(item);
    id_FontAtStartup = new TRadioGroup(this);
    id_FontAtStartup->Name = "id_FontAtStartup";
    id_FontAtStartup->SetParent(this);
    id_FontAtStartup->SetBounds(220, 8, 210, 100);
    id_FontAtStartup->SetCaption("Font at startup");
    for (const char* item : {"A&NSI", "A&SCII", "&Variable", "Auto&detect"})
        id_FontAtStartup->AddItem(item);
    // The button and box come in as references to pointers, so each call fills the two members
    // named in it. The offset of 4 centres the 17 pixel box beside the 25 pixel button.
    auto fontRow = [this](const char* name, const char* defaultName, int top, TButton*& button, TCheckBox*& box) {
        button = new TButton(this);
        button->Name = name;
        button->SetParent(this);
        button->SetBounds(8, top, 300, 25);
        // The dots are more than decoration: OkClick takes a caption starting with '.' as "no font
        // chosen" and then removes the setting.
        button->SetCaption("...");
        box = Box(this, defaultName, "Default", 316, top + 4);
    };
    fontRow("id_AnsiButton", "id_AnsiDefault", 116, id_AnsiButton, id_AnsiDefault);
    fontRow("id_AsciiButton", "id_AsciiDefault", 146, id_AsciiButton, id_AsciiDefault);
    fontRow("id_VariableButton", "id_VariableDefault", 176, id_VariableButton, id_VariableDefault);
    id_TextWidth = Edit(this, "id_TextWidth", "Text line width:", 210);
    id_BinaryWidth = Edit(this, "id_BinaryWidth", "Binary line width:", 236);
    id_SearchFromTop = Edit(this, "id_SearchFromTop", "Lines above a search hit:", 262);
    id_SearchFromTopSpin = MakeSpinButton(this, this, "id_SearchFromTopSpin", id_SearchFromTop, 212, 262, 21);
    id_bmpstartup = Box(this, "id_bmpstartup", "Load bitmaps as graphics", 240, 210);
    id_multimedia = Box(this, "id_multimedia", "Multimedia", 240, 230);
    id_HTMLasText = Box(this, "id_HTMLasText", "HTML as text", 240, 250);
    id_linkbraces = Box(this, "id_linkbraces", "Links in { }", 240, 270);
    id_iview = Box(this, "id_iview", "Use outside image viewer:", 8, 296);
    id_iviewpath = new TEdit(this);
    id_iviewpath->Name = "id_iviewpath";
    id_iviewpath->SetParent(this);
    id_iviewpath->SetBounds(8, 318, 330, 21);
    id_iviewbutton = new TButton(this);
    id_iviewbutton->Name = "id_iviewbutton";
    id_iviewbutton->SetParent(this);
    id_iviewbutton->SetBounds(344, 316, 85, 25);
    id_iviewbutton->SetCaption("&Browse...");
    // mrNone keeps the button from closing the form by itself; OkClick sets ModalResult once the
    // settings are written.
    Ok = MakeOkButton(this, "Ok", "OK", {130, 360, 85, 25}, mrNone);
    Cancel = MakeCancelButton(this, "Cancel", {225, 360, 85, 25});
    MakeHelpButton(this, "id_globalhelp", {320, 360, 85, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5840;
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    id_iview->OnClick = [this](TObject* s) { IViewClick(s); };
    id_iviewbutton->OnClick = [this](TObject*) { BrowseIntoEdit(id_iviewpath, "*.exe", true); };
    // The numbers 1, 2 and 3 in these handlers must agree with ListerFontKey(k + 1) in FormShow
    // and OkClick, where the button and box pairs stand in the same order.
    id_AnsiButton->OnClick = [this](TObject*) {
        ChooseListerFont(Handle(), 1, id_AnsiButton, id_AnsiDefault, CF_SCREENFONTS | CF_ANSIONLY | CF_FIXEDPITCHONLY);
    };
    id_AsciiButton->OnClick = [this](TObject*) {
        ChooseListerFont(Handle(), 2, id_AsciiButton, id_AsciiDefault, CF_SCREENFONTS | CF_FIXEDPITCHONLY);
    };
    // Without CF_FIXEDPITCHONLY this list also offers proportional faces, unlike the two above.
    id_VariableButton->OnClick = [this](TObject*) {
        ChooseListerFont(Handle(), 3, id_VariableButton, id_VariableDefault, CF_SCREENFONTS);
    };
    OnShow = [this](TObject* s) { FormShow(s); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

// The path and its Browse button are usable only while the box is checked. FormShow calls this
// directly after loading, so both match the stored state from the start.
void TLISTCONF::IViewClick(TObject*)
{
    id_iviewpath->SetEnabled(id_iview->Checked());
    id_iviewbutton->SetEnabled(id_iview->Checked());
}

void TLISTCONF::FormShow(TObject*)
{
    int display = 3, font = 3;
    // A missing key reads as "0", which selects the last item in both groups. A negative stored
    // number is raised to 0 and so ends the same way.
    StartupItems(ListerNumber(Setting("Startup", "0"), 0, 0, 0xFFFF), display, font);
    id_DisplayAtStartup->SetItemIndex(display);
    id_FontAtStartup->SetItemIndex(font);
    const std::pair<TButton*, TCheckBox*> fonts[3] = {
        {id_AnsiButton, id_AnsiDefault}, {id_AsciiButton, id_AsciiDefault}, {id_VariableButton, id_VariableDefault}};
    for (int k = 0; k < 3; ++k) {
        const std::string spec = Setting(ListerFontKey(k + 1).c_str(), "");
        // An empty setting means the default font: the box is checked and the caption keeps its
        // dots, which OkClick later turns back into a missing key.
        if (spec.empty())
            fonts[k].second->SetChecked(true);
        else
            fonts[k].first->SetCaption(spec);
    }
    // The three numbers are shown as stored, without a range check; the limits are applied when
    // OkClick writes them.
    id_TextWidth->SetText(Setting("textwidth", "81"));
    id_BinaryWidth->SetText(Setting("binwidth", "75"));
    id_SearchFromTop->SetText(Setting("SearchGoBack", "3"));
    // For these switches any text but "0" counts as on. With the key missing, the outside viewer
    // starts off and the other four start on.
    id_bmpstartup->SetChecked(Setting("BmpStartup", "1") != "0");
    id_multimedia->SetChecked(Setting("Multimedia", "1") != "0");
    id_iview->SetChecked(Setting("IView", "0") != "0");
    id_iviewpath->SetText(Setting("IViewPath", "i_view32.exe"));
    id_HTMLasText->SetChecked(Setting("HTMLasText", "1") != "0");
    id_linkbraces->SetChecked(Setting("LinkBraces", "1") != "0");
    IViewClick(id_iview);
}

void TLISTCONF::OkClick(TObject*)
{
    const int startup = StartupValue(id_DisplayAtStartup->ItemIndex(), id_FontAtStartup->ItemIndex());
    // A null value deletes the key, so automatic choice in both groups is stored as no entry at
    // all. The temporary string lives until the call has returned, which keeps its c_str() valid.
    WritePrivateProfileString(kListerSection, "Startup", startup == 0 ? nullptr : std::to_string(startup).c_str(),
                              SettingsFilePath);
    const std::pair<TButton*, TCheckBox*> fonts[3] = {
        {id_AnsiButton, id_AnsiDefault}, {id_AsciiButton, id_AsciiDefault}, {id_VariableButton, id_VariableDefault}};
    for (int k = 0; k < 3; ++k) {
        const std::string caption = fonts[k].first->Caption();
        // A font is stored only if the default box is clear and the caption holds a real
        // specification; otherwise null removes the key and FormShow will check the box next time.
        const bool keep = !fonts[k].second->Checked() && !caption.empty() && caption[0] != '.';
        WritePrivateProfileString(kListerSection, ListerFontKey(k + 1).c_str(), keep ? caption.c_str() : nullptr,
                                  SettingsFilePath);
    }
    // Typed text is corrected silently: a text width of "1" is stored as 2, "600" as 512 and "abc"
    // as 81.
    Write("textwidth", std::to_string(ListerNumber(id_TextWidth->Text(), 81, 2, 512)));
    Write("binwidth", std::to_string(ListerNumber(id_BinaryWidth->Text(), 75, 2, 256)));
    Write("SearchGoBack", std::to_string(ListerNumber(id_SearchFromTop->Text(), 3, 0, 256)));
    Write("BmpStartup", id_bmpstartup->Checked() ? "1" : "0");
    Write("Multimedia", id_multimedia->Checked() ? "1" : "0");
    Write("IView", id_iview->Checked() ? "1" : "0");
    Write("IViewPath", id_iviewpath->Text());
    Write("HTMLasText", id_HTMLasText->Checked() ? "1" : "0");
    Write("LinkBraces", id_linkbraces->Checked() ? "1" : "0");
    ModalResult = mrOk;
}

// The form lives on the stack with no owner, so it is built afresh for each run and destroyed on
// return.
bool ShowListerConfigDialog(HWND owner)
{
    TLISTCONF dlg(nullptr);
    dlg.Position = TPosition::poScreenCenter;
    return ShowModalFor(owner != 0 ? owner : MainFormHandle(), &dlg) == mrOk;
}
