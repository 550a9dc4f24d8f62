/*
 * Builds, fills and stores two options pages, one for the external archive programs and one for
 * ZIP packing. For each page the build step must come first, because it creates the controls that
 * loading fills and saving reads; loading marks the page in pageLoaded, and saving does nothing
 * without that mark. Handlers consult two shared flags of the dialog: loading keeps program-made
 * changes from enabling Apply, and quietClick keeps a change made in code from being taken for the
 * user's click. The ZIP-NT box leads from the packer command to a checksum of the program file,
 * then to a table lookup, and from there to the variant number that saving writes, if need be
 * after a patched copy has been made.
 */
#include "config/confpack.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/startconfig.h"
#include "config/usercmd.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/msgbox.h"

namespace {

constexpr const char* kPacker = "Packer";

// One known program file. A row matches only when both the sum and the size agree, because the
// table holds several rows of equal size, such as the two of 126976 bytes.
struct ZipNtRow {
    std::uint32_t fingerprint;
    std::uint32_t size;
    ZipNtKind kind;
    bool offeredOnBrowse;  // a file picked with ">>" that is this one ticks the ZIP-NT box
};
// Ready and Unpatched rows of equal size are one patched byte apart. For 91136 bytes the sums
// differ by 0x162C = 5676 = 258 * 22: offset 0x1D01 is place 258 in its block of 1024, so lowering
// that byte by 22 turns the Unpatched sum into the Ready one.
constexpr ZipNtRow kZipNt[] = {
    {0x03AF15B8, 91136, ZipNtKind::Ready, true},
    {0x32C6FA71, 112128, ZipNtKind::Ready, true},
    {0x671A2CBB, 126976, ZipNtKind::Ready, false},
    {0x695BAD54, 126976, ZipNtKind::Ready, false},
    {0x233272DD, 104448, ZipNtKind::SecondStyle, true},
    {0x2CFE1F8D, 108032, ZipNtKind::SecondStyle, true},
    {0x03AF2BE4, 91136, ZipNtKind::Unpatched, true},
    {0x32C70847, 112128, ZipNtKind::Unpatched, true},
};

// The byte that the patch sets to a line feed, by the unpatched file's size.
std::uint32_t PatchOffset(std::uint32_t size)
{
    // Only sizes of Unpatched rows make sense here. The table has two, 91136 and 112128, so
    // everything other than the first takes the second offset; a new Unpatched size needs its own
    // case.
    return size == 91136 ? 0x1D01 : 0x20A0;
}

// A check box whose click goes to the dialog's common handler. The handler holds the dialog by
// reference, so the dialog must outlive the box.
TCheckBox* AnyBox(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* caption, int left, int top,
                  int width = 380)
{
    TCheckBox* box = PlaceCheck(&d, parent, name, caption, left, top, width);
    box->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    return box;
}

// A packer's command edit with its ">>" button, which picks a program for it.
TEdit* PackerEdit(TDLGCONFIGALL& d, TWinControl* parent, const char* name, const char* buttonName, const char* label,
                  int top, TButton*& button)
{
    // The label's component name is derived from the edit's, so "arj_packer" gets
    // "arj_packerLabel".
    PlaceLabel(&d, parent, (std::string(name) + "Label").c_str(), label, 8, top + 3, 110);
    TEdit* edit = PlaceEdit(&d, parent, name, 120, top, 250, 255);
    edit->OnChange = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    button = PlaceButton(&d, parent, buttonName, ">>", 374, top, 30, 21);
    // The button keeps the edit's pointer rather than the dialog's field, since the caller assigns
    // that field only after this function returns.
    button->OnClick = [edit](TObject*) { BrowseIntoEdit(edit, "*.exe", false); };
    return edit;
}

// A switch stored as a number: 0 is off and every other value is on.
bool Flag(const char* key, int defaultValue)
{
    return ReadKeyNumber(kPacker, key, defaultValue) != 0;
}

// The limit of 259 characters matches the cut that the save functions apply when they write these
// commands back.
std::string Command(const char* key, const char* defaultValue)
{
    return ReadKeyText(kPacker, key, defaultValue, 259);
}

// The program of a packer command: its text up to the first blank.
std::string ProgramOf(const std::string& command)
{
    // "pkzip.exe -ex" gives "pkzip.exe". Without a blank, find returns npos and substr keeps the
    // whole text; an empty command stays empty.
    return command.substr(0, command.find(' '));
}

// Click handler of the three fixed rates: copies the rate into the value edit, which is the one
// place SaveZipPage reads it from. The radio buttons themselves are not stored.
void SetRate(TDLGCONFIGALL& d, const char* value, TRadioButton* button)
{
    if (!button->Checked())
        return;
    d.internalzip_value->SetText(value);
    if (!d.loading)
        EnableApply(d);
}

// Whether the temporary folder text names a folder the program can change into; the current
// directory is the same afterwards.
bool TemporaryFolderExists(const std::string& typed)
{
    char expanded[MAX_PATH] = {};
    // The copy stops one short of the buffer, so the zero from the initialiser stays as the
    // terminator even for an overlong text.
    typed.copy(expanded, sizeof expanded - 1);
    ExpandEnvironmentVars(expanded, sizeof expanded - 1);
    char previous[MAX_PATH] = {};
    FsGetDir(previous, 0, sizeof previous);
    FsChDirPath(expanded);
    // The result has to be taken before changing back, because LastFileError is shared and the
    // second directory change may overwrite it.
    const bool ok = LastFileError == 0;
    FsChDirPath(previous);
    return ok;
}

}  // namespace

