// Icons of .ico files, PE libraries built during the test with windres and ld, and hand-built NE
// files; wrestool is the oracle of what a PE library holds.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/arclist_fixture.h"
#include "foundation/fsworld.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/iconres.h"
#include "platform/win16/shellicon.h"
#include "platform/win16/sysinfo.h"

namespace {

using arctest::RunTool;

std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// An .ico of one square picture in one colour, written by Qt.
std::vector<BYTE> QtIco(int edge, QRgb colour)
{
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    EXPECT_TRUE(writer.write(image));
    return std::vector<BYTE>(data.begin(), data.end());
}

// A 16-bit NE library holding the icon images (RT_ICON ids 1..n) and one group per image
// (RT_GROUP_ICON ids 100 + i), alignment shift 4.
std::vector<BYTE> NeWithIcons(const std::vector<std::vector<BYTE>>& icos)
{
    std::vector<BYTE> f(0x40, 0);
    f[0] = 'M';
    f[1] = 'Z';
    f[0x3C] = 0x40;
    std::vector<BYTE> ne(0x40, 0);
    ne[0] = 'N';
    ne[1] = 'E';
    ne[0x24] = 0x40;  // the resource table right after this header
    auto put16 = [](std::vector<BYTE>& v, WORD w) {
        v.push_back(static_cast<BYTE>(w));
        v.push_back(static_cast<BYTE>(w >> 8));
    };
    const std::size_t n = icos.size();
    const std::size_t tableSize = 2 + 2 * (8 + n * 12) + 2;
    std::size_t data = (0x80 + tableSize + 15) & ~std::size_t(15);
    std::vector<BYTE> table;
    put16(table, 4);
    std::vector<BYTE> blobs;
    std::vector<std::pair<std::size_t, std::size_t>> images, groups;
    for (const auto& ico : icos) {  // the image of each .ico
        const DWORD size = ico[14] | ico[15] << 8 | ico[16] << 16;
        const DWORD offset = ico[18] | ico[19] << 8;
        images.emplace_back(data + blobs.size(), size);
        blobs.insert(blobs.end(), ico.begin() + offset, ico.begin() + offset + size);
        blobs.resize((blobs.size() + 15) & ~std::size_t(15));
    }
    for (std::size_t i = 0; i < n; ++i) {  // a group directory per image
        std::vector<BYTE> g{0, 0, 1, 0, 1, 0};
        g.insert(g.end(), icos[i].begin() + 6, icos[i].begin() + 18);
        put16(g, static_cast<WORD>(i + 1));
        groups.emplace_back(data + blobs.size(), g.size());
        blobs.insert(blobs.end(), g.begin(), g.end());
        blobs.resize((blobs.size() + 15) & ~std::size_t(15));
    }
    for (WORD type : {WORD(0x8003), WORD(0x800E)}) {
        put16(table, type);
        put16(table, static_cast<WORD>(n));
        put16(table, 0);
        put16(table, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& r = type == 0x8003 ? images[i] : groups[i];
            put16(table, static_cast<WORD>(r.first >> 4));
            put16(table, static_cast<WORD>((r.second + 15) >> 4));
            put16(table, 0x30);
            put16(table, static_cast<WORD>(0x8000 | (type == 0x8003 ? i + 1 : 100 + i)));
            put16(table, 0);
            put16(table, 0);
        }
    }
    put16(table, 0);
    f.insert(f.end(), ne.begin(), ne.end());
    f.insert(f.end(), table.begin(), table.end());
    f.resize(data, 0);
    f.insert(f.end(), blobs.begin(), blobs.end());
    return f;
}

class IconResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong);
        EnsureVclApplication();
        dir = world.home + "/icons";
        std::filesystem::create_directories(dir);
        // The desktop's icon theme is the test's own (with no icons unless a test paints some),
        // so that files without icons of their own get the same answer on every desktop.
        themePaths = QIcon::themeSearchPaths();
        themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({QString::fromStdString(world.root + "/themes")});
        QIcon::setThemeName("kvtest");
    }
    void TearDown() override
    {
        EXPECT_EQ(kvwin::LiveIconCount(), 0u) << "every icon destroyed";
        QIcon::setThemeSearchPaths(themePaths);
        QIcon::setThemeName(themeName);
    }
    QStringList themePaths;
    QString themeName;
    // A PE library with the .ico files as icon groups 1 and 7.
    bool BuildDll(const std::vector<BYTE>& large, const std::vector<BYTE>& small)
    {
        WriteBytes(dir + "/a.ico", large);
        WriteBytes(dir + "/b.ico", small);
        std::ofstream(dir + "/x.rc") << "1 ICON \"a.ico\"\n7 ICON \"b.ico\"\n";
        return RunTool({"x86_64-w64-mingw32-windres", "--preprocessor=cat", "-O", "coff", "-o", "res.o", "x.rc"},
                       dir) == 0 &&
               RunTool({"x86_64-w64-mingw32-ld", "--dll", "-e", "0", "-o", "x.dll", "res.o"}, dir) == 0;
    }
    static QRgb Centre(HICON icon)
    {
        const QImage* image = kvwin::IconImage(icon);
        return image == nullptr ? 0 : image->pixel(image->width() / 2, image->height() / 2);
    }
    fstest::World world;
    std::string dir;
};

