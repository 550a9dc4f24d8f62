// Icon group resources of NE and PE images.
//
// NE: the "MZ" header's word at 0x3C points to the "NE" header; its word at 0x24 is the resource
// table's offset from that header. The table is an alignment shift, then type blocks (type id,
// count, 4 reserved bytes, count name records of 12 bytes: offset and length in alignment units,
// flags, id, two reserved words), ended by a type id 0. Integer ids carry bit 0x8000.
// PE: "PE\0\0" at the same pointer, the file header (20 bytes), the optional header with the
// resource directory (data directory 2), the section table mapping addresses to file offsets.
// The resource tree has three levels (type, name, language) of directories (16 bytes, then
// 8-byte entries; bit 31 of an entry's offset marks a subdirectory) and data entries (address,
// size).
// Both: RT_GROUP_ICON (14) holds a directory of the group (reserved, type 1, count; entries of
// 14 bytes: width, height, colours, reserved, planes, bit count, bytes, icon id); each image is
// the RT_ICON (3) resource of that id. An .ico file is the same directory with 16-byte entries
// whose last field is the image's file offset, then the images.
#include "platform/win16/iconres.h"

#include <cstring>
#include <optional>

namespace kvicon {
namespace {

constexpr WORD kRtIcon = 3;
constexpr WORD kRtGroupIcon = 14;
constexpr std::size_t kGroupHeader = 6;
constexpr std::size_t kGroupEntry = 14;
constexpr std::size_t kIcoEntry = 16;
constexpr int kMaxResources = 4096;    // resources of one type that are looked at
constexpr int kMaxSections = 96;       // the PE format's own limit

// Bounds-checked little-endian reads over the file's bytes.
class Bytes {
public:
    explicit Bytes(std::span<const BYTE> data) : data_(data) {}
    bool Has(std::uint64_t at, std::uint64_t length) const
    {
        return at <= data_.size() && length <= data_.size() - at;
    }
    std::optional<WORD> U16(std::uint64_t at) const
    {
        if (!Has(at, 2))
            return std::nullopt;
        return static_cast<WORD>(data_[at] | (data_[at + 1] << 8));
    }
    std::optional<DWORD> U32(std::uint64_t at) const
    {
        if (!Has(at, 4))
            return std::nullopt;
        return static_cast<DWORD>(data_[at]) | (static_cast<DWORD>(data_[at + 1]) << 8) |
               (static_cast<DWORD>(data_[at + 2]) << 16) | (static_cast<DWORD>(data_[at + 3]) << 24);
    }
    std::uint64_t Size() const { return data_.size(); }
    std::span<const BYTE> Slice(std::uint64_t at, std::uint64_t length) const
    {
        return Has(at, length) ? data_.subspan(at, length) : std::span<const BYTE>();
    }

private:
    std::span<const BYTE> data_;
};

// One resource: its id (0 for a named one) and where its bytes lie in the file.
struct Resource {
    WORD id = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

std::optional<std::uint64_t> NewHeaderOffset(const Bytes& f)
{
    const auto mz = f.U16(0);
    if (!mz || *mz != 0x5A4D)
        return std::nullopt;
    const auto at = f.U32(0x3C);
    if (!at || !f.Has(*at, 4))
        return std::nullopt;
    return *at;
}

// ---- NE ----

std::vector<Resource> NeResources(const Bytes& f, std::uint64_t ne, WORD type)
{
    std::vector<Resource> out;
    const auto rel = f.U16(ne + 0x24);
    if (!rel)
        return out;
    std::uint64_t at = ne + *rel;
    const auto shift = f.U16(at);
    if (!shift || *shift > 24)
        return out;
    at += 2;
    for (int blocks = 0; blocks < kMaxResources; ++blocks) {
        const auto typeId = f.U16(at);
        const auto count = f.U16(at + 2);
        if (!typeId || *typeId == 0 || !count)
            break;
        at += 8;
        if (!f.Has(at, std::uint64_t(*count) * 12))
            break;
        for (WORD i = 0; i < *count; ++i, at += 12) {
            if (*typeId != (0x8000 | type) || out.size() >= static_cast<std::size_t>(kMaxResources))
                continue;
            const WORD offset = *f.U16(at);
            const WORD length = *f.U16(at + 2);
            const WORD id = *f.U16(at + 6);
            // The length is in alignment units: the last resource may end before its last unit.
            const std::uint64_t start = std::uint64_t(offset) << *shift;
            std::uint64_t size = std::uint64_t(length) << *shift;
            if (!f.Has(start, 1))
                continue;
            if (!f.Has(start, size)) {
                const std::uint64_t room = f.Size() - start;
                if (size - room >= (std::uint64_t(1) << *shift))
                    continue;
                size = room;
            }
            out.push_back({static_cast<WORD>(id & 0x8000 ? id & 0x7FFF : 0), start, size});
        }
    }
    return out;
}

// ---- PE ----

struct PeSection {
    DWORD address, virtualSize, rawSize, rawOffset;
};

struct PeImage {
    std::vector<PeSection> sections;
    DWORD resourceAddress = 0;
};

std::optional<PeImage> ReadPeImage(const Bytes& f, std::uint64_t pe)
{
    const auto sig = f.U32(pe);
    const auto sectionCount = f.U16(pe + 6);
    const auto optionalSize = f.U16(pe + 20);
    const auto magic = f.U16(pe + 24);
    if (!sig || *sig != 0x00004550 || !sectionCount || !optionalSize || !magic)
        return std::nullopt;
    const std::uint64_t opt = pe + 24;
    const std::uint64_t dirs = *magic == 0x20B ? opt + 112 : opt + 96;
    const auto dirCount = f.U32(*magic == 0x20B ? opt + 108 : opt + 92);
    if ((*magic != 0x10B && *magic != 0x20B) || !dirCount || *dirCount < 3 ||
        dirs + 3 * 8 > opt + *optionalSize)
        return std::nullopt;
    PeImage image;
    const auto resource = f.U32(dirs + 2 * 8);
    if (!resource || *resource == 0 || *sectionCount > kMaxSections)
        return std::nullopt;
    image.resourceAddress = *resource;
    std::uint64_t at = opt + *optionalSize;
    for (WORD i = 0; i < *sectionCount; ++i, at += 40) {
        if (!f.Has(at, 40))
            return std::nullopt;
        image.sections.push_back({*f.U32(at + 12), *f.U32(at + 8), *f.U32(at + 16), *f.U32(at + 20)});
    }
    return image;
}

// The file offset of an address, with room for length bytes within one section's raw data.
std::optional<std::uint64_t> PeOffset(const Bytes& f, const PeImage& image, DWORD address, std::uint64_t length)
{
    for (const PeSection& s : image.sections) {
        if (address < s.address)
            continue;
        const std::uint64_t into = address - s.address;
        if (into > s.rawSize || length > s.rawSize - into)
            continue;
        const std::uint64_t offset = std::uint64_t(s.rawOffset) + into;
        if (f.Has(offset, length))
            return offset;
    }
    return std::nullopt;
}

// The entries of one resource directory: (id or 0 when named, offset field).
std::vector<std::pair<DWORD, DWORD>> PeDirectory(const Bytes& f, const PeImage& image, DWORD relative)
{
    std::vector<std::pair<DWORD, DWORD>> out;
    const std::uint64_t address = std::uint64_t(image.resourceAddress) + relative;
    if (address > 0xFFFFFFFFu)
        return out;
    const auto head = PeOffset(f, image, static_cast<DWORD>(address), 16);
    if (!head)
        return out;
    const int count = *f.U16(*head + 12) + *f.U16(*head + 14);
    const auto table = PeOffset(f, image, static_cast<DWORD>(address), 16 + std::uint64_t(count) * 8);
    if (!table)
        return out;
    for (int i = 0; i < count && i < kMaxResources; ++i) {
        const DWORD name = *f.U32(*table + 16 + i * 8);
        const DWORD offset = *f.U32(*table + 20 + i * 8);
        out.emplace_back(name & 0x80000000u ? 0 : name, offset);
    }
    return out;
}

std::optional<Resource> PeDataEntry(const Bytes& f, const PeImage& image, DWORD relative)
{
    const std::uint64_t address = std::uint64_t(image.resourceAddress) + relative;
    if (address > 0xFFFFFFFFu)
        return std::nullopt;
    const auto entry = PeOffset(f, image, static_cast<DWORD>(address), 16);
    if (!entry)
        return std::nullopt;
    const DWORD dataAddress = *f.U32(*entry);
    const DWORD size = *f.U32(*entry + 4);
    const auto data = PeOffset(f, image, dataAddress, size);
    if (!data)
        return std::nullopt;
    return Resource{0, *data, size};
}

std::vector<Resource> PeResources(const Bytes& f, std::uint64_t pe, WORD type)
{
    std::vector<Resource> out;
    const auto image = ReadPeImage(f, pe);
    if (!image)
        return out;
    for (const auto& [typeId, typeOffset] : PeDirectory(f, *image, 0)) {
        if (typeId != type || !(typeOffset & 0x80000000u))
            continue;
        for (const auto& [id, nameOffset] : PeDirectory(f, *image, typeOffset & 0x7FFFFFFFu)) {
            if (!(nameOffset & 0x80000000u))
                continue;
            // The first language of each resource.
            const auto languages = PeDirectory(f, *image, nameOffset & 0x7FFFFFFFu);
            if (languages.empty() || (languages[0].second & 0x80000000u))
                continue;
            if (auto data = PeDataEntry(f, *image, languages[0].second)) {
                data->id = static_cast<WORD>(id <= 0xFFFF ? id : 0);
                out.push_back(*data);
            }
            if (out.size() >= static_cast<std::size_t>(kMaxResources))
                return out;
        }
        break;
    }
    return out;
}

std::vector<Resource> ResourcesOf(const Bytes& f, std::span<const BYTE> file, WORD type)
{
    const ImageKind kind = ImageKindOf(file);
    const std::uint64_t header = *NewHeaderOffset(f);
    if (kind == ImageKind::NE)
        return NeResources(f, header, type);
    if (kind == ImageKind::PE)
        return PeResources(f, header, type);
    return {};
}

void PutU16(std::vector<BYTE>& out, std::size_t at, WORD v)
{
    out[at] = static_cast<BYTE>(v);
    out[at + 1] = static_cast<BYTE>(v >> 8);
}

void PutU32(std::vector<BYTE>& out, std::size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

ImageKind ImageKindOf(std::span<const BYTE> file)
{
    const Bytes f(file);
    const auto header = NewHeaderOffset(f);
    if (!header)
        return ImageKind::None;
    const auto sig = f.U16(*header);
    if (sig == 0x454E)
        return ImageKind::NE;
    if (sig == 0x4550 && f.U16(*header + 2) == 0)
        return ImageKind::PE;
    return ImageKind::None;
}

int CountIconGroups(std::span<const BYTE> file)
{
    const Bytes f(file);
    if (ImageKindOf(file) == ImageKind::None)
        return 0;
    return static_cast<int>(ResourcesOf(f, file, kRtGroupIcon).size());
}

std::vector<BYTE> IconGroupAsIco(std::span<const BYTE> file, int index)
{
    const Bytes f(file);
    if (ImageKindOf(file) == ImageKind::None)
        return {};
    const std::vector<Resource> groups = ResourcesOf(f, file, kRtGroupIcon);
    const Resource* group = nullptr;
    if (index >= 0 && static_cast<std::size_t>(index) < groups.size())
        group = &groups[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; index < 0 && i < groups.size(); ++i)
        if (groups[i].id != 0 && groups[i].id == -static_cast<std::int64_t>(index))
            group = &groups[i];
    if (group == nullptr || group->size < kGroupHeader || !f.Has(group->offset, group->size))
        return {};
    const auto type = f.U16(group->offset + 2);
    const auto count = f.U16(group->offset + 4);
    if (!type || *type != 1 || !count || *count == 0 || *count > MaxImagesPerGroup ||
        kGroupHeader + std::uint64_t(*count) * kGroupEntry > group->size)
        return {};
    const std::vector<Resource> icons = ResourcesOf(f, file, kRtIcon);
    std::vector<std::span<const BYTE>> images;
    std::vector<std::uint64_t> entries;
    std::uint64_t total = kGroupHeader + std::uint64_t(*count) * kIcoEntry;
    for (WORD i = 0; i < *count; ++i) {
        const std::uint64_t entry = group->offset + kGroupHeader + std::uint64_t(i) * kGroupEntry;
        const WORD id = *f.U16(entry + 12);
        const Resource* icon = nullptr;
        for (const Resource& r : icons)
            if (r.id != 0 && r.id == id)
                icon = &r;
        if (icon == nullptr || icon->size == 0 || !f.Has(icon->offset, icon->size))
            return {};
        total += icon->size;
        if (total > MaxIcoBytes)
            return {};
        images.push_back(f.Slice(icon->offset, icon->size));
        entries.push_back(entry);
    }
    std::vector<BYTE> ico(total, 0);
    PutU16(ico, 2, 1);
    PutU16(ico, 4, *count);
    std::size_t data = kGroupHeader + std::size_t(*count) * kIcoEntry;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::span<const BYTE> head = f.Slice(entries[i], 12);
        std::memcpy(&ico[kGroupHeader + i * kIcoEntry], head.data(), 8);
        PutU32(ico, kGroupHeader + i * kIcoEntry + 8, static_cast<DWORD>(images[i].size()));
        PutU32(ico, kGroupHeader + i * kIcoEntry + 12, static_cast<DWORD>(data));
        std::memcpy(&ico[data], images[i].data(), images[i].size());
        data += images[i].size();
    }
    return ico;
}

}  // namespace kvicon