// When the file cannot be opened, the result is false and both output values stay as the caller
// set them. Otherwise the file is read in blocks of 1024, and the weights start again at 1 in each
// block: a file with the bytes 2 and 3 gives 2 * 1 + 3 * 2 = 8.
bool PackerFileFingerprint(const std::string& fileName, std::uint32_t& fingerprint, std::uint32_t& size)
{
    const FsHandle handle = FsOpen(fileName.c_str(), fmOpenRead);
    if (LastFileError != 0)
        return false;
    std::uint32_t sum = 0;
    std::vector<unsigned char> block(1024);
    for (;;) {
        WORD got = 0;
        FsRead(handle, block.data(), 1024, got);
        if (LastFileError != 0)
            break;
        for (WORD i = 0; i < got; ++i)
            sum += static_cast<std::uint32_t>(block[i]) * (i + 1u);
        // A short block marks the end of the file. A file whose length is a multiple of 1024 takes
        // one more read, which brings 0 bytes and adds nothing to the sum.
        if (got < 1024)
            break;
    }
    size = static_cast<std::uint32_t>(FsFileSize(handle));
    FsClose(handle);
    fingerprint = sum;
    return true;
}

ZipNtKind ZipNtKindOf(std::uint32_t fingerprint, std::uint32_t size)
{
    // Sum and size are compared together, and a file that fits no row is Unknown, which makes
    // zip_zipntClick ask the user instead of deciding itself.
    for (const ZipNtRow& row : kZipNt)
        if (row.fingerprint == fingerprint && row.size == size)
            return row.kind;
    return ZipNtKind::Unknown;
}

