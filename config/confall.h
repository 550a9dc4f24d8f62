// The options dialog: almost every setting of the program on twelve pages. A page reads its
// settings the first time it is shown; OK and Apply write back only the pages that were shown and
// then tell the main window what changed, so that most settings take effect at once.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

// The pages, by index.
enum OptionPage : int {
    PageLayout = 0,
    PageDisplay = 1,
    PageFont = 2,
    PageColor = 3,
    PageTabstops = 4,
    PageLanguage = 5,
    PageOperation = 6,
    PageEditView = 7,
    PageFtp = 8,
    PagePacker = 9,
    PageZip = 10,
    PageMisc = 11,
};
constexpr int OptionPageCount = 12;

struct OptionPageInfo {
    const char* caption;
    int helpContext;
};
const OptionPageInfo& OptionPageOf(int index);
// Pages 0, 6, 9 and 11 are top-level entries of the category list; the others are listed under
// the entry before them, indented by two blanks.
bool IsSubPage(int index);
// A value below 482 is a page index; from 482 on a command number of a page; -1 for a number that
// has no page.
int OptionPageOfValue(int value);

class TDLGCONFIGALL : public tTovinForm {
public:
    explicit TDLGCONFIGALL(TComponent* owner);
    const char* WindowClassName() const override { return "TDLGCONFIGALL"; }

    // ---- the frame ----
    TListBox* CategoryList;
    TPanel* TitlePanel;
    TNotebook* Notebook;
    TButton* OK;
    TButton* Cancel;
    TButton* Apply;
    TButton* Help;
    TTranslate* Translate1;

    // ---- Layout ----
    TGroupBox* GroupBox5;
    TCheckBox* idShowButtonBar;
    TCheckBox* idShowDriveButtons;
    TCheckBox* idTwoDriveBars;
    TCheckBox* idFlatDriveBar;
    TCheckBox* idFlatInterface;
    TCheckBox* idShowDriveCombo;
    TCheckBox* idShowCurDir;
    TCheckBox* idShowHistHotButtons;
    TCheckBox* idShowTabheader;
    TCheckBox* idShowStatusbar;
    TCheckBox* idShowCmdLine;
    TCheckBox* idShowKeyButtons;
    TCheckBox* idShowTabs;

    // ---- Display ----
    TGroupBox* Fileswithspecialattributes;
    TCheckBox* IdConfshowhidsys;
    TCheckBox* IdConf_longnames;
    TCheckBox* IdConfLower83Names;
    TCheckBox* IdConfOldStyleTree;
    TCheckBox* IdTreeNoAutoChange;
    TCheckBox* NotOnFloppy;
    TCheckBox* NotOnNet;
    TCheckBox* IdShowUpdir;
    TCheckBox* IdShowOverlayIcons;
    TGroupBox* GroupBox1;
    TRadioButton* IdConfAllAndEXE;
    TRadioButton* IdConfShowAllIcons;
    TRadioButton* IdConfshowStandardIcons;
    TRadioButton* IdConfShowNoIcons;
    TGroupBox* Sortingdirectories;
    TRadioButton* IdConfDirsByName;
    TRadioButton* IdConfDirsLikeFiles;
    TGroupBox* Helptexts;
    TCheckBox* IdConf_tooltips;
    TCheckBox* IdConf_drivetips;
    TCheckBox* IdConf_NameTips;
    TCheckBox* IdConf_Win32Tips;
    TCheckBox* Idconf_AddCustomHints;

    // ---- Language ----
    TPanel* Panel2;
    TLabel* Label3;
    TListBox* id_langlist;
    TLabel* Menufile;
    TEdit* id_main_name;
    TButton* id_main_search;
    TButton* id_main_edit;

    // ---- Operation ----
    TGroupBox* GroupBox4;
    TCheckBox* IdConf_oneinstanceonly;
    TCheckBox* Id_ConfMoveToTray;
    TGroupBox* Mouseselectionmode;
    TRadioButton* IdConfrightbutton;
    TRadioButton* IdConfleftbutton;
    TGroupBox* SelectionwithGray;
    TRadioButton* IdConfFilesOnly;
    TRadioButton* IdConfAlsoDirs;
    TGroupBox* QuickSearchGroup;
    TRadioButton* IdConfAltForMenu;
    TRadioButton* IdConfAltForQuickSearch;
    TRadioButton* IdConfLetterQuickSearch;
    TRadioButton* IdConfLetterDlgQuickSearch;
    TRadioButton* IdConfDisabledQuickSearch;
    TGroupBox* Saveonexit;
    TCheckBox* IdConfsavedirs;
    TCheckBox* IdConfsavepanels;
    TCheckBox* IdConfCommandLines;
    TGroupBox* SelectionWithSpaceGroup;
    TCheckBox* IdConf_Countfiles;
    TCheckBox* IdConf_CountfilesCopy;
    TGroupBox* GroupBox10;
    TCheckBox* Idconf_1hourdif;
    TCheckBox* IdConf_comments_withfiles;
    TButton* FsPluginButton;

