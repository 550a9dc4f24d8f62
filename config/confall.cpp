/*
 * Runs the configuration dialog: one form with a notebook of option pages, a category list beside
 * it and OK, Cancel, Apply and Help below. A command number or page index is turned into a page,
 * the form is built with all its pages, and a page's loader runs when that page is shown. OK and
 * Apply run the savers of all pages, and then the main window is told to refresh. ModalResult 6
 * makes the opening loop build the dialog again on the same page. The loading flag keeps control
 * events raised by a loader from counting as user edits.
 */
#include "config/confall.h"

#include <random>

#include "archive/zipdl.h"
#include "config/confcolor.h"
#include "config/confctl.h"
#include "config/conffont.h"
#include "config/confftp.h"
#include "config/conflang.h"
#include "config/conflayout.h"
#include "config/confmisc.h"
#include "config/confoper.h"
#include "config/confpack.h"
#include "config/conftabs.h"
#include "foundation/commandrows.h"
#include "foundation/commands.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/settings.h"
#include "foundation/userkeys.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

// Indexed by page number, so the rows must stand in the order of the Page constants. The row order
// is also that of the notebook pages and the category list. A new page needs a row here, a builder
// call in the constructor, a case in LoaderOf and an entry in kSavers.
constexpr std::array<OptionPageInfo, OptionPageCount> kPages = {{
    {"Layout", 120},
    {"Display", 320},
    {"Font", 180},
    {"Color", 190},
    {"Tabstops", 260},
    {"Language", 350},
    {"Operation", 300},
    {"Edit/View", 250},
    {"FTP", 262},
    {"Packer", 170},
    {"Zip packer", 290},
    {"Misc.", 220},
}};

struct CommandPage {
    WORD command;
    int page;
};
// Commands without a row, such as 487 or 493, open no page.
constexpr CommandPage kCommandPages[] = {
    {485, PageZip},      {486, PageDisplay}, {489, PageFtp},  {490, PageLayout},
    {491, PagePacker},   {492, PageFont},    {494, PageColor}, {495, PageMisc},
    {496, PageEditView}, {497, PageTabstops}, {499, PageLanguage}, {516, PageOperation},
};

using PageRoutine = void (*)(TDLGCONFIGALL&);

// Each page's loader; a page without one shows its controls as they were made.
PageRoutine LoaderOf(int page)
{
    switch (page) {
    case PageLayout: return &LoadLayoutPage;
    case PageDisplay: return &LoadDisplayPage;
    case PageOperation: return &LoadOperationPage;
    case PageEditView: return &LoadEditViewPage;
    case PageTabstops: return &LoadTabstopsPage;
    case PageColor: return &LoadColorPage;
    case PageFont: return &LoadFontPage;
    case PageLanguage: return &LoadLanguagePage;
    case PagePacker: return &LoadPackerPage;
    case PageZip: return &LoadZipPage;
    case PageFtp: return &LoadFtpPage;
    case PageMisc: return &LoadMiscPage;
    default: return nullptr;
    }
}

// The savers, in the order they run.
constexpr PageRoutine kSavers[] = {
    &SaveLayoutPage, &SaveOperationPage, &SaveDisplayPage, &SaveLanguagePage, &SaveEditViewPage, &SaveFontPage, &SaveColorPage, &SaveMiscPage, &SavePackerPage, &SaveZipPage,
    &SaveTabstopsPage, &SaveFtpPage,
};

constexpr int kFormWidth = 560;
constexpr int kFormHeight = 424;

}  // namespace

// ---- the page table ----

const OptionPageInfo& OptionPageOf(int index)
{
    // Throws std::out_of_range for a bad index; a negative one becomes a huge size_t and fails the
    // same check.
    return kPages.at(static_cast<size_t>(index));
}

// Tells which pages the category list indents: all but the four compared here.
bool IsSubPage(int index)
{
    return index != PageLayout && index != PageOperation && index != PagePacker && index != PageMisc;
}

