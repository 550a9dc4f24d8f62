// Installing files into a private world: plain copies with their results, members routed by
// their version, language, "windows\" and "system\" folders, settings files kept, the "$" route
// by version, inner archives, and hostile names that never land outside the target.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "install/installfiles.h"
#include "install/setupprogress.h"
#include "platform/win16/msgbox.h"
#include "neimage.h"
#include "setupworld.h"

namespace {

using setuptest::Quote;
using setuptest::MakeNe;
using setuptest::ReadAll;
using setuptest::SetDosAttributes;

// Supplies a setup folder, a target folder and a Windows directory below one private home, so a
// test can see everything an install wrote, including what went to the wrong place. Message boxes
// are recorded instead of shown.
class InstallFiles : public setuptest::World {
protected:
    void SetUp() override
    {
        World::SetUp();
        SetupRunState& run = SetupRun();
        // Source and target folder are also the bounds that PlainCopyResults tests: a path outside
        // them must give an error.
        run.sourceFolder = "C:\\setup\\";
        run.targetFolder = "C:\\target\\";
        run.infPath = "C:\\setup\\kvsetup.inf";
        run.versionMask = 3;
        // Names lang as the folder of language files; the routing tests rely on it.
        Write("setup/kvsetup.inf", "[LangName]\nlangdir=lang\n");
        std::filesystem::create_directories(H("target"));
        windows = fs.home + "/.config/korvane";
        // Upper case on purpose: archives spell the folder "system", and the files are expected to
        // land in this existing one.
        std::filesystem::create_directories(windows + "/SYSTEM");
        // Every box is answered with OK, so a test never waits for a user. Tests that expect a
        // silent run check that boxes is empty.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must be gone before the fixture is.
        kvwin::SetMessageBoxHook(nullptr);
        World::TearDown();
    }

    // The files below a host folder, relative, '/' separated.
    std::set<std::string> Files(const std::string& hostFolder) const
    {
        // A folder that does not exist counts as empty. Links are listed by name but not entered,
        // so a link to another folder shows as one entry and the files behind it stay out of the
        // set.
        std::set<std::string> out;
        if (!std::filesystem::exists(hostFolder))
            return out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(hostFolder))
            if (e.is_regular_file() || e.is_symlink())
                out.insert(e.path().lexically_relative(hostFolder).string());
        return out;
    }

    std::int16_t InstallZip(const std::string& archive)
    {
        DWORD done = 0;
        // The target is given as a path whose last part, x, does not become a folder: top.txt is
        // expected at C:\target\top.txt.
        return InstallZipMembers(C("setup/" + archive).c_str(), "C:\\target\\x", done, 0, 0, 0);
    }

    std::string windows;
    std::vector<std::string> boxes;
};