    // ---- Edit/View ----
    TGroupBox* ViewerforF3;
    TRadioButton* IdConfonefile;
    TRadioButton* IdConfmultiple;
    TRadioButton* IdConfexternalview;
    TLabel* Keys;
    TLabel* idConfonefile1;
    TLabel* IdConfmultiple1;
    TLabel* IdConfexternalview1;
    TEdit* IdConfview;
    TButton* id_conf_find1;
    TGroupBox* EditorforF4;
    TEdit* IdConfed;
    TButton* id_conf_find2;
    TButton* IdConfAssociateViewer;
    TButton* Button2;

    // ---- Font ----
    TGroupBox* GroupBox3;
    TLabel* IdFontFace1;
    TLabel* id_FontExample;
    TButton* ChangeFont1;
    TGroupBox* GroupBox2;
    TLabel* IdFontFace2;
    TLabel* id_FontExample2;
    TButton* ChangeFont2;
    TGroupBox* GroupBox8;
    TLabel* IdFontFace3;
    TLabel* id_FontExample3;
    TButton* ChangeFont3;
    TGroupBox* SymbolSize;
    TComboBox* idiconsize;
    TPanel* id_iconexample;

    // ---- Color ----
    TGroupBox* GroupBox6;
    TComboBox* id_ForeColor;
    TComboBox* id_BackColor;
    TComboBox* id_MarkColor;
    TComboBox* id_CursorColor;
    TComboBox* id_CursorFontColor;
    TButton* id_ForeChooseColor;
    TButton* id_BackChooseColor;
    TButton* id_MarkChooseColor;
    TButton* id_CursorChooseColor;
    TButton* id_CursorFontChooseColor;
    TCheckBox* id_CursorInverted;
    TCheckBox* id_MarkInverted;
    TCheckBox* id_ColorTypesEnabled;
    TButton* Button3;
    TLabel* LabelOthers;
    TComboBox* id_OtherName;
    TComboBox* id_OtherColor;
    TButton* id_OtherChooseColor;
    TLabel* Label1;
    TPanel* id_colorexample;

    // ---- Tabstops ----
    TGroupBox* Showfileextensions;
    TRadioButton* id_confExtAfterName;
    TRadioButton* id_confExtAligned;
    TGroupBox* TabstopsGroup;
    TEdit* id_tabExt;
    TScrollBar* ScrollBar1;
    TEdit* id_tabSize;
    TScrollBar* ScrollBar2;
    TEdit* id_TabDate;
    TScrollBar* ScrollBar3;
    TEdit* id_TabAttr;
    TScrollBar* ScrollBar5;
    TLabel* Comments;
    TEdit* id_TabComments;
    TScrollBar* ScrollBar6;
    TButton* id_TabDefaults;
    TPanel* Panel1;
    TCheckBox* id_AdjustWidth;
    TCheckBox* id_ShowCentury;
    TCheckBox* id_UseAMPMFormat;
    TCheckBox* id_dircountinfooter;
    TComboBox* id_sizeDisplay;
    TComboBox* id_size_footer;

    // ---- FTP ----
    TGroupBox* GroupBox7;
    TEdit* FTP_Retry;
    TEdit* FTP_retry_delay;
    TComboBox* FtpTransferModeBox;
    TComboBox* FtpOpenInBox;
    TCheckBox* FtpCreateLogFile;
    TEdit* FtpLogFileName;
    TButton* FtpLogFileButton;
    TCheckBox* FtpPassiveMode;
    TCheckBox* FtpPORTlimitrange;
    TEdit* FtpPortFrom;
    TLabel* FtpPortToLabel;
    TEdit* FtpPortTo;
    TCheckBox* FtpBackGnd;
    TCheckBox* FtpModeZ;
    TCheckBox* FtpModeZnotonLAN;

    // ---- Packer ----
    TCheckBox* zip_likedirs;
    TGroupBox* ARJ;
    TEdit* arj_packer;
    TButton* id_zip_find3;
    TCheckBox* arj_useinternal;
    TCheckBox* arj_longnames;
    TGroupBox* LHA;
    TEdit* lha_packer;
    TButton* id_zip_find4;
    TCheckBox* lzh_useinternal;
    TGroupBox* RAR;
    TEdit* rar_packer;
    TButton* id_zip_find5;
    TCheckBox* rar_useinternal;
    TGroupBox* UC2;
    TEdit* uc2_packer;
    TButton* id_zip_find6;
    TGroupBox* ACE;
    TEdit* ace_packer;
    TButton* Button1;
    TCheckBox* ace_useinternal;
    TGroupBox* TarGroup;
    TCheckBox* tar_linuxcompatible;
    TGroupBox* AdditionalPackers;

