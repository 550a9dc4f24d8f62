// The "Properties of packed file" dialog.
#include "archive/packinfd.h"

#include <cmath>
#include <cstdio>

#include "foundation/datetime.h"
#include "platform/vcl/extctrls.h"

namespace {

// A modal result of the dialog's own, distinct from mrOk and mrCancel, so that ShowPackedFileInfo
// can tell the two unpack buttons apart.
constexpr int kResultUnpackAll = 6;

// The buffer has room to spare: a 64-bit number has at most 20 digits, plus its separators.
std::string Bytes(std::uint64_t value)
{
    char text[40];
    FormatThousands64(static_cast<std::int64_t>(value), text);
    return std::string(text) + " Bytes";
}

// The width is a minimum: 12 in width 5 gets three leading spaces, while a longer number is shown
// whole.
std::string RightAligned(int value, int width)
{
    char text[24];
    std::snprintf(text, sizeof text, "%*d", width, value);
    return text;
}

// The packer's name of a kind; the kinds without a name of their own show "?".
std::string PackerName(PackerTypeCode type)
{
    switch (type) {
    case PackerZip: return "zip";
    case PackerArj: return "arj";
    case PackerLzh: return "lha";
    case PackerRar: return "rar";
    case PackerUc2: return "uc2";
    case PackerGz: return "gz";
    case PackerTar: return "tar";
    case PackerCab: return "cab";
    case PackerAce: return "ace";
    default: return "?";
    }
}

// The same number means different things to different packers, so the type picks the table first.
// A number outside its table is shown as digits instead of being used as an index.
std::string MethodText(PackerTypeCode type, int m)
{
    switch (type) {
    case PackerZip:
    case PackerGz:
    case PackerTar: {
        static const char* const names[] = {"stored ", "shrunk ", "reduced", "reduced", "reduced",
                                            "reduced", "imploded", "tokenized", "deflated", "deflate64(TM)"};
        // For example 8 gives "deflated", while 12 has no name here and is shown as a number
        // padded to 7 characters.
        return m >= 0 && m <= 9 ? names[m] : RightAligned(m, 7);
    }
    case PackerArj: {
        static const char* const names[] = {"0: stored ", "1: best", "2: good", "3: fast", "4: fastest"};
        return m >= 0 && m <= 4 ? names[m] : RightAligned(m, 5);
    }
    case PackerLzh: {
        static const char* const pairs[] = {"h0", "h1", "h2", "h3", "h4", "h5", "zs", "z5", "z4"};
        if (m < 0 || m > 8)
            return RightAligned(m, 5);
        // The table holds just the two middle characters: 5 gives "-lh5-" and 6 gives "-lzs-".
        return std::string("-l") + pairs[m] + "-";
    }
    case PackerRar:
    case PackerAce: {
        static const char* const names[] = {"0: stored ", "1: fastest", "2: fast", "3: normal", "4: good", "5: best"};
        // Only the low four bits choose the name, so 0x35 gives "5: best". When they are above 5
        // the whole value is shown, not just those bits: 0x36 appears as 54.
        const int low = m & 15;
        return low <= 5 ? names[low] : RightAligned(m, 5);
    }
    case PackerCab: return "cab";
    default: return "?";
    }
}

TLabel* CaptionLabel(TWinControl* parent, TComponent* owner, const char* name, const char* caption, int y)
{
    TLabel* l = new TLabel(owner);
    l->Name = name;
    l->SetParent(parent);
    l->SetBounds(8, y, 110, 16);
    l->SetCaption(caption);
    return l;
}

// The "?" stands until FillPackedFileInfo puts the real text in.
TCopyLabel* Value(TWinControl* parent, TComponent* owner, const char* name, int y, int height = 18)
{
    TCopyLabel* v = new TCopyLabel(owner);
    v->Name = name;
    v->SetParent(parent);
    v->SetBounds(120, y, 240, height);
    v->SetCaption("?");
    return v;
}

}  // namespace

// Builds the texts without touching a window; FillPackedFileInfo copies them into the labels.
TPackedFileInfo DescribePackedFile(const ArchiveSearchRecord& entry)
{
    TPackedFileInfo info;
    info.File = entry.Name;
    info.Packer = PackerName(entry.Type);
    const std::uint64_t unpacked = entry.UnpackedSize();
    info.OriginalSize = Bytes(unpacked);
    // These stay "?" where nothing better is known: all three for UC2, and the packed size and
    // ratio alone when the packed size is unknown.
    info.PackedSize = info.Ratio = info.Method = "?";
    if (entry.Type != PackerUc2) {
        // All bits set marks an unknown packed size; taken as a number it would give a meaningless
        // ratio.
        if (entry.PackSize != 0xFFFFFFFFu) {
            const std::uint64_t packed = entry.PackedSize();
            info.PackedSize = Bytes(packed);
            // The ratio is the share saved, not the share left. The share left is cut to a whole
            // percent before the subtraction: 335 of 1000 bytes is 33.5, cut to 33, so 67% is
            // shown. A file that grew gives a negative value, 1200 of 1000 being -20%. An empty
            // file gives 0 and avoids the division by zero. Working in double keeps the
            // multiplication by 100 from overflowing 64 bits.
            const double ratio = unpacked == 0 ? 0.0
                                               : 100.0 - std::trunc(static_cast<double>(packed) * 100.0 /
                                                                    static_cast<double>(unpacked));
            // The value is whole already; the cast just keeps to_string from adding decimals.
            info.Ratio = std::to_string(static_cast<long long>(ratio)) + "%";
        }
        info.Method = MethodText(entry.Type, entry.Method);
    }
    // One buffer serves both date and time, so the date must be copied into info before the time
    // overwrites it.
    char text[40] = "";
    FormatDosDate(entry.DateTime, text, true);
    info.Date = text;
    FormatDosTime(entry.DateTime, text, true);
    info.Time = text;
    // The four places must exist before the letters are set by index. Their order is r, a, h, s,
    // which is not the order of the bits: 0x21 gives "ra--".
    info.Attributes = "----";
    if (entry.Attr & 0x01)
        info.Attributes[0] = 'r';
    if (entry.Attr & 0x20)
        info.Attributes[1] = 'a';
    if (entry.Attr & 0x02)
        info.Attributes[2] = 'h';
    if (entry.Attr & 0x04)
        info.Attributes[3] = 's';
    return info;
}

