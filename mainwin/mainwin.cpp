// TKORVANE: creation, first show, fonts, placement and the application hooks.
#include "mainwin/cmdunits.h"
#include "foundation/general.h"
#include "mainwin/listmouse.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/arccmds.h"
#include "archive/arctemp.h"
#include "config/menufile.h"
#include "foundation/comboboxitems.h"
#include "foundation/cmdlist.h"
#include "foundation/commands.h"
#include "foundation/drivebar.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "mainwin/ftpbar.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "panels/panelservices.h"
#include "foundation/mainprocs.h"
#include "mainwin/maintimer.h"
#include "foundation/menuwalk.h"
#include "foundation/netdrives.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "panels/panelsettings.h"
#include "foundation/startup.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "mainwin/archivecmds.h"
#include "mainwin/cmdline.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "mainwin/treecmds.h"
#include "panels/columnfit.h"
#include "panels/copymove.h"
#include "panels/dragdrop.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "panels/treefile.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/dropfiles.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/screensize.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"
#include "tools/colorfilters.h"

int Divider = 500;
int DividerQuickView = 500;
bool VerticalArrangement = false;
bool CmdLineVisible = true;
BYTE ClosingStarted = 0;
BYTE PopupMenuActive = 0;
DWORD LastActivationTime = 0;
WORD ListItemHeight = 16;
int PanelFontHeight = 13;
int WindowFontHeight = 13;
int WidthOfW83 = 72;
TKORVANE* Korvane = nullptr;

namespace {

constexpr const char* kVersionText = "6.57\xc3\x9f" "1";
constexpr const char* kBuildDateText = " (17.7.2007)";

std::string ScreenSection()
{
    char section[64];
    GetScreenSizeSection(section);
    return section;
}

int ReadScreenInt(const std::string& section, const char* key, int defaultValue)
{
    return static_cast<int>(ReadIniLong(section.c_str(), key, defaultValue, SettingsFilePath));
}

std::string ReadScreenText(const std::string& section, const char* key, const char* defaultValue,
                           int room)
{
    std::string buffer(static_cast<size_t>(room) + 1, '\0');
    GetPrivateProfileString(section.c_str(), key, defaultValue, buffer.data(), room + 1,
                            SettingsFilePath);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

int CharHeight(const TFont& font) { return vcl::TextLineHeight(font.ToQFont()); }

int TextWidth(const TFont& font, const std::string& text)
{
    return QFontMetrics(font.ToQFont()).horizontalAdvance(QString::fromStdString(text));
}

// A font as the settings give it: height from points at the screen's pixels per inch.
TFont MakeFont(const std::string& name, int points, int weight, int charSet)
{
    TFont f;
    f.Name = name;
    f.Height = -(points * Screen->PixelsPerInch / 72);
    f.Style = weight >= 600 ? fsBold : 0;
    f.CharSet = static_cast<BYTE>(charSet);
    return f;
}

// Parses "a,b,c,..." into exactly `count` numbers; false for a short or non-numeric list.
bool ParseNumberList(const std::string& text, int count, std::vector<int>& out)
{
    out.clear();
    for (const std::string& part : TokenList(text, ',')) {
        if (static_cast<int>(out.size()) == count)
            break;
        char* end = nullptr;
        const long v = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || end == part.c_str() || *end != '\0' || v < -100000 || v > 100000)
            return false;
        out.push_back(static_cast<int>(v));
    }
    return static_cast<int>(out.size()) == count;
}

}  // namespace

// ---- construction ----

TKORVANE::TKORVANE(TComponent* owner) : TForm(owner)
{
    Name = "KORVANE";
    // The main window lays itself out for its panel and window fonts.
    LayoutFollowsFont = false;
    SetCaption("Korvane");
    SetBounds(0, 0, 640, 400);
    KeyPreview = true;
    // The panels' start: the archive panels' state.
    InitPanelUnit();
    // Two rows for one command number are reported when the program starts (CreateKorvaneMainForm).
    InstallCommandUnits();
    CreateControls();
    BuildBuiltinMenu();
    WireEvents();
    WireMainFormPort();
    Korvane = this;
}

TKORVANE::~TKORVANE()
{
    if (Korvane == this)
        Korvane = nullptr;
    // The panels keep no pointer into this form's controls once it is gone.
    for (TPanelState& panel : PanelState) {
        panel.Controls = TPanelControls();
        panel.ListWindow = 0;
    }
    AttachDriveBars(nullptr, nullptr);
    // The connection toolbar's controls were this form's children. The log list is the form's own
    // but may sit on the toolbar: it comes back first, or the toolbar would take its window along.
    if (logList_ != nullptr)
        logList_->SetParent(this);
    FtpToolbar = TFtpToolbar();
    if (Application != nullptr) {
        Application->OnActivate = Application->OnDeactivate = Application->OnMinimize = nullptr;
        if (Application->MainForm == this)
            Application->MainForm = nullptr;
    }
    kvwin::SetMessageFilter(nullptr);
    // The form takes back what it lent the foundation (a form made after it keeps its own).
    if (MainFormPort().form == this)
        ResetMainFormPort();
    delete loadedMenu_;
}

