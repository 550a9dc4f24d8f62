// Names between the host and the program: the private-use mapping of characters a Windows name
// cannot hold, comparison without case, and the deterministic 8.3 aliases.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvhost {

// A Linux name may hold characters no Windows name can (\ : * ? " < > | and control
// characters); each is shown to the program as the private-use character U+F000 + its code. A
// byte that is not part of valid UTF-8 is shown the same way (U+F080 and up). A host name that
// holds one of these private-use characters itself (or U+F000) shows it behind the escape U+F000,
// so the mapping stays one to one: every host name has its own Windows name, and HostNameOf gives
// the host name back.
std::string WindowsNameOf(std::string_view hostName);
std::string HostNameOf(std::string_view windowsName);
// Whether WindowsNameOf would change the name (false for the usual plain names, cheaply).
bool WindowsNameDiffers(std::string_view hostName);

// The upper-case form used to compare names without case.
std::string FoldCase(std::string_view name);
bool SameNameNoCase(std::string_view a, std::string_view b);

// A valid 8.3 name in upper case (at most 8 characters, a dot and at most 3 more, DOS's
// character set). "." and ".." count as valid.
bool IsUpper83Name(std::string_view name);

// An 8.3 alias packed into one number (8 name and 3 extension places over DOS's character set),
// so that a folder's table of aliases needs no text per name. kNoAlias: the name is its own 8.3
// name; kAliasFailed: no alias was left for it.
using AliasCode = std::uint64_t;
constexpr AliasCode kNoAlias = 0;
constexpr AliasCode kAliasFailed = ~AliasCode(0);
// The alias as text into out (at most 12 characters and the terminator); "" for kNoAlias and
// kAliasFailed.
void AliasText(AliasCode code, char (&out)[13]);
std::string AliasText(AliasCode code);

// The room the alias maker has. Only tests make it smaller, to reach its ends quickly.
struct AliasLimits {
    int hashDigits = 5;     // hexadecimal digits of the hashed form
    int hashTries = 16;     // hashed forms tried per name before the numeric tails
    int maxTailDigits = 7;  // the longest numeric tail
};

// The 8.3 aliases of the names of one folder, in the same order: kNoAlias where the name is a
// valid upper-case 8.3 name itself. A name that is a valid 8.3 name in another case gets its
// upper-case form when no other name of the folder claims it (the first by byte order wins);
// every other name gets its first characters, "~" and a hash of the whole name, and when the
// hashed forms it may take are all used up, a numeric tail that grows longer as DOS's does
// (FI~1.DOC ... FI~99999.DOC, F~100000.DOC ..., ~1000000.DOC ...). The result depends only on the
// set of names, so it is the same in every listing and every run, and no two names of the folder
// share an alias. A name for which no alias is left gets kAliasFailed; `failed` counts them.
struct AliasTable {
    std::vector<AliasCode> codes;
    size_t failed = 0;
};
AliasTable MakeFolderAliases(const std::vector<std::string_view>& windowsNames,
                             const AliasLimits& limits = {});

// Windows' wildcard match of a find pattern against a name: "*" any run, "?" one character (or
// none at the end of the name part), "*.*" matches names without a dot too; case ignored.
bool MatchFindPattern(std::string_view pattern, std::string_view name);

// A find pattern folded once, for matching the many names of a walk: Matches answers as
// MatchFindPattern with the pattern would, folding only the name.
class FoldedFindPattern {
public:
    explicit FoldedFindPattern(std::string_view pattern);
    bool Matches(std::string_view name) const;
    // False when no 8.3 alias a folder may give this name can match: the pattern ends in a
    // literal extension that the alias's extension, made from the name alone, cannot be. A walk
    // then needs no alias table for a name its long form does not match.
    bool AliasMayMatch(std::string_view name) const;

private:
    bool EndMayMatch(std::string_view name) const;

    std::string folded_;
    std::string tail_;                // what follows the last wildcard and the last ".", folded
    bool everyName_ = false;
    bool literalExtension_ = false;   // the pattern ends in "." and characters without wildcards
    std::string extension_;           // those characters, folded
};

}  // namespace kvhost
