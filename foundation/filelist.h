// The file-list model: one entry of any file listing (tfileitem) and the sorted listing
// (tfilecollection) with its sort modes, file count and 64-bit byte total, and the small item
// classes that other units keep in collections.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/collections.h"
#include "foundation/fileio.h"
#include "platform/host/replacefile.h"
#include "platform/win16/wintypes.h"

// Attribute bits the program uses on its own, beside the DOS ones (faDirectory, ...).
constexpr BYTE faSearchHit = 0x40;    // a hit of the find-files search
constexpr BYTE faCompareMark = 0x80;  // an entry the directory comparison selected

// ExtFlags bits.
constexpr BYTE efCompressed = 0x01;
constexpr BYTE efShared = 0x04;
constexpr BYTE efEncrypted = 0x08;
constexpr BYTE efReparse = 0x10;
// An archive member's marks: its archive is part of a multi-volume set; it continues in the next
// volume.
constexpr BYTE efMultiVolume = 0x10;
constexpr BYTE efContinued = 0x20;
constexpr BYTE efHighlight = 0x40;
constexpr BYTE efQuickSearchHit = 0x80;

// The 8.3 alternate name an entry keeps: up to 15 characters in the entry itself (every 8.3
// name fits), a longer text on the heap. A panel holds an entry per file, and a string of the
// standard library would cost each one 32 bytes where this costs 16.
class TShortName {
public:
    TShortName() = default;
    explicit TShortName(std::string_view text) { Assign(text); }
    TShortName(const TShortName& other) { Assign(other.view()); }
    TShortName& operator=(const TShortName& other);
    TShortName& operator=(std::string_view text);
    ~TShortName() { Release(); }

    bool empty() const { return size() == 0; }
    size_t size() const;
    const char* c_str() const;
    std::string_view view() const { return {c_str(), size()}; }
    std::string str() const { return std::string(view()); }
    void clear();
    bool operator==(std::string_view text) const { return view() == text; }

private:
    static constexpr size_t kInline = 15;
    // The last byte: kInline minus the inline length (so a name of 15 ends in its own zero), or
    // kOnHeap when the first eight bytes hold the heap copy's pointer. A name holds no zero byte.
    static constexpr char kOnHeap = static_cast<char>(0xff);
    void Assign(std::string_view text);
    void Release();
    bool OnHeap() const { return bytes_[kInline] == kOnHeap; }
    alignas(8) char bytes_[kInline + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kInline};
};

// One entry of a file listing.
// The part of a name after its last '\' (an entry of a list with paths).
std::string LastNamePart(const std::string& name);

class tfileitem : public TObject {
public:
    // tfileitem.Create: a nil or empty second name counts as none.
    tfileitem(const char* Name, const char* SecondName, DWORD SizeLow, DWORD SizeHigh, DWORD Time,
              std::int64_t ReadOrder, BYTE Attr, BYTE ExtFlags, WORD Group);
    ~tfileitem() override = default;

    // The sort's quick keys: the first 8 bytes of the extension and the first 16 of the cut name,
    // lowered and zero-padded, as big-endian numbers, whose order is the lower-case order of
    // those bytes. Only their flags are kept (a panel holds an entry per file); the key words are
    // made from the name when asked for (NameKey, ExtKey).
    static constexpr BYTE NameKeyAscii = 0x01;  // the name's key bytes are ASCII (else unusable)
    static constexpr BYTE ExtKeyAscii = 0x02;
    static constexpr BYTE NameKeyWhole = 0x04;  // the cut name is no longer than its key
    static constexpr BYTE ExtKeyWhole = 0x08;
    static constexpr BYTE DotEntry = 0x10;      // the name is ".." or ".\."
    static constexpr size_t NameKeyBytes = 16;
    static constexpr size_t ExtKeyBytes = 8;
private:
    BYTE keyFlags_ = 0;
public:
    BYTE Attr = 0;
    BYTE Selected = 0;
    BYTE ExtFlags = 0;
private:
    int extPos_ = -1;        // where the extension begins in Name, or -1
public:
    WORD Group = 0;
    WORD UnixMode = 0;
    DWORD Time = 0;          // packed DOS date (high word) and time (low word)
    DWORD SizeLow = 0;
    DWORD SizeHigh = 0;
    std::int64_t ReadOrder = 0;
    std::int32_t CachedColor = -1;  // -1 not yet computed, -2 no colour filter matched
    TShortName SecondName;   // the 8.3 alternate name; empty = none
    std::string Name;        // may hold a relative path with "\" separators
    // The planned new name of a rename; nil when none. Held apart: few entries ever get one, and
    // a panel holds an entry per file (a pointer costs an entry 8 bytes, an inline text 40).
    std::unique_ptr<std::string> NewName;

