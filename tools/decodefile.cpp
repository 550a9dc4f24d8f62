/*
 * Finds encoded files in text and writes them out, reading MIME bodies, UUE, XXE, yEnc and BinHex.
 * Go cuts the input into lines and Line passes each to the handler of the current state; a handler
 * decodes into outBuffer and moves the state on. Outputs are created at the first body line, so
 * the name and encoding must be known by then, and CloseOutput decides whether one is kept as
 * whole or as partial. When an input ends inside a body that may continue, Go opens the next
 * numbered file with state and output left as they are. Execute supplies the reading callbacks;
 * several flags shared by the handlers decide the final result.
 */
#include "tools/decodefile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/checksum.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/sourceclash.h"
#include "foundation/unpacktarget.h"
#include "platform/win16/codepage.h"
#include "tools/combinefile.h"
#include "tools/encodefile.h"
#include "tools/toolpaths.h"

// ---- alphabets and small parsers ----

namespace {

constexpr std::size_t BlockSize = 1024;
constexpr std::size_t LongestLine = 1023;
constexpr std::size_t LongestBoundary = 127;
constexpr std::size_t LongestId = 79;
// Bounds the search for a free output name; renames by the user are not counted.
constexpr int NameAttempts = 100;
constexpr char BinHexAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
// Stands for "no boundary declared". A body ends at a line that starts with the boundary, and an
// empty string would match every line, so a header name takes its place.
constexpr const char* NoBoundary = "CONTENT-TYPE:";

// A 256-entry table of a 64-character alphabet: the value, or 255.
struct Alphabet {
    BYTE value[256];
    explicit constexpr Alphabet(const char* chars) : value{}
    {
        for (int i = 0; i < 256; ++i)
            value[i] = 255;
        for (int i = 0; chars[i] != '\0'; ++i)
            value[static_cast<unsigned char>(chars[i])] = static_cast<BYTE>(i);
    }
    // The cast keeps characters above 127 from becoming negative indexes where char is signed.
    BYTE operator[](char c) const { return value[static_cast<unsigned char>(c)]; }
};

constexpr Alphabet Base64Values("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr Alphabet XxeValues("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
constexpr Alphabet BinHexValues(BinHexAlphabet);

bool StartsNoCase(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), line.begin(), [](char a, char b) { return AsciiUpperChar(a) == AsciiUpperChar(b); });
}

std::size_t FindNoCase(std::string_view line, std::string_view key)
{
    if (key.size() > line.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + key.size() <= line.size(); ++i)
        if (StartsNoCase(line.substr(i), key))
            return i;
    return std::string_view::npos;
}

bool ContainsNoCase(std::string_view line, std::string_view key) { return FindNoCase(line, key) != std::string_view::npos; }

std::optional<long long> NumberAfter(std::string_view line, std::string_view key, int base = 10)
{
    auto v = HeaderParameter(line, key);
    if (!v || v->empty())
        return std::nullopt;
    // Reads the leading number and ignores what follows it; a value without any digits gives
    // nullopt, so callers can choose a default.
    char* end = nullptr;
    const long long n = std::strtoll(v->c_str(), &end, base);
    if (end == v->c_str())
        return std::nullopt;
    return n;
}

// A UUE "begin" line: "begin", a blank, an octal mode, a blank and the name.
std::optional<std::string> BeginName(std::string_view line)
{
    // "begin 644 a.bin" has its mode at 6 to 8 and a blank at 9, so the name is "a.bin". Ordinary
    // text such as "begin the day" fails because no octal digit follows.
    if (!StartsNoCase(line, "BEGIN ") || line.size() < 8)
        return std::nullopt;
    std::size_t i = 6;
    const std::size_t modeStart = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '7')
        ++i;
    if (i == modeStart || i - modeStart > 4 || i >= line.size() || line[i] != ' ')
        return std::nullopt;
    return std::string(line.substr(i + 1));
}

} // namespace

// ---- public helpers ----

std::optional<std::string> HeaderParameter(std::string_view line, std::string_view key)
{
    // The key is matched anywhere in the line, also inside a longer word, so "NAME=" finds the
    // value of "filename=" too.
    const std::size_t at = FindNoCase(line, key);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = line.substr(at + key.size());
    if (!rest.empty() && rest[0] == '"') {
        rest.remove_prefix(1);
        // A quoted value may hold blanks and semicolons. When the closing quote is absent, find
        // gives npos and the rest of the line is taken.
        const std::size_t close = rest.find('"');
        return std::string(rest.substr(0, close));
    }
    const std::size_t end = rest.find_first_of(" ;");
    return std::string(rest.substr(0, end));
}

