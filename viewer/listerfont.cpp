/*
 * Translates between a font's text form and a GDI font handle, in both directions.
 * CreateListerFont takes the text from its caller or from the settings, has it parsed, scales the
 * height for printer kinds and asks GDI for the font, with a stock font as the last resort.
 * ChooseListerFont runs that path to preset the dialog, then writes the choice back as a button
 * caption. Since a handle may be a shared stock object, release it through FreeListerFont and not
 * with DeleteObject.
 */
#include "viewer/listerfont.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/general.h"
#include "foundation/settings.h"
#include "platform/vcl/printers.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/profile.h"
#include "viewer/viewsettings.h"

namespace {

constexpr size_t kMaxSpec = 99;

bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole token has to be a number: "10" passes, "10pt" fails.
    if (end == nullptr || *end != '\0')
        return false;
    value = static_cast<int>(v);
    return true;
}

int StockOfKind(int kind)
{
    switch (kind) {
    case 1: return SYSTEM_FIXED_FONT;
    case 2: return OEM_FIXED_FONT;
    case 3: return SYSTEM_FONT;
    default: return SYSTEM_FIXED_FONT;
    }
}

std::string SettingOfKind(int kind)
{
    char buffer[kMaxSpec] = "";
    GetPrivateProfileString(kListerSection, ListerFontKey(kind).c_str(), "", buffer, sizeof buffer, SettingsFilePath);
    std::string spec = buffer;
    // Only the printer kinds get a default here; for kinds 1 to 3 an empty setting stays empty,
    // fails to parse and ends in the stock font.
    if (spec.empty() && kind == 4)
        spec = "Courier New,10";
    if (spec.empty() && kind == 5)
        spec = "Arial,10";
    return spec;
}

// Points as a height of the printer's metric page or of the screen.
int HeightOfPoints(int points, bool forPrinter)
{
    if (!forPrinter)
        return MulDiv(-points, kvgdi::ScreenPixelsPerInch, 72);
    const HDC dc = Printer()->Canvas().Handle();
    // Two points are converted and subtracted so that the origin of the page's mapping cancels
    // out. At 600 dots per inch, 10 points give -83 device units before DPtoLP.
    POINT p[2] = {{0, 0}, {0, MulDiv(-points, GetDeviceCaps(dc, LOGPIXELSY), 72)}};
    DPtoLP(dc, p, 2);
    return p[1].y - p[0].y;
}

}  // namespace

std::string ListerFontKey(int kind)
{
    return "Font" + std::to_string(kind % 10);
}

bool ParseListerFontSpec(const std::string& spec, LOGFONT& font, bool& heightIsNumber)
{
    font = LOGFONT();
    heightIsNumber = true;
    if (spec.empty())
        return false;
    const std::vector<std::string> tokens = TokenList(spec.substr(0, kMaxSpec), ',');
    // The cleared structure supplies the terminating zero when a long name is cut.
    std::strncpy(font.lfFaceName, tokens[0].c_str(), LF_FACESIZE - 1);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    heightIsNumber = tokens.size() > 1 && ParseInt(tokens[1], font.lfHeight);
    if (!heightIsNumber)
        font.lfHeight = 0;
    // Flags may come in any order and only their first character selects the case:
    // "Arial,10,b,204" gives bold and character set 204.
    for (size_t i = 2; i < tokens.size() && i < 5; ++i) {
        const std::string& flag = tokens[i];
        if (flag.empty())
            continue;
        if (flag[0] == 'B' || flag[0] == 'b')
            font.lfWeight = FW_BOLD;
        else if (flag[0] == 'I' || flag[0] == 'i')
            font.lfItalic = 1;
        else if (flag[0] >= '0' && flag[0] <= '9')
            font.lfCharSet = static_cast<BYTE>(std::atoi(flag.c_str()));
    }
    return true;
}

std::string WrittenFontSpec(const LOGFONT& font, int height)
{
    std::string spec(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    spec += "," + std::to_string(height);
    // Weights are not kept exactly: 600 or 900 is written as "b" and read back as FW_BOLD.
    if (font.lfWeight >= 600)
        spec += ",b";
    if (font.lfItalic)
        spec += ",i";
    if (font.lfCharSet != 0 && font.lfCharSet != 1 && font.lfCharSet != 255)
        spec += "," + std::to_string(font.lfCharSet);
    return spec;
}

HFONT CreateListerFont(int kind, const char* spec, bool forPrinter)
{
    const std::string text = spec != nullptr ? std::string(spec).substr(0, kMaxSpec) : SettingOfKind(kind);
    LOGFONT lf;
    bool heightIsNumber = true;
    HFONT font = 0;
    if (ParseListerFontSpec(text, lf, heightIsNumber)) {
        if (kind == 4 || kind == 5)
            lf.lfHeight = HeightOfPoints(lf.lfHeight, forPrinter);
        if (!heightIsNumber)
            lf.lfHeight = 8;
        font = CreateFontIndirect(&lf);
    }
    return font != 0 ? font : GetStockObject(StockOfKind(kind));
}

void FreeListerFont(HFONT& font)
{
    // These are the stock fonts StockOfKind can return; one added there must be added here too.
    if (font != GetStockObject(SYSTEM_FIXED_FONT) && font != GetStockObject(OEM_FIXED_FONT) &&
        font != GetStockObject(SYSTEM_FONT) && font != 0)
        DeleteObject(font);
    font = 0;
}

bool ChooseListerFont(HWND owner, int kind, TButton* button, TCheckBox* defaultBox, DWORD flags)
{
    const std::string caption = button->Caption();
    HFONT current = caption.empty() || caption[0] == '.' ? CreateListerFont(kind, nullptr, false)
                                                         : CreateListerFont(kind, caption.c_str(), false);
    LOGFONT lf;
    // The attributes must be copied out before the font is released.
    GetObject(current, sizeof lf, &lf);
    FreeListerFont(current);
    CHOOSEFONT cf;
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.nSizeMin = 5;
    cf.nSizeMax = 48;
    cf.Flags = flags | CF_LIMITSIZE | CF_INITTOLOGFONTSTRUCT;
    // The printer's fonts are those of the system here: no printer context is needed.
    if (!ChooseFont(&cf))
        return false;
    int height = lf.lfHeight;
    // Undoes HeightOfPoints for the screen: at 96 pixels per inch 10 points became -13, and 13 *
    // 72 / 96 rounds back to 10. The flags decide this, not kind, so kinds 4 and 5 need
    // CF_PRINTERFONTS.
    if ((flags & CF_PRINTERFONTS) != 0 && height < 0)
        height = MulDiv(-height, 72, kvgdi::ScreenPixelsPerInch);
    button->SetCaption(WrittenFontSpec(lf, height));
    if (defaultBox != nullptr)
        defaultBox->SetChecked(false);
    return true;
}
