// The program's registry helpers: one text value through the 32-bit functions (FsRegQueryValue),
// default values through SHELL's functions (ReadRegValue, ReadHkcrValue) and deleting a key
// with its subkeys (DeleteRegKeyTree), in NT mode and on Windows 3.1.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/fileio_shell.h"
#include "foundation/fsworld.h"
#include "foundation/generalmisc.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "platform/win16/registry.h"

namespace {

// Exercises the registry helpers against a registry built afresh for each test, once per mode in
// the suite's instantiation. SetUp builds the world, closes leftover keys and sets the global
// IsWinNT from the mode's version string, and TearDown clears both again so that nothing leaks
// into the next test. The tests seed keys with RegSetValue, call a helper, then check its result
// code, its buffer or the list of keys that remain. The sentinel fills buffers beforehand, so a
// call that writes nothing can be told from one that writes an empty string.
constexpr char kSentinel = '#';

class RegValues : public testing::TestWithParam<fstest::Mode> {
protected:
    void SetUp() override
    {
        world.Build(GetParam());
        kvreg::CloseAllKeys();
        // The prefix decides: rfind with position 0 matches only when the version string begins
        // with NT, so any other version runs with the flag at 0.
        IsWinNT = std::string(GetParam().version).rfind("NT", 0) == 0 ? 1 : 0;
    }
    void TearDown() override
    {
        kvreg::CloseAllKeys();
        IsWinNT = 0;
    }
    bool Nt() const { return IsWinNT != 0; }

    // Every key below a key, depth first, as "path" lines.
    static void Tree(HKEY key, const std::string& prefix, std::vector<std::string>& out)
    {
        char name[MAX_PATH];
        // A parent is pushed before its children, so keep comes before keep\me in the expected
        // lists. The result travels through a parameter because ASSERT_EQ needs a function that
        // returns void; a failed open ends only this level and leaves the list incomplete.
        for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
            out.push_back(prefix + name);
            HKEY sub = 0;
            ASSERT_EQ(RegOpenKey(key, name, &sub), ERROR_SUCCESS);
            Tree(sub, prefix + name + "\\", out);
            RegCloseKey(sub);
        }
    }
    // Starts the walk with an empty prefix, so the paths are relative to the given root and carry
    // no leading backslash.
    static std::vector<std::string> Tree(HKEY root)
    {
        std::vector<std::string> out;
        Tree(root, "", out);
        return out;
    }

    fstest::World world;
};