    // ---- Zip packer ----
    TGroupBox* ZIP;
    TEdit* zip_packer;
    TButton* id_zip_find1;
    TCheckBox* zip_internalpack;
    TCheckBox* zip_zipnt;
    TEdit* zip_extract;
    TButton* id_zip_find2;
    TCheckBox* zip_useinternal;
    TGroupBox* Compression09;
    TRadioButton* internalzip_default;
    TRadioButton* internalzip_max;
    TRadioButton* internalzip_min;
    TRadioButton* internalzip_other;
    TEdit* internalzip_value;
    TScrollBar* internalzip_scroller;
    TLabel* none;
    TGroupBox* Directoryfortemporaryfiles;
    TRadioButton* internalzip_settemp;
    TRadioButton* internalzip_otherdir;
    TEdit* internalzip_tempdir;
    TGroupBox* AdditionalSettings;
    TCheckBox* zip_83name;
    TCheckBox* zip_setdate;
    TCheckBox* zip_openpartial;
    TCheckBox* zip_keepdamaged;

    // ---- Misc. ----
    TGroupBox* Getconfirmationbefore;
    TCheckBox* confirm_dirs;
    TCheckBox* confirm_overwrite;
    TCheckBox* confirm_readonly;
    TCheckBox* confirm_hidsys;
    TCheckBox* confirm_mouse;
    TGroupBox* GroupBox9;
    TCheckBox* HOT_Control;
    TCheckBox* HOT_Alt;
    TCheckBox* HOT_Shift;
    TComboBox* HOT_Keys;
    TComboBox* HOT_Commands;
    TButton* HOT_OKBTN;
    TGroupBox* SND_CustomGroup;
    TButton* SND_Configure;
    TCheckBox* SND_onlylong;
    TEdit* SND_Delay;

    // ---- dialog-wide state ----
    HWND ownerWindow = 0;
    std::array<bool, OptionPageCount> pageLoaded{};
    bool loading = false;
    bool languageRecreate = false;
    bool shortcutsChanged = false;
    bool layoutChanged = false;
    bool displayChanged = false;
    // The Font page: the file-list, main-window and dialog fonts, the symbol size, the screen's
    // pixels per inch when the page was loaded, and its two change flags.
    struct FontChoice {
        std::string face;
        int size = 8;
        int weight = 400;
        int charSet = 1;
    };
    std::array<FontChoice, 3> fonts;
    int iconSize = 9;
    int pixelsPerInch = 96;
    bool fontChanged = false;
    bool dialogFontChanged = false;

    // The Color page: the custom value of each main colour (font, background, mark, cursor, cursor
    // text), the current and stored values of the viewer's colours (entries 1 to 5), the sixteen
    // custom colours of the colour dialog and the colours-changed flag.
    std::array<LONG, 5> customColor{};
    std::array<LONG, 6> otherCurrent{};
    std::array<LONG, 6> otherRead{};
    std::array<DWORD, 16> customColors{};
    bool colorsChanged = false;

    // The Language page: each entry of the list with its language file's name ("" for the
    // built-in English), and its two change flags.
    std::vector<std::pair<std::string, std::string>> languageFiles;
    bool languageChanged = false;
    bool menuChanged = false;

    // The Zip packer page: the ZIP-NT variant identified (0 none, 1, 2 or 3); set while a click
    // handler must not run for a change the loader makes.
    int zipVariant = 0;
    bool quietClick = false;

    // The FTP page's change flag (it stays set once set) and its two stored combo indices.
    bool ftpChanged = false;
    int ftpModeIndex = -1;
    int ftpOpenInIndex = 0;

    // Selections that survive a page's window being rebuilt.
    int hotKeyIndex = -1;
    int hotCommandIndex = 0;
    int sizeDisplayIndex = 0;
    int sizeFooterIndex = 1;
    // The Tabstops page: the aligned extension column (quarter characters) and what Cancel puts back.
    int alignedExtension = 42;
    std::array<int, 4> columnsAtLoad{};
    int extensionAtLoad = -1;
    bool showCenturyAtLoad = true;
    // The key labels of the Edit/View page as they were when it was loaded.
    std::array<std::string, 3> viewerKeyLabels;

    // ---- frame events ----
    void FormShow(TObject* sender);
    void OKClick(TObject* sender);
    void ApplyClick(TObject* sender);
    void CancelClick(TObject* sender);
    void HelpClick(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void CategoryListClick(TObject* sender);
    void TabPageChangedClick(TObject* sender);
    // Apply's common handler: enabled unless a page is being loaded.
    void IDAnyButtonClick(TObject* sender);

    // Shows a page (as a click on its category entry does).
    void ShowPage(int index);
    // The caption of a page and its category entry (sub-pages indented).
    void FillCategoryList();

private:
    void BuildFrame();
};

// Apply becomes enabled.
void EnableApply(TDLGCONFIGALL& dialog);
// Writes [Configuration] test, then every loaded page in the savers' order, and tells the main
// window; false (after saying so) when the settings file cannot be written.
bool SaveAllOptionPages(TDLGCONFIGALL& dialog);
// Shows the dialog modally for the owner at a page (below 482) or a command's page; again on the
// same page while it ends with 6 (Apply after a switch to the built-in language).
void ShowOptionsDialog(HWND owner, WORD value);

// The rows of the commands that open the dialog at their pages.
void InstallOptionsCommands();