// Works only on a name with a folder in it, since the copy is placed beside the original. The
// original is just read; the size selects the byte to change and should be the one
// PackerFileFingerprint returned for the same file.
std::string PatchZipNt(const std::string& packer, std::uint32_t size)
{
    const size_t slash = packer.rfind('\\');
    if (slash == std::string::npos)
        return "";
    const std::string copy = packer.substr(0, slash + 1) + "kldmzip#.exe";
    const auto host = kvhost::HostPathOf(packer);
    const auto hostFolder = kvhost::HostPathOf(packer.substr(0, slash + 1));
    if (!host || !hostFolder)
        return "";
    std::ifstream in(*host, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::uint32_t at = PatchOffset(size);
    if (!in.eof() && in.fail())
        return "";
    // The size came from the caller and not from this read, so the offset is checked against the
    // bytes really held before one is overwritten.
    if (bytes.size() <= at)
        return "";
    bytes[at] = '\n';
    // The copy is written whole under a private name and only then takes its own name.
    kvhost::FolderHandle folder;
    if (kvhost::OpenFolderBelow(*hostFolder, {}, false, folder) != 0)
        return "";
    kvhost::NewFileInFolder file;
    // The three steps run in order and the first failure skips the rest, so the final name is
    // taken only after the whole content has been written. Create takes over the folder handle,
    // which must not be used afterwards.
    if (file.Create(std::move(folder), "kldmzip#.exe") != 0 || file.Write(bytes.data(), bytes.size()) != 0 ||
        file.Commit() != 0)
        return "";
    return copy;
}

// ---- Packer ----

void BuildPackerPage(TDLGCONFIGALL& d)
{
    // Each group is placed before its contents, because the helpers need it as the parent. The
    // positions given here are partly provisional: LoadPackerPage closes up the lower groups.
    TPage* page = d.Notebook->Page(PagePacker);
    d.zip_likedirs = AnyBox(d, page, "zip_likedirs", "Treat archives like &directories", 8, 0);
    d.ARJ = PlaceGroup(&d, page, "ARJ", " ARJ ", 4, 20, 420, 80);
    d.arj_packer = PackerEdit(d, d.ARJ, "arj_packer", "id_zip_find3", "&ARJ packer:", 16, d.id_zip_find3);
    d.arj_useinternal = AnyBox(d, d.ARJ, "arj_useinternal", "&Use internal un-ARJ if possible", 8, 40);
    d.arj_longnames =
        AnyBox(d, d.ARJ, "arj_longnames", "&Pass long filenames to ARJ (ARJ 2.55 or later required)", 8, 58, 400);
    d.LHA = PlaceGroup(&d, page, "LHA", " LHA ", 4, 102, 420, 62);
    d.lha_packer = PackerEdit(d, d.LHA, "lha_packer", "id_zip_find4", "&LHA packer:", 16, d.id_zip_find4);
    d.lzh_useinternal = AnyBox(d, d.LHA, "lzh_useinternal", "Use &internal un-LZH if possible", 8, 40);
    d.RAR = PlaceGroup(&d, page, "RAR", " RAR ", 4, 166, 420, 62);
    d.rar_packer = PackerEdit(d, d.RAR, "rar_packer", "id_zip_find5", "&RAR Packer:", 16, d.id_zip_find5);
    d.rar_useinternal = AnyBox(d, d.RAR, "rar_useinternal", "Use internal un-RAR if possible", 8, 40);
    d.UC2 = PlaceGroup(&d, page, "UC2", " UC2 ", 4, 230, 420, 44);
    d.uc2_packer = PackerEdit(d, d.UC2, "uc2_packer", "id_zip_find6", "UC&2 Packer:", 16, d.id_zip_find6);
    d.ACE = PlaceGroup(&d, page, "ACE", " ACE ", 4, 276, 420, 62);
    d.ace_packer = PackerEdit(d, d.ACE, "ace_packer", "Button1", "AC&E (> v 1.2b):", 16, d.Button1);
    d.ace_useinternal = AnyBox(d, d.ACE, "ace_useinternal", "Use internal un-ACE if possible", 8, 40);
    d.TarGroup = PlaceGroup(&d, page, "TarGroup", " TAR ", 4, 340, 420, 40);
    d.tar_linuxcompatible = AnyBox(d, d.TarGroup, "tar_linuxcompatible",
                                   "Create &TAR archives for Linux (unchecked: for SunOS)", 8, 16, 400);
    d.AdditionalPackers = PlaceGroup(&d, page, "AdditionalPackers", " Additional packers ", 4, 382, 420, 30);
}

void LoadPackerPage(TDLGCONFIGALL& d)
{
    // Stands before the loaded check, so the group is hidden again on every call and not just on
    // the first.
    d.AdditionalPackers->Hide();
    if (d.pageLoaded[PagePacker])
        return;
    d.pageLoaded[PagePacker] = true;
    d.zip_likedirs->SetChecked(ZIPlikeDirectory);
    d.arj_useinternal->SetChecked(Flag("InternalUnarj", 1));
    d.arj_longnames->SetChecked(Flag("ARJlongnames", 0));
    d.lzh_useinternal->SetChecked(Flag("InternalUnlzh", 1));
    d.arj_packer->SetText(Command("ARJ", "arj.exe"));
    d.lha_packer->SetText(Command("LHA", "lha.exe"));
    d.rar_packer->SetText(Command("RAR", "rar.exe"));
    d.uc2_packer->SetText(Command("UC2", "uc.exe"));
    d.ace_packer->SetText(Command("ACE", "ace.exe"));
    d.tar_linuxcompatible->SetChecked(Flag("LinuxCompatible", 1));
    // With their check boxes hidden, the RAR and ACE groups shrink to the height of UC2 and the
    // groups below move up, each 1 under its predecessor. From the positions in BuildPackerPage:
    // UC2 goes to 166 + 44 + 1 = 211, ACE to 256 and TAR to 301. The order matters, as each top is
    // computed from the group just moved.
    d.rar_useinternal->Hide();
    d.ace_useinternal->Hide();
    d.RAR->SetHeight(d.UC2->Height());
    d.UC2->SetTop(d.RAR->Top() + d.RAR->Height() + 1);
    d.ACE->SetHeight(d.UC2->Height());
    d.ACE->SetTop(d.UC2->Top() + d.UC2->Height() + 1);
    d.TarGroup->SetTop(d.ACE->Top() + d.ACE->Height() + 1);
}

void SavePackerPage(TDLGCONFIGALL& d)
{
    // A page that was never loaded still has its controls as built; writing them would replace the
    // user's settings with blanks and unticked boxes.
    if (!d.pageLoaded[PagePacker])
        return;
    // The global is set together with its key, because LoadPackerPage takes this box from the
    // global and not from the settings file.
    ZIPlikeDirectory = d.zip_likedirs->Checked();
    WriteKeySwitch(kPacker, "ZIPlikeDirectory", ZIPlikeDirectory);
    WriteKeySwitch(kPacker, "InternalUnarj", d.arj_useinternal->Checked());
    WriteKeySwitch(kPacker, "ARJlongnames", d.arj_longnames->Checked());
    WriteKeySwitch(kPacker, "InternalUnlzh", d.lzh_useinternal->Checked());
    WriteKeySwitch(kPacker, "LinuxCompatible", d.tar_linuxcompatible->Checked());
    WriteKeyText(kPacker, "ARJ", d.arj_packer->Text().substr(0, 259));
    WriteKeyText(kPacker, "LHA", d.lha_packer->Text().substr(0, 259));
    WriteKeyText(kPacker, "RAR", d.rar_packer->Text().substr(0, 259));
    WriteKeyText(kPacker, "UC2", d.uc2_packer->Text().substr(0, 259));
    WriteKeyText(kPacker, "ACE", d.ace_packer->Text().substr(0, 259));
    // The archive commands no longer open this page by themselves on their first use.
    WriteKeyText("Configuration", "FirstTimeZIP", "0");
}

// ---- Zip packer ----

void BuildZipPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageZip);
    d.ZIP = PlaceGroup(&d, page, "ZIP", " ZIP ", 4, 0, 420, 118);
    d.zip_packer = PackerEdit(d, d.ZIP, "zip_packer", "id_zip_find1", "&ZIP packer:", 16, d.id_zip_find1);
    // Replaces the plain browse handler that PackerEdit installed, so that a newly picked program
    // also sets or clears the ZIP-NT box. Cancelling the browse changes nothing.
    d.id_zip_find1->OnClick = [&d](TObject*) {
        if (!BrowseIntoEdit(d.zip_packer, "*.exe", false))
            return;
        std::uint32_t fingerprint = 0, size = 0;
        bool known = false;
        // A file that cannot be read leaves known false and so ends with the box unticked, as does
        // a listed file whose row has offeredOnBrowse false.
        if (PackerFileFingerprint(ProgramOf(d.zip_packer->Text()), fingerprint, size))
            for (const ZipNtRow& row : kZipNt)
                known = known || (row.offeredOnBrowse && row.fingerprint == fingerprint && row.size == size);
        // Ticking the box runs zip_zipntClick through its click handler. If it is ticked already,
        // no change would occur to trigger that, so the function is called directly to work out
        // the variant for the new file.
        if (known && !d.zip_zipnt->Checked())
            d.zip_zipnt->SetChecked(true);
        else if (known)
            zip_zipntClick(d);
        else
            d.zip_zipnt->SetChecked(false);
    };
    d.zip_internalpack = PlaceCheck(&d, d.ZIP, "zip_internalpack", "Use internal ZIP &packer", 8, 40, 190);
    // Enables or greys everything that concerns only the internal packer; zip_openpartial and
    // zip_keepdamaged are left out and stay usable. Several of these controls are created further
    // down, so this handler must not run before the page is completely built.
    d.zip_internalpack->OnClick = [&d](TObject*) {
        const bool on = d.zip_internalpack->Checked();
        for (TControl* c : std::initializer_list<TControl*>{
                 d.internalzip_default, d.internalzip_max, d.internalzip_min, d.internalzip_other,
                 d.internalzip_value, d.internalzip_scroller, d.internalzip_settemp, d.internalzip_otherdir,
                 d.internalzip_tempdir, d.zip_83name, d.zip_setdate, d.none})
            c->SetEnabled(on);
        if (!d.loading)
            EnableApply(d);
    };
    d.zip_zipnt = PlaceCheck(&d, d.ZIP, "zip_zipnt", "U&se ZIP-NT 2.01", 210, 40, 190);
    d.zip_zipnt->OnClick = [&d](TObject*) {
        if (!d.quietClick)
            zip_zipntClick(d);
    };
    d.zip_extract = PackerEdit(d, d.ZIP, "zip_extract", "id_zip_find2", "ZIP &unpacker:", 62, d.id_zip_find2);
    d.zip_useinternal =
        AnyBox(d, d.ZIP, "zip_useinternal", "Always use &internal unzipping (if possible)", 8, 90, 400);

    d.Compression09 = PlaceGroup(&d, page, "Compression09", " Internal ZIP compression (0-9) ", 4, 120, 420, 84);
    TGroupBox* g = d.Compression09;
    d.internalzip_default = PlaceRadio(&d, g, "internalzip_default", "&normal compression (6)", 8, 16, 190);
    d.internalzip_default->OnClick = [&d](TObject*) { SetRate(d, "6", d.internalzip_default); };
    d.internalzip_max = PlaceRadio(&d, g, "internalzip_max", "&maximum compression (9)", 8, 34, 190);
    d.internalzip_max->OnClick = [&d](TObject*) { SetRate(d, "9", d.internalzip_max); };
    d.internalzip_min = PlaceRadio(&d, g, "internalzip_min", "&fastest compression (1)", 8, 52, 190);
    d.internalzip_min->OnClick = [&d](TObject*) { SetRate(d, "1", d.internalzip_min); };
    d.internalzip_other = PlaceRadio(&d, g, "internalzip_other", "&other:", 210, 16, 70);
    d.internalzip_other->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    d.internalzip_value = PlaceEdit(&d, g, "internalzip_value", 284, 14, 30, 1);
    d.internalzip_value->OnChange = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    // Entering the edit selects "other", since a rate typed there no longer belongs to one of the
    // fixed choices.
    d.internalzip_value->OnEnter = [&d](TObject*) { d.internalzip_other->SetChecked(true); };
    d.internalzip_scroller = new TScrollBar(&d, TScrollBarKind::sbVertical);
    d.internalzip_scroller->Name = "internalzip_scroller";
    d.internalzip_scroller->SetParent(g);
    d.internalzip_scroller->SetBounds(316, 14, 16, 21);
    // The scroll bar serves as a pair of up and down arrows: its range is 0 to 2 and it rests at
    // 1, so a step either way can be told from the rest position.
    d.internalzip_scroller->SetParams(1, 0, 2);
    d.internalzip_scroller->OnScroll = [&d](TObject*, WPARAM, int& pos) {
        if (d.quietClick || pos == 1)
            return;
        std::int64_t v = 0;
        const std::string text = d.internalzip_value->Text().substr(0, 7);
        // The value is clamped before it is narrowed to int, so a long number cannot overflow, and
        // text that is no number counts as 6.
        int rate = ParseWholeNumber(text, v) ? static_cast<int>(std::clamp<std::int64_t>(v, -100, 100)) : 6;
        // Position 0 raises the rate and position 2 lowers it, within 0 to 9: "5" with an up step
        // becomes 6, while "9" stays 9.
        rate = std::clamp(rate + (pos < 1 ? 1 : -1), 0, 9);
        d.internalzip_value->SetText(std::to_string(rate));
        d.internalzip_other->SetChecked(true);
        // Going back to the middle lets the next step go either way; quietClick keeps this move
        // from being handled as another step.
        d.quietClick = true;
        d.internalzip_scroller->SetPosition(1);
        d.quietClick = false;
    };
    d.none = PlaceLabel(&d, g, "none", "(0 = none)", 210, 40, 100);

    d.Directoryfortemporaryfiles = PlaceGroup(&d, page, "Directoryfortemporaryfiles",
                                              " Directory for temporary files (internal ZIP) ", 4, 206, 420, 62);
    g = d.Directoryfortemporaryfiles;
    d.internalzip_settemp =
        PlaceRadio(&d, g, "internalzip_settemp", "&default (\"set temp=\" in autoexec.bat)", 8, 16, 400);
    d.internalzip_settemp->OnClick = [&d](TObject* s) { d.IDAnyButtonClick(s); };
    d.internalzip_otherdir = PlaceRadio(&d, g, "internalzip_otherdir", "o&ther:", 8, 36, 70);
    d.internalzip_otherdir->OnClick = [&d](TObject*) {
        // LoadZipPage ticks this button under quietClick, which also keeps the focus from jumping
        // to the folder edit while the page is being filled.
        if (d.quietClick)
            return;
        if (!d.loading)
            EnableApply(d);
        if (d.internalzip_otherdir->Checked())
            d.internalzip_tempdir->SetFocus();
    };
    d.internalzip_tempdir = PlaceEdit(&d, g, "internalzip_tempdir", 82, 34, 320);
    d.internalzip_tempdir->OnChange = [&d](TObject*) {
        if (d.loading)
            return;
        EnableApply(d);
        // Typing a folder selects "other" by itself. During loading the handler has already
        // returned, so filling the edit does not alter the radio buttons.
        if (!d.internalzip_otherdir->Checked())
            d.internalzip_otherdir->SetChecked(true);
    };

    d.AdditionalSettings = PlaceGroup(&d, page, "AdditionalSettings", " Additional Settings ", 4, 270, 420, 84);
    g = d.AdditionalSettings;
    d.zip_83name = AnyBox(d, g, "zip_83name", "Use &8.3 short filenames", 8, 16);
    d.zip_setdate = AnyBox(d, g, "zip_setdate", "S&et ZIP date to newest file date", 8, 34);
    d.zip_openpartial = AnyBox(d, g, "zip_openpartial", "Open p&artial ZIP files", 8, 52);
    d.zip_keepdamaged = AnyBox(d, g, "zip_keepdamaged", "&Keep damaged files (bad CRC)", 210, 52, 200);
}

