// The outside packers against the real programs: names reach zip, arj and lha as they are, what
// they pack passes their own tests, what they unpack equals what the tools give, hostile names land
// nowhere outside the target, and no list file outlives its command (a missing program and a
// Cancel included).
#include "archive/arccmds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "archive/arctemp.h"
#include "archive/arctype.h"
#include "archive/extops.h"
#include "archive/extrun.h"
#include "archive/packset.h"
#include "archive/packworld.h"
#include "archive/unpacksel.h"
#include "archive/arclist.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "mainwin/maintimer.h"
#include "foundation/mainmsgs.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/strtable.h"
#include "hostile_archives.h"
#include "platform/host/hostnames.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace fs = std::filesystem;

namespace {

std::vector<WPARAM>& Commands()
{
    static std::vector<WPARAM> commands;
    return commands;
}

// Window procedure of the main window made in SetUp. It keeps only the command number of
// WM_EXECCOMMAND and answers 0 to everything, so a command is recorded but never carried out.
LRESULT RecordCommands(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_EXECCOMMAND)
        Commands().push_back(wParam);
    return 0;
}

// Passing one byte less than the buffer holds keeps the last zero of the cleared array, so the
// text is terminated even when it fills all 511 characters.
std::string TextOf(int number)
{
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

// Fixture that adds a message recorder, a recording main window and the leftover check to
// PackWorld. Its SetUp runs after the base class's and its TearDown undoes its own part before the
// base class's.
class ExtPeers : public packtest::PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        // The list is static and outlives a fixture, so commands of an earlier test in this
        // process would otherwise be counted here.
        Commands().clear();
        WNDCLASS wc;
        wc.lpfnWndProc = &RecordCommands;
        wc.lpszClassName = "KvExtPeersMain";
        RegisterClass(&wc);
        main_ = CreateWindow("KvExtPeersMain", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        SetMainFormHandle(main_);
        tempHost_ = kvhost::TempDirectoryHost();
    }
    void TearDown() override
    {
        // The handle is withdrawn before the window is destroyed, so the program is at no time
        // left with the handle of a dead window.
        SetMainFormHandle(0);
        DestroyWindow(main_);
        kvwin::SetMessageBoxHook(nullptr);
        PackWorld::TearDown();
    }
    // Writes to the Packer section of the settings; the value may be a bare program name or the
    // full path of a script.
    static void SetProgram(const char* key, const std::string& value) { WriteIniString("Packer", key, value.c_str()); }
    // List files and private folders that outlived their command.
    std::vector<std::string> TempLeftovers() const
    {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code a folder that cannot be opened gives an empty loop instead of an
        // exception.
        for (const auto& e : fs::directory_iterator(tempHost_, ec)) {
            const std::string name = e.path().filename().string();
            // A name counts when it starts with ~CMD, or with _kv and something more. The exact
            // names _kv and _kv_ are let through: _kv12 is a leftover, _kv_ is not.
            if (name.rfind("~CMD", 0) == 0 || (name.rfind("_kv", 0) == 0 && name != "_kv" && name != "_kv_"))
                out.push_back(name);
        }
        return out;
    }
    // Searches for the built-in text as a part of each message, so a message may carry a file name
    // around it. The whole unformatted text has to occur in it.
    bool Shown(int number) const
    {
        const std::string text = TextOf(number);
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Compares names and contents of two trees in both directions, so a file that is extra on
    // either side fails too. The output of diff becomes the failure text.
    int Diff(const std::string& a, const std::string& b)
    {
        std::string out;
        const int r = arctest::RunTool({"diff", "-r", Host(a), Host(b)}, "/", &out);
        EXPECT_EQ(r, 0) << out;
        return r;
    }
    // A small tree with one file at the top, one of 70000 bytes two folders down, and one without
    // write permission, which shows whether an unpacker keeps that attribute.
    void MakeSource()
    {
        Write("src/top.txt", "top");
        Write("src/dir/inner/deep.txt", packtest::TextBytes(70000));
        Write("src/dir/ro.txt", "read only");
        fs::permissions(Host("src/dir/ro.txt"), fs::perms::owner_read | fs::perms::group_read);
    }
    // An empty out is handed on as an empty target, which the tests use to check an archive
    // without unpacking it. Any other out is created first.
    bool Unpack(PackerTypeCode type, const std::string& archive, const std::string& out, const std::string& mask = "*.*",
                bool paths = true)
    {
        fs::create_directories(Host(out));
        BYTE flags = 0;
        return UnpackArchive(0, type, Win(archive), out.empty() ? std::string() : Win(out), mask, paths, flags, false,
                             false, false);
    }
    // Switches off the built-in ZIP, ARJ and LZH unpackers, so these types have to go to the
    // programs named in the settings. TAR has no switch here and keeps its built-in engine.
    void OutsideUnpacking()
    {
        SetPacker("InternalUnzip", 0);
        SetPacker("InternalUnarj", 0);
        SetPacker("InternalUnlzh", 0);
    }

    std::vector<std::string> messages;
    HWND main_ = 0;
    std::string tempHost_;
};

// Each name can break in its own way: a space splits an argument, quotes, semicolon, dollar and
// backtick mean something to a shell, a leading dash looks like an option, two names test letters
// outside ASCII and folders.
const std::vector<std::string> kOddNames = {"a b.txt", "q\"uo;te$`x.txt", "-lead.txt", "\xC3\xBCn\xC3\xAF.txt",
                                            "dir/sub/f.txt"};

TEST_F(ExtPeers, OddNamesReachThePackersAsTheyAre)
{
    // The commands run inside src or a check folder, both one level below the root, which is why
    // each archive is reached through "../".
    const struct {
        const char* tool;
        PackerTypeCode type;
        const char* archive;
        std::vector<std::string> list, test, unpack;
    } rows[] = {
        {"zip", PackerZipExternal, "o.zip", {"unzip", "-Z1", "../o.zip"}, {"unzip", "-tq", "../o.zip"}, {"unzip", "-q", "../o.zip"}},
        {"arj", PackerArj, "o.arj", {"arj", "v", "../o.arj"}, {"arj", "t", "-y", "../o.arj"}, {"arj", "x", "-y", "../o.arj"}},
        {"lha", PackerLzh, "o.lzh", {"lha", "l", "../o.lzh"}, {"lha", "t", "../o.lzh"}, {"lha", "xq", "../o.lzh"}},
    };
    for (const std::string& n : kOddNames)
        Write("src/" + n, "data of " + n);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tool);
        std::vector<PackListEntry> list;
        // The list names dir and not the file in it, so dir/sub/f.txt can arrive only if the
        // packer goes down into the folder.
        for (const char* n : {"a b.txt", "q\"uo;te$`x.txt", "-lead.txt", "\xC3\xBCn\xC3\xAF.txt", "dir"})
            list.push_back(Entry("src", n));
        EXPECT_EQ(PackFiles(1, r.type, Win(r.archive), true, true, 0, list, Win("src"), false, false, ""), 0);
        std::string listing;
        EXPECT_EQ(arctest::RunTool(r.list, Host("src"), &listing), 0);
        for (const std::string& n : kOddNames)
            EXPECT_NE(listing.find(n), std::string::npos) << n << "\n" << listing;
        EXPECT_EQ(arctest::RunTool(r.test, Host("src")), 0);
        const std::string check = std::string("chk_") + r.tool;
        fs::create_directories(Host(check));
        ASSERT_EQ(arctest::RunTool(r.unpack, Host(check)), 0);
        Diff("src", check);
        EXPECT_TRUE(TempLeftovers().empty());
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(ExtPeers, MovingDeletesTheSourcesAndPathsCanBeLeftOut)
{
    Write("src/dir/a.txt", "a");
    Write("src/dir/sub/b.txt", "b");
    std::vector<PackListEntry> list = {Entry("src", "dir")};
    // Mode 3 removes the packed files from the source, unlike mode 1 in the other calls; both
    // files must be gone, the one in the subfolder included.
    EXPECT_EQ(PackFiles(3, PackerArj, Win("m.arj"), true, true, 0, list, Win("src"), false, false, ""), 0);
    EXPECT_FALSE(fs::exists(Host("src/dir/a.txt")));
    EXPECT_FALSE(fs::exists(Host("src/dir/sub/b.txt")));
    Write("src/x/c.txt", "c");
    Write("src/y/d.txt", "d");
    list = {Entry("src", "x"), Entry("src", "y")};
    // The first false leaves the folders out of the stored names, so x/c.txt and y/d.txt become
    // c.txt and d.txt.
    EXPECT_EQ(PackFiles(1, PackerLzh, Win("flat.lzh"), false, true, 0, list, Win("src"), false, false, ""), 0);
    std::string listing;
    arctest::RunTool({"lha", "l", "flat.lzh"}, Host(""), &listing);
    // The space in front matters: "x/c.txt" also contains "c.txt", but only a name stored without
    // its folder follows a blank in the listing.
    EXPECT_NE(listing.find(" c.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("x/c.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" d.txt"), std::string::npos) << listing;
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(ExtPeers, WithoutRecursionAFolderGivesItsOwnFilesOnly)
{
    Write("src/dir/a.txt", "a");
    Write("src/dir/sub/b.txt", "b");
    std::vector<PackListEntry> list = {Entry("src", "dir")};
    // The second flag after the archive is the recursion: false keeps dir/ and dir/a.txt and drops
    // dir/sub altogether, while true in the call below adds dir/sub/ and its file.
    EXPECT_EQ(PackFiles(1, PackerZipExternal, Win("r.zip"), true, false, 0, list, Win("src"), false, false, ""), 0);
    std::string names;
    arctest::RunTool({"unzip", "-Z1", "r.zip"}, Host(""), &names);
    EXPECT_EQ(names, "dir/\ndir/a.txt\n");
    EXPECT_EQ(PackFiles(1, PackerZipExternal, Win("all.zip"), true, true, 0, list, Win("src"), false, false, ""), 0);
    arctest::RunTool({"unzip", "-Z1", "all.zip"}, Host(""), &names);
    EXPECT_EQ(names, "dir/\ndir/a.txt\ndir/sub/\ndir/sub/b.txt\n");
}

TEST_F(ExtPeers, AMissingProgramIsReportedAndLeavesNothing)
{
    Write("src/a.txt", "a");
    // The program names do not exist, so both the packing and the unpacking route fail at the
    // start of the program.
    SetProgram("ZIP", "no-such-packer-kv");
    SetProgram("UnZIP", "no-such-unpacker-kv");
    std::vector<PackListEntry> list = {Entry("src", "a.txt")};
    EXPECT_EQ(PackFiles(1, PackerZipExternal, Win("a.zip"), true, true, 0, list, Win("src"), false, false, ""), 1);
    EXPECT_TRUE(Shown(627));
    // Each failed start sends command 491 once. The list is not cleared in this test, so it grows
    // to two entries after the unpack and three after the ACE attempt.
    EXPECT_EQ(Commands(), std::vector<WPARAM> {491});
    EXPECT_TRUE(TempLeftovers().empty());
    // The test runs zip itself here; the broken setting concerns only the program under test, and
    // the unpack needs a good archive to fail on.
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "../a.zip", "a.txt"}, Host("src")), 0);
    OutsideUnpacking();
    messages.clear();
    EXPECT_FALSE(Unpack(PackerZip, "a.zip", "out"));
    EXPECT_TRUE(Shown(627));
    EXPECT_EQ(Commands(), (std::vector<WPARAM> {491, 491}));
    EXPECT_TRUE(TempLeftovers().empty());
    EXPECT_FALSE(fs::exists(Host("out/a.txt")));
    // Nothing on this system writes ACE or UC2.
    messages.clear();
    EXPECT_EQ(PackFiles(1, PackerAce, Win("a.ace"), true, true, 0, list, Win("src"), false, false, ""), 1);
    EXPECT_TRUE(Shown(627));
    EXPECT_EQ(Commands().size(), 3u);
    EXPECT_TRUE(TempLeftovers().empty());
}

