/*
 * Builds a dialog of caption and value labels and, when it is shown, fills the values from the
 * version resource of FileName. FormShow loads the resource block, ChooseVersionKey settles on one
 * string table in it, and ShowVersionValue then reads each string under that table's key into its
 * label. FileName has to be set before the dialog is shown, as ShowVersionInfo does. Labels whose
 * string is not found keep the text the constructor gave them, so a file without a version
 * resource needs no separate handling.
 */
#include "mainwin/versiondlg.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "platform/win16/profile.h"
#include "platform/win16/ver.h"

namespace {

// ---- constants ----

constexpr WORD kGerman = 1031, kSwissGerman = 2055;
constexpr WORD kUsEnglish = 0x0409, kAnsiCodePage = 0x04E4;
// Caps both the value texts and the file name; 259 characters and a terminating zero make 260.
constexpr size_t kMaxValue = 259;

// ---- helpers ----

std::string Hex4(WORD value)
{
    char out[8] = "";
    WordToHex(value, out);
    return out;
}

struct Translation {
    WORD language = 0, codePage = 0;
};

// Reads the language and code page pairs stored under text 1009. Each pair is four bytes, two
// little-endian words: 09 04 E4 04 gives language 0x0409 and code page 0x04E4. The list is empty
// when the block has no such value, and callers must allow for that.
std::vector<Translation> TranslationsOf(const void* block)
{
    std::vector<Translation> pairs;
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block, LangStr(1009), &data, &length))
        return pairs;
    const auto* p = static_cast<const unsigned char*>(data);
    // Testing i + 4 against the length drops an incomplete pair at the end instead of reading past
    // the data.
    for (UINT i = 0; i + 4 <= length; i += 4)
        pairs.push_back({static_cast<WORD>(p[i] | (p[i + 1] << 8)), static_cast<WORD>(p[i + 2] | (p[i + 3] << 8))});
    return pairs;
}

// An entry that exists but has length zero counts as missing, so ChooseVersionKey goes on to the
// next key.
bool HasValue(const void* block, const std::string& key, WORD textNumber)
{
    void* data = nullptr;
    UINT length = 0;
    return VerQueryValue(block, (key + LangStr(textNumber)).c_str(), &data, &length) && length > 0;
}

TLabel* MakeLabel(TWinControl* parent, TComponent* owner, const char* name, const char* caption,
                  int left, int top, int width, int height)
{
    auto* label = new TLabel(owner);
    label->Name = name;
    label->SetParent(parent);
    label->SetBounds(left, top, width, height);
    label->SetCaption(caption);
    // Values such as company names may hold an ampersand, which has to show as itself and not
    // underline the next letter.
    label->ShowAccelChar = false;
    return label;
}

}  // namespace

// ---- the dialog ----

TVERSIONINFODLG::TVERSIONINFODLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Version information");
    SetClientWidth(448);
    SetClientHeight(215);
    HelpContext = 400;
    Position = TPosition::poScreenCenter;
    OnShow = [this](TObject* s) { FormShow(s); };
    Versioninformation = new TGroupBox(this);
    Versioninformation->Name = "Versioninformation";
    Versioninformation->SetParent(this);
    Versioninformation->SetBounds(8, 4, 432, 170);
    Versioninformation->SetCaption("Version information");
    // One row per line of the dialog. The table holds the addresses of the label members, so the
    // loop below can create the labels and assign the members in one place.
    const struct {
        TLabel** caption;
        const char* name;
        const char* text;
        TLabel** value;
        const char* valueName;
    } rows[] = {
        {&Filename, "Filename", "File name:", &id_verFilename, "id_verFilename"},
        {&Description, "Description", "Description:", &id_verFileDescription, "id_verFileDescription"},
        {&Productname, "Productname", "Product name:", &id_verProductName, "id_verProductName"},
        {&Company, "Company", "Company:", &id_verCompany, "id_verCompany"},
        {&Fileversion, "Fileversion", "File version:", &id_verFileVersion, "id_verFileVersion"},
        {&Productversion, "Productversion", "Product version:", &id_verProductVersion, "id_verProductVersion"},
        {&Copyright, "Copyright", "Copyright:", &id_verCopyright, "id_verCopyright"},
    };
    int top = 18;
    for (const auto& r : rows) {
        // The description may wrap, so its label is 35 high and the next row starts 38 lower
        // instead of 20: the rows begin at 18, 38, 76, 96 and so on.
        const bool description = r.value == &id_verFileDescription;
        *r.caption = MakeLabel(Versioninformation, this, r.name, r.text, 10, top, 110, 16);
        *r.value = MakeLabel(Versioninformation, this, r.valueName, "-", 124, top, 300, description ? 35 : 16);
        top += description ? 38 : 20;
    }
    id_verFileDescription->SetWordWrap(true);
    // This text stays when FormShow returns early or finds no description, since ShowVersionValue
    // changes a label only for a value it has found.
    id_verFileDescription->SetCaption("No version information found in this file!");
    Ok = MakeCloseButton(this, "Ok", "OK", {179, 182, 90, 25}, mrCancel);
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5800;
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

