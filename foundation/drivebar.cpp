// The drive button bar: building the buttons, their layout in rows, hints, clicks and painting.
#include "foundation/drivebar.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/wnet.h"
#include "platform/win16/codepage.h"

// ---- constants ----

namespace {

constexpr int kButtonTop = 3;
constexpr int kMinButtonHeight = 20;
constexpr int kGlyphEdge = 16;       // one glyph image is 16 pixels wide
// In the VCL, speed buttons that share a non-zero group release each other, so one drive at a time
// is shown as active. The root and up buttons are given no group.
constexpr int kButtonGroup = 2;
// A starting width; ArrangeButtons later fits the panel into what is left of its row.
constexpr int kInfoPanelWidth = 1000;
// The buffers that use this limit are one byte larger, 260, to hold the terminator.
constexpr int kMaxHintText = 259;
constexpr WORD kTextRemovableDisk = 24;
constexpr BYTE kTipsDriveBar = 2;

// ---- file-local helpers ----

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The kind of a drive letter as 16-bit Windows reports it: the file-system layer also answers
// 5 (CD-ROM), which 16-bit Windows shows as a remote drive behind MSCDEX, 6 (RAM disk), which it
// shows as fixed, and 1 (no root folder), which is no drive.
LONG DriveKindOf(char letter)
{
    // The file-system layer counts drives from zero, so 'C' becomes 2. The letter must be an
    // upper-case A to Z; a digit would give a negative index.
    switch (FsDriveType(letter - 'A')) {
    case 2: return DriveKindRemovable;
    case 3:
    case 6: return DriveKindFixed;
    case 4:
    case 5: return DriveKindRemote;
    // Zero stands for "no drive" here, and both BuildNeeded and BuildButtons rely on it to leave
    // the slot empty.
    default: return 0;
    }
}

// The picture and the hint of a button of that kind (the hint may be empty).
struct DrivePicture {
    // The name must match one that RegisterDriveBitmaps registers, or the button stays without a
    // glyph.
    const char* bitmap;
    std::string hint;
};

// The letter matters for removable and remote drives only, where it tells floppy sizes apart and
// finds CD-ROMs. DriveKindConnection has no case of its own and ends in the default, the globe.
DrivePicture PictureOf(LONG kind, char letter)
{
    switch (kind) {
    case DriveKindRemovable:
        switch (FsFloppyType(letter)) {
        case 1: return {"disk525", FloppyCaption525};
        case 2: return {"disk35", FloppyCaption35};
        default: return {"diskremove", LangStr(kTextRemovableDisk)};
        }
    case DriveKindFixed: return {"diskhdd", ""};
    case DriveKindRemote:
        if (IsCdRomByMscdex(letter))
            return {"diskcdrom", "CD-ROM"};
        return {"disknet", ""};
    default: return {"diskftp", ""};
    }
}

// The bitmap resource as a button's glyph; a picture that cannot be loaded leaves none.
void LoadGlyph(TSpeedButton* b, const char* name)
{
    const HBITMAP bitmap = LoadBitmap(kvgdi::ProgramInstance, name);
    if (bitmap == 0)
        return;
    BITMAP info;
    GetObject(bitmap, sizeof info, &info);
    b->SetGlyph(kvgdi::BitmapPixmap(bitmap));
    // The bitmap may hold several 16-pixel images side by side: a width of 32 gives 2 glyphs, a
    // width of 16 gives 1.
    b->NumGlyphs = info.bmWidth / kGlyphEdge;
    // LoadBitmap leaves the handle to the caller, so it is deleted once the pixmap and the width
    // have been taken from it.
    DeleteObject(bitmap);
}

// The hint of a network drive: its connection, a blank when the network cannot answer, else its
// volume label (a blank without one).
std::string NetworkHint(char letter)
{
    // WNetGetConnection wants the local device name with its colon and a terminator, such as "F:".
    const char local[3] = {letter, ':', '\0'};
    char remote[kMaxHintText + 1] = {};
    // Goes in as the capacity of the buffer, terminator included; the call may change it.
    UINT size = sizeof remote;
    const UINT result = WNetGetConnection(local, remote, &size);
    // A remembered connection that is closed at the moment still has a remote name, so it is shown
    // as well.
    if (result == WN_SUCCESS || result == WN_CONNECTION_CLOSED)
        return remote;
    if (result == WN_NET_ERROR || result == WN_BAD_VALUE)
        return " ";
    char label[kMaxHintText + 1] = {};
    if (!FsGetDriveLabel(letter, label, sizeof label) || label[0] == '\0')
        return " ";
    return label;
}

// Takes an upper-case letter or a digit. The letter test comes first so that DriveKindOf is not
// asked about a digit. Whatever is neither removable, CD-ROM nor connection ends in NetworkHint,
// so a fixed disk without a network connection gets its volume label.
std::string BuiltHint(char letter)
{
    if (IsLetter(letter) && DriveKindOf(letter) == DriveKindRemovable)
        return PictureOf(DriveKindRemovable, letter).hint;
    if (IsCdRomByMscdex(letter))
        return "CD-ROM";
    if (IsDigit(letter))
        return kvwin::CutUtf8(
            ConnectionServices().slotDisplayName ? ConnectionServices().slotDisplayName(letter - '0') : std::string(),
            kMaxHintText);
    return NetworkHint(letter);
}

// ---- the drive pictures ----

// An empty picture: every pixel transparent.
QImage NewPicture()
{
    QImage image(kGlyphEdge, kGlyphEdge, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Qt's outline with a one-pixel pen reaches one pixel beyond the given width and height, hence the
// minus one. A box at x 1 with w 14 covers columns 1 to 14.
void Box(QPainter& p, int x, int y, int w, int h, QColor fill, QColor edge = Qt::black)
{
    p.setPen(edge);
    p.setBrush(fill);
    p.drawRect(x, y, w - 1, h - 1);
}

// A hard disk: a grey case with a light top edge and a green lamp.
void DrawHardDisk(QPainter& p, int y)
{
    // The case is six rows high starting at y, so the lines at y + 1, y + 3 and y + 4 stay inside
    // its border.
    Box(p, 1, y, 14, 6, QColor(192, 192, 192));
    p.setPen(Qt::white);
    p.drawLine(2, y + 1, 13, y + 1);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(2, y + 4, 13, y + 4);
    p.setPen(QColor(0, 200, 0));
    p.drawLine(11, y + 3, 12, y + 3);
}

QImage PictureHardDisk()
{
    QImage image = NewPicture();
    QPainter p(&image);
    // Six rows starting at row 5 leave five empty rows above and five below in the 16-pixel
    // picture.
    DrawHardDisk(p, 5);
    return image;
}

QImage PictureFloppy35()
{
    QImage image = NewPicture();
    QPainter p(&image);
    Box(p, 2, 1, 12, 14, QColor(0, 0, 128));
    // The shapes are painted from back to front: the metal shutter over the body, its slot over
    // the shutter, then the label.
    Box(p, 5, 1, 6, 5, QColor(192, 192, 192));
    p.fillRect(8, 2, 2, 3, QColor(0, 0, 128));
    Box(p, 4, 8, 8, 6, Qt::white, QColor(0, 0, 128));
    return image;
}

QImage PictureFloppy525()
{
    QImage image = NewPicture();
    QPainter p(&image);
    Box(p, 1, 1, 14, 14, QColor(40, 40, 40));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawEllipse(5, 5, 5, 5);
    p.fillRect(7, 7, 2, 2, QColor(40, 40, 40));
    p.fillRect(7, 11, 2, 4, Qt::white);
    p.fillRect(3, 3, 2, 1, Qt::white);
    return image;
}

// A removable drive: a plug-in stick with its connector.
QImage PictureRemovable()
{
    QImage image = NewPicture();
    QPainter p(&image);
    Box(p, 1, 5, 10, 7, QColor(128, 128, 128));
    Box(p, 10, 6, 5, 5, QColor(192, 192, 192));
    p.fillRect(12, 7, 2, 1, Qt::black);
    p.fillRect(12, 9, 2, 1, Qt::black);
    p.setPen(QColor(255, 255, 0));
    p.drawLine(3, 8, 7, 8);
    return image;
}

QImage PictureCdRom()
{
    QImage image = NewPicture();
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(210, 210, 230));
    p.drawEllipse(1, 1, 13, 13);
    p.setPen(QColor(120, 160, 255));
    // Qt counts arc angles in sixteenths of a degree: this highlight starts at 30 degrees and
    // sweeps 90 degrees counter-clockwise.
    p.drawArc(3, 3, 9, 9, 30 * 16, 90 * 16);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::white);
    p.drawEllipse(6, 6, 3, 3);
    return image;
}

// A network drive: a hard disk on a cable.
QImage PictureNetwork()
{
    QImage image = NewPicture();
    QPainter p(&image);
    DrawHardDisk(p, 2);
    p.setPen(Qt::black);
    // The disk drawn at row 2 ends at row 7, so the cable starts directly below it.
    p.drawLine(7, 8, 7, 13);
    p.drawLine(1, 13, 14, 13);
    return image;
}

// A connection: a globe.
QImage PictureConnection()
{
    QImage image = NewPicture();
    QPainter p(&image);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(0, 160, 200));
    p.drawEllipse(1, 1, 13, 13);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(5, 1, 5, 13);
    p.drawLine(1, 7, 14, 7);
    p.setPen(QColor(0, 140, 0));
    p.drawLine(3, 4, 5, 4);
    p.drawLine(9, 10, 12, 10);
    return image;
}

