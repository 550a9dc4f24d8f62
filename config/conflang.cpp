/*
 * Builds, loads and saves the choice of language and main menu file. Loading lists the language
 * files found beside the program and keeps pairs of displayed text and file name, through which a
 * selection is turned back into a file. Picking a language also proposes the menu file of the same
 * name. Saving writes the language first, notifies the main window and translates the open dialog,
 * then does the same for the menu. The page titles come from one language text that is cut into
 * pieces and given to the pages.
 */
#include "config/conflang.h"

#include <algorithm>
#include <cstring>

#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/cmdlist.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/user.h"

namespace {

constexpr const char* kConfig = "Configuration";
// The leading blank sorts the built-in language before names that start with a letter. It must
// stay the same text in the list and in languageFiles.
constexpr const char* kEnglish = " English";
// The pages in the order of the titles of text 5102.
constexpr int kTitleOrder[OptionPageCount] = {PageLayout, PageOperation, PageDisplay, PageLanguage,
                                              PageEditView, PageFont, PageColor, PageMisc,
                                              PagePacker, PageZip, PageTabstops, PageFtp};

// The program folder's "language" subfolder, ending in "\".
std::string LanguageFolder()
{
    char program[MAX_PATH];
    GetProgramFileName(program, sizeof program);
    std::string folder = program;
    // Keeps the last backslash: "C:\prog\app.exe" becomes "C:\prog\". Without a backslash, npos +
    // 1 is 0 and the folder becomes relative.
    folder.resize(folder.rfind('\\') + 1);
    return folder + "language\\";
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The lengths are compared first because std::equal reads as many characters from `b` as `a`
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The language's name: the text before the first carriage return of the file's first 259 bytes;
// false when there is none or the file cannot be read.
bool LanguageName(const std::string& path, std::string& name)
{
    const FsHandle handle = FsOpen(path.c_str(), fmOpenRead);
    if (LastFileError != 0)
        return false;
    char head[259];
    WORD got = 0;
    FsRead(handle, head, sizeof head, got);
    FsClose(handle);
    // Built with the count, because the bytes read have no closing zero and may be fewer than 259.
    const std::string bytes(head, got);
    const size_t cr = bytes.find('\r');
    if (cr == std::string::npos)
        return false;
    name = bytes.substr(0, cr);
    return true;
}

// The file name of the selected entry ("" for the built-in English); false when nothing is
// selected.
bool SelectedLanguageFile(TDLGCONFIGALL& d, std::string& file)
{
    const int i = d.id_langlist->ItemIndex();
    if (i < 0)
        return false;
    const std::string entry = d.id_langlist->Item(i);
    // Looked up by text, since the list box is sorted and its indexes do not match languageFiles.
    // The built-in entry has an empty name.
    for (const auto& [text, name] : d.languageFiles)
        if (text == entry) {
            file = name;
            return true;
        }
    file.clear();
    return true;
}

void MarkMenuChanged(TDLGCONFIGALL& d)
{
    d.menuChanged = true;
    EnableApply(d);
}

}  // namespace

std::string MenuEditCommandLine(const std::string& path)
{
    return kvwin::JoinCommandLine({"notepad.exe", path});
}

void BuildLanguagePage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageLanguage);
    d.Panel2 = new TPanel(&d);
    d.Panel2->Name = "Panel2";
    d.Panel2->SetParent(page);
    d.Panel2->SetBounds(4, 0, 420, 300);
    d.Panel2->BevelOuter = TPanelBevel::bvNone;
    d.Label3 = PlaceLabel(&d, d.Panel2, "Label3", "&Change the language/ Sprache wechseln/ Changer de langue", 8, 6,
                          400);
    d.id_langlist = new TListBox(&d);
    d.id_langlist->Name = "id_langlist";
    d.id_langlist->SetParent(d.Panel2);
    d.id_langlist->SetBounds(8, 26, 400, 180);
    // Picking a language also sets the menu file, so one click can mark both for saving. The
    // selection made while loading is ignored.
    d.id_langlist->OnClick = [&d](TObject*) {
        if (d.loading)
            return;
        d.languageChanged = true;
        EnableApply(d);
        MenuFileFromLanguage(d);
    };
    d.Menufile = PlaceLabel(&d, d.Panel2, "Menufile", "&Main menu file:", 8, 216, 200);
    d.id_main_name = PlaceEdit(&d, d.Panel2, "id_main_name", 8, 234, 290);
    d.id_main_name->OnChange = [&d](TObject*) {
        if (!d.loading)
            MarkMenuChanged(d);
    };
    d.id_main_search = PlaceButton(&d, d.Panel2, "id_main_search", "&>>", 302, 233, 36);
    d.id_main_search->OnClick = [&d](TObject*) {
        FsChDirPath(LanguageFolder().c_str());
        if (BrowseIntoEdit(d.id_main_name, "*.mnu", false))
            MarkMenuChanged(d);
    };
    d.id_main_edit = PlaceButton(&d, d.Panel2, "id_main_edit", "&Edit", 342, 233, 66);
    d.id_main_edit->OnClick = [&d](TObject*) {
        char path[MAX_PATH] = {};
        // std::string::copy adds no closing zero; the zeroed array, with its last byte left out of
        // the copy, provides it.
        d.id_main_name->Text().copy(path, sizeof path - 1);
        ExpandEnvironmentVars(path, sizeof path - 1);
        std::string file = path;
        // Only a drive letter or a leading double backslash counts as absolute. A plain
        // "kldm_deu.mnu" is looked for in the language folder.
        const bool absolute = (file.size() >= 2 && file[1] == ':') || file.rfind("\\\\", 0) == 0;
        if (!absolute)
            file = LanguageFolder() + file;
        const int result = FsWinExec(d.Handle(), MenuEditCommandLine(file).c_str(), SW_SHOWNORMAL, false, nullptr);
        // By the WinExec convention, values below 32 are error codes.
        if (result < 32) {
            ReportExecError(d.Handle(), result);
            return;
        }
        // Opening the editor counts as a change even if the name stays the same, so that the next
        // save makes the main window reload the menu.
        MarkMenuChanged(d);
    };
}

