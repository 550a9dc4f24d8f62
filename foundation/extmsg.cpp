// The choice box.
#include "foundation/extmsg.h"

#include <algorithm>

#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "platform/win16/codepage.h"

// ---- file-local helpers ----

namespace {

// Starts with one empty line, so back() is valid from the first character and an empty text still
// counts as one line. ComputeLayout takes both the width and the height of the text from these
// lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    // Every CR and every LF ends a line, so CR LF leaves an empty line between them.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r' || c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

}  // namespace

// ---- TExtMsgForm ----

TExtMsgForm::TExtMsgForm(TComponent* owner) : tTovinForm(owner)
{
    // The sizes and places set here are provisional: ExtMessageBox replaces them with those of
    // ComputeLayout before the box is shown.
    SetClientWidth(427);
    SetClientHeight(135);
    SetCaption("ExtMsgForm");
    TFont bold;
    bold.Style = fsBold;
    SetFont(bold);
    // Lets the form see a key before the focused button does, which FormKeyDown needs to handle
    // Esc and Enter.
    KeyPreview = true;
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnShow = [this](TObject* s) { FormShow(s); };
    TextField = new TLabel(this);
    TextField->Name = "TextField";
    TextField->SetParent(this);
    TextField->SetBounds(4, 4, 417, 69);
    TextField->SetAlignment(TAlignment::taCenter);
    TextField->ShowAccelChar = false;
    TFont plain;
    TextField->SetFont(plain);
    // The index ties three things together: the name B1 to B8, from which ButtonExit reads the
    // position back, the answer 101 to 108, and the place in the captions list. Renaming the
    // buttons would break the arrow keys.
    for (int i = 0; i < 8; ++i) {
        TButton* b = new TButton(this);
        b->Name = "B" + std::to_string(i + 1);
        b->SetParent(this);
        const int row = i / 4;
        b->SetBounds(5 + (i % 4) * 100, row == 0 ? 80 : (i >= 6 ? 109 : 108), 90, 23);
        TFont f;
        f.Color = clBlack;
        b->SetFont(f);
        b->ModalResult = 101 + i;
        b->OnExit = [this](TObject* s) { ButtonExit(s); };
        B[i] = b;
    }
    B[0]->SetDefault(true);
    Translate1 = new TTranslate(this);
    Translate1->Tag = 4000;
    FinishCreate();
}

void TExtMsgForm::FormShow(TObject*)
{
    B[0]->SetFocus();
    BringToFront();
    // Posted rather than sent, so WndProc raises the box once more when the message loop gets to
    // it, after this handler has returned.
    PostMessage(Handle(), WM_EXTMSGACTIVATE, 0, 0);
}

void TExtMsgForm::WndProc(TMessage& m)
{
    if (m.Msg == WM_EXTMSGACTIVATE) {
        BringToFront();
        return;
    }
    if (m.Msg == WM_EXTMSGIDENTIFY) {
        m.Result = ExtMsgFormIdentification;
        return;
    }
    tTovinForm::WndProc(m);
}

// Esc cancels; Enter chooses the focused button, not always the first.
void TExtMsgForm::FormKeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == VK_ESCAPE) {
        ModalResult = mrCancel;
        key = 0;
    } else if (key == VK_RETURN) {
        // Setting key to 0 marks it as handled. With no button focused, the key is passed on
        // unchanged.
        for (TButton* b : B)
            if (b->Focused()) {
                ModalResult = b->ModalResult;
                key = 0;
            }
    }
}

// Up and Down move the focus between the rows.
void TExtMsgForm::ButtonExit(TObject* sender)
{
    // Runs when a button loses the focus and asks for the arrow key's state, since the event
    // itself doesn't tell what moved the focus. With rows of 3 and 2 buttons, Down on B2 (n = 1)
    // gives target 4, which is B5. A target that is hidden or out of range leaves the focus where
    // it was going.
    auto* b = dynamic_cast<TButton*>(sender);
    if (b == nullptr || b->Name.size() < 2)
        return;
    const int n = b->Name[1] - '1';
    int target = -1;
    if (GetKeyState(VK_DOWN) < 0 && n < Row1Count + Row2Count)
        target = n + Row1Count;
    else if (GetKeyState(VK_UP) < 0 && n >= Row1Count)
        target = n - Row1Count;
    if (target >= 0 && target < 8 && B[target]->Visible())
        B[target]->SetFocus();
}