// Works on the caller's keyPath in place and cuts it back to its old length on every path, so
// FormShow can use one string for all six values. A null label turns the call into a mere test for
// the value.
bool ShowVersionValue(const void* block, std::string& keyPath, WORD textNumber, TLabel* label)
{
    const size_t keep = keyPath.size();
    keyPath += LangStr(textNumber);
    void* data = nullptr;
    UINT length = 0;
    const bool found = VerQueryValue(block, keyPath.c_str(), &data, &length) && data != nullptr;
    if (found && label != nullptr) {
        const char* text = static_cast<const char*>(data);
        size_t n = std::min<size_t>(length, kMaxValue);
        // The reported length may include the terminating zero or padding; the text ends at the
        // first zero byte within the length, and without one at the limit.
        n = strnlen(text, n);
        label->SetCaption(std::string(text, n));
    }
    keyPath.resize(keep);
    return found;
}

// Builds up to four candidate keys and takes the first whose table has a non-empty description
// (text 1012). The wanted pair is US English unless german is set and the file lists a German or
// Swiss German pair.
std::string ChooseVersionKey(const void* block, bool german)
{
    const std::string base = LangStr(1010);
    const std::vector<Translation> pairs = TranslationsOf(block);
    Translation pair{kUsEnglish, kAnsiCodePage};
    if (german) {
        // Both words are compared with the language numbers, so a pair stored with the code page
        // first is recognised too.
        for (const Translation& t : pairs)
            if (t.language == kGerman || t.language == kSwissGerman || t.codePage == kGerman ||
                t.codePage == kSwissGerman) {
                pair = t;
                break;
            }
    }
    // Each pair is tried in both orders, because files differ in which word comes first: for 0409
    // and 04E4 the keys end in 040904E4 and then 04E40409. After the wanted pair comes the first
    // pair the file lists, whatever its language.
    const std::string tries[] = {
        base + Hex4(pair.language) + Hex4(pair.codePage),
        base + Hex4(pair.codePage) + Hex4(pair.language),
        pairs.empty() ? std::string() : base + Hex4(pairs[0].language) + Hex4(pairs[0].codePage),
        pairs.empty() ? std::string() : base + Hex4(pairs[0].codePage) + Hex4(pairs[0].language),
    };
    for (const std::string& key : tries)
        if (!key.empty() && HasValue(block, key, 1012))
            return key;
    // No table has a description, but other strings may still be there, so the file's own first
    // pair is used, or the wanted pair when it lists none.
    return pairs.empty() ? tries[0] : tries[2];
}

void TVERSIONINFODLG::FormShow(TObject*)
{
    id_verFilename->SetCaption(FileName);
    char shortName[MAX_PATH] = "";
    FsShortPathName(FileName.c_str(), shortName);
    // The long name serves when no short name was delivered.
    const char* name = shortName[0] != 0 ? shortName : FileName.c_str();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(name, &handle);
    // Returning here or below leaves the dashes and the "no version information" text standing
    // beside the file name.
    if (size == 0)
        return;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfo(name, handle, size, block.data()))
        return;
    char language[8] = "";
    GetProfileString("intl", "sLanguage", "", language, 7);
    // The key is a modifiable copy, because ShowVersionValue appends to it and cuts it back.
    std::string key = ChooseVersionKey(block.data(), strcasecmp(language, "deu") == 0);
    ShowVersionValue(block.data(), key, 1012, id_verFileDescription);
    ShowVersionValue(block.data(), key, 1011, id_verCompany);
    ShowVersionValue(block.data(), key, 1013, id_verFileVersion);
    ShowVersionValue(block.data(), key, 1014, id_verProductName);
    ShowVersionValue(block.data(), key, 1015, id_verProductVersion);
    ShowVersionValue(block.data(), key, 1016, id_verCopyright);
}

void ShowVersionInfo(HWND owner, const char* fileName)
{
    TVERSIONINFODLG dlg(nullptr);
    dlg.FileName = std::string(fileName ? fileName : "").substr(0, kMaxValue);
    ShowModalFor(owner, &dlg);
}
