// Conformance of the registration database: SHELL's 16-bit functions and advapi32's 32-bit ones
// (called through the generic thunks, as the program calls them), each row a call with the
// result Windows NT gives and what it leaves in the buffer.
#include "platform/win16/registry.h"
#include "platform/win16/two_writers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/hostpath.h"
#include "platform/win32/advapi32.h"
#include "platform/win32/genthunk.h"
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// Drives one registration database from two sides: the 16-bit functions directly, and ADVAPI32
// entry points looked up by name and called with an argument array. Registry gives a test a fresh
// world, and Registry32 adds the loaded library to it. Both sides share one handle table and one
// REGISTRY.INI in windir_, so tests check a call by its result, by the file's text, or by reading
// back text they put there by hand. Build has to run before the registry is used, because it sets
// the directory and version. Buffers filled with this byte show which positions a call left alone.
constexpr char kSentinel = '#';

// Each test has its own home, Windows directory and reported version, and no open keys.
class Registry : public testing::Test {
protected:
    void SetUp() override { Build("NT 4.0"); }
    void TearDown() override
    {
        // The handle table belongs to the process, not to this object, so handles a test leaves
        // open would otherwise take slots in the next one. They go before the world they refer to
        // is destroyed.
        kvreg::CloseAllKeys();
        world_.reset();
    }

    // base: tests that write thousands of times use a memory file system, where syncing costs
    // nothing.
    void Build(const char* version, const std::string& base = "")
    {
        // Build may run again inside a test, to change the version or the file system. The old
        // world goes first, and everything stored in its registry goes with it, so a test has to
        // set its values again afterwards.
        world_.reset();
        world_.emplace(base);
        root_ = world_->Home();
        // The 1 overwrites a value already in the environment, so a second Build moves the
        // configuration to the new home as well.
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        windir_ = root_ + "/config/korvane";
        fs::create_directories(windir_);
        // The temporary stream closes at the end of this statement. The version is therefore on
        // disk before the host state is reloaded in the next one.
        std::ofstream(windir_ + "/platform.ini") << "[Windows]\nVersion=" << version << "\n";
        kvhost::ReloadHostState();
        // Handles and cached contents outlive the world, so both are dropped once the new
        // directory is in place. Without this the first call of a test could answer from the
        // previous test's file.
        kvreg::CloseAllKeys();
        kvreg::ResetRegistryCache();
    }

    std::string FileText() const
    {
        // Binary mode keeps the bytes as they are, so tests can compare \r\n exactly. A file that
        // doesn't exist gives an empty string.
        std::ifstream in(windir_ + "/REGISTRY.INI", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Replaces the whole file, and the temporary stream has closed it by the time the function
    // returns. The registry isn't told about the change, so the next call has to notice it by
    // itself.
    void WriteFile(const std::string& text) { std::ofstream(windir_ + "/REGISTRY.INI", std::ios::binary) << text; }

    // Optional, so that Build can replace the world in the middle of a test and TearDown can end
    // it at a fixed point.
    std::optional<kvtest::World> world_;
    std::string root_, windir_;
};

// The default value of key\subKey through RegQueryValue, or the error as "!n".
std::string Query(HKEY key, const char* subKey)
{
    // Holds values of up to 63 characters and the terminator. A longer one would come back as an
    // error under the NT setting, not as cut text.
    char buf[64];
    LONG size = sizeof buf;
    const LONG r = RegQueryValue(key, subKey, buf, &size);
    // Puts the text and the error in one string, so a table row needs a single expected column: a
    // missing key gives "!2", where 2 is ERROR_BADKEY, while an existing key without a value gives
    // "".
    return r == ERROR_SUCCESS ? std::string(buf) : "!" + std::to_string(r);
}

std::vector<std::string> Subkeys(HKEY key)
{
    std::vector<std::string> names;
    char name[MAX_PATH];
    // Stops at the first result that isn't success, whatever the reason. A bad handle gives an
    // empty list just as a key without subkeys does, so tests that care about the difference check
    // the code of RegEnumKey themselves.
    for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    return names;
}

// ---- 16-bit functions ----

TEST_F(Registry, EmptyAtFirstAndNothingWrittenByReading)
{
    HKEY key = 0;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".txt", &key), ERROR_BADKEY);
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT).size(), 0u);
    EXPECT_FALSE(fs::exists(windir_ + "/REGISTRY.INI"));
}