TEST_F(IconResources, APeLibraryGivesTheGroupsWrestoolFinds)
{
    ASSERT_TRUE(BuildDll(QtIco(32, 0xFFFF0000), QtIco(16, 0xFF0000FF)));
    const std::vector<BYTE> dll = ReadBytes(dir + "/x.dll");
    ASSERT_EQ(kvicon::ImageKindOf(dll), kvicon::ImageKind::PE);
    std::string listing;
    RunTool({"wrestool", "-l", "x.dll"}, dir, &listing);
    int groups = 0;
    for (std::size_t at = 0; (at = listing.find("--type=14", at)) != std::string::npos; ++at)
        ++groups;
    EXPECT_EQ(kvicon::CountIconGroups(dll), groups);
    // Group 7 by resource number and by position: wrestool's .ico of it begins with ours.
    std::string oracle;
    ASSERT_EQ(RunTool({"wrestool", "-x", "-t", "14", "-n", "7", "-o", "o.ico", "x.dll"}, dir, &oracle), 0);
    const std::vector<BYTE> expected = ReadBytes(dir + "/o.ico");
    for (int index : {-7, 1}) {
        SCOPED_TRACE(index);
        const std::vector<BYTE> ours = kvicon::IconGroupAsIco(dll, index);
        ASSERT_FALSE(ours.empty());
        ASSERT_LE(ours.size(), expected.size());
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), expected.begin()));
    }
    EXPECT_TRUE(kvicon::IconGroupAsIco(dll, 2).empty()) << "no third group";
    EXPECT_TRUE(kvicon::IconGroupAsIco(dll, -5).empty()) << "no group 5";
}