void TKORVANE::CreatePanelSide(int side)
{
    const bool left = side == 1;
    auto* panel = new TMyPanel(this);
    panel->Name = left ? "LeftPanel" : "RightPanel";
    panel->SetParent(this);
    panel->BevelOuter = TPanelBevel::bvNone;
    auto* drives = new TMyComboBox(panel);
    drives->Name = left ? "LeftDrives" : "RightDrives";
    drives->SetParent(panel);
    drives->SetStyle(TComboBoxStyle::csDropDownList);
    drives->DropDownCount = 9;
    drives->TabStop = false;
    // Not a tab stop: the window never gives it the focus on its own (when it is activated), only
    // a click or the program (Alt+F1, Alt+F2) does.
    drives->Widget()->setFocusPolicy(Qt::ClickFocus);
    auto* info = new TMyPanel(panel);
    info->Name = left ? "LeftInfo" : "RightInfo";
    info->SetParent(panel);
    info->Alignment = TAlignment::taLeftJustify;
    auto* root = new TMySpeedButton(panel);
    root->Name = left ? "LeftRoot" : "RightRoot";
    root->SetParent(panel);
    root->SetCaption("\\");
    root->SetWidth(17);
    auto* parent = new TMySpeedButton(panel);
    parent->Name = left ? "LeftParent" : "RightParent";
    parent->SetParent(panel);
    parent->SetCaption("..");
    parent->SetWidth(17);
    auto* path = new TMyPanel(panel);
    path->Name = left ? "LeftPath" : "RightPath";
    path->SetParent(panel);
    path->Alignment = TAlignment::taLeftJustify;
    path->BevelOuter = TPanelBevel::bvNone;
    auto* header = new THeaderClick(panel);
    header->Name = left ? "LeftHeader" : "RightHeader";
    header->SetParent(panel);
    for (const char* s : {"Name", "Ext", "Size", "Date", "Attr"})
        header->AddSection(s, 50);
    auto* list = new TMyListBox(panel);
    list->Name = left ? "LeftList" : "RightList";
    list->SetParent(panel);
    list->Style = TListBoxStyle::lbOwnerDrawFixed;
    list->SetListStyle(OwnerDrawnListStyle(list->ListStyle()));
    list->SetMultiSelect(true);
    auto* size = new TMyPanel(panel);
    size->Name = left ? "LeftSize" : "RightSize";
    size->SetParent(panel);
    size->Alignment = TAlignment::taLeftJustify;
    if (left) {
        LeftPanel = panel; LeftDrives = drives; LeftInfo = info; LeftRoot = root;
        LeftParent = parent; LeftPath = path; LeftHeader = header; LeftList = list; LeftSize = size;
    } else {
        RightPanel = panel; RightDrives = drives; RightInfo = info; RightRoot = root;
        RightParent = parent; RightPath = path; RightHeader = header; RightList = list; RightSize = size;
    }
}

void TKORVANE::CreateControls()
{
    CreatePanelSide(1);
    SplitPanel = new TPanel(this);
    SplitPanel->Name = "SplitPanel";
    SplitPanel->SetParent(this);
    SplitPanel->BevelOuter = TPanelBevel::bvNone;
    SplitPanel->TabStop = false;
    SplitPanel->Widget()->setCursor(Qt::SplitHCursor);
    CreatePanelSide(0);

    BottomPanel = new TMyPanel(this);
    BottomPanel->Name = "BottomPanel";
    BottomPanel->SetParent(this);
    BottomPanel->BevelOuter = TPanelBevel::bvNone;
    CurDir = new TMyPanel(BottomPanel);
    CurDir->Name = "CurDir";
    CurDir->SetParent(BottomPanel);
    CurDir->Alignment = TAlignment::taRightJustify;
    CmdLine = new TComboBox(BottomPanel);
    CmdLine->Name = "CmdLine";
    CmdLine->SetParent(BottomPanel);
    CmdLine->SetMaxLength(259);
    // Tab goes from one panel's list to the other's and back; the command line is reached by
    // typing in a panel.
    CmdLine->TabStop = false;
    CmdLine->DropDownCount = 5;
    static const char* const kButtonNames[] = {"idbList", "idbEdit", "idbCopy", "idbRenmov",
                                               "idbMkdir", "idbDelete", "idbExit"};
    // The Alt+F4 button's tag is no command: it closes the program by its own click handler.
    static const LONG kButtonTags[] = {CmView,    CmEdit,   CmCopy, CmRenameMove,
                                       CmMakeDir, CmDelete, 1};
    for (int i = 0; i < 7; ++i) {
        auto* b = new TMySpeedButton(BottomPanel);
        b->Name = kButtonNames[i];
        b->Tag = kButtonTags[i];
        b->SetParent(BottomPanel);
        keyButtons_[static_cast<size_t>(i)] = b;
    }
    idbList = keyButtons_[0]; idbEdit = keyButtons_[1]; idbCopy = keyButtons_[2];
    idbRenmov = keyButtons_[3]; idbMkdir = keyButtons_[4]; idbDelete = keyButtons_[5];
    idbExit = keyButtons_[6];

    W_InPlaceEdit = new TInEdit(this);
    W_InPlaceEdit->Name = "W_InPlaceEdit";
    W_InPlaceEdit->SetParent(this);
    W_InPlaceEdit->Hide();

    MainMenu = new TMainMenu(this);
    MainMenu->Name = "MainMenu";
}