std::string DecodeEncodedWords(std::string_view name)
{
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        if (name.compare(i, 2, "=?") != 0) {
            out += name[i++];
            continue;
        }
        // =?charset?X?text?=
        const std::size_t q1 = name.find('?', i + 2);
        // Malformed words end the decoding: what was gathered so far is returned. The size test
        // comes first so that the character after the kind can be read.
        if (q1 == std::string_view::npos || q1 + 2 >= name.size() || name[q1 + 2] != '?')
            return out;
        const char kind = AsciiUpperChar(name[q1 + 1]);
        // The search starts after the second '?'. In "=?x?Q?=41?=" the "?=" before 41 would
        // otherwise pass for the end; starting at 6 finds it at 9, and the text "=41" gives 'A'.
        const std::size_t end = name.find("?=", q1 + 3);
        if (end == std::string_view::npos || (kind != 'B' && kind != 'Q'))
            return out;
        const std::string_view text = name.substr(q1 + 3, end - q1 - 3);
        if (kind == 'B') {
            unsigned acc = 0;
            int bits = 0;
            for (const char c : text) {
                const BYTE v = Base64Values[c];
                if (v == 255)
                    continue;
                // Six bits join per character and a byte leaves when eight are there. "YWI=" has
                // the values 24, 22 and 8: after two, 1558 >> 4 is 97, 'a'; after three, the low
                // byte of 99720 >> 2 is 98, 'b'. The padding is not in the table and is skipped.
                acc = (acc << 6) | v;
                bits += 6;
                if (bits >= 8) {
                    bits -= 8;
                    out += static_cast<char>((acc >> bits) & 0xFF);
                }
            }
        } else {
            for (std::size_t k = 0; k < text.size(); ++k) {
                if (text[k] == '_') {
                    out += ' ';
                } else if (text[k] == '=' && k + 2 < text.size() && kvwin::HexDigitValue(text[k + 1]) >= 0 &&
                           kvwin::HexDigitValue(text[k + 2]) >= 0) {
                    out += static_cast<char>(kvwin::HexDigitValue(text[k + 1]) * 16 + kvwin::HexDigitValue(text[k + 2]));
                    k += 2;
                } else {
                    out += text[k];
                }
            }
        }
        i = end + 2;
        // Blanks between two encoded words are not part of the text.
        std::size_t next = i;
        while (next < name.size() && name[next] == ' ')
            ++next;
        // The blanks are dropped only if another encoded word follows; before plain text i stays
        // put and they are copied.
        if (next < name.size() && name.compare(next, 2, "=?") == 0)
            i = next;
    }
    return out;
}

std::uint16_t BinHexCrc(std::uint16_t crc, BYTE b)
{
    // Shifts the message bits in at the low end, so a checksum is finished only after 16 more zero
    // bits. From 0, byte 1 gives 1; a zero byte makes it 0x0100, and a second one pushes the bit
    // out at the top and leaves 0x1021.
    for (int bit = 7; bit >= 0; --bit) {
        const bool top = (crc & 0x8000u) != 0;
        crc = static_cast<std::uint16_t>((crc << 1) | ((b >> bit) & 1u));
        if (top)
            crc ^= 0x1021u;
    }
    return crc;
}

// ---- the run ----

struct TDecode::Run {
    Run(TDecode& t, EngineRun& q) : tool(t), questions(q) {}

    TDecode& tool;
    EngineRun& questions;

    // Input
    std::function<bool(std::string& block)> readBlock; // false at the end of the current input
    std::function<bool()> nextInput;                    // opens the next numbered file
    // The second half of a two-character line end, to be dropped if it comes next. It is a member
    // because the pair may be split over two blocks.
    char skipNext = 0;
    std::string line;
    bool lineCut = false;

    // The machine
    DecodeState state = DecodeState::Seeking;
    // State entered at the blank line that closes the headers.
    DecodeState afterHeaders = DecodeState::Seeking;
    // Which of the two body kinds, UUE or XXE, an empty line interrupted.
    DecodeState paused = DecodeState::UueBody;
    // First character of the last data line; a paused body goes on at a line that starts with the
    // same one.
    char lastLengthChar = 0;
    std::string boundary = NoBoundary;
    bool boundaryNext = false;
    // 0 is base64, 1 quoted-printable, 2 text taken as it stands.
    int encoding = 2;
    // Survives the reset made when a new input is opened, so that the next piece of a split
    // message is decoded like the one before.
    int savedEncoding = 2;

    // Output
    std::string outName;
    UnpackOutput output;
    bool outputOpen = false;
    std::string outBuffer;
    // Base64 bits not yet written; they carry over from one line to the next, as a group may be
    // split between lines.
    unsigned groupAcc = 0;
    int groupBits = 0;
    int defaultCounter = 0;

    // message/partial
    bool partialActive = false;
    std::string partialId;
    long long lastPart = -1;
    // 32767 means that no total has been read. An active partial message then counts as incomplete
    // and further inputs are looked for.
    long long totalParts = 32767;

    // yEnc
    long long yencSize = -1;
    // Bytes decoded over all yEnc parts; the next part must begin at this number plus one.
    long long yencDecoded = 0;
    long long yencParts = 0;
    DWORD yencCrc = 0xFFFFFFFFu;
    bool yencMulti = false;

    // BinHex
    unsigned hqxAcc = 0;
    int hqxBits = 0;
    bool hqxMarker = false;
    BYTE hqxLast = 0;
    std::string hqxHeader;
    std::uint64_t hqxDataLength = 0;
    // Counts data bytes and then the two checksum bytes, so it ends at hqxDataLength + 2.
    std::uint64_t hqxWritten = 0;
    std::uint16_t hqxCrc = 0;
    BYTE hqxStoredCrc[2] = {};
    bool hqxHaveHeader = false;

    std::uint16_t bsdSum = 0;
    bool decoded = false, illegal = false, crcError = false, partMissing = false, aborted = false,
         writeFailed = false, partialFailed = false;

    bool Incomplete() const { return partialActive && lastPart < totalParts; }