// Takes either a page index or a command number. Values below 482 are read as an index, so 3 gives
// page 3 and 100 gives -1; from 482 on the table decides, so 486 gives PageDisplay.
int OptionPageOfValue(int value)
{
    if (value < 482)
        return value >= 0 && value < OptionPageCount ? value : -1;
    for (const CommandPage& row : kCommandPages)
        if (row.command == value)
            return row.page;
    return -1;
}

// ---- the form ----

TDLGCONFIGALL::TDLGCONFIGALL(TComponent* owner) : tTovinForm(owner)
{
    // The frame comes first because it makes the notebook, its pages and the Apply button;
    // FinishCreate comes last, when all controls exist.
    BuildFrame();
    BuildLayoutPage(*this);
    BuildDisplayPage(*this);
    BuildLanguagePage(*this);
    BuildOperationPage(*this);
    BuildEditViewPage(*this);
    BuildFontPage(*this);
    BuildColorPage(*this);
    BuildTabstopsPage(*this);
    BuildFtpPage(*this);
    BuildPackerPage(*this);
    BuildZipPage(*this);
    BuildMiscPage(*this);
    Translate1 = new TTranslate(this);
    Translate1->Name = "Translate1";
    Translate1->Tag = 5100;
    FinishCreate();
}

void TDLGCONFIGALL::BuildFrame()
{
    Name = "DLGCONFIGALL";
    SetCaption("Configuration");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(kFormWidth);
    SetClientHeight(kFormHeight);
    Position = TPosition::poScreenCenter;
    // The form gets keys before the focused control does, which FormKeyDown needs to switch pages
    // from anywhere.
    KeyPreview = true;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

    CategoryList = new TListBox(this);
    CategoryList->Name = "CategoryList";
    CategoryList->SetParent(this);
    CategoryList->SetBounds(6, 6, 110, 378);
    CategoryList->OnClick = [this](TObject* s) { CategoryListClick(s); };

    TitlePanel = new TPanel(this);
    TitlePanel->Name = "TitlePanel";
    TitlePanel->SetParent(this);
    TitlePanel->SetBounds(122, 6, kFormWidth - 128, 24);
    TitlePanel->BevelOuter = TPanelBevel::bvLowered;
    TitlePanel->Alignment = TAlignment::taLeftJustify;
    TitlePanel->SetColor(clHighlight);
    TFont bold = TitlePanel->Font();
    bold.Style = fsBold;
    bold.Color = clHighlightText;
    TitlePanel->SetFont(bold);

    Notebook = new TNotebook(this);
    Notebook->Name = "Notebook";
    Notebook->SetParent(this);
    Notebook->SetBounds(122, 34, kFormWidth - 128, 350);
    Notebook->Tag = 2;
    for (const OptionPageInfo& page : kPages)
        Notebook->AddPage(page.caption);
    // Attached after the pages are added, so that adding them cannot run TabPageChangedClick,
    // which uses the Apply button made further down.
    Notebook->OnPageChanged = [this](TObject* s) { TabPageChangedClick(s); };

    // The buttons are 78 wide in steps of 84, leaving gaps of 6: OK starts at 560 - 336 = 224, and
    // Help ends at 476 + 78 = 554.
    const int top = kFormHeight - 32;
    // OK and Cancel are made with mrNone and their handlers set ModalResult, so a failed save can
    // leave the dialog open.
    OK = MakeOkButton(this, "OK", "OK", {kFormWidth - 4 * 84, top, 78, 25}, mrNone);
    OK->OnClick = [this](TObject* s) { OKClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {kFormWidth - 3 * 84, top, 78, 25}, mrNone);
    Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
    Apply = PlaceButton(this, this, "Apply", "Apply", kFormWidth - 2 * 84, top, 78, 25);
    Apply->SetEnabled(false);
    Apply->OnClick = [this](TObject* s) { ApplyClick(s); };
    Help = PlaceButton(this, this, "Help", "Help", kFormWidth - 84, top, 78, 25);
    Help->OnClick = [this](TObject* s) { HelpClick(s); };
}