void TKORVANE::WireEvents()
{
    OnCreate = [this](TObject*) { FormCreate(); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { FormKeyDown(key, shift); };
    OnKeyUp = [this](TObject*, WORD& key, TShiftState shift) { FormKeyUp(key, shift); };
    // A list that gets the focus makes its side the active one: the panel events' ListEnter,
    // wired with the rest of each side below.
    for (TMyListBox* list : {LeftList, RightList}) {
        list->OnKeyPress = [this](TObject*, char32_t& key) { FormKeyPress(key); };
        list->OnKeyUp = [this](TObject*, WORD& key, TShiftState) { ListKeyUp(key); };
    }
    OnShow = [this](TObject*) { FormShow(); };
    OnResize = [this](TObject*) { FormResize(); };
    OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](TObject*, TCloseAction& action) { FormClose(action); };
    for (int side : {1, 0}) {
        PanelOf(side)->OnPaint = [this](TObject* s, bool& selfDrawn) { PanelPaint(s, selfDrawn); };
        SizeOf(side)->OnPaint = [this](TObject* s, bool& selfDrawn) { SizePaint(s, selfDrawn); };
        PathOf(side)->OnClick = [this, side](TObject* s) { PathClick(side, s); };
        SizeOf(side)->OnClick = [this, side](TObject* s) { PathClick(side, s); };
        PathOf(side)->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState, int x, int y) {
            PathMouseDown(s, b, x, y);
        };
        PathOf(side)->OnDblClick = [this](TObject*) { PathDblClick(); };
        RootOf(side)->OnClick = [this, side](TObject*) { RootClick(*this, static_cast<PanelSide>(side)); };
        ParentOf(side)->OnClick = [this, side](TObject*) { ParentClick(*this, static_cast<PanelSide>(side)); };
        WirePanelEvents(*this, static_cast<PanelSide>(side));
        WireListMouse(*this, static_cast<PanelSide>(side));
        HeaderOf(side)->OnSizing = [this, side](TObject*, int section, int width) {
            HeaderSizing(side, section, width);
        };
        HeaderOf(side)->OnSized = [this, side](TObject*, int, int) { HeaderSized(side); };
    }
    BottomPanel->OnPaint = [this](TObject*, bool& selfDrawn) { BottomPanelPaint(selfDrawn); };
    SplitPanel->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        SplitPanelMouseDown(b, s, x, y);
    };
    SplitPanel->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
        SplitPanelMouseMove(s, x, y);
    };
    SplitPanel->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        SplitPanelMouseUp(b, s, x, y);
    };
    CmdLine->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { CmdLineKeyDown(key, shift); };
    CmdLine->OnKeyPress = [this](TObject*, char32_t& key) { CmdLineKeyPress(key); };
    CmdLine->OnDblClick = [this](TObject*) { CmdLineDblClick(); };
    CmdLine->OnChange = [this](TObject*) { CmdLineChange(); };
    CmdLine->OnEnter = [this](TObject*) { CmdLineChange(); };
    CmdLine->OnExit = [this](TObject*) { CmdLineChange(); };
    // A button's command takes the modifiers the click had (F5 with Alt packs).
    for (TMySpeedButton* b : keyButtons_)
        b->OnClick = [this](TObject* s) {
            const WORD command = static_cast<WORD>(static_cast<TComponent*>(s)->Tag);
            PostMessage(Handle(), WM_EXECCOMMAND, command, ClickExtraOf(command, HeldModifiers()));
        };
    idbExit->OnClick = [this](TObject*) { idbExitClick(*this); };
}

void TKORVANE::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    // The main form is a top-level window of its own.
    params.WndParent = 0;
}

// ---- FormCreate ----