    void SetState(DecodeState s)
    {
        state = s;
        if (tool.OnStatusMessage)
            tool.OnStatusMessage(s, tool.InputName, outName);
    }

    // ---- output ----

    const char* KindName() const
    {
        switch (state) {
        case DecodeState::MimeBody: return "mime";
        case DecodeState::UueBody: return "uue";
        case DecodeState::XxeBody: return "xxe";
        case DecodeState::YencBody: return "yenc";
        default: return "code";
        }
    }

    // The current input and the numbered ones that follow it, as the run opens them.
    ReadSources InputsAhead() const
    {
        ReadSources inputs;
        // Uses the same steps in the same order as nextInput in Execute, so that the list names
        // the files the run would open.
        for (const std::string& name : NumberedFilesFrom(tool.InputName, {&NextNameBeforePoint, &NextNameLastChar}))
            inputs.Add(name);
        return inputs;
    }

    std::string DefaultName(const std::string& known)
    {
        char counter[8];
        // The remainder keeps the counter at three digits, which fits the buffer. A known
        // "a.b.txt" is cut at its first point and gives "a.000"; without a name, a base64 body
        // gives "mime000.bin".
        std::snprintf(counter, sizeof counter, "%03d", defaultCounter++ % 1000);
        if (!known.empty())
            return known.substr(0, known.find('.')) + "." + counter;
        const bool binary = state == DecodeState::MimeBody && encoding == 0;
        return std::string(KindName()) + counter + (binary ? ".bin" : ".txt");
    }

    // Creates the output file: the found name (encoded words decoded, its last component only,
    // made safe), or the kind's name with a counter.
    bool CreateOutput()
    {
        const std::string decodedName = DecodeEncodedWords(outName);
        std::string known = decodedName.empty() ? std::string() : tools::SafeLeafName(decodedName, "");
        std::string name = known.empty() ? DefaultName("") : known;
        for (int attempt = 0; attempt < NameAttempts; ++attempt) {
            const std::string path = tool.OutputPath + name;
            const int kind = FsPathKind(path.c_str());
            // A free path is taken at once. The user is asked only about an existing file under
            // the found name; an occupied default name leads on to the next counter.
            bool replace = kind == 0;
            if (!replace && kind == 1 && !known.empty() && name == known) {
                // The file being decoded, or a numbered one the run reads next, is never
                // replaced by what is decoded from it: this output is skipped.
                if (RefuseWriteOverSource(questions, path, InputsAhead()))
                    return false;
                OverwriteQuestion q;
                q.target = path;
                q.source = tool.InputName;
                q.allowRename = true;
                std::string renamed;
                const OverwriteAnswer a = questions.Overwrite(q, &renamed);
                if (a == OverwriteAnswer::Cancel)
                    return false;
                if (a == OverwriteAnswer::Rename) {
                    // The user's name: its folder becomes the target folder for what follows.
                    tool.OutputPath = tools::FolderOf(renamed);
                    known = name = tools::FileNameOf(renamed);
                    // Undoes the loop's step, so a rename does not use up an attempt. The new name
                    // is then tested like the first and may be asked about again.
                    --attempt;
                    continue;
                }
                replace = a == OverwriteAnswer::Overwrite || a == OverwriteAnswer::OverwriteAll;
            }
            if (replace) {
                if (output.Create(path, tool.OutputPath.size()) != UnpackOk)
                    return false;
                output.SetAttributes(faArchive);
                outputOpen = true;
                tool.Written.push_back(name);
                // Keeps the name really used; YencSearchLine compares later parts with it.
                outName = name;
                return true;
            }
            // Reached too when the user declines to replace without cancelling: "a.txt" then goes
            // on as "a.000".
            name = DefaultName(known);
        }
        return false;
    }

    // The output of a body line, made first when none is open; false: this output is skipped.
    bool EnsureOutput()
    {
        if (outputOpen)
            return true;
        groupAcc = 0;
        groupBits = 0;
        if (CreateOutput())
            return true;
        // Back to Seeking, so the rest of the skipped body is searched for the start of another
        // file instead of being decoded.
        outName.clear();
        SetState(DecodeState::Seeking);
        return false;
    }

    void Flush()
    {
        if (outBuffer.empty() || !outputOpen) {
            outBuffer.clear();
            return;
        }
        // The sum covers UUE and XXE data and is kept for a later "sum -r" line. It depends on the
        // state, so the last bytes must be flushed before the state leaves the body; EndBody
        // therefore closes first and changes state after.
        if (state == DecodeState::UueBody || state == DecodeState::XxeBody || state == DecodeState::Paused)
            bsdSum = BsdSumUpdate(bsdSum, reinterpret_cast<const BYTE*>(outBuffer.data()), outBuffer.size());
        if (!output.Write(outBuffer.data(), outBuffer.size()))
            writeFailed = true;
        outBuffer.clear();
    }

    // A finished output takes its name; one that is cut (a part missing, a bad checksum) only
    // where nothing stood, so it never replaces a whole file.
    void CloseOutput(bool complete)
    {
        Flush();
        if (!outputOpen)
            return;
        // Cleared before the outcome is settled, so a second call finds nothing to close.
        outputOpen = false;
        if (writeFailed) {
            output.Discard();
            return;
        }
        if (complete) {
            if (!output.Commit())
                writeFailed = true;
        } else {
            output.KeepPartial();
        }
    }

