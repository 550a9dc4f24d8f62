// The UC2 directory reader. UC2 archives are listed by the UC2 program itself ("uc ~D archive"),
// whose list output has these line forms:
//   LIST [\DOCS]          the folder of the entries that follow
//      DIR / FILE         (three blanks) an entry; its lines follow, indented by four or more
//         NAME=[A.TXT]    the name from column 12, its last character dropped
//         SIZE=1234       decimal from column 11
//         DATE(MDY)=12 14 1996   month, day, year at columns 16, 19 and 22
//         TIME(HMS)=14 05 20     hours, minutes, seconds at the same columns
//         ATTRIB=A        the letters A, H, S, R
//         VERSION=2       appended to the name as ";2" unless it is 0
//   END                   the end of the listing
#include "archive/uc2dir.h"

#include <cstdlib>
#include <cstring>

#include "archive/arcfile.h"
#include "foundation/datetime.h"
#include "platform/win16/codepage.h"

// ---- constants ----

namespace {

constexpr std::uint32_t uc2BufferSize = 64000;
constexpr std::size_t maxLine = 1024;   // longer lines are cut

// ---- helpers ----

void Release(ArchiveSearchRecord& record)
{
    CloseListingFile(record);
    if (record.HasBuffer)
        arcfile::DeleteTempFile(record.ArchivePath.c_str());
    FreeListingBuffer(record);
}

// Loads more of the list file behind the unread rest of the buffer, converted from OEM.
bool TopUp(ArchiveSearchRecord& record)
{
    std::uint32_t pos = std::uint32_t(record.Position);
    std::uint32_t rest = record.BufferFill > pos ? record.BufferFill - pos : 0;
    std::memmove(record.Buffer.data(), record.Buffer.data() + pos, rest);
    record.Position = 0;
    record.BufferFill = rest;
    if (record.Handle == FsNoHandle)
        return false;
    std::string oem(uc2BufferSize - rest, '\0');
    std::uint32_t got = 0;
    if (!arcfile::ReadAt(record.Handle, record.Uc2FileOffset, oem.data(), std::uint32_t(oem.size()), got) || got == 0)
        return false;
    record.Uc2FileOffset += got;
    // Zero bytes in the list would end the conversion early; they carry nothing.
    for (std::uint32_t i = 0; i < got; ++i) {
        if (oem[i] == 0)
            oem[i] = ' ';
    }
    oem.resize(got);
    std::string ansi(oem.size() * 3 + 1, '\0');
    OemToAnsi(oem.c_str(), ansi.data());
    ansi.resize(std::strlen(ansi.c_str()));
    // A converted block can be longer than the room left; what does not fit is read again.
    std::size_t room = uc2BufferSize - rest;
    if (ansi.size() > room) {
        std::size_t keep = room;
        while (keep > 0 && (static_cast<unsigned char>(ansi[keep]) & 0xC0) == 0x80)
            --keep;
        std::size_t oemKept = 0;
        for (std::size_t i = 0; i < keep; ++i)
            oemKept += (static_cast<unsigned char>(ansi[i]) & 0xC0) != 0x80;
        record.Uc2FileOffset -= std::int64_t(got - oemKept);
        ansi.resize(keep);
    }
    std::memcpy(record.Buffer.data() + rest, ansi.data(), ansi.size());
    record.BufferFill = rest + std::uint32_t(ansi.size());
    record.Buffer[record.BufferFill] = 0;
    return true;
}

// The next line (without CR and LF); false at the end of the list.
bool NextLine(ArchiveSearchRecord& record, std::string& line)
{
    if (record.Uc2HasPushedLine) {
        line = record.Uc2PushedLine;
        record.Uc2HasPushedLine = false;
        return true;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const BYTE* start = record.Buffer.data() + record.Position;
        std::size_t left = record.BufferFill - std::size_t(record.Position);
        const void* cr = std::memchr(start, '\r', left);
        if (cr) {
            std::size_t length = std::size_t(static_cast<const BYTE*>(cr) - start);
            line.assign(reinterpret_cast<const char*>(start), std::min(length, maxLine));
            record.Position += std::int64_t(length) + 1;
            if (std::size_t(record.Position) < record.BufferFill && record.Buffer[record.Position] == '\n')
                ++record.Position;
            return true;
        }
        if (attempt == 0 && !TopUp(record))
            break;
    }
    // The last line may end without CR.
    std::size_t left = record.BufferFill - std::size_t(record.Position);
    if (left == 0)
        return false;
    line.assign(reinterpret_cast<const char*>(record.Buffer.data() + record.Position), std::min(left, maxLine));
    record.Position = record.BufferFill;
    return true;
}

bool StartsWith(const std::string& line, const char* text)
{
    return line.compare(0, std::strlen(text), text) == 0;
}

int Number(const std::string& line, std::size_t column)
{
    return column < line.size() ? std::atoi(line.c_str() + column) : 0;
}

DWORD PackDate(int year, int month, int day, int hour, int minute, int second)
{
    DosDateTimeRec rec {WORD(year), WORD(month), WORD(day), WORD(hour), WORD(minute), WORD(second)};
    DWORD packed = 0;
    return PackDosDateTime(rec, packed) ? packed : 0;
}

// Reads lines up to the next entry and fills the record from it: 0 entry, 1 end of the list.
int ParseEntry(ArchiveSearchRecord& record)
{
    std::string line;
    bool inEntry = false;
    bool directory = false;
    std::string name, version;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::uint64_t size = 0;
    BYTE attr = 0;
    for (;;) {
        bool more = NextLine(record, line);
        bool indented = more && line.compare(0, 4, "    ") == 0;
        if (inEntry && !indented) {
            record.Uc2PushedLine = line;   // the line belongs to what follows
            record.Uc2HasPushedLine = more;
            break;
        }
        if (!more)
            return ArcListEnd;
        if (!inEntry) {
            if (StartsWith(line, "LIST")) {
                std::size_t bracket = line.find('[');
                std::string folder = bracket == std::string::npos ? std::string() : line.substr(bracket + 1);
                if (!folder.empty() && folder[0] == '\\')
                    folder.erase(0, 1);
                if (!folder.empty())
                    folder.pop_back();
                if (!folder.empty() && folder.back() != '\\')
                    folder += '\\';
                record.Uc2Folder = folder;
            } else if (StartsWith(line, "END")) {
                return ArcListEnd;
            } else if (StartsWith(line, "   DIR") || StartsWith(line, "   FILE")) {
                inEntry = true;
                directory = StartsWith(line, "   DIR");
            }
            continue;
        }
        if (StartsWith(line, "      NAME") && line.size() > 12) {
            name = line.substr(12, line.size() - 13);
        } else if (StartsWith(line, "      SIZE")) {
            size = std::strtoull(line.c_str() + std::min<std::size_t>(11, line.size()), nullptr, 10);
        } else if (StartsWith(line, "      ATTRIB")) {
            std::string letters = line.substr(12);
            attr = BYTE((letters.find('A') != std::string::npos ? 0x20 : 0) |
                        (letters.find('H') != std::string::npos ? 0x02 : 0) |
                        (letters.find('S') != std::string::npos ? 0x04 : 0) |
                        (letters.find('R') != std::string::npos ? 0x01 : 0));
        } else if (StartsWith(line, "      DATE(MDY)")) {
            month = Number(line, 16), day = Number(line, 19), year = Number(line, 22);
        } else if (StartsWith(line, "      TIME(HMS)")) {
            hour = Number(line, 16), minute = Number(line, 19), second = Number(line, 22);
        } else if (StartsWith(line, "      VERSION")) {
            std::size_t eq = line.find('=');
            version = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        }
    }
    std::string full = record.Uc2Folder + name;
    if (!version.empty() && version != "0")
        full += ";" + version;
    if (directory) {
        attr |= 0x10;
        full += '\\';
    }
    if (name.empty())
        full.clear();
    SanitizeArchiveName(full.data());
    SetListingName(record, full);
    record.Size = record.PackSize = DWORD(size);
    record.SizeHigh = record.PackSizeHigh = DWORD(size >> 32);
    record.Attr = attr;
    record.Flags = 0;
    record.Method = 0;
    record.HeaderOffset = 0;
    DWORD when = PackDate(year, month, day, hour, minute, second);
    record.DateTime = when ? when : record.Uc2ArchiveTime;
    return ArcListOk;
}

int ParseUntilNamed(ArchiveSearchRecord& record)
{
    for (;;) {
        int result = ParseEntry(record);
        if (result != ArcListOk || record.Name[0] != 0)
            return result;
    }
}

} // namespace