bool TKORVANE::MainWindowHook(MSG& message)
{
    // Two messages of the class library's application window that must not reach it.
    return message.message == 0x0F16 || message.message == 0xB017;
}

void TKORVANE::HideAppWindow()
{
    if (ApplicationWindow != 0)
        ShowWindow(ApplicationWindow, SW_HIDE);
}

void TKORVANE::ActivateFromApp()
{
    HideAppWindow();
    if (IsIconic(Handle()))
        ShowWindow(Handle(), SW_RESTORE);
    // The program as a whole was activated: the form takes the activation, unless another window
    // of the program took it itself (a viewer clicked, a dialog given the activation back), or the
    // program has just given it to one (a viewer opened by F3) and the desktop has not yet told
    // of it: the desktop's notices come later than the program's own requests.
    const HWND active = GetActiveWindow();
    const HWND requested = kvwin::LastActivatedHandle();
    if (requested != 0 && requested != Handle() && IsWindowVisible(requested) && IsWindowEnabled(requested))
        return;
    if (active == 0 || active == Handle() || !IsWindowVisible(active))
        SetActiveWindow(Handle());
}

void TKORVANE::FormCreate()
{
    ClosingStarted = 0;
    RereadOnActivate = 0;
    ActivationRereadPending = 0;
    shown_ = false;
    // The application's message filter: the key handling's AppMessage, then the hook's two
    // swallowed messages of the application window.
    kvwin::SetMessageFilter([this](MSG& m) { return AppMessage(m) || (m.hwnd == ApplicationWindow && MainWindowHook(m)); });
    if (Application != nullptr) {
        Application->HelpFile = HelpFilePath;
        // Only the main form stands for the program: the application's own hidden window never
        // shows, and activating the program activates the form.
        Application->OnMinimize = [this](TObject*) { HideAppWindow(); };
        Application->OnDeactivate = [this](TObject*) { HideAppWindow(); };
        Application->OnActivate = [this](TObject*) { ActivateFromApp(); };
        Application->HookActivationEvents();
    }
    divider_ = 500;
    driveBars_ = {};

    RestrictInterface = static_cast<WORD>(GetPrivateProfileInt("Configuration", "RestrictInterface", 0, SettingsFilePath));
    char allowed[260];
    GetPrivateProfileString("Configuration", "Allowed", "", allowed, sizeof allowed, SettingsFilePath);
    AllowedDrives = allowed;
    for (char& c : AllowedDrives)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!AllowedDrives.empty() &&
        AllowedDrives.find(static_cast<char>(std::toupper(DefaultDriveRoot[0]))) == std::string::npos) {
        for (char c : AllowedDrives)
            if (c > 'B') {
                DefaultDriveRoot[0] = c;
                break;
            }
    }
    SetVersionText();
    ApplyFonts();
    FsSetLongNameMode(GetPrivateProfileInt("Configuration", "UseLongNames", 1, SettingsFilePath) != 0);
    PlaceAtStart();
    SetErrorMode(0x8001);
    for (TPanelState& panel : PanelState)
        panel.FilterText = "*.*";

    ApplyColors(false);
    LoadLayoutSettings();

    builtinStartItem_ = startItem_;
    LoadMenuFromFile();
}

// The menu file of [Configuration] Mainmenu replaces the built-in menu; without one (or when it
// cannot be read) the built-in menu comes back.
void TKORVANE::LoadMenuFromFile()
{
    char commandList[260], menuFile[260];
    GetCommandListFileName(commandList, sizeof commandList);
    GetMenuFileName(menuFile, sizeof menuFile);
    TMenuItem* start = nullptr;
    TMainMenu* loaded = nullptr;
    if (menuFile[0] != '\0')
        loaded = LoadMenuFile(Handle(), menuFile, commandList, start, [this](TObject* s) { MenuDispatch(s); });
    if (loaded == nullptr && loadedMenu_ == nullptr)
        return;
    delete loadedMenu_;
    loadedMenu_ = loaded;
    startItem_ = loaded != nullptr ? start : builtinStartItem_;
    if (loaded != nullptr) {
        MainMenu->Detach();
        loaded->AttachTo(this);
    } else {
        MainMenu->AttachTo(this);
    }
    // The units below mark and enable the items of the menu the form shows.
    MainFormPort().menu = ActiveMenu()->Items();
}

void TKORVANE::ApplyColors(bool reload)
{
    TColorTargets targets;
    targets.backOnly = {LeftList, RightList};
    targets.backAndText = {LeftDrives, RightDrives, CmdLine};
    // The rows' colour-filter colours are computed again when the lists repaint.
    targets.forgetCachedColors = [] {
        ForgetCachedColors(::LeftPanel);
        ForgetCachedColors(::RightPanel);
    };
    targets.loadColorFilters = &LoadColorFilters;
    LoadColors(reload, targets);
}