// The connection slots in use, from the main-form port (none without the connections).
WORD OpenSlots() { return ConnectionServices().openSlotMask ? ConnectionServices().openSlotMask() : WORD(0); }

}  // namespace

// ---- pictures ----


void RegisterDriveBitmaps()
{
    // The pictures belong to the whole program, so a second bar finds the flag set and registers
    // nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    kvgdi::RegisterBitmapResource("disk525", PictureFloppy525());
    kvgdi::RegisterBitmapResource("disk35", PictureFloppy35());
    kvgdi::RegisterBitmapResource("diskremove", PictureRemovable());
    kvgdi::RegisterBitmapResource("diskhdd", PictureHardDisk());
    kvgdi::RegisterBitmapResource("diskcdrom", PictureCdRom());
    kvgdi::RegisterBitmapResource("disknet", PictureNetwork());
    kvgdi::RegisterBitmapResource("diskftp", PictureConnection());
}

// ---- TDrivePanel: life and building ----

TDrivePanel::TDrivePanel(TComponent* owner) : TCustomPanel(owner)
{
    // Has to come before the first BuildButtons, because LoadGlyph looks the pictures up by name.
    RegisterDriveBitmaps();
    BevelOuter = TPanelBevel::bvNone;
    SetWidth(1000);
}