// Rebuilds the list from the notebook's page names and puts the selection back, since Clear drops
// it.
void TDLGCONFIGALL::FillCategoryList()
{
    const int selected = CategoryList->ItemIndex();
    CategoryList->Clear();
    for (int i = 0; i < OptionPageCount; ++i)
        CategoryList->AddItem((IsSubPage(i) ? "  " : "") + Notebook->PageName(i));
    if (selected >= 0)
        CategoryList->SetItemIndex(selected);
}

void TDLGCONFIGALL::FormShow(TObject*)
{
    ApplyPageTitles(*this);
    TabPageChangedClick(Notebook);
}

// An index outside the pages, such as -1 from a list without a selection, is ignored. For the page
// already shown the handler is called directly, as there is no page change to raise it; the page
// is then loaded again.
void TDLGCONFIGALL::ShowPage(int index)
{
    if (index < 0 || index >= OptionPageCount)
        return;
    if (index == Notebook->PageIndex())
        TabPageChangedClick(Notebook);
    else
        Notebook->SetPageIndex(index);
}

void TDLGCONFIGALL::CategoryListClick(TObject*)
{
    ShowPage(CategoryList->ItemIndex());
}

void TDLGCONFIGALL::TabPageChangedClick(TObject*)
{
    const int page = Notebook->PageIndex();
    if (page < 0 || page >= OptionPageCount)
        return;
    // Brings the list into line when the page was changed some other way, such as by Ctrl+Tab.
    if (CategoryList->ItemIndex() != page)
        CategoryList->SetItemIndex(page);
    TitlePanel->SetCaption(Notebook->PageName(page));
    // Loading a page never enables Apply.
    const bool applyWas = Apply->Enabled();
    // IDAnyButtonClick does nothing while this is set, so controls filled by the loader are not
    // taken for edits.
    loading = true;
    if (PageRoutine load = LoaderOf(page))
        load(*this);
    loading = false;
    Apply->SetEnabled(applyWas);
    HelpContext = OptionPageOf(page).helpContext;
    // Of each group of radio buttons only the chosen one is a tab stop.
    std::vector<TWinControl*> controls;
    Notebook->Page(page)->GetTabOrderList(controls);
    for (TWinControl* c : controls)
        if (auto* radio = dynamic_cast<TRadioButton*>(c))
            radio->TabStop = radio->Checked();
}

void TDLGCONFIGALL::IDAnyButtonClick(TObject*)
{
    if (!loading)
        EnableApply(*this);
}

void TDLGCONFIGALL::OKClick(TObject*)
{
    if (SaveAllOptionPages(*this))
        ModalResult = mrOk;
}

// Saves and stays open, unless languageRecreate asks for a new dialog; result 6 then sends
// ShowOptionsDialog round its loop again.
void TDLGCONFIGALL::ApplyClick(TObject*)
{
    if (!SaveAllOptionPages(*this))
        return;
    Apply->SetEnabled(false);
    if (languageRecreate)
        ModalResult = 6;
}

void TDLGCONFIGALL::CancelClick(TObject*)
{
    // Only the tab stops page has an undo step here; what Apply saved from the other pages stays
    // saved.
    UndoTabstopsPage(*this);
    ModalResult = mrCancel;
}

// The help topic of the shown page.
void TDLGCONFIGALL::HelpClick(TObject*)
{
    Application->HelpContext(HelpContext);
}

// Ctrl+Tab and Ctrl+PgDn go forward; Ctrl+Shift+Tab and Ctrl+PgUp, with or without Shift, go back.
// Ctrl+Shift+PgDn does nothing.
void TDLGCONFIGALL::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    if ((shift & ssCtrl) == 0)
        return;
    const int page = Notebook->PageIndex();
    int step = 0;
    if ((key == VK_TAB && (shift & ssShift) == 0) || (key == VK_NEXT && (shift & ssShift) == 0))
        step = 1;
    else if (key == VK_PRIOR || (key == VK_TAB && (shift & ssShift) != 0))
        step = -1;
    if (step == 0)
        return;
    // Zero marks the key as handled, so the focused control does not act on it too.
    key = 0;
    // Adding the count keeps the remainder from going negative: from page 0 back, (0 - 1 + 12) %
    // 12 = 11.
    ShowPage((page + step + OptionPageCount) % OptionPageCount);
}

