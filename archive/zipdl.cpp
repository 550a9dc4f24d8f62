// The "Pack files" dialog.
#include "archive/zipdl.h"

#include <QRadioButton>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "archive/packset.h"
#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/registrations.h"
#include "foundation/programstart.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"

namespace {

// Runs the dialog that asks for an archive target and turns it into a target string, packer type
// and mode. One text line, "prefix:path", is the central state: typing in it ticks the matching
// packer button, and the buttons and boxes rewrite its prefix, extension or base name. Flags on
// the form keep these two directions from setting each other off. OkClick reads the line and the
// boxes, appends packer switches and fills the result fields. ShowPackDialog prepares the form in
// a fixed order, shows it modally and copies the results to the caller's references.
constexpr WORD kVkF10 = 121;
constexpr WORD kDriveRemovable = 2;
constexpr WORD kCmOptionsZipPage = 485;
constexpr WORD kCmOptionsPackerPage = 491;

// The language text serves as the printf format, so it may hold at most one conversion, and that
// one for an int. Results beyond 299 characters are cut by snprintf.
std::string Formatted(WORD number, int count)
{
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, LangStr(number), count);
    return buffer;
}

// The prefix of a line: the text before its first colon when that colon stands at index 2 or
// later (a drive letter is never a prefix); empty when there is none.
std::string PrefixOf(const std::string& line)
{
    // "zip:c:\x" gives "zip", while "c:\x" has its first colon at index 1 and gives an empty
    // prefix.
    const std::size_t colon = line.find(':');
    return colon != std::string::npos && colon >= 2 ? line.substr(0, colon) : std::string();
}

// The start of a name part's extension: its last '.', or the ".TAR" of a double extension.
std::size_t ExtensionStart(const std::string& text, std::size_t nameStart)
{
    const std::size_t dot = text.rfind('.');
    // A dot in front of the name belongs to a folder: in "zip:c:\a.b\docs" the last dot is at 8
    // and the name starts at 11, so there is no extension.
    if (dot == std::string::npos || dot < nameStart)
        return std::string::npos;
    // For "zip:docs.tar.gz" the last dot is at 12 and ".tar" starts at 8, so 8 is returned and the
    // double extension is handled as one piece.
    return IsTarDoubleExtension(text, dot) && dot - 4 >= nameStart ? dot - 4 : dot;
}

bool DriveRemovable(char letter)
{
    // Letters map to 0 to 25 in either case. The range test below keeps other characters from
    // reaching FsDriveType as a drive number.
    const int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    return drive >= 0 && drive < 26 && FsDriveType(drive) == kDriveRemovable;
}

bool AllDigits(const std::string& text)
{
    // An empty string counts as no number; otherwise a cleared size box would yield a volume
    // switch without its size.
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (!std::isdigit(c))
            return false;
    return true;
}

// Parent and owner are separate because the packer buttons sit in the group box but belong to the
// form. A null caption leaves the caption untouched, as for the edit line; an empty string sets
// it.
template <class T>
T* Make(TWinControl* parent, TComponent* owner, const char* name, const char* caption, int x, int y, int w, int h)
{
    T* c = new T(owner);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    if (caption != nullptr)
        c->SetCaption(caption);
    return c;
}

}  // namespace

bool IsTarDoubleExtension(const std::string& text, std::size_t dotPosition)
{
    // At least one character must stand before ".tar": "a.tar.gz" has its last dot at 5 and
    // passes, ".tar.gz" has it at 4 and does not. The same test keeps the subtraction from
    // wrapping below zero.
    return dotPosition != std::string::npos && dotPosition > 4 && dotPosition <= text.size() &&
           strncasecmp(text.c_str() + dotPosition - 4, ".tar", 4) == 0;
}

