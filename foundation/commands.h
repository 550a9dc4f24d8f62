// Every command number of the main window, by name: the numbers of menu Tags, the built-in and
// the user key tables, the button bar, user menus and WM_EXECCOMMAND (foundation/mainmsgs.h).
//
// Commands that exist once per panel carry the left panel's number; PanelCommand gives the
// number for the right or the active panel (+100, +200).
#pragma once

#include <string_view>

#include "platform/win16/wintypes.h"

using CommandNumber = WORD;

// The sides a panel command is for.
enum class CommandSide : WORD { Left = 0, Right = 100, Active = 200 };

constexpr CommandNumber PanelCommand(CommandNumber leftNumber, CommandSide side)
{
    return static_cast<CommandNumber>(leftNumber + static_cast<WORD>(side));
}

// ---- panel commands: the left panel's number; +100 the right panel, +200 the active panel ----

constexpr CommandNumber CmBrief = 101;  // brief view, re-read
constexpr CommandNumber CmFull = 102;   // full view, re-read
constexpr CommandNumber CmTree = 103;   // in-panel tree view
// open the quick view in that panel (left 104, right 204 only)
constexpr CommandNumber CmQuickViewIn = 104;
constexpr CommandNumber CmProgramsFilter = 111;     // filter "*.EXE;*.COM;*.BAT;*.PIF"
constexpr CommandNumber CmAllFilesFilter = 112;     // filter "*.*"
constexpr CommandNumber CmCustomFilterAgain = 113;  // the side's stored user filter again
constexpr CommandNumber CmCustomFilter = 114;       // ask for a user filter
constexpr CommandNumber CmSortByName = 121;         // sort by name
constexpr CommandNumber CmSortByExtension = 122;    // sort by extension
constexpr CommandNumber CmSortBySize = 123;         // sort by size
constexpr CommandNumber CmSortByTime = 124;         // sort by time
constexpr CommandNumber CmUnsorted = 125;           // unsorted
constexpr CommandNumber CmReversedOrder = 130;      // flip the descending flag and re-sort
constexpr CommandNumber CmDriveListDropDown = 131;  // focus the drive list and drop it down

// ---- further commands ----

