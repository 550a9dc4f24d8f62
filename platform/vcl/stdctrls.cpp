// The standard controls over their Qt widgets.
#include "platform/vcl/stdctrls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/vcl/bridge.h"
#include "platform/vcl/forms.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"

namespace {

// Wraps Qt widgets as the class library's standard controls and translates between Qt signals,
// Windows messages and the controls' events. Each constructor creates its widget and keeps a typed
// pointer to it; later calls read or change the widget through that pointer. User actions arrive
// as signals or overridden widget methods, and the handlers check Destroying() before they call
// the control's events. Messages enter through WndProc or DefaultHandler, and those not handled
// here go on to the base class. Edits and combo boxes share the dialog code and selection helpers,
// while the owner-drawn button paints by sending a message to its parent.
QString Q(const std::string& s) { return QString::fromStdString(s); }

Qt::Alignment QtAlign(TAlignment a)
{
    switch (a) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

}  // namespace

// A single '&' is dropped, a doubled one yields one '&', and one at the very end vanishes: "&Save
// && E&xit" becomes "Save & Exit".
std::string StripAccelChars(const std::string& caption)
{
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Finds the first '&' that marks a letter and gives that letter in upper case, or 0 when there is
// none. "R&&D &Print" skips the doubled pair and gives 'P'.
char32_t AccelCharOf(const std::string& caption)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // The rest is decoded from UTF-8 before its first character is taken, so a letter of
        // several bytes counts as one code point.
        const QList<uint> rest = QString::fromStdString(caption.substr(i + 1)).toUpper().toUcs4();
        return rest.isEmpty() ? 0 : static_cast<char32_t>(rest.front());
    }
    return 0;
}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TControl(owner, new vcl::Bridge<QLabel>())
{
    label_ = static_cast<QLabel*>(Widget());
    // Plain text keeps Qt from reading a caption that looks like markup as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// The control after the label among its parent's controls (in the order they were made, as the
// dialog template lists them) that takes the tab: the one the label names for the user.
TWinControl* TLabel::AccelTarget() const
{
    // An explicitly named control settles the matter: if it cannot take the focus the answer is
    // null, and the neighbours are not searched.
    if (FocusControl != nullptr)
        return FocusControl->CanFocus() ? FocusControl : nullptr;
    TWinControl* parent = Parent();
    if (parent == nullptr)
        return nullptr;
    // Controls before the label are passed over; the search starts once the loop has met the label
    // itself.
    bool after = false;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this) {
            after = true;
            continue;
        }
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!after || w == nullptr)
            continue;
        if (w->CanFocus() && w->TabStop)
            return w;
        // A container: its first control that takes the tab.
        if (TWinControl* inner = w->CanFocus() ? w->FindNextControl(nullptr, true, true, false) : nullptr)
            return inner;
    }
    return nullptr;
}

void TLabel::SetAlignment(TAlignment a)
{
    alignment_ = a;
    // Qt keeps horizontal and vertical alignment in one value, so the top alignment has to be
    // given again each time.
    label_->setAlignment(QtAlign(a) | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool v)
{
    wordWrap_ = v;
    label_->setWordWrap(v);
}

// A label draws its caption as DrawText does: CR LF, a lone CR and a lone LF each end a line (the
// program's texts break lines with "\r"); Qt breaks plain text at LF only.
std::string LabelLines(const std::string& caption)
{
    std::string out;
    out.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '\r') {
            // Each CR becomes one LF, and an LF right behind it is skipped so that the pair counts
            // once: "a\r\nb\rc" becomes "a\nb\nc".
            out += '\n';
            if (i + 1 < caption.size() && caption[i + 1] == '\n')
                ++i;
        } else {
            out += caption[i];
        }
    }
    return out;
}

void TLabel::CaptionChanged()
{
    label_->setText(Q(LabelLines(ShowAccelChar ? StripAccelChars(Caption()) : Caption())));
    if (AutoSize)
        label_->adjustSize();
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QLineEdit>())
{
    edit_ = static_cast<QLineEdit*>(Widget());
    SetColor(clWindow);
    // textChanged also fires when the program sets a different text, so OnChange reports SetText
    // as well as typing. The Destroying() check keeps handlers from running on a control that is
    // being torn down.
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] {
        if (OnChange && !Destroying())
            OnChange(this);
    });
}

