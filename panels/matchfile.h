// The one criteria object of the program: what Find Files looks for, and what the panels' ">"
// filters, the group selection, the tree copy's filter and the colour filters test. A saved search
// (section [searches] of the main settings file) is read into it by LoadSearch; the Find Files
// dialog is its only writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/datetime.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "panels/panelcriteria.h"
#include "platform/win16/wintypes.h"

struct ArchiveSearchRecord;
class tfileitem;

// The name criterion's kinds.
constexpr WORD MaskEveryName = 1;
constexpr WORD MaskWildcards = 2;
constexpr WORD MaskList = 3;
constexpr WORD MaskContains = 4;

// The section of the saved searches and the suffixes of their keys.
inline constexpr const char* SearchesSection = "searches";
inline constexpr const char* SearchForSuffix = "_SearchFor";
inline constexpr const char* SearchInSuffix = "_SearchIn";
inline constexpr const char* SearchTextSuffix = "_SearchText";
inline constexpr const char* SearchFlagsSuffix = "_SearchFlags";

class TMatchFile : public TPanelCriteria {
public:
    TMatchFile() = default;
    ~TMatchFile() override = default;

    std::int16_t DepthLimit = 0;    // -1 unlimited, 0 the start directory only, n levels below it
    std::int16_t CurrentDepth = 0;  // kept by the search walk
    WORD MaskKind = MaskEveryName;
    WORD SizeCompare = 0;           // 0 none, 1 equal, 2 larger, 3 smaller
    std::int16_t NotOlderUnit = 0;  // -1 minutes, 0 hours, 1 days, 2 weeks, 3 months, 4 years
    WORD DateMode = 0;              // 0 none, 1 from-date, 2 from- and to-date
    std::string NameMask;           // at most 259 characters
    std::string StartPath;          // split off the mask (ends with "\"), or from "search in"
    std::string TextPattern;        // prepared: lower-cased when the case is ignored
    std::string NotOlderText;       // the age as typed; empty without an age
    DWORD FromDateTime = 0;
    DWORD ToDateTime = 0;
    std::int64_t SizeLimit = 0;
    bool SearchArchives = false;
    bool TextCriterion = false;
    bool WholeWords = false;
    bool CaseSensitive = false;
    bool DosCharset = false;
    bool NotContaining = false;
    bool AttributesOn = false;
    bool FindDuplicates = false;
    bool DupSameName = false;
    bool DupSameContents = false;
    bool DupSameSize = false;
    bool MustBeCompressed = false;
    bool MustNotBeCompressed = false;
    bool MustBeEncrypted = false;
    bool MustNotBeEncrypted = false;
    bool HexText = false;
    bool UnicodeText = false;
    bool Utf8Text = false;
    bool RelativeDirMask = false;
    bool RawMaskList = false;
    bool TextRegEx = false;
    BYTE RequiredAttr = 0;
    BYTE ExcludedAttr = 0;
    FsHandle KeptArchiveHandle = FsNoHandle;
    // The operation a long content test belongs to: its stop is polled between blocks.
    EngineRun* Run = nullptr;

    void SetMask(const std::string& text);
    void SetDateLimit(bool isFrom, const std::string& text);
    void SetNotOlderThan(const std::string& text, int unit);
    [[nodiscard]] bool LoadSearch(const std::string& name);
    // The same from the three values of a saved search (search-for, text, flags).
    [[nodiscard]] bool LoadSearchValues(const std::string& searchFor, const std::string& text,
                                        const std::string& flags);
    bool RefreshRelativeDate();
    // One entry against every criterion. dir is the file's folder, or the archive's path for a
    // member; archiveEntry is the member's listing record (nullptr: a file on disk); tempFileName
    // the private file a member is unpacked to for a text criterion.
    bool Matches(const char* dir, const char* name, DWORD dateTime, std::uint64_t size, BYTE attributes,
                 bool compressed, bool encrypted, const ArchiveSearchRecord* archiveEntry,
                 const char* tempFileName, bool& abort);
    bool Matches(const char* dir, const char* name, DWORD time, std::uint64_t size, BYTE attr, bool compressed,
                 bool encrypted, bool& abort) override
    {
        return Matches(dir, name, time, size, attr, compressed, encrypted, nullptr, nullptr, abort);
    }
    bool MatchesIn(int dirFd, const char* hostName, const char* name, DWORD time, std::uint64_t size, BYTE attr,
                   bool compressed, bool encrypted, bool& abort) override;
    bool MatchesDirectory(const char* dirName) override;
    // The name criterion alone, which a walk tests before it reads an entry's status.
    bool MatchesEntryName(const char* name) const;
    bool MatchesArchivePath(const char* innerPath);
    // The offset of the first hit, or -1; with NotContaining 0 when the text is absent and -1
    // when it is present. Only regular files are read: anything else never matches.
    std::int64_t FindTextInFile(const std::string& fileName, bool& abort);
    // The same for a file already open for reading.
    std::int64_t FindTextInHandle(FsHandle file, bool& abort);
};

// A saved search tested on the members of one archive, as an archive panel's ">" filter and the
// group selection in an archive panel test them: a text criterion unpacks each member to the
// private file "$SEARCH$.KD" in the archive temporary folder and looks into it (the member is in
// an archive the user opened, so it is searched whatever the search's own archive setting says);
// RAR and ACE members cannot be unpacked here, so their text criterion is dropped. The archive a
// member was unpacked from stays open between members and is closed when the test goes.
class TArchiveMemberTest {
public:
    TArchiveMemberTest(TMatchFile& criteria, std::string archivePath, std::int16_t archiveKind);
    ~TArchiveMemberTest();
    TArchiveMemberTest(const TArchiveMemberTest&) = delete;
    TArchiveMemberTest& operator=(const TArchiveMemberTest&) = delete;
    // One member of the listing (its Name the path inside the archive, ReadOrder its header
    // offset) against every criterion; name is the name the name criteria see.
    bool Matches(const tfileitem& member, const char* name, bool& abort);

private:
    TMatchFile& criteria_;
    std::string archive_;
    std::int16_t kind_;
    std::string tempFile_;
};

// ">name" loads that saved search, "<masks" takes the raw mask list; nullptr for anything else
// and for a saved search that does not exist.
std::unique_ptr<TMatchFile> CreateMatchFileFromText(const std::string& filter);
bool IsSearchableArchiveName(const std::string& path);
bool IsUserArchiveName(const std::string& path);

// The local time the age criteria count back from; tests set their own clock (nullptr restores
// the system's).
using MatchFileClock = DosDateTimeRec (*)();
void SetMatchFileClock(MatchFileClock clock);
