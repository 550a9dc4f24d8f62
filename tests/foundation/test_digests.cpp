#include "foundation/crdigest.h"
#include "foundation/shadigest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testworld.h"
#include "toolrun.h"

namespace {

std::string Hex(const BYTE* p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string Md5Of(const std::string& s)
{
    BYTE out[16];
    ComputeMd5(s.data(), s.size(), out);
    return Hex(out, 16);
}

std::string Md4Of(const std::string& s)
{
    BYTE out[16];
    ComputeMd4(s.data(), s.size(), out);
    return Hex(out, 16);
}

std::string ShaOf(const std::string& s, bool newsha = true)
{
    BYTE out[20];
    ComputeSha1(s.data(), s.size(), out, newsha);
    return Hex(out, 20);
}

std::vector<BYTE> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v)
        b = static_cast<BYTE>(gen());
    return v;
}

struct Vector {
    const char* message;
    const char* digest;
};

const std::string Alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string Eighty = "1234567890123456789012345678901234567890"
                           "1234567890123456789012345678901234567890";

} // namespace

// The test suite of RFC 1321, appendix A.5.
TEST(Digests, Md5GivesTheSuiteOfItsStandard)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {Alnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
        {Eighty, "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(Md5Of(message), digest);
    }
}

// The test suite of RFC 1320, appendix A.5.
TEST(Digests, Md4GivesTheSuiteOfItsStandard)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {Alnum, "043f8582f241db351ce627e153e7f0e4"},
        {Eighty, "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& [message, digest] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(Md4Of(message), digest);
    }
}

// FIPS 180-1 appendices A to C, and the first SHA of FIPS 180 over "abc".
TEST(Digests, ShaGivesTheExamplesOfItsStandards)
{
    EXPECT_EQ(ShaOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ShaOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(ShaOf(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(ShaOf(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(ShaOf("abc", false), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
}

// A new object makes SHA-0 until newsha is set; the callers all set it.
TEST(Digests, ANewShaObjectMakesTheFirstSha)
{
    const std::string abc = "abc";
    BYTE out[20];
    TSHA sha;
    sha.result = out;
    sha.Init();
    sha.input = reinterpret_cast<const BYTE*>(abc.data());
    sha.InputLength = 3;
    sha.Final(3);
    sha.CopyDigest();
    EXPECT_EQ(Hex(out, 20), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
}

// Every length from 0 to 9000 bytes (every padding case, pieces of 4096 with an empty last piece
// at 4096 and 8192) against md5sum, sha1sum and rhash --md4, run once over all the files.
TEST(Digests, EveryLengthUpTo9000AgreesWithTheOutsideTools)
{
    kvtest::World world;
    const std::string dir = world.Root() + "/lengths";
    std::filesystem::create_directories(dir);
    constexpr std::size_t Longest = 9000;
    const std::vector<BYTE> data = RandomBytes(Longest, 37);
    for (std::size_t n = 0; n <= Longest; ++n) {
        std::ofstream(dir + "/" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(n));
    }
    // Each tool prints "<digest>  <path>" per file; md4 comes from rhash in the same form.
    auto digests = [&](const std::string& command) {
        std::map<std::size_t, std::string> result;
        std::istringstream lines(kvtest::ToolOutput("cd '" + dir + "' && " + command));
        std::string digest, name;
        while (lines >> digest >> name)
            result[std::stoul(name)] = digest;
        return result;
    };
    const auto md5 = digests("md5sum -- *");
    const auto sha1 = digests("sha1sum -- *");
    const auto md4 = digests("rhash --md4 --simple -- *");
    ASSERT_EQ(md5.size(), Longest + 1);
    ASSERT_EQ(sha1.size(), Longest + 1);
    ASSERT_EQ(md4.size(), Longest + 1);
    for (std::size_t n = 0; n <= Longest; ++n) {
        SCOPED_TRACE(n);
        const std::string s(reinterpret_cast<const char*>(data.data()), n);
        ASSERT_EQ(Md5Of(s), md5.at(n));
        ASSERT_EQ(ShaOf(s), sha1.at(n));
        ASSERT_EQ(Md4Of(s), md4.at(n));
    }
}

// The SHA extensions and the plain code give the same state over the same blocks; without the
// extensions this compares the plain code with itself and says so.
TEST(Digests, BothShaPathsAgree)
{
    if (!Sha1UsesExtensions())
        std::printf("note: this processor has no SHA extensions; the plain code is used\n");
    const std::vector<BYTE> data = RandomBytes(64 * 200, 5);
    for (std::size_t blocks : {1u, 2u, 3u, 64u, 200u}) {
        SCOPED_TRACE(blocks);
        std::uint32_t a[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
        std::uint32_t b[5];
        std::copy(a, a + 5, b);
        Sha1CompressBlocks(a, data.data(), blocks);
        Sha1CompressBlocksPlain(b, data.data(), blocks);
        EXPECT_TRUE(std::equal(a, a + 5, b));
    }
}

// A last piece of 56 to 63 bytes spills its padding into a second block; a length that is a
// multiple of 4096 ends with an empty Final piece that is only padding.
TEST(Digests, PaddingEdgesByThePieceProtocol)
{
    const Vector cases[] = {
        {"55", "ef1772b6dff9a122358552954ad0df65"},
        {"56", "3b0c8ac703f828b04c6c197006d17218"},
        {"63", "b06521f39153d618550606be297466d5"},
        {"64", "014842d480b571495a4a0363793f7367"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Md5Of(std::string(std::stoul(c.message), 'a')), c.digest);
    }
    // 8192 bytes of 'a': two Update pieces and an empty Final.
    const std::string twoPieces(8192, 'a');
    BYTE out[16];
    TCR cr;
    cr.result = out;
    cr.Init();
    for (int i = 0; i < 2; ++i) {
        cr.input = reinterpret_cast<const BYTE*>(twoPieces.data()) + i * 4096;
        cr.InputLength = 4096;
        cr.Update();
    }
    cr.input = nullptr;
    cr.InputLength = 0;
    cr.Final(TCR::ModeMd5);
    cr.CopyDigest();
    EXPECT_EQ(Hex(out, 16), Md5Of(twoPieces));
    EXPECT_EQ(Md5Of(twoPieces), kvtest::ToolLine("head -c 8192 /dev/zero | tr '\\0' a | md5sum | cut -c1-32"));
}

// The one-time-password code re-initialises one object for each of its steps.
TEST(Digests, AReinitialisedObjectGivesTheSameDigestAsAFreshOne)
{
    const std::string first = "message digest";
    const std::string second = "abc";
    BYTE out[16];
    TCR cr;
    cr.result = out;
    for (const std::string* s : {&first, &second}) {
        cr.Init();
        cr.input = reinterpret_cast<const BYTE*>(s->data());
        cr.InputLength = static_cast<std::int32_t>(s->size());
        cr.Final(TCR::ModeMd5);
        cr.CopyDigest();
    }
    EXPECT_EQ(Hex(out, 16), "900150983cd24fb0d6963f7d28e17f72");
}
