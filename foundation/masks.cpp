/*
 * Matches file and directory names against mask lists and builds rename targets from a mask. A
 * list is split at its first "|", each half is cut into tokens, and the tokens of the wanted kind
 * are tried in turn by a backtracking matcher. File and directory queries share that path and
 * differ only in which tokens they look at. Matching and renaming step through characters rather
 * than bytes, so "?" covers a whole character on a DBCS system. The character lists are views into
 * the text they were made from, so that text must outlive them and stay unchanged.
 */
#include "foundation/masks.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/general.h"
#include "platform/win16/codepage.h"

// ---- constants and state ----

bool Small83Names = false;

namespace {

constexpr std::size_t NameLimit = 259;
constexpr std::size_t MaskListLimit = 511;

// ---- file-local helpers ----

// A text split into its characters (whole UTF-8 sequences on a DBCS system, else bytes).
std::vector<std::string_view> Characters(std::string_view text)
{
    std::vector<std::string_view> out;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* next = DbcsEnabled ? AnsiNext(p) : p + 1;
        // A step that does not advance or would pass the end, as on a truncated sequence, becomes
        // one byte, so the loop ends and no view reaches beyond the text.
        if (next <= p || next > end)
            next = p + 1;
        out.emplace_back(p, static_cast<std::size_t>(next - p));
        p = next;
    }
    return out;
}

std::string UpperCopy(LPCSTR text, std::size_t limit)
{
    std::string s = kvwin::CutUtf8(text, limit);
    AnsiUpperBuff(s.data(), static_cast<UINT>(s.size()));
    return s;
}

bool RestIs(const std::vector<std::string_view>& mask, std::size_t from, std::string_view rest)
{
    std::string joined;
    for (std::size_t i = from; i < mask.size(); ++i)
        joined += mask[i];
    return joined == rest;
}

// The list's two parts: before the first "|", and after it with the blanks right after it skipped.
struct MaskListParts {
    std::string include;
    std::string exclude;
    bool hasExclude = false;
};

// The cap is applied before the search, so a bar beyond 511 bytes is not seen. Only the first bar
// divides: "*.c|a* b*" gives "*.c" and "a* b*", and a second bar stays in the exclude part as an
// ordinary character.
MaskListParts SplitMaskList(LPCSTR list)
{
    MaskListParts parts;
    const std::string copy(list, strnlen(list, MaskListLimit));
    const std::size_t bar = copy.find('|');
    parts.include = copy.substr(0, bar);
    if (bar != std::string::npos) {
        parts.hasExclude = true;
        const std::size_t start = copy.find_first_not_of(' ', bar + 1);
        parts.exclude = start == std::string::npos ? std::string() : copy.substr(start);
    }
    return parts;
}

enum class MaskKind { File, Directory };

// Calls test on every non-empty mask of the given kind in part until it answers true. Directory
// masks are handed over without their trailing "\". found tells whether any mask of the kind
// was there; the answer tells whether test said true.
template <typename Test>
bool AnyMask(std::string part, MaskKind kind, bool& found, Test&& test)
{
    // part is a private copy because the tokenizer writes terminators into it; test receives a
    // pointer into that copy, valid only during the call.
    found = false;
    LPSTR position = nullptr;
    for (LPSTR mask = NextMaskToken(part.data(), position); mask;
         mask = NextMaskToken(nullptr, position)) {
        if (*mask == '\0')
            continue;
        LPSTR dirMark = IsDirMask(mask);
        if ((dirMark != nullptr) != (kind == MaskKind::Directory))
            continue;
        if (dirMark) {
            if (dirMark[1] == '"') {
                dirMark[0] = '"';
                dirMark[1] = '\0';
            } else {
                dirMark[0] = '\0';
            }
        }
        found = true;
        if (test(mask))
            return true;
    }
    return false;
}

bool MatchList(LPCSTR list, LPCSTR name, MaskKind kind)
{
    const MaskListParts parts = SplitMaskList(list);
    auto matches = [name](LPCSTR mask) { return MatchWildcard(mask, name); };
    bool found = false;
    // The call must come before the look at found, which it sets. Without a mask of this kind the
    // include part takes every name, so "|*.bak" means all but "*.bak", and a list of directory
    // masks alone lets every file name through.
    const bool included = AnyMask(parts.include, kind, found, matches) || !found;
    if (!included || !parts.hasExclude)
        return included;
    return !AnyMask(parts.exclude, kind, found, matches);
}

