#include "foundation/filelist.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "platform/win16/codepage.h"
#include "platform/win16/gdi.h"

int SortUpper = 0;

// ---- file-local helpers ----

namespace {

constexpr char kFieldSeparator = 31;

int Sign(int v) { return (v > 0) - (v < 0); }

int ByteCompare(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    const int r = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (r != 0)
        return Sign(r);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string AnsiLowerCopy(std::string_view s)
{
    std::string copy(s);
    AnsiLowerBuff(copy.data(), static_cast<UINT>(copy.size()));
    return copy;
}

unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The order of CompareTextLower on parts of the stored names, without copying them: ASCII is
// lowered on the fly; from the first other character on, the rest of both texts is lowered by
// the system and compared byte by byte.
int CompareCutNamesLower(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80)
            return ByteCompare(AnsiLowerCopy(a.substr(i)), AnsiLowerCopy(b.substr(i)));
        const unsigned char la = AsciiLower(ca);
        const unsigned char lb = AsciiLower(cb);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The lower-case order of two texts of which either may be given lowered already (a text not
// lowered must then be ASCII): the order of CompareCutNamesLower on the texts themselves. The
// system lowers a name character by character and keeps its length, and an ASCII byte is always a
// character of its own, so the lowered name cut where the text is cut is the lowered text.
int CompareLoweredTexts(std::string_view a, bool aLowered, std::string_view b, bool bLowered)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        const unsigned char la = aLowered ? ca : AsciiLower(ca);
        const unsigned char lb = bLowered ? cb : AsciiLower(cb);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The two entries of the comparison the sort makes now, with their lowered names where the sort
// keeps them; set around each comparison that the keys leave undecided.
struct LoweredPair {
    const void* item[2] = {nullptr, nullptr};
    const char* lowered[2] = {nullptr, nullptr};
};
thread_local const LoweredPair* currentLowered = nullptr;

// The lowered name of an entry of the current comparison; nullptr when the sort keeps none.
const char* LoweredNameOf(const void* entry)
{
    const LoweredPair* p = currentLowered;
    if (p == nullptr)
        return nullptr;
    return p->item[0] == entry ? p->lowered[0] : (p->item[1] == entry ? p->lowered[1] : nullptr);
}

bool HasNonAscii(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string MapBackslashes(std::string_view s)
{
    std::string copy(s);
    std::replace(copy.begin(), copy.end(), '\\', kFieldSeparator);
    return copy;
}

// The name comparison of the sort, by [Configuration] SortUpper. With Levels the "\" of the
// names counts as the character 31, so that it sorts before every printable character and the
// level names compare field by field.
int CompareSortNames(std::string_view a, std::string_view b, bool Levels, bool Fields)
{
    if (SortUpper == 0 && !Levels)
        return CompareCutNamesLower(a, b);
    if (SortUpper >= 2)
        return NaturalCompare(a, b, true, Levels);
    std::string ma = Levels ? MapBackslashes(a) : std::string(a);
    std::string mb = Levels ? MapBackslashes(b) : std::string(b);
    if (SortUpper == 0)
        return Fields ? CompareFieldsLower(ma.c_str(), mb.c_str()) : CompareCutNamesLower(ma, mb);
    return CompareTextUpper(ma.c_str(), mb.c_str());
}

std::string_view AfterLast(std::string_view s, char c)
{
    const size_t p = s.rfind(c);
    return p == std::string_view::npos ? s : s.substr(p + 1);
}

std::string_view NamePartOf(std::string_view s)
{
    return AfterLast(AfterLast(s, '\\'), '/');
}

bool IsDotEntry(const std::string& name)
{
    return name == ".." || name == ".\\.";
}

int CompareFileItemDates(const tfileitem* E1, const tfileitem* E2)
{
    return E1->Time < E2->Time ? -1 : (E1->Time > E2->Time ? 1 : 0);
}

int CompareFileItemSizes(const tfileitem* E1, const tfileitem* E2)
{
    const std::uint64_t s1 = E1->Size();
    const std::uint64_t s2 = E2->Size();
    return s1 < s2 ? -1 : (s1 > s2 ? 1 : 0);
}

// Group first, then read order; never 0, so an entry inserted later with the same position
// goes behind the stored ones.
int CompareFileItemOrder(const tfileitem* E1, const tfileitem* E2)
{
    if (E1->Group != E2->Group)
        return E1->Group < E2->Group ? -1 : 1;
    return E1->ReadOrder > E2->ReadOrder ? 1 : -1;
}

// Names with "\"-separated levels; the Group values are the level counts.
int CompareFileItemPaths(const tfileitem* E1, const tfileitem* E2)
{
    const int n1 = E1->Group;
    const int n2 = E2->Group;
    std::string_view p1 = E1->Name;
    std::string_view p2 = E2->Name;
    for (int i = 0;; ++i) {
        const size_t s1 = p1.empty() ? std::string_view::npos : p1.find('\\', 1);
        const size_t s2 = p2.empty() ? std::string_view::npos : p2.find('\\', 1);
        int r;
        if ((i < n1) != (i < n2))
            r = i < n1 ? 1 : -1;
        else
            r = CompareCutNamesLower(p1.substr(0, s1), p2.substr(0, s2));
        if (r != 0)
            return r;
        const bool end1 = s1 == std::string_view::npos;
        const bool end2 = s2 == std::string_view::npos;
        r = (end1 && end2) ? 0 : (end1 ? -1 : 1);
        if (end1 || end2)
            return r;
        p1 = p1.substr(s1);
        p2 = p2.substr(s2);
    }
}

// The extension of a directory: after the last "." of the whole name; a name without "."
// counts as the extension ".". Compared without regard to ASCII case.
int CompareDirectoryExtensions(const tfileitem* E1, const tfileitem* E2)
{
    auto ext = [](const std::string& n) -> std::string_view {
        const size_t p = n.rfind('.');
        return p == std::string::npos ? std::string_view(".") : std::string_view(n).substr(p + 1);
    };
    const std::string_view a = ext(E1->Name);
    const std::string_view b = ext(E2->Name);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char la = AsciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char lb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void CopyOut(std::string_view text, char* buffer, int maxLen)
{
    const size_t n = kvwin::Utf8FittingLength(text, static_cast<size_t>(std::max(maxLen, 0)));
    if (n != 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The first 8 bytes of a text, ASCII-lowered, zero-padded, as a big-endian number; false when one
// of them is not ASCII (the system lowers those). All eight bytes are lowered at once: below 0x80
// adding 0x3F sets a byte's high bit from "A" on, adding 0x25 from the character after "Z" on,
// and no sum carries into the next byte.
bool LoweredPrefix(std::string_view text, std::uint64_t& prefix)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highBits = ones * 0x80u;
    std::uint64_t v = 0;
    // An empty text (a name without an extension) may have no bytes at all: nothing is copied.
    if (!text.empty())
        std::memcpy(&v, text.data(), std::min<size_t>(text.size(), sizeof v));
    if ((v & highBits) != 0) {
        prefix = 0;
        return false;
    }
    const std::uint64_t fromA = v + ones * (0x80u - 'A');
    const std::uint64_t pastZ = v + ones * (0x80u - 'Z' - 1);
    v |= (fromA & ~pastZ & highBits) >> 2;  // 0x20 on the upper-case letters
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    prefix = v;
    return true;
}

// The order of two texts by their keys of N words (tfileitem::NameKey and ExtKey): -1, 0 or 1 when the keys
// decide it, else KeyUndecided: the keys are unusable, or the texts agree in all the key's bytes
// and both go on. The keys hold lowered bytes; in the upper-case order only a letter against one
// of the characters between "Z" and "a" ([ \ ] ^ _ `) is ordered the other way round.
constexpr int KeyUndecided = 2;

bool IsLowerLetter(unsigned c) { return c >= 'a' && c <= 'z'; }
bool IsBetweenCases(unsigned c) { return c > 'Z' && c < 'a'; }

template <size_t N>
int KeyOrder(const std::uint64_t (&k1)[N], BYTE f1, const std::uint64_t (&k2)[N], BYTE f2,
             BYTE ascii, BYTE whole, bool upper)
{
    if ((f1 & f2 & ascii) == 0)
        return KeyUndecided;
    for (size_t i = 0; i < N; ++i) {
        if (k1[i] == k2[i])
            continue;
        const int r = k1[i] < k2[i] ? -1 : 1;
        if (!upper)
            return r;
        // The first byte that differs: the highest one of the difference.
        const int shift = 56 - (std::countl_zero(k1[i] ^ k2[i]) & ~7);
        const unsigned c1 = static_cast<unsigned>(k1[i] >> shift) & 0xFFu;
        const unsigned c2 = static_cast<unsigned>(k2[i] >> shift) & 0xFFu;
        const bool swapped = (IsLowerLetter(c1) && IsBetweenCases(c2)) ||
                             (IsBetweenCases(c1) && IsLowerLetter(c2));
        return swapped ? -r : r;
    }
    // Equal keys: a text that ends within its key ends where the other ends too (names hold no
    // zero byte), unless it fills the key exactly and the other goes on.
    const bool end1 = (f1 & whole) != 0;
    const bool end2 = (f2 & whole) != 0;
    if (end1 || end2)
        return end1 == end2 ? 0 : (end1 ? -1 : 1);
    return KeyUndecided;
}

std::string CopyOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

// ---- tfileitem ----

// A panel holds one entry per file, a million in a big folder: an entry stays within 104 bytes
// (with its allocation's own 8, one 112-byte block).
static_assert(sizeof(void*) != 8 || sizeof(tfileitem) <= 104);
static_assert(sizeof(TShortName) == 16);

// ---- TShortName ----

TShortName& TShortName::operator=(const TShortName& other)
{
    if (this != &other)
        Assign(other.view());
    return *this;
}

TShortName& TShortName::operator=(std::string_view text)
{
    Assign(text);
    return *this;
}

size_t TShortName::size() const
{
    if (OnHeap())
        return std::strlen(c_str());
    return kInline - static_cast<size_t>(bytes_[kInline]);
}

const char* TShortName::c_str() const
{
    if (!OnHeap())
        return bytes_;
    const char* text = nullptr;
    std::memcpy(&text, bytes_, sizeof text);
    return text;
}

void TShortName::clear()
{
    Release();
    bytes_[0] = '\0';
    bytes_[kInline] = static_cast<char>(kInline);
}

void TShortName::Assign(std::string_view text)
{
    // The text may be this name's own: copy it before the old storage goes.
    if (text.size() <= kInline) {
        // An empty text may have no storage at all (a null pointer): nothing is copied then.
        char copy[kInline + 1];
        if (!text.empty())
            std::memcpy(copy, text.data(), text.size());
        Release();
        if (!text.empty())
            std::memcpy(bytes_, copy, text.size());
        bytes_[text.size()] = '\0';
        bytes_[kInline] = static_cast<char>(kInline - text.size());
        return;
    }
    char* heap = new char[text.size() + 1];
    std::memcpy(heap, text.data(), text.size());
    heap[text.size()] = '\0';
    Release();
    std::memcpy(bytes_, &heap, sizeof heap);
    bytes_[kInline] = kOnHeap;
}

void TShortName::Release()
{
    if (!OnHeap())
        return;
    char* text = nullptr;
    std::memcpy(&text, bytes_, sizeof text);
    delete[] text;
    bytes_[kInline] = static_cast<char>(kInline);
    bytes_[0] = '\0';
}

tfileitem::tfileitem(const char* Name, const char* SecondName, DWORD SizeLow, DWORD SizeHigh,
                     DWORD Time, std::int64_t ReadOrder, BYTE Attr, BYTE ExtFlags, WORD Group)
    : Attr(Attr),
      ExtFlags(ExtFlags),
      Group(Group),
      Time(Time),
      SizeLow(SizeLow),
      SizeHigh(SizeHigh),
      ReadOrder(ReadOrder),
      SecondName(SecondName != nullptr ? std::string_view(SecondName) : std::string_view()),
      Name(CopyOrEmpty(Name))
{
    FindExtension();
}

void tfileitem::FindExtension()
{
    FindExtPos();
    FindSortKey();
}

void tfileitem::FindExtPos()
{
    extPos_ = -1;
    if (IsDirectory())
        return;
    const size_t slash = Name.rfind('\\');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A "." byte never occurs inside a UTF-8 sequence, so a byte scan is character-exact.
    const size_t dot = Name.rfind('.');
    if (dot == std::string::npos || dot < start)
        return;
    if (dot == start)  // .profile: a name that begins with its only dot has no extension
        return;
    if (dot + 1 >= Name.size())  // a name ending in "." has none either
        return;
    extPos_ = static_cast<int>(dot + 1);
}

namespace {

// The cut name (before the extension) and the extension of an entry's name.
std::string_view CutNameOf(std::string_view name, int extPos)
{
    return extPos < 0 ? name : name.substr(0, static_cast<size_t>(extPos));
}

std::string_view ExtensionOf(std::string_view name, int extPos)
{
    return extPos < 0 ? std::string_view() : name.substr(static_cast<size_t>(extPos));
}

// The 16-byte key of a cut name in two words; false when its bytes are not all ASCII.
bool CutNameKey(std::string_view name, std::uint64_t (&words)[2])
{
    if (!LoweredPrefix(name, words[0])) {
        words[1] = 0;
        return false;
    }
    if (LoweredPrefix(name.substr(std::min<size_t>(name.size(), 8)), words[1]))
        return true;
    words[0] = 0;
    return false;
}

}  // namespace

void tfileitem::FindSortKey()
{
    const std::string_view name = CutNameOf(Name, extPos_);
    const std::string_view ext = ExtensionOf(Name, extPos_);
    keyFlags_ = IsDotEntry(Name) ? DotEntry : 0;
    std::uint64_t words[2];
    if (CutNameKey(name, words)) {
        keyFlags_ |= NameKeyAscii;
        if (name.size() <= NameKeyBytes)
            keyFlags_ |= NameKeyWhole;
    }
    if (LoweredPrefix(ext, words[0])) {
        keyFlags_ |= ExtKeyAscii;
        if (ext.size() <= ExtKeyBytes)
            keyFlags_ |= ExtKeyWhole;
    }
}

void tfileitem::NameKey(std::uint64_t (&words)[2]) const
{
    (void)CutNameKey(CutNameOf(Name, extPos_), words);
}

void tfileitem::ExtKey(std::uint64_t (&words)[1]) const
{
    (void)LoweredPrefix(ExtensionOf(Name, extPos_), words[0]);
}

void tfileitem::GetName(char* Buffer) const
{
    GetNameN(Buffer, MAX_PATH - 1);
}

void tfileitem::GetNameN(char* Buffer, int MaxLen) const
{
    CopyOut(Name, Buffer, MaxLen);
}

std::string tfileitem::NameText() const
{
    char name[MAX_PATH] = "";
    GetNameN(name, MAX_PATH - 1);
    return name;
}

std::string LastNamePart(const std::string& name)
{
    const size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void tfileitem::GetSecondName(char* Buffer) const
{
    if (!SecondName.empty())
        CopyOut(SecondName.view(), Buffer, MAX_PATH - 1);
    else
        GetName(Buffer);
}

void tfileitem::GetDetails(char* Base, char* Extension, DWORD& Size, DWORD& Time,
                           BYTE& Attr) const
{
    if (extPos_ >= 0) {
        CopyOut(std::string_view(Name).substr(0, static_cast<size_t>(extPos_) - 1), Base,
                MAX_PATH - 1);
        CopyOut(std::string_view(Name).substr(static_cast<size_t>(extPos_)), Extension,
                MAX_PATH - 1);
    } else {
        CopyOut(Name, Base, MAX_PATH - 1);
        Extension[0] = '\0';
    }
    Size = SizeLow;
    Time = this->Time;
    Attr = this->Attr;
}

void tfileitem::GetExtension(char* Buffer, int MaxLen) const
{
    CopyOut(extPos_ >= 0 ? std::string_view(Ext()) : std::string_view("   "), Buffer, MaxLen);
}

void tfileitem::SetName(const char* Text)
{
    Name = CopyOrEmpty(Text);
    FindExtension();
    SecondName.clear();
}

void tfileitem::SetNewName(const char* Text)
{
    NewName = std::make_unique<std::string>(CopyOrEmpty(Text));
}

tsearchfileitem::tsearchfileitem(const char* Name, const char* SecondName, DWORD SizeLow,
                                 DWORD SizeHigh, DWORD Time, std::int32_t ReadOrder,
                                 std::int64_t Extra, BYTE Attr, BYTE ExtFlags, WORD Group)
    : tfileitem(Name, SecondName, SizeLow, SizeHigh, Time, ReadOrder, Attr, ExtFlags, Group),
      Extra(Extra)
{
}

// ---- tfilecollection ----

tfilecollection::tfilecollection(int ALimit, int ADelta, int SortMode, bool Descending,
                                 bool DirsByName, WORD ArchiveKind, BYTE ArchivePathLen)
    : TSortedCollection(ALimit, ADelta),
      SortMode(SortMode),
      Descending(Descending),
      ArchivePathLen(ArchivePathLen),
      DirsByName(DirsByName),
      ArchiveKind(ArchiveKind)
{
}

void tfilecollection::CountTaken(const tfileitem* Entry)
{
    if (!Entry->IsDirectory())
        ++FileCount;
    TotalSize += static_cast<std::int64_t>(Entry->Size());
    // A folder named with its path marks a branch or result list; an archive's folders always
    // carry their path inside the archive, and its owner says whether it is a branch.
    if (!NamesHavePaths && ArchivePathLen == 0 && Entry->IsDirectory() && Entry->Name.find('\\') != std::string::npos)
        NamesHavePaths = true;
}

int tfilecollection::Insert(tfileitem* Entry)
{
    const int index = SortedInsert(Entry);
    if (index < 0)
        return -1;
    CountTaken(Entry);
    return index;
}

bool tfilecollection::Collect(tfileitem* Entry)
{
    if (!SortedCollect(Entry))
        return false;
    CountTaken(Entry);
    return true;
}

void tfilecollection::SortDropping(TObject* Item)
{
    const auto* entry = static_cast<const tfileitem*>(Item);
    if (!entry->IsDirectory())
        --FileCount;
    TotalSize -= static_cast<std::int64_t>(entry->Size());
}

// One entry as the sort of a collected list sees it: its group (dot entries, directories,
// files), up to three key words that decide the order where they differ, and the tie value.
// Packed into 40 bytes: a sort holds one record per entry and the merge half as many again.
struct tfilecollection::SortRecord {
    std::uint64_t key[3];
    TObject* item;
    std::int32_t tie;          // a list's items are counted in int
    std::uint8_t rank : 2;
    std::uint8_t keys : 2;     // how many key words can be trusted
    bool forward : 1;          // equal entries keep their order (the read orders)
    bool turned : 1;           // the natural key's answer is turned over (a descending order)
    bool folded : 1;           // the sort keeps the entry's lowered name (a name not all ASCII)
    std::uint8_t natural;      // natural order: the key's length, 0x80 when it holds the whole name
};

// The lowered names of a sort's entries that are not all ASCII, each lowered once before the sort
// (lowering them again in every comparison was most of a big folder's sort), found by the entry.
struct tfilecollection::LoweredNames {
    std::string text;                                      // the lowered names, one after another
    std::vector<std::pair<const void*, size_t>> at;        // entry -> its name in text
    size_t next = 0;                                       // the entry of `at` Next looks at

    // Lowers the names that are not all ASCII of `count` entries, entryAt(i) the entry i (the
    // lower-case order only). `at` keeps the entries' order until Index sorts it by entry.
    template <typename EntryAt>
    void Make(size_t count, EntryAt entryAt)
    {
        if (SortUpper != 0)
            return;
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            const tfileitem* e = entryAt(i);
            if (HasNonAscii(e->Name)) {
                bytes += e->Name.size();
                at.emplace_back(e, 0);
            }
        }
        text.reserve(bytes);
        for (auto& [item, offset] : at) {
            const std::string& name = static_cast<const tfileitem*>(item)->Name;
            offset = text.size();
            text += name;
            AnsiLowerBuff(text.data() + offset, static_cast<UINT>(name.size()));
        }
    }
    // The lowered name of entry e, asked for in the order Make was given the entries; nullptr
    // when its name is all ASCII.
    const char* Next(const void* e)
    {
        if (next < at.size() && at[next].first == e)
            return text.data() + at[next++].second;
        return nullptr;
    }
    // Lets Of find the entries (once the records are made).
    void Index() { std::sort(at.begin(), at.end()); }
    const char* Of(const void* item) const
    {
        const auto it = std::lower_bound(at.begin(), at.end(), std::pair<const void*, size_t>(item, 0));
        return it != at.end() && it->first == item ? text.data() + it->second : nullptr;
    }
};

namespace {

// The first 16 bytes of a name as the natural order (NaturalCompare, lowered) compares it:
// ASCII lowered, blanks and tabs left out, a digit run as "0" + the number of its digits after
// its leading zeros (a further byte with that number from 9 on), then those digits. Two names
// whose keys differ where both keys hold bytes are ordered as their keys; a key that holds the
// whole name and ends where the other goes on is the smaller. The key stops at the first
// character that is not ASCII (the comparison then reads the names). Returns the key's length
// and whether it holds the whole name; the bytes as two big-endian words.
std::uint8_t NaturalKey(std::string_view text, std::uint64_t (&words)[3])
{
    unsigned char out[16] = {};
    size_t n = 0;
    bool whole = text.size() <= 511;
    for (size_t i = 0; i < text.size() && whole;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || n == sizeof out) {
            whole = false;
            break;
        }
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c < '0' || c > '9') {
            out[n++] = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
            ++i;
            continue;
        }
        while (i < text.size() && text[i] == '0')
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        const size_t digits = end - i;
        if (digits > 255) {
            whole = false;
            break;
        }
        unsigned char run[2 + 255];
        size_t m = 0;
        run[m++] = static_cast<unsigned char>('0' + std::min<size_t>(digits, 9));
        if (digits >= 9)
            run[m++] = static_cast<unsigned char>(digits);
        for (size_t k = i; k < end; ++k)
            run[m++] = static_cast<unsigned char>(text[k]);
        const size_t room = std::min(m, sizeof out - n);
        std::memcpy(out + n, run, room);
        n += room;
        if (room < m)
            whole = false;
        i = end;
    }
    std::uint64_t w0 = 0, w1 = 0;
    for (size_t k = 0; k < 8; ++k) {
        w0 = (w0 << 8) | out[k];
        w1 = (w1 << 8) | out[8 + k];
    }
    words[0] = w0;
    words[1] = w1;
    return static_cast<std::uint8_t>(n | (whole ? 0x80 : 0));
}

// The first 8 bytes of a lowered text, zero-padded, as a big-endian number: the numbers of two
// such texts compare as their bytes do.
std::uint64_t LoweredTextPrefix(std::string_view text)
{
    std::uint64_t v = 0;
    if (!text.empty())
        std::memcpy(&v, text.data(), std::min<size_t>(text.size(), sizeof v));
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// The key flags and words (as tfileitem::KeyFlags, NameKey and ExtKey give them) of an entry by
// its lowered name, which is as long as its name: the lower-case order of two names is the byte
// order of their lowered names, so every byte of a lowered name may stand in a key.
BYTE LoweredNameKeys(const tfileitem& e, const char* lowered, std::uint64_t (&nameWords)[2],
                     std::uint64_t (&extWords)[1])
{
    const std::string_view text(lowered, e.Name.size());
    const std::string_view cut = CutNameOf(text, e.ExtPos());
    const std::string_view ext = ExtensionOf(text, e.ExtPos());
    nameWords[0] = LoweredTextPrefix(cut);
    nameWords[1] = LoweredTextPrefix(cut.substr(std::min<size_t>(cut.size(), 8)));
    extWords[0] = LoweredTextPrefix(ext);
    BYTE flags = (e.KeyFlags() & tfileitem::DotEntry) | tfileitem::NameKeyAscii | tfileitem::ExtKeyAscii;
    if (cut.size() <= tfileitem::NameKeyBytes)
        flags |= tfileitem::NameKeyWhole;
    if (ext.size() <= tfileitem::ExtKeyBytes)
        flags |= tfileitem::ExtKeyWhole;
    return flags;
}

// The 8 bytes of a cut name after its 16-byte key as a key word (of its lowered name where
// `lowered`): false when they are not all ASCII in a name that is not lowered.
bool NameKeyContinued(std::string_view cut, bool lowered, std::uint64_t& word)
{
    const std::string_view rest = cut.substr(std::min(cut.size(), tfileitem::NameKeyBytes));
    if (lowered) {
        word = LoweredTextPrefix(rest);
        return true;
    }
    return LoweredPrefix(rest, word);
}

// The natural order of two names by their keys: -1 or 1, or 2 when the keys do not decide.
int NaturalKeyOrder(const std::uint64_t* a, std::uint8_t na, const std::uint64_t* b, std::uint8_t nb)
{
    size_t at = 16;
    if (a[0] != b[0])
        at = static_cast<size_t>(std::countl_zero(a[0] ^ b[0])) / 8;
    else if (a[1] != b[1])
        at = 8 + static_cast<size_t>(std::countl_zero(a[1] ^ b[1])) / 8;
    if (at == 16)
        return 2;
    const size_t la = na & 0x7F, lb = nb & 0x7F;
    const int order = (a[0] != b[0] ? a[0] < b[0] : a[1] < b[1]) ? -1 : 1;
    if (at < la && at < lb)
        return order;
    if (at >= la && (na & 0x80) != 0)
        return -1;
    if (at >= lb && (nb & 0x80) != 0)
        return 1;
    return 2;
}

}  // namespace

// The key words follow CompareFileItems step by step, so that where they differ they give its
// answer: the cut name's 16-byte key where the lower-case order compares it (and the name alone
// decides) with its next 8 bytes for a longer cut name, the extension's key, the 64-bit size and the date, each turned over for a descending
// order where the comparison turns its answer over, and the group and read order for the read
// orders. Where no key can be trusted (natural and upper-case orders, names with levels) the
// comparison itself decides. A name that is not ASCII has its keys made from its lowered name
// (`lowered`; nullptr for an ASCII name): in the lower-case order its bytes decide as they are.
void tfilecollection::MakeSortRecord(const tfileitem* e, int Index, const char* lowered, SortRecord& r) const
{
    r.item = const_cast<tfileitem*>(e);
    r.keys = 0;
    r.key[0] = r.key[1] = r.key[2] = 0;
    r.natural = 0;
    r.turned = false;
    r.folded = lowered != nullptr;
    const bool dir = e->IsDirectory();
    const bool dot = dir && (e->KeyFlags() & tfileitem::DotEntry) != 0;
    // The entry's key words, made once for its record.
    std::uint64_t nk[2] = {0, 0}, ek[1] = {0};
    const BYTE flags = lowered != nullptr ? LoweredNameKeys(*e, lowered, nk, ek) : e->KeyFlags();
    const bool nameKey = SortUpper == 0 && !NameOnly && (flags & tfileitem::NameKeyAscii) != 0 &&
                         !(dir && NamesHavePaths);
    const bool extKey = SortUpper == 0 && (flags & tfileitem::ExtKeyAscii) != 0;
    if (nameKey && lowered == nullptr)
        e->NameKey(nk);
    if (extKey && lowered == nullptr)
        e->ExtKey(ek);
    auto turn = [this](std::uint64_t v) { return Descending ? ~v : v; };
    // The cut name; for a file in the name order, where the cut names are equal the extension
    // decides next, turned over with them.
    auto byName = [&](bool turned) {
        if (SortUpper >= 2 && !NameOnly && !(dir && NamesHavePaths)) {
            std::string_view cut = e->Name;
            if (e->ExtPos() >= 0)
                cut = cut.substr(0, static_cast<size_t>(e->ExtPos()));
            r.natural = NaturalKey(cut, r.key);
            r.turned = turned && Descending;
            return;
        }
        if (nameKey) {
            r.key[0] = turned ? turn(nk[0]) : nk[0];
            r.key[1] = turned ? turn(nk[1]) : nk[1];
            r.keys = 2;
            // The third word: the extension's key behind a cut name that ends within the name
            // key, the cut name's next 8 bytes behind one that goes on. A cut name of exactly
            // the key's length gets neither: the same two words may begin a longer cut name, and
            // the third words of the two would not mean the same.
            const std::string_view cut = CutNameOf(
                lowered != nullptr ? std::string_view(lowered, e->Name.size()) : std::string_view(e->Name),
                e->ExtPos());
            std::uint64_t next = 0;
            if (cut.size() < tfileitem::NameKeyBytes && !dir && extKey) {
                r.key[2] = turned ? turn(ek[0]) : ek[0];
                r.keys = 3;
            } else if (cut.size() > tfileitem::NameKeyBytes &&
                       NameKeyContinued(cut, lowered != nullptr, next)) {
                r.key[2] = turned ? turn(next) : next;
                r.keys = 3;
            }
        }
    };
    auto byValue = [&](std::uint64_t v, bool nameAfter) {
        r.key[0] = turn(v);
        r.keys = 1;
        if (nameAfter && nameKey) {
            r.key[1] = nk[0];
            r.keys = 2;
        }
    };
    auto byOrder = [&] {
        r.key[0] = e->Group;
        r.key[1] = static_cast<std::uint64_t>(e->ReadOrder) ^ (std::uint64_t(1) << 63);
        r.keys = 2;
    };
    r.rank = SortMode == smReadOrder ? 0 : dot ? 0 : dir ? 1 : 2;
    r.forward = SortMode == smReadOrder || dot || (SortMode == smUnsorted && (!dir || !DirsByName));
    r.tie = static_cast<std::int32_t>(SortTie(Index, r.forward));
    if (SortMode == smReadOrder) {
        byOrder();
    } else if (dot) {
    } else if (dir) {
        if (DirsByName)
            byName(false);
        else if (SortMode == smUnsorted)
            byOrder();
        else if (SortMode == smSize)
            byValue(e->Size(), true);
        else if (SortMode == smDate)
            byValue(e->Time, true);
        else if (SortMode == smNameOnly) {
            r.key[0] = turn(e->Size());
            r.key[1] = turn(e->Time);
            r.keys = 2;
        } else if (SortMode != smExtension && SortMode != smPath)
            byName(true);
    } else {
        const int mode = (SortMode >= smName && SortMode <= smPath) ? SortMode : smName;
        switch (mode) {
        case smName: byName(true); break;
        case smExtension:
            if (extKey) {
                r.key[0] = turn(ek[0]);
                r.keys = 1;
                // A whole extension key that ties means equal extensions: the name decides next.
                if ((flags & tfileitem::ExtKeyWhole) != 0 && nameKey) {
                    r.key[1] = turn(nk[0]);
                    r.key[2] = turn(nk[1]);
                    r.keys = 3;
                }
            }
            break;
        case smSize: byValue(e->Size(), true); break;
        case smDate: byValue(e->Time, true); break;
        case smUnsorted: byOrder(); break;
        default: break;
        }
    }
}

// CompareFileItems where it is a strict order; where it never answers "equal" (two entries with
// the same read position, two ".." entries) it answers 0 here and the tie value keeps the order
// in which inserts would have left them.
int tfilecollection::CompareForSort(const tfileitem* E1, const tfileitem* E2) const
{
    auto order = [](const tfileitem* a, const tfileitem* b) {
        if (a->Group != b->Group)
            return a->Group < b->Group ? -1 : 1;
        return a->ReadOrder < b->ReadOrder ? -1 : (a->ReadOrder > b->ReadOrder ? 1 : 0);
    };
    if (SortMode == smReadOrder)
        return order(E1, E2);
    const bool dir1 = E1->IsDirectory();
    if (dir1 == E2->IsDirectory()) {
        if (dir1 && (E1->KeyFlags() & E2->KeyFlags() & tfileitem::DotEntry) != 0)
            return 0;
        if (SortMode == smUnsorted && (!dir1 || !DirsByName))
            return order(E1, E2);
    }
    return CompareFileItems(E1, E2);
}

// -1, 0 or 1 by the ranks and keys alone; 2 when the entries themselves must decide.
int tfilecollection::CompareRecordKeys(const SortRecord& a, const SortRecord& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.natural != 0 && b.natural != 0) {
        const int r = NaturalKeyOrder(a.key, a.natural, b.key, b.natural);
        return r == 2 ? 2 : (a.turned ? -r : r);
    }
    const int n = std::min(a.keys, b.keys);
    for (int k = 0; k < n; ++k)
        if (a.key[k] != b.key[k])
            return a.key[k] < b.key[k] ? -1 : 1;
    return 2;
}

int tfilecollection::CompareRecords(const SortRecord& a, const SortRecord& b, const LoweredNames& lowered) const
{
    const int r = CompareRecordKeys(a, b);
    if (r != 2)
        return r;
    const auto* e1 = static_cast<const tfileitem*>(a.item);
    const auto* e2 = static_cast<const tfileitem*>(b.item);
    if (!a.folded && !b.folded)
        return CompareForSort(e1, e2);
    LoweredPair pair;
    pair.item[0] = e1;
    pair.item[1] = e2;
    pair.lowered[0] = a.folded ? lowered.Of(e1) : nullptr;
    pair.lowered[1] = b.folded ? lowered.Of(e2) : nullptr;
    const LoweredPair* outer = currentLowered;
    currentLowered = &pair;
    const int order = CompareForSort(e1, e2);
    currentLowered = outer;
    return order;
}

int tfilecollection::SortedSortCollected()
{
    if (!SortPending())
        return 0;
    LoweredNames lowered;
    lowered.Make(static_cast<size_t>(count_), [this](size_t i) { return At(static_cast<int>(i)); });
    std::vector<SortRecord> records(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i)
        MakeSortRecord(At(i), i, lowered.Next(At(i)), records[static_cast<size_t>(i)]);
    lowered.Index();
    // A merge sort: it never reads outside the list, even where a name order is not strict.
    std::stable_sort(records.begin(), records.end(), [&](const SortRecord& a, const SortRecord& b) {
        const int r = CompareRecords(a, b, lowered);
        return r != 0 ? r < 0 : a.tie < b.tie;
    });
    return TakeSorted(records, [&](const SortRecord& a, const SortRecord& b) {
        return !a.forward && CompareRecords(a, b, lowered) == 0;
    });
}

void tfilecollection::SortEntries(std::vector<tfileitem*>& entries) const
{
    // The keys are made once per entry and sorted side by side in one array, so that most
    // comparisons read neither the entries nor their names; the entries' pointers are let go
    // meanwhile, so the sort holds no more than the records and the merge's buffer.
    static_assert(sizeof(void*) != 8 || sizeof(SortRecord) == 40);
    LoweredNames lowered;
    lowered.Make(entries.size(), [&entries](size_t i) { return entries[i]; });
    std::vector<SortRecord> records(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        MakeSortRecord(entries[i], 0, lowered.Next(entries[i]), records[i]);
    entries.clear();
    entries.shrink_to_fit();
    lowered.Index();
    // Equal entries stay in their given order (a merge sort, which also never reads outside the
    // array where a name order is not strict).
    std::stable_sort(records.begin(), records.end(), [&](const SortRecord& a, const SortRecord& b) {
        return CompareRecords(a, b, lowered) < 0;
    });
    entries.reserve(records.size());
    for (const SortRecord& r : records)
        entries.push_back(static_cast<tfileitem*>(r.item));
}

void tfilecollection::AtFree(int Index)
{
    const tfileitem* entry = At(Index);
    if (entry == nullptr)
        return;
    if (!entry->IsDirectory())
        --FileCount;
    TotalSize -= static_cast<std::int64_t>(entry->Size());
    TCollection::CollectionAtFree(Index);
}

// Key 0 the name cut in front of its extension (readme.txt compares as "readme."), 1 the
// extension, 5 the name without its path.
// The texts themselves, in the order of [Configuration] SortUpper; Skip bytes at the start of
// both are known to be equal in the lower-case order.
int tfilecollection::CompareNameTexts(const tfileitem* E1, const tfileitem* E2, int Key,
                                      bool Fields, size_t Skip) const
{
    // The same part of the entry's lowered name where the sort keeps one (the lowered name is as
    // long as the name, so the part's place is the same).
    auto part = [&](const tfileitem* e, std::string_view name) -> std::string_view {
        if (Key == smExtension)
            return e->ExtPos() < 0 ? std::string_view() : name.substr(e->ExtPos());
        if (Key == smNameOnly)
            return NamePartOf(name);
        if (e->ExtPos() >= 0)
            name = name.substr(0, static_cast<size_t>(e->ExtPos()));
        return NameOnly ? NamePartOf(name) : name;
    };
    auto text = [&](const tfileitem* e) { return part(e, e->Name); };
    const char* lowered1 = Fields ? nullptr : LoweredNameOf(E1);
    const char* lowered2 = Fields ? nullptr : LoweredNameOf(E2);
    if ((lowered1 != nullptr || lowered2 != nullptr) && SortUpper == 0) {
        const std::string_view a = lowered1 ? part(E1, std::string_view(lowered1, E1->Name.size())) : text(E1);
        const std::string_view b = lowered2 ? part(E2, std::string_view(lowered2, E2->Name.size())) : text(E2);
        return CompareLoweredTexts(a.substr(std::min(Skip, a.size())), lowered1 != nullptr,
                                   b.substr(std::min(Skip, b.size())), lowered2 != nullptr);
    }
    if (Skip != 0)
        return CompareCutNamesLower(text(E1).substr(Skip), text(E2).substr(Skip));
    return CompareSortNames(text(E1), text(E2), Fields, Fields);
}

// The lower- and upper-case orders of the cut names or extensions are mostly decided by the
// entries' keys. When the keys agree and both texts go on, the texts decide: in the lower-case
// order compared from the end of the keys on.
inline int tfilecollection::CompareFileItemNames(const tfileitem* E1, const tfileitem* E2,
                                                 int Key, bool Fields) const
{
    const int upper = SortUpper;
    if ((upper == 0 || upper == 1) && !Fields && (Key == smExtension || (Key == smName && !NameOnly))) {
        const BYTE f1 = E1->KeyFlags();
        const BYTE f2 = E2->KeyFlags();
        if (Key == smName) {
            std::uint64_t k1[2] = {0, 0}, k2[2] = {0, 0};
            if ((f1 & f2 & tfileitem::NameKeyAscii) != 0) {
                E1->NameKey(k1);
                E2->NameKey(k2);
            }
            const int r = KeyOrder(k1, f1, k2, f2, tfileitem::NameKeyAscii, tfileitem::NameKeyWhole, upper == 1);
            if (r != KeyUndecided)
                return r;
            if (upper == 0 && (f1 & f2 & tfileitem::NameKeyAscii) != 0)
                return CompareNameTexts(E1, E2, Key, Fields, tfileitem::NameKeyBytes);
        } else {
            std::uint64_t k1[1] = {0}, k2[1] = {0};
            if ((f1 & f2 & tfileitem::ExtKeyAscii) != 0) {
                E1->ExtKey(k1);
                E2->ExtKey(k2);
            }
            const int r = KeyOrder(k1, f1, k2, f2, tfileitem::ExtKeyAscii, tfileitem::ExtKeyWhole, upper == 1);
            if (r != KeyUndecided)
                return r;
            if (upper == 0 && (f1 & f2 & tfileitem::ExtKeyAscii) != 0)
                return CompareNameTexts(E1, E2, Key, Fields, tfileitem::ExtKeyBytes);
        }
    }
    return CompareNameTexts(E1, E2, Key, Fields, 0);
}

int tfilecollection::CompareDirectories(const tfileitem* E1, const tfileitem* E2) const
{
    if ((E1->KeyFlags() & tfileitem::DotEntry) != 0)
        return -1;
    if ((E2->KeyFlags() & tfileitem::DotEntry) != 0)
        return 1;
    const bool levels = NamesHavePaths;
    if (DirsByName)
        return Sign(CompareFileItemNames(E1, E2, smName, levels));
    if (SortMode == smUnsorted)
        return CompareFileItemOrder(E1, E2);
    int r = 0;
    switch (SortMode) {
    case smExtension: r = CompareDirectoryExtensions(E1, E2); break;
    case smSize: r = CompareFileItemSizes(E1, E2); break;
    case smDate: r = CompareFileItemDates(E1, E2); break;
    case smNameOnly:
        r = CompareFileItemSizes(E1, E2);
        if (r == 0)
            r = CompareFileItemDates(E1, E2);
        break;
    case smPath: r = 0; break;
    default: r = CompareFileItemNames(E1, E2, smName, levels); break;
    }
    if (Descending)
        r = -r;
    if (r == 0) {
        if (SortMode == smExtension) {
            r = CompareFileItemNames(E1, E2, smName, levels);
            if (Descending)
                r = -r;
        } else if (SortMode == smSize || SortMode == smDate) {
            r = CompareFileItemNames(E1, E2, smName, levels);
        }
    }
    return Sign(r);
}

int tfilecollection::CompareFiles(const tfileitem* E1, const tfileitem* E2) const
{
    if (SortMode == smUnsorted)
        return CompareFileItemOrder(E1, E2);
    // A mode outside 0 to 7 (a hand-edited settings file) sorts as the name order.
    const int mode = (SortMode >= smName && SortMode <= smPath) ? SortMode : smName;
    int r = 0;
    switch (mode) {
    case smPath: r = CompareFileItemPaths(E1, E2); break;
    case smDate: r = CompareFileItemDates(E1, E2); break;
    case smSize: r = CompareFileItemSizes(E1, E2); break;
    case smExtension: r = CompareFileItemNames(E1, E2, smExtension, false); break;
    case smNameOnly: r = CompareFileItemNames(E1, E2, smNameOnly, false); break;
    default: r = CompareFileItemNames(E1, E2, smName, false); break;
    }
    if (Descending)
        r = -r;
    if (r != 0)
        return Sign(r);
    switch (mode) {
    case smName: r = CompareFileItemNames(E1, E2, smExtension, false); break;
    case smExtension: r = CompareFileItemNames(E1, E2, smName, false); break;
    case smSize:
    case smDate:
        r = CompareFileItemNames(E1, E2, smName, false);
        if (r == 0)
            r = CompareFileItemNames(E1, E2, smExtension, false);
        break;
    case smNameOnly:
        r = CompareFileItemNames(E1, E2, smExtension, false);
        if (r == 0)
            r = CompareFileItemSizes(E1, E2);
        if (r == 0)
            r = CompareFileItemDates(E1, E2);
        break;
    case smPath: r = CompareFileItemNames(E1, E2, smExtension, false); break;
    default: break;
    }
    if (Descending && (mode == smName || mode == smExtension))
        r = -r;
    return Sign(r);
}

int tfilecollection::CompareFileItems(const tfileitem* Entry1, const tfileitem* Entry2) const
{
    if (SortMode == smReadOrder)
        return CompareFileItemOrder(Entry1, Entry2);
    const bool dir1 = Entry1->IsDirectory();
    const bool dir2 = Entry2->IsDirectory();
    if (dir1 != dir2)
        return dir1 ? -1 : 1;
    return dir1 ? CompareDirectories(Entry1, Entry2) : CompareFiles(Entry1, Entry2);
}

int tfilecollection::FindName(int Start, const char* Text) const
{
    const std::string_view text = Text != nullptr ? Text : "";
    const unsigned char first = AsciiUpper(text.empty() ? 0 : static_cast<unsigned char>(text[0]));
    for (int i = std::max(Start, -1) + 1; i < count_; ++i) {
        const tfileitem* e = At(i);
        const auto c = static_cast<unsigned char>(e->Name.empty() ? 0 : e->Name[0]);
        if ((c >= 0x80 || AsciiUpper(c) == first) &&
            CompareTextLower(e->Name.c_str(), text.data()) == 0)
            return i;
        if (!e->SecondName.empty() && e->SecondName == text)
            return i;
    }
    return -1;
}

int tfilecollection::FindNameExact(int Start, const char* Text) const
{
    const std::string_view text = Text != nullptr ? Text : "";
    for (int i = std::max(Start, -1) + 1; i < count_; ++i)
        if (At(i)->Name == text)
            return i;
    return -1;
}

int tfilecollection::FindNameCase(int Start, const char* Text, int& Index) const
{
    const int exact = FindNameExact(Start, Text);
    if (exact >= 0) {
        Index = exact;
        return -1;
    }
    const char* text = Text != nullptr ? Text : "";
    for (int i = std::max(Start, -1) + 1; i < count_; ++i) {
        if (CompareTextLower(At(i)->Name.c_str(), text) == 0) {
            Index = i;
            return i;
        }
    }
    Index = -2;
    return -2;
}

int tfilecollection::FindNameCaseResult(int Start, const char* Text) const
{
    int index = 0;
    return FindNameCase(Start, Text, index);
}

// ---- small item classes ----

tdeleteitem::tdeleteitem(const char* CopyName, const char* SourcePath, DWORD Program,
                         DWORD CopyTime, DWORD CopySize, BYTE Kind, const char* ExtraPath,
                         const char* ConnectionName, const char* DisplayName)
    : CopyName(CopyOrEmpty(CopyName)),
      SourcePath(CopyOrEmpty(SourcePath)),
      DisplayName(DisplayName != nullptr && *DisplayName != '\0' ? DisplayName : this->CopyName),
      ExtraPath(CopyOrEmpty(ExtraPath)),
      ConnectionName(CopyOrEmpty(ConnectionName)),
      Program(Program),
      CopyTime(CopyTime),
      CopySize(CopySize),
      Kind(Kind)
{
}

tAssociItem::tAssociItem(const char* Key, std::int16_t CacheIndex, BYTE Flag)
    : Key(CopyOrEmpty(Key)), CacheIndex(CacheIndex), Flag(Flag)
{
}

tBmpItem::tBmpItem(char* Name, WORD SmallBitmap, WORD IconIndex)
    : IconIndex(IconIndex), SmallBitmap(SmallBitmap)
{
    if (Name != nullptr) {
        AnsiLower(Name);
        this->Name = Name;
    }
}

tBmpItem::~tBmpItem()
{
    DeleteBitmap(SmallBitmap);
    DeleteBitmap(LargeBitmap);
}

void tBmpItem::DeleteBitmap(WORD Handle)
{
    if (Handle == 0 || Handle == 1)
        return;
    DeleteObject(Handle);
}

int tassocilist::SortedCompare(const void* Key1, const void* Key2) const
{
    const auto* a = static_cast<const unsigned char*>(Key1);
    const auto* b = static_cast<const unsigned char*>(Key2);
    for (;; ++a, ++b) {
        const unsigned char la = AsciiUpper(*a);
        const unsigned char lb = AsciiUpper(*b);
        if (la != lb || la == 0)
            return la < lb ? -1 : (la > lb ? 1 : 0);
    }
}

const void* tassocilist::SortedKeyOf(const TObject* Item) const
{
    return static_cast<const tAssociItem*>(Item)->Key.c_str();
}