TEST_F(Registry, ConformanceTable)
{
    HKEY a = 0, b = 0;
    // Creates the whole path in one call. The keys between, such as txtfile\shell, come into being
    // without values, which a row below relies on.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "txtfile\\shell\\open\\command", &a), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(a, nullptr, REG_SZ, "edit.exe %1", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "txtfile", REG_SZ, "Text", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "TXTFILE", &b), ERROR_SUCCESS);

    struct Row {
        const char* note;
        HKEY key;
        const char* subKey;
        std::string expected;
    };
    // The rows hold the handle b by value, so the table can only be built after b has been opened.
    const Row rows[] = {
        {"default value of a key", b, nullptr, "Text"},
        {"empty subkey = the key itself", b, "", "Text"},
        {"default value of a subkey", b, "shell\\open\\command", "edit.exe %1"},
        {"names compare without case", HKEY_CLASSES_ROOT, "TxtFile\\SHELL\\Open\\command", "edit.exe %1"},
        {"a key on the created path exists, its value is empty", b, "shell", ""},
        {"16-bit name of the classes root", kClassesRoot16, "txtfile", "Text"},
        {"missing key", b, "shell\\print", "!2"},
        {"empty component", b, "shell\\\\open", "!2"},
        {"other roots are separate", HKEY_CURRENT_USER, "txtfile", "!2"},
        {"a handle that was never open", 0x4711, nullptr, "!2"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        EXPECT_EQ(Query(rows[i].key, rows[i].subKey), rows[i].expected);
    }
    EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(a), ERROR_BADKEY) << "closed twice";
    // Checked with a handle that was valid a moment ago, unlike the 0x4711 row, whose value was
    // never given out.
    EXPECT_EQ(Query(a, nullptr), "!2") << "a closed handle is refused";
    EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS) << "a root needs no closing";
    EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);
}

TEST_F(Registry, QueryLeavesTheBufferAloneOnAMissingKeyAndCutsALongValue)
{
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "txtfile", 0), ERROR_SUCCESS);
    char buf[8];
    std::memset(buf, kSentinel, sizeof buf);
    LONG size = sizeof buf;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".doc", buf, &size), ERROR_BADKEY);
    EXPECT_EQ(buf[0], kSentinel);
    EXPECT_EQ(size, 8);

    // "txtfile" has 7 characters, and the size counts the terminator too, so 8 is reported.
    size = 0;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".txt", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8) << "without a buffer: the size needed";

    // Room for 5 bytes takes "txtf" and its terminator, in positions 0 to 4. Position 5 still
    // holds the sentinel, which shows that the cut respects the size passed and not the real size
    // of buf.
    size = 5;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".txt", buf, &size), ERROR_INVALID_DATA) << "NT";
    EXPECT_STREQ(buf, "txtf");
    EXPECT_EQ(buf[5], kSentinel) << "nothing beyond the room";

    // The new world starts with an empty registry, hence the second RegSetValue before the same
    // query is made under the other version.
    Build("3.1");
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "txtfile", 0), ERROR_SUCCESS);
    size = 5;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".txt", buf, &size), ERROR_SUCCESS) << "3.1 cuts quietly";
    EXPECT_STREQ(buf, "txtf");
}

TEST_F(Registry, EnumerationInNameOrderEndsWithNoMoreItems)
{
    // Five calls make four top-level keys, because "A\y" lands in the key that "a\x" created. The
    // mixed case also tests the order: comparing bytes would put "C" before "a".
    for (const char* k : {"b", "C", "a\\x", "A\\y", "d"})
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, k, REG_SZ, "v", 0), ERROR_SUCCESS) << k;
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{"a", "b", "C", "d"}));
    char name[MAX_PATH];
    // The four keys have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 4, name, sizeof name), ERROR_NO_MORE_ITEMS);
    // The room has to include the terminator: even the one-letter name "a" needs 2 bytes.
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, name, 1), ERROR_MORE_DATA);
    HKEY a = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "A", &a), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(a), (std::vector<std::string>{"x", "y"}));
    // The path matches the existing "x" without regard to case and adds only Z. The file therefore
    // shows x as it was first written and Z as given here.
    ASSERT_EQ(RegSetValue(a, "X\\Z", REG_SZ, "v", 0), ERROR_SUCCESS);
    EXPECT_NE(FileText().find("[HKEY_CLASSES_ROOT\\a\\x\\Z]"), std::string::npos)
        << "a key keeps the case it was made with";
    EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKey(a, 0, name, sizeof name), ERROR_BADKEY);
}