TEST_P(RegValues, FsRegQueryValueNeedsThe32BitFunctions)
{
    ASSERT_EQ(RegSetValue(HKEY_CURRENT_USER, "Software\\Kv", REG_SZ, "default", 0), ERROR_SUCCESS);
    char buffer[16];
    std::memset(buffer, kSentinel, sizeof buffer);
    DWORD size = sizeof buffer;
    if (!Nt()) {
        // Outside NT mode the call answers -1 and leaves the buffer alone, so the rest of the test
        // applies to NT mode only.
        EXPECT_EQ(FsRegQueryValue(HKEY_CURRENT_USER, "Software\\Kv", "", buffer, size), -1);
        EXPECT_EQ(buffer[0], kSentinel);
        return;
    }
    struct Row {
        const char* note;
        const char* subKey;
        DWORD room;
        LONG result;
        const char* text;  // nullptr: untouched
    };
    // The failures are Win32 codes: 2 is file not found, 234 is more data. "default" needs 8 bytes
    // with its terminator, so a room of 4 is too small, and even then no partial text may appear.
    const Row rows[] = {
        {"default value", "Software\\Kv", 16, 0, "default"},
        {"names without case", "SOFTWARE\\kv", 16, 0, "default"},
        {"missing key: nonzero, buffer untouched", "Software\\Missing", 16, 2, nullptr},
        {"too small", "Software\\Kv", 4, 234, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        std::memset(buffer, kSentinel, sizeof buffer);
        // The room is set anew for each row, so no row depends on what the call before it left in
        // size.
        size = r.room;
        EXPECT_EQ(FsRegQueryValue(HKEY_CURRENT_USER, r.subKey, "", buffer, size), r.result);
        if (r.text)
            EXPECT_STREQ(buffer, r.text);
        else
            EXPECT_EQ(buffer[0], kSentinel);
    }
    // Here the key exists and only the named value is absent, yet the answer is the same 2 as for
    // a missing key.
    EXPECT_EQ(FsRegQueryValue(HKEY_CURRENT_USER, "Software\\Kv", "Missing", buffer, size), 2);
    // Each call closes the key it opened: the handle table does not fill up.
    for (int i = 0; i < 300; ++i) {
        size = sizeof buffer;
        ASSERT_EQ(FsRegQueryValue(HKEY_CURRENT_USER, "Software\\Kv", "", buffer, size), 0) << i;
    }
}

TEST_P(RegValues, ReadRegValueAndReadHkcrValue)
{
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "txtfile", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "txtfile\\shell\\open\\command", REG_SZ, "edit %1", 0),
              ERROR_SUCCESS);
    // Exactly large enough: "txtfile" is 7 characters plus the terminator, and the size handed
    // back counts that terminator, hence 8.
    char buffer[8] = "junk";
    LONG size = sizeof buffer;
    EXPECT_EQ(ReadRegValue(HKEY_CLASSES_ROOT, ".txt", buffer, &size), 0);
    EXPECT_STREQ(buffer, "txtfile");
    EXPECT_EQ(size, 8);

    // Puts text back in the buffer, so that finding it empty after the failed read proves the call
    // cleared it.
    std::strcpy(buffer, "junk");
    size = sizeof buffer;
    EXPECT_NE(ReadRegValue(HKEY_CLASSES_ROOT, ".doc", buffer, &size), 0);
    EXPECT_STREQ(buffer, "") << "the buffer is emptied first";

    // A value longer than the room: what fits counts as read (NT answers 13 for it).
    size = 5;
    // Room for 5 bytes holds "edit" and its terminator; the rest of "edit %1" is dropped without
    // an error.
    EXPECT_EQ(ReadRegValue(HKEY_CLASSES_ROOT, "txtfile\\shell\\open\\command", buffer, &size), 0);
    EXPECT_STREQ(buffer, "edit");

    EXPECT_TRUE(ReadHkcrValue(".txt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "txtfile");
    // This key exists only as a step on the way to the command key and was given no value of its
    // own. ReadHkcrValue reports that as false, just as it does a missing key.
    EXPECT_FALSE(ReadHkcrValue("txtfile\\shell", buffer, sizeof buffer)) << "empty value";
    EXPECT_FALSE(ReadHkcrValue(".doc", buffer, sizeof buffer)) << "missing key";
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(PostProcessRegValue(buffer, sizeof buffer));
}

TEST_P(RegValues, DeleteRegKeyTreeTakesEveryLevel)
{
    // Setting a value creates the keys along its path. These six paths make 12 keys: ten from t
    // downwards, plus keep and keep\me.
    for (const char* k : {"t\\shell\\open\\command", "t\\shell\\open\\ddeexec\\Application",
                          "t\\shell\\open\\ddeexec\\Topic", "t\\shell\\print\\command", "t\\DefaultIcon",
                          "keep\\me"})
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, k, REG_SZ, "v", 0), ERROR_SUCCESS) << k;

    DeleteRegKeyTree(HKEY_CLASSES_ROOT, "");
    EXPECT_EQ(Tree(HKEY_CLASSES_ROOT).size(), 12u) << "an empty subkey does nothing";

    // A leaf goes first, then the whole tree through an upper-case T, which shows that names match
    // without case and that a partly deleted tree is no obstacle.
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, "t\\shell\\open\\ddeexec\\Topic");
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, "T");
    EXPECT_EQ(Tree(HKEY_CLASSES_ROOT), (std::vector<std::string>{"keep", "keep\\me"}));

    DeleteRegKeyTree(HKEY_CLASSES_ROOT, "nothing\\here");
    EXPECT_EQ(Tree(HKEY_CLASSES_ROOT).size(), 2u) << "a missing key is no error";

    HKEY keep = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "keep", &keep), ERROR_SUCCESS);
    // The subkey is taken relative to the handle passed in, and the open key itself survives.
    DeleteRegKeyTree(keep, "me");
    EXPECT_EQ(Tree(HKEY_CLASSES_ROOT), (std::vector<std::string>{"keep"})) << "below an open key";
    RegCloseKey(keep);
}

TEST_P(RegValues, DeleteRegKeyTreeStopsAtASubkeyThatCannotGo)
{
    // A file written by hand can hold a key path with an empty name in it: no call can name that
    // key, so its parent can never be emptied.
    std::ofstream(world.root + "/config/korvane/REGISTRY.INI")
        << "[HKEY_CLASSES_ROOT\\t\\a\\\\b]\r\n[HKEY_CLASSES_ROOT\\t\\c]\r\n";
    // The child of t\a with the empty name keeps t\a from being deleted, and t\a in turn keeps t.
    // Only t\c can go, and the helper must give up on t\a rather than try it again without end.
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, "t");
    EXPECT_EQ(Tree(HKEY_CLASSES_ROOT), (std::vector<std::string>{"t", "t\\a"}))
        << "what could go is gone, and the call came back";
}

// Both modes run the same tests; only the text value test branches on Nt(), the others expect
// equal results in each.
INSTANTIATE_TEST_SUITE_P(Modes, RegValues, testing::Values(fstest::kLong, fstest::kDos), fstest::ModeName);

}  // namespace
