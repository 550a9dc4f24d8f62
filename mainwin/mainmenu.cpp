// TKORVANE: the built-in main menu. Every item's Tag is its command number and its click runs
// MenuDispatch; a menu file (made by the configuration) replaces this menu for other languages.
#include <initializer_list>

#include "foundation/langunit.h"
#include "foundation/userkeys.h"
#include "mainwin/keytable.h"
#include "mainwin/mainwin.h"

namespace {

// Builds the main menu in code from tables of tag and caption rows, then adds key texts and the
// Start entries in separate steps. The Tag set on an item drives both its click, through
// MenuDispatch, and the key text that ShowMenuKeys looks up. BuildBuiltinMenu leaves the Start
// menu empty and keeps its item in startItem_. RebuildStartMenu fills that item and does nothing
// while the pointer is null, so the menu has to be built first.
struct MenuRow {
    LONG tag;            // 0 with caption "-" is a separator
    const char* caption;
};

}  // namespace

void TKORVANE::BuildBuiltinMenu()
{
    // Puts the new top item at the end of the menu bar, so the order of the calls below is the
    // order on screen. It returns the item for a caller that needs it later.
    auto addMenu = [this](const char* caption, std::initializer_list<MenuRow> rows) {
        auto* menu = new TMenuItem(MainMenu);
        menu->Caption = caption;
        MainMenu->Items()->Add(menu);
        for (const MenuRow& row : rows) {
            auto* item = new TMenuItem(MainMenu);
            item->Caption = row.caption;
            item->Tag = row.tag;
            // Separators get no click handler, as tag 0 is no command.
            if (row.tag != 0)
                item->OnClick = [this](TObject* s) { MenuDispatch(s); };
            menu->Add(item);
        }
        return menu;
    };
    // Each item carries its letter ("&"), unique in its menu, so that the letter chooses it while
    // the menu is open; the key that runs the command is shown after it (ShowMenuKeys).
    addMenu("&Files", {{502, "Change &Attributes..."}, {508, "&Pack..."}, {509, "&Unpack Specific Files..."},
                       {518, "&Test Archive(s)"}, {510, "P&roperties..."}, {507, "Assoc&iate With..."},
                       {503, "Calculate &Occupied Space..."}, {2400, "&Multi-Rename Tool..."},
                       {504, "File co&ntents"}, {2022, "&Compare By Content..."}, {0, "-"},
                       {560, "&Split File..."}, {561, "Com&bine Files..."},
                       {562, "&Encode File (MIME,UUE,XXE)..."}, {563, "&Decode File (MIME,UUE,XXE,BinHex)..."},
                       {564, "Create CRC Chec&ksums (SFV Format)..."},
                       {565, "&Verify CRC Checksums (From SFV Files)"}, {0, "-"},
                       {2027, "File &list..."}, {2028, "File list wit&h subdirs..."}, {0, "-"},
                       {24340, "&Quit"}});
    // When the first letter is taken, a later one is marked: "U&nselect All" uses n because
    // "&Unselect Group..." has the u.
    addMenu("&Mark", {{521, "&Select Group..."}, {522, "&Unselect Group..."}, {523, "Select &All"},
                      {524, "U&nselect All"}, {525, "&Invert Selection"}, {0, "-"},
                      {530, "Sa&ve selection"}, {529, "&Restore Selection"},
                      {2031, "Save selection to &file"}, {2032, "&Load selection from file"}, {0, "-"},
                      {533, "&Compare Directories"}, {534, "&Mark Newer, Hide Same Files"},
                      {2023, "&Only Selected Files"}});
    // Number 526 is also posted by the path bars' double click and the hotlist buttons, so a
    // change here has to be made there too.
    addMenu("&Commands", {{500, "CD &Tree..."}, {501, "&Search..."}, {505, "&Volume Label..."},
                          {506, "System &Information..."}, {511, "Run &DOS"}, {0, "-"},
                          {526, "Directory &Hotlist"}, {570, "Go &Back"}, {0, "-"},
                          {531, "Sou&rce<->Target"}, {532, "T&arget=Source"}, {540, "R&eread Source"},
                          {2020, "S&ynchronize Dirs..."}});
    addMenu("&Net", {{512, "&Network Connections..."}, {513, "&Disconnect Network Drives..."},
                     {514, "&Share Current Directory..."}, {515, "&Unshare Directory..."}, {0, "-"},
                     {550, "FTP &Connect..."}, {551, "FTP N&ew Connection..."}, {552, "FTP D&isconnect"},
                     {553, "FTP Show &Hidden Files"}, {0, "-"},
                     {2300, "&PORT Connection To Other PC..."}});
    addMenu("Sho&w", {{301, "&Brief"}, {302, "&Full"}, {303, "&Tree"}, {304, "&Quick View Panel"}, {0, "-"},
                      {311, "&Programs"}, {312, "&All Files"}, {313, "*.*"}, {314, "&Custom..."}, {0, "-"},
                      {321, "&Name"}, {322, "&Extension"}, {323, "&Size"}, {324, "T&ime"}, {325, "&Unsorted"},
                      {330, "&Reversed Order"}, {0, "-"}, {2026, "Branch &View (With Subdirs)"},
                      {305, "Vertical Arran&gement"}});
    addMenu("C&onfiguration", {{490, "&Options..."}, {498, "&Button Bar..."}, {0, "-"},
                               {493, "Save &Position"}, {580, "&Save Settings"},
                               {581, "&Change Settings Files Directly"}});
    // An empty row list gives a menu without items; the pointer is kept for RebuildStartMenu.
    startItem_ = addMenu("&Start", {});
    addMenu("&Help", {{610, "&Index"}, {620, "&Keyboard"}, {0, "-"}, {640, "&Visit ... Web Site"}});
    // Attached last, when all the top menus are in place.
    MainMenu->AttachTo(this);
}

// Walks the tree depth first and writes the key text on the leaves.
void ShowMenuKeys(TMenuItem* menu, const TMenuItem* skipped)
{
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        // Compared by pointer before the recursion, so the skipped item's whole submenu is left
        // alone too.
        if (item == skipped)
            continue;
        // An item with children is entered, not labelled. A leaf needs a tag from 1 to 65535,
        // because the cast to WORD would turn 65537 into 1 and show the key of another command.
        if (item->Count() > 0)
            ShowMenuKeys(item, skipped);
        else if (item->Tag > 0 && item->Tag <= 0xFFFF && !item->IsLine())
            item->KeyText = CommandKeyName(static_cast<WORD>(item->Tag));
    }
}

// The Start menu: the user's entries of [user], then its two Change items.
void TKORVANE::RebuildStartMenu()
{
    if (startItem_ == nullptr)
        return;
    // Two routes for clicks: menuClick ends in MenuDispatch like the built-in items, startClick in
    // StartHandlerClick.
    TStartMenuHandlers handlers;
    handlers.menuClick = [this](TObject* s) { MenuDispatch(s); };
    handlers.startClick = [this](TObject* s) { StartHandlerClick(s); };
    BuildStartMenu(startItem_, handlers);
    // Runs after the entries have changed, and on the active menu, which need not be the built-in
    // one.
    ActiveMenu()->Rebuild();
}