    void EndBody()
    {
        CloseOutput(true);
        outName.clear();
        SetState(DecodeState::Seeking);
    }

    // ---- line handlers ----

    void SeekingLine(std::string_view l);
    void HeaderLine(std::string_view l);
    void MimeBodyLine(std::string_view l);
    void UuBodyLine(std::string_view l);
    void YencLine(std::string_view l);
    void YencSearchLine(std::string_view l);
    void BinHexLine(std::string_view l);
    void BinHexByte(BYTE b);
    bool CheckPartial(std::string_view l);
    void Line(std::string_view l);

    DecodeResult Go();
};

bool TDecode::Run::CheckPartial(std::string_view l)
{
    if (auto id = HeaderParameter(l, "ID=")) {
        // Both the first and later ids are cut to the same length, so long ids still compare
        // equal.
        if (id->size() > LongestId)
            id->resize(LongestId);
        if (partialId.empty())
            partialId = *id;
        else if (*id != partialId)
            return false;
    }
    if (FindNoCase(l, "NUMBER=") != std::string_view::npos) {
        const long long number = NumberAfter(l, "NUMBER=").value_or(1);
        // Pieces must come in sequence from 1: with lastPart at -1 the first must be 1, and after
        // piece 2 only 3 is accepted. A number that cannot be read counts as 1.
        const long long expected = lastPart < 1 ? 1 : lastPart + 1;
        if (number != expected)
            return false;
        lastPart = number;
        // Piece 1 carries the inner message's headers, so seeking goes on after its own; later
        // pieces continue the body directly.
        if (number > 1)
            afterHeaders = DecodeState::MimeBody;
    }
    if (auto total = NumberAfter(l, "TOTAL="))
        totalParts = *total;
    return true;
}

void TDecode::Run::SeekingLine(std::string_view l)
{
    // The Content-Type line ended with ";" and had no boundary, so the parameter may stand on this
    // folded line. If it does not, the line is handled like any other.
    if (boundaryNext) {
        boundaryNext = false;
        if (auto b = HeaderParameter(l, "BOUNDARY=")) {
            // Two places are kept for the leading dashes, so the whole boundary is at most 127
            // characters.
            boundary = "--" + b->substr(0, LongestBoundary - 2);
            return;
        }
    }
    if (StartsNoCase(l, "MIME-VERSION:")) {
        encoding = 2;
    } else if (StartsNoCase(l, "CONTENT-TRANSFER-ENCODING:")) {
        encoding = ContainsNoCase(l, "BASE64") ? 0 : ContainsNoCase(l, "QUOTED-PRINTABLE") ? 1 : 2;
        savedEncoding = encoding;
    } else if (StartsNoCase(l, "CONTENT-TYPE:")) {
        if (ContainsNoCase(l, "MULTIPART")) {
            if (auto b = HeaderParameter(l, "BOUNDARY="))
                boundary = "--" + b->substr(0, LongestBoundary - 2);
            else {
                boundary = NoBoundary;
                boundaryNext = !l.empty() && l.back() == ';';
            }
        } else if (ContainsNoCase(l, "MESSAGE/PARTIAL")) {
            if (!CheckPartial(l)) {
                partialFailed = true;
                return;
            }
            partialActive = true;
            // Go sets the encoding back to plain for each new input that continues a MIME body;
            // this restores the one in use.
            encoding = savedEncoding;
            afterHeaders = lastPart > 1 ? DecodeState::MimeBody : DecodeState::Seeking;
            SetState(DecodeState::MimeHeaders);
        } else {
            outBuffer.clear();
            outName = HeaderParameter(l, "NAME=").value_or("");
            afterHeaders = DecodeState::MimeBody;
            SetState(DecodeState::MimeHeaders);
        }
    } else if (auto name = BeginName(l)) {
        outName = *name;
        bsdSum = 0;
        SetState(DecodeState::BeginSeen);
    } else if (l.compare(0, 8, "=ybegin ") == 0) {
        const std::size_t at = l.find("name=");
        // The name runs to the end of the line, because it may hold blanks, which HeaderParameter
        // would cut at.
        outName = at == std::string_view::npos ? std::string() : std::string(l.substr(at + 5));
        outBuffer.clear();
        yencDecoded = 0;
        yencParts = 0;
        yencCrc = 0xFFFFFFFFu;
        yencMulti = false;
        yencSize = NumberAfter(l, "SIZE=").value_or(-1);
        const long long part = NumberAfter(l, "PART=").value_or(1);
        // A file is begun only with part 1; a later part met while seeking has no output to join
        // and is passed over.
        if (part == 1)
            SetState(DecodeState::YencBody);
        else
            outName.clear();
    } else if (StartsNoCase(l, "sum -r") && l.find("section") == std::string_view::npos) {
        if (bsdSum != 0 && l.size() > 6) {
            const std::size_t digits = l.find_first_of("0123456789", 6);
            // Starts at the first digit after "sum -r", and strtoul stops at the next other
            // character: "sum -r/size 123/45" is compared as 123. Lines with "section" are left
            // out by the test above, and a sum of 0 means nothing to compare.
            if (digits != std::string_view::npos && std::strtoul(std::string(l.substr(digits)).c_str(), nullptr, 10) != bsdSum)
                crcError = true;
        }
        bsdSum = 0;
    }
}