// Packs one tree with each tool, lets the tool unpack it as the reference, and compares the
// program's result with that. The same archive then goes through a test, a masked unpack and an
// unpack without paths.
TEST_F(ExtPeers, OutsideUnpackingGivesTheToolsTrees)
{
    const struct {
        const char* tool;
        const char* archive;
        std::vector<std::string> pack, unpack;
    } rows[] = {
        {"zip", "a.zip", {"zip", "-q", "-r", "../a.zip", "top.txt", "dir"}, {"unzip", "-q", "../a.zip"}},
        {"tar", "a.tar", {"tar", "cf", "../a.tar", "top.txt", "dir"}, {"tar", "xf", "../a.tar"}},
        {"arj", "a.arj", {"arj", "a", "-y", "-r", "../a.arj", "*"}, {"arj", "x", "-y", "../a.arj"}},
        {"lha", "a.lzh", {"lha", "-aq", "../a.lzh", "top.txt", "dir"}, {"lha", "-xq", "../a.lzh"}},
    };
    MakeSource();
    OutsideUnpacking();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tool);
        ASSERT_EQ(arctest::RunTool(r.pack, Host("src")), 0);
        const std::string ref = std::string("ref_") + r.tool, out = std::string("out_") + r.tool;
        fs::create_directories(Host(ref));
        ASSERT_EQ(arctest::RunTool(r.unpack, Host(ref)), 0);
        // The type is taken from the finished archive, so recognising it is part of what each row
        // checks.
        const PackerTypeCode type = GetArchiveType(Win(r.archive).c_str());
        EXPECT_TRUE(Unpack(type, r.archive, out));
        Diff(ref, out);
        if (std::string(r.tool) != "tar") {   // the outside rows keep what the tool keeps
            // Only the owner's write bit is compared; the other permission bits play no part in
            // this check.
            EXPECT_EQ(fs::status(Host(out + "/dir/ro.txt")).permissions() & fs::perms::owner_write,
                      fs::status(Host(ref + "/dir/ro.txt")).permissions() & fs::perms::owner_write);
        }
        EXPECT_TRUE(Unpack(type, r.archive, ""));   // a test
        // The mask is matched with the file's own name, yet the path is kept: deep* finds deep.txt
        // and puts it in dir/inner.
        EXPECT_TRUE(Unpack(type, r.archive, std::string("mask_") + r.tool, "deep*"));
        EXPECT_TRUE(fs::exists(Host(std::string("mask_") + r.tool + "/dir/inner/deep.txt")));
        EXPECT_FALSE(fs::exists(Host(std::string("mask_") + r.tool + "/top.txt")));
        // Without paths deep.txt lands directly in the target.
        EXPECT_TRUE(Unpack(type, r.archive, std::string("flat_") + r.tool, "*.*", false));
        EXPECT_TRUE(fs::exists(Host(std::string("flat_") + r.tool + "/deep.txt")));
        if (std::string(r.tool) != "tar") {   // the built-in TAR engine makes the folder entries
            EXPECT_FALSE(fs::exists(Host(std::string("flat_") + r.tool + "/dir")));
        }
        EXPECT_TRUE(TempLeftovers().empty());
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(ExtPeers, The7zAndUnarTemplatesUnpackToo)
{
    MakeSource();
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../a.zip", "top.txt", "dir"}, Host("src")), 0);
    fs::create_directories(Host("ref"));
    ASSERT_EQ(arctest::RunTool({"unzip", "-q", "../a.zip"}, Host("ref")), 0);
    OutsideUnpacking();
    // The archive and the reference stay the same, only the program behind UnZIP changes. A
    // program that is not installed is passed over and not counted as a failure.
    for (const char* program : {"7z", "unar"}) {
        SCOPED_TRACE(program);
        if (!arctest::HaveProgram(program))
            continue;
        SetProgram("UnZIP", program);
        const std::string out = std::string("out_") + program;
        EXPECT_TRUE(Unpack(PackerZip, "a.zip", out));
        Diff("ref", out);
        EXPECT_TRUE(Unpack(PackerZip, "a.zip", ""));
        // The mask takes top.txt alone, and no empty dir may be made on the way.
        EXPECT_TRUE(Unpack(PackerZip, "a.zip", out + "_mask", "top*"));
        EXPECT_EQ(Read(out + "_mask/top.txt"), "top");
        EXPECT_FALSE(fs::exists(Host(out + "_mask/dir")));
    }
    // The text opens with the signature of a ZIP entry, but no valid entry follows, so 7z has to
    // report an error, which must come back as a failed test of the archive.
    Write("bad.zip", "PK\x03\x04 not really an archive at all, just bytes");
    SetProgram("UnZIP", "7z");
    EXPECT_FALSE(Unpack(PackerZip, "bad.zip", ""));
    EXPECT_TRUE(Shown(609));
    EXPECT_TRUE(TempLeftovers().empty());
}

