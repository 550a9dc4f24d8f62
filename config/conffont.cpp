/*
 * Builds, loads and saves the fonts of the file lists, the main window and the dialogs, together
 * with the symbol size. The page works on copies in the dialog's `fonts` array, where the index 0,
 * 1 or 2 also selects the settings keys and the labels. Loading fills the copies from the
 * screen-size section, the font dialog changes one of them, and ShowFont redraws its description
 * and sample. Saving writes the copies back if something changed, then tells the main window.
 * Loading has to come before showing or choosing a font, because it sets the pixels per inch used
 * to convert points.
 */
#include "config/conffont.h"

#include <QIcon>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/generalmisc.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/translate.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/messages.h"
#include "platform/win16/screensize.h"

namespace {

// The accented letters are spelled as UTF-8 bytes. The spaces matter: FitSample can shorten the
// text only at them.
constexpr const char* kSample =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz \xC3\xA4 \xC3\xB6 \xC3\xBC \xC3\xA9 \xC3\xA8 \xC3\xAA "
    "\xC3\xA0 \xC3\xB1 \xC3\xA7";

// The keys of the three fonts: name, size, character set, weight.
struct FontKeys {
    const char* name;
    const char* size;
    const char* charSet;
    const char* weight;
};
// Indexed like the dialog's `fonts`: 0 file list, 1 main window, 2 dialogs.
constexpr FontKeys kKeys[3] = {
    {"FontName", "FontSize", "FontCharset", "FontWeight"},
    {"FontNameWindow", "FontSizeWindow", "FontCharsetWindow", "FontWeightWindow"},
    {"FontNameDialog", "FontSizeDialog", "FontCharsetDialog", "FontWeightDialog"},
};

std::string Section()
{
    char section[64];
    GetScreenSizeSection(section);
    return section;
}

// Accepts only whole numbers in the signed 16-bit range, so "", "8.5" and "40000" all give the
// fallback.
int NumberOr(const std::string& text, int fallback)
{
    std::int64_t v = 0;
    return ParseWholeNumber(text, v) && v >= -32768 && v <= 32767 ? static_cast<int>(v) : fallback;
}

TLabel* FaceLabel(TDLGCONFIGALL& d, int which)
{
    return which == 0 ? d.IdFontFace1 : which == 1 ? d.IdFontFace2 : d.IdFontFace3;
}

TLabel* SampleLabel(TDLGCONFIGALL& d, int which)
{
    return which == 0 ? d.id_FontExample : which == 1 ? d.id_FontExample2 : d.id_FontExample3;
}

// As much of the sample as its label shows in the font: whole words, never a glyph cut in two
// at the label's end; the sample never makes the dialog wider. The label is at least one line of
// the font high.
void FitSample(TLabel& sample, const TFont& font)
{
    TCanvas measure;
    measure.Font = font;
    std::string shown;
    size_t start = 0;
    const std::string text = kSample;
    // Each pass tries the text up to the next space. The first word is taken even if it is too
    // wide, so the label is not left blank.
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        // Measures the whole beginning of the text rather than adding up words, so the spaces
        // between them count as well.
        const std::string longer = text.substr(0, end);
        if (!shown.empty() && measure.TextWidth(longer) > sample.Width())
            break;
        shown = longer;
        start = end + 1;
    }
    sample.SetCaption(shown);
    // The height can only grow here; a smaller font chosen later keeps the taller label.
    sample.SetHeight(std::max(sample.Height(), measure.TextHeight(shown)));
}

// The description and the sample font of one font.
void ShowFont(TDLGCONFIGALL& d, int which)
{
    const TDLGCONFIGALL::FontChoice& f = d.fonts[static_cast<size_t>(which)];
    FaceLabel(d, which)->SetCaption(FontDescription(f.face, f.size, f.weight, f.charSet));
    TFont font;
    font.Name = f.face;
    // A negative height asks for the character height without the internal leading. MulDiv rounds
    // to the nearest pixel: 8 points at 96 pixels per inch are 10.67, so the height is -11.
    font.Height = -MulDiv(f.size, d.pixelsPerInch, 72);
    font.Style = f.weight >= 600 ? fsBold : 0;
    font.CharSet = static_cast<BYTE>(f.charSet);
    SampleLabel(d, which)->SetFont(font);
    FitSample(*SampleLabel(d, which), font);
}