void TDecode::Run::HeaderLine(std::string_view l)
{
    // A line of up to ten blanks also closes the headers.
    const bool blank = l.size() <= 10 && std::all_of(l.begin(), l.end(), [](char c) { return c == ' '; });
    if (blank) {
        SetState(afterHeaders);
        return;
    }
    if (ContainsNoCase(l, "CONTENT-TRANSFER-ENCODING:")) {
        if (ContainsNoCase(l, "BASE64"))
            encoding = 0;
        else if (ContainsNoCase(l, "QUOTED-PRINTABLE"))
            encoding = 1;
        else if (ContainsNoCase(l, "UUENCODE") || ContainsNoCase(l, "XXENCODE"))
            afterHeaders = DecodeState::Seeking, encoding = 2;
        else
            encoding = 2;
        // The pieces of a message/partial carry no headers of their own: they go on in this one.
        savedEncoding = encoding;
    }
    if (partialActive && !CheckPartial(l)) {
        partialFailed = true;
        return;
    }
    // Also picks up "filename=", as the key is matched inside words; the last header that has one
    // wins.
    if (auto name = HeaderParameter(l, "NAME="))
        outName = *name;
}

void TDecode::Run::MimeBodyLine(std::string_view l)
{
    if (!EnsureOutput())
        return;
    decoded = true;
    if (encoding == 0) {
        for (const char c : l) {
            // Characters outside the alphabet are noted and skipped. Decoding goes on, and the
            // result reports them only if nothing weightier went wrong.
            if (c < '+' || c > 'z') {
                illegal = true;
                continue;
            }
            if (c == '=')
                continue;
            const BYTE v = Base64Values[c];
            if (v == 255) {
                illegal = true;
                continue;
            }
            groupAcc = (groupAcc << 6) | v;
            groupBits += 6;
            if (groupBits >= 8) {
                groupBits -= 8;
                outBuffer += static_cast<char>((groupAcc >> groupBits) & 0xFF);
            }
        }
        if (outBuffer.size() > 1023 && groupBits == 0)
            Flush();
        return;
    }
    // The trimming below must precede the search for "=": with blanks behind it, a "=" at the line
    // end would not be seen as a soft break.
    if (encoding == 1) {
        // Blanks and tabs at the end of an encoded line are transport padding; blanks that were
        // encoded ("=20") are data and stay.
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t'))
            l.remove_suffix(1);
        bool soft = false;
        for (std::size_t i = 0; i < l.size(); ++i) {
            if (l[i] != '=') {
                outBuffer += l[i];
                continue;
            }
            // For "a=3Db=" the pair 3D gives 61, '=', and i moves past it; the last "=" has fewer
            // than two characters after it and marks a soft break. The output is "a=b" without a
            // line end.
            if (l.size() - i < 3) {
                soft = true; // "=" near the end: the line goes on in the next one
                break;
            }
            const int hi = kvwin::HexDigitValue(l[i + 1]);
            const int lo = kvwin::HexDigitValue(l[i + 2]);
            if (hi >= 0 && lo >= 0) {
                outBuffer += static_cast<char>(hi * 16 + lo);
                i += 2;
            }
            // An invalid pair only drops the "=".
        }
        if (!soft)
            outBuffer += "\r\n";
        Flush();
        return;
    }
    outBuffer.append(l);
    outBuffer += "\r\n";
    Flush();
}

void TDecode::Run::UuBodyLine(std::string_view l)
{
    if (!EnsureOutput())
        return;
    decoded = true;
    if (l.empty()) {
        // The kind is kept while paused; Line ignores lines until one starts with lastLengthChar,
        // so mail headers and blank lines between two pieces do no harm to the data.
        paused = state;
        SetState(DecodeState::Paused);
        return;
    }
    const bool xxe = state == DecodeState::XxeBody;
    auto value = [&](char c) -> unsigned {
        if (xxe)
            return XxeValues[c];
        if (c == '`')
            return 0;
        const int v = static_cast<unsigned char>(c) - 32;
        // Values of 64 and more are not data characters; 255 for control characters falls under
        // the same test at the callers.
        return v < 0 ? 255u : static_cast<unsigned>(v);
    };
    const unsigned n = value(l[0]);
    // "end" is tested before the length is used: in XXE 'e' is a valid length of 42, and in UUE it
    // would count as an illegal character. A length of 0 ends the body as well.
    if (l == "end" || n == 0) {
        EndBody();
        return;
    }
    if (n >= 64) {
        illegal = true;
        return;
    }
    lastLengthChar = l[0];
    // Four characters carry three bytes, rounded up to whole groups: 45 bytes need 60 characters,
    // 4 bytes need 8.
    const std::size_t chars = (n + 2) / 3 * 4;
    unsigned acc = 0;
    int bits = 0;
    unsigned produced = 0;
    for (std::size_t i = 0; i < chars && produced < n; ++i) {
        // A line cut short is padded with blanks (value 0).
        unsigned v = i + 1 < l.size() ? value(l[i + 1]) : 0;
        if (v >= 64) {
            illegal = true;
            v = 0;
        }
        // For "#0V%T", '#' is a length of 3 and the values are 16, 54, 5 and 52. Regrouped into
        // bytes they give 67, 97 and 116, "Cat". The count in produced keeps the fill of the last
        // group out of the output.
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8 && produced < n) {
            bits -= 8;
            outBuffer += static_cast<char>((acc >> bits) & 0xFF);
            ++produced;
        }
    }
    if (outBuffer.size() > 512)
        Flush();
}

