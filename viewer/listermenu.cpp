/*
 * Describes the viewer's menu and keyboard as constant tables and carries out the menu's commands.
 * A menu row carries an ItemAction, which RunItem turns into a call on the given TLister or on a
 * function that takes it. Key rows carry a separate KeyAction together with a modifier condition,
 * and ModsMatch tests such a condition against the keys held down. The tables are constant, so the
 * code here keeps no state between calls.
 */
#include "viewer/listermenu.h"

#include "platform/vcl/forms.h"
#include "viewer/listerfont.h"
#include "viewer/listunit.h"
#include "viewer/viewcommands.h"
#include "viewer/viewmode.h"

using namespace kvviewer;

namespace {

// The leading number groups the rows by top-level menu, and a "-" row is a separator without an
// action. The text after the tab only displays a shortcut: W wraps because kKeyRows has a row for
// it, so a changed shortcut has to be changed in both tables.
constexpr TMenuRow kMenuRows[] = {
    {0, "FileOpen", "&Open...", ItemAction::open},
    {0, "Saveas1", "Save &as...", ItemAction::saveAs},
    {0, "FileNextFile", "&Next File\tN", ItemAction::next},
    {0, "FilePrevious", "&Previous\tP", ItemAction::previous},
    {0, "N1", "-", ItemAction::none},
    {0, "Print1", "P&rint...\tCtrl+P", ItemAction::print},
    {0, "Printsetup1", "Print &setup...", ItemAction::printSetup},
    {0, "N2", "-", ItemAction::none},
    {0, "FileClose", "&Close\tEsc", ItemAction::close},
    {1, "EditCopyastext", "&Copy as text\tCtrl+C", ItemAction::copy},
    {1, "Selectall1", "Select &all\tCtrl+A", ItemAction::selectAll},
    {1, "N3", "-", ItemAction::none},
    {1, "EditFind", "&Find\tF7", ItemAction::find},
    {1, "EditFindnext", "Find &next\tF5", ItemAction::findNext},
    {2, "OptionsText", "&1  Text only\t1", ItemAction::mode1},
    {2, "OptionsBinary", "&2  Binary (fixed line length)\t2", ItemAction::mode2},
    {2, "OptionsHex", "&3  Hex\t3", ItemAction::mode3},
    {2, "OptionsPicture", "&4  Image/Multimedia\t4", ItemAction::mode4},
    {2, "OptionsHTML", "&5  HTML text (strip tags)\t5", ItemAction::mode5},
    {2, "OptionsUnicode", "&6  Unicode", ItemAction::mode6},
    {2, "OptionsUnicodeUTF8", "&7  UTF-8", ItemAction::mode7},
    {2, "N4", "-", ItemAction::none},
    {2, "OptionsANSI", "&ANSI (Windows charset)\tA", ItemAction::ansi},
    {2, "OptionsASCII", "A&SCII (DOS Charset)\tS", ItemAction::ascii},
    {2, "OptionsVariable", "&Variable char width\tV", ItemAction::variable},
    {2, "N5", "-", ItemAction::none},
    {2, "Wraponoff", "&Wrap text\tW", ItemAction::wrap},
    {2, "ShrinkBitmapiftoolarge1", "&Fit image to window\tF", ItemAction::fitImage},
    {2, "N6", "-", ItemAction::none},
    {2, "OptionsConfigure", "&Configure...", ItemAction::configure},
    {2, "OptionsSaveposition", "Save &position", ItemAction::savePosition},
    {3, "Help2", "&Help", ItemAction::help},
};

// The viewer's help topic (Help > Help).
constexpr LONG kViewerHelpContext = 380;

void Help2Click()
{
    // Without an application object the command does nothing.
    if (Application != nullptr)
        Application->HelpContext(kViewerHelpContext);
}


// The letters the Options menu shows for the fonts (A, S, V) and for fitting a picture (F) are
// keys of the viewer window as well as of the quick view, which has no menu.
constexpr TKeyRow kKeyRows[] = {
    {VK_F(2), Mods::any, KeyAction::reread, 0},
    {VK_F(3), Mods::any, KeyAction::findNext, 0},
    {VK_F(5), Mods::any, KeyAction::findNext, 0},
    {VK_F(7), Mods::any, KeyAction::findNextOrDialog, 0},
    {'F', Mods::ctrl, KeyAction::findDialog, 0},
    {VK_F(4), Mods::alt, KeyAction::closeAltF4, 1},
    {VK_HOME, Mods::any, KeyAction::home, 0},
    {VK_END, Mods::any, KeyAction::end, 0},
    {VK_PRIOR, Mods::any, KeyAction::pageUp, 0},
    {VK_NEXT, Mods::any, KeyAction::pageDown, 0},
    {VK_SPACE, Mods::any, KeyAction::space, 0},
    {VK_UP, Mods::any, KeyAction::lineUp, 0},
    {VK_DOWN, Mods::any, KeyAction::lineDown, 0},
    {VK_LEFT, Mods::any, KeyAction::left, 0},
    {VK_RIGHT, Mods::any, KeyAction::right, 0},
    {'Q', Mods::none, KeyAction::close, 1},
    {VK_F(10), Mods::any, KeyAction::close, 1},
    {VK_ESCAPE, Mods::none, KeyAction::close, 1},
    {VK_INSERT, Mods::ctrlNoShift, KeyAction::copy, 0},
    {'C', Mods::ctrlNoShift, KeyAction::copy, 0},
    {'A', Mods::none, KeyAction::quickAnsi, 0},
    {'S', Mods::none, KeyAction::quickAscii, 0},
    {'V', Mods::none, KeyAction::quickVariable, 0},
    {'N', Mods::none, KeyAction::quickNext, 2},
    {'P', Mods::none, KeyAction::quickPrevious, 2},
    {'N', Mods::none, KeyAction::next, 1},
    {'P', Mods::none, KeyAction::previous, 1},
    {VK_BACK, Mods::none, KeyAction::previous, 0},
    {'W', Mods::none, KeyAction::wrap, 0},
    {'F', Mods::none, KeyAction::fitImage, 0},
    {'A', Mods::ctrl, KeyAction::selectAll, 0},
    {'V', Mods::ctrl, KeyAction::videoFullScreen, 1},
    {'P', Mods::ctrl, KeyAction::print, 1},
};

}  // namespace