// Draws the program's icon at the chosen symbol size in the middle of the example panel.
class TIconExample : public TPanel {
public:
    explicit TIconExample(TDLGCONFIGALL& dialog) : TPanel(&dialog), dialog_(dialog) {}

protected:
    // Reads the size from the dialog at each paint, so a new size needs no more than an Invalidate
    // to show.
    void Paint() override
    {
        TCanvas& c = Canvas();
        const TRect all = ClientRect();
        c.Brush.Color = clWindow;
        c.FillRect(TRect{all.left + 1, all.top + 1, all.right - 1, all.bottom - 1});
        const int p = IconExamplePixels(dialog_.iconSize, dialog_.pixelsPerInch);
        const QIcon icon = Widget()->window()->windowIcon();
        QPixmap picture(32, 32);
        // A new pixmap has undefined contents, so it is filled before the icon, which may have
        // transparent parts, is painted over it.
        picture.fill(vcl::QtColor(clWindow));
        {
            // The inner block ends this painter before the pixmap is drawn on the panel; a pixmap
            // should not be used as a source while it is still being painted on.
            QPainter painter(&picture);
            icon.paint(&painter, 0, 0, 32, 32);
        }
        // The 32-pixel picture is stretched to `p` and centred: with a width of 60 and 17 pixels
        // it starts at (60 - 17) / 2 = 21. A picture larger than the panel starts at 0 and loses
        // its right and bottom parts. A size of zero or less draws nothing.
        if (c.Painter() != nullptr && p > 0)
            c.Painter()->drawPixmap(std::max(0, (Width() - p) / 2), std::max(0, (Height() - p) / 2), p, p, picture);
    }

private:
    TDLGCONFIGALL& dialog_;
};

// Builds the group of one font and stores its controls in the dialog fields that FaceLabel and
// SampleLabel look up by the same index. The click handler holds `which` by value because it runs
// long after this call has returned.
void FontGroup(TDLGCONFIGALL& d, int which, const char* group, const char* caption, const char* faceName,
               const char* sampleName, const char* buttonName, int top)
{
    TPage* page = d.Notebook->Page(PageFont);
    TGroupBox* g = PlaceGroup(&d, page, group, caption, 4, top, 420, 70);
    TLabel* face = PlaceLabel(&d, g, faceName, "", 8, 18, 250);
    // The sample text comes with its font (ShowFont), fitted to the label.
    TLabel* sample = PlaceLabel(&d, g, sampleName, "", 8, 38, 404);
    sample->SetHeight(28);
    TButton* button = PlaceButton(&d, g, buttonName, "Change font:", 300, 14, 112);
    button->OnClick = [&d, which](TObject*) {
        // A cancelled font dialog sets no flag, so it gives nothing to save.
        if (!ChooseFontForExample(d, which))
            return;
        d.fontChanged = true;
        // Kept apart from fontChanged because only a new dialog font makes SaveFontPage translate
        // the form again.
        if (which == 2)
            d.dialogFontChanged = true;
        EnableApply(d);
    };
    if (which == 0) {
        d.GroupBox3 = g, d.IdFontFace1 = face, d.id_FontExample = sample, d.ChangeFont1 = button;
    } else if (which == 1) {
        d.GroupBox2 = g, d.IdFontFace2 = face, d.id_FontExample2 = sample, d.ChangeFont2 = button;
    } else {
        d.GroupBox8 = g, d.IdFontFace3 = face, d.id_FontExample3 = sample, d.ChangeFont3 = button;
    }
}

}  // namespace

// "Arial", 10, 700, 204 gives "Arial,10,b,204"; with weight 400 and character set 1 only
// "Arial,10" remains.
std::string FontDescription(const std::string& face, int size, int weight, int charSet)
{
    std::string text = face + "," + std::to_string(size);
    if (weight >= 500)
        text += ",b";
    if (charSet > 1)
        text += "," + std::to_string(charSet);
    return text;
}