// The foundation's one way up: the form lends its menu, command line, layout and timers, and hands
// on the panels' and the archive commands' work that the foundation's units start. Set once, when
// the form is made.
void TKORVANE::WireMainFormPort()
{
    TMainFormPort& port = MainFormPort();
    port.form = this;
    port.menu = MainMenu->Items();
    static ComboBoxItems history;
    history.SetBox(CmdLine);
    port.commandHistory = &history;
    port.relayout = [this] {
        ConnectFtpToolbar();
        ArrangeControls();
        FormResize();
        ArrangeFtpToolbar();
    };
    port.disconnect = [this] { DisconnectButtonClick(); };
    port.timerState = [this](UINT id, bool running) {
        if (id < 16)
            SetTimerRunning(static_cast<int>(id), running);
    };
    port.buildStartMenu = [this] { RebuildStartMenu(); };
    port.removeUnavailableMenuItems = [this](TMenuItem* menu) { RemoveUnavailableMenuItems(menu); };
    port.buttonBar = [this] { return ButtonBar(); };

    port.runDragLoop = [](PanelSide side) { return RunPanelDragLoop(side); };
    port.switchToBriefView = [](PanelSide side) {
        SetPanelListStyle(side, true);
        LayoutPanelHeader(side);
    };
    port.openCursorEntry = [](PanelSide side) { ExecuteListEntry(side, true, true, false, 0); };
    port.controlAt = [this](POINT screen) { return DropSpotAt(screen); };
    port.quickViewCovers = [](PanelSide side) { return QuickViewCovers(side); };
    port.setCommandLineText = [](const std::string& text) { return SetCommandLineText(text); };

    port.deselectActivePanel = []() { return DeselectActivePanelAfterPack(); };
    // The panels' work the units below them start (their registration, made with the form).
    InstallPanelServices();

    // The connections', the tools', the button bar's and the viewer's entries stay empty until
    // those subsystems fill them.
}

void TKORVANE::PlaceAtStart()
{
    const std::string section = ScreenSection();
    int x = ReadScreenInt(section, "x", -100);
    int y = ReadScreenInt(section, "y", -100);
    const int sw = Screen->Width(), sh = Screen->Height();
    int defaultW = Width(), defaultH = Height();
    if (sw >= 1024) {
        defaultW = 800;
        defaultH = 600;
    } else if (sw >= 800) {
        defaultW = 750;
        defaultH = 550;
    }
    int dx = ReadScreenInt(section, "dx", defaultW);
    int dy = ReadScreenInt(section, "dy", defaultH);
    if (x == -100 || y == -100) {
        x = (sw - dx) / 2;
        y = (sh - dy) / 2;
    }
    // A window that was never placed on a small screen (one whose work area is not a quarter
    // larger than the default window both ways) fills the work area: centred it would be cut by
    // the desktop's panels, or leave a strip too narrow for anything on each side.
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    kvwin::WorkArea(areaX, areaY, areaW, areaH);
    const bool placed = ReadScreenInt(section, "x", -100) != -100 || ReadScreenInt(section, "dx", -100) != -100;
    if (!placed && (areaW * 4 < dx * 5 || areaH * 4 < dy * 5)) {
        x = areaX;
        y = areaY;
        dx = areaW;
        dy = areaH;
    }
    divider_ = std::clamp(ReadScreenInt(section, "Divider", 500), 0, 1000);
    Divider = divider_;
    DividerQuickView = std::clamp(ReadScreenInt(section, "DividerQuickView", divider_), 0, 1000);
    maximised_ = ReadScreenInt(section, "maximized", 0) != 0 || FirstShowState == SW_SHOWMAXIMIZED;
    const bool minimised = FirstShowState == SW_SHOWMINIMIZED || FirstShowState == SW_SHOWMINNOACTIVE;
    WINDOWPLACEMENT p;
    p.rcNormalPosition = {x, y, x + dx, y + dy};
    p.ptMinPosition = {-1, -1};
    p.ptMaxPosition = {-1, -1};
    p.showCmd = 0;
    p.flags = 0;
    if (maximised_ && minimised) {
        p.flags = WPF_RESTORETOMAXIMIZED;
        p.showCmd = SW_SHOWMINIMIZED;
    }
    normalRect_ = p.rcNormalPosition;
    placing_ = true;
    SetWindowPlacement(Handle(), &p);
    placing_ = false;
}

void TKORVANE::SetVersionText()
{
    VersionText = kVersionText;
    BuildDateText = kBuildDateText;
}