void LoadZipPage(TDLGCONFIGALL& d)
{
    if (d.pageLoaded[PageZip])
        return;
    d.zip_packer->SetText(Command("ZIP", "pkzip.exe"));
    d.zip_extract->SetText(Command("UnZIP", "pkunzip.exe"));
    d.zipVariant = ReadKeyNumber(kPacker, "zipnt", 0);
    // Ticking the box would otherwise start the ZIP-NT check, with its file access and message
    // boxes, merely because the page is being filled. The stored variant is taken as it is.
    d.quietClick = true;
    d.zip_zipnt->SetChecked(d.zipVariant != 0);
    d.quietClick = false;
    d.zip_internalpack->SetChecked(Flag("InternalZip", 1));
    d.zip_useinternal->SetChecked(Flag("InternalUnzip", 1));
    // An out-of-range setting is pulled to the nearest end: 12 becomes 9 and selects maximum, -3
    // becomes 0 and selects "other".
    const int rate = std::clamp(ReadKeyNumber(kPacker, "InternalZipRate", 6), 0, 9);
    (rate == 6   ? d.internalzip_default
     : rate == 9 ? d.internalzip_max
     : rate == 1 ? d.internalzip_min
                 : d.internalzip_other)
        ->SetChecked(true);
    // Needed for "other", whose click handler does not fill in a number: a stored 4 ticks that
    // button, and only this line shows the 4.
    d.internalzip_value->SetText(std::to_string(rate));
    const std::string temp = ReadKeyText(kPacker, "InternalzipTemp", "", 259);
    if (temp.empty()) {
        d.internalzip_settemp->SetChecked(true);
    } else {
        d.quietClick = true;
        d.internalzip_otherdir->SetChecked(true);
        d.quietClick = false;
        d.internalzip_tempdir->SetText(temp);
    }
    d.zip_83name->SetChecked(Flag("Zip83Name", 0));
    d.zip_setdate->SetChecked(Flag("ZipSetDateToNewest", 0));
    // These two boxes come from the program's globals, which SaveZipPage updates along with the
    // keys.
    d.zip_openpartial->SetChecked(OpenPartial);
    d.zip_keepdamaged->SetChecked(nodelete);
    d.pageLoaded[PageZip] = true;
    // Runs the box's click handler once at the end, so that the controls of the internal packer
    // match the loaded switch even if its state did not change.
    d.zip_internalpack->Click();
}