// Climbing and absolute names go through each outside unpacker. What Unpack returns is not looked
// at; the test is about where files land and that the harmless member still arrives.
TEST_F(ExtPeers, HostileNamesLandNowhereOutside)
{
    // This path lies directly under the file system's root. The process id keeps it apart from
    // files of other runs.
    const std::string abs = "/kv_extpeers_abs_" + std::to_string(getpid()) + ".txt";
    const std::vector<hostile::Member> members = {
        {"../up.txt", "up"}, {"../../two.txt", "two"}, {abs, "abs"}, {"ok.txt", "ok"}};
    OutsideUnpacking();
    for (hostile::Format f : {hostile::Format::Zip, hostile::Format::Arj, hostile::Format::Lzh}) {
        SCOPED_TRACE(hostile::FormatName(f));
        const std::string name = std::string("h.") + hostile::FormatName(f);
        Write("t/" + name, hostile::Build(f, members));
        // The three formats share one target, so it is emptied; otherwise the ok.txt of the format
        // before would satisfy the check.
        fs::remove_all(Host("t/out"));
        fs::create_directories(Host("t/out"));
        Unpack(GetArchiveType(Win("t/" + name).c_str()), "t/" + name, "t/out");
        // Seen from t/out, ../up.txt would be t/up.txt and ../../two.txt would be two.txt in the
        // root. The same names are looked for in the temporary folder, as the tools may work there
        // first.
        EXPECT_FALSE(fs::exists(Host("t/up.txt")));
        EXPECT_FALSE(fs::exists(Host("up.txt")));
        EXPECT_FALSE(fs::exists(Host("two.txt")));
        EXPECT_FALSE(fs::exists(abs));
        EXPECT_FALSE(fs::exists(tempHost_ + "/up.txt"));
        EXPECT_FALSE(fs::exists(tempHost_ + "/two.txt"));
        for (const auto& e : fs::recursive_directory_iterator(Host("t/out")))
            EXPECT_EQ(e.path().string().rfind(Host("t/out"), 0), 0u) << e.path();
        EXPECT_EQ(Read("t/out/ok.txt"), "ok");
        EXPECT_TRUE(TempLeftovers().empty());
    }
}