TDrivePanel::~TDrivePanel()
{
    // Destroying the reaper fires its destroyed signal, which already frees the retired buttons;
    // with none pending this deletes a null pointer. The direct call after it covers buttons still
    // on the list. Both must run while the members they use still exist.
    delete reaper_.data();
    FreeRetiredButtons();
    for (TMySpeedButton*& b : DriveButtons) {
        delete b;
        b = nullptr;
    }
}

// Compares the buttons as last built with the present drives and connections. Only presence
// counts: a drive that stays but changes its kind, or a newly configured hint, needs force to show
// up.
bool TDrivePanel::BuildNeeded(bool showRootUp, bool force) const
{
    if (force)
        return true;
    for (int i = 0; i < FirstConnectionSlot; ++i) {
        const char letter = DriveLetters[i];
        if (!IsDriveAllowed(letter))
            continue;
        const bool present = DriveKindOf(letter) != 0;
        if (present != (DriveButtons[i] != nullptr))
            return true;
    }
    const WORD mask = OpenSlots();
    // Bit d of the mask stands for connection slot d. A mask of 5, binary 101, means that slots 0
    // and 2 are open, so buttons 26 and 28 are expected and the other eight are not.
    for (int d = 0; d < 10; ++d)
        if (((mask >> d) & 1) != (DriveButtons[FirstConnectionSlot + d] != nullptr ? 1 : 0))
            return true;
    return showRootUp != ShowRootUp;
}