// ---- the layout ----

namespace extmsg {

// Works out the box without showing it; the form serves just to supply the label's font for
// measuring. The steps build on each other: captions give the button width, the first row gives
// the box width, and long text or a long caption can then widen it.
Layout ComputeLayout(TExtMsgForm& form, const std::string& text, const std::string& buttonList,
                     const std::string& caption)
{
    Layout l;
    std::string list = kvwin::CutUtf8(buttonList, 255);
    const size_t tab1 = list.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? std::string::npos : list.find('\t', tab1 + 1);
    // The tabs become plain separators, but their positions are kept to tell the rows apart.
    // "Yes;No", a tab and "All;None" has its tab at 6: the pieces ending at 3 and 6 count for row
    // one, those ending at 10 and 15 for row two.
    if (tab1 != std::string::npos) list[tab1] = ';';
    if (tab2 != std::string::npos) list[tab2] = ';';
    TCanvas measure;
    measure.Font = form.TextField->Font();
    int w = 0;
    size_t start = 0;
    while (start <= list.size() && l.captions.size() < 8) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        // An empty piece at the very end adds no button, so a trailing ";" is harmless; an empty
        // piece between two separators does get one.
        if (end == start && end == list.size())
            break;
        l.captions.push_back(list.substr(start, end - start));
        w = std::max(w, measure.TextWidth(l.captions.back()) + 8);
        if (tab2 != std::string::npos && end > tab2) ++l.n3;
        else if (tab1 != std::string::npos && end > tab1) ++l.n2;
        else ++l.n1;
        start = end + 1;
    }
    l.gap = l.n1 > 2 ? 4 : 10;
    l.margin = l.n1 > 2 ? 10 : 30;
    int boxWidth = (l.n1 - 1) * l.gap + l.n1 * w + 2 * l.margin;
    const int h = measure.TextHeight(kvwin::CutUtf8(text, 3));
    const std::vector<std::string> lines = SplitLines(text);
    int lineCount = std::max<int>(1, static_cast<int>(lines.size()));
    int t = boxWidth;
    // The label draws a line a few pixels wider than its advance (the last glyph's overhang): those
    // pixels are added, so that no line loses its end.
    constexpr int kOverhang = 4;
    for (const std::string& line : lines)
        t = std::max(t, measure.TextWidth(line) + 8 + kOverhang);
    if (boxWidth < t) {
        // The missing width is shared among the first row's buttons. With two buttons of 60, gap
        // 10 and margin 30 the box is 190 wide; a text needing 252 adds 31 to each button. The
        // check on n1 avoids a division by zero when the button list is empty.
        if (l.n1 > 0)
            w += (t - boxWidth) / l.n1;
        boxWidth = t;
        lineCount = std::max(lineCount, 2);
    }
    // The desktop's title bar shows the caption whole beside its icon and buttons: the box is as
    // wide as a message box with that caption, its rows of buttons centred in the room.
    const int titled = kvwin::MessageBoxCaptionWidth(caption);
    if (titled > boxWidth) {
        l.margin += (titled - boxWidth) / 2;
        boxWidth = titled;
    }
    const int b = 23;
    l.buttonWidth = w;
    l.clientWidth = boxWidth;
    // One line more than the text has, 23 for each row of buttons, and 20 for the spaces. Two
    // lines of height 16 and one row give 48 + 23 + 20 = 91. ExtMessageBox reverses this sum to
    // size the label, so both must change together.
    l.clientHeight = (lineCount + 1) * h + (1 + (l.n2 > 0) + (l.n3 > 0)) * b + 20;
    const int total = l.n1 + l.n2 + l.n3;
    for (int k = 1; k <= total; ++k) {
        int left = l.margin + (k - 1) * (w + l.gap);
        int top = l.clientHeight - b - 5;
        if (k > l.n1 + l.n2) {
            left -= (l.n1 + l.n2) * (w + l.gap);
        } else if (k > l.n1) {
            // Moves the second row back to the margin, then right by half the difference in button
            // counts, in whole columns. With 4 and 2 buttons, the fifth button lands one column
            // in, under the second.
            left -= (l.n1 - (l.n1 - l.n2) / 2) * (w + l.gap);
            if (l.n3 > 0)
                top -= b + 5;
        } else if (l.n2 > 0) {
            top -= (1 + (l.n3 > 0)) * (b + 5);
        }
        l.buttons.push_back(Bounds(left, top, w, b));
    }
    return l;
}

}  // namespace extmsg