// Takes a full host path, unlike Read. A file that cannot be opened gives an empty string, so a
// comparison with "old" fails for a deleted file as it does for a changed one.
std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and link below the world's root and the temporary folders, with its content; the
// unpack target is left out.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip)
{
    // The map goes from path to content, so comparing two of them shows files that were added,
    // removed or rewritten.
    std::map<std::string, std::string> seen;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (path == skip || it->path().filename() == ".config") {
            // Without this call the iterator would still go down into the folder that was just
            // passed over.
            it.disable_recursion_pending();
            continue;
        }
        // The status of the link itself is needed: following it would record the target's content
        // and miss that a link was made or pointed elsewhere.
        const auto st = it->symlink_status();
        if (fs::is_symlink(st)) {
            seen[path] = "link " + fs::read_symlink(it->path()).string();
        } else if (fs::is_regular_file(st)) {
            std::ifstream in(path, std::ios::binary);
            seen[path] = std::string(std::istreambuf_iterator<char>(in), {});
        } else if (fs::is_directory(st) && it->path().filename().string().rfind("_kv", 0) != 0) {
            // Folders are recorded as well, so one that a refused name created would show even
            // while empty.
            seen[path] = "folder";
        } else if (fs::is_directory(st)) {
            it.disable_recursion_pending();   // the private folders come and go
        }
    }
    return seen;
}

