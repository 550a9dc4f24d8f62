/*
 * Builds the list of files to print from the active panel and hands it to the print dialog. The
 * selected entries come first, closed by a summary line; when subdirectories are wanted, a block
 * for each directory read follows, made of a header, its entries and its own summary. Headers,
 * summaries and separators are ordinary list items marked by a flag, and the later steps rely on
 * that flag to tell them from files. Filtering must come before the summary, and the summary
 * before the expansion, so that the totals and the order of the blocks come out right.
 */
#include "mainwin/printcmds.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/commands.h"
#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/selection.h"
#include "mainwin/dispatch.h"
#include "mainwin/syscmds.h"
#include "panels/inpcombo.h"
#include "platform/win16/keystate.h"
#include "viewer/printit.h"

namespace {

// On a real entry this marks a directory; on a text line it marks the header of a directory block,
// which is how DropEmptyBlocks finds where a block starts.
constexpr BYTE kDirectory = 0x10;
constexpr BYTE kTextLine = 0x40;  // ExtFlags of a print list's text lines

}  // namespace

namespace {

tfileitem* TextLine(const std::string& text, BYTE attr)
{
    return new tfileitem(text.c_str(), nullptr, 0, 0, 0, 0, attr, kTextLine, 0);
}

// Kilobytes are rounded down, so 1535 bytes count as 1 and a total under 1024 bytes shows as 0.
std::string SummaryText(std::int64_t bytes, std::int64_t files)
{
    char kilo[40] = "", count[40] = "";
    FormatThousands64(bytes / 1024, kilo);
    FormatThousands64(files, count);
    return std::string(kilo) + LangStr(1435) + count + " " + LangStr(1436);
}

bool IsTextLine(const tfileitem* item)
{
    return (item->ExtFlags & kTextLine) != 0;
}

// Takes over the item in either case: the list gets it, or it is deleted here when the insertion
// fails. Callers must not use or free it afterwards.
bool Insert(tfilecollection& list, int at, tfileitem* item)
{
    if (!list.CollectionAtInsert(at, item)) {
        delete item;
        return false;
    }
    return true;
}

// Lists one directory after position at: the separating line, the header, its entries, the
// summary. Gives the position after the block and the directories it added.
int ExpandOne(tfilecollection& list, int at, const std::string& dir, const std::string& mask,
              std::vector<std::string>& subdirectories)
{
    SearchRecord rec{};
    FsFindFirst((dir + "\\*.*").c_str(), 0x3F, rec);
    // A directory that cannot be read or gives no entry adds nothing, and the unchanged position
    // lets the caller go on with the next one.
    if (LastFileError != 0)
        return at;
    if (at > 0)
        Insert(list, at++, TextLine(" ", 0));
    Insert(list, at++, TextLine(dir, kDirectory));
    std::int64_t bytes = 0, files = 0;
    while (LastFileError == 0) {
        const std::string name = rec.Name;
        if (name != "." && name != "..") {
            // Subdirectories are listed and collected whatever the mask says; the mask decides
            // only about files, and only matching files enter the totals.
            if ((rec.Attr & kDirectory) != 0) {
                subdirectories.push_back(dir + "\\" + name);
                Insert(list, at++, new tfileitem(name.c_str(), nullptr, 0, 0, rec.Time, 0, rec.Attr, 0, 0));
            } else if (MatchMaskList(mask.c_str(), name.c_str())) {
                Insert(list, at++, new tfileitem(name.c_str(), nullptr, rec.SizeLow, rec.SizeHigh, rec.Time, 0,
                                                 rec.Attr, 0, 0));
                bytes += static_cast<std::int64_t>(rec.Size());
                ++files;
            }
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    // Written even when no file matched, because DropEmptyBlocks takes this text line as the end
    // of the block.
    Insert(list, at++, TextLine(SummaryText(bytes, files), 0));
    return at;
}

// Goes depth first: a directory's block is followed by those of its subdirectories before its next
// sibling, with the shared position moving along. Escape is looked at before each directory; the
// shared flag then ends the outer levels too, and the blocks already listed stay.
void ExpandLevel(tfilecollection& list, int& at, const std::vector<std::string>& dirs, int level, int levels,
                 const std::string& mask, bool& aborted)
{
    for (const std::string& dir : dirs) {
        if (aborted || (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) {
            aborted = true;
            return;
        }
        std::vector<std::string> below;
        at = ExpandOne(list, at, dir, mask, below);
        // Levels count from 1, so with levels at 1 only the chosen directories are listed, and
        // with 2 their direct subdirectories as well.
        if (level < levels)
            ExpandLevel(list, at, below, level + 1, levels, mask, aborted);
    }
}

// Drops the directory blocks that hold no file (their header, entries, summary and separating
// line); the blocks of their subdirectories stay when they hold files.
void DropEmptyBlocks(tfilecollection& list)
{
    for (int i = 0; i + 1 < list.Count(); ++i) {
        const tfileitem* item = list.At(i);
        if (!IsTextLine(item) || (item->Attr & kDirectory) == 0)
            continue;
        int end = i + 1;
        bool hasFile = false;
        for (; end < list.Count() && !IsTextLine(list.At(end)); ++end)
            hasFile = hasFile || (list.At(end)->Attr & kDirectory) == 0;
        // A block with no closing text line is left alone, since its end is not known.
        if (hasFile || end >= list.Count())
            continue;
        // Runs from the end down so that the positions still to be removed do not shift.
        for (int k = end; k >= i; --k)  // the summary, the block's entries and the header
            list.AtFree(k);
        // One separator goes with the block: the one above, or the one below when the block stood
        // first. With the separator at 5, the header at 6 and the summary at 7, all three go, i
        // becomes 5 and then 4, and the loop resumes at 5 with whatever moved up there.
        if (i > 0 && IsTextLine(list.At(i - 1)) && list.At(i - 1)->Name == " ")
            list.AtFree(--i);
        else if (i < list.Count() && IsTextLine(list.At(i)) && list.At(i)->Name == " ")
            list.AtFree(i);
        --i;
    }
}

}  // namespace

void AppendPrintSummary(tfilecollection& list)
{
    std::int64_t bytes = 0, files = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const tfileitem* item = list.At(i);
        if (IsTextLine(item) || (item->Attr & kDirectory) != 0)
            continue;
        // The high half is widened before the shift, so files of 4 GB and more count in full: a
        // high half of 1 and a low half of 0 give 4294967296 bytes.
        bytes += static_cast<std::int64_t>((std::uint64_t(item->SizeHigh) << 32) | item->SizeLow);
        ++files;
    }
    Insert(list, list.Count(), TextLine(SummaryText(bytes, files), 0));
}

void ExpandPrintList(const std::string& base, tfilecollection& list, int levels, const std::string& mask)
{
    if (list.Count() == 0 || levels <= 0)
        return;
    // The starting directories are gathered before the list grows, so entries added by the
    // expansion are not taken as starting points again. The parent entry is left out, as it would
    // lead up and out of the base directory.
    std::vector<std::string> dirs;
    for (int i = 0; i < list.Count(); ++i) {
        const tfileitem* item = list.At(i);
        if (!IsTextLine(item) && (item->Attr & kDirectory) != 0 && item->Name != "..")
            dirs.push_back(PathWithBackslash(base) + item->Name);
    }
    int at = list.Count();
    bool aborted = false;
    ExpandLevel(list, at, dirs, 1, levels, mask, aborted);
    while (list.Count() > 0 && list.At(0)->Name.empty())
        list.AtFree(0);
    // With "*.*" the blocks of empty directories stay in the print; a narrower mask drops those
    // without a matching file.
    if (mask != "*.*")
        DropEmptyBlocks(list);
}

namespace {

// The print list's question: the number of directory levels (-1 all) and the mask of the files.
// False when cancelled or the number is not one.
bool AskPrintLevels(HWND window, int& levels, std::string& mask)
{
    std::string levelsText = "-1";
    mask = "*.*";
    DWORD options = 0, flags = 0;
    // The texts are copied: LangStr keeps only its last two answers.
    const std::string caption = LangStr(1433), typeLabel = LangStr(1342), prompt = LangStr(1434);
    if (InpComboDialog(window, caption.c_str(), typeLabel.c_str(), prompt, levelsText, mask, 259, options, false,
                       flags, false, 0) != 1)
        return false;
    if (mask.empty())
        mask = "*.*";
    // Trailing blanks are cut because the number must reach the end of the text: "3  " is
    // accepted, "3a" is refused, and a text of blanks alone becomes empty and is refused too.
    const std::string digits = levelsText.substr(0, levelsText.find_last_not_of(' ') + 1);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || end == nullptr || *end != '\0')
        return false;
    // Only -1 itself means all levels, turned into 32000. Anything lower, such as -5, is raised to
    // -1 afterwards, which ExpandPrintList treats like 0 and expands nothing.
    levels = value == -1 ? 32000 : static_cast<int>(std::clamp<long>(value, -1, 32000));
    return true;
}

// Takes from a list the files that the mask does not match (directories stay).
void KeepMatchingFiles(tfilecollection& list, const std::string& mask)
{
    // Runs backwards so that removing an entry does not make the loop skip the next one.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const tfileitem* item = list.At(i);
        if ((item->Attr & kDirectory) == 0 && !MatchMaskList(mask.c_str(), item->Name.c_str()))
            list.AtFree(i);
    }
}

}  // namespace