TEST_F(IconResources, ExtractIconAndExtractIconExReadLibrariesIcoAndNothingElse)
{
    ASSERT_TRUE(BuildDll(QtIco(32, 0xFFFF0000), QtIco(16, 0xFF0000FF)));
    WriteBytes(dir + "/n.exe", NeWithIcons({QtIco(32, 0xFF00FF00)}));
    world.Write("icons/plain.txt", "no icon here");
    // Pictures of the desktop's own formats are one icon each.
    QImage picture(48, 24, QImage::Format_ARGB32);
    picture.fill(0xFF00FFFFu);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir + "/p.png"), "PNG"));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir + "/p.xpm"), "XPM"));
    EXPECT_EQ(ExtractIcon(0, "c:\\icons\\p.png", 0xFFFFFFFFu), 1);
    EXPECT_EQ(ExtractIcon(0, "c:\\icons\\x.dll", 0xFFFFFFFFu), 2);
    EXPECT_EQ(ExtractIcon(0, "c:\\icons\\n.exe", 0xFFFFFFFFu), 1);
    EXPECT_EQ(ExtractIcon(0, "c:\\icons\\a.ico", 0xFFFFFFFFu), 1);
    struct Row {
        const char* file;
        int index;
        QRgb centre;  // 0: no icon
    };
    const Row rows[] = {
        {"c:\\icons\\x.dll", 0, 0xFFFF0000},
        {"c:\\icons\\x.dll", 1, 0xFF0000FF},
        {"c:\\icons\\x.dll", 2, 0},
        {"c:\\icons\\n.exe", 0, 0xFF00FF00},
        {"c:\\icons\\a.ico", 0, 0xFFFF0000},
        {"c:\\icons\\a.ico", 1, 0},
        {"c:\\icons\\p.png", 0, 0xFF00FFFF},
        {"c:\\icons\\p.png", 1, 0},
        {"c:\\icons\\p.xpm", 0, 0xFF00FFFF},
        {"c:\\icons\\plain.txt", 0, 0},
        {"c:\\icons\\missing.dll", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.file) + " " + std::to_string(r.index));
        const HICON icon = ExtractIcon(0, r.file, static_cast<UINT>(r.index));
        EXPECT_EQ(icon != 0, r.centre != 0);
        if (icon == 0)
            continue;
        EXPECT_EQ(Centre(icon), r.centre);
        EXPECT_EQ(kvwin::IconImage(icon)->width(), 32);
        EXPECT_TRUE(DestroyIcon(icon));
    }
    HICON large = 0, small = 0;
    ASSERT_EQ(ExtractIconEx("c:\\icons\\x.dll", -7, &large, &small, 1), 1u);
    EXPECT_EQ(kvwin::IconImage(small)->width(), 16);
    EXPECT_EQ(Centre(small), 0xFF0000FFu);
    DestroyIcon(large);
    DestroyIcon(small);
    EXPECT_EQ(ExtractIconEx("c:\\icons\\x.dll", -1, nullptr, nullptr, 0), 2u);
}

// Files without icons of their own take the desktop's: the Program Manager the theme's program
// icon, a host program the Icon of the desktop entry that runs it (a theme name or a picture
// file), a document its MIME type's icon. A theme of the test's own gives each its colour.
TEST_F(IconResources, FilesWithoutIconsTakeTheDesktopsIcons)
{
    const std::string theme = world.root + "/themes/kvtest";
    std::filesystem::create_directories(theme + "/32x32/apps");
    std::filesystem::create_directories(theme + "/32x32/mimetypes");
    std::ofstream(theme + "/index.theme") << "[Icon Theme]\nName=kvtest\nDirectories=32x32/apps,32x32/mimetypes\n"
                                             "[32x32/apps]\nSize=32\nType=Fixed\n[32x32/mimetypes]\nSize=32\nType=Fixed\n";
    auto paint = [](const std::string& file, QRgb colour) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
    };
    paint(theme + "/32x32/apps/application-x-executable.png", 0xFF102030);
    paint(theme + "/32x32/apps/kvtool.png", 0xFF405060);
    paint(theme + "/32x32/mimetypes/text-plain.png", 0xFF708090);
    paint(theme + "/32x32/apps/folder.png", 0xFFB0C0D0);
    paint(theme + "/32x32/apps/text-x-generic.png", 0xFFC0D0E0);
    paint(dir + "/own.png", 0xFFA0B0C0);
    // Two host programs started by desktop entries, one by its name along PATH, one by its path;
    // a third no entry runs.
    const std::string bin = world.home + "/tools";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(world.root + "/data/applications/sub");
    for (const char* tool : {"kvtool", "kvpainted", "kvlonely"}) {
        std::ofstream(bin + "/" + tool) << "#!/bin/sh\n";
        std::filesystem::permissions(bin + "/" + tool, std::filesystem::perms::owner_all);
    }
    const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    std::ofstream(world.root + "/data/applications/kvtool.desktop")
        << "[Desktop Entry]\nType=Application\nName=Tool\nExec=env LANG=C kvtool %f\nIcon=kvtool\n";
    std::ofstream(world.root + "/data/applications/sub/painted.desktop")
        << "[Desktop Entry]\nType=Application\nName=Painted\nExec=\"" << bin << "/kvpainted\"\nIcon=" << dir << "/own.png\n";
    world.Write("icons/plain.txt", "no icon here");
    std::ofstream(bin + "/korvane") << "#!/bin/sh\n";
    std::filesystem::permissions(bin + "/korvane", std::filesystem::perms::owner_all);
    kvwin::SetModuleHostPathForTest(bin + "/korvane");

    // The Program Manager has icons 0 and 1 (the editors give a program without icons its
    // icon 1); the program's own file has a folder's (1) and a file's (2); the others have one.
    struct Row {
        const char* file;
        int index;
        QRgb centre;  // 0: no icon
        int count;
    };
    const Row rows[] = {
        {"c:\\windows\\progman.exe", 1, 0xFF102030, 2},
        {"PROGMAN.EXE", 0, 0xFF102030, 2},
        {"c:\\tools\\korvane", 1, 0xFFB0C0D0, 3},
        {"c:\\tools\\korvane", 2, 0xFFC0D0E0, 3},
        {"c:\\tools\\kvtool", 0, 0xFF405060, 1},
        {"c:\\tools\\kvpainted", 0, 0xFFA0B0C0, 1},
        {"c:\\tools\\kvlonely", 0, 0, 0},
        {"c:\\icons\\plain.txt", 0, 0xFF708090, 1},
        {"c:\\icons\\missing.txt", 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const HICON icon = ExtractIcon(0, r.file, static_cast<UINT>(r.index));
        EXPECT_EQ(icon != 0, r.centre != 0);
        EXPECT_EQ(ExtractIcon(0, r.file, 0xFFFFFFFFu), r.count);
        EXPECT_EQ(ExtractIconEx(r.file, -1, nullptr, nullptr, 0), static_cast<UINT>(r.count));
        EXPECT_EQ(ExtractIcon(0, r.file, static_cast<UINT>(std::max(r.count, 1))), 0) << "no icon past the last";
        HICON large = 0, small = 0;
        EXPECT_EQ(ExtractIconEx(r.file, r.index, &large, &small, 1), r.centre != 0 ? 1u : 0u);
        if (icon != 0) {
            EXPECT_EQ(Centre(icon), r.centre);
            EXPECT_EQ(kvwin::IconImage(small)->width(), 16);
            EXPECT_EQ(Centre(small), r.centre);
        }
        for (HICON h : {icon, large, small})
            if (h != 0)
                DestroyIcon(h);
    }
    setenv("PATH", path.c_str(), 1);
    kvwin::SetModuleHostPathForTest("");
}