TEST_F(Registry, DeleteRefusesAKeyWithSubkeysAsNtDoes)
{
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "t\\shell\\open", REG_SZ, "Open", 0), ERROR_SUCCESS);
    HKEY open = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "t\\shell\\open", &open), ERROR_SUCCESS);
    // t\shell still has the subkey open, and a delete doesn't take a whole tree. Subkeys have to
    // go first, from the leaves upwards.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "t\\shell"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "T\\Shell\\OPEN"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "t\\shell\\open"), ERROR_BADKEY) << "gone";
    // Deleting a key doesn't free the handles that refer to it. Such a handle fails when it is
    // used but keeps its place in the table until it is closed.
    EXPECT_EQ(Query(open, nullptr), "!2") << "an open handle of a deleted key";
    EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS) << "still closes";
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "t\\shell"), "") << "the parent stays, empty";
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{"t"}));
    // An empty subkey names the key itself, so this asks to delete the root.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED) << "a root stays";
}

// A named value goes alone: the key, its default value and its other values stay.
TEST_F(Registry, DeleteValueTakesOneValue)
{
    // Works on the store beneath the API, because RegSetValue and RegQueryValue reach only a key's
    // default value. An empty value name stands for that default, which is why Query finds
    // "[open]" at the end.
    ASSERT_EQ(kvreg::SetValue(HKEY_CLASSES_ROOT, "t\\ddeexec", "", "[open]", true), kvreg::Status::Ok);
    ASSERT_EQ(kvreg::SetValue(HKEY_CLASSES_ROOT, "t\\ddeexec", "topic", "System", true), kvreg::Status::Ok);
    ASSERT_EQ(kvreg::SetValue(HKEY_CLASSES_ROOT, "t\\ddeexec", "application", "app", true), kvreg::Status::Ok);
    EXPECT_EQ(kvreg::DeleteValue(HKEY_CLASSES_ROOT, "T\\DDEEXEC", "TOPIC"), kvreg::Status::Ok);
    // The two failures are kept apart: NoValue means the key is there but the value isn't, NoKey
    // that the key itself is missing.
    EXPECT_EQ(kvreg::DeleteValue(HKEY_CLASSES_ROOT, "t\\ddeexec", "topic"), kvreg::Status::NoValue);
    EXPECT_EQ(kvreg::DeleteValue(HKEY_CLASSES_ROOT, "t\\missing", "topic"), kvreg::Status::NoKey);
    std::string value;
    EXPECT_EQ(kvreg::QueryValue(HKEY_CLASSES_ROOT, "t\\ddeexec", "topic", value), kvreg::Status::NoValue);
    ASSERT_EQ(kvreg::QueryValue(HKEY_CLASSES_ROOT, "t\\ddeexec", "application", value), kvreg::Status::Ok);
    EXPECT_EQ(value, "app");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "t\\ddeexec"), "[open]");
}

TEST_F(Registry, FileLayoutEmptyKeysQuotesAndMode)
{
    HKEY k = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Empty", &k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "q", REG_SZ, "\"c:\\a b\\x.exe\" \"%1\" ", 0), ERROR_SUCCESS);
    // A key without values is written as a bare section header, otherwise it would be lost. The
    // value is put between one extra pair of quotes with nothing escaped inside, so reading has to
    // remove only the outer pair, and the blank at its end survives.
    EXPECT_EQ(FileText(), "[HKEY_CLASSES_ROOT\\Empty]\r\n\r\n[HKEY_CLASSES_ROOT\\q]\r\n"
                          "@=\"\"c:\\a b\\x.exe\" \"%1\" \"\r\n");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "q"), "\"c:\\a b\\x.exe\" \"%1\" ") << "quotes and blanks survive";
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{"Empty", "q"}));
    struct stat st {};
    ASSERT_EQ(stat((windir_ + "/REGISTRY.INI").c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A value takes up one line of the file, so a line break inside it would be read back as
    // something else.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "q", REG_SZ, "two\nlines", 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "q", 4, "x", 0), ERROR_INVALID_PARAMETER) << "REG_SZ only";
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(Registry, HandWrittenFileWithoutParentsAndComments)
{
    // Has bare \n line ends, a value without quotes and no section for the parent "a", none of
    // which the registry writes itself.
    WriteFile("; kept\n[HKEY_CLASSES_ROOT\\a\\b]\n; note\n@=plain value\n");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "a\\b"), "plain value");
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{"a"}));
    // Until now "a" existed only as part of the path a\b. Removing that section would remove the
    // parent too, so the delete has to leave a section for "a", which is looked for in the file
    // below.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "a"), "") << "a parent that had no section stays";
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "c", REG_SZ, "v", 0), ERROR_SUCCESS);
    // rfind with position 0 finds a match only at the very start, so this tests how the file
    // begins. The \n of the hand-written comment has become \r\n.
    EXPECT_EQ(FileText().rfind("; kept\r\n\r\n[", 0), 0u) << "comments stay";
    EXPECT_NE(FileText().find("[HKEY_CLASSES_ROOT\\a]"), std::string::npos);
    // Another program's change is seen at the next call.
    WriteFile("[HKEY_CLASSES_ROOT\\c]\r\n@=changed\r\n");
    // No cache reset comes between the write and this query. Key "a" is gone as well, because the
    // new text replaces the old contents and isn't merged with them.
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "c"), "changed");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "a"), "!2");
}