// ---- public functions ----

WORD ExtMessageBox(HWND owner, const char* text, const char* caption, const char* buttons,
                   DWORD flags, DWORD helpContext)
{
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    RECT orect{};
    // An owner that is hidden, minimised or beyond the right or bottom screen edge is replaced by
    // the desktop window. orect still holds the first owner's rectangle, which the placement below
    // uses for the left edge.
    if (owner != 0 && GetWindowRect(owner, &orect) &&
        (!IsWindowVisible(owner) || IsIconic(owner) || orect.top > sh || orect.left > sw))
        owner = GetDesktopWindow();
    TExtMsgForm form(nullptr);
    form.HelpContext = static_cast<LONG>(helpContext);
    const std::string body = text ? text : "";
    const std::string title = kvwin::CutUtf8(caption ? caption : "", 255);
    const extmsg::Layout l = extmsg::ComputeLayout(form, body, buttons ? buttons : "", title);
    form.SetClientWidth(l.clientWidth);
    form.SetClientHeight(l.clientHeight);
    const bool centre = owner == Application->MainHandle() || (flags & EXTMSG_CENTERSCREEN) != 0;
    int left, top;
    if (centre) {
        left = (sw - form.Width()) / 2;
        top = (sh - form.Height()) / 2;
    } else {
        // Centres the box on the owner's middle and keeps it on the screen. The inner max keeps
        // the upper bound from falling below 0 when the box is larger than the screen, as
        // std::clamp requires ordered bounds.
        left = std::clamp(static_cast<int>((orect.left + orect.right) / 2 - l.clientWidth / 2), 0, std::max(0, sw - form.Width()));
        top = std::clamp(static_cast<int>(orect.bottom - 30), 0, std::max(0, sh - form.Height()));
        if (owner == GetDesktopWindow())
            top = sh / 2;
    }
    // Starting at half the screen height, a tall box could reach past the bottom edge, so it is
    // pulled up.
    if (top + form.Height() > sh)
        top = sh - form.Height();
    form.SetBounds(left, top, form.Width(), form.Height());
    form.SetCaption(title);
    // What remains of the height after the buttons and spaces: 91 - 20 - 23 = 48 in the case of
    // two 16-pixel lines.
    const int lineHeight = l.clientHeight - 20 - (1 + (l.n2 > 0) + (l.n3 > 0)) * 23;
    form.TextField->SetBounds(4, 4, l.clientWidth - 8, lineHeight);
    form.TextField->SetAlignment((flags & EXTMSG_LEFTALIGN) ? TAlignment::taLeftJustify : TAlignment::taCenter);
    // ComputeLayout measured unwrapped lines, so wrapping here would make the text taller than the
    // room reserved for it.
    form.TextField->SetWordWrap(false);
    // The whole text, as the layout measured it: cut to a short string's 255 characters, a question
    // with two long paths and their details would lose its last lines.
    form.TextField->SetCaption(body);
    for (int k = 0; k < 8; ++k) {
        TButton* b = form.B[k];
        if (k < static_cast<int>(l.captions.size())) {
            const TRect& r = l.buttons[static_cast<size_t>(k)];
            b->SetCaption(l.captions[static_cast<size_t>(k)]);
            b->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
            b->Show();
        } else {
            b->Hide();
        }
    }
    // ButtonExit steps between rows by these counts, so they must be set before the modal loop
    // starts; until then they are 0.
    form.Row1Count = static_cast<WORD>(l.n1);
    form.Row2Count = static_cast<WORD>(l.n2);
    return ShowModalFor(owner, &form);
}

WORD ExtMessageBoxNoHelp(HWND owner, const char* text, const char* caption, const char* buttons,
                         DWORD flags)
{
    return ExtMessageBox(owner, text, caption, buttons, flags, 0);
}