TEST_F(IconResources, DamagedFilesGiveNoIcon)
{
    const std::vector<BYTE> ne = NeWithIcons({QtIco(32, 0xFF00FF00), QtIco(16, 0xFF0000FF)});
    ASSERT_EQ(kvicon::CountIconGroups(ne), 2);
    ASSERT_FALSE(kvicon::IconGroupAsIco(ne, 1).empty());
    // Every cut of the file, and every single byte set to 0xFF, gives an answer and no crash.
    for (std::size_t cut = 0; cut < ne.size(); cut += 7) {
        const std::span<const BYTE> part(ne.data(), cut);
        for (int i = -1; i < 3; ++i)
            (void)kvicon::IconGroupAsIco(part, i);
    }
    std::vector<BYTE> bad = ne;
    for (std::size_t at = 0; at < 0x200 && at < bad.size(); ++at) {
        const BYTE keep = bad[at];
        bad[at] = 0xFF;
        for (int i = 0; i < 2; ++i)
            (void)kvicon::IconGroupAsIco(bad, i);
        bad[at] = keep;
    }
    // A group that claims more images than it holds, and an image beyond the file's end.
    struct Row {
        const char* what;
        std::size_t at;
        BYTE value;
    };
    const std::size_t groupAt = std::size_t(ne[0x40 + 0x40 + 2 + 8 + 24 + 8] | ne[0x40 + 0x40 + 2 + 8 + 24 + 9] << 8) << 4;
    const Row rows[] = {
        {"image count 200", groupAt + 4, 200},
        {"group type 2", groupAt + 2, 2},
        {"alignment shift 40", 0x80, 40},
        {"new header beyond the file", 0x3D, 0x7F},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<BYTE> v = ne;
        v[r.at] = r.value;
        EXPECT_TRUE(kvicon::IconGroupAsIco(v, 0).empty());
    }
}

}  // namespace