TEST_F(Registry, ALinkToTheFileStaysALink)
{
    WriteFile("");
    fs::rename(windir_ + "/REGISTRY.INI", root_ + "/real.ini");
    fs::create_symlink(root_ + "/real.ini", windir_ + "/REGISTRY.INI");
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "k", REG_SZ, "v", 0), ERROR_SUCCESS);
    // Writing a new file and renaming it over this path would replace the link with a plain file.
    // The text is then read through the link, which shows that the target received the change.
    EXPECT_TRUE(fs::is_symlink(windir_ + "/REGISTRY.INI"));
    EXPECT_EQ(FileText(), "[HKEY_CLASSES_ROOT\\k]\r\n@=\"v\"\r\n");
}

TEST_F(Registry, HandleTableIsSmall)
{
    HKEY h = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "k", &h), ERROR_SUCCESS);
    // Gives back the slot taken by RegCreateKey, so that the count below starts from an empty
    // table.
    kvreg::CloseAllKeys();
    std::vector<HKEY> open;
    // The bound of 1000 only ends the loop if the table turns out to have no limit.
    while (RegOpenKey(HKEY_CLASSES_ROOT, "k", &h) == ERROR_SUCCESS && open.size() < 1000)
        open.push_back(h);
    EXPECT_EQ(open.size(), 256u);
    EXPECT_EQ(RegCloseKey(open.front()), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "k", &h), ERROR_SUCCESS) << "a slot is free again";
    // A program that still holds the old value then gets an error instead of quietly working on
    // another key.
    EXPECT_NE(h, open.front()) << "a closed handle's value is not given out again at once";
}

// ---- 32-bit functions through the thunks ----

TEST_F(Registry, TwoProgramsWritingAtOnceLoseNothing)
{
    constexpr int kKeys = 1000;
    // Build replaces the world, so this has to come before the first write. Where the directory
    // doesn't exist, the test runs in the world from SetUp.
    if (fs::is_directory("/dev/shm"))
        Build("NT 4.0", "/dev/shm");
    // Gives each writer its own keys, for example w1\k5 for writer 1 and entry 5. As no two writes
    // touch the same key, a missing entry means that one writer saved the file without the other's
    // change.
    auto key = [](int writer, int i) { return "w" + std::to_string(writer) + "\\k" + std::to_string(i); };
    const int present = kvtest::EntriesAfterTwoWriters(
        kKeys,
        [&](int writer, int i) {
            return RegSetValue(HKEY_CLASSES_ROOT, key(writer, i).c_str(), REG_SZ,
                               std::to_string(i).c_str(), 0) == ERROR_SUCCESS;
        },
        [&](int writer, int i) { return Query(HKEY_CLASSES_ROOT, key(writer, i).c_str()) == std::to_string(i); });
    EXPECT_EQ(present, 2 * kKeys) << "every write reported success and is there (-1: one failed)";
}

class Registry32 : public Registry {
protected:
    void SetUp() override
    {
        // The base comes first because the reported version decides whether the library can be
        // loaded: under 3.1 the load gives 0.
        Registry::SetUp();
        dll_ = LoadLibraryEx32W("ADVAPI32.DLL", 0, 0);
        ASSERT_NE(dll_, 0u);
    }
    void TearDown() override
    {
        // The library is released while the world it was loaded in is still there, in the reverse
        // order of SetUp.
        FreeLibrary32W(dll_);
        Registry::TearDown();
    }