void TKORVANE::ReadTabStops()
{
    const std::string section = ScreenSection();
    int units[6] = {
        GetPrivateProfileInt("Tabstops", "0", 90, SettingsFilePath),
        GetPrivateProfileInt("Tabstops", "1", 93, SettingsFilePath),
        GetPrivateProfileInt("Tabstops", "3", 152, SettingsFilePath),
        GetPrivateProfileInt("Tabstops", "4", 42, SettingsFilePath),
        GetPrivateProfileInt("Tabstops", "6", 0, SettingsFilePath),
        GetPrivateProfileInt("Tabstops", "5", 93, SettingsFilePath),
    };
    // Order of the per-screen list: 0, 1, 3, 4, width, 5. A short or non-numeric list is
    // ignored, so that a hand-edited value never shifts the columns.
    const std::string list = ReadScreenText(section, "Tabstops", "", 255);
    std::vector<int> parsed;
    const bool listed = !list.empty() && ParseNumberList(list, 6, parsed);
    if (listed)
        std::copy(parsed.begin(), parsed.end(), units);
    // Stops nobody stored are the program's defaults, made for no window in particular: the name
    // column takes the room the panel has beyond them.
    FillRowWithNames = !listed && static_cast<int>(GetPrivateProfileInt("Tabstops", "0", -1, SettingsFilePath)) == -1;
    ColumnStops.t[0] = CharUnitsToPixels(units[0]);
    ColumnStops.t[1] = CharUnitsToPixels(units[1]);
    ColumnStops.t[2] = CharUnitsToPixels(units[2]);
    ColumnStops.t[3] = CharUnitsToPixels(units[5]);
    const bool aligned = GetPrivateProfileInt("Configuration", "Aligned extension", 1, SettingsFilePath) != 0;
    ColumnStops.e = aligned && units[3] >= 0 ? CharUnitsToPixels(units[3]) : -1;
    int width = CharUnitsToPixels(units[4]);
    if (units[4] == 0)
        width = maximised_ ? Screen->Width() : ReadScreenInt(section, "dx", Width());
    AdjustColumnWidth = GetPrivateProfileInt("Tabstops", "AdjustWidth", 1, SettingsFilePath) != 0;
    // Stops kept for another width (another screen's, a maximised window's) are moved to this one
    // as the header layout moves them, the name column first; none comes before the row's start.
    const int shift = AdjustColumnWidth && width != Width() ? ColumnShiftForWidth(ColumnStops.t[0], width, Width()) : 0;
    for (int& t : ColumnStops.t)
        t = std::max(0, t + shift);
    if (ColumnStops.e != -1)
        ColumnStops.e = std::max(0, ColumnStops.e + shift);
}

// The stops as the panels draw them once they are laid out for the form's width (at the start, at a
// font change, when the window is resized), fitted to the font and the rows, are the form's own:
// the options show them and saving writes them with this width. The stacked panels lay their stops
// out for a doubled width and keep the form's as they are.
void TKORVANE::KeepDrawnStops()
{
    const TPanelMetrics& m = PanelMetrics;
    if (PanelsVertical || m.LayoutWidth != Width())
        return;
    ColumnStops.t[0] = m.SizeEdge;
    ColumnStops.t[1] = m.DateColumn;
    ColumnStops.t[2] = m.AttrColumn;
    if (ColumnStops.e != -1)
        ColumnStops.e = m.ExtColumn;
}

void TKORVANE::PublishPanelMetrics()
{
    TPanelMetrics& m = PanelMetrics;
    m.SizeEdge = ColumnStops.t[0];
    m.DateColumn = ColumnStops.t[1];
    m.AttrColumn = ColumnStops.t[2];
    m.Stop3 = ColumnStops.t[3];
    m.ExtColumn = ColumnStops.e;
    m.AdjustWidth = AdjustColumnWidth;
    m.LayoutWidth = Width();
    m.Font = listFont_;
    PanelFormWidth = Width();
    // The rows are drawn with these stops before a header is laid out: fitted to the font here.
    FitPanelColumns(::LeftPanel);
    FitPanelColumns(::RightPanel);
}