// An ARJ member "a/../../x/t.txt" went to the outside arj, which strips only a leading "../",
// and overwrote a file beside the private folder. Now the stored names pass the unpack gate
// before any outside unpacker runs: the refused ones are named with the gate's message, the
// program is asked for the others by their exact names (unar, which takes no names, does not
// run), and nothing outside the target changes.
TEST_F(ExtPeers, OutsideUnpackersNeverGetNamesTheGateRefuses)
{
    // One level above the test's root, so that names climbing just past the root still land inside
    // what the snapshots cover.
    const std::string world = fs::path(root_).parent_path().string();
    const std::string abs = world + "/x/abs.txt";
    const std::vector<hostile::Member> members = {{"a/../../x/t.txt", "evil 1"},
                                                  {"a/../../../x/t.txt", "evil 2"},
                                                  {"a/b/../../../../x/t.txt", "evil 3"},
                                                  {"a/b/../../../../../x/t.txt", "evil 4"},
                                                  {abs, "evil 5"},
                                                  {"ok.txt", "ok"}};
    // Old files wherever a climbing name could land.
    std::vector<std::string> landings;
    // Walks up from the temporary folder until the path is shorter than world. With /w/tmp/a and
    // /w it visits /w/tmp/a, /w/tmp and /w, then stops at /, and each gives one x/t.txt.
    for (fs::path d = tempHost_; d.string().size() >= world.size(); d = d.parent_path())
        landings.push_back(d.string() + "/x/t.txt");
    landings.push_back(Host("t/x/t.txt"));
    for (const std::string& l : landings) {
        // The folders exist beforehand, so an unpacker that makes no folders of its own could
        // still overwrite a file there and be noticed.
        fs::create_directories(fs::path(l).parent_path());
        std::ofstream(l) << "old";
    }
    std::ofstream(abs) << "old";
    const struct {
        hostile::Format format;
        const char* key;
        const char* program;
    } rows[] = {
        {hostile::Format::Zip, "UnZIP", "unzip"}, {hostile::Format::Zip, "UnZIP", "7z"},
        {hostile::Format::Zip, "UnZIP", "unar"},  {hostile::Format::Arj, "ARJ", "arj"},
        {hostile::Format::Lzh, "LHA", "lha"},     {hostile::Format::Lzh, "LHA", "lhasa"},
    };
    OutsideUnpacking();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(hostile::FormatName(r.format)) + " with " + r.program);
        if (!arctest::HaveProgram(r.program))
            continue;
        SetProgram(r.key, r.program);
        const std::string name = std::string("h.") + hostile::FormatName(r.format);
        Write("t/" + name, hostile::Build(r.format, members));
        fs::remove_all(Host("t/out"));
        fs::create_directories(Host("t/out"));
        // Taken after the archive is written and the target emptied, since either would otherwise
        // count as a change.
        const auto before = Snapshot(world, Host("t/out"));
        messages.clear();
        const bool ok = Unpack(GetArchiveType(Win("t/" + name).c_str()), "t/" + name, "t/out");
        EXPECT_EQ(Snapshot(world, Host("t/out")), before) << "something outside the target changed";
        for (const std::string& l : landings)
            EXPECT_EQ(ReadHostFile(l), "old") << l;
        EXPECT_EQ(ReadHostFile(abs), "old");
        EXPECT_TRUE(Shown(165));
        const bool runs = std::string(r.program) != "unar";
        // Refused names do not fail the whole unpack: where the program runs, the result is true
        // and ok.txt arrives.
        EXPECT_EQ(ok, runs);
        EXPECT_EQ(fs::exists(Host("t/out/ok.txt")), runs);
        for (const auto& e : fs::recursive_directory_iterator(Host("t/out")))
            EXPECT_EQ(e.path().string().rfind(Host("t/out"), 0), 0u) << e.path();
        EXPECT_TRUE(TempLeftovers().empty());
    }
    fs::remove(abs);
}

