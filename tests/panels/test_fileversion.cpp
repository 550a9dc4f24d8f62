// Version texts of program files: a 32-bit (PE) and a 16-bit (NE) program with a version resource
// are made here and read by GetFileVersionText; exiftool reads the same files where it knows the
// format. Damaged headers give no version and no crash.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fileops_world.h"
#include "platform/win16/ver.h"

namespace {

using fileops::RunProgram;
using fileops::WriteAll;

struct Image {
    std::vector<unsigned char> b;
    explicit Image(size_t n) : b(n, 0) {}
    void W(size_t o, unsigned v) { b[o] = v & 0xFF; b[o + 1] = (v >> 8) & 0xFF; }
    void D(size_t o, unsigned v) { W(o, v & 0xFFFF); W(o + 2, v >> 16); }
    std::string Str() const { return std::string(b.begin(), b.end()); }
};

void PutFixed(Image& im, size_t o, unsigned ms, unsigned ls)
{
    im.D(o, 0xFEEF04BD);
    im.D(o + 4, 0x00010000);
    im.D(o + 8, ms);
    im.D(o + 12, ls);
    im.D(o + 16, ms);
    im.D(o + 20, ls);
    im.D(o + 24, 0x3F);
    im.D(o + 32, 0x40004);  // NT, Windows32
    im.D(o + 36, 1);        // application
}

// A PE32 program whose only section holds a version resource with file version a.b.c.d.
std::string MakePe(unsigned ms, unsigned ls)
{
    Image im(0x400);
    im.W(0, 0x5A4D);
    im.D(0x3C, 0x40);
    im.D(0x40, 0x4550);
    const size_t coff = 0x44;
    im.W(coff, 0x14C);
    im.W(coff + 2, 1);
    im.W(coff + 16, 0xE0);
    im.W(coff + 18, 0x0102);
    const size_t opt = coff + 20;
    im.W(opt, 0x10B);
    im.D(opt + 16, 0x1000);  // entry point
    im.D(opt + 28, 0x400000);
    im.D(opt + 32, 0x1000);
    im.D(opt + 36, 0x200);
    im.W(opt + 40, 4);
    im.W(opt + 48, 4);
    im.D(opt + 56, 0x2000);  // image size
    im.D(opt + 60, 0x200);   // headers
    im.W(opt + 68, 2);       // GUI
    im.D(opt + 92, 16);
    im.D(opt + 96 + 2 * 8, 0x1000);
    im.D(opt + 96 + 2 * 8 + 4, 0xB4);
    const size_t sec = opt + 0xE0;
    std::memcpy(&im.b[sec], ".rsrc", 5);
    im.D(sec + 8, 0x200);
    im.D(sec + 12, 0x1000);
    im.D(sec + 16, 0x200);
    im.D(sec + 20, 0x200);
    im.D(sec + 36, 0x40000040);
    const size_t r = 0x200;
    im.W(r + 14, 1);
    im.D(r + 16, 16);
    im.D(r + 20, 0x80000018);
    im.W(r + 0x18 + 14, 1);
    im.D(r + 0x18 + 16, 1);
    im.D(r + 0x18 + 20, 0x80000030);
    im.W(r + 0x30 + 14, 1);
    im.D(r + 0x30 + 16, 0x409);
    im.D(r + 0x30 + 20, 0x48);
    im.D(r + 0x48, 0x1058);
    im.D(r + 0x48 + 4, 92);
    const size_t v = r + 0x58;
    im.W(v, 92);
    im.W(v + 2, 52);
    const char* key = "VS_VERSION_INFO";
    for (size_t i = 0; key[i] != 0; ++i)
        im.W(v + 6 + 2 * i, static_cast<unsigned char>(key[i]));
    PutFixed(im, v + 40, ms, ls);
    return im.Str();
}

// A 16-bit NE program with a version resource.
std::string MakeNe(unsigned ms, unsigned ls)
{
    Image im(0x200);
    im.W(0, 0x5A4D);
    im.D(0x3C, 0x40);
    const size_t ne = 0x40;
    im.b[ne] = 'N';
    im.b[ne + 1] = 'E';
    im.W(ne + 0x24, 0x40);  // resource table
    const size_t t = ne + 0x40;
    im.W(t, 4);
    im.W(t + 2, 0x8010);
    im.W(t + 4, 1);
    im.W(t + 10, 0x100 >> 4);  // offset in 16-byte units
    im.W(t + 12, 80 >> 4);
    im.W(t + 14, 0x30);
    im.W(t + 16, 0x8001);
    const size_t v = 0x100;
    im.W(v, 72);
    im.W(v + 2, 52);
    std::memcpy(&im.b[v + 4], "VS_VERSION_INFO", 16);
    PutFixed(im, v + 20, ms, ls);
    return im.Str();
}

class FileVersion : public fileops::World {};

TEST_F(FileVersion, PeAndNeAgainstExiftool)
{
    WriteAll(H("tool.exe"), MakePe(0x00010002, 0x00030004));
    WriteAll(H("old.dll"), MakeNe(0x00030000, 0x000A0001));
    struct Case {
        const char* name;
        const char* text;
        DWORD ms, ls;
    } cases[] = {{"tool.exe", ", Version 1.2.3.4", 0x00010002, 0x00030004},
                 {"old.dll", ", Version 3.0.10.1", 0x00030000, 0x000A0001}};
    int status = 0;
    RunProgram({"exiftool", "-ver"}, &status);
    const bool haveExiftool = status == 0;
    for (const Case& c : cases) {
        std::string text;
        DWORD ms = 0, ls = 0;
        GetFileVersionText(W(c.name).c_str(), text, true, ms, ls);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(ls, c.ls);
        if (haveExiftool) {
            const std::string peer = RunProgram({"exiftool", "-s3", "-FileVersionNumber", H(c.name)});
            // exiftool reads the version of 32-bit programs; of 16-bit ones only where it knows them.
            if (std::strcmp(c.name, "tool.exe") == 0)
                EXPECT_FALSE(peer.empty());
            if (!peer.empty())
                EXPECT_EQ(", Version " + peer.substr(0, peer.find('\n')), text) << c.name;
        }
    }
    if (!haveExiftool)
        GTEST_SKIP() << "exiftool is not installed; the versions were checked against the fixtures only";
}

TEST_F(FileVersion, OnlyProgramFilesWhenAsked)
{
    WriteAll(H("tool.txt"), MakePe(0x00010002, 0x00030004));
    std::string text;
    DWORD ms = 1, ls = 1;
    GetFileVersionText(W("tool.txt").c_str(), text, true, ms, ls);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ms, 0u);
    GetFileVersionText(W("tool.txt").c_str(), text, false, ms, ls);
    EXPECT_EQ(text, ", Version 1.2.3.4");
}

TEST_F(FileVersion, DamagedHeadersGiveNothing)
{
    const std::string pe = MakePe(0x00010002, 0x00030004);
    // Every header word in turn set to a value that points outside the file.
    for (size_t o = 0; o < 0x260; o += 2) {
        std::string bad = pe;
        bad[o] = '\xFF';
        bad[o + 1] = '\x7F';
        WriteAll(H("bad.exe"), bad);
        std::string text;
        DWORD ms = 0, ls = 0;
        GetFileVersionText(W("bad.exe").c_str(), text, false, ms, ls);
        EXPECT_TRUE(text.empty() || text == ", Version 1.2.3.4") << o;
    }
    WriteAll(H("short.exe"), pe.substr(0, 0x50));
    DWORD h = 0;
    EXPECT_EQ(GetFileVersionInfoSize(W("short.exe").c_str(), &h), 0u);
}

}  // namespace