void TKORVANE::ApplyFonts()
{
    const std::string section = ScreenSection();
    const std::string name = ReadScreenText(section, "FontName", "MS Sans Serif", 31);
    const int size = ReadScreenInt(section, "FontSize", 8);
    const int weight = ReadScreenInt(section, "FontWeight", 700);
    const int charSet = ReadScreenInt(section, "FontCharset", 1);
    listFont_ = MakeFont(name, size, weight, charSet);
    for (TControl* c : std::initializer_list<TControl*>{LeftList, RightList, LeftHeader, RightHeader, LeftSize, RightSize})
        c->SetFont(listFont_);

    const TFont window = MakeFont(ReadScreenText(section, "FontNameWindow", name.c_str(), 31),
                                  ReadScreenInt(section, "FontSizeWindow", size),
                                  ReadScreenInt(section, "FontWeightWindow", weight),
                                  ReadScreenInt(section, "FontCharsetWindow", 1));
    SetFont(window);
    for (TControl* c : std::initializer_list<TControl*>{LeftPath, RightPath, LeftDrives, RightDrives, CmdLine}) {
        TFont f = window;
        if (c != LeftPath && c != RightPath)
            f.Color = PanelColors.ForeColor;
        c->SetFont(f);
    }

    WindowFontHeight = CharHeight(window);
    // The drive boxes are as high as the system draws them in their font; the rows of the panels'
    // tops and of the function keys take their height from them.
    for (TControl* drives : {LeftDrives, RightDrives})
        drives->SetHeight(WindowComboHeight());
    PanelFontHeight = CharHeight(listFont_);
    const int letters = TextWidth(listFont_, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    PanelCharWidth = (letters + 26) / 52;
    if (PanelCharWidth == 0)
        PanelCharWidth = std::max(1, QFontMetrics(listFont_.ToQFont()).averageCharWidth());
    WidthOfW83 = TextWidth(listFont_, "wwwwwwww.www");
    if (WidthOfW83 == 0)
        WidthOfW83 = 12 * PanelCharWidth;
    ReadTabStops();
    PublishPanelMetrics();
    KeepDrawnStops();
    if (!shown_) {
        PanelState[0].ViewMode = PanelState[1].ViewMode = vmFull;
        LayoutPanelHeader(::LeftPanel);
        LayoutPanelHeader(::RightPanel);
    }

    DialogFont.name = ReadScreenText(section, "FontNameDialog", "", 31);
    DialogFont.charSet = static_cast<BYTE>(ReadScreenInt(section, "FontCharsetDialog", 0));
    DialogFont.size = ReadScreenInt(section, "FontSizeDialog", 0);
    DialogFont.weight = ReadScreenInt(section, "FontWeightDialog", 400);
    ComputeListItemHeight();
}

WORD TKORVANE::ComputeListItemHeight()
{
    const std::string section = ScreenSection();
    const int fontSize = ReadScreenInt(section, "FontSize", 8);
    int iconSize = ReadScreenInt(section, "Iconsize", 9);
    if (iconSize == -1)
        iconSize = fontSize;
    const int ppi = Screen->PixelsPerInch;
    auto heightOf = [ppi](int points) { return (points * ppi / 72) * 4 / 3; };
    int iconHeight = heightOf(iconSize);
    // The 32-bit shell's icon extraction is there on Windows 95 and NT.
    const bool shellIcons = IsWin95OrLater != 0;
    if (GetPrivateProfileInt(section.c_str(), "IconWin95", 0, SettingsFilePath) != 0 && shellIcons) {
        iconHeight = 16;
    } else {
        int best = 5, bestDistance = 1 << 30;
        for (int points = 5; points <= 20; ++points) {
            const int distance = std::abs(heightOf(points) - 16);
            if (distance < bestDistance) {
                best = points;
                bestDistance = distance;
            }
        }
        if (iconSize == best)
            iconHeight = 16;
    }
    ListItemHeight = static_cast<WORD>(std::max(PanelFontHeight, iconHeight));
    PanelMetrics.PictureSize = std::min(iconHeight, static_cast<int>(ListItemHeight));
    for (TMyListBox* list : {LeftList, RightList})
        list->Perform(LB_SETITEMHEIGHT, 0, ListItemHeight);
    return ListItemHeight;
}

void TKORVANE::CNMeasureItem(MEASUREITEMSTRUCT& item)
{
    item.itemHeight = ComputeListItemHeight();
    item.itemWidth = 1000;
}

void TKORVANE::SetHeaderCaptions()
{
    const std::string text = LangStr(1140);
    if (text.empty())
        return;
    const std::vector<std::string> parts = SplitAtLf(text);
    for (THeaderClick* h : {LeftHeader, RightHeader})
        for (int i = 0; i < static_cast<int>(parts.size()) && i < h->SectionCount(); ++i)
            h->SetSection(i, parts[static_cast<size_t>(i)]);
}

void TKORVANE::SetFunctionKeyCaptions()
{
    for (int i = 0; i < 7; ++i)
        keyButtons_[static_cast<size_t>(i)]->SetCaption(LangStr(static_cast<WORD>(1072 + i)));
}

void TKORVANE::AttachPanels()
{
    for (PanelSide side : {::LeftPanel, ::RightPanel}) {
        TPanelControls c;
        c.List = ListOf(side);
        c.DriveCombo = DrivesOf(side);
        c.StatusLine = SizeOf(side);
        c.PathBar = PathOf(side);
        c.InfoLine = InfoOf(side);
        c.Prompt = CurDir;
        c.Header = HeaderOf(side);
        AttachPanelControls(side, c);
    }
    AttachDriveBars(driveBars_[0], driveBars_[1]);
}

void TKORVANE::FormShow()
{
    if (shown_)
        return;
    AttachPanels();
    // Dragging from the panels, and files dropped on the window by other programs.
    InitDragDrop();
    DragAcceptFiles(Handle(), TRUE);
    for (int side : {1, 0})
        PanelState[side].ViewMode = static_cast<BYTE>(GetPrivateProfileInt(
            side == 1 ? "left" : "right", "ShowAllDetails", 1, SettingsFilePath));
    ArrangeControls();
    FormResize();
    // The network driver's dialog capabilities are read once: they decide whether panels ask
    // the driver which folders it shares, and which connect dialog opens.
    NetDialogCaps = GetNetDialogCaps();
    ViewerWindowList.clear();
    CmdLine->SetMaxLength(LongNameMode ? 258 : 118);
    SetErrorMode(0x8001);
    MeasureListRows();

    // The start-up settings reach the menu, the command line and the drive lists through the port.
    LoadConfiguration();
    // The lists and headers are attached and the date's form is known: the stops are fitted to
    // their font before the first rows are drawn, and the headers show the columns the rows have.
    LayoutPanelHeader(::LeftPanel);
    LayoutPanelHeader(::RightPanel);
    KeepDrawnStops();
    // The panel that starts active is the setting's, whatever was active before.
    ActivePanel = ActiveRight ? ::RightPanel : ::LeftPanel;

    SetFunctionKeyCaptions();
    SetHeaderCaptions();
    for (int side : {1, 0})
        PanelState[side].RestoreViewMode =
            PanelState[side].ViewMode != vmTree
                ? PanelState[side].ViewMode
                : (PanelState[1 - side].ViewMode != vmTree ? PanelState[1 - side].ViewMode : vmFull);
    if (maximised_ && FirstShowState != SW_SHOWMINIMIZED && FirstShowState != SW_SHOWMINNOACTIVE)
        FirstShowState = SW_SHOWMAXIMIZED;
    if (PanelState[0].ViewMode == vmTree)
        SendMessage(Handle(), WM_REREADPANELS, 2, 0);

    HideAppWindow();
    shown_ = true;
    CaptionText = std::string("Korvane ") + VersionText;
    SetCaption(CaptionText);
    ListOf(ActivePanel)->SetFocus();
    HideAppWindow();

    std::string remembered[2];
    for (int side : {1, 0}) {
        std::string path = PanelState[side].Path;
        while (path.size() > 3 && path.back() == '\\')
            path.pop_back();
        if (path.rfind("ftp://", 0) == 0) {
            remembered[side] = path;
            SetPanelPath(static_cast<PanelSide>(side), DefaultDriveRoot);
        }
    }
    PostMessage(Handle(), WM_REREADPANELS, 3, 0);
    bool connected = false;
    for (int side : {1, 0})
        if (!remembered[side].empty())
            connected = OpenUrlInPanel(Handle(), remembered[side], static_cast<PanelSide>(side)) || connected;
    if (connected)
        CreateFtpToolbar();
}

void TKORVANE::SavePosition()
{
    const bool quickView = QuickViewOpen();
    StoreMainWindowPosition(quickView, quickView && QuickViewSide() == ::LeftPanel,
                            static_cast<LONG>(MAKELONG(Width(), divider_)));
}

// ---- the program's main form ----

namespace {

// A command number with two rows is a fault of the program: it is named when the program starts.
void ReportDoubledCommands()
{
    const std::vector<WORD>& doubled = DoubledCommandNumbers();
    if (doubled.empty())
        return;
    std::string text = "Commands with more than one handler:";
    for (WORD command : doubled)
        text += " " + std::to_string(command) + " (" + std::string(CommandNameOf(command)) + ")";
    std::fprintf(stderr, "korvane: %s\n", text.c_str());
    MessageBox(0, text.c_str(), "Korvane", MB_OK | MB_ICONHAND);
}

}  // namespace

HWND CreateKorvaneMainForm()
{
    auto* form = new TKORVANE(Application);
    ReportDoubledCommands();
    if (Application != nullptr)
        Application->MainForm = form;
    SetMainFormHandle(form->Handle());
    form->FinishCreate();
    form->Show();
    // The first window's show state decides how the form comes up; its first show turned it into
    // the maximised state when the settings keep the window maximised.
    const int show = FirstShowState;
    if (show == SW_SHOWMAXIMIZED)
        form->SetWindowState(TWindowState::wsMaximized);
    else if (show == SW_SHOWMINIMIZED || show == SW_SHOWMINNOACTIVE)
        form->SetWindowState(TWindowState::wsMinimized);
    return MainFormHandle();
}
