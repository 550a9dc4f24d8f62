// One-time passwords (RFC 2289, MD4, MD5 and SHA-1): the answer to a server's challenge as 16
// hexadecimal digits.
#include <cctype>
#include <cstring>

#include "foundation/crdigest.h"
#include "foundation/shadigest.h"
#include "remote/tovinftp.h"

namespace {

enum class OtpHash { Md4, Md5, Sha1 };

// The digest of data folded to 8 bytes.
void HashAndFold(OtpHash hash, const void* data, std::size_t length, BYTE out[8])
{
    if (hash == OtpHash::Sha1) {
        BYTE digest[20] = {};
        ComputeSha1(data, length, digest, true);
        // The digest words are read high byte first but written out low byte first: if x is
        // 0x01020304, out begins 04 03 02 01. Changing either order gives an answer the server
        // does not expect.
        auto word = [&](int i) {
            return (std::uint32_t{digest[i * 4]} << 24) | (std::uint32_t{digest[i * 4 + 1]} << 16) |
                   (std::uint32_t{digest[i * 4 + 2]} << 8) | digest[i * 4 + 3];
        };
        const std::uint32_t x = word(0) ^ word(2) ^ word(4);
        const std::uint32_t y = word(1) ^ word(3);
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<BYTE>(x >> (8 * i));
            out[4 + i] = static_cast<BYTE>(y >> (8 * i));
        }
        return;
    }
    BYTE digest[16] = {};
    if (hash == OtpHash::Md4)
        ComputeMd4(data, length, digest);
    else
        ComputeMd5(data, length, digest);
    for (int j = 0; j < 8; ++j)
        out[j] = static_cast<BYTE>(digest[j] ^ digest[j + 8]);
}

}  // namespace

// The password is input and output: the pass phrase comes in, and the answer replaces it in the
// last statement. The early returns leave it as it was, so a text without a usable challenge keeps
// the plain password.
void ComputeOtpResponse(const std::string& challenge, std::string& password)
{
    const std::size_t at = challenge.find("otp-");
    if (at == std::string::npos || challenge.size() < at + 7)
        return;
    // The size test above makes this index valid. In "otp-md5" it is the '5', in "otp-sha1" the
    // 'a'; a character other than '4' or '5' selects SHA-1, whose name is one longer, hence 8
    // instead of 7 below.
    const char kind = challenge[at + 6];
    const OtpHash hash = kind == '4' ? OtpHash::Md4 : kind == '5' ? OtpHash::Md5 : OtpHash::Sha1;
    std::size_t pos = at + (hash == OtpHash::Sha1 ? 8 : 7);
    while (pos < challenge.size() && challenge[pos] == ' ')
        ++pos;
    const std::size_t countEnd = challenge.find(' ', pos);
    if (countEnd == std::string::npos)
        return;  // no seed
    const std::string count = challenge.substr(pos, countEnd - pos);
    // At most nine digits keep the count within int, so std::stoi below cannot throw.
    if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos)
        return;
    const std::size_t seedEnd = challenge.find(' ', countEnd + 1);
    std::string seed = challenge.substr(countEnd + 1, seedEnd == std::string::npos ? std::string::npos
                                                                                   : seedEnd - countEnd - 1);
    for (char& c : seed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The seed comes first, so the cut at 259 characters drops the end of the pass phrase.
    const std::string text = (seed.substr(0, 259) + password).substr(0, 259);
    BYTE s[8] = {};
    HashAndFold(hash, text.data(), text.size(), s);
    // One hash has been made before the loop: a count of 2 means three hashes, and 0 makes the
    // first one the answer.
    for (int n = std::stoi(count); n > 0; --n) {
        BYTE next[8] = {};
        HashAndFold(hash, s, 8, next);
        std::memcpy(s, next, 8);
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string answer;
    for (BYTE b : s) {
        answer += kHex[b >> 4];
        answer += kHex[b & 15];
    }
    password = answer;
}