std::string TEdit::Text() const
{
    return edit_->text().toStdString();
}

void TEdit::SetText(const std::string& text)
{
    edit_->setText(Q(text));
}

void TEdit::CaptionChanged()
{
    SetText(Caption());
}

void TEdit::SetMaxLength(int n)
{
    maxLength_ = n;
    // Zero or less means no limit of its own; the widget then gets 32767, which is QLineEdit's
    // default.
    edit_->setMaxLength(n > 0 ? n : 32767);
}

void TEdit::SetPasswordChar(char c)
{
    // Only whether the character is zero matters; the masking sign itself is chosen by Qt.
    edit_->setEchoMode(c != 0 ? QLineEdit::Password : QLineEdit::Normal);
}

bool TEdit::ReadOnly() const { return edit_->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { edit_->setReadOnly(v); }

int TEdit::SelStart() const
{
    // Qt answers -1 for the selection start when nothing is selected, so the caret position stands
    // in for it.
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

int TEdit::SelLength() const
{
    return edit_->hasSelectedText() ? static_cast<int>(edit_->selectedText().size()) : 0;
}

void TEdit::SetSelStart(int pos)
{
    // Setting the start drops any selection, so a caller that wants a range sets SelStart first
    // and SelLength after it.
    edit_->deselect();
    edit_->setCursorPosition(pos);
}

void TEdit::SetSelLength(int len)
{
    const int start = SelStart();
    edit_->setSelection(start, len);
}

void TEdit::SelectAll()
{
    edit_->selectAll();
}

// An edit window's answers to the dialog manager: it wants characters and the arrow keys and
// has a selection that a move of the focus by key selects whole (EM_SETSEL).
LRESULT vcl::EditDialogCode()
{
    return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
}

void vcl::SetEditSelection(QLineEdit* edit, WPARAM start, LPARAM end)
{
    // The cast through LONG brings back the sign of a value passed as -1 in the message
    // parameters.
    const int from = static_cast<int>(static_cast<LONG>(start));
    const int to = static_cast<int>(static_cast<LONG>(end));
    const int length = static_cast<int>(edit->text().size());
    // A negative start removes the selection and ignores the end.
    if (from < 0) {
        edit->deselect();
        return;
    }
    // A negative or too large end means the end of the text. With five characters, (0, -1) selects
    // all five, while (4, 1) gives the length -3, a selection made backwards that leaves the caret
    // at 1.
    const int last = to < 0 || to > length ? length : to;
    const int first = std::min(from, length);
    // The caret stays at the end the selection was made towards, as the edit window keeps it.
    edit->setSelection(first, last - first);
}

void TEdit::DefaultHandler(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = vcl::EditDialogCode();
        return;
    }
    if (m.Msg == EM_SETSEL) {
        vcl::SetEditSelection(edit_, m.WParam, m.LParam);
        m.Result = TRUE;
        return;
    }
    if (m.Msg == WM_GETTEXT || m.Msg == WM_GETTEXTLENGTH) {
        const std::string text = Text();
        if (m.Msg == WM_GETTEXTLENGTH) {
            // The length is counted in bytes of the UTF-8 text, without the closing zero.
            m.Result = static_cast<LRESULT>(text.size());
            return;
        }
        // A null buffer or a size of zero must be turned away first, because the size minus one
        // would wrap around in the unsigned subtraction below.
        char* buf = reinterpret_cast<char*>(m.LParam);
        if (buf == nullptr || m.WParam == 0)
            return;
        // One byte is kept for the closing zero: "Hello" into a buffer of 4 copies "Hel" and
        // answers 3.
        const size_t n = std::min<size_t>(m.WParam - 1, text.size());
        text.copy(buf, n);
        buf[n] = '\0';
        m.Result = static_cast<LRESULT>(n);
        return;
    }
    if (m.Msg == WM_SETTEXT) {
        // A null pointer sets an empty text. The change goes through SetText, so OnChange can fire
        // from here too.
        SetText(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
        m.Result = TRUE;
        return;
    }
    TWinControl::DefaultHandler(m);
}

// ---- TMemo ----

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QPlainTextEdit>())
{
    memo_ = static_cast<QPlainTextEdit*>(Widget());
    SetColor(clWindow);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QObject::connect(memo_, &QPlainTextEdit::textChanged, memo_, [this] {
        if (OnChange && !Destroying())
            OnChange(this);
    });
}

std::string TMemo::Text() const
{
    QString t = memo_->toPlainText();
    // The document gives its line breaks as LF; callers get CR LF.
    t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return t.toStdString();
}

// CR LF, a lone LF and a lone CR all end a line, as in the files the program shows.
void TMemo::SetText(const std::string& text)
{
    QString t = Q(text);
    // The pairs must be replaced before the lone CRs, otherwise "a\r\nb" would turn into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    memo_->setPlainText(t);
}

// Lines as the class library counts them: a line break at the very end opens no new line.
int TMemo::LineCount() const
{
    const QTextDocument* doc = memo_->document();
    int n = doc->blockCount();
    // An empty last block is not counted: "a\r\nb\r\n" makes three blocks but two lines, and an
    // empty memo has none.
    if (doc->lastBlock().text().isEmpty())
        --n;
    return n;
}

std::string TMemo::Line(int index) const
{
    // An index outside the counted lines gives an empty string, and that includes the empty block
    // after a final line break.
    if (index < 0 || index >= LineCount())
        return std::string();
    return memo_->document()->findBlockByNumber(index).text().toStdString();
}

void TMemo::SetWordWrap(bool v)
{
    wordWrap_ = v;
    memo_->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::CaptionChanged()
{
    SetText(Caption());
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QPushButton>())
{
    button_ = static_cast<QPushButton*>(Widget());
    // Without this, Qt could treat a focused button in a dialog as its default button; here that
    // role is given only by SetDefault.
    button_->setAutoDefault(false);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] {
        if (!Destroying())
            Click();
    });
}

