// The pictures of the panel rows: standard pictures, association icons through the registration
// database and WIN.INI, the desktop theme's icons, the caches and the trace file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageWriter>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/settings.h"
#include "panelfixture.h"
#include "panels/fileicons.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"

namespace {

using paneltest::PanelFixture;

// Checks where the picture of a panel row comes from: the kind of entry, the registered
// association, WIN.INI, the desktop theme or, failing these, a standard picture. The fixture lays
// out icon files and a small theme in plain colours, so that one pixel tells which source was
// used. Pictures are drawn by LoadPanelPictures and stay until FreeFileIcons, so a test that
// changes the colours or the icon library frees and loads them again. Found icons go through an
// association cache and a bitmap cache, which some tests watch by count or through the trace file.
void WriteIco(const std::string& path, int edge, QRgb colour)
{
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(colour);
    QImageWriter writer(QString::fromStdString(path), "ico");
    ASSERT_TRUE(writer.write(image));
}

// The parent folders are made first, since saving an image does not create them. A failed ASSERT
// in such a helper leaves only the helper, not the test that called it.
void WritePng(const std::string& path, int edge, QRgb colour)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Sets the unnamed value of a key below HKEY_CLASSES_ROOT, the place where a file class and its
// DefaultIcon are looked up.
void SetHkcr(const char* key, const char* value)
{
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value, static_cast<DWORD>(std::strlen(value))), 0);
}

class FileIcons : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // A global of the program, kept so that TearDown can put it back for other tests.
        savedWin95 = IsWin95OrLater;
        IsWin95OrLater = 1;
        // Level 2 includes the association lookup; one test lowers it to 1 to see the lookup left
        // out.
        Showicons = 2;
        PanelMetrics.PictureSize = 16;
        PanelColors = TPanelColors();
        std::snprintf(SettingsFilePath, MAX_PATH, "%s", "c:\\korvane.ini");
        // The world's home folder is what the tests address as drive C:, so these files are
        // c:\icons\red.ico and c:\icons\blue.ico.
        std::filesystem::create_directories(world.fs.home + "/icons");
        WriteIco(world.fs.home + "/icons/red.ico", 32, 0xFFFF0000);
        WriteIco(world.fs.home + "/icons/blue.ico", 32, 0xFF0000FF);
        // A theme of our own: text/plain has an icon, nothing else.
        const std::string theme = world.fs.root + "/theme";
        std::filesystem::create_directories(theme + "/kvtest");
        std::ofstream(theme + "/kvtest/index.theme")
            << "[Icon Theme]\nName=kvtest\nDirectories=16x16/mimetypes,32x32/mimetypes\n\n"
               "[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Fixed\n\n"
               "[32x32/mimetypes]\nSize=32\nContext=MimeTypes\nType=Fixed\n";
        // Green is used by neither .ico file, so a green centre can only come from the theme.
        WritePng(theme + "/kvtest/16x16/mimetypes/text-plain.png", 16, 0xFF00FF00);
        WritePng(theme + "/kvtest/32x32/mimetypes/text-plain.png", 32, 0xFF00FF00);
        QIcon::setThemeSearchPaths({QString::fromStdString(theme)});
        QIcon::setThemeName("kvtest");
        InitFileIconUnit();
        ResetIconTrace();
        LoadPanelPictures(0);
    }
    void TearDown() override
    {
        FreeFileIcons();
        IsWin95OrLater = savedWin95;
        Showicons = 2;
        SettingsFilePath[0] = '\0';
        PanelFixture::TearDown();
    }
    // A picture is two squares, one above the other: the icon on the panel background, then the
    // same on the cursor bar. At width 16 this reads pixel (8,8), or (8,24) with `lower`. Alpha is
    // forced to opaque so that the result compares with 0xFF constants; a missing bitmap gives 0,
    // which matches none of them.
    static QRgb Centre(HBITMAP bitmap, bool lower = false)
    {
        const QImage* image = kvgdi::BitmapImage(bitmap);
        if (image == nullptr)
            return 0;
        const int s = image->width();
        return image->pixel(s / 2, s / 2 + (lower ? s : 0)) | 0xFF000000u;
    }
    // The default attribute 0x20 is an ordinary file; rows for folders pass 0x10, and adding 0x02
    // makes either one hidden.
    static HBITMAP Picture(const char* name, BYTE attr = 0x20, BYTE flags = 0)
    {
        const tfileitem entry(name, nullptr, 0, 0, 0, 0, attr, flags, 0);
        return ChooseEntryPicture(entry, LeftPanel);
    }
    BYTE savedWin95 = 0;
};