void LoadLanguagePage(TDLGCONFIGALL& d)
{
    if (d.pageLoaded[PageLanguage])
        return;
    d.pageLoaded[PageLanguage] = true;
    std::string current = ReadKeyText(kConfig, "LanguageIni", "", 259);
    // The key may hold a path, but the files found below are compared by name alone.
    if (const size_t slash = current.rfind('\\'); slash != std::string::npos)
        current = current.substr(slash + 1);
    d.languageFiles.clear();
    d.languageFiles.emplace_back(kEnglish, "");
    // Stays on English if the stored file is not found.
    std::string select = kEnglish;
    const std::string folder = LanguageFolder();
    SearchRecord rec;
    FsFindFirst((folder + "kldm_*.lng").c_str(), 0x37, rec);
    while (LastFileError == 0) {
        std::string name;
        // The search mask 0x37 includes the directory attribute 0x10, so folders can turn up and
        // are left out here.
        if ((rec.Attr & 0x10) == 0 && LanguageName(folder + rec.Name, name)) {
            // The file name in brackets keeps two files with the same language name apart, as in
            // "Deutsch (kldm_deu.lng)".
            const std::string entry = name + " (" + rec.Name + ")";
            d.languageFiles.emplace_back(entry, rec.Name);
            if (SameNoCase(rec.Name, current))
                select = entry;
        }
        // Must stay the last call in the loop: LanguageName uses LastFileError as well, and the
        // loop test needs the result of the search.
        FsFindNext(rec);
    }
    FsFindClose(rec);
    std::vector<std::string> sorted;
    for (const auto& entry : d.languageFiles)
        sorted.push_back(entry.first);
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    d.id_langlist->Clear();
    int selected = -1;
    for (size_t i = 0; i < sorted.size(); ++i) {
        d.id_langlist->AddItem(sorted[i]);
        // Finds the selected entry again after sorting; the first one that starts with its text
        // wins.
        if (selected < 0 && sorted[i].rfind(select, 0) == 0)
            selected = static_cast<int>(i);
    }
    d.id_langlist->SetItemIndex(selected);
    d.id_main_name->SetText(ReadKeyText(kConfig, "Mainmenu", "", 259));
    d.languageChanged = false;
    d.menuChanged = false;
}