void TButton::CaptionChanged()
{
    // The '&' is left in, because QPushButton reads it as its own mnemonic mark.
    button_->setText(Q(Caption()));
}

void TButton::SetDefault(bool v)
{
    default_ = v;
    button_->setDefault(v);
    // Giving up the role clears the form's default only if this button holds it; another button's
    // role stays. Before the button has a parent form, the owning form is used, and then only to
    // take the role.
    if (TForm* f = ParentForm(); f != nullptr)
        f->SetDefaultButton(v ? this : (f->DefaultButton() == this ? nullptr : f->DefaultButton()));
    else if (auto* f2 = dynamic_cast<TForm*>(Owner()); f2 != nullptr && v)
        f2->SetDefaultButton(this);
}

void TButton::SetCancel(bool v)
{
    cancel_ = v;
    TForm* f = ParentForm();
    if (f == nullptr)
        f = dynamic_cast<TForm*>(Owner());
    if (f != nullptr && v)
        f->SetCancelButton(this);
    // A button that gives up the role leaves Esc to nothing, as the class library does.
    else if (f != nullptr && f->CancelButton() == this)
        f->SetCancelButton(nullptr);
}

// Click: the button's result becomes the form's first, as the class library does, then OnClick.
void TButton::Click()
{
    // A result of zero leaves the form's value alone. As the form is set before the event, an
    // OnClick handler can still overwrite the result.
    if (ModalResult != 0)
        if (TForm* f = ParentForm(); f != nullptr)
            f->ModalResult = ModalResult;
    TWinControl::Click();
}

// ---- TCheckBox ----

namespace vcl {

class CheckWidget : public Bridge<QCheckBox> {
public:
    TCheckBox* box = nullptr;

protected:
    // The base method is not called, so Qt's own order of states never applies; a click on the
    // widget changes state through Toggle alone.
    void nextCheckState() override
    {
        if (box != nullptr && !box->Destroying())
            box->Toggle();
    }
};

}  // namespace vcl

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new vcl::CheckWidget())
{
    box_ = static_cast<QCheckBox*>(Widget());
    static_cast<vcl::CheckWidget*>(box_)->box = this;
    // The widget must accept the third state at all times so that SetState can show cbGrayed;
    // whether the user reaches it is decided by AllowGrayed in Toggle.
    box_->setTristate(true);
}