    // Calls a 32-bit function by name. Each argument takes one pointer-sized element, in the order
    // of the function's parameters: numbers and handles go in as they are, pointers through P, and
    // a plain 0 is a null pointer.
    LONG Call(const char* name, std::vector<std::uintptr_t> args)
    {
        const DWORD proc = GetProcAddress32W(dll_, name);
        EXPECT_NE(proc, 0u) << name;
        return static_cast<LONG>(CallProc32W(args.data(), static_cast<DWORD>(args.size()), proc, 0));
    }
    template <typename T>
    static std::uintptr_t P(T* p) { return reinterpret_cast<std::uintptr_t>(p); }

    DWORD dll_ = 0;
};

TEST_F(Registry32, OpenQueryCloseAsTheFileSystemLayerCallsThem)
{
    WriteFile("[HKEY_CURRENT_USER\\Software\\Kv]\r\nName=value\r\n@=default\r\n");
    // Starts with a value that isn't zero, so the check after the failed open proves that the call
    // itself clears the handle.
    HKEY key = 0x1234;
    EXPECT_EQ(Call("RegOpenKeyExA", {HKEY_CURRENT_USER, P("Software\\Missing"), 0, KEY_QUERY_VALUE, P(&key)}),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, 0u);
    ASSERT_EQ(Call("RegOpenKeyExA", {HKEY_CURRENT_USER, P("software\\KV"), 0, KEY_QUERY_VALUE, P(&key)}),
              ERROR_SUCCESS);

    struct Row {
        const char* note;
        const char* name;
        // Size passed in, which may be less than the 16 bytes of the real buffer. A write past it
        // then hits sentinel bytes and not foreign memory.
        DWORD room;
        LONG result;
        DWORD sizeOut;
        const char* text;  // nullptr: the buffer is untouched
    };
    // Sizes count the terminator: "value" needs 6 and "default" 8. With a room of 3 the call
    // reports 6 and writes nothing, unlike the 16-bit query, which leaves a cut text. For a
    // missing value the size stays at the 16 passed in.
    const Row rows[] = {
        {"named value", "Name", 16, ERROR_SUCCESS, 6, "value"},
        {"value names without case", "NAME", 16, ERROR_SUCCESS, 6, "value"},
        {"empty name = default value", "", 16, ERROR_SUCCESS, 8, "default"},
        {"null name = default value", nullptr, 16, ERROR_SUCCESS, 8, "default"},
        {"missing value", "Other", 16, ERROR_FILE_NOT_FOUND, 16, nullptr},
        {"too small: the size needed", "Name", 3, ERROR_MORE_DATA, 6, nullptr},
        {"exactly the room", "Name", 6, ERROR_SUCCESS, 6, "value"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << r.note);
        char buf[16];
        std::memset(buf, kSentinel, sizeof buf);
        DWORD type = 0, size = r.room;
        EXPECT_EQ(Call("RegQueryValueExA", {key, P(r.name), 0, P(&type), P(buf), P(&size)}), r.result);
        EXPECT_EQ(size, r.sizeOut);
        if (r.text) {
            EXPECT_STREQ(buf, r.text);
            EXPECT_EQ(type, REG_SZ);
            // The size includes the terminator, so this is the first byte after it. The largest
            // size here is 8, which stays inside the buffer.
            EXPECT_EQ(buf[size], kSentinel);
        } else {
            EXPECT_EQ(buf[0], kSentinel);
        }
    }
    DWORD reserved = 0, size = 16;
    char buf[16];
    EXPECT_EQ(Call("RegQueryValueExA", {key, P("Name"), P(&reserved), 0, P(buf), P(&size)}),
              ERROR_INVALID_PARAMETER) << "reserved must be null";
    EXPECT_EQ(Call("RegCloseKey", {key}), ERROR_SUCCESS);
    // The 32-bit side reports a closed handle as ERROR_INVALID_HANDLE, where the 16-bit functions
    // give ERROR_BADKEY.
    EXPECT_EQ(Call("RegCloseKey", {key}), ERROR_INVALID_HANDLE);
    size = 16;
    EXPECT_EQ(Call("RegQueryValueExA", {key, P("Name"), 0, 0, P(buf), P(&size)}), ERROR_INVALID_HANDLE);
}