void TDecode::Run::YencLine(std::string_view l)
{
    if (!EnsureOutput())
        return;
    decoded = true;
    if (l.empty())
        return;
    if (l.compare(0, 7, "=ypart ") == 0) {
        yencMulti = true;
        // Positions count from 1, so after 1000 decoded bytes the part must begin at 1001. Another
        // position means that a different part is due, and the body waits for it.
        if (NumberAfter(l, "BEGIN=").value_or(yencDecoded + 1) != yencDecoded + 1)
            SetState(DecodeState::YencBetweenParts);
        return;
    }
    if (l.compare(0, 5, "=yend") == 0) {
        Flush();
        std::optional<long long> crc;
        if (yencMulti) {
            ++yencParts;
            crc = NumberAfter(l, "PCRC32=", 16);
        } else {
            // The leading blank keeps this key from matching inside "pcrc32=", which is the
            // checksum of a single part.
            crc = NumberAfter(l, " CRC32=", 16);
        }
        if (crc && static_cast<DWORD>(*crc) != (yencCrc ^ 0xFFFFFFFFu))
            crcError = true;
        // A part's end closes the file only when the size is known and reached. Otherwise the
        // output stays open and the checksum starts afresh, since pcrc32 covers one part.
        if (yencMulti && !(yencSize >= 0 && yencDecoded >= yencSize)) {
            yencCrc = 0xFFFFFFFFu;
            SetState(DecodeState::YencBetweenParts);
            return;
        }
        EndBody();
        return;
    }
    for (std::size_t i = 0; i < l.size(); ++i) {
        BYTE b;
        if (l[i] == '=') {
            if (i + 1 >= l.size())
                break; // an escape at the line end ends the line
            // An escaped character was raised by a further 64, hence 42 + 64 = 106: "=}" gives 125
            // - 106 = 19. The cast to BYTE wraps negative results, so character 16 without an
            // escape gives 16 - 42, which is 230.
            b = static_cast<BYTE>(static_cast<unsigned char>(l[++i]) - 106);
        } else {
            b = static_cast<BYTE>(static_cast<unsigned char>(l[i]) - 42);
        }
        Crc32UpdateByte(b, yencCrc);
        ++yencDecoded;
        outBuffer += static_cast<char>(b);
    }
    Flush();
}

void TDecode::Run::YencSearchLine(std::string_view l)
{
    if (l.compare(0, 8, "=ybegin ") != 0)
        return;
    const std::size_t at = l.find("name=");
    const std::string name = at == std::string_view::npos ? std::string() : std::string(l.substr(at + 5));
    // outName holds the name as it was created, so the found name is made safe in the same way
    // before the comparison; the raw form is accepted too.
    if (tools::SafeLeafName(DecodeEncodedWords(name), "") != outName && name != outName)
        return;
    // Only the part directly after the last finished one is taken; others are passed over line by
    // line.
    if (NumberAfter(l, "PART=").value_or(yencParts + 1) != yencParts + 1)
        return;
    yencCrc = 0xFFFFFFFFu;
    SetState(DecodeState::YencBody);
}

void TDecode::Run::BinHexByte(BYTE b)
{
    if (!hqxHaveHeader) {
        hqxHeader += static_cast<char>(b);
        // The header is a length byte, the name and 21 more bytes. For a name of 5 that makes 27,
        // and the data length, high byte first, lies at 17 to 20. Bytes are gathered until the
        // header is whole, since they arrive singly.
        const std::size_t need = static_cast<BYTE>(hqxHeader[0]) + 22u;
        if (hqxHeader.size() < need)
            return;
        const std::size_t n = static_cast<BYTE>(hqxHeader[0]);
        outName = hqxHeader.substr(1, n);
        const BYTE* len = reinterpret_cast<const BYTE*>(hqxHeader.data()) + 1 + n + 1 + 10;
        hqxDataLength = (std::uint64_t(len[0]) << 24) | (std::uint64_t(len[1]) << 16) | (std::uint64_t(len[2]) << 8) | len[3];
        hqxHaveHeader = true;
        hqxWritten = 0;
        hqxCrc = 0;
        if (!EnsureOutput())
            return;
        decoded = true;
        return;
    }
    if (!outputOpen)
        return;
    if (hqxWritten < hqxDataLength) {
        outBuffer += static_cast<char>(b);
        hqxCrc = BinHexCrc(hqxCrc, b);
    } else {
        // The two bytes after the data are its stored checksum: with 10 data bytes, counts 10 and
        // 11 go to slots 0 and 1, and the count of 12 ends the file.
        hqxStoredCrc[hqxWritten - hqxDataLength] = b;
    }
    ++hqxWritten;
    if (hqxWritten == hqxDataLength + 2) {
        // The two zero bytes push the last data bits through BinHexCrc, which the stored value
        // requires.
        const std::uint16_t crc = BinHexCrc(BinHexCrc(hqxCrc, 0), 0);
        if (crc != ((hqxStoredCrc[0] << 8) | hqxStoredCrc[1]))
            crcError = true;
        // Ends after the data part; bytes that follow it are not written.
        EndBody();
    } else if (outBuffer.size() > 1023) {
        Flush();
    }
}