TEST_F(FileIcons, StandardPicturesByKindOfEntry)
{
    struct Row {
        const char* name;
        BYTE attr, flags;
        int picture;
    };
    // The attribute and flags can outweigh the name: h.txt with 0x22 gets the hidden picture and
    // not the document, and a.zip changes to the marked archive when highlighted.
    const Row rows[] = {
        {"..", 0x10, 0, ppUp},
        {"..", 0x10, efShared, ppSharedFolder},
        {"dir", 0x10, 0, ppFolder},
        {"dir", 0x10, efHighlight, ppMarkedFolder},
        {"dir", 0x12, 0, ppHiddenFolder},
        {"a.zip", 0x20, 0, ppArchive},
        {"a.zip", 0x20, efHighlight, ppMarkedArchive},
        {"h.txt", 0x22, 0, ppHiddenFile},
        {"x.com", 0x20, 0, ppProgram},
        {"x.exe", 0x20, 0, ppProgram},
        {"x.pif", 0x20, 0, ppPif},
        {"x.lnk", 0x20, 0, ppLink},
        {"x.uue", 0x20, 0, ppEncoded},
        {"x.unknownext", 0x20, 0, ppDocument},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Without this check a picture that failed to load would compare equal to a failed lookup,
        // 0 against 0.
        ASSERT_NE(PanelPictures[r.picture], 0);
        EXPECT_EQ(Picture(r.name, r.attr, r.flags), PanelPictures[r.picture]);
    }
    // The theme has an icon for text files, so x.txt would not get the plain document at level 2.
    // Folders do not depend on the level.
    Showicons = 1;
    EXPECT_EQ(Picture("x.txt"), PanelPictures[ppDocument]) << "Showicons 1: no association looked up";
    EXPECT_EQ(Picture("dir", 0x10), PanelPictures[ppFolder]);
}

TEST_F(FileIcons, AssociationsNameTheIconFile)
{
    // The lookup takes two steps: the extension's key names a class, and the class's DefaultIcon
    // names file and index.
    SetHkcr(".aaa", "aaafile");
    SetHkcr("aaafile\\DefaultIcon", "c:\\icons\\blue.ico,0");
    SetHkcr(".bbb", "bbbfile");
    SetHkcr("bbbfile\\DefaultIcon", "\"%1\"");
    SetHkcr("bbbfile\\shell\\open\\Command", "\"c:\\icons\\red.ico\" %1");
    SetHkcr(".ccc", "cccfile");
    SetHkcr("cccfile\\DefaultIcon", "c:\\icons\\blue.ico,zz");
    WriteProfileString("Extensions", "ddd", "c:\\icons\\red.ico ^.ddd");
    SetHkcr(".eee", "eeefile");
    // No such file is created. The extension is associated but yields no icon, which gives the
    // program picture, while an extension nobody knows gives the document.
    SetHkcr("eeefile\\DefaultIcon", "c:\\icons\\none.dll,3");
    struct Row {
        const char* ext;
        QRgb centre;
    };
    const Row rows[] = {
        {"aaa", 0xFF0000FF},  // DefaultIcon
        {"bbb", 0xFFFF0000},  // "%1": the open command's program
        {"ccc", 0xFF0000FF},  // a bad index counts as 0
        {"ddd", 0xFFFF0000},  // WIN.INI [Extensions]
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ext);
        EXPECT_EQ(Centre(GetFileIcon("f", r.ext, 16, LeftPanel)), r.centre);
    }
    EXPECT_EQ(GetFileIcon("f", "eee", 16, LeftPanel), PanelPictures[ppProgram]) << "named file without an icon";
    EXPECT_EQ(GetFileIcon("f", "zzq", 16, LeftPanel), PanelPictures[ppDocument]) << "nothing known";
    // Sizes 16 and 32 of one icon file are two cache items.
    const int before = IconBitmapCache->Count();
    // Dropping only the associations forces a new lookup while the 16 pixel bitmap stays cached.
    // The count then rises by exactly one, for the 32 pixel version of the same file.
    ClearIconAssocCache();
    const HBITMAP large = GetFileIcon("f", "aaa", 32, LeftPanel);
    EXPECT_EQ(kvgdi::BitmapImage(large)->width(), 32);
    EXPECT_EQ(kvgdi::BitmapImage(large)->height(), 64);
    EXPECT_EQ(IconBitmapCache->Count(), before + 1);
    EXPECT_EQ(kvgdi::BitmapImage(GetFileIcon("f", "aaa", 16, LeftPanel))->width(), 16);
}