    // The 64-bit size.
    std::uint64_t Size() const { return (static_cast<std::uint64_t>(SizeHigh) << 32) | SizeLow; }
    // Ext: the first character of the extension inside Name, or nil.
    const char* Ext() const { return extPos_ < 0 ? nullptr : Name.c_str() + extPos_; }

    void FindExtension();
    // Slot 0: Name (at most 259 characters) into a 260-byte buffer.
    virtual void GetName(char* Buffer) const;
    // Slot 1: the same with the caller's maximum length.
    virtual void GetNameN(char* Buffer, int MaxLen) const;
    // SecondName when not empty, else the name.
    void GetSecondName(char* Buffer) const;
    // The name as GetNameN gives it (at most 259 characters).
    std::string NameText() const;
    // Base without the dot and extension, Extension, SizeLow, Time and Attr; buffers of 260 bytes.
    void GetDetails(char* Base, char* Extension, DWORD& Size, DWORD& Time, BYTE& Attr) const;
    // The extension, or three blanks when there is none.
    void GetExtension(char* Buffer, int MaxLen) const;
    // Replaces the name, recomputes the extension and drops the second name.
    void SetName(const char* Text);
    BYTE GetAttr() const { return Attr; }
    void SetAttr(BYTE value) { Attr = value; }
    bool IsDirectory() const { return (Attr & faDirectory) != 0; }
    void SetNewName(const char* Text);
    // The planned new name itself (not a copy), nil when none.
    const char* GetNewName() const { return NewName ? NewName->c_str() : nullptr; }

    // Where Name's extension begins, or -1 (the sort compares cut names without copying them).
    int ExtPos() const { return extPos_; }
    // The quick sort keys (0 where their flag says they are unusable) and their flags, which are
    // made with the extension.
    void NameKey(std::uint64_t (&words)[2]) const;
    void ExtKey(std::uint64_t (&words)[1]) const;
    BYTE KeyFlags() const { return keyFlags_; }
private:
    void FindExtPos();
    void FindSortKey();
};

// A find-files hit: an entry with the value the search keeps with it.
class tsearchfileitem : public tfileitem {
public:
    tsearchfileitem(const char* Name, const char* SecondName, DWORD SizeLow, DWORD SizeHigh,
                    DWORD Time, std::int32_t ReadOrder, std::int64_t Extra, BYTE Attr,
                    BYTE ExtFlags, WORD Group);
    std::int64_t Extra = 0;
    bool GroupEnd = false;  // the last file of a set of duplicates
};

// A line of the synchronise-directories tool: the entry of the left side and the fields the tool
// fills for the right side. Every field starts at zero.
class tCompareFileItem : public tfileitem {
public:
    using tfileitem::tfileitem;
    std::int64_t LeftFileTime = 0;
    std::int64_t RightFileTime = 0;
    DWORD RightSizeLow = 0;
    DWORD RightSizeHigh = 0;
    DWORD RightTime = 0;
    std::int64_t RightReadOrder = 0;
    std::string RightName;
    WORD RightAttr = 0;
    BYTE Presence = 0;
    BYTE Newer = 0;
    BYTE Action = 0;
    BYTE Detail = 0;
};