void TDecode::Run::BinHexLine(std::string_view l)
{
    for (const char c : l) {
        const BYTE v = BinHexValues[c];
        // Characters outside the alphabet, the colons at both ends among them, carry no bits. The
        // bit store and the marker are members because a group or a repeat code may be split
        // between lines.
        if (v == 255)
            continue;
        hqxAcc = (hqxAcc << 6) | v;
        hqxBits += 6;
        if (hqxBits < 8)
            continue;
        hqxBits -= 8;
        const BYTE b = static_cast<BYTE>((hqxAcc >> hqxBits) & 0xFF);
        // Run-length code: 0x90 0 is a literal 0x90, 0x90 n repeats the byte before up to n in all.
        if (hqxMarker) {
            hqxMarker = false;
            if (b == 0) {
                // Remembered as the last byte, so a repeat code that follows a literal 0x90
                // repeats that value.
                hqxLast = 0x90;
                BinHexByte(0x90);
            } else {
                // The byte was already written once: a count of 4 adds 3 more. The state is tested
                // because BinHexByte may finish the file in the middle of a run.
                for (int k = 1; k < b && state == DecodeState::BinHexBody; ++k)
                    BinHexByte(hqxLast);
            }
        } else if (b == 0x90) {
            hqxMarker = true;
        } else {
            hqxLast = b;
            BinHexByte(b);
        }
        if (state != DecodeState::BinHexBody)
            return;
    }
}

void TDecode::Run::Line(std::string_view l)
{
    // State changes come before the dispatch, so a line that ends one body or opens another is
    // itself handled in the new state. A boundary or header line that closes a MIME body is thus
    // still read by SeekingLine.
    if (state == DecodeState::MimeBody) {
        const bool ends = StartsNoCase(l, boundary) || StartsNoCase(l, NoBoundary) ||
                          (encoding == 0 && !l.empty() && Base64Values[l[0]] == 255 && l[0] != '=');
        if (ends) {
            SetState(DecodeState::Seeking);
            // An unfinished split message keeps its output open, as the next piece adds to it.
            if (!Incomplete()) {
                CloseOutput(true);
                encoding = 2;
                outName.clear();
            }
        }
    }
    if (state == DecodeState::BeginSeen) {
        const BYTE x = l.empty() ? 255 : XxeValues[l[0]];
        if (x == 255 && !(!l.empty() && l[0] == 0x1F)) {
            SetState(DecodeState::UueBody);
        } else {
            // Tells XXE from UUE by whether the first line's length fits its XXE length character,
            // give or take one. 'h' means 45 bytes and 60 characters, which fits a full XXE line;
            // a full UUE line starts with 'M', in XXE 24 bytes and 32 characters, but has 60, so
            // it is UUE.
            const std::size_t n = (std::size_t(x) + 2) / 3 * 4;
            const std::size_t len = l.size() > 0 ? l.size() - 1 : 0;
            SetState(len + 1 >= n && len <= n + 1 ? DecodeState::XxeBody : DecodeState::UueBody);
        }
    }
    // A leading colon is not enough; the whole line must be made of BinHex characters, or ordinary
    // text would be taken for data.
    if (state == DecodeState::Seeking && !l.empty() && l[0] == ':' &&
        std::all_of(l.begin(), l.end(), [](char c) { return c == ':' || BinHexValues[c] != 255; })) {
        bsdSum = 0;
        hqxAcc = 0;
        hqxBits = 0;
        hqxMarker = false;
        hqxHeader.clear();
        hqxHaveHeader = false;
        SetState(DecodeState::BinHexBody);
    }
    if (state == DecodeState::Paused && !l.empty() && l[0] == lastLengthChar)
        SetState(paused);
    switch (state) {
    case DecodeState::Seeking: SeekingLine(l); break;
    case DecodeState::MimeHeaders: HeaderLine(l); break;
    case DecodeState::MimeBody: MimeBodyLine(l); break;
    case DecodeState::UueBody:
    case DecodeState::XxeBody: UuBodyLine(l); break;
    case DecodeState::BinHexBody: BinHexLine(l); break;
    case DecodeState::YencBody: YencLine(l); break;
    case DecodeState::YencBetweenParts: YencSearchLine(l); break;
    default: break;
    }
}

