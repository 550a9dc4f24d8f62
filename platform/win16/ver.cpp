#include "platform/win16/ver.h"

#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <map>
#include <strings.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/hostfile.h"
#include "platform/host/hostpath.h"
#include "platform/host/utf8text.h"

extern char** environ;

namespace {

constexpr DWORD kFixedSignature = 0xFEEF04BDu;
constexpr size_t kMaxFile = size_t(256) << 20;  // larger program files are not looked into

struct Bytes {
    std::vector<unsigned char> data;
    bool Has(size_t offset, size_t count) const
    {
        return offset <= data.size() && count <= data.size() - offset;
    }
    WORD W(size_t o) const { return static_cast<WORD>(data[o] | (data[o + 1] << 8)); }
    DWORD D(size_t o) const { return DWORD(W(o)) | (DWORD(W(o + 2)) << 16); }
};

std::optional<Bytes> ReadWhole(LPCSTR fileName)
{
    const auto host = kvhost::HostPathOf(fileName);
    Bytes b;
    if (!host || !kvhost::ReadRegularFile(*host, kMaxFile, b.data) || b.data.empty())
        return std::nullopt;
    return b;
}

struct Span {
    size_t offset = 0, size = 0;
};

// The version resource of a 16-bit program: the resource table of the NE header, type 0x8010.
std::optional<Span> FindNe(const Bytes& b, size_t ne)
{
    if (!b.Has(ne, 0x40))
        return std::nullopt;
    const size_t table = ne + b.W(ne + 0x24);
    if (!b.Has(table, 2))
        return std::nullopt;
    const unsigned shift = b.W(table);
    if (shift > 16)
        return std::nullopt;
    size_t p = table + 2;
    while (b.Has(p, 8)) {
        const WORD type = b.W(p);
        if (type == 0)
            break;
        const WORD count = b.W(p + 2);
        p += 8;
        if (type == 0x8010 && count > 0 && b.Has(p, 12)) {
            const size_t offset = size_t(b.W(p)) << shift;
            const size_t length = size_t(b.W(p + 2)) << shift;
            if (!b.Has(offset, length))
                return std::nullopt;
            return Span{offset, length};
        }
        p += size_t(count) * 12;
    }
    return std::nullopt;
}

// The version resource of a 32-bit program: the resource directory (data directory 2), type 16,
// its first name and first language.
std::optional<Span> FindPe(const Bytes& b, size_t pe)
{
    if (!b.Has(pe, 24))
        return std::nullopt;
    const WORD sections = b.W(pe + 6);
    const WORD optionalSize = b.W(pe + 20);
    const size_t opt = pe + 24;
    if (!b.Has(opt, optionalSize) || optionalSize < 2)
        return std::nullopt;
    const WORD magic = b.W(opt);
    const size_t dirs = opt + (magic == 0x20b ? 112 : 96);
    if (dirs + 3 * 8 > opt + optionalSize)
        return std::nullopt;
    const DWORD resourceRva = b.D(dirs + 2 * 8);
    const size_t sectionTable = opt + optionalSize;
    auto fileOffset = [&](DWORD rva) -> std::optional<size_t> {
        for (WORD i = 0; i < sections; ++i) {
            const size_t s = sectionTable + size_t(i) * 40;
            if (!b.Has(s, 40))
                return std::nullopt;
            const DWORD va = b.D(s + 12), rawSize = b.D(s + 16), raw = b.D(s + 20);
            const DWORD span = std::max(b.D(s + 8), rawSize);
            if (rva >= va && rva - va < span && rva - va < rawSize)
                return size_t(raw) + (rva - va);
        }
        return std::nullopt;
    };
    const auto root = fileOffset(resourceRva);
    if (!root || resourceRva == 0)
        return std::nullopt;
    // Three levels: type, name, language; the first entry whose id matches at level one, then
    // the first entry of each deeper level.
    size_t dir = *root;
    for (int level = 0; level < 3; ++level) {
        if (!b.Has(dir, 16))
            return std::nullopt;
        const size_t count = size_t(b.W(dir + 12)) + b.W(dir + 14);
        std::optional<DWORD> next;
        for (size_t i = 0; i < count && i < 4096; ++i) {
            const size_t e = dir + 16 + i * 8;
            if (!b.Has(e, 8))
                return std::nullopt;
            if (level == 0 && b.D(e) != 16)
                continue;
            next = b.D(e + 4);
            break;
        }
        if (!next)
            return std::nullopt;
        const bool subdirectory = (*next & 0x80000000u) != 0;
        if ((level < 2) != subdirectory)
            return std::nullopt;
        dir = *root + (*next & 0x7FFFFFFFu);
    }
    if (!b.Has(dir, 16))
        return std::nullopt;
    const auto data = fileOffset(b.D(dir));
    const size_t size = b.D(dir + 4);
    if (!data || !b.Has(*data, size))
        return std::nullopt;
    return Span{*data, size};
}

std::optional<Span> FindVersion(const Bytes& b)
{
    if (!b.Has(0, 0x40) || b.W(0) != 0x5A4D)
        return std::nullopt;
    const size_t header = b.D(0x3C);
    if (!b.Has(header, 4))
        return std::nullopt;
    if (b.data[header] == 'P' && b.data[header + 1] == 'E' && b.W(header + 2) == 0)
        return FindPe(b, header);
    if (b.data[header] == 'N' && b.data[header + 1] == 'E')
        return FindNe(b, header);
    return std::nullopt;
}


// ---- Linux programs: the package that installed them ----
//
// An ELF program has no version resource; the package manager knows which package installed it
// and that package's version, maintainer and summary. Those make a version block in the 16-bit
// layout with one US-English string table, so the version dialog shows them as it would show a
// program's own. A file of no package has no version.

constexpr size_t kMaxToolOutput = 64 * 1024;

// Runs a program (argv, no shell) and gives its standard output; nothing when it fails.
std::optional<std::string> ToolOutput(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while (started == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0 && out.size() < kMaxToolOutput)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

struct PackageFacts {
    std::string package, version, maintainer, summary;
};

// dpkg -S takes its argument as a pattern: a path with pattern characters is not asked about.
std::optional<std::string> PackageOfPath(const std::string& hostPath)
{
    if (hostPath.empty() || hostPath[0] != '/' || hostPath.find_first_of("*?[]\\\n") != std::string::npos)
        return std::nullopt;
    const auto out = ToolOutput({"/usr/bin/dpkg", "-S", hostPath});
    if (!out)
        return std::nullopt;
    // "package[:arch][, other]: /path" on the first line naming the path.
    size_t start = 0;
    while (start < out->size()) {
        const size_t end = std::min(out->find('\n', start), out->size());
        const std::string line = out->substr(start, end - start);
        start = end + 1;
        const size_t colon = line.rfind(": ");
        if (colon == std::string::npos || line.substr(colon + 2) != hostPath ||
            line.rfind("diversion", 0) == 0)
            continue;
        std::string package = line.substr(0, std::min(colon, line.find(", ")));
        return package;
    }
    return std::nullopt;
}

std::optional<PackageFacts> PackageFactsOf(const std::string& hostPath)
{
    std::optional<std::string> package = PackageOfPath(hostPath);
    if (!package) {
        char resolved[4096];
        if (realpath(hostPath.c_str(), resolved) == nullptr || hostPath == resolved)
            return std::nullopt;
        package = PackageOfPath(resolved);
    }
    if (!package || package->empty() || (*package)[0] == '-')
        return std::nullopt;
    const auto out = ToolOutput({"/usr/bin/dpkg-query", "-W", "-f",
                                 "${Package}\n${Version}\n${Maintainer}\n${binary:Summary}\n", *package});
    if (!out)
        return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out->size() && lines.size() < 4) {
        const size_t end = std::min(out->find('\n', start), out->size());
        lines.push_back(out->substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 4 || lines[1].empty())
        return std::nullopt;
    return PackageFacts{lines[0], lines[1], lines[2], lines[3]};
}

// One node of a 16-bit version block: length, value length, the key, then the value and the
// children, each at a four-byte boundary.
void Align4(std::string& b)
{
    while (b.size() % 4 != 0)
        b += '\0';
}
std::string Node16(const std::string& key, const std::string& value, const std::string& children)
{
    std::string b(4, '\0');
    b += key;
    b += '\0';
    Align4(b);
    b += value;
    Align4(b);
    b += children;
    const size_t length = b.size();
    b[0] = static_cast<char>(length & 0xFF);
    b[1] = static_cast<char>((length >> 8) & 0xFF);
    b[2] = static_cast<char>(value.size() & 0xFF);
    b[3] = static_cast<char>((value.size() >> 8) & 0xFF);
    return b;
}
std::string StringNode16(const std::string& key, std::string value)
{
    value = value.substr(0, 1000);
    value += '\0';
    return Node16(key, value, "");
}

std::string PackageVersionBlock(const PackageFacts& f)
{
    std::string strings = StringNode16("CompanyName", f.maintainer) +
                          StringNode16("FileDescription", f.summary) +
                          StringNode16("FileVersion", f.version) + StringNode16("ProductName", f.package) +
                          StringNode16("ProductVersion", f.version);
    const std::string table = Node16("040904E4", "", strings);
    const std::string stringInfo = Node16("StringFileInfo", "", table);
    const std::string translation = Node16("Translation", std::string("\x09\x04\xE4\x04", 4), "");
    const std::string varInfo = Node16("VarFileInfo", "", translation);
    return Node16("VS_VERSION_INFO", "", stringInfo + varInfo);
}

bool IsElf(const Bytes& b)
{
    return b.Has(0, 4) && b.data[0] == 0x7F && b.data[1] == 'E' && b.data[2] == 'L' && b.data[3] == 'F';
}

// The version block of a file: its own resource, or for a Linux program its package's facts.
std::optional<std::string> VersionBlockOf(LPCSTR fileName)
{
    const auto bytes = ReadWhole(fileName);
    if (!bytes)
        return std::nullopt;
    if (const auto span = FindVersion(*bytes))
        return std::string(reinterpret_cast<const char*>(bytes->data.data()) + span->offset, span->size);
    if (!IsElf(*bytes))
        return std::nullopt;
    const auto host = kvhost::HostPathOf(fileName);
    const auto facts = host ? PackageFactsOf(*host) : std::nullopt;
    if (!facts)
        return std::nullopt;
    return PackageVersionBlock(*facts);
}

// ---- walking a version block ----
//
// 16-bit blocks: length, value length, the key in ANSI. 32-bit blocks add a type word (1: the
// value is text, its length counted in characters) and the key in UTF-16. In both the value and
// the children start at four-byte boundaries. Every length is checked against its parent's end.

struct Node {
    size_t start = 0, end = 0;       // the node within the block
    size_t value = 0, valueBytes = 0;
    size_t children = 0;
    bool text = false;
    std::string key;
};

std::optional<Node> ReadNode(const unsigned char* p, size_t at, size_t limit, bool wide)
{
    const size_t header = wide ? 6 : 4;
    if (at + header > limit)
        return std::nullopt;
    Node n;
    const size_t length = p[at] | (p[at + 1] << 8);
    const size_t valueLength = p[at + 2] | (p[at + 3] << 8);
    if (length < header || length > limit - at)
        return std::nullopt;
    n.start = at;
    n.end = at + length;
    n.text = wide && (p[at + 4] | (p[at + 5] << 8)) == 1;
    size_t k = at + header;
    if (wide) {
        std::u16string key;
        while (k + 2 <= n.end && (p[k] | (p[k + 1] << 8)) != 0) {
            key += static_cast<char16_t>(p[k] | (p[k + 1] << 8));
            k += 2;
        }
        if (k + 2 > n.end)
            return std::nullopt;
        k += 2;
        for (char16_t c : key)
            n.key += c < 0x80 ? static_cast<char>(c) : '?';
    } else {
        while (k < n.end && p[k] != 0)
            n.key += static_cast<char>(p[k++]);
        if (k >= n.end)
            return std::nullopt;
        ++k;
    }
    k = (k + 3) & ~size_t(3);
    n.value = std::min(k, n.end);
    n.valueBytes = n.text ? valueLength * 2 : valueLength;
    if (n.valueBytes > n.end - n.value)
        n.valueBytes = n.end - n.value;
    n.children = std::min((n.value + n.valueBytes + 3) & ~size_t(3), n.end);
    return n;
}

// UTF-16 to UTF-8, the ANSI code page here; a lone surrogate becomes U+FFFD.
std::string Utf8Of(const std::u16string& w)
{
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        kvhost::AppendUtf8(out, c);
    }
    return out;
}

// Texts of 32-bit blocks handed out in the ANSI code page; kept for the life of the process, at
// most one per place of a block.
std::map<std::pair<const void*, size_t>, std::string>& ConvertedTexts()
{
    static std::map<std::pair<const void*, size_t>, std::string> texts;
    return texts;
}
std::mutex g_convertedLock;

BOOL QueryValue(const unsigned char* p, const std::string& subBlock, void** buffer, UINT* length)
{
    const size_t total = p[0] | (p[1] << 8);
    const bool wide = !(total >= 6 && p[4] == 'V' && p[5] == 'S');
    auto node = ReadNode(p, 0, total, wide);
    size_t at = 1;  // after the leading "\"
    while (node && at < subBlock.size()) {
        const size_t next = std::min(subBlock.find('\\', at), subBlock.size());
        const std::string want = subBlock.substr(at, next - at);
        at = next + 1;
        if (want.empty())
            continue;
        std::optional<Node> found;
        for (size_t c = node->children; c < node->end;) {
            const auto child = ReadNode(p, c, node->end, wide);
            if (!child)
                break;
            if (strcasecmp(child->key.c_str(), want.c_str()) == 0) {
                found = child;
                break;
            }
            c = (child->end + 3) & ~size_t(3);
        }
        node = found;
    }
    if (!node || node->valueBytes == 0)
        return FALSE;
    if (!node->text) {
        *buffer = const_cast<unsigned char*>(p + node->value);
        *length = static_cast<UINT>(node->valueBytes);
        return TRUE;
    }
    std::u16string wideText;
    for (size_t i = node->value; i + 1 < node->value + node->valueBytes; i += 2) {
        const char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (c == 0)
            break;
        wideText += c;
    }
    std::lock_guard<std::mutex> lock(g_convertedLock);
    std::string& text = ConvertedTexts()[{p, node->value}];
    text = Utf8Of(wideText);
    *buffer = text.data();
    *length = static_cast<UINT>(text.size() + 1);
    return TRUE;
}

}  // namespace