// close the quick view, or open it in the other panel
constexpr CommandNumber CmQuickViewPanel = 304;
constexpr CommandNumber CmVerticalArrangement = 305;  // toggle the vertical arrangement
constexpr CommandNumber CmOptions485 = 485;           // options dialog page of 485
constexpr CommandNumber CmOptions486 = 486;           // options dialog page of 486
constexpr CommandNumber CmOptions489 = 489;           // options dialog page of 489
constexpr CommandNumber CmOptions = 490;              // options dialog
constexpr CommandNumber CmOptions491 = 491;           // options dialog page of 491
constexpr CommandNumber CmOptions492 = 492;           // options dialog page of 492
constexpr CommandNumber CmSavePosition = 493;         // save the window position
constexpr CommandNumber CmOptions494 = 494;           // options dialog page of 494
constexpr CommandNumber CmOptions495 = 495;           // options dialog page of 495
constexpr CommandNumber CmOptions496 = 496;           // options dialog page of 496
constexpr CommandNumber CmOptions497 = 497;           // options dialog page of 497
constexpr CommandNumber CmButtonBarSetup = 498;       // configure the button bar
constexpr CommandNumber CmOptions499 = 499;           // options dialog page of 499
constexpr CommandNumber CmCdTree = 500;               // choose a directory in the tree dialog
constexpr CommandNumber CmSearch = 501;               // find files
// change attributes (permissions on a remote panel)
constexpr CommandNumber CmChangeAttributes = 502;
constexpr CommandNumber CmCalcOccupiedSpace = 503;  // occupied space
constexpr CommandNumber CmPrintFile = 504;          // print the file under the cursor
constexpr CommandNumber CmVolumeLabel = 505;        // volume label
constexpr CommandNumber CmSystemInformation = 506;  // system information
constexpr CommandNumber CmAssociateWith = 507;      // associate with
constexpr CommandNumber CmPack = 508;               // pack
constexpr CommandNumber CmUnpack = 509;             // unpack specific files
constexpr CommandNumber CmProperties = 510;         // properties
constexpr CommandNumber CmRunDos = 511;             // run DOS
constexpr CommandNumber CmNetConnect = 512;         // network connections
constexpr CommandNumber CmNetDisconnect = 513;      // disconnect network drives
constexpr CommandNumber CmShareDir = 514;           // share the current directory
constexpr CommandNumber CmUnshareDir = 515;         // stop sharing a directory
constexpr CommandNumber CmOptions516 = 516;         // options dialog page of 516
// find files with the low byte of extra as start parameter
constexpr CommandNumber CmSearchWithParameter = 517;
constexpr CommandNumber CmTestArchives = 518;      // test archives
constexpr CommandNumber CmSelectGroup = 521;       // select by mask
constexpr CommandNumber CmUnselectGroup = 522;     // unselect by mask
constexpr CommandNumber CmSelectAll = 523;         // select all
constexpr CommandNumber CmUnselectAll = 524;       // unselect all
constexpr CommandNumber CmInvertSelection = 525;   // invert the selection
constexpr CommandNumber CmDirectoryHotlist = 526;  // hotlist popup (extra: where)
// select the files with the cursor entry's extension
constexpr CommandNumber CmSelectSameExtension = 527;
// unselect the files with the cursor entry's extension
constexpr CommandNumber CmUnselectSameExtension = 528;
constexpr CommandNumber CmRestoreSelection = 529;          // restore the active side's selection
constexpr CommandNumber CmSaveSelection = 530;             // save the active side's selection
constexpr CommandNumber CmSwapPanels = 531;                // source <-> target
constexpr CommandNumber CmTargetEqualsSource = 532;        // target = source
constexpr CommandNumber CmCompareDirectories = 533;        // compare directories
constexpr CommandNumber CmMarkNewerHideSame = 534;         // mark newer, hide same files
constexpr CommandNumber CmCompareDirectoriesSecond = 536;  // compare directories, second mode
constexpr CommandNumber CmRereadSource = 540;              // re-read the active panel
constexpr CommandNumber CmFtpConnect = 550;                // connect
constexpr CommandNumber CmFtpNewConnection = 551;          // new connection
constexpr CommandNumber CmFtpDisconnect = 552;             // disconnect
constexpr CommandNumber CmFtpShowHidden = 553;      // toggle the connections' show-hidden flag
constexpr CommandNumber CmAbortTransfer = 554;      // abort the active panel's transfer
constexpr CommandNumber CmResumeDownload = 555;     // resume the download of the cursor entry
constexpr CommandNumber CmFocusTransferMode = 556;  // focus the toolbar's transfer-mode box
constexpr CommandNumber CmSplitFile = 560;          // split a file
constexpr CommandNumber CmCombineFiles = 561;       // combine files
constexpr CommandNumber CmEncodeFile = 562;         // encode a file
constexpr CommandNumber CmDecodeFile = 563;         // decode a file
constexpr CommandNumber CmCreateChecksums = 564;    // create CRC checksum files
constexpr CommandNumber CmVerifyChecksums = 565;    // verify CRC checksum files
constexpr CommandNumber CmGoBack = 570;             // directory history back
constexpr CommandNumber CmGoForward = 571;          // directory history forward
constexpr CommandNumber CmDirHistoryMenu = 572;     // directory history popup (extra: at the mouse)
constexpr CommandNumber CmSaveSettings = 580;       // save the settings
constexpr CommandNumber CmEditSettingsFiles = 581;  // change the settings files directly
constexpr CommandNumber CmHelpIndex = 610;          // help contents
constexpr CommandNumber CmHelpKeyboard = 620;       // help on the keyboard
constexpr CommandNumber CmVisitHomePage = 640;      // the web site
constexpr CommandNumber CmEditStartMenu = 700;      // edit the Start menu
constexpr CommandNumber CmStartMenuFirst = 701;     // first Start menu entry (entry = number - 700)
constexpr CommandNumber CmStartMenuLast = 898;      // last Start menu entry
constexpr CommandNumber CmOptionsPage5 = 900;       // options dialog at page 5
constexpr CommandNumber CmView = 903;               // F3 view
constexpr CommandNumber CmEdit = 904;               // F4 edit
constexpr CommandNumber CmCopy = 905;               // F5 copy
constexpr CommandNumber CmRenameMove = 906;         // F6 rename or move
constexpr CommandNumber CmMakeDir = 907;            // F7 make a directory
constexpr CommandNumber CmDelete = 908;             // F8 delete (extra not 0: files dropped on a bar button)
constexpr CommandNumber CmDividerCentre = 909;      // divider to the middle
// change drive (extra: the letter's code; negative: the other panel)
constexpr CommandNumber CmChangeDrive = 1000;
constexpr CommandNumber CmExecuteEntry = 1001;             // Enter on the cursor entry
constexpr CommandNumber CmRenameInPlace = 1002;            // rename the selection, or in place
constexpr CommandNumber CmItemProperties = 1003;           // properties or occupied space
constexpr CommandNumber CmCreateShortcuts = 1004;          // create shortcuts
constexpr CommandNumber CmMoveWithoutRename = 1005;        // move without the rename flag
constexpr CommandNumber CmViewInternal = 1006;             // view with the internal viewer
constexpr CommandNumber CmMinimize = 2000;                 // minimise the main window
constexpr CommandNumber CmGoToRoot = 2001;                 // root of the active side
constexpr CommandNumber CmGoToParent = 2002;               // parent of the active side
constexpr CommandNumber CmOpenAsArchive = 2003;            // open the cursor entry as an archive
constexpr CommandNumber CmClearCommandLine = 2004;         // empty the command line
constexpr CommandNumber CmNextCommandLine = 2005;          // next command-line history entry
constexpr CommandNumber CmPreviousCommandLine = 2006;      // previous command-line history entry
constexpr CommandNumber CmToggleLongNames = 2010;          // toggle long names
constexpr CommandNumber CmToggleHiddenSystem = 2011;       // toggle hidden and system files
constexpr CommandNumber CmToggleSortDirsByName = 2012;     // toggle sorting directories by name
constexpr CommandNumber CmToggleSmall83Names = 2013;       // toggle lower-case 8.3 names
constexpr CommandNumber CmCalcAllDirSizes = 2014;          // sizes of all directories
constexpr CommandNumber CmMaximize = 2015;                 // maximise the main window
constexpr CommandNumber CmRestore = 2016;                  // restore the main window
constexpr CommandNumber CmCopyNames = 2017;                // names to the clipboard
constexpr CommandNumber CmCopyFullNames = 2018;            // full names to the clipboard
constexpr CommandNumber CmAppendPathToCommandLine = 2019;  // the active path to the command line
constexpr CommandNumber CmSynchronizeDirs = 2020;          // synchronise directories
constexpr CommandNumber CmCopyNamesWithDetails = 2021;     // names with details to the clipboard
constexpr CommandNumber CmCompareByContent = 2022;         // compare by content
constexpr CommandNumber CmOnlySelectedFiles = 2023;        // show only the selected files
constexpr CommandNumber CmOpenDirInLeft = 2024;            // the cursor directory in the left panel
constexpr CommandNumber CmOpenDirInRight = 2025;  // the cursor directory in the right panel
constexpr CommandNumber CmBranchView = 2026;      // branch view of the active side
constexpr CommandNumber CmPrintFileList = 2027;   // print the file list
// print the file list with subdirectories
constexpr CommandNumber CmPrintFileListWithSubdirs = 2028;
constexpr CommandNumber CmCopyActivePath = 2029;         // the active panel's path to the clipboard
constexpr CommandNumber CmCopyOtherPath = 2030;          // the other panel's path to the clipboard
constexpr CommandNumber CmSaveSelectionToFile = 2031;    // save the selection to a file
constexpr CommandNumber CmLoadSelectionFromFile = 2032;  // load the selection from a file
// load the selection from the clipboard
constexpr CommandNumber CmLoadSelectionFromClipboard = 2033;
constexpr CommandNumber CmBranchViewLeft = 2034;      // branch view of the left panel
constexpr CommandNumber CmBranchViewRight = 2035;     // branch view of the right panel
constexpr CommandNumber CmCursorToFirstFile = 2050;   // cursor to the first file
constexpr CommandNumber CmCableLink = 2300;           // connection over the parallel cable
constexpr CommandNumber CmMultiRename = 2400;         // multi-rename tool
constexpr CommandNumber CmContextMenu = 2500;         // context menu of the cursor entry
constexpr CommandNumber CmSyncBrowsing = 2600;        // toggle synchronised browsing
constexpr CommandNumber CmToggleLayoutFirst = 2901;   // first layout switch (2901-2911 and 2919)
constexpr CommandNumber CmToggleLayoutLast = 2911;    // last of the consecutive layout switches
constexpr CommandNumber CmEditPathBar = 2912;         // in-place edit of the path bar
constexpr CommandNumber CmQuickSearch = 2915;         // open the quick search
constexpr CommandNumber CmToggleLayout2919 = 2919;    // the layout switch of 2919
constexpr CommandNumber CmCopyToOtherSession = 3100;  // copy (to another session on a remote panel)
constexpr CommandNumber CmCopyPlain = 3101;           // copy with the first flag clear
constexpr CommandNumber CmFocusLeft = 4001;           // focus the left panel
constexpr CommandNumber CmFocusRight = 4002;          // focus the right panel
constexpr CommandNumber CmFocusCommandLine = 4003;    // focus the command line
constexpr CommandNumber CmQuit = 24340;               // quit

// A named command number, for the name table below.
struct CommandName {
    CommandNumber number;
    std::string_view name;
};

// The name of a command number ("" when it has none); a panel command's right and active numbers
// answer the left one's name.
std::string_view CommandNameOf(CommandNumber number);