TDLGZIP::TDLGZIP(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Pack files");
    SetClientWidth(470);
    SetClientHeight(300);
    HelpContext = 150;
    Prompt = Make<TLabel>(this, this, "Prompt", "", 8, 8, 454, 16);
    Prompt->ShowAccelChar = false;
    ZipText = Make<TEdit>(this, this, "ZipText", nullptr, 8, 26, 454, 21);
    Storedir = Make<TCheckBox>(this, this, "Storedir", "Also &pack path names (only recursed)", 8, 56, 300, 18);
    Recurse = Make<TCheckBox>(this, this, "Recurse", "Recursively pack &subdirectories", 8, 76, 300, 18);
    Multivolume = Make<TCheckBox>(this, this, "Multivolume", "&Multiple disk archive (ZIP, ARJ, RAR, ACE)", 8, 96,
                                  300, 18);
    MoveToArchive = Make<TCheckBox>(this, this, "MoveToArchive", "M&ove to archive", 8, 116, 300, 18);
    CreateSFX = Make<TCheckBox>(this, this, "CreateSFX",
                                "Create self e&xtracting ZIP archive (for Windows 3.1 or newer)", 8, 136, 300, 18);
    CreateSeparateArchives = Make<TCheckBox>(this, this, "CreateSeparateArchives",
                                             "Create separate archives, o&ne per selected file/dir", 8, 156, 300, 18);
    DoEncrypt = Make<TCheckBox>(this, this, "DoEncrypt", "Encr&ypt (ZIP only)", 8, 176, 300, 18);
    // The dialog offers no encryption: the built-in writer writes no encrypted archives.
    DoEncrypt->Hide();
    Packer1 = Make<TGroupBox>(this, this, "Packer1", " Packer ", 316, 52, 146, 200);
    // Holds the address of the form's field, so the loop below both creates the button and stores
    // it in its member.
    struct PackerButton { TRadioButton** button; const char* name; const char* caption; };
    const PackerButton buttons[] = {
        {&zip_ZIP, "zip_ZIP", "&ZIP"}, {&zip_ARJ, "zip_ARJ", "&ARJ*"}, {&zip_LHA, "zip_LHA", "&LHA*"},
        {&zip_RAR, "zip_RAR", "&RAR*"}, {&zip_UC2, "zip_UC2", "&UC2*"}, {&zip_ACE, "zip_ACE", "AC&E*"},
        {&zip_TAR, "zip_TAR", "&TAR"}, {&zip_GZ, "zip_GZ", "&GZ"},     {&zip_TGZ, "zip_TGZ", "TGZ"},
    };
    int i = 0;
    // Two columns filled row by row: the fourth button, i = 3, lands in column 1 of row 1, at x =
    // 8 + 68 = 76 and y = 18 + 20 = 38.
    for (const PackerButton& s : buttons) {
        *s.button = Make<TRadioButton>(Packer1, this, s.name, s.caption, 8 + (i % 2) * 68, 18 + (i / 2) * 20, 64, 18);
        ++i;
    }
    // The plug-in row is not offered: its room goes to the label and the Configure button.
    NeedsExternalLabel = Make<TLabel>(Packer1, this, "NeedsExternalLabel", "* needs external packer", 8, 122, 130, 16);
    ConfigNow = Make<TButton>(Packer1, this, "ConfigNow", "&Configure", 8, 140, 100, 25);
    Packer1->SetBounds(316, 52, 146, 140 + 25 + 5);
    // Made with mrNone, so a press does not close the dialog by itself. OkClick sets ModalResult
    // once the target has been accepted, which lets a refused target leave the dialog open.
    Ok = MakeOkButton(this, "Ok", "OK", {8, 266, 85, 25}, mrNone);
    id_calltree = Make<TButton>(this, this, "id_calltree", "Tree", 100, 266, 85, 25);
    Cancel = MakeCancelButton(this, "Cancel", {192, 266, 85, 25});
    Button1 = Make<TButton>(this, this, "Button1", "Help", 284, 266, 85, 25);
    Button1->Tag = 4003;
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5480;

    ZipText->OnChange = [this](TObject* s) { ZipTextChange(s); };
    zip_ZIP->OnClick = [this](TObject* s) { zip_ZIPClick(s); };
    zip_ARJ->OnClick = [this](TObject* s) { zip_ARJClick(s); };
    zip_LHA->OnClick = [this](TObject* s) { zip_LHAClick(s); };
    zip_RAR->OnClick = [this](TObject* s) { zip_RARClick(s); };
    zip_UC2->OnClick = [this](TObject* s) { zip_UC2Click(s); };
    zip_ACE->OnClick = [this](TObject* s) { zip_ACEClick(s); };
    zip_TAR->OnClick = [this](TObject* s) { zip_TARClick(s); };
    zip_GZ->OnClick = [this](TObject* s) { zip_GZClick(s); };
    zip_TGZ->OnClick = [this](TObject* s) { zip_TGZClick(s); };
    CreateSFX->OnClick = [this](TObject* s) { CreateSFXClick(s); };
    Multivolume->OnClick = [this](TObject* s) { MultivolumeClick(s); };
    MoveToArchive->OnClick = [this](TObject* s) { MoveToArchiveClick(s); };
    CreateSeparateArchives->OnClick = [this](TObject* s) { CreateSeparateArchivesClick(s); };
    ConfigNow->OnClick = [this](TObject* s) { ConfigNowClick(s); };
    id_calltree->OnClick = [this](TObject* s) { id_calltreeClick(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    // F10 acts as the Tree button on the line, the boxes, the packer buttons and the push buttons.
    for (TWinControl* c : std::initializer_list<TWinControl*>{
             ZipText, Storedir, Recurse, Multivolume, MoveToArchive, CreateSFX, CreateSeparateArchives, zip_ZIP,
             zip_ARJ, zip_LHA, zip_RAR, zip_UC2, zip_ACE, zip_TAR, zip_GZ, zip_TGZ, ConfigNow, Ok, id_calltree,
             Cancel, Button1})
        c->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { ZipTextKeyDown(s, key, shift); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

std::string TDLGZIP::Line() const { return ZipText->Text(); }

// Writes the line on the program's behalf. The flag makes ZipTextChange return at once; without it
// a handler's own rewrite would be taken for typing and could tick a button or clear the
// separate-archives box again.
void TDLGZIP::SetLine(const std::string& line)
{
    settingLine_ = true;
    ZipText->SetText(line);
    settingLine_ = false;
}

// Returns null for a type that has no button, so callers with an arbitrary type must check. The
// nine types listed here are the same ones ShowPackDialog loops over.
TRadioButton* TDLGZIP::ButtonOf(PackerTypeCode type) const
{
    switch (type) {
    case PackerZip: return zip_ZIP;
    case PackerArj: return zip_ARJ;
    case PackerLzh: return zip_LHA;
    case PackerRar: return zip_RAR;
    case PackerUc2: return zip_UC2;
    case PackerGz: return zip_GZ;
    case PackerTar: return zip_TAR;
    case PackerAce: return zip_ACE;
    case PackerTgz: return zip_TGZ;
    default: return nullptr;
    }
}

// Ticking runs the click handler, which rewrites the line, so a button that is already ticked is
// left alone. That way further typing behind a known prefix does not reformat the line at each
// change.
void TDLGZIP::TickPacker(TRadioButton* button)
{
    if (button != nullptr && !button->Checked())
        button->SetChecked(true);   // the button's click handler runs
}

// An exclusive radio button cannot be cleared by itself: the group is opened for the moment.
void TDLGZIP::ClearRadio(TRadioButton* button)
{
    auto* radio = static_cast<QRadioButton*>(button->Widget());
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
}

// Chooses among four texts by two questions: does the line name a packer, and is the move box
// ticked. The choice is remembered so that ZipTextChange can change the prompt just when the
// answer flips.
void TDLGZIP::SetPromptFor(bool packing)
{
    const bool move = MoveToArchive->Checked();
    Prompt->SetCaption(packing ? (move ? MovePrompt : PackPrompt) : (move ? RenamePrompt : CopyPrompt));
    PromptShowsPacking = packing;
}

// Follows the user's typing. A recognised prefix, in either case, ticks its button, whose handler
// then rewrites the line: typing "lzh:" ends up as "lha:". "int" and "ext" count as packing but
// tick nothing; any other prefix, or none, makes the prompt speak of copying or moving.
void TDLGZIP::ZipTextChange(TObject*)
{
    if (settingLine_)
        return;
    const std::string line = Line();
    if (line.find('*') == std::string::npos && CreateSeparateArchives->Checked()) {
        // Without this flag the box's handler would put the saved base name into the line and
        // overwrite what the user has just typed.
        quietSeparate_ = true;   // the line stays as typed
        CreateSeparateArchives->SetChecked(false);
        quietSeparate_ = false;
    }
    const std::string prefix = kvwin::LowerText(PrefixOf(line));
    bool hasPrefix = true;
    if (prefix == "zip")
        TickPacker(zip_ZIP);
    else if (prefix == "lzh" || prefix == "lha")
        TickPacker(zip_LHA);
    else if (prefix == "arj")
        TickPacker(zip_ARJ);
    else if (prefix == "rar")
        TickPacker(zip_RAR);
    else if (prefix == "uc2")
        TickPacker(zip_UC2);
    else if (prefix == "ace")
        TickPacker(zip_ACE);
    else if (prefix == "tar")
        TickPacker(zip_TAR);
    else if (prefix == "gz")
        TickPacker(zip_GZ);
    else if (prefix == "tgz")
        TickPacker(zip_TGZ);
    else if (prefix != "int" && prefix != "ext")
        hasPrefix = false;
    if (hasPrefix != PromptShowsPacking)
        SetPromptFor(hasPrefix);
}

void TDLGZIP::zip_ZIPClick(TObject*)
{
    if (zip_ZIP->Checked())
        SetPackerInTarget("zip", "zip");
}

void TDLGZIP::zip_ARJClick(TObject*)
{
    if (zip_ARJ->Checked())
        SetPackerInTarget("arj", "arj");
}

// The prefix is written before the boxes are cleared. If the self-extractor box was ticked, the
// name first gets "exe"; clearing the box then runs CreateSFXClick, which reads "lha" from the
// line and sets the extension back to "lzh". In the reverse order it would still read the previous
// packer's prefix.
void TDLGZIP::zip_LHAClick(TObject*)
{
    if (!zip_LHA->Checked())
        return;
    SetPackerInTarget("lzh", "lha");
    CreateSFX->SetChecked(false);
    Multivolume->SetChecked(false);
}

void TDLGZIP::zip_RARClick(TObject*)
{
    if (zip_RAR->Checked())
        SetPackerInTarget("rar", "rar");
}

// Keeps the same order as zip_LHAClick: CreateSFXClick takes the packer from the line, so "uc2:"
// has to be there before the box is cleared.
void TDLGZIP::zip_UC2Click(TObject*)
{
    if (!zip_UC2->Checked())
        return;
    SetPackerInTarget("uc2", "uc2");
    CreateSFX->SetChecked(false);
    Multivolume->SetChecked(false);
}

void TDLGZIP::zip_ACEClick(TObject*)
{
    if (zip_ACE->Checked())
        SetPackerInTarget("ace", "ace");
}

void TDLGZIP::zip_TARClick(TObject*)
{
    if (zip_TAR->Checked())
        SetPackerInTarget("tar", "tar");
}

void TDLGZIP::zip_GZClick(TObject*)
{
    if (zip_GZ->Checked())
        SetPackerInTarget("gz", "gz");
}

void TDLGZIP::zip_TGZClick(TObject*)
{
    if (zip_TGZ->Checked())
        SetPackerInTarget("tgz", "tgz");
}

// Rewrites the line for a packer: a known archive extension is exchanged, the old prefix is
// replaced, the rest stays. With ZIP to ARJ, "zip:c:\tmp\DOCS.ZIP" becomes "arj:c:\tmp\DOCS.ARJ".
// A name without an extension, or with an unknown one such as ".txt", keeps its name and gets just
// the prefix.
void TDLGZIP::SetPackerInTarget(const std::string& extensionIn, const std::string& prefix)
{
    std::string extension = extensionIn;
    if (strcasecmp(extension.c_str(), "rar") != 0 && zip_RAR->Checked())
        ClearRadio(zip_RAR);
    // A ticked self-extractor box overrides the packer's own extension. CreateSFXClick relies on
    // this test seeing the box already cleared when it restores the extension.
    if (CreateSFX->Checked())
        extension = "exe";
    std::string line = Line();
    const std::size_t slash = line.rfind('\\');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t extStart = ExtensionStart(line, nameStart);
    if (extStart != std::string::npos) {
        std::string old = line.substr(extStart + 1);
        std::string quote;
        // The closing quote of a quoted path would otherwise count as part of the extension; it is
        // set aside and put back behind the new one.
        if (const std::size_t q = old.find('"'); q != std::string::npos) {
            quote = old.substr(q);
            old.resize(q);
        }
        static const char* const known[] = {"zip", "arj", "lzh", "rar", "uc2", "exe", "ace", "tar", "tgz"};
        // Compares only the leading characters, so "tar.gz" matches through "tar" and is replaced
        // whole: "docs.tar.gz" becomes "docs.zip".
        bool replace = strncasecmp(old.c_str(), "gz", 2) == 0;
        for (const char* k : known)
            replace = replace || strncasecmp(old.c_str(), k, 3) == 0;
        if (replace) {
            // An all-capitals name gets its new extension in capitals too.
            const bool upper = kvwin::AllUpper(line.substr(nameStart));
            line = line.substr(0, extStart + 1) + (upper ? kvwin::UpperText(extension) : extension) + quote;
        }
    }
    const std::size_t colon = line.find(':');
    // A colon at index 1 follows a drive letter and must stay: "c:\docs.zip" becomes
    // "zip:c:\docs.zip". Any other first colon ends the old prefix, which is dropped.
    const std::string rest = colon == std::string::npos || colon == 1 ? line : line.substr(colon + 1);
    // A one-letter prefix gets an underscore in front, which moves its colon to index 2; at index
    // 1 PrefixOf and OkClick would read it as a drive.
    SetLine((prefix.size() == 1 ? "_" : "") + prefix + ":" + rest);
    // Separate archives that the dialog ticked by itself for GZ are dropped when another packer is
    // chosen. A tick by the user stays, since the click handler resets SeparateForced.
    if (strncasecmp(extension.c_str(), "gz", 2) != 0 && SeparateForced && CreateSeparateArchives->Checked())
        CreateSeparateArchives->SetChecked(false);   // its handler puts the name back
}

// Takes the packer from a three-letter prefix in the line and falls back to "zip". Ticking keeps
// that packer for ARJ, RAR and ACE, or when the ZIP button is disabled, and otherwise goes to ZIP.
// Clearing restores the packer's extension, where "lha" is the one prefix whose extension differs:
// "lzh".
void TDLGZIP::CreateSFXClick(TObject*)
{
    const std::string line = Line();
    const std::string current = line.size() > 3 && line[3] == ':' ? line.substr(0, 3) : "zip";
    if (CreateSFX->Checked()) {
        if (!zip_ZIP->Enabled() || zip_ARJ->Checked() || zip_RAR->Checked() || zip_ACE->Checked())
            SetPackerInTarget("exe", current);
        else
            SetPackerInTarget("exe", "zip");
        if (!zip_RAR->Checked() && !zip_ACE->Checked())
            Multivolume->SetChecked(false);
    } else {
        SetPackerInTarget(strcasecmp(current.c_str(), "lha") == 0 ? "lzh" : current, current);
    }
}

// Counterpart of the multi-volume step in CreateSFXClick. Both handlers clear the other box only
// when their own has been ticked, so the two cannot call each other endlessly.
void TDLGZIP::MultivolumeClick(TObject*)
{
    if (Multivolume->Checked() && !zip_RAR->Checked())
        CreateSFX->SetChecked(false);
}

void TDLGZIP::MoveToArchiveClick(TObject*)
{
    SetPromptFor(PromptShowsPacking);
}

// Swaps the base name for "*" and back: "zip:c:\tmp\docs.zip" splits into head "zip:c:\tmp\", base
// "docs" and tail ".zip", giving "zip:c:\tmp\*.zip". Clearing the box puts "docs" back between the
// current head and tail, so a folder or extension changed meanwhile is kept.
void TDLGZIP::CreateSeparateArchivesClick(TObject*)
{
    if (quietSeparate_)
        return;
    // Reset on each pass through here, so code that ticks the box and wants it to count as forced
    // must set the flag afterwards, as ShowPackDialog does.
    SeparateForced = false;
    const std::string line = Line();
    std::size_t nameStart = 0;
    if (const std::size_t slash = line.rfind('\\'); slash != std::string::npos) {
        nameStart = slash + 1;
    } else {
        // Without a backslash the name starts right behind a two- or three-letter prefix, and
        // behind an opening quote if there is one: in zip:"docs.zip" it starts at index 5.
        if (line.size() > 2 && line[2] == ':')
            nameStart = 3;
        else if (line.size() > 3 && line[3] == ':')
            nameStart = 4;
        if (nameStart > 0 && nameStart < line.size() && line[nameStart] == '"')
            ++nameStart;
    }
    const std::string head = line.substr(0, nameStart);
    const std::string name = line.substr(nameStart);
    std::size_t tailStart = ExtensionStart(name, 0);
    // With no extension, the tail is just the closing quote, so the star still goes inside the
    // quotes.
    if (tailStart == std::string::npos)
        tailStart = name.rfind('"');
    const std::string tail = tailStart == std::string::npos ? std::string() : name.substr(tailStart);
    std::string middle;
    if (CreateSeparateArchives->Checked()) {
        SavedBaseName = name.substr(0, tailStart == std::string::npos ? name.size() : tailStart).substr(0, 259);
        middle = "*";
    } else {
        middle = SavedBaseName;
    }
    SetLine(head + middle + tail);
}

void TDLGZIP::ConfigNowClick(TObject*)
{
    // The options dialog at its ZIP page or its packer page, owned by this dialog; without the
    // configuration, through the main window's command of that page (485 or 491).
    const bool zipPage = zip_ZIP->Checked() || zip_GZ->Checked() || zip_TGZ->Checked();
    if (const auto& open = ConfigurationServices().openOptionsPage) {
        open(Handle(), zipPage ? 10 : 9);
        return;
    }
    SendMessage(MainFormHandle(), WM_EXECCOMMAND, zipPage ? kCmOptionsZipPage : kCmOptionsPackerPage, 0);
}

// Lets the user pick a folder, starting from the line without its three-letter prefix. With such a
// prefix the file name is kept: choosing "d:\b" for "zip:c:\a\docs.zip" gives "zip:d:\b\docs.zip".
// Without one, the folder becomes the whole line. Cancelling changes nothing.
void TDLGZIP::id_calltreeClick(TObject*)
{
    std::string line = Line().substr(0, 255);
    bool withPrefix = false;
    if (line.size() > 3 && line[3] == ':') {
        line = line.substr(4);
        withPrefix = true;
    }
    std::string folder = line;
    if (!inputdlg::ChooseDirectory(Handle(), folder, 255, ZipText->Handle()))
        return;
    if (withPrefix) {
        // Read afresh because the copy above was cut to 255 characters; the file name at the end
        // may lie beyond that.
        const std::string current = Line();
        const std::size_t slash = current.rfind('\\');
        std::string fileName = slash == std::string::npos ? current.substr(std::min<std::size_t>(4, current.size()))
                                                          : current.substr(slash + 1);
        if (!folder.empty() && folder.back() != '\\')
            folder += '\\';
        SetLine(current.substr(0, 4) + folder + fileName);
    } else {
        SetLine(folder);
    }
    ZipText->SetFocus();
}

void TDLGZIP::ZipTextKeyDown(TObject* sender, WORD& key, TShiftState)
{
    if (key != kVkF10)
        return;
    // A zeroed key counts as handled, so F10 does not go on to its usual menu action.
    key = 0;
    id_calltreeClick(sender);
}

void TDLGZIP::Button1Click(TObject*)
{
    Application->HelpContext(HelpContext);
}

// Has three outcomes: mrOk with the result fields filled, mrCancel when a multi-volume request
// cannot be met, or no ModalResult at all for a target that is too long, which keeps the dialog
// open for correction.
void TDLGZIP::OkClick(TObject*)
{
    ResultMode = MoveToArchive->Checked() ? 3 : 1;
    std::string line = Line();
    const std::size_t colon = line.find(':');
    // A target longer than the caller's room is refused, never cut: a cut path names another file.
    const std::size_t room = static_cast<std::size_t>(MaxLength);
    // No packer prefix means a plain copy or move: type 0, the whole line as target, and the
    // archive boxes are not consulted.
    if (colon == std::string::npos || colon < 2) {
        if (line.size() > room)
            return RefuseLongTarget();
        ResultTarget = line;
        ResultType = 0;
        ModalResult = mrOk;
        return;
    }
    // An opening quote behind the prefix shifts the drive letter by one: it is at index 4 in
    // zip:c:\x and at index 5 when the path is quoted.
    const std::size_t q = colon + 1 < line.size() && line[colon + 1] == '"' ? 1 : 0;
    ResultType = ParsePackerPrefix(line);
    // The drive letter right behind a three-letter prefix ("zip:c:...").
    const bool hasDrive = line.size() > 5 + q && line[5 + q] == ':';
    if (CreateSFX->Checked()) {
        if (ResultType == PackerArj)
            line += " -je";
        else if (ResultType == PackerRar)
            line += " -sfx";
    }
    if (Multivolume->Checked()) {
        if (ResultType == PackerZip || ResultType == PackerZipInternal || ResultType == PackerZipExternal) {
            // A multi-volume ZIP is refused when the line names a drive that is not removable. A
            // path without a drive letter passes this test.
            if (hasDrive && !DriveRemovable(line[4 + q])) {
                MessageBox(Handle(), LangStr(186), kApplicationTitle, MB_OK | MB_ICONEXCLAMATION);
                ModalResult = mrCancel;
                return;
            }
            line += " -&v";
        } else if (ResultType == PackerArj || ResultType == PackerRar || ResultType == PackerAce) {
            std::string sw = ResultType == PackerArj ? " -vva" : " -v";
            // Only a removable drive named in the line gets the switch without a size. In all
            // other cases the user is asked for the volume size, with 1440 offered.
            if (!hasDrive || !DriveRemovable(line[4 + q])) {
                std::string size = "1440";
                if (InputLineDialogPlain(Handle(), kApplicationTitle, LangStr(175), size, 20) != mrOk) {
                    ModalResult = mrCancel;
                    return;
                }
                // The size becomes part of the packer's switch: only a number is taken.
                if (!AllDigits(size)) {
                    MessageBeep(MB_ICONEXCLAMATION);
                    ModalResult = mrCancel;
                    return;
                }
                // An entry of 1440 gives " -vv1440" for ARJ, " -v1440f" for RAR and " -v1440" for
                // ACE; 2000 gives " -v2000k" for RAR, as only the four listed sizes take the "f".
                sw = std::string(" -v") + (ResultType == PackerArj ? "v" : "") + size;
                if (ResultType == PackerRar)
                    sw += size == "1440" || size == "1200" || size == "720" || size == "360" ? "f" : "k";
            }
            line += sw;
        }
    }
    // Checked again here because the switches added above count towards the caller's room, while
    // the prefix does not. They were appended at the end, so the colon's index still holds.
    if (line.size() - colon - 1 > room)
        return RefuseLongTarget();
    ResultTarget = line.substr(colon + 1);
    ModalResult = mrOk;
}

void TDLGZIP::RefuseLongTarget()
{
    MessageBeep(MB_ICONEXCLAMATION);
    ZipText->SetFocus();
}

// Returns 1 for OK and 2 otherwise. The sign of type matters: a negative value fixes the packer
// and disables the other buttons and the separate-archives box. On entry, separate says whether
// that box may be used; on return, whether it is ticked, even after a cancel. The other references
// change only on OK.
WORD ShowPackDialog(HWND owner, const std::string& caption, std::string& target, int maxLength, bool& withPaths,
                    bool& recurse, int& type, int& mode, int count, const std::string* entryExtension,
                    std::string* password, bool& separate)
{
    TDLGZIP dlg(nullptr);
    dlg.SetCaption(caption);
    // The four texts must be set before the move box is ticked, since its handler shows one of
    // them at once.
    dlg.PackPrompt = Formatted(99, count);
    dlg.MovePrompt = Formatted(102, count);
    dlg.CopyPrompt = Formatted(96, count);
    dlg.RenamePrompt = Formatted(97, count);
    if (mode != 1)
        dlg.MoveToArchive->SetChecked(true);
    dlg.Prompt->SetCaption(mode == 1 ? dlg.PackPrompt : dlg.MovePrompt);
    dlg.PromptShowsPacking = true;
    dlg.EntryExtension = entryExtension != nullptr ? entryExtension->substr(0, 259) : std::string();
    dlg.MaxLength = maxLength;
    dlg.ZipText->SetMaxLength(maxLength + 4);   // room for the prefix in front of the path
    dlg.Storedir->SetChecked(withPaths);
    dlg.Recurse->SetChecked(recurse);
    const int absType = type < 0 ? -type : type;
    TRadioButton* button = dlg.ButtonOf(static_cast<PackerTypeCode>(absType));
    // Ticked before the text is filled in: the click handler rewrites the line, and run later it
    // could exchange the extension of the caller's target.
    dlg.TickPacker(button != nullptr ? button : dlg.zip_ZIP);
    dlg.ZipText->SetText(std::string(PackerTypeName(static_cast<PackerTypeCode>(absType))) + ":" + target);
    dlg.SeparateForced = false;
    // A gz file holds a single packed file, so several entries need one archive each.
    if (type == PackerGz && count > 1) {
        dlg.CreateSeparateArchives->SetChecked(true);
        // Must follow the tick, whose handler clears this flag. It lets SetPackerInTarget undo the
        // tick when the user changes to another packer.
        dlg.SeparateForced = true;
    }
    if (type < 0) {
        dlg.CreateSeparateArchives->SetEnabled(false);
        for (PackerTypeCode t : {PackerZip, PackerArj, PackerLzh, PackerRar, PackerUc2, PackerAce, PackerTar,
                                 PackerGz, PackerTgz})
            if (t != absType)
                dlg.ButtonOf(t)->SetEnabled(false);
        if (dlg.ButtonOf(static_cast<PackerTypeCode>(absType)) == nullptr)
            dlg.zip_ZIP->SetEnabled(false);
    } else {
        dlg.CreateSeparateArchives->SetEnabled(separate);
    }
    dlg.ZipText->SetFocus();
    const WORD result = ShowModalFor(owner, &dlg);
    separate = dlg.CreateSeparateArchives->Checked();
    if (result != mrOk)
        return 2;
    target = dlg.ResultTarget;
    type = dlg.ResultType;
    mode = dlg.ResultMode;
    withPaths = dlg.Storedir->Checked();
    recurse = dlg.Recurse->Checked();
    if (password != nullptr)
        password->clear();
    return 1;
}