// One part of the DOS rename rule: the mask's part walked with a cursor in the source's part.
std::string ApplyMaskPart(const std::vector<std::string_view>& mask,
                          const std::vector<std::string_view>& source)
{
    std::string out;
    std::size_t cursor = 0;
    // Each mask character also uses up one source character, even when a literal replaces it:
    // "a?c*" on "wxyz" gives "a", "x", "c", then the rest "z". Past the end of the source "?" adds
    // nothing, and whatever follows a "*" is ignored.
    for (const std::string_view m : mask) {
        if (m == "*") {
            for (std::size_t i = cursor; i < source.size(); ++i)
                out += source[i];
            break;
        }
        if (m == "?") {
            if (cursor < source.size())
                out += source[cursor];
        } else {
            out += m;
        }
        if (cursor < source.size())
            ++cursor;
    }
    return out;
}

// An all-capitals 8.3 name: at most 8 characters before its first dot, at most 3 after it.
bool IsCapitalShortName(LPCSTR name)
{
    // Digits and signs have no case and pass; a name longer than the limit differs from its cut
    // copy and fails here.
    if (UpperCopy(name, NameLimit) != name)
        return false;
    const std::string_view n(name);
    const std::size_t dot = n.find('.');
    const std::size_t base = Characters(n.substr(0, dot)).size();
    const std::size_t ext = dot == std::string_view::npos ? 0 : Characters(n.substr(dot + 1)).size();
    return base <= 8 && ext <= 3;
}

} // namespace

// ---- single masks ----

bool MatchWildcard(LPCSTR maskText, LPCSTR nameText)
{
    const std::string maskCopy = UpperCopy(maskText, NameLimit);
    const std::string nameCopy = UpperCopy(nameText, NameLimit);
    const auto mask = Characters(maskCopy);
    const auto name = Characters(nameCopy);
    // m and n are the positions in mask and name; restart is where the text taken up after the
    // latest "*" was last tried. Only that "*" is ever widened. For "*b" on "abb" the tries start
    // at 0, 1 and 2, and the last one reaches both ends together.
    std::size_t m = 0, n = 0, restart = 0;
    for (;;) {
        if (m == mask.size() && n == name.size())
            return true;
        if (m < mask.size() && mask[m] == "*") {
            restart = n;
            if (++m == mask.size())
                return true; // a trailing "*" takes the rest of the name
            continue;
        }
        if (m < mask.size() && n < name.size() && (mask[m] == "?" || mask[m] == name[n])) {
            ++m;
            ++n;
            continue;
        }
        // The name is used up but ".*" is left over, so "readme.*" takes "readme".
        if (n == name.size() && RestIs(mask, m, ".*"))
            return true;
        // With "*." the name "readme" passes, as "*" and the name both have no dot; "a.txt" fails
        // with one dot against none.
        if (n == name.size() && RestIs(mask, m, ".")) {
            const std::string withoutDot(maskCopy, 0, maskCopy.size() - 1);
            return CountDots(withoutDot.c_str()) == CountDots(nameCopy.c_str());
        }
        // Retry the text after the latest "*" one character further on.
        std::size_t k = m < mask.size() ? m + 1 : mask.size();
        // Finds the position just after the latest "*" at or before the mismatch. Without one, k
        // drops to 0 and the mismatch is final.
        while (k > 0 && mask[k - 1] != "*")
            --k;
        if (k == 0)
            return false;
        m = k;
        n = ++restart;
        // restart grows on each retry, so this bound ends the loop once the "*" has swallowed the
        // whole name.
        if (restart > name.size())
            return false;
    }
}