TEST_F(Registry32, CreateSetEnumerateDelete)
{
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(Call("RegCreateKeyExA", {HKEY_LOCAL_MACHINE, P("Network\\Logon"), 0, 0, 0, KEY_ALL_ACCESS, 0,
                                       P(&key), P(&disposition)}),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const char text[] = "Microsoft Network";
    // sizeof counts the terminator, so 18 bytes are passed for 17 characters.
    EXPECT_EQ(Call("RegSetValueExA", {key, P("PrimaryProvider"), 0, REG_SZ, P(text), sizeof text}), ERROR_SUCCESS);
    EXPECT_EQ(Call("RegSetValueExA", {key, P("x"), 0, 4, P(text), 4}), ERROR_INVALID_PARAMETER) << "REG_SZ only";
    EXPECT_EQ(Call("RegCloseKey", {key}), ERROR_SUCCESS);
    // The same path in other case has to find the existing key. The disposition is what tells this
    // apart from creating a second one.
    ASSERT_EQ(Call("RegCreateKeyExA", {HKEY_LOCAL_MACHINE, P("NETWORK\\logon"), 0, 0, 0, KEY_ALL_ACCESS, 0,
                                       P(&key), P(&disposition)}),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    char buf[32];
    DWORD type = REG_SZ, size = sizeof buf;
    EXPECT_EQ(Call("RegQueryValueExA", {key, P("primaryprovider"), 0, P(&type), P(buf), P(&size)}), ERROR_SUCCESS);
    EXPECT_STREQ(buf, text);
    EXPECT_EQ(Call("RegCloseKey", {key}), ERROR_SUCCESS);

    // Goes in as the room with the terminator and comes back as the length without it, so it has
    // to be set again before the next call.
    DWORD nameSize = sizeof buf;
    FILETIME time{1, 1};
    EXPECT_EQ(Call("RegEnumKeyExA", {HKEY_LOCAL_MACHINE, 0, P(buf), P(&nameSize), 0, 0, 0, P(&time)}),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "Network");
    EXPECT_EQ(nameSize, 7u) << "the length without the terminator";
    nameSize = sizeof buf;
    EXPECT_EQ(Call("RegEnumKeyExA", {HKEY_LOCAL_MACHINE, 1, P(buf), P(&nameSize), 0, 0, 0, 0}),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(Call("RegEnumKeyA", {HKEY_LOCAL_MACHINE, 0, P(buf), 3}), ERROR_MORE_DATA);
    // Creating Network\Logon also created Network, which can't be deleted while Logon is in it.
    // Once both are gone, the root enumerates as empty.
    EXPECT_EQ(Call("RegDeleteKeyA", {HKEY_LOCAL_MACHINE, P("Network")}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Call("RegDeleteKeyA", {HKEY_LOCAL_MACHINE, P("Network\\Logon")}), ERROR_SUCCESS);
    EXPECT_EQ(Call("RegDeleteKeyA", {HKEY_LOCAL_MACHINE, P("Network")}), ERROR_SUCCESS);
    EXPECT_EQ(Call("RegEnumKeyA", {HKEY_LOCAL_MACHINE, 0, P(buf), sizeof buf}), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(Call("RegEnumKeyA", {0x4711, 0, P(buf), sizeof buf}), ERROR_INVALID_HANDLE);
}

TEST_F(Registry32, SixteenAndThirtyTwoBitSeeOneDatabase)
{
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "txtfile", 0), ERROR_SUCCESS);
    HKEY key = 0;
    ASSERT_EQ(Call("RegOpenKeyExA", {HKEY_CLASSES_ROOT, P(".TXT"), 0, KEY_READ, P(&key)}), ERROR_SUCCESS);
    char buf[16];
    DWORD size = sizeof buf;
    EXPECT_EQ(Call("RegQueryValueExA", {key, 0, 0, 0, P(buf), P(&size)}), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "txtfile");
    // The handle came from the 32-bit open and is closed by the 16-bit function, which works only
    // if both use the same table.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS) << "one handle table";
}

TEST_F(Registry32, NoThunksOnWindows31)
{
    // SetUp has already loaded the library under NT 4.0. The version is changed afterwards, so
    // this load is the one that meets 3.1.
    Build("3.1");
    EXPECT_EQ(LoadLibraryEx32W("advapi32", 0, 0), 0u);
}

}  // namespace