void FillPackedFileInfo(const ArchiveSearchRecord& entry, TDLGPACKERINFO& form)
{
    const TPackedFileInfo info = DescribePackedFile(entry);
    form.packed_file->SetCaption(info.File);
    form.packed_packer->SetCaption(info.Packer);
    form.packed_orgsize->SetCaption(info.OriginalSize);
    form.packed_packedsize->SetCaption(info.PackedSize);
    form.packed_compression->SetCaption(info.Ratio);
    form.packed_method->SetCaption(info.Method);
    form.packed_date->SetCaption(info.Date);
    form.packed_time->SetCaption(info.Time);
    form.packed_attr->SetCaption(info.Attributes);
}

// Each control is created with the form as its owner, which frees it, so the members need no
// delete of their own.
TDLGPACKERINFO::TDLGPACKERINFO(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Properties of packed file");
    SetClientWidth(400);
    SetClientHeight(300);
    Notebook = new TMyTabbedNotebook(this);
    Notebook->Name = "Notebook";
    Notebook->SetParent(this);
    Notebook->SetBounds(4, 4, 392, 250);
    TPage* page = Notebook->AddTabPage("General");
    pFile = CaptionLabel(page, this, "pFile", "File:", 10);
    // Taller than the other values so that a long name can wrap; it ends at 44, above the next row
    // at 56.
    packed_file = Value(page, this, "packed_file", 10, 34);
    packed_file->WordWrap = true;
    Packer = CaptionLabel(page, this, "Packer", "Packer:", 56);
    packed_packer = Value(page, this, "packed_packer", 56);
    Originalsize = CaptionLabel(page, this, "Originalsize", "Original size:", 78);
    packed_orgsize = Value(page, this, "packed_orgsize", 78);
    Packedsize = CaptionLabel(page, this, "Packedsize", "Packed size:", 100);
    packed_packedsize = Value(page, this, "packed_packedsize", 100);
    Compressionratio = CaptionLabel(page, this, "Compressionratio", "Compression ratio:", 122);
    packed_compression = Value(page, this, "packed_compression", 122);
    Method = CaptionLabel(page, this, "Method", "Method:", 144);
    packed_method = Value(page, this, "packed_method", 144);
    Date = CaptionLabel(page, this, "Date", "Date:", 172);
    packed_date = Value(page, this, "packed_date", 172);
    Time = CaptionLabel(page, this, "Time", "Time:", 194);
    packed_time = Value(page, this, "packed_time", 194);
    Attributes = CaptionLabel(page, this, "Attributes", "Attributes:", 216);
    packed_attr = Value(page, this, "packed_attr", 216);
    int x = 4;
    // x is captured by reference and moves on with each call, so the order of the calls is the
    // order on screen: the buttons start at 4, 97 and 245, and the last ends at 395 of the 400
    // wide form.
    auto button = [this, &x](const char* name, const char* caption, int width, int result) {
        TButton* b = new TButton(this);
        b->Name = name;
        b->SetParent(this);
        b->SetBounds(x, 264, width, 25);
        b->SetCaption(caption);
        b->ModalResult = result;
        x += width + 8;
        return b;
    };
    // Close answers both Enter and Esc, so neither key starts an unpack by accident.
    Close = button("Close", "Close", 85, mrCancel);
    Close->SetDefault(true);
    Close->SetCancel(true);
    id_Unpackandstart = button("id_Unpackandstart", "&Unpack and execute", 140, mrOk);
    Button1 = button("Button1", "Unpack &all and execute", 150, kResultUnpackAll);
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5420;
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

int ShowPackedFileInfo(HWND owner, const ArchiveSearchRecord& entry)
{
    // The dialog lives on the stack and has no owner, so it is destroyed once, on return.
    TDLGPACKERINFO dlg(nullptr);
    FillPackedFileInfo(entry, dlg);
    const WORD result = ShowModalFor(owner, &dlg);
    // 1 asks to unpack and execute this file, 2 to unpack all files first; any other way of
    // closing gives 0.
    return result == mrOk ? 1 : result == kResultUnpackAll ? 2 : 0;
}
