// The pictures at the start of each panel row: thirteen standard pictures (from [Configuration]
// IconLib or the program's own drawings) and, with Showicons 2, the icon of the program
// associated with a file's extension, cached per extension and per icon file and index. Every
// picture is a bitmap of edge s and height 2s: the icon on the panel background above, on the
// bar colour below, so that a row copies the half it needs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/gdi.h"
#include "platform/win16/shellicon.h"

// The thirteen pictures, in the order of their icon numbers.
enum TPanelPicture : int {
    ppFolder,          // 2
    ppPif,             // 3
    ppProgram,         // 4
    ppDocument,        // 5
    ppSharedFolder,    // 6
    ppMarkedFolder,    // 7
    ppMarkedArchive,   // 8
    ppArchive,         // 9
    ppHiddenFile,      // 10
    ppUp,              // 11
    ppHiddenFolder,    // 12
    ppLink,            // 13
    ppEncoded,         // 22
    ppCount
};

extern std::array<HBITMAP, ppCount> PanelPictures;
extern bool PanelPicturesLoaded;
extern std::unique_ptr<tassocilist> IconAssocCache;
extern std::unique_ptr<TCollection> IconBitmapCache;
// SHELL's ExtractIconEx, bound by InitFileIconUnit (nil when the shell has none).
using ExtractIconExProc = UINT (*)(LPCSTR file, int index, HICON* large, HICON* small, UINT count);
extern ExtractIconExProc BoundExtractIconEx;

void InitFileIconUnit();
void LoadPanelPictures(HDC dc);
// Chooses and draws the picture of a row at (x, row top + (row height - s) / 2).
void DrawEntryIcon(TCanvas& canvas, int x, int y, int rowHeight, const tfileitem& entry, PanelSide side,
                   bool highlighted);
// The picture a row of that entry shows (steps 1 to 3 of the drawing).
HBITMAP ChooseEntryPicture(const tfileitem& entry, PanelSide side);
// The picture of a file by its association (size 16 or 32 selects the cached bitmap).
HBITMAP GetFileIcon(const char* name, const char* ext, int size, PanelSide side);
HBITMAP IconToBitmap(HDC dc, HICON icon, int size, bool noResample);
void AddAssocToCache(const char* ext, int code, BYTE flag);
int AddBitmapToCache(const char* file, HBITMAP bitmap, int iconIndex, int size);
void ClearIconAssocCache();
void FreeFileIcons();
bool HasExtractIconEx();
// The program's own picture number n (2 .. 13, 22) as an icon; 0 for another number.
HICON LoadProgramIcon(int number);
// Makes the first trace line after a start a separator again (tests).
void ResetIconTrace();