// Fills an empty slot: BuildButtons must have retired the old button first, because the pointer is
// simply overwritten at the end. The kind must not be zero.
void TDrivePanel::MakeDriveButton(int slot, LONG kind, int height, int left, bool down)
{
    const char letter = DriveLetters[slot];
    auto* b = new TMySpeedButton(this);
    b->SetParent(this);
    b->SetFlatButton(flatButtons_);
    // Lets the group have no button down at all, as when the panel's place belongs to none of the
    // drives shown.
    b->AllowAllUp = true;
    // The caption is also what the event handlers report, so a click on drive C passes "c", while
    // GetActiveDrive gives the upper-case letter of the slot.
    b->SetCaption(std::string(1, AsciiLowerChar(letter)));
    // The extra 16 pixels make room for the glyph beside the letter: a height of 20 gives a width
    // of 36.
    b->SetBounds(left, kButtonTop, height + 16, height);
    b->Margin = 1;
    b->Spacing = letter == 'W' ? 1 : 3;
    b->Layout = TButtonLayout::blGlyphLeft;
    b->GroupIndex = kButtonGroup;
    // Must follow GroupIndex, since a VCL speed button without a group cannot be held down.
    b->SetDown(down);
    // The handlers capture this bar, so no button may outlive it; the destructor therefore frees
    // the live drive buttons and the retired ones.
    b->OnClick = [this](TObject* sender) { DriveButtonClick(sender); };
    b->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        DriveButtonMouseDown(sender, button, shift, x, y);
    };
    b->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
        DriveButtonMouseMove(sender, shift, x, y);
    };
    b->Tag = kind;
    const DrivePicture picture = PictureOf(kind, letter);
    LoadGlyph(b, picture.bitmap);
    if (!picture.hint.empty()) {
        b->Hint = picture.hint;
        b->ShowHint = true;
    }
    // A configured hint replaces the built one. With neither, the hint is left for
    // DriveButtonMouseMove to work out, which spares network and label queries during the build.
    const std::string configured = ReadDriveHint(letter);
    if (!configured.empty()) {
        b->Hint = configured;
        b->ShowHint = true;
    }
    b->Show();
    DriveButtons[slot] = b;
}

// These buttons have no group, glyph, hint or right-click handler. They share the click handler,
// which tells them apart by the first character of the caption, a backslash or a dot.
TMySpeedButton* TDrivePanel::MakeRootUpButton(const char* caption, int left, int height)
{
    auto* b = new TMySpeedButton(this);
    b->SetParent(this);
    b->SetFlatButton(flatButtons_);
    b->SetCaption(caption);
    b->SetBounds(left, kButtonTop, height * 4 / 5, height);
    b->OnClick = [this](TObject* sender) { DriveButtonClick(sender); };
    return b;
}

// The root and up buttons after the drive buttons, then the info panel; the width they end at.
int TDrivePanel::MakeRootUpAndInfo(int height, const std::string& infoText)
{
    // Adds up the widths of the drive buttons, so it must run after the slots are filled. Three
    // buttons 36 wide give 114; root and up, 16 wide each, bring it to 150, where the info panel
    // starts.
    int s = 0;
    for (const TMySpeedButton* b : DriveButtons)
        if (b != nullptr)
            s += b->Width() + 2;
    if (!ShowRootUp)
        return s;
    RootButton = MakeRootUpButton("\\", s, height);
    UpButton = MakeRootUpButton("..", s + RootButton->Width() + 2, height);
    s += 2 * UpButton->Width() + 4;
    InfoPanel = new TPanel(this);
    InfoPanel->SetParent(this);
    InfoPanel->SetBounds(s, kButtonTop, kInfoPanelWidth, height);
    InfoPanel->BevelOuter = flatButtons_ ? TPanelBevel::bvNone : TPanelBevel::bvLowered;
    InfoPanel->Alignment = TAlignment::taLeftJustify;
    InfoPanel->SetCaption(infoText);
    InfoPanel->Show();
    return s + kInfoPanelWidth;
}