// Sort modes of a file list.
enum : int {
    smName = 0,
    smExtension = 1,
    smSize = 2,
    smDate = 3,
    smUnsorted = 4,   // directories first, then read order
    smNameOnly = 5,   // name without path
    smPath = 6,       // path, level by level
    smReadOrder = 7,  // read order only, directories not grouped
};

// The comparison of names follows [Configuration] SortUpper, read at start: 0 lower-case order,
// 1 upper-case order, 2 or more natural order. Set by the start-up configuration.
extern int SortUpper;

// The sorted list of a panel or listing.
class tfilecollection : public TSortedCollection {
public:
    // tfilecollection.Init: Duplicates is false; owners that list a directory set it at once.
    tfilecollection(int ALimit, int ADelta, int SortMode, bool Descending, bool DirsByName,
                    WORD ArchiveKind, BYTE ArchivePathLen);
    ~tfilecollection() override = default;

    int SortMode = smName;
    int FileCount = 0;              // entries that are not directories
    std::int64_t TotalSize = 0;     // all entries held, directories included
    bool Descending = false;
    BYTE ArchivePathLen = 0;
    bool DirsByName = false;
    bool NamesHavePaths = false;
    bool NameOnly = false;
    WORD ArchiveKind = 0;
    std::optional<std::string> Text;  // a text the owner attaches (the tree's root path)

    tfileitem* At(int Index) const { return static_cast<tfileitem*>(CollectionAt(Index)); }

    // Sorted insert that keeps FileCount and TotalSize; -1 when refused (the entry stays the
    // caller's): an equal entry without Duplicates, or the list is full.
    [[nodiscard]] int Insert(tfileitem* Entry);
    // Removes and frees the entry at a valid index, keeping the counters right.
    void AtFree(int Index);
    // Appends an entry to be sorted with the others by SortedSortCollected, keeping FileCount,
    // TotalSize and NamesHavePaths as Insert does; false only when the list is full (the entry
    // stays the caller's). A listing of any size is built this way (with CollectionUnbounded):
    // one sort for the whole list instead of a search and an array move per entry. The names
    // compare level by level from the start when any collected directory has a path.
    [[nodiscard]] bool Collect(tfileitem* Entry);
    // Orders the collected entries at once, as inserting them one by one would (without
    // Duplicates an entry equal to an earlier one is freed and not counted). The keys the entries
    // keep decide most comparisons without reading the entries again.
    int SortedSortCollected() override;
    // Orders entries (not in the list) as a stable sort by CompareFileItems would: equal entries
    // keep their given order. Each entry's keys are made once.
    void SortEntries(std::vector<tfileitem*>& entries) const;
    const void* KeyOf(const TObject* Entry) const { return Entry; }
    // -1, 0 or 1: Entry1 is the list's entry, Entry2 the one searched for or inserted.
    int CompareFileItems(const tfileitem* Entry1, const tfileitem* Entry2) const;

    // The first entry after Start whose name equals Text case-insensitively, or whose second
    // name equals it exactly; -1 when none.
    int FindName(int Start, const char* Text) const;
    // The first entry after Start whose name equals Text exactly; -1 when none.
    int FindNameExact(int Start, const char* Text) const;
    // -1 (Index = its index) for an exact match, the index for a case-insensitive match only,
    // -2 for none.
    int FindNameCase(int Start, const char* Text, int& Index) const;
    int FindNameCaseResult(int Start, const char* Text) const;