// A single ARJ archive whose main header carries the multi-volume flag went to the outside arj
// for that flag alone. Without a next volume it stays with the built-in unpacker, whose gate
// refuses the climbing name itself.
TEST_F(ExtPeers, ASingleArjWithTheVolumeFlagStaysBuiltIn)
{
    // The script in place of arj does nothing but create this file, so its existence tells that
    // the outside program was started.
    const std::string marker = Host("arj-ran");
    Write("fake-arj", "#!/bin/sh\ntouch '" + marker + "'\nexit 0\n");
    fs::permissions(Host("fake-arj"), fs::perms::owner_all);
    SetProgram("ARJ", Host("fake-arj"));
    std::string arj = hostile::Build(hostile::Format::Arj, {{"a/../../x/t.txt", "evil"}, {"ok.txt", "ok"}});
    // The main header's flags byte gets the volume bit; its CRC is made again.
    arj[8] = static_cast<char>(arj[8] | 0x04);
    // The size is stored low byte first: 0x2A 0x00 gives 42. The casts are needed because a plain
    // char may be negative from 0x80 up and would spoil the sum.
    const unsigned basicSize = static_cast<unsigned char>(arj[2]) | (static_cast<unsigned char>(arj[3]) << 8);
    // The CRC covers the basic header only, from offset 4 on, without the id and the size. It has
    // to be computed after the flag is set.
    const std::uint32_t crc = hostile::Crc32Of(arj.substr(4, basicSize));
    // The CRC follows the basic header directly, low byte first.
    for (int i = 0; i < 4; ++i)
        arj[4 + basicSize + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    Write("t/v.arj", arj);
    // If the changed flag were not recognised, the archive would stay with the built-in unpacker
    // anyway and the test would prove nothing.
    ASSERT_TRUE(IsMultiVolumeArchive(Win("t/v.arj").c_str()));
    Write("x/t.txt", "old");
    fs::create_directories(Host("t/out"));
    Unpack(PackerArj, "t/v.arj", "t/out");
    EXPECT_FALSE(fs::exists(marker)) << "the outside arj ran";
    EXPECT_EQ(Read("t/out/ok.txt"), "ok");
    EXPECT_EQ(Read("x/t.txt"), "old");
    // From t/out the name a/../../x/t.txt goes into a, back out, and up to t, so t/x is where it
    // would land.
    EXPECT_FALSE(fs::exists(Host("t/x")));
}

// A real multi-volume set still goes to the outside arj as one, its names checked in every part.
TEST_F(ExtPeers, AMultiVolumeArjSetGoesToTheOutsideArj)
{
    // Random bytes hardly compress, so 300000 of them cannot fit into one volume of 100k.
    Write("src/big.bin", packtest::RandomBytes(300000, 7));
    ASSERT_EQ(arctest::RunTool({"arj", "a", "-v100k", "-y", "../set.arj", "big.bin"}, Host("src")), 0);
    ASSERT_TRUE(fs::exists(Host("set.a01")));
    EXPECT_EQ(ArjVolumeParts(Win("set.arj")).size(), 4u);
    fs::create_directories(Host("out"));
    EXPECT_TRUE(Unpack(PackerArj, "set.arj", "out"));
    EXPECT_TRUE(Read("out/big.bin") == Read("src/big.bin"));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(TempLeftovers().empty());
}

// A folder "q" + line feed made the list file name "q", a file outside the selection, which was
// packed and (moving) deleted; deleting the member "junk" + line feed + "important.txt" deleted
// "important.txt". A name with a line break never goes to an outside program: packing, deleting
// and unpacking refuse it and name it.
TEST_F(ExtPeers, NamesWithLineBreaksNeverReachAnOutsideProgram)
{
    Write("src/q", "not selected");
    Write("src/q\n/x.txt", "inside the odd folder");
    Write("src/cr\r.txt", "carriage return");
    for (const PackerTypeCode type : {PackerArj, PackerZipExternal, PackerLzh}) {
        // One name ends in a line feed and is a folder, the other holds a carriage return and is a
        // file, so both kinds of line break and both kinds of entry are tried.
        for (const char* selected : {"q\n", "cr\r.txt"}) {
            SCOPED_TRACE(std::string(PackerTypeName(type)) + " " + (selected[0] == 'q' ? "line feed" : "return"));
            messages.clear();
            std::vector<PackListEntry> list = {Entry("src", kvhost::WindowsNameOf(selected))};
            // The call asks for a move, the harder case: besides making no archive, the refusal
            // must leave all three sources in place.
            EXPECT_EQ(
                PackFiles(PackModeMove, type, Win("lf.arc"), true, true, 0, list, Win("src"), false, false, ""), 1);
            EXPECT_TRUE(Shown(608));
            // Stops here when nothing was shown, because the next line reads the first message.
            ASSERT_FALSE(messages.empty());
            EXPECT_NE(messages[0].find(selected), std::string::npos) << messages[0];
            EXPECT_FALSE(fs::exists(Host("lf.arc")));
            EXPECT_EQ(Read("src/q"), "not selected");
            EXPECT_EQ(Read("src/q\n/x.txt"), "inside the odd folder");
            EXPECT_EQ(Read("src/cr\r.txt"), "carriage return");
        }
    }
    // With the built-in ZIP writer off, deleting from a ZIP takes the outside route like ARJ.
    SetPacker("InternalZip", 0);
    OutsideUnpacking();
    const std::vector<hostile::Member> members = {{"junk\nimportant.txt", "junk"}, {"important.txt", "important"}};
    for (const hostile::Format f : {hostile::Format::Zip, hostile::Format::Arj}) {
        SCOPED_TRACE(hostile::FormatName(f));
        const std::string name = std::string("d.") + hostile::FormatName(f);
        Write(name, hostile::Build(f, members));
        const std::string before = Read(name);
        messages.clear();
        std::vector<PackListEntry> list(1);
        list[0].Name = "junk\nimportant.txt";
        DeleteFromArchive(0, &list, Win(name));
        EXPECT_TRUE(Shown(608));
        // Compared inside EXPECT_TRUE so that a failure does not print the binary archive.
        EXPECT_TRUE(Read(name) == before) << "the archive changed";
        // Unpacking the entry by its name is refused as well; nothing lands in the target.
        messages.clear();
        fs::create_directories(Host("sel"));
        BYTE flags = 0;
        // Calls the outside unpacking directly with an exact member name, past UnpackArchive, so
        // the refusal has to come from ExternalUnpack itself.
        ExtUnpackRequest r;
        r.type = GetArchiveType(Win(name).c_str());
        r.archive = Win(name);
        r.target = Win("sel");
        r.members = {"junk\nimportant.txt"};
        r.flags = &flags;
        EXPECT_FALSE(ExternalUnpack(r));
        EXPECT_TRUE(Shown(608));
        EXPECT_TRUE(fs::is_empty(Host("sel")));
        EXPECT_TRUE(TempLeftovers().empty());
    }
}

// A ZIP with a link to a folder outside the target is unpacked: the link must be left out with one
// message, the ordinary file beside it must arrive, and the folder it points to must stay as it
// was.
TEST_F(ExtPeers, ALinkTheProgramMadeIsNeverPlaced)
{
    Write("outside/keep.txt", "keep");
    Write("src/ok.txt", "ok");
    fs::create_directory_symlink(Host("outside"), Host("src/l"));
    // With -y zip stores the link itself; without it the content of the linked folder would be
    // packed and there would be no link to refuse.
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-y", "../ln.zip", "l", "ok.txt"}, Host("src")), 0);
    OutsideUnpacking();
    Unpack(PackerZip, "ln.zip", "out");
    EXPECT_EQ(Read("out/ok.txt"), "ok");
    // symlink_status looks at the link and not at its target, so a link pointing nowhere would be
    // found too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("out/l"))));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Shown(165));
    EXPECT_EQ(Read("outside/keep.txt"), "keep");
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(ExtPeers, DeletingGoesByLiteralNames)
{
    Write("src/dir/a.txt", "a");
    Write("src/dir/sub/b.txt", "b");
    Write("src/keep/f.txt", "keep");
    Write("src/st*ar.txt", "star");
    Write("src/stXar.txt", "other");
    Write("src/-lead.txt", "lead");
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "-nw", "../d.zip", "dir", "keep", "st*ar.txt", "stXar.txt", "./-lead.txt"},
                               Host("src")),
              0);
    SetPacker("InternalZip", 0);
    std::vector<PackListEntry> list(3);
    list[0].Name = "dir";
    // 0x10 is the DOS attribute of a folder, so the entry stands for dir and everything below it:
    // both files and the entry for dir/sub go.
    list[0].Attr = 0x10;
    // Read as a pattern this would match stXar.txt too; that file staying in the list below shows
    // the name was taken literally.
    list[1].Name = "st*ar.txt";
    list[2].Name = "-lead.txt";
    DeleteFromArchive(0, &list, Win("d.zip"));
    std::string names;
    arctest::RunTool({"unzip", "-Z1", "d.zip"}, Host(""), &names);
    EXPECT_EQ(names, "keep/\nkeep/f.txt\nstXar.txt\n");
    // arj matches names without their folder unless told otherwise: only the named one goes.
    ASSERT_EQ(arctest::RunTool({"arj", "a", "-y", "../d.arj", "dir/a.txt", "dir/sub/b.txt", "keep/f.txt"}, Host("src")), 0);
    Write("src/f.txt", "top f");
    // The second f.txt sits at the top of the archive, so keep/f.txt and f.txt differ only in
    // their folder.
    ASSERT_EQ(arctest::RunTool({"arj", "a", "-y", "../d.arj", "f.txt"}, Host("src")), 0);
    // The first entry is reused and still carries the folder attribute, which is why Attr is set
    // back to 0 for the file.
    list.resize(1);
    list[0].Name = "keep\\f.txt";
    list[0].Attr = 0;
    DeleteFromArchive(0, &list, Win("d.arj"));
    std::string arj;
    arctest::RunTool({"arj", "v", "d.arj"}, Host(""), &arj);
    EXPECT_EQ(arj.find("keep/f.txt"), std::string::npos) << arj;
    EXPECT_NE(arj.find("dir/sub/b.txt"), std::string::npos) << arj;
    // The listing puts a number and a bracket before each name, so ") f.txt" matches the top file
    // only and would not match keep/f.txt.
    EXPECT_NE(arj.find(") f.txt"), std::string::npos) << arj;
    EXPECT_TRUE(TempLeftovers().empty());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A gz file holds a single file, so once that is deleted nothing remains to keep and the archive