void TCheckBox::SetState(TCheckBoxState s)
{
    const bool changed = s != state_;
    // The state is stored before Click runs, so a handler that asks for it sees the new one. A
    // change made by the program clicks as well; setting the same state again does not.
    state_ = s;
    box_->setCheckState(s == TCheckBoxState::cbChecked   ? Qt::Checked
                        : s == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
    if (changed)
        Click();
}

void TCheckBox::Toggle()
{
    // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it the box
    // alternates between two states. A grayed box goes to checked in both cases.
    switch (state_) {
    case TCheckBoxState::cbUnchecked:
        SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
        break;
    case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
    }
}

void TCheckBox::SetAlignment(TAlignment a)
{
    alignment_ = a;
    // The layout direction is what moves the box: right to left puts the text on the left and the
    // box on its right.
    box_->setLayoutDirection(a == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCheckBox::CaptionChanged()
{
    box_->setText(Q(Caption()));
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QRadioButton>())
{
    radio_ = static_cast<QRadioButton*>(Widget());
    QObject::connect(radio_, &QRadioButton::toggled, radio_, [this](bool on) {
        // Only the button that goes on reports a click, so a change within a group gives one click
        // and not a second from the button that went off. SetChecked(true) on an unchecked button
        // clicks too.
        if (on && !Destroying())
            Click();
    });
}

bool TRadioButton::Checked() const { return radio_->isChecked(); }
void TRadioButton::SetChecked(bool v) { radio_->setChecked(v); }

void TRadioButton::SetAlignment(TAlignment a)
{
    alignment_ = a;
    radio_->setLayoutDirection(a == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TRadioButton::CaptionChanged()
{
    radio_->setText(Q(Caption()));
}

// ---- TComboBox ----

class ComboBridge : public vcl::Bridge<QComboBox> {
public:
    TComboBox* box = nullptr;

protected:
    // OnDropDown runs before the list appears, so a handler can still fill it. The flag is cleared
    // after that, because filling may move the current index.
    void showPopup() override
    {
        if (box != nullptr && !box->Destroying()) {
            box->DropDown();
            // What the list shows now is where the user's choice starts from.
            box->indexChanged_ = false;
        }
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // The list is closed before CloseUp runs, so DroppedDown() no longer sees it open.
        QComboBox::hidePopup();
        if (box != nullptr && !box->Destroying())
            box->CloseUp();
    }
};

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new ComboBridge())
{
    combo_ = static_cast<QComboBox*>(Widget());
    static_cast<ComboBridge*>(combo_)->box = this;
    SetColor(clWindow);
    combo_->setEditable(true);
    // Enter in the edit part must not add the typed text to the list, as Qt would do by default.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // Only the user's changes report: a choice from the list (mouse, or the cursor keys in the
    // closed box) and typing in the edit part. A combo box sends no CBN_SELCHANGE for CB_SETCURSEL
    // and no CBN_EDITCHANGE for WM_SETTEXT, so what the program sets itself reports nothing.
    // A choice of the entry that was already chosen changes nothing and reports nothing.
    QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_, [this] { indexChanged_ = true; });
    // Qt sends currentIndexChanged before activated, so the flag already tells whether this choice
    // moved the index.
    QObject::connect(combo_, &QComboBox::activated, combo_, [this] {
        const bool changed = indexChanged_;
        indexChanged_ = false;
        if (changed && !Destroying())
            Change();
    });
    WatchEditPart();
}

// The edit part comes and goes with the style; each new one reports what the user types.
void TComboBox::WatchEditPart()
{
    // The comparison with the last watched edit keeps the same edit from being connected twice,
    // which would report each keystroke twice.
    QLineEdit* edit = combo_->lineEdit();
    if (edit == nullptr || edit == watchedEdit_)
        return;
    watchedEdit_ = edit;
    // A combo box's edit part never completes what the user types from its list by itself.
    combo_->setCompleter(nullptr);
    QObject::connect(edit, &QLineEdit::textEdited, combo_, [this] {
        if (!Destroying())
            Change();
    });
}

void TComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TComboBox::SetStyle(TComboBoxStyle s)
{
    style_ = s;
    combo_->setEditable(s == TComboBoxStyle::csDropDown);
    // Qt deletes the edit part when the box stops being editable. Forgetting the old pointer makes
    // sure that a later edit is watched even if it gets the same address.
    if (combo_->lineEdit() == nullptr)
        watchedEdit_ = nullptr;
    WatchEditPart();
}

std::string TComboBox::Text() const { return combo_->currentText().toStdString(); }

void TComboBox::SetText(const std::string& text)
{
    // An editable box takes free text. Otherwise the entry that matches the whole text, ignoring
    // case, is chosen, and no match gives index -1, which clears the choice.
    if (combo_->isEditable())
        combo_->setEditText(Q(text));
    else
        combo_->setCurrentIndex(combo_->findText(Q(text), Qt::MatchFixedString));
}

int TComboBox::ItemCount() const { return combo_->count(); }
std::string TComboBox::Item(int i) const { return combo_->itemText(i).toStdString(); }
void TComboBox::SetItem(int i, const std::string& t) { combo_->setItemText(i, Q(t)); }

void TComboBox::AddItem(const std::string& t)
{
    // Qt selects the first entry put into an empty box and copies it to the edit part; the saved
    // text undoes that in an editable box.
    const QString keep = combo_->currentText();
    if (Sorted) {
        int i = 0;
        // The new entry goes behind those that compare equal: "bert" added to "Anna" and "Carl"
        // stops at "Carl" and gets position 1. This relies on the list being in order already.
        while (i < combo_->count() && QString::compare(combo_->itemText(i), Q(t), Qt::CaseInsensitive) <= 0)
            ++i;
        combo_->insertItem(i, Q(t));
    } else {
        combo_->addItem(Q(t));
    }
    if (combo_->isEditable())
        combo_->setEditText(keep);
}

void TComboBox::InsertItem(int i, const std::string& t)
{
    const QString keep = combo_->currentText();
    combo_->insertItem(i, Q(t));
    if (combo_->isEditable())
        combo_->setEditText(keep);
}

void TComboBox::DeleteItem(int i) { combo_->removeItem(i); }

void TComboBox::ClearItems()
{
    // Qt clears the edit part together with the list, so what the user typed is put back.
    const QString keep = combo_->currentText();
    combo_->clear();
    if (combo_->isEditable())
        combo_->setEditText(keep);
}

int TComboBox::ItemIndex() const
{
    // Qt keeps the old index while the user types. If "Red" was chosen and the edit part now says
    // "Re", no entry is selected, hence -1.
    if (combo_->isEditable() && combo_->currentIndex() >= 0 &&
        combo_->itemText(combo_->currentIndex()) != combo_->currentText())
        return -1;
    return combo_->currentIndex();
}

void TComboBox::SetItemIndex(int i) { combo_->setCurrentIndex(i); }

void TComboBox::SetMaxLength(int n)
{
    // The limit belongs to the edit part, so a box without one ignores it.
    if (combo_->lineEdit() != nullptr)
        combo_->lineEdit()->setMaxLength(n > 0 ? n : 32767);
}

void TComboBox::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

bool TComboBox::DroppedDown() const { return combo_->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool v)
{
    if (v)
        combo_->showPopup();
    else
        combo_->hidePopup();
}

void TComboBox::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case CB_SELECTSTRING: {
        // The first item from wParam + 1 on (wrapping) that begins with the text, ignoring case.
        const QString s = Q(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
        const int n = combo_->count();
        const int start = static_cast<int>(static_cast<LONG>(m.WParam));
        m.Result = LB_ERR;
        for (int k = 1; k <= n; ++k) {
            // The search starts after the given entry and comes back to it last: with four entries
            // and start 2 the order is 3, 0, 1, 2, and with -1 it is 0 to 3. An empty list skips
            // the loop, so there is no division by zero.
            const int i = ((start < 0 ? -1 : start) + k) % n;
            if (combo_->itemText(i).startsWith(s, Qt::CaseInsensitive)) {
                combo_->setCurrentIndex(i);
                m.Result = i;
                break;
            }
        }
        return;
    }
    case WM_GETDLGCODE:
        // The edit part of a drop-down combo box is an edit to the dialog manager.
        m.Result = combo_->lineEdit() != nullptr ? vcl::EditDialogCode() : DLGC_WANTARROWS;
        return;
    case EM_SETSEL:
        if (combo_->lineEdit() != nullptr)
            vcl::SetEditSelection(combo_->lineEdit(), m.WParam, m.LParam);
        m.Result = TRUE;
        return;
    case CB_GETDROPPEDSTATE: m.Result = DroppedDown(); return;
    case CB_SHOWDROPDOWN: SetDroppedDown(m.WParam != 0); return;
    default: TWinControl::WndProc(m);
    }
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QGroupBox>())
{
    // A group box is a frame around other controls and takes neither focus nor tab itself; with
    // TabStop off, TLabel::AccelTarget looks for a control inside it.
    Widget()->setFocusPolicy(Qt::NoFocus);
    TabStop = false;
}

void TGroupBox::CaptionChanged()
{
    static_cast<QGroupBox*>(Widget())->setTitle(Q(Caption()));
}

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* owner, TScrollBarKind kind)
    : TWinControl(owner, new vcl::Bridge<QScrollBar>(kind == TScrollBarKind::sbHorizontal
                                                           ? Qt::Horizontal
                                                           : Qt::Vertical))
{
    bar_ = static_cast<QScrollBar*>(Widget());
    QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this](int v) {
        if (Destroying())
            return;
        // The handler works with a local copy; what it leaves in pos is not written back to the
        // bar. OnScroll comes before OnChange, and moves made by the program are reported as well.
        int pos = v;
        if (OnScroll)
            OnScroll(this, SB_THUMBPOSITION, pos);
        if (OnChange)
            OnChange(this);
    });
}

