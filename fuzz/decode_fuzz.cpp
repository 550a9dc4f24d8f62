// Fuzzes the decoder's line machine: each input is a mail or news text decoded into a private
// folder. Whatever it holds, every file lands in that folder and nowhere else.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

#include "foundation/enginequestions.h"
#include "tools/decodefile.h"

namespace {

std::string& Root()
{
    static std::string root;
    return root;
}

void Init()
{
    static char folder[] = "/tmp/kvdecodefuzzXXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    Root() = folder;
    setenv("HOME", folder, 1);   // drive C: is the private folder
    std::filesystem::create_directories(Root() + "/out");
}

// What the private folder holds besides the target (the host model's own folders), taken once.
std::set<std::string> Listing()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Root()))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (Init(), true);
    (void)ready;
    CancelAllQuestions questions;
    EngineRun run(questions);
    // A first file written makes the host model set up its own folders; they are no output.
    static const std::set<std::string> before = [&] {
        (void)DecodeTextForTests("begin 644 warm\r\n`\r\nend\r\n", "c:\\out", run);
        std::filesystem::remove_all(Root() + "/out");
        std::filesystem::create_directories(Root() + "/out");
        return Listing();
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)DecodeTextForTests(text, "c:\\out", run);
    // Only the target folder may hold anything; it is emptied for the next input.
    if (Listing() != before)
        std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/out"))
        if (entry.is_symlink() || entry.is_directory())
            std::abort();
    std::filesystem::remove_all(Root() + "/out");
    std::filesystem::create_directories(Root() + "/out");
    return 0;
}