namespace kvwin {
bool FindVersionResource(const unsigned char* data, size_t size, size_t& offset, size_t& length)
{
    Bytes b;
    b.data.assign(data, data + size);
    const auto span = FindVersion(b);
    if (!span)
        return false;
    offset = span->offset;
    length = span->size;
    return true;
}
}  // namespace kvwin

DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle)
{
    if (handle != nullptr)
        *handle = 0;
    const auto block = VersionBlockOf(fileName);
    return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD, DWORD size, void* data)
{
    if (data == nullptr)
        return FALSE;
    const auto block = VersionBlockOf(fileName);
    if (!block)
        return FALSE;
    std::memset(data, 0, size);
    const size_t copied = std::min<size_t>(size, block->size());
    std::memcpy(data, block->data(), copied);
    // VerQueryValue walks the block by its own length word: one that claims more than was copied
    // is cut to the copy, so no walk leaves the caller's buffer.
    auto* p = static_cast<unsigned char*>(data);
    if (copied >= 2 && size_t(p[0] | (p[1] << 8)) > copied) {
        p[0] = static_cast<unsigned char>(copied & 0xFF);
        p[1] = static_cast<unsigned char>((copied >> 8) & 0xFF);
    }
    return TRUE;
}

BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* length)
{
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr)
        return FALSE;
    if (std::strcmp(subBlock, "\\") != 0)
        return subBlock[0] == '\\' && QueryValue(static_cast<const unsigned char*>(block), subBlock, buffer, length);
    const auto* p = static_cast<const unsigned char*>(block);
    const size_t total = p[0] | (p[1] << 8);
    // 16-bit blocks: length, value length, key in ANSI; 32-bit ones add a type word and the key in
    // UTF-16. The value (the fixed information) starts at the next four-byte boundary.
    const size_t valueLength = p[2] | (p[3] << 8);
    size_t start;
    if (total >= 6 && p[4] == 'V' && p[5] == 'S') {
        start = 4 + std::strlen("VS_VERSION_INFO") + 1;
    } else {
        start = 6 + 2 * (std::strlen("VS_VERSION_INFO") + 1);
    }
    start = (start + 3) & ~size_t(3);
    if (valueLength < sizeof(VS_FIXEDFILEINFO) || start + sizeof(VS_FIXEDFILEINFO) > total)
        return FALSE;
    DWORD signature;
    std::memcpy(&signature, p + start, 4);
    if (signature != kFixedSignature)
        return FALSE;
    *buffer = const_cast<unsigned char*>(p + start);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