// Proposes the menu file that belongs to the selected language: "kldm_deu.lng" gives
// "kldm_deu.mnu". For the built-in English the name is emptied. Without a selection it only beeps.
void MenuFileFromLanguage(TDLGCONFIGALL& d)
{
    std::string file;
    if (!SelectedLanguageFile(d, file)) {
        MessageBeep(0);
        return;
    }
    if (file.empty()) {
        d.id_main_name->SetText("");
        MarkMenuChanged(d);
        return;
    }
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return;
    const std::string menu = file.substr(0, dot) + ".mnu";
    // An unchanged name is not marked, so the menu is not reloaded for nothing.
    if (menu != d.id_main_name->Text()) {
        d.id_main_name->SetText(menu);
        MarkMenuChanged(d);
    }
}

void SaveLanguagePage(TDLGCONFIGALL& d)
{
    if (!d.pageLoaded[PageLanguage] || (!d.languageChanged && !d.menuChanged))
        return;
    if (d.languageChanged) {
        std::string file;
        // Without a selection the function ends here with both flags still set, and the menu name
        // is not written either.
        if (!SelectedLanguageFile(d, file)) {
            MessageBeep(0);
            return;
        }
        if (file.empty()) {
            // Loading reads a missing key as an empty name, which selects the built-in English.
            DeleteKey(kConfig, "LanguageIni");
            d.languageRecreate = true;
        } else {
            WriteKeyText(kConfig, "LanguageIni", file);
        }
        if (MainFormHandle() != 0)
            SendMessage(MainFormHandle(), WM_LANGUAGECHANGED, 0, 0);
        // After a switch to English the open dialog is not translated in place; languageRecreate
        // stays set for that case instead.
        if (!d.languageRecreate) {
            TranslateForm(&d, d.Translate1);
            ApplyPageTitles(d);
        }
        d.languageChanged = false;
    }
    // Comes after the language part, so the main window has handled the new language before it is
    // told to reload the menu.
    if (d.menuChanged) {
        WriteKeyText(kConfig, "Mainmenu", d.id_main_name->Text());
        if (MainFormHandle() != 0)
            SendMessage(MainFormHandle(), WM_RELOADMENU, 0, 0);
        d.menuChanged = false;
    }
}

void ApplyPageTitles(TDLGCONFIGALL& d)
{
    // Remembered because FillCategoryList rebuilds the list below.
    const int selected = d.CategoryList->ItemIndex();
    // Only the language file's own text counts; its escapes (\n) give the line feeds.
    const std::string raw = LookupLanguageString(5102);
    // Sized for the undecoded text and its closing zero, so decoding must not make the text
    // longer.
    std::string text(raw.size() + 1, '\0');
    DecodeTextEscapes(raw.c_str(), text.data());
    text.resize(std::strlen(text.c_str()));
    // Each round cuts one title off the front: "A\nB" names the layout page "A" and the operation
    // page "B", then stops. Pages without a piece keep their caption.
    for (int k = 0; k < OptionPageCount; ++k) {
        const size_t lf = text.find('\n');
        std::string piece = text.substr(0, lf);
        const bool last = lf == std::string::npos;
        // An empty last piece is skipped, so a missing text changes no caption. An empty piece
        // followed by a line feed does clear its page's title.
        if (!last || !piece.empty()) {
            const int page = kTitleOrder[k];
            if (page == PageLanguage) {
                std::string upper = piece;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Keeps the page recognisable in a foreign language: "Sprache" becomes "Sprache
                // (Language)", while "Language" in any case stays as it is.
                if (upper != "LANGUAGE")
                    piece += " (Language)";
            }
            d.Notebook->Page(page)->SetCaption(piece);
        }
        if (last)
            break;
        text = text.substr(lf + 1);
    }
    d.FillCategoryList();
    if (selected >= 0) {
        // The list index is also used as the page number for the title, so the list must keep the
        // order of the notebook's pages.
        d.CategoryList->SetItemIndex(selected);
        d.TitlePanel->SetCaption(d.Notebook->PageName(selected));
    }
}
