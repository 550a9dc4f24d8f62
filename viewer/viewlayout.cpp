#include "viewer/viewlayout.h"

namespace kvviewer {

ListerFontMetrics MeasureListerFont(HDC, HFONT) { return {}; }
int LineWidthForMode(WORD, bool, int, int) { return 0; }
LaidOutLine LayoutLine(const TViewerFile&, const ViewerLayout&, int) { return {}; }
std::int64_t NextLineStart(TViewerFile&, const ViewerLayout&, std::int64_t) { return 0; }
std::int64_t PrevLineStart(TViewerFile&, const ViewerLayout&, std::int64_t) { return 0; }
void FillLastPageTable(TViewerFile&, ViewerLayout&) {}
std::int64_t MaxTopPosition(const ViewerLayout&) { return 0; }
int VertScrollPos(std::int64_t, std::int64_t) { return 0; }
int HorizontalColumns(const TViewerFile&, const ViewerLayout&) { return 0; }
int HorizontalMaximum(const TViewerFile&, const ViewerLayout&) { return 0; }
int PercentAt(const TViewerFile&, std::int64_t) { return 0; }
std::string PercentCaption(int) { return {}; }
ViewerLineCells LineCellsAt(TViewerFile&, const ViewerLayout&, std::int64_t) { return {}; }
CellRange CellsOfRange(const TViewerFile&, const ViewerLineCells&, std::int64_t, std::int64_t) { return {}; }
char32_t CharOfByte(BYTE, int) { return 0; }
std::u32string HexRowCells(const BYTE*, int, std::int64_t, int, int) { return {}; }
std::int64_t TextPosAt(TViewerFile&, const ViewerLayout&, std::int64_t, int, int, PointKind,
                       const CellWidthFn&) { return -1; }
bool RowColumnOf(TViewerFile&, const ViewerLayout&, std::int64_t, std::int64_t, int, RowColumn&) { return false; }
int ClipLinkToLine(std::int64_t, std::int64_t, const ViewerLink&, std::int64_t&, std::int64_t&) { return -1; }
std::size_t FirstLinkAtOrAfter(const std::vector<ViewerLink>& links, std::int64_t) { return links.size(); }
int LinkAtPosition(const std::vector<ViewerLink>&, std::int64_t) { return -1; }

}  // namespace kvviewer