// Rebuilds the whole bar in a single row; ArrangeButtons has to follow for it to wrap. Old buttons
// are retired instead of deleted because the rebuild may run inside one of their clicks. The info
// panel has no handler attached here and is deleted at once, its text carried over.
void TDrivePanel::BuildButtons(bool showRootUp, bool force)
{
    if (!BuildNeeded(showRootUp, force))
        return;
    ShowRootUp = showRootUp;
    std::string infoText;
    if (InfoPanel != nullptr) {
        infoText = InfoPanel->Caption();
        delete InfoPanel;
        InfoPanel = nullptr;
    }
    // A VCL font height is negative when it counts the character height alone, hence the absolute
    // value. A height of -13 gives 18 and is raised to 20; -19 gives 24.
    int height = std::max(std::abs(Font().Height) + 5, kMinButtonHeight);
    const WORD mask = OpenSlots();
    int made = 0;
    for (int slot = 0; slot < DriveSlotCount; ++slot) {
        bool down = false;
        if (DriveButtons[slot] != nullptr) {
            // Read before RetireButton, which sets the slot's pointer to null.
            down = DriveButtons[slot]->Down();
            RetireButton(DriveButtons[slot]);
        }
        const char letter = DriveLetters[slot];
        LONG kind = 0;
        if (IsDigit(letter))
            kind = ((mask >> (letter - '0')) & 1) ? DriveKindConnection : 0;
        else if (IsDriveAllowed(letter))
            kind = DriveKindOf(letter);
        if (kind == 0)
            continue;
        // Places are counted by buttons made, not by slots, so missing letters leave no gap. At
        // height 20 the step is 38, and the third button starts at 76.
        MakeDriveButton(slot, kind, height, (height + 16 + 2) * made, down);
        ++made;
    }
    // Both pointers must be cleared before MakeRootUpAndInfo, which overwrites them, or leaves
    // them null when the root and up buttons are not wanted.
    RetireButton(RootButton);
    RetireButton(UpButton);
    const int width = MakeRootUpAndInfo(height, infoText);
    // Flat mode needs two more rows for the etched line that Paint draws along the bottom. The
    // buttons keep their own height.
    if (flatButtons_)
        height += 2;
    SetBounds(Left(), Top(), width, height + 5);
    if (Visible())
        Invalidate();
}

void TDrivePanel::RetireButton(TMySpeedButton*& button)
{
    if (button == nullptr)
        return;
    button->ForgetHover();
    button->Hide();
    button->GroupIndex = 0;   // no longer pushes the new buttons of its group up
    retired_.push_back(button);
    button = nullptr;
    // One reaper serves a whole batch: the first button retired creates it and the following ones
    // just join the list. The QPointer becomes null when the reaper is gone, so a later rebuild
    // makes a new one.
    if (reaper_ != nullptr)
        return;
    // deleteLater waits for the loop it was asked in: a dialog's nested loop opened by the click
    // does not free the button whose click is still running.
    reaper_ = new QObject;
    // With the bar's widget as context, Qt drops the connection when that widget is destroyed, so
    // the lambda is not run for a widget that is gone.
    QObject::connect(reaper_.data(), &QObject::destroyed, Widget(), [this] { FreeRetiredButtons(); });
    reaper_->deleteLater();
}

void TDrivePanel::FreeRetiredButtons()
{
    std::vector<TMySpeedButton*> buttons;
    // The list is emptied before any button is deleted, so a second call finds nothing to free
    // twice.
    buttons.swap(retired_);
    for (TMySpeedButton* b : buttons)
        delete b;
}

void TDrivePanel::ShowDrives(bool showRootUp)
{
    Show();
    BuildButtons(showRootUp, false);
}

// ---- layout ----