    void CollectionAtFree(int Index) override { AtFree(Index); }
    [[nodiscard]] int CollectionInsert(TObject* Item) override
    {
        return Insert(static_cast<tfileitem*>(Item));
    }
    int SortedCompare(const void* Key1, const void* Key2) const override
    {
        return CompareFileItems(static_cast<const tfileitem*>(Key1),
                                static_cast<const tfileitem*>(Key2));
    }
    const void* SortedKeyOf(const TObject* Item) const override { return KeyOf(Item); }

protected:
    void SortDropping(TObject* Item) override;

private:
    struct SortRecord;
    struct LoweredNames;
    // FileCount, TotalSize and NamesHavePaths for an entry the list took.
    void CountTaken(const tfileitem* Entry);
    void MakeSortRecord(const tfileitem* Entry, int Index, const char* Lowered, SortRecord& Record) const;
    static int CompareRecordKeys(const SortRecord& a, const SortRecord& b);
    // CompareForSort of the records' entries, mostly decided by their keys.
    int CompareRecords(const SortRecord& a, const SortRecord& b, const LoweredNames& lowered) const;
    int CompareForSort(const tfileitem* E1, const tfileitem* E2) const;
    int CompareDirectories(const tfileitem* E1, const tfileitem* E2) const;
    int CompareFiles(const tfileitem* E1, const tfileitem* E2) const;
    int CompareFileItemNames(const tfileitem* E1, const tfileitem* E2, int Key, bool Fields) const;
    int CompareNameTexts(const tfileitem* E1, const tfileitem* E2, int Key, bool Fields,
                         size_t Skip) const;
};

// A window handle kept in a list.
class tHwndItem : public TObject {
public:
    explicit tHwndItem(HWND Handle) : Handle(Handle) {}
    HWND Handle;
};

// A path kept in a list (the archive code's list building).
class tDiritem : public TObject {
public:
    explicit tDiritem(const char* Path) : Path(Path != nullptr ? Path : "") {}
    std::string Path;
};

// The record of a watched temporary copy: a program was started on an unpacked or downloaded
// copy, and the timer routine checks whether it changed.
class tdeleteitem : public TObject {
public:
    tdeleteitem(const char* CopyName, const char* SourcePath, DWORD Program, DWORD CopyTime,
                DWORD CopySize, BYTE Kind, const char* ExtraPath, const char* ConnectionName,
                const char* DisplayName);
    std::string CopyName;
    std::string SourcePath;
    std::string DisplayName;  // the copy's name when none was given
    std::string ExtraPath;
    std::string ConnectionName;
    DWORD Program = 0;
    DWORD CopyTime = 0;
    DWORD CopySize = 0;
    // The copy as the file system saw it when it was handed out (device, inode, size, times to the
    // nanosecond): an edit that keeps the 2-second time and the size is still seen.
    std::optional<kvhost::FileStamp> CopyIdentity;
    // The archive the copy was taken from, as it was just before (the copy of an archive opened
    // from inside another): another program that changed it since is not overwritten unasked.
    std::optional<kvhost::FileStamp> SourceIdentity;
    WORD State = 33;
    BYTE Kind = 0;
};

// An entry of the icon association cache.
class tAssociItem : public TObject {
public:
    tAssociItem(const char* Key, std::int16_t CacheIndex, BYTE Flag);
    std::string Key;
    std::int16_t CacheIndex = -1;
    BYTE Flag = 0;
};

// An entry of the bitmap cache; it owns its two bitmaps (handles 0 and 1 own none).
class tBmpItem : public TObject {
public:
    // Lower-cases the caller's text in place, then keeps a copy.
    tBmpItem(char* Name, WORD SmallBitmap, WORD IconIndex);
    ~tBmpItem() override;
    static void DeleteBitmap(WORD Handle);
    std::string Name;
    WORD IconIndex = 0;
    WORD SmallBitmap = 0;
    WORD LargeBitmap = 0;
};

// The sorted list of tAssociItem, by Key without regard to ASCII case.
class tassocilist : public TSortedCollection {
public:
    using TSortedCollection::TSortedCollection;
    int SortedCompare(const void* Key1, const void* Key2) const override;
    const void* SortedKeyOf(const TObject* Item) const override;
};