// position carries the state between calls and points into the caller's text, which must stay in
// place until the list is done. Two separators in a row yield an empty mask, not the end, so
// callers have to skip empty ones.
LPSTR NextMaskToken(LPSTR text, LPSTR& position)
{
    if (text)
        position = text;
    if (!position)
        return nullptr;
    LPSTR start = position;
    LPSTR quote = std::strchr(start, '"');
    LPSTR blank = std::strchr(start, ' ');
    LPSTR semicolon = std::strchr(start, ';');
    LPSTR separator = !blank ? semicolon : !semicolon ? blank : std::min(blank, semicolon);
    // The quoted form applies only when the quote comes before the next separator; otherwise the
    // plain mask in front of it is returned first.
    if (!quote || (separator && separator < quote)) {
        if (separator) {
            *separator = '\0';
            position = separator + 1;
        } else {
            position = nullptr;
        }
        return start;
    }
    // A quoted mask; text glued before the opening quote is dropped.
    LPSTR mask = quote + 1;
    LPSTR close = std::strchr(mask, '"');
    // An unclosed quote takes the whole rest of the list, separators included.
    if (!close) {
        position = nullptr;
        return mask;
    }
    *close = '\0';
    position = close + 1;
    // Blanks after the closing quote are skipped, but a ";" is not, so it produces one empty mask
    // on the next call.
    while (*position == ' ')
        ++position;
    return mask;
}

// The result points into mask itself, so a caller with a writable text can cut the mark off
// through it.
LPSTR IsDirMask(LPCSTR mask)
{
    const std::size_t n = std::strlen(mask);
    if (n >= 1 && mask[n - 1] == '\\')
        return const_cast<LPSTR>(mask + n - 1);
    if (n >= 2 && mask[n - 1] == '"' && mask[n - 2] == '\\')
        return const_cast<LPSTR>(mask + n - 2);
    return nullptr;
}

int CountDots(LPCSTR text)
{
    int dots = 0;
    for (const std::string_view c : Characters(text))
        dots += c == ".";
    return dots;
}

// ---- mask lists ----

bool MatchMaskList(LPCSTR maskList, LPCSTR fileName)
{
    return MatchList(maskList, fileName, MaskKind::File);
}

bool MatchDirMaskList(LPCSTR maskList, LPCSTR dirName)
{
    return MatchList(maskList, dirName, MaskKind::Directory);
}

// For "src\lib\a.c" both "src" and "lib" must pass, so an include mask "src\" alone refuses this
// path at "lib". A path without "\" always passes.
bool MatchPathDirMasks(LPCSTR maskList, LPCSTR relativePath)
{
    const std::string_view path(relativePath);
    std::size_t start = 0;
    for (std::size_t end = path.find('\\'); end != std::string_view::npos;
         start = end + 1, end = path.find('\\', start)) {
        const std::string dir(path.substr(start, end - start));
        if (!MatchDirMaskList(maskList, dir.c_str()))
            return false;
    }
    return true;
}

// ---- the DOS rename rule ----

void FsApplyNameMask(LPSTR mask, LPCSTR sourceName)
{
    const std::string maskText = kvwin::CutUtf8(mask, NameLimit);
    std::string source = kvwin::CutUtf8(sourceName, NameLimit);
    const bool wild = maskText.find_first_of("*?") != std::string::npos;
    // Runs before the name is split, so only letters taken from the source change case: README.TXT
    // with "*.bak" becomes "Readme.bak". The mask "*.*" is left out and keeps the name exactly as
    // it is.
    if (Small83Names && maskText != "*.*" && wild && !source.empty() &&
        IsCapitalShortName(source.c_str())) {
        const std::size_t first = Characters(source).front().size();
        AnsiLowerBuff(source.data() + first, static_cast<UINT>(source.size() - first));
    }
    // The source splits at its last dot but the mask at its first, so "a.tar.gz" with "*.bak"
    // gives "a.tar.bak".
    const std::size_t sourceDot = source.rfind('.');
    const std::string sourceName_ = source.substr(0, sourceDot);
    const std::string sourceExt = sourceDot == std::string::npos ? "" : source.substr(sourceDot + 1);
    const std::size_t maskDot = maskText.find('.');
    const std::string maskName = maskText.substr(0, maskDot);
    const std::string maskExt = maskDot == std::string::npos ? "" : maskText.substr(maskDot + 1);

    std::string target = ApplyMaskPart(Characters(maskName), Characters(sourceName_)) + "." +
                         ApplyMaskPart(Characters(maskExt), Characters(sourceExt));
    // The dot is always added above, so target is never empty here. An empty extension loses it
    // again: "new" on "a.txt" gives "new".
    if (target.back() == '.')
        target.pop_back();
    target = kvwin::CutUtf8(target, NameLimit);  // never half a character
    std::memcpy(mask, target.c_str(), target.size() + 1);
}