TEST_F(FileIcons, TheDesktopThemeStandsInWhereNothingIsAssociated)
{
    const HBITMAP text = GetFileIcon("notes", "txt", 16, LeftPanel);
    EXPECT_EQ(Centre(text), 0xFF00FF00u) << "text/plain from the theme";
    const int count = IconBitmapCache->Count();
    // Another name and upper case letters return the very same handle, so neither is part of the
    // key.
    EXPECT_EQ(GetFileIcon("other", "TXT", 16, LeftPanel), text) << "cached per extension";
    EXPECT_EQ(IconBitmapCache->Count(), count);
    EXPECT_EQ(GetFileIcon("img", "png", 16, LeftPanel), PanelPictures[ppDocument]) << "no theme icon";
}

TEST_F(FileIcons, PicturesHoldTheIconOnTheBackgroundAndOnTheBar)
{
    // SetUp has already drawn the pictures in the default colours; they must be freed for the new
    // ones to show.
    FreeFileIcons();
    // These colours have red in the lowest byte, while QImage pixels have blue there. So 0x0000FF
    // here is compared with 0xFFFF0000 below.
    PanelColors.BackColor = 0x0000FF;    // red
    PanelColors.CursorColor = 0x00FF00;  // green
    LoadPanelPictures(0);
    const QImage* folder = kvgdi::BitmapImage(PanelPictures[ppFolder]);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->width(), 16);
    EXPECT_EQ(folder->height(), 32);
    // The corner is a spot the folder drawing leaves transparent, so the colour beneath shows. Row
    // 16 is the first row of the lower square.
    EXPECT_EQ(folder->pixel(0, 0) | 0xFF000000u, 0xFFFF0000u) << "top half on the background";
    EXPECT_EQ(folder->pixel(0, 16) | 0xFF000000u, 0xFF00FF00u) << "bottom half on the bar";
}

TEST_F(FileIcons, AnIconLibraryGivesThePicturesAndAMissingOneIsIgnored)
{
    FreeFileIcons();
    WritePrivateProfileString("Configuration", "IconLib", "c:\\icons\\missing.dll", SettingsFilePath);
    LoadPanelPictures(0);
    EXPECT_TRUE(PanelPicturesLoaded);
    for (HBITMAP b : PanelPictures)
        EXPECT_NE(b, 0) << "the program's own pictures";
    // The centre colour is kept, not the handle, as the pictures are freed and drawn anew before
    // the comparison.
    const QRgb own = Centre(PanelPictures[ppDocument]);
    FreeFileIcons();
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull()) << "no library: the program keeps its icon";
    // An .ico file as library holds one icon (number 0): only pictures without it keep their own.
    WritePrivateProfileString("Configuration", "IconLib", "c:\\icons\\blue.ico", SettingsFilePath);
    LoadPanelPictures(0);
    EXPECT_EQ(Centre(PanelPictures[ppDocument]), own);
    // The library's first icon becomes the program's own.
    const QImage icon = QGuiApplication::windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixel(16, 16) | 0xFF000000u, 0xFF0000FFu);
    // The window icon belongs to the whole application and outlives the fixture. Left set, it
    // would break the isNull check above if the test ran again in the same process.
    QGuiApplication::setWindowIcon(QIcon());
}

TEST_F(FileIcons, TheTraceFileRecordsEveryStep)
{
    WritePrivateProfileString("Configuration", "DebugIcon", "1", SettingsFilePath);
    SetHkcr(".aaa", "aaafile");
    SetHkcr("aaafile\\DefaultIcon", "c:\\icons\\blue.ico,0");
    // The first request goes the whole way and fills both caches; the second, for another file of
    // the same extension, must end in an association cache hit.
    GetFileIcon("f", "aaa", 16, LeftPanel);
    GetFileIcon("g", "aaa", 16, LeftPanel);
    std::ifstream in(world.fs.home + "/iconlog.txt");
    std::vector<std::string> lines;
    // Trace lines may end in CR LF. Where there is no CR, find returns npos and the whole line is
    // kept.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(40, '-'));
    EXPECT_EQ(lines[1], "aaa  ============== Requesting icon for file: f.aaa, Size: 16");
    // The value after the arrow is not known beforehand, so it is taken from the end of the third
    // line and put into the expected text.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "aaa  ExtractIconEx: c:\\icons\\blue.ico, 0 -> " +
                                                         lines[2].substr(lines[2].rfind(' ') + 1)),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "aaa  Add to BMP cache: c:\\icons\\blue.ico -> 0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "aaa  Add to association cache: 0 -> 0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "aaa  Assoc. cache hit: c:\\icons\\blue.ico: 0"), lines.end());
}

}  // namespace