int IconExamplePixels(int symbolSize, int pixelsPerInch)
{
    // 9 points at 96 pixels per inch give 12, and 12 * 4 / 3 = 16 pixels. Multiplying before
    // dividing keeps the third: 10 points give 13, then 52 / 3 = 17.
    return MulDiv(symbolSize, pixelsPerInch, 72) * 4 / 3;
}

void BuildFontPage(TDLGCONFIGALL& d)
{
    FontGroup(d, 0, "GroupBox3", " &File list font ", "IdFontFace1", "id_FontExample", "ChangeFont1", 0);
    FontGroup(d, 1, "GroupBox2", " &Main window font ", "IdFontFace2", "id_FontExample2", "ChangeFont2", 74);
    FontGroup(d, 2, "GroupBox8", " &Dialog box font ", "IdFontFace3", "id_FontExample3", "ChangeFont3", 148);
    d.SymbolSize = PlaceGroup(&d, d.Notebook->Page(PageFont), "SymbolSize", " &Symbol size ", 4, 222, 420, 80);
    d.idiconsize = PlaceList(&d, d.SymbolSize, "idiconsize", 8, 20, 80);
    // Replaces the pick-only style set by PlaceList, so that sizes outside the list can be typed.
    d.idiconsize->SetStyle(TComboBoxStyle::csDropDown);
    // Enough rows for the 15 sizes from 6 to 20 without scrolling.
    d.idiconsize->DropDownCount = 15;
    d.idiconsize->OnChange = [&d](TObject*) {
        // Set while loading too; LoadFontPage clears the flag at its end.
        d.fontChanged = true;
        // While the text is not a number, for example when it is empty during typing, the example
        // keeps its last size.
        d.iconSize = NumberOr(d.idiconsize->Text(), d.iconSize);
        d.id_iconexample->Invalidate();
        if (!d.loading)
            EnableApply(d);
    };
    d.id_iconexample = new TIconExample(d);
    d.id_iconexample->Name = "id_iconexample";
    d.id_iconexample->SetParent(d.SymbolSize);
    d.id_iconexample->SetBounds(100, 14, 60, 60);
    d.id_iconexample->BevelOuter = TPanelBevel::bvLowered;
}

void LoadFontPage(TDLGCONFIGALL& d)
{
    // The keys are read once per dialog, so coming back to the page keeps choices not yet saved.
    if (d.pageLoaded[PageFont])
        return;
    d.pageLoaded[PageFont] = true;
    d.pixelsPerInch = kvwin::ScreenPixelsPerInch();
    const std::string section = Section();
    const char* s = section.c_str();
    auto& list = d.fonts[0];
    list.face = ReadKeyText(s, kKeys[0].name, "MS Sans Serif", 31);
    // Kept as text because it is also the default for the main window's size key below.
    const std::string sizeText = ReadKeyText(s, kKeys[0].size, "8", 31);
    list.size = NumberOr(sizeText, 8);
    list.charSet = ReadKeyNumber(s, kKeys[0].charSet, 1);
    list.weight = ReadKeyNumber(s, kKeys[0].weight, 700);
    auto& window = d.fonts[1];
    // Without keys of its own the main window takes the face and size of the file list, but its
    // character set and weight have fixed defaults.
    window.face = ReadKeyText(s, kKeys[1].name, list.face.c_str(), 31);
    window.size = NumberOr(ReadKeyText(s, kKeys[1].size, sizeText.c_str(), 31), list.size);
    window.charSet = ReadKeyNumber(s, kKeys[1].charSet, 1);
    window.weight = ReadKeyNumber(s, kKeys[1].weight, 700);
    auto& dialog = d.fonts[2];
    dialog.face = ReadKeyText(s, kKeys[2].name, "MS Sans Serif", 31);
    dialog.size = NumberOr(ReadKeyText(s, kKeys[2].size, "8", 31), 8);
    dialog.charSet = ReadKeyNumber(s, kKeys[2].charSet, 1);
    dialog.weight = ReadKeyNumber(s, kKeys[2].weight, 400);
    for (int i = 0; i < 3; ++i)
        ShowFont(d, i);
    d.idiconsize->ClearItems();
    for (int n = 6; n <= 20; ++n)
        d.idiconsize->AddItem(std::to_string(n));
    // Without a key the file lists draw their symbols at 9 points: the page shows that.
    const std::string icon = ReadKeyText(s, "Iconsize", "9", 15);
    d.idiconsize->SetText(icon);
    d.iconSize = NumberOr(icon, 10);
    // Cleared last, because setting the symbol size above can run the OnChange handler, which sets
    // fontChanged.
    d.fontChanged = false;
    d.dialogFontChanged = false;
}