// ---- the reader ----

int Uc2ListFromFile(const char* listFile, DWORD archiveTime, ArchiveSearchRecord& record)
{
    record.Type = PackerUc2;
    record.ArchivePath = listFile;   // ArchiveFindClose deletes it
    record.Uc2ArchiveTime = archiveTime;
    record.Uc2Folder.clear();
    record.Uc2FileOffset = 0;
    record.Position = 0;
    record.BufferSize = uc2BufferSize;
    record.Buffer.assign(uc2BufferSize + 1, 0);
    record.HasBuffer = true;
    record.BufferFill = 0;
    record.Handle = FsOpen(listFile, fmOpenRead);
    if (LastFileError != 0)
        record.Handle = FsNoHandle;
    TopUp(record);
    int result = ParseUntilNamed(record);
    if (result != ArcListOk) {
        Release(record);
        return ArcListNotArchive;
    }
    return ArcListOk;
}

int Uc2ListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    record.Type = PackerUc2;
    SearchRecord rec;
    if (!arcfile::FindPath(archivePath, rec))
        return ArcListReadError;
    // FIXME: the list is made by running the outside UC2 program ("uc ~D archive >list") through
    // the command interpreter, which has no counterpart on Linux; the archive is not listed.
    return ArcListNotArchive;
}

int Uc2ListNext(ArchiveSearchRecord& record)
{
    if (!record.HasBuffer) {
        Release(record);
        return ArcListEnd;
    }
    int result = ParseUntilNamed(record);
    if (result != ArcListOk) {
        Release(record);
        result = ArcListEnd;
    }
    return result;
}