// Decides which ZIP-NT variant the packer command stands for and leaves it in zipVariant, asking
// the user where the file is unpatched or not recognised. Unticking needs no decision, because
// SaveZipPage writes "0" for an unticked box whatever the variant is.
void zip_zipntClick(TDLGCONFIGALL& d)
{
    if (!d.loading)
        EnableApply(d);
    if (!d.zip_zipnt->Checked())
        return;
    const std::string packer = ProgramOf(d.zip_packer->Text());
    std::uint32_t fingerprint = 0, size = 0;
    if (!PackerFileFingerprint(packer, fingerprint, size)) {
        MessageBox(d.Handle(), LangStr(401), LangStr(612), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Takes the tick back after a refusal or a failed patch; quietClick stops the change from
    // entering this function again.
    auto untick = [&d] {
        d.quietClick = true;
        d.zip_zipnt->SetChecked(false);
        d.quietClick = false;
    };
    switch (ZipNtKindOf(fingerprint, size)) {
    case ZipNtKind::Ready:
        // Among the Ready files, the size of 91136 selects variant 3 and the other sizes select 1.
        d.zipVariant = size == 91136 ? 3 : 1;
        return;
    case ZipNtKind::SecondStyle:
        d.zipVariant = 2;
        return;
    case ZipNtKind::Unpatched: {
        // Nothing is written to disk until the user agrees; any answer but Yes removes the tick.
        if (MessageBox(d.Handle(), LangStr(402), "Korvane", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            untick();
            return;
        }
        if (packer.find('\\') == std::string::npos)
            return;
        const std::string copy = PatchZipNt(packer, size);
        if (copy.empty()) {
            MessageBox(d.Handle(), LangStr(404), "Korvane", MB_OK);
            untick();
            return;
        }
        // The command now names the patched copy, and arguments that followed the old program name
        // are dropped. The patch replaces one byte without changing the length, so the original's
        // size still selects the right variant.
        d.zip_packer->SetText(copy);
        d.zipVariant = size == 91136 ? 3 : 1;
        MessageBox(d.Handle(), LangStr(403), "Korvane", MB_OK);
        return;
    }
    case ZipNtKind::Unknown:
        if (MessageBox(d.Handle(), LangStr(401), "Korvane", MB_YESNO | MB_ICONQUESTION) == IDYES)
            d.zipVariant = 1;
        else
            untick();
        return;
    }
}

void SaveZipPage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageZip])
        return;
    WriteKeySwitch(kPacker, "InternalZip", d.zip_internalpack->Checked());
    WriteKeySwitch(kPacker, "InternalUnzip", d.zip_useinternal->Checked());
    // An unticked box is stored as "0", which LoadZipPage reads back as unticked. With a tick,
    // variants 2 and 3 are kept and every other value becomes "1", so a ticked box is never stored
    // as 0.
    WriteKeyText(kPacker, "zipnt",
                 !d.zip_zipnt->Checked() ? "0" : d.zipVariant == 3 ? "3" : d.zipVariant == 2 ? "2" : "1");
    WriteKeyText(kPacker, "ZIP", d.zip_packer->Text().substr(0, 259));
    WriteKeyText(kPacker, "UnZIP", d.zip_extract->Text().substr(0, 259));
    if (d.internalzip_settemp->Checked()) {
        // A missing key is how the default folder is stored: LoadZipPage then reads an empty text
        // and selects the default button. An empty "other" folder is treated the same way.
        DeleteKey(kPacker, "InternalzipTemp");
    } else {
        const std::string typed = d.internalzip_tempdir->Text();
        if (typed.empty()) {
            DeleteKey(kPacker, "InternalzipTemp");
        } else if (!TemporaryFolderExists(typed)) {
            MessageBeep(0);
            char text[400];
            FormatWithShortPath(text, "Invalid path: %s!", typed.c_str());
            MessageBox(d.Handle(), text, "Korvane", MB_OK | MB_ICONEXCLAMATION);
            return;
        } else {
            WriteKeyText(kPacker, "InternalzipTemp", typed);
        }
    }
    std::int64_t rate = 0;
    const std::string rateText = d.internalzip_value->Text();
    // Only a whole number from 0 to 9 is stored: "0" stays "0", while an empty edit or a text that
    // is no number falls back to "6", the normal rate.
    WriteKeyText(kPacker, "InternalZipRate",
                 ParseWholeNumber(rateText, rate) && rate >= 0 && rate <= 9 ? std::to_string(rate) : "6");
    WriteKeySwitch(kPacker, "Zip83Name", d.zip_83name->Checked());
    WriteKeySwitch(kPacker, "ZipSetDateToNewest", d.zip_setdate->Checked());
    // The globals change together with their keys, so the running program uses the new choices at
    // once and the page shows them when it is next loaded.
    nodelete = d.zip_keepdamaged->Checked();
    OpenPartial = d.zip_openpartial->Checked();
    WriteKeySwitch(kPacker, "nodelete", nodelete);
    WriteKeySwitch(kPacker, "OpenPartial", OpenPartial);
}