// ---- saving ----

void EnableApply(TDLGCONFIGALL& dialog)
{
    // Does not look at the loading flag; when a loader gets here, TabPageChangedClick puts the
    // earlier state back afterwards.
    dialog.Apply->SetEnabled(true);
}

bool SaveAllOptionPages(TDLGCONFIGALL& dialog)
{
    static std::minstd_rand random{std::random_device{}()};
    // A settings file that cannot be written would lose every page: say so once, and save nothing.
    if (!WriteKeyNumber("Configuration", "test", static_cast<int>(random() % 256))) {
        const std::string text = std::string(LangStr(1245)) + "\n" + SettingsFilePath;
        MessageBox(dialog.Handle(), text.c_str(), "Korvane", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Every saver runs, whichever pages were shown. Pages are loaded only on being shown, so a
    // saver must cope with a page whose loader has not run.
    for (PageRoutine save : kSavers)
        save(dialog);
    const HWND main = MainFormHandle();
    // Without a main window there is nothing to refresh, but the settings are saved, so this
    // counts as success.
    if (main == 0)
        return true;
    InvalidateRect(main, nullptr, TRUE);
    if (dialog.ownerWindow == main) {
        SendMessage(main, WM_REREADPANELS, 3, 0);
        // The main window stays disabled while the dialog is open.
        if (dialog.InModal != 0 && IsWindowEnabled(main))
            EnableWindow(main, FALSE);
    }
    return true;
}

// ---- opening ----

void ShowOptionsDialog(HWND owner, WORD value)
{
    int page = OptionPageOfValue(value);
    if (page < 0)
        return;
    // The main form becomes the owner only if the caller's window is the application's main
    // window; otherwise the dialog has no owning component.
    TComponent* formOwner = owner != 0 && Application != nullptr && owner == Application->MainHandle()
                                ? static_cast<TComponent*>(Application->MainForm)
                                : nullptr;
    bool shortcutsChanged = false;
    while (true) {
        TDLGCONFIGALL dialog(formOwner);
        dialog.ownerWindow = owner;
        dialog.Notebook->SetPageIndex(page);
        dialog.CategoryList->SetItemIndex(page);
        const WORD result = ShowModalFor(owner, &dialog);
        // Each round has a new dialog, so the flag is gathered here across rounds. The shortcuts
        // are reloaded once at the end, even if the last dialog was cancelled after an Apply.
        shortcutsChanged = shortcutsChanged || dialog.shortcutsChanged;
        if (result != 6)
            break;
        // Read before the dialog is destroyed at the end of the round, so the next one opens on
        // the same page.
        page = dialog.Notebook->PageIndex();
    }
    if (shortcutsChanged)
        LoadShortcuts(nullptr);
}

namespace {

void OptionsCommand(TKORVANE&, WORD command, LONG)
{
    ShowOptionsDialog(MainFormPortWindow(), command == CmOptionsPage5 ? PageLanguage : command);
}

}  // namespace

void InstallOptionsCommands()
{
    // A page of -1 becomes 65535 as a WORD, matches no command and opens nothing.
    ConfigurationServices().openOptionsPage = [](HWND owner, int page) {
        ShowOptionsDialog(owner, static_cast<WORD>(page));
    };
    // Each row holds the first and last command of a range. A command registered here also needs a
    // row in kCommandPages, or a case in OptionsCommand as CmOptionsPage5 has; otherwise no dialog
    // opens.
    RegisterCommandRows({
        {CmOptions485, CmOptions486, &OptionsCommand},
        {CmOptions489, CmOptions492, &OptionsCommand},
        {CmOptions494, CmOptions497, &OptionsCommand},
        {CmOptions499, CmOptions499, &OptionsCommand},
        {CmOptions516, CmOptions516, &OptionsCommand},
        {CmOptionsPage5, CmOptionsPage5, &OptionsCommand},
    });
}