// The span points into a table with static lifetime, so callers may keep it without copying the
// rows.
std::span<const TMenuRow> ListerMenuRows() { return kMenuRows; }

// Key and modifiers do not identify a row by themselves: N and P without modifiers each occur
// twice, with 2 and with 1 in the last field. A lookup that ignored that field and took the first
// match would never reach the later rows.
std::span<const TKeyRow> ListerKeyRows() { return kKeyRows; }

// The one place where menu actions are bound to behaviour; a new menu row with a new action needs
// a case here as well.
void RunItem(TLister& v, ItemAction action)
{
    switch (action) {
    case ItemAction::open: v.FileOpenClick(); break;
    case ItemAction::help: Help2Click(); break;
    case ItemAction::next: v.FileNextFileClick(); break;
    case ItemAction::previous: v.FilePreviousClick(); break;
    case ItemAction::close:
        // A viewer may have no form of its own, and then there is nothing to close.
        if (v.Form() != nullptr)
            v.Form()->Close();
        break;
    case ItemAction::copy: v.EditCopyastextClick(); break;
    case ItemAction::selectAll: v.Selectall1Click(); break;
    case ItemAction::find: v.EditFindClick(false); break;
    case ItemAction::findNext: v.EditFindnextClick(false, false, false); break;
    // The digits of mode1 to mode7 follow the numbering in the menu texts. The kMode constants are
    // matched by name here, so their values need not equal those digits.
    case ItemAction::mode1: v.SetDisplayMode(kModeText); break;
    case ItemAction::mode2: v.SetDisplayMode(kModeBinary); break;
    case ItemAction::mode3: v.SetDisplayMode(kModeHex); break;
    case ItemAction::mode4: v.SetDisplayMode(kModePicture); break;
    case ItemAction::mode5: v.SetDisplayMode(kModeHtml); break;
    case ItemAction::mode6: v.SetDisplayMode(kModeUnicode); break;
    case ItemAction::mode7: v.SetDisplayMode(kModeUtf8); break;
    case ItemAction::ansi: v.SetFontKind(kFontAnsi); break;
    case ItemAction::ascii: v.SetFontKind(kFontAscii); break;
    case ItemAction::variable: v.SetFontKind(kFontVariable); break;
    case ItemAction::wrap: v.WraponoffClick(); break;
    case ItemAction::fitImage: ShrinkBitmapiftoolarge1Click(v); break;
    case ItemAction::saveAs: Saveas1Click(v); break;
    case ItemAction::print: Print1Click(v); break;
    case ItemAction::printSetup: Printsetup1Click(v); break;
    case ItemAction::configure: OptionsConfigureClick(v); break;
    case ItemAction::savePosition: OptionsSavepositionClick(v); break;
    // Separators end here. With no default label, an action lacking a case is silently ignored at
    // run time, but compilers that check enum switches can report it.
    case ItemAction::none: break;
    }
}

bool ModsMatch(Mods m, TShiftState shift)
{
    // Other bits of the shift state, such as held mouse buttons, are masked off first; otherwise
    // the exact comparisons below would fail because of them.
    const TShiftState held = shift & (ssShift | ssAlt | ssCtrl);
    switch (m) {
    case Mods::any: return true;
    case Mods::none: return held == 0;
    // Equality demands Ctrl alone: Ctrl+F matches, Ctrl+Shift+F does not. Ctrl+Alt is refused too,
    // which matters because Windows reports AltGr as that pair.
    case Mods::ctrl: return held == ssCtrl;
    case Mods::alt: return held == ssAlt;
    // Looser than Mods::ctrl, since Alt is not looked at: Ctrl+Alt+C still matches the copy row,
    // while Ctrl+Shift+C does not.
    case Mods::ctrlNoShift: return (held & ssCtrl) != 0 && (held & ssShift) == 0;
    }
    // Reached only by a value that none of the cases names; such a row never matches.
    return false;
}
