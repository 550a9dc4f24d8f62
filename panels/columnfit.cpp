#include "panels/columnfit.h"

#include <algorithm>
#include <string>

#include "foundation/datetime.h"
#include "foundation/filelistbox.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/user.h"

namespace {

// Every digit of a text replaced by the font's widest digit: the widest text of that form.
std::string WithWidestDigits(TCanvas& c, std::string text)
{
    char widest = '0';
    for (char d = '1'; d <= '9'; ++d)
        if (c.TextWidth(std::string(1, d)) > c.TextWidth(std::string(1, widest)))
            widest = d;
    for (char& ch : text)
        if (ch >= '0' && ch <= '9')
            ch = widest;
    return text;
}

// A DOS date-time: date in the high word, time in the low word.
DWORD PackedDateTime(int year, int month, int day, int hour, int minute)
{
    const DWORD date = static_cast<DWORD>(((year - 1980) << 9) | (month << 5) | day);
    const DWORD time = static_cast<DWORD>((hour << 11) | (minute << 5));
    return (date << 16) | time;
}

int DateWidth(TCanvas& c)
{
    int widest = 0;
    // A morning and an afternoon time: the 12-hour form writes them with different marks.
    for (int hour : {8, 23}) {
        char d[32] = "", t[32] = "";
        const DWORD packed = PackedDateTime(2088, 12, 28, hour, 58);
        FormatDosDate(packed, d, ShowCentury);
        FormatDosTime(packed, t, false);
        widest = std::max(widest, c.TextWidth(WithWidestDigits(c, std::string(d) + " " + t)));
    }
    return widest;
}

int SizeWidth(TCanvas& c, int average)
{
    char text[64] = "";
    FormatFileSize64(9999999, text, SizeStyle);
    return std::max(7 * average, c.TextWidth(WithWidestDigits(c, text)));
}

}  // namespace

bool FillRowWithNames = false;

TColumnNeeds MeasureColumnNeeds(TCanvas& c, int pictureSize)
{
    const int average = std::max(1, c.TextWidth("x"));
    TColumnNeeds n;
    n.gap = std::max(2, average * 3 / 4);
    n.nameRoom = pictureSize + 2 + 6 * average;
    n.extension = c.TextWidth("www") + n.gap;
    n.size = SizeWidth(c, average);
    n.date = DateWidth(c);
    for (const char* attributes : {"rahsec", "----ec", "L777"})
        n.attributes = std::max(n.attributes, c.TextWidth(attributes) + n.gap);
    return n;
}

void FitColumnStops(TPanelMetrics& m, const TColumnNeeds& n, int rowWidth)
{
    const bool ext = m.ExtColumn >= 0;
    const int nameEnd = ext ? n.nameRoom + n.extension : n.nameRoom;
    const int least = nameEnd + n.size + n.gap + n.date + n.gap + n.attributes;
    if (FillRowWithNames && rowWidth >= least) {
        const int room = rowWidth - n.attributes - m.AttrColumn;
        if (room > 0) {
            m.SizeEdge += room;
            m.DateColumn += room;
            m.AttrColumn += room;
            if (ext)
                m.ExtColumn += room;
        }
        FillRowWithNames = false;
    }
    if (rowWidth >= least) {
        m.AttrColumn = std::min(m.AttrColumn, rowWidth - n.attributes);
        m.DateColumn = std::min(m.DateColumn, m.AttrColumn - n.gap - n.date);
        m.SizeEdge = std::min(m.SizeEdge, m.DateColumn - n.gap);
        if (ext)
            m.ExtColumn = std::min(m.ExtColumn, m.SizeEdge - n.size - n.extension);
    } else if (rowWidth > 0) {
        // A row too narrow for every column: each column at its least room from the left, so that as
        // many columns as the row has room for show whole.
        if (ext)
            m.ExtColumn = n.nameRoom;
        m.SizeEdge = m.DateColumn = m.AttrColumn = 0;
    }
    if (ext)
        m.ExtColumn = std::max(m.ExtColumn, n.nameRoom);
    m.SizeEdge = std::max(m.SizeEdge, (ext ? m.ExtColumn + n.extension : n.nameRoom) + n.size);
    m.DateColumn = std::max(m.DateColumn, m.SizeEdge + n.gap);
    m.AttrColumn = std::max(m.AttrColumn, m.DateColumn + n.date + n.gap);
}

void FitPanelColumns(PanelSide side)
{
    TPanelState& p = PanelState[side & 1];
    if (p.Controls.List == nullptr)
        return;
    TCanvas& c = p.Controls.List->Canvas();
    c.Font = PanelMetrics.Font;
    // A list not on the screen has no final width yet: its columns are only widened for the text.
    const int rowWidth = IsWindowVisible(p.Controls.List->Handle()) ? p.Controls.List->ClientWidth() : 0;
    FitColumnStops(PanelMetrics, MeasureColumnNeeds(c, PanelMetrics.PictureSize), rowWidth);
}
