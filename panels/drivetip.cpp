/*
 * Builds and paints the small window beside an open drive list, with one row of text for each
 * drive. ShowDriveTip creates the form, has FormCreate collect the texts and FormShow size the
 * window from them, and then shows it. Collecting the texts processes pending messages, so the
 * list can close midway; the result is then marked as aborted and the form is discarded unseen.
 * The current form is held in Tip, and opening a new one first hides the old.
 */
#include "panels/drivetip.h"

#include <algorithm>
#include <cctype>

#include "foundation/fileio.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "panels/fileopservices.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/wnet.h"

namespace {

TDriveTip* Tip = nullptr;
bool Showing = false;

void ResetDriveTip()
{
    delete Tip;
    Tip = nullptr;
    Showing = false;
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetDriveTip);

}  // namespace

// The first test that matches decides: removable drive, CD-ROM, network connection, volume label.
// A single blank means there is nothing to tell, yet it still takes a row in the tip.
std::string DriveTipProbe(char letter)
{
    const int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (drive < 0 || drive > 25)
        return " ";
    if (FsDriveType(drive) == 2) {
        const int floppy = FsFloppyType(static_cast<char>('A' + drive));
        if (floppy == 1 && FloppyCaption525 != nullptr)
            return FloppyCaption525;
        if (floppy == 2 && FloppyCaption35 != nullptr)
            return FloppyCaption35;
        return LangStr(24);
    }
    if (IsCdRomByMscdex(static_cast<char>('A' + drive)))
        return "CD-ROM";
    const char local[3] = {static_cast<char>('A' + drive), ':', 0};
    char remote[260] = {};
    UINT size = sizeof remote;
    const UINT answer = WNetGetConnection(local, remote, &size);
    if (answer == WN_SUCCESS)
        return remote;
    if (answer == WN_CONNECTION_CLOSED)
        return std::string("(X) ") + remote;
    // These two answers end the search; other failures, such as a local drive that has no
    // connection, go on to the volume label.
    if (answer == WN_NET_ERROR || answer == WN_BAD_VALUE)
        return " ";
    char label[64] = {};
    if (FsGetDriveLabel(static_cast<char>('A' + drive), label, sizeof label) && label[0] != 0)
        return label;
    return " ";
}

TDriveTipTexts BuildDriveTipTexts(const std::vector<std::string>& entries, const std::function<bool()>& stillOpen)
{
    TDriveTipTexts t;
    for (const std::string& entry : entries) {
        ProcessPendingMessages();
        if (stillOpen && !stillOpen()) {
            t.aborted = true;
            break;
        }
        if (entry.size() < 3)
            continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[2])));
        std::string text;
        if (c == '\\') {
            t.network = true;
            continue;
        }
        if (c >= '0' && c <= '9')
            text = ConnectionServices().slotDisplayName ? ConnectionServices().slotDisplayName(c - '0') : std::string();
        else if (c >= 'A' && c <= 'Z')
            text = DriveTipProbe(c);
        else
            continue;
        const std::string hint = ReadDriveHint(c);
        if (!hint.empty())
            text = hint;
        // FormPaint gives a row to each text that is set, so a blank keeps the later rows level
        // with the list.
        if (text.empty())
            text = " ";
        // c is a digit or a capital letter here, which keeps the index inside the array: '0' gives
        // 0 and 'Z' gives 42.
        t.At(c) = text;
    }
    return t;
}

int DriveTipWidth(const TDriveTipTexts& texts, const TCanvas& canvas)
{
    int widest = -1;
    for (const auto& t : texts.text)
        if (t && *t != " ")
            widest = std::max(widest, canvas.TextWidth(*t));
    if (texts.network)
        widest = std::max(widest, canvas.TextWidth(LangStr(1151)));
    return widest < 0 ? 0 : widest + 8;
}

TDriveTip::TDriveTip(TComponent* owner) : TForm(owner)
{
    SetCaption("DriveTip");
    SetBorderStyle(TFormBorderStyle::bsNone);
    // A tip sizes itself to its entries.
    LayoutFollowsFont = false;
    OnPaint = [this](TObject*) { FormPaint(); };
    FinishCreate();
}

// Needs DriveList and ItemHeight, so ShowDriveTip calls it after setting both. Five entries of 16
// give a height of 83.
void TDriveTip::FormCreate()
{
    const int count = DriveList != nullptr ? DriveList->ItemCount() : 0;
    WindowHeight = count * ItemHeight + 3;
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(DriveList->Item(i));
    TComboBox* list = DriveList;
    Texts = BuildDriveTipTexts(entries, [list] { return list != nullptr && list->DroppedDown(); });
}

void TDriveTip::FormShow()
{
    SetColor(BackColor);
    Canvas().Font = TipFont;
    SetClientWidth(DriveTipWidth(Texts, Canvas()));
    SetClientHeight(WindowHeight);
}

void TDriveTip::FormPaint()
{
    TCanvas& c = Canvas();
    c.Font = TipFont;
    c.Font.Color = TextColor;
    c.Brush.Style = TBrushStyle::bsClear;
    int y = 0;
    auto row = [&](char ch) {
        const auto& t = Texts.At(ch);
        if (t) {
            c.TextOut(3, y - 1, *t);
            y += ItemHeight;
        }
    };
    // Letters are drawn before digits, although '0' sorts first, because FillDriveCombo lists the
    // drives before the connection slots.
    for (char ch = 'A'; ch <= 'Z'; ++ch)
        row(ch);
    for (char ch = '0'; ch <= '9'; ++ch)
        row(ch);
    if (Texts.network)
        c.TextOut(3, y - 1, LangStr(1151));
}

void ShowDriveTip(TForm* owner, TComboBox* driveList, const TFont& font, TColor textColor, TColor backColor)
{
    // A message processed while the texts are built may ask for the tip again; that inner call
    // returns here.
    if (Showing)
        return;
    Showing = true;
    HideDriveTip();
    auto* tip = new TDriveTip(owner);
    Tip = tip;
    tip->DriveList = driveList;
    tip->TipFont = font;
    tip->ItemHeight = std::max(1, driveList != nullptr ? driveList->Height() - 6 : 16);
    tip->FormCreate();
    if (tip->Texts.aborted) {
        HideDriveTip();
    } else {
        RECT r {};
        if (driveList != nullptr)
            GetWindowRect(driveList->Handle(), &r);
        tip->TextColor = textColor;
        tip->BackColor = backColor;
        // The corner is the list's lower right; the size stays 0 until FormShow measures the
        // texts.
        tip->SetBounds(r.right, r.bottom, 0, 0);
        tip->FormShow();
        tip->SetEnabled(false);
        tip->Show();
    }
    Showing = false;
}

void HideDriveTip()
{
    if (Tip == nullptr)
        return;
    TDriveTip* tip = Tip;
    // Cleared before the form is hidden, so a nested call finds no tip and cannot release it
    // twice.
    Tip = nullptr;
    tip->Hide();
    tip->Release();
}