DecodeResult TDecode::Run::Go()
{
    SetState(DecodeState::Seeking);
    std::string block;
    auto stop = [&] { return aborted || crcError || writeFailed || partialFailed; };
    for (;;) {
        while (!stop() && readBlock(block)) {
            for (const char c : block) {
                if (skipNext != 0) {
                    const char expected = skipNext;
                    skipNext = 0;
                    if (c == expected)
                        continue;
                }
                if (c == '\r' || c == '\n') {
                    // Both orders, CR LF and LF CR, count as one line end, while two equal
                    // characters give an empty line, which UUE needs to see.
                    skipNext = c == '\r' ? '\n' : '\r';
                    Line(line);
                    line.clear();
                    if (stop())
                        break;
                    continue;
                }
                line += c;
                // A line without an end is handed over in pieces of 1023 characters, which bounds
                // the memory used.
                if (line.size() >= LongestLine) {
                    Line(line);
                    line.clear();
                    if (stop())
                        break;
                }
            }
        }
        // The last line may lack a line end; it is handled before another input is opened and is
        // not joined to its first line.
        if (!line.empty() && !stop()) {
            Line(line);
            line.clear();
        }
        if (stop())
            break;
        // Lists the states in which a following file can continue the work. A yEnc body that stops
        // before its "=yend" is not among them and ends the run.
        const bool goesOn = state == DecodeState::UueBody || state == DecodeState::XxeBody ||
                            state == DecodeState::Paused || state == DecodeState::YencBetweenParts || Incomplete();
        if (!goesOn)
            break;
        if (!nextInput || !nextInput()) {
            partMissing = true;
            break;
        }
        skipNext = 0;
        if (state == DecodeState::MimeBody) {
            // Set directly, without closing the output: the next piece starts with its own
            // headers, which must be read before the body resumes.
            state = DecodeState::Seeking;
            encoding = 2;
        }
        // Reports the same state again so that the listener sees the new InputName.
        SetState(state);
    }
    if (Incomplete() && totalParts != 32767)
        partMissing = true;
    // BinHex data is left only when its checksum was reached, so still being in it means the file
    // was cut short.
    if (state == DecodeState::BinHexBody)
        crcError = true;
    if (partialFailed)
        partMissing = true;
    // Decides between a finished and a partial output. A MIME body still open at the end is not
    // listed, because the end of the input may close it.
    const bool cut = partMissing || crcError || aborted || partialFailed ||
                     state == DecodeState::UueBody || state == DecodeState::XxeBody || state == DecodeState::Paused ||
                     state == DecodeState::YencBody || state == DecodeState::YencBetweenParts;
    CloseOutput(!cut);
    // The first condition that holds gives the result, so a write failure hides the rest and
    // illegal characters are reported only for a run that is otherwise complete.
    if (writeFailed)
        return DecodeResult::WriteError;
    // A message/partial piece that does not continue the message ends the run at once.
    if (partialFailed)
        return DecodeResult::PartMissing;
    if (aborted)
        return DecodeResult::Aborted;
    if (crcError)
        return DecodeResult::ChecksumError;
    if (!decoded)
        return DecodeResult::NothingDecoded;
    if (partMissing)
        return DecodeResult::PartMissing;
    if (illegal)
        return DecodeResult::IllegalCharacters;
    return DecodeResult::Done;
}

// ---- entry points ----

DecodeResult TDecode::Execute(EngineRun& questions)
{
    Written.clear();
    if (InputName.empty())
        return DecodeResult::CannotOpenInput;
    if (OutputPath.empty())
        return DecodeResult::NoOutputPath;
    struct Input {
        FsHandle handle = FsNoHandle;
        bool open = false;
        std::uint64_t size = 0, done = 0;
        ~Input() { Close(); }
        void Close()
        {
            if (open)
                FsClose(handle);
            open = false;
        }
        bool Open(const std::string& name)
        {
            // Closing first lets one Input serve all files of the run; the destructor closes the
            // last on each way out.
            Close();
            if (FsPathKind(name.c_str()) != 1)
                return false;
            handle = FsOpen(name.c_str(), fmOpenRead | fmShareDenyWrite);
            open = LastFileError == 0;
            size = open ? static_cast<std::uint64_t>(FsFileSize64(handle)) : 0;
            done = 0;
            return open;
        }
    } input;
    if (!input.Open(InputName))
        return DecodeResult::CannotOpenInput;
    (void)questions.Progress(0);
    OutputPath = tools::WithBackslash(OutputPath);
    if (!FsIsDirectory(OutputPath.c_str()))
        return DecodeResult::InvalidTarget;
    Run run(*this, questions);
    int lastPercent = 0;
    run.readBlock = [&](std::string& block) {
        block.resize(BlockSize);
        const DWORD got = FsReadLong(input.handle, block.data(), static_cast<DWORD>(BlockSize));
        // A failed read yields an empty block, which ends the input as its real end does.
        block.resize(LastFileError == 0 ? got : 0);
        input.done += block.size();
        const int percent = input.size == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(input.done * 100 / input.size, 100));
        if (percent != lastPercent) {
            lastPercent = percent;
            if (questions.Progress(percent))
                run.aborted = true;
        }
        return !block.empty();
    };
    run.nextInput = [&] {
        input.Close();
        (void)questions.Progress(0);
        lastPercent = 0;
        for (auto next : {&NextNameBeforePoint, &NextNameLastChar}) {
            const std::string name = next(InputName);
            if (!name.empty() && input.Open(name)) {
                // Changed only after the file is open, so on failure InputName still tells the
                // last file read.
                InputName = name;
                return true;
            }
        }
        return false;
    };
    const DecodeResult result = run.Go();
    (void)questions.Progress(0);
    if (OnStatusMessage)
        OnStatusMessage(DecodeState::Idle, InputName, "");
    return result;
}

DecodeResult DecodeTextForTests(std::string_view text, const std::string& outputPath, EngineRun& questions)
{
    TDecode decode;
    decode.OutputPath = tools::WithBackslash(outputPath);
    // Runs the decoder on text in memory: the whole text comes as one block, and without nextInput
    // a body that needs a further file counts as a missing part.
    TDecode::Run run(decode, questions);
    bool given = false;
    run.readBlock = [&](std::string& block) {
        if (given)
            return false;
        given = true;
        block.assign(text);
        return !block.empty();
    };
    return run.Go();
}