bool ChooseFontForExample(TDLGCONFIGALL& d, int which)
{
    TDLGCONFIGALL::FontChoice& f = d.fonts[static_cast<size_t>(which)];
    LOGFONT lf;
    lf.lfHeight = -MulDiv(f.size, d.pixelsPerInch, 72);
    lf.lfWeight = f.weight;
    lf.lfCharSet = static_cast<BYTE>(f.charSet);
    std::strncpy(lf.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
    CHOOSEFONT cf;
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = d.Handle();
    cf.lpLogFont = &lf;
    // The dialog opens with the current font selected, leaves out symbol character sets and
    // refuses a font or style that is not installed.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ANSIONLY | CF_FORCEFONTEXIST;
    if (!ChooseFont(&cf))
        return false;
    f.face = lf.lfFaceName;
    // The reverse of the conversion above; rounding brings 8 points back: 11 * 72 / 96 = 8.25, so
    // 8.
    f.size = MulDiv(-lf.lfHeight, 72, d.pixelsPerInch);
    f.weight = lf.lfWeight;
    f.charSet = lf.lfCharSet;
    ShowFont(d, which);
    return true;
}

void SaveFontPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageFont] || !d.fontChanged)
        return;
    const std::string section = Section();
    const char* s = section.c_str();
    for (int i = 0; i < 2; ++i) {
        const TDLGCONFIGALL::FontChoice& f = d.fonts[static_cast<size_t>(i)];
        // A size of zero or an empty face leaves the stored key untouched.
        if (f.size != 0)
            WriteKeyNumber(s, kKeys[i].size, f.size);
        if (!f.face.empty())
            WriteKeyText(s, kKeys[i].name, f.face);
        if (f.charSet != 0)
            WriteKeyNumber(s, kKeys[i].charSet, f.charSet);
        else
            DeleteKey(s, kKeys[i].charSet);
    }
    WriteKeyNumber(s, kKeys[0].weight, d.fonts[0].weight);
    WriteKeyNumber(s, kKeys[1].weight, d.fonts[1].weight);
    // The dialog font's keys hold only what differs from the default.
    const TDLGCONFIGALL::FontChoice& g = d.fonts[2];
    // Compared in lower case, so that "MS SANS SERIF" counts as the default face too.
    std::string lower = g.face;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "ms sans serif")
        DeleteKey(s, kKeys[2].name);
    else
        WriteKeyText(s, kKeys[2].name, g.face);
    // The defaults tested here and below must match those in LoadFontPage, since a deleted key is
    // read back as that default.
    if (g.size == 8 || g.size == 0)
        DeleteKey(s, kKeys[2].size);
    else
        WriteKeyNumber(s, kKeys[2].size, g.size);
    if (g.charSet > 1)
        WriteKeyNumber(s, kKeys[2].charSet, g.charSet);
    else
        DeleteKey(s, kKeys[2].charSet);
    if (g.weight == 400)
        DeleteKey(s, kKeys[2].weight);
    else
        WriteKeyNumber(s, kKeys[2].weight, g.weight);
    const std::string icon = d.idiconsize->Text();
    if (!icon.empty())
        WriteKeyText(s, "Iconsize", icon);
    // Sent after the keys are written, so that they are already in the file when the message is
    // handled.
    if (MainFormHandle() != 0)
        SendMessage(MainFormHandle(), WM_FONTSCHANGED, 0, 0);
    if (d.dialogFontChanged) {
        TranslateForm(&d, d.Translate1);
        // The translation gives every label the dialog font; the samples keep their own.
        for (int i = 0; i < 3; ++i)
            ShowFont(d, i);
    }
    d.fontChanged = false;
    d.dialogFontChanged = false;
}