// itself goes.
TEST_F(ExtPeers, DeletingFromAGzDeletesTheFile)
{
    Write("g.txt", "gz data");
    // gzip replaces g.txt with g.txt.gz, so the archive is the only copy left.
    ASSERT_EQ(arctest::RunTool({"gzip", "g.txt"}, Host("")), 0);
    std::vector<PackListEntry> list(1);
    list[0].Name = "g.txt";
    DeleteFromArchive(0, &list, Win("g.txt.gz"));
    EXPECT_FALSE(fs::exists(Host("g.txt.gz")));
}

TEST_F(ExtPeers, TheSpannedOptionStaysBuiltInOtherOptionsGoOutside)
{
    Write("src/a.txt", "a");
    // A program that does not exist works as a detector: message 627 appears if the outside route
    // is taken and stays away if the built-in writer does the work.
    SetProgram("ZIP", "no-such-packer-kv");
    std::vector<PackListEntry> list = {Entry("src", "a.txt")};
    // The built-in spanned write asks for its first disk: it is in the drive.
    answers.disks = {[](const NextDiskQuestion&, std::string*) { return true; }};
    EXPECT_EQ(PackFiles(1, PackerZip, Win("s.zip") + " -&V", true, true, 0, list, Win("src"), false, false, ""), 0);
    EXPECT_TRUE(answers.disks.empty()) << "asked for the first disk";
    EXPECT_EQ(arctest::RunTool({"unzip", "-tq", "s.zip"}, Host("")), 0);
    EXPECT_FALSE(Shown(627));
    // The option -9 goes to the outside route, so the missing program now makes the call fail and
    // no archive appears.
    EXPECT_EQ(PackFiles(1, PackerZip, Win("o.zip") + " -9", true, true, 0, list, Win("src"), false, false, ""), 1);
    EXPECT_TRUE(Shown(627));
    EXPECT_FALSE(fs::exists(Host("o.zip")));
}

// Puts a changed copy into the program's temporary folder by hand and has it packed back; arj then
// has to give the changed text from the archive.
TEST_F(ExtPeers, ARepackedCopyGoesBackThroughTheOutsidePacker)
{
    Write("src/f.txt", "old");
    ASSERT_EQ(arctest::RunTool({"arj", "a", "-y", "../r.arj", "f.txt"}, Host("src")), 0);
    const auto kv = kvhost::HostPathOf(GetArchiveTempDir());
    ASSERT_TRUE(kv);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // repacking reads it.
    std::ofstream(*kv + "/f.txt") << "changed";
    EXPECT_TRUE(RepackChangedFile("f.txt", Win("r.arj"), "", 0, ""));
    fs::create_directories(Host("chk"));
    ASSERT_EQ(arctest::RunTool({"arj", "x", "-y", "../r.arj"}, Host("chk")), 0);
    EXPECT_EQ(Read("chk/f.txt"), "changed");
    fs::remove(*kv + "/f.txt");
    EXPECT_TRUE(TempLeftovers().empty());
}

