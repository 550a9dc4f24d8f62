/*
 * Asks for a target folder, an encoding and the size of the output pieces. The size can be typed
 * as lines or as bytes; each field rewrites the other through Factor(), and the writing_ flag
 * keeps the two change handlers from answering each other. ShowEncodeDialog fills the form from
 * its arguments, runs it, and writes the answers back only after OK.
 */
#include "tools/encodebox.h"

#include <QApplication>
#include <cstdlib>
#include <optional>

#include "foundation/formbuttons.h"
#include "panels/treedlg.h"
#include "platform/win16/user.h"

// ---- helpers ----

namespace {

constexpr LONG EncodeHelpContext = 530;
// Largest 32-bit signed value, used as the line count when no usable limit is given; the dialog
// shows it as an empty field.
constexpr std::int32_t OneFile = 2147483647;

// Gives a value only for a whole decimal number of zero or more. Leading blanks pass, as strtoll
// skips them, but "12x", "12 " and "-3" give nullopt.
std::optional<long long> NumberOf(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < 0)
        return std::nullopt;
    return v;
}

template <typename Control>
Control* Place(TEncodeEditBox* form, const char* name, int left, int top, int width, int height)
{
    auto* c = new Control(form);
    c->Name = name;
    c->SetParent(form);
    c->SetBounds(left, top, width, height);
    return c;
}

} // namespace

// ---- TEncodeEditBox ----

TEncodeEditBox::TEncodeEditBox(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(379);
    SetClientHeight(144);
    HelpContext = EncodeHelpContext;
    Position = TPosition::poScreenCenter;
    InfoText = Place<TLabel>(this, "InfoText", 8, 4, 364, 16);
    // The prompt comes from the caller, so an "&" in it must appear as typed and not underline the
    // next letter.
    InfoText->ShowAccelChar = false;
    Edit1 = Place<TEdit>(this, "Edit1", 8, 22, 364, 21);
    Edit1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { Edit1KeyDown(s, k, sh); };
    EncodeAs = Place<TRadioGroup>(this, "EncodeAs", 8, 48, 130, 64);
    EncodeAs->SetCaption("Encode as");
    for (const char* item : {"MIME (Base64)", "UUEncode", "XXEncode"})
        EncodeAs->AddItem(item);
    EncodeAs->OnClick = [this](TObject* s) { EncodeAsClick(s); };
    LinesLabel = Place<TLabel>(this, "LinesLabel", 146, 52, 100, 16);
    LinesLabel->SetCaption("Lines per file:");
    LinesPerFile = Place<TEdit>(this, "LinesPerFile", 250, 48, 122, 21);
    LinesPerFile->OnChange = [this](TObject* s) { LinesChange(s); };
    BytesLabel = Place<TLabel>(this, "BytesLabel", 146, 76, 100, 16);
    BytesLabel->SetCaption("Bytes per file:");
    BytesPerFile = Place<TEdit>(this, "BytesPerFile", 250, 72, 122, 21);
    BytesPerFile->OnChange = [this](TObject* s) { BytesChange(s); };
    NoteLabel = Place<TLabel>(this, "NoteLabel", 146, 96, 226, 16);
    NoteLabel->SetCaption("(Note: header size is not counted)");
    BtnOK = MakeOkButton(this, "BtnOK", "OK", {8, 116, 90, 24});
    BtnTree = Place<TButton>(this, "BtnTree", 102, 116, 90, 24);
    BtnTree->SetCaption("&Tree");
    BtnTree->OnClick = [this](TObject* s) { BtnTreeClick(s); };
    BtnCancel = MakeCancelButton(this, "BtnCancel", {196, 116, 90, 24});
    Button1 = Place<TButton>(this, "Button1", 290, 116, 80, 24);
    Button1->Tag = 4003;
    Button1->SetCaption("Help");
    Button1->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6040;
    SetActiveControl(Edit1);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TEncodeEditBox::LinesChange(TObject*)
{
    if (writing_)
        return;
    // Setting the other field's text can fire its OnChange while this handler still runs; the flag
    // makes BytesChange return at once, so the typed line count is not overwritten. Text that is
    // no number empties the bytes field.
    writing_ = true;
    const auto lines = NumberOf(LinesPerFile->Text());
    BytesPerFile->SetText(lines ? std::to_string(*lines * Factor()) : "");
    writing_ = false;
}

void TEncodeEditBox::BytesChange(TObject*)
{
    if (writing_)
        return;
    writing_ = true;
    const auto bytes = NumberOf(BytesPerFile->Text());
    // The division rounds down: with a Factor() of 45, 4499 bytes show as 99 lines. The typed
    // bytes stay as they are, but the line count is what ShowEncodeDialog reads.
    LinesPerFile->SetText(bytes ? std::to_string(*bytes / Factor()) : "");
    writing_ = false;
}

// Another kind has another line length: the bytes follow the lines.
void TEncodeEditBox::EncodeAsClick(TObject* sender)
{
    LinesChange(sender);
}

void TEncodeEditBox::Edit1KeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == VK_F10 && BtnTree->Visible()) {
        // Clearing the key marks it as handled, so F10 does not go on to its usual menu action.
        key = 0;
        BtnTreeClick(BtnTree);
    }
}

void TEncodeEditBox::BtnTreeClick(TObject*)
{
    std::string text = Edit1->Text();
    // The text goes in as the starting folder and comes back as the chosen one; on cancel the edit
    // field keeps its content.
    if (!ChooseDirectory(Handle(), text, MAX_PATH - 1, Edit1->Handle()))
        return;
    Edit1->SetText(text);
    Edit1->SetFocus();
}

// ---- ShowEncodeDialog ----

int ShowEncodeDialog(HWND owner, const std::string& prompt, const std::string& caption, std::string& targetDir,
                     int room, std::int32_t& linesPerFile, int& encodeIndex)
{
    if (QApplication::instance() == nullptr)
        return 2;
    // The main form becomes the owner only when the caller's window is the main window; for other
    // windows the form has no owner component and ShowModalFor alone gets the handle.
    TComponent* formOwner = owner != 0 && Application != nullptr && owner == Application->MainHandle()
                                ? static_cast<TComponent*>(Application->MainForm)
                                : nullptr;
    TEncodeEditBox dlg(formOwner);
    dlg.SetCaption(caption);
    dlg.InfoText->SetCaption(prompt);
    dlg.Edit1->SetText(targetDir);
    // An index outside 0 to 2 falls back to the first kind. The kind is set before the lines, so
    // that the bytes are worked out with its line length.
    dlg.EncodeAs->SetItemIndex(encodeIndex >= 0 && encodeIndex <= 2 ? encodeIndex : 0);
    if (linesPerFile > 0 && linesPerFile != OneFile)
        dlg.LinesPerFile->SetText(std::to_string(linesPerFile));
    if (ShowModalFor(owner, &dlg) != mrOk)
        return 2;
    targetDir = dlg.Edit1->Text();
    // A room of zero or more caps the returned folder's length, cutting off the end; a negative
    // room means no cap.
    if (room >= 0 && targetDir.size() > static_cast<std::size_t>(room))
        targetDir.resize(static_cast<std::size_t>(room));
    encodeIndex = dlg.EncodeAs->ItemIndex();
    const auto lines = NumberOf(dlg.LinesPerFile->Text());
    // Empty, unreadable, zero or too large counts all become OneFile. The upper check comes before
    // the cast, so the value fits 32 bits.
    linesPerFile = lines && *lines > 0 && *lines < OneFile ? static_cast<std::int32_t>(*lines) : OneFile;
    return 1;
}