TEST_F(InstallFiles, MembersAreRoutedByVersionLanguageAndFolder)
{
    // Each file's content is its own path in the archive, so an installed file tells which member
    // it came from even after folders were taken out of its name.
    for (const char* f : {"16/a16.txt", "32/a32.txt", "16/32/both.txt", "x16/plain.txt", "windows/win.txt",
                          "system/sys.dll", "32/system/sys32.dll", "lang/kv_de.lng", "lang/kv_fr.lng",
                          "other/kv_fr.lng", "top.txt"})
        Write(std::string("pack/") + f, f);
    ASSERT_EQ(Zip("pack", "-r ../setup/files.zip ."), 0);
    SetupRun().languageFile = "kv_de";
    // Mask bit 1 stands for the 16 folders and bit 2 for the 32 folders. both.txt lies below both
    // and is installed under any of the three masks, while sys32.dll needs bit 2 and is missing in
    // the first case. x16 is an ordinary folder name and stays in the path. lang/kv_fr.lng appears
    // nowhere, since kv_de is the chosen language, but the file of that name in other does.
    struct Case {
        WORD mask;
        std::set<std::string> target, windowsFiles;
    } cases[] = {
        {1, {"a16.txt", "both.txt", "x16/plain.txt", "lang/kv_de.lng", "other/kv_fr.lng", "top.txt"},
         {"win.txt", "SYSTEM/sys.dll"}},
        {2, {"a32.txt", "both.txt", "x16/plain.txt", "lang/kv_de.lng", "other/kv_fr.lng", "top.txt"},
         {"win.txt", "SYSTEM/sys.dll", "SYSTEM/sys32.dll"}},
        {3, {"a16.txt", "a32.txt", "both.txt", "x16/plain.txt", "lang/kv_de.lng", "other/kv_fr.lng", "top.txt"},
         {"win.txt", "SYSTEM/sys.dll", "SYSTEM/sys32.dll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // Files from the case before would otherwise stay and hide a member that this mask should
        // leave out. The Windows directory itself is kept, because it holds more than the
        // archive's files.
        std::filesystem::remove_all(H("target"));
        std::filesystem::create_directories(H("target"));
        std::filesystem::remove(windows + "/win.txt");
        std::filesystem::remove_all(windows + "/SYSTEM");
        std::filesystem::create_directories(windows + "/SYSTEM");
        SetupRun().versionMask = c.mask;
        EXPECT_EQ(InstallZip("files.zip"), InstallDone);
        EXPECT_EQ(Files(H("target")), c.target);
        std::set<std::string> win = Files(windows);
        // Not part of the archive, so it is taken out of the comparison; erasing an absent name
        // does nothing.
        win.erase("platform.ini");
        EXPECT_EQ(win, c.windowsFiles);
        EXPECT_EQ(ReadAll(H("target/both.txt")), "16/32/both.txt");
        // The size pass counts exactly what the install pass installs.
        std::uint64_t sum = 0;
        // The sum is over the unpacked files on disk, so the size pass must report unpacked bytes
        // and apply the same mask and language choice.
        for (const auto& f : c.target)
            sum += std::filesystem::file_size(H("target/" + f));
        for (const auto& f : c.windowsFiles)
            sum += std::filesystem::file_size(windows + "/" + f);
        EXPECT_EQ(ZipMembersSize(C("setup/files.zip").c_str(), 0, 0), sum);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InstallFiles, SettingsStoredAtMidnightAndWindowsFilesAreNotOverwritten)
{
    Write("pack/cfg.ini", "new settings");
    Write("pack/prog.txt", "new program");
    Write("pack/windows/w.txt", "new windows file");
    // The time stamp of exactly midnight is what marks a settings file as one to keep. It must be
    // set before zip runs, as the archive records it.
    ASSERT_EQ(std::system(("touch -t 202401010000.00 " + Quote(H("pack/cfg.ini"))).c_str()), 0);
    ASSERT_EQ(Zip("pack", "-r ../setup/files.zip ."), 0);
    struct Case {
        const char* name;
        bool present;
        // Each kept file has a counterpart that is missing beforehand and must then be installed,
        // so "kept" cannot be confused with "never written". prog.txt carries no midnight stamp
        // and is replaced.
        std::string host, expected;
    } cases[] = {
        {"midnight settings file kept", true, H("target/cfg.ini"), "old"},
        {"midnight settings file missing", false, H("target/cfg.ini"), "new settings"},
        {"program replaced", true, H("target/prog.txt"), "new program"},
        {"windows file kept", true, windows + "/w.txt", "old"},
        {"windows file missing", false, windows + "/w.txt", "new windows file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run installs the whole archive, so the file under test exists from the run before
        // and is brought to the row's starting state first.
        std::filesystem::remove(c.host);
        if (c.present)
            std::ofstream(c.host) << "old";
        EXPECT_EQ(InstallZip("files.zip"), InstallDone);
        EXPECT_EQ(ReadAll(c.host), c.expected);
    }
}

TEST_F(InstallFiles, DollarRouteReplacesByVersionInOneRename)
{
    struct Case {
        const char* name;
        // These are the upper halves of the file version; the lower half is 0 throughout, so the
        // row's two numbers alone decide.
        unsigned oldVersion, newVersion;
        bool replaced;
    } cases[] = {
        {"higher version replaces", 0x00010000, 0x00020000, true},
        {"equal version keeps", 0x00020000, 0x00020000, false},
        {"lower version keeps", 0x00030000, 0x00020000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(H("pack"));
        Write("pack/system/lib.dll", MakeNe(c.newVersion, 0));
        // zip adds to an archive that is already there, so the old one is removed to start anew.
        std::filesystem::remove(H("setup/files.zip"));
        ASSERT_EQ(Zip("pack", "-r ../setup/files.zip ."), 0);
        std::string zip = ReadAll(H("setup/files.zip"));
        // 0x21 is the DOS read-only bit (0x01) with the archive bit (0x20). It has to be patched
        // into the finished archive, and the name must match the stored one exactly, with its
        // forward slash.
        SetDosAttributes(zip, "system/lib.dll", 0x21);
        Write("setup/files.zip", zip);
        const std::string old = MakeNe(c.oldVersion, 0);
        std::ofstream(windows + "/SYSTEM/lib.dll", std::ios::binary) << old;
        // A replaced file sets this flag, so it is cleared for each case; otherwise the first case
        // would answer for the next two.
        SetupRun().restart = false;
        EXPECT_EQ(InstallZip("files.zip"), InstallDone);
        EXPECT_EQ(ReadAll(windows + "/SYSTEM/lib.dll"), c.replaced ? MakeNe(c.newVersion, 0) : old);
        // The new file is unpacked under the name with its last letter changed to $. It must be
        // gone in either outcome, renamed over the old file or thrown away.
        EXPECT_FALSE(std::filesystem::exists(windows + "/SYSTEM/lib.dl$")) << "the $ file is gone";
        EXPECT_EQ(SetupRun().restart, c.replaced);
    }
    EXPECT_TRUE(boxes.empty());
}

// An empty name installs every inner archive, a given one only its match, regardless of case. A
// name that matches nothing is no error and installs nothing.
TEST_F(InstallFiles, InnerArchivesWithAndWithoutAName)
{
    Write("in1/one.txt", "1");
    Write("in2/two.txt", "22");
    std::filesystem::create_directories(H("pack"));
    ASSERT_EQ(Zip("in1", "../pack/first.zip one.txt"), 0);
    ASSERT_EQ(Zip("in2", "../pack/second.zip two.txt"), 0);
    // Option -0 stores the inner archives without compressing them again.
    ASSERT_EQ(Zip("pack", "-0 ../setup/nested.zip first.zip second.zip"), 0);
    struct Case {
        const char* name;
        std::set<std::string> files;
        DWORD size;
    } cases[] = {
        {"", {"one.txt", "two.txt"}, 3},
        {"SECOND.ZIP", {"two.txt"}, 2},
        {"absent.zip", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(H("target"));
        std::filesystem::create_directories(H("target"));
        DWORD done = 0;
        EXPECT_EQ(InstallNestedZip(C("setup/nested.zip").c_str(), "C:\\target\\x", c.name, done, 0), InstallDone);
        EXPECT_EQ(Files(H("target")), c.files);
        EXPECT_EQ(NestedZipSize(C("setup/nested.zip").c_str(), c.name), c.size);
        // The progress count must end exactly at the size announced beforehand.
        EXPECT_EQ(done, c.size);
    }
    // A missing outer archive is treated like an absent inner one: nothing to do, and no error.
    DWORD done = 0;
    EXPECT_EQ(InstallNestedZip(C("setup/missing.zip").c_str(), "C:\\target\\x", "", done, 0), InstallDone);
}

TEST_F(InstallFiles, PlainCopyResults)
{
    Write("setup/prog.txt", std::string(100000, 'p'));
    // A regular file in the place of a folder makes target/blocker/p.txt impossible to create,
    // whatever rights the test runs with.
    Write("target/blocker", "a file where a folder should be");
    struct Case {
        const char* name;
        std::string source, destination;
        bool cancel;
        std::int16_t result;
    } cases[] = {
        {"copied", C("setup/prog.txt"), C("target/prog.txt"), false, InstallDone},
        {"same file", C("setup/prog.txt"), C("setup/prog.txt"), false, InstallSameFile},
        {"missing source", C("setup/none.txt"), C("target/none.txt"), false, InstallReadError},
        {"source outside the setup folder", C("secret.txt"), C("target/s.txt"), false, InstallReadError},
        {"source climbing out", "C:\\setup\\..\\secret.txt", C("target/s.txt"), false, InstallReadError},
        {"destination outside", C("setup/prog.txt"), C("elsewhere.txt"), false, InstallWriteError},
        {"destination climbing out", C("setup/prog.txt"), "C:\\target\\..\\out.txt", false, InstallWriteError},
        {"destination unwritable", C("setup/prog.txt"), C("target/blocker/p.txt"), false, InstallWriteError},
        {"cancelled", C("setup/prog.txt"), C("target/cancelled.txt"), true, InstallCancelled},
    };
    // The file really exists, so the read errors for it come from its place outside the setup
    // folder and not from its absence.
    Write("secret.txt", "secret");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cancel)
            SetupProgressCancel();
        DWORD done = 0;
        EXPECT_EQ(CopyInstallFile(c.source.c_str(), c.destination.c_str(), done, 0), c.result);
    }
    EXPECT_EQ(ReadAll(H("target/prog.txt")), std::string(100000, 'p'));
    // No failed or cancelled row may leave a file behind, not even a partial one.
    EXPECT_EQ(Files(H("target")), (std::set<std::string>{"prog.txt", "blocker"}));
    EXPECT_FALSE(std::filesystem::exists(H("elsewhere.txt")));
    EXPECT_FALSE(std::filesystem::exists(H("out.txt")));
}

TEST_F(InstallFiles, FullDiskInAChildUnderAFileSizeLimit)
{
    Write("setup/big.bin", std::string(200000, 'b'));
    Write("target/big.bin", "the old file");
    // The limit is set in a child because a lowered hard limit cannot normally be raised again and
    // would hamper the tests that follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default a write past the limit ends the process with this signal. Ignored, the write
        // fails with an error instead, which the copy must report as a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 50000 bytes, a quarter of the 200000 to be copied, so the
        // copy fails midway.
        rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        DWORD done = 0;
        const std::int16_t r = CopyInstallFile(C("setup/big.bin").c_str(), C("target/big.bin").c_str(), done, 0);
        // _exit leaves without running destructors or exit handlers, so the child does not clear
        // away the world the parent still uses. 0 means the expected result; otherwise 10 plus the
        // low four bits of the result, 10 to 25, tells what came instead.
        _exit(r == InstallDiskFull ? 0 : 10 + (r & 0xF));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old file stands as it was, and no partial file is left beside it.
    EXPECT_EQ(ReadAll(H("target/big.bin")), "the old file");
    EXPECT_EQ(Files(H("target")), std::set<std::string>{"big.bin"});
}

TEST_F(InstallFiles, CancelByTheProgressCommandStopsAnUnpack)
{
    Write("pack/big.bin", std::string(3000000, 'z'));
    ASSERT_EQ(Zip("pack", "../setup/big.zip big.bin"), 0);
    ASSERT_NE(OpenProgressDialog(0), 0u);
    // The request is made before the unpack starts, so the outcome does not depend on timing. The
    // dialog is opened first, as in a real run.
    SetupProgressCancel();
    EXPECT_EQ(InstallZip("big.zip"), InstallCancelled);
    ProgressClose();
    EXPECT_TRUE(Files(H("target")).empty());
}

TEST_F(InstallFiles, HostileMemberNamesNeverLandOutside)
{
    Write("pack/aa/evil.txt", "evil");
    Write("pack/Qabs.txt", "drive");
    Write("pack/Zroot.txt", "root");
    Write("pack/link/x.txt", "through a link");
    ASSERT_EQ(Zip("pack", "../setup/dots.zip aa/evil.txt"), 0);
    ASSERT_EQ(Zip("pack", "../setup/drive.zip Qabs.txt"), 0);
    ASSERT_EQ(Zip("pack", "../setup/root.zip Zroot.txt"), 0);
    ASSERT_EQ(Zip("pack", "../setup/link.zip link/x.txt"), 0);
    // zip would not store such names itself, so harmless ones are changed in the finished archive.
    // A name stands both in the member's own header and in the central directory, hence the loop.
    // Each replacement must have the length of the original, as "Qabs" and "Q:ab" have, or the
    // recorded lengths and offsets would no longer fit.
    auto patch = [this](const std::string& archive, const std::string& from, const std::string& to) {
        std::string zip = ReadAll(H("setup/" + archive));
        for (std::size_t at = zip.find(from); at != std::string::npos; at = zip.find(from, at + 1))
            zip.replace(at, from.size(), to);
        Write("setup/" + archive, zip);
    };
    // From C:\target this name leads to evil.txt in the home folder, which is checked below.
    patch("dots.zip", "aa/evil", "../evil");
    patch("drive.zip", "Qabs", "Q:ab");
    patch("root.zip", "Zroot", "/root");
    std::filesystem::create_directories(H("outside"));
    // link.zip keeps its plain name; the danger lies in the target, where its folder "link" is
    // already a link leading outside.
    std::filesystem::create_symlink(H("outside"), H("target/link"));
    for (const char* archive : {"dots.zip", "drive.zip", "root.zip", "link.zip"}) {
        SCOPED_TRACE(archive);
        EXPECT_EQ(InstallZip(archive), InstallWriteError);
    }
    EXPECT_TRUE(Files(H("outside")).empty());
    EXPECT_FALSE(std::filesystem::exists(H("evil.txt")));
    // Only the link made above is listed, so no refused member left anything inside the target
    // either.
    EXPECT_EQ(Files(H("target")), std::set<std::string>{"link"});
}

TEST_F(InstallFiles, MemberPathLongerThanAPathIsAReadErrorNotACutName)
{
    // Each part is short enough for a file name on common file systems; only the whole path
    // exceeds the 260 characters of a Windows path.
    const std::string part(120, 'd');
    const std::string longer = part + "/" + part + "/" + part + ".txt";  // 366 characters
    Write("pack/" + longer, "long");
    ASSERT_EQ(Zip("pack", "../setup/long.zip " + setuptest::Quote(longer)), 0);
    EXPECT_EQ(InstallZip("long.zip"), InstallReadError);
    EXPECT_TRUE(Files(H("target")).empty()) << "nothing lands under a cut name";
}

TEST_F(InstallFiles, VersionFoldersAndLanguageFiles)
{
    // VersionFolderBits returns 1 for a 16 folder, 2 for a 32 folder or their sum, and takes those
    // folders out of the path it is given. Hence x\16\y\32\c gives 3 and leaves x\y\c.
    struct Case {
        const char* path;
        int bits;
        const char* rest;
    } cases[] = {
        {"16\\a.exe", 1, "a.exe"},
        {"32\\system\\b.dll", 2, "system\\b.dll"},
        {"x\\16\\y\\32\\c", 3, "x\\y\\c"},
        {"x16\\d", 0, "x16\\d"},
        {"a\\x32\\32\\e", 0, "a\\x32\\32\\e"},  // only the first occurrence is looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A copy that may be changed, since the path is edited in place.
        std::string p = c.path;
        EXPECT_EQ(VersionFolderBits(p), c.bits);
        EXPECT_EQ(p, c.rest);
    }
    // Only files in the lang folder are held against the chosen language, without regard to case
    // or extension. xlang merely ends in the same letters, and a file without a folder is not
    // restricted.
    SetupRun().languageFile = "kv_de";
    EXPECT_TRUE(LanguageFileAllowed("LANG\\KV_DE.LNG"));
    EXPECT_FALSE(LanguageFileAllowed("lang\\kv_fr.lng"));
    EXPECT_TRUE(LanguageFileAllowed("xlang\\kv_fr.lng"));
    EXPECT_TRUE(LanguageFileAllowed("kv_fr.lng"));
    // With no language chosen, no language file is held back.
    SetupRun().languageFile.clear();
    EXPECT_TRUE(LanguageFileAllowed("lang\\kv_fr.lng"));
}

TEST_F(InstallFiles, VersionComparison)
{
    // v1 has the higher lower half (5 against 0) but the lower upper half, so v2 counts as newer
    // only if the upper halves are compared first. v2b differs from v2 in the lower half alone.
    Write("setup/v1.dll", MakeNe(0x00010000, 5));
    Write("setup/v2.dll", MakeNe(0x00020000, 0));
    Write("setup/v2b.dll", MakeNe(0x00020000, 1));
    Write("setup/plain.txt", "no version");
    struct Case {
        const char* newer;
        const char* existing;
        std::int16_t result;
    } cases[] = {
        {"v2.dll", "none.dll", 0}, {"v2.dll", "v1.dll", 1},  {"v2b.dll", "v2.dll", 1},
        {"v2.dll", "v2.dll", -1},  {"v1.dll", "v2.dll", -1}, {"plain.txt", "v1.dll", -2},
        {"v1.dll", "plain.txt", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.newer) + " over " + c.existing);
        EXPECT_EQ(CompareFileVersions(C(std::string("setup/") + c.newer).c_str(),
                                      C(std::string("setup/") + c.existing).c_str()),
                  c.result);
    }
}

}  // namespace