// Two archives holding a member of the same name shared one watched copy: after one "Yes" the
// text of archive B was packed into archive A. Each copy now has its own file, and each goes back
// to its own archive (through the built-in ZIP writer and through the outside arj).
TEST_F(ExtPeers, TwoArchivesWithTheSameMemberNameGetTwoCopies)
{
    // The archive units register their repacking for the watch list, as at the program's start.
    InstallArchiveTempHooks();
    // Takes the place of the hook from SetUp, which answers OK; here the question whether to pack
    // the changed copy back needs a Yes.
    kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
        messages.push_back(text);
        return IDYES;
    });
    const struct {
        const char* ext;
        std::vector<std::string> pack, unpack;
    } rows[] = {
        {"zip", {"zip", "-q"}, {"unzip", "-q", "-o"}},
        {"arj", {"arj", "a", "-y"}, {"arj", "x", "-y"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ext);
        std::vector<std::string> copies;
        for (const char* side : {"a", "b"}) {
            const std::string archive = std::string(side) + "." + r.ext;
            Write(std::string(side) + "/f.txt", std::string("text of ") + side);
            std::vector<std::string> pack = r.pack;
            pack.push_back("../" + archive);
            pack.push_back("f.txt");
            ASSERT_EQ(arctest::RunTool(pack, Host(side)), 0);
            ArchiveSearchRecord rec;
            ASSERT_EQ(ArchiveFindFirst(Win(archive).c_str(), rec), ArcListOk);
            // Read before the search is closed. Each archive has one member, so the first one
            // found is f.txt.
            const std::int64_t offset = rec.HeaderOffset;
            ArchiveFindClose(rec);
            std::string spec = Win(archive) + "/f.txt";
            // spec works both ways: it goes in as the archive's path with the member's name and
            // comes back naming the copy, behind one leading character that is cut off below.
            ASSERT_TRUE(ExtractToTemp(std::uint64_t(offset), spec, false, false));
            // substr(1) throws on an empty string, so this has to stop the test first.
            ASSERT_FALSE(spec.empty());
            copies.push_back(spec.substr(1));
            // The stamp is taken while the copy is still unchanged; the edit further down is
            // measured against it.
            WatchArchiveCopy(33, 0, copies.back(), StampCopy(copies.back()), Win(archive) + "\\", "", "f.txt");
        }
        ASSERT_NE(copies[0], copies[1]);
        for (int i = 0; i < 2; ++i) {
            const auto host = kvhost::HostPathOf(copies[i]);
            ASSERT_TRUE(host);
            EXPECT_EQ(ReadHostFile(*host), std::string("text of ") + "ab"[i]);
            // The text grows from 9 to 29 bytes, so the edit shows in the size as well and does
            // not depend on how finely the file time is kept.
            std::ofstream(*host, std::ios::trunc) << "changed in copy " << "ab"[i] << ", and longer";
        }
        messages.clear();
        // One pass deals with both copies: each asks its own question, hence two messages, and
        // both leave the watch list.
        CheckWatchedFiles(main_, 1);
        EXPECT_EQ(messages.size(), 2u);
        EXPECT_TRUE(TempFileWatchList.empty());
        for (const char* side : {"a", "b"}) {
            const std::string check = std::string("chk_") + side + r.ext;
            fs::create_directories(Host(check));
            std::vector<std::string> unpack = r.unpack;
            unpack.push_back("../" + std::string(side) + "." + r.ext);
            ASSERT_EQ(arctest::RunTool(unpack, Host(check)), 0);
            EXPECT_EQ(Read(check + "/f.txt"), std::string("changed in copy ") + side + ", and longer");
        }
        for (const std::string& c : copies)
            EXPECT_FALSE(FsExists(c.c_str())) << c;
    }
    ResetMainTimer();
}

// Starts a packer that would run for more than a day, presses Cancel while it runs, and checks
// that the call returns, the process is gone and no list file stays behind.
TEST_F(ExtPeers, CancelStopsTheRunningPacker)
{
    const std::string pidFile = Host("packer.pid");
    // The shell writes its own process id and then becomes sleep through exec, which keeps that
    // id. The number in the file is therefore the process that has to be stopped.
    Write("fake-arj", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 100000\n");
    fs::permissions(Host("fake-arj"), fs::perms::owner_all);
    SetProgram("ARJ", Host("fake-arj"));
    Write("src/a.txt", "a");
    // Cancel is pressed once the packer has started, from the wait's own message loop.
    int pid = 0;
    // The hook refers to local variables, so it must be removed on every way out, an early return
    // from a failed ASSERT included.
    struct HookReset {
        ~HookReset() { SetDosTaskWaitHookForTests(nullptr); }
    } hookReset;
    SetDosTaskWaitHookForTests([&] {
        std::ifstream in(pidFile);
        std::string line;
        // good() after getline is true only if the line ended in a line feed. A half-written id,
        // say 12 of 1234, reaches the end of the file instead and is tried again on the next call.
        if (pid == 0 && std::getline(in, line) && in.good() && !line.empty()) {
            pid = std::stoi(line);
            ProgressAbort = 1;
        }
    });
    std::vector<PackListEntry> list = {Entry("src", "a.txt")};
    // A cancelled run returns -1, apart from the 1 of a program that could not be started.
    EXPECT_EQ(PackFiles(1, PackerArj, Win("c.arj"), true, true, 0, list, Win("src"), false, false, ""), -1);
    // Zero would mean that the hook saw no id and Cancel was not pressed; kill with 0 would also
    // address the test's own process group.
    ASSERT_NE(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. A stopped child not yet
    // waited for still exists, so ESRCH shows that it was also collected.
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(Shown(618));
    EXPECT_TRUE(TempLeftovers().empty());
    // The abort flag is global and would cancel the work of later tests in this process.
    ClearProgressAbort();
}

}  // namespace