int TDrivePanel::ArrangeButtons(int width)
{
    // n counts the buttons of the current row, top is the row's y and right is where its last
    // button ends. With width 120 and buttons 36 by 20, three fit at 1, 39 and 77; a fourth would
    // need 152, so top moves from 3 to 25. A bar too narrow for two buttons still gets one per
    // row.
    int n = 0, top = kButtonTop, right = 0, bottom = 0;
    int rowBottom = 0;   // the bottom of the last row that holds buttons
    bool wrapped = false;
    int w = Width(), bh = Height();
    for (TMySpeedButton* b : DriveButtons) {
        if (b == nullptr)
            continue;
        const int left = (b->Width() + 2) * n + 1;
        if (b->Left() != left || b->Top() != top)
            b->SetBounds(left, top, b->Width(), b->Height());
        right = left + b->Width();
        w = b->Width();
        bh = b->Height();
        ++n;
        bottom = rowBottom = top + b->Height() + 2;
        wrapped = false;
        if ((b->Width() + 2) * (n + 1) > width) {
            top += b->Height() + 2;
            bottom = top + bh + 2;
            right = 0;
            n = 0;
            wrapped = true;
        }
    }
    if (RootButton == nullptr) {
        // A row opened by the last button holds nothing.
        if (wrapped)
            bottom = rowBottom;
    } else {
        // Root and up together count as one drive button. Continuing the example, root opens the
        // row at 25 and right becomes 1 + 16 + 16 + 2 = 35.
        const int left = (w + 2) * n + 1;
        RootButton->SetBounds(left, top, RootButton->Width(), RootButton->Height());
        if (UpButton != nullptr)
            UpButton->SetBounds(left + RootButton->Width() + 2, top, UpButton->Width(), UpButton->Height());
        right = left + RootButton->Width() + (UpButton != nullptr ? UpButton->Width() : 0) + 2;
        ++n;
        bottom = top + RootButton->Height() + 2;
        if ((w + 2) * (n + 1) > width) {
            top += RootButton->Height() + 2;
            bottom = top + bh + 2;
            right = 0;
        }
        // The info panel stays in the row only if six button steps are left. In the example 120 -
        // 35 = 85 is less than 228, so it moves to a row at 47 and the bar ends at 69.
        if (width - right < 6 * (w + 2)) {
            // The info panel gets a row of its own.
            top += bh + 2;
            bottom = top + bh + 2;
            right = 0;
        }
    }
    if (flatButtons_)
        bottom += 2;
    SetBounds(Left(), Top(), width, bottom);
    // Reads Width(), so the bar's own bounds have to be set first. The panel ends two pixels
    // before the right edge.
    if (InfoPanel != nullptr)
        InfoPanel->SetBounds(right + 3, top, Width() - right - 5, bh);
    return bottom;
}

// ---- properties ----

char TDrivePanel::GetActiveDrive() const
{
    for (int slot = 0; slot < DriveSlotCount; ++slot)
        if (DriveButtons[slot] != nullptr && DriveButtons[slot]->Down())
            return DriveLetters[slot];
    return '\0';
}

void TDrivePanel::SetActiveDrive(char letter)
{
    letter = AsciiUpperChar(letter);
    // strchr also finds the terminator, which would give index 36, one past the last button.
    if (letter == '\0')
        return;
    const char* at = std::strchr(DriveLetters, letter);
    if (at == nullptr)
        return;
    TMySpeedButton* b = DriveButtons[at - DriveLetters];
    // The group releases the button that was down before. A drive without a button changes
    // nothing, so the previous one stays down.
    if (b != nullptr)
        b->SetDown(true);
}

std::string TDrivePanel::GetInfoText() const
{
    if (InfoPanel == nullptr)
        return {};
    return kvwin::CutUtf8(InfoPanel->Caption(), 255);
}

void TDrivePanel::SetInfoText(const std::string& text)
{
    // Without an info panel the text is dropped, not kept for a later build.
    if (InfoPanel != nullptr)
        InfoPanel->SetCaption(text);
}

void TDrivePanel::SetFlatButtons(bool flat)
{
    if (flat != flatButtons_) {
        flatButtons_ = flat;
        for (TMySpeedButton* b : DriveButtons)
            if (b != nullptr)
                b->SetFlatButton(flat);
        for (TMySpeedButton* b : {RootButton, UpButton})
            if (b != nullptr)
                b->SetFlatButton(flat);
        if (InfoPanel != nullptr) {
            InfoPanel->BevelOuter = flat ? TPanelBevel::bvNone : TPanelBevel::bvLowered;
            InfoPanel->Invalidate();
        }
    }
    // Paint draws its grooves and bottom line in flat mode only. The two extra rows of height come
    // with the next BuildButtons or ArrangeButtons, not here.
    Invalidate();
}