int TScrollBar::Position() const { return bar_->value(); }
void TScrollBar::SetPosition(int p) { bar_->setValue(p); }

void TScrollBar::SetParams(int position, int min, int max)
{
    // The range comes first because Qt forces the value into it. If the old value lies outside the
    // new range, setRange moves it and the handlers may run once here and again at setValue.
    bar_->setRange(min, max);
    bar_->setPageStep(LargeChange);
    bar_->setValue(position);
}

// ---- owner-drawn button ----

TButtonControl::TButtonControl(TComponent* owner) : TCustomControl(owner) {}

void TButtonControl::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // The base class fills the style first; then the button type bits are cleared before
    // BS_OWNERDRAW is set, so that no other type is mixed into it.
    params.Style = (params.Style & ~BS_TYPEMASK) | WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
}

void TButtonControl::Paint()
{
    const HWND self = Handle();
    // The style is read from the window at each paint, so a button whose type was changed later,
    // or one without a parent, draws nothing here.
    if ((static_cast<DWORD>(GetWindowLong(self, GWL_STYLE)) & BS_TYPEMASK) != BS_OWNERDRAW || Parent() == nullptr)
        return;
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetWindowLong(self, GWL_ID));
    // A paint caused by pressing or releasing is marked ODA_SELECT, any other as a full draw.
    item.itemAction = selectChanged_ ? ODA_SELECT : ODA_DRAWENTIRE;
    item.itemState = (selected_ ? ODS_SELECTED : 0) | (Enabled() ? 0 : ODS_DISABLED) | (Focused() ? ODS_FOCUS : 0);
    item.hwndItem = self;
    item.hDC = Canvas().Handle();
    item.rcItem = RECT{0, 0, ClientWidth(), ClientHeight()};
    // Cleared before the message goes out, so a selection change made while drawing is kept for
    // the next paint.
    selectChanged_ = false;
    // The structure lives on the stack, which works because SendMessage returns after the
    // handling; a receiver must not keep the pointer.
    SendMessage(Parent()->Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void TButtonControl::WndProc(TMessage& m)
{
    // This is the way back from Paint: the draw request arrives at the button as CN_DRAWITEM and
    // is handed to DrawItem. TRUE says that it was handled.
    if (m.Msg == CN_DRAWITEM) {
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam))
            DrawItem(*item);
        m.Result = TRUE;
        return;
    }
    TCustomControl::WndProc(m);
}

void TButtonControl::SetSelected(bool selected)
{
    // An unchanged state asks for no repaint and leaves the reason for the next paint as it is.
    if (selected == selected_)
        return;
    selected_ = selected;
    selectChanged_ = true;
    Invalidate();
}

void TButtonControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The pressed look is set before the base class handles the press, so code called from there
    // already finds the new state.
    if (button == TMouseButton::mbLeft)
        SetSelected(true);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButtonControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The left button's release ends the pressed look wherever the pointer is, since x and y are
    // not tested.
    if (button == TMouseButton::mbLeft)
        SetSelected(false);
    TCustomControl::MouseUp(button, shift, x, y);
}