void PrintFileListCommand(HWND window, bool withSubdirectories)
{
    const std::string path = GetPanelPath(ActivePanel);
    TPanelState& state = PanelState[ActivePanel];
    // A tree or a list marked 2 is printed as it stands in the panel, with no question, filter or
    // summary.
    if (ShowsTree(ActivePanel) || state.ResultListMark == 2) {
        if (tfilecollection* list = PanelFileList(ActivePanel))
            ShowPrintDirDialog(window, *list, path, state.ViewMode);
        return;
    }
    // The expansion reads directories through the file system, so archive and remote panels get
    // the plain list even when subdirectories were asked for.
    const bool expand = withSubdirectories && !IsArchivePanel(ActivePanel) && !PanelIsRemote(ActivePanel);
    int levels = 0;
    std::string mask = "*.*";
    if (expand && !AskPrintLevels(window, levels, mask))
        return;
    std::unique_ptr<tfilecollection> list = CollectSelectedFiles(window, ActivePanel, 0, -1, false);
    if (!list)
        return;
    // The mask is applied before the summary, so the totals count only the files that will be
    // printed; the directory blocks are then added below that summary.
    if (expand)
        KeepMatchingFiles(*list, mask);
    AppendPrintSummary(*list);
    if (expand)
        ExpandPrintList(path, *list, levels, mask);
    ShowPrintDirDialog(window, *list, path, state.ViewMode);
}

// ---- the rows ----

namespace {

void RunPrintListCommand(TKORVANE&, WORD command, LONG)
{
    PrintFileListCommand(MainFormHandle(), command == CmPrintFileListWithSubdirs);
}

}  // namespace

void InstallPrintListCommands()
{
    RegisterCommandRows({
        {CmPrintFileList, CmPrintFileListWithSubdirs, &RunPrintListCommand},
    });
}