char TDrivePanel::DriveAtPoint(int x, int y)
{
    for (int slot = 0; slot < FirstConnectionSlot; ++slot) {
        TMySpeedButton* b = DriveButtons[slot];
        // BoundsRect is relative to the bar, so the point must be in the bar's coordinates, not
        // the screen's.
        if (b != nullptr && PtInRect(b->BoundsRect(), TPoint{x, y})) {
            b->HotTrack();
            return DriveLetters[slot];
        }
    }
    return '\0';
}

void TDrivePanel::HideDriveHints()
{
    for (int slot = 0; slot < FirstConnectionSlot; ++slot)
        if (DriveButtons[slot] != nullptr)
            DriveButtons[slot]->ShowHint = false;
}

// ---- button events ----

void TDrivePanel::DriveButtonClick(TObject* sender)
{
    auto* b = dynamic_cast<TSpeedButton*>(sender);
    if (b == nullptr || b->Caption().empty())
        return;
    const char drive = b->Caption()[0];
    // Clicking the button that is already down would raise it, as the group allows all up. It is
    // set before the event, so that a rebuild inside the handler carries the down state to the new
    // button.
    b->SetDown(true);
    if (OnDriveClick)
        OnDriveClick(this, drive);
}

void TDrivePanel::DriveButtonMouseDown(TObject* sender, TMouseButton button, TShiftState, int, int)
{
    auto* b = dynamic_cast<TControl*>(sender);
    if (button != TMouseButton::mbRight || b == nullptr || b->Caption().empty())
        return;
    // The event's own coordinates are relative to the button, while the receiver wants a screen
    // position.
    POINT p{};
    GetCursorPos(&p);
    if (OnDriveRightClick)
        OnDriveRightClick(this, b->Caption()[0], p.x, p.y);
}

void TDrivePanel::DriveButtonMouseMove(TObject* sender, TShiftState, int, int)
{
    auto* b = dynamic_cast<TControl*>(sender);
    if (b == nullptr || b->Caption().empty())
        return;
    // Switching the hint off here also means that it is built anew once the option is set again.
    if ((Tips & kTipsDriveBar) == 0) {
        b->ShowHint = false;
        return;
    }
    // A hint already shown is kept, so the network and the disk are not asked on each mouse move.
    if (b->ShowHint)
        return;
    const char letter = AsciiUpperChar(b->Caption()[0]);
    std::string text = BuiltHint(letter);
    const std::string configured = ReadDriveHint(letter);
    if (!configured.empty())
        text = configured;
    b->Hint = text;
    b->ShowHint = true;
}

// ---- painting ----

void TDrivePanel::Paint()
{
    TCustomPanel::Paint();
    if (!flatButtons_)
        return;
    TCanvas& c = Canvas();
    c.Pen.Style = TPenStyle::psSolid;
    c.Pen.Width = 1;
    const int h = Height();
    // A groove: a shadow column with a highlight column on its right.
    auto groove = [&c](int x, int y0, int y1) {
        c.Pen.Color = clBtnShadow;
        c.MoveTo(x, y0);
        c.LineTo(x, y1);
        c.Pen.Color = clBtnHighlight;
        c.MoveTo(x + 1, y0);
        c.LineTo(x + 1, y1);
    };
    if (RootButton != nullptr) {
        const int y0 = RootButton->Top() < 5 ? 2 : RootButton->Top();
        // Stops above the two rows of the etched bottom line.
        const int y1 = h - 4;
        const int rootLeft = RootButton->Left();
        // A root button that opens a row sits at x 1 and has nothing on its left to be divided
        // from.
        if (rootLeft - 1 > 1)
            groove(rootLeft - 2, y0, y1);
        groove(rootLeft + RootButton->Width(), y0, y1);
        if (UpButton != nullptr)
            groove(UpButton->Left() + UpButton->Width(), y0, y1);
    }
    // The etched line along the bottom.
    c.Pen.Color = clBtnShadow;
    c.MoveTo(0, h - 2);
    c.LineTo(Width(), h - 2);
    c.Pen.Color = clBtnHighlight;
    c.MoveTo(0, h - 1);
    c.LineTo(Width(), h - 1);
}
