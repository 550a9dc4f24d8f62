// Listing a ZIP of 10,000, 100,000 and 1,000,000 entries (or the counts given as arguments) through
// ArchiveFindFirst / ArchiveFindNext, as a panel opening the archive does, against `unzip -Z1`,
// `7z l -ba` and `bsdtar -tf` of the same archive to /dev/null. The archives (empty stored members
// "dir/NNN/file-N.txt") are written under TMPDIR, in bench_ziplist.data, removed at the end. Both sides
// warm; rounds alternate; the median ratio ours/theirs with p25-p75 and our peak heap. Goal: at
// most 1.0 against the fastest anchor.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/arclist.h"
#include "bench/benchkit.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostpath.h"

namespace {

void Put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned long v)
{
    Put16(s, unsigned(v & 0xFFFF));
    Put16(s, unsigned(v >> 16));
}

// A ZIP of empty stored members "dir/NNN/file-N.txt", written directly.
void WriteZip(const std::string& path, long entries)
{
    std::string body, central;
    for (long i = 0; i < entries; ++i) {
        std::string name =
            "dir/" + std::to_string(i / 1000) + "/file-" + std::to_string(i) + ".txt";
        unsigned long offset = body.size();
        std::string common;
        Put16(common, 0);
        Put16(common, 0);
        Put32(common, 0x5D8E7000);
        Put32(common, 0);
        Put32(common, 0);
        Put32(common, 0);
        Put16(common, unsigned(name.size()));
        Put16(common, 0);
        body += std::string("PK\x03\x04", 4);
        Put16(body, 10);
        body += common + name;
        central += std::string("PK\x01\x02", 4);
        Put16(central, 0x0314);
        Put16(central, 10);
        central += common;
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0x81A40000);
        Put32(central, offset);
        central += name;
    }
    // More than 65535 entries: the count lives in a Zip64 end record, found through its locator.
    auto put64 = [](std::string& s, unsigned long long v) {
        Put32(s, static_cast<unsigned long>(v & 0xFFFFFFFF));
        Put32(s, static_cast<unsigned long>(v >> 32));
    };
    std::string zip64("PK\x06\x06", 4);
    put64(zip64, 44);
    Put16(zip64, 45);
    Put16(zip64, 45);
    Put32(zip64, 0);
    Put32(zip64, 0);
    put64(zip64, static_cast<unsigned long long>(entries));
    put64(zip64, static_cast<unsigned long long>(entries));
    put64(zip64, central.size());
    put64(zip64, body.size());
    std::string locator("PK\x06\x07", 4);
    Put32(locator, 0);
    put64(locator, body.size() + central.size());
    Put32(locator, 1);
    std::string end("PK\x05\x06", 4);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, 0xFFFF);
    Put16(end, 0xFFFF);
    Put32(end, central.size());
    Put32(end, body.size());
    Put16(end, 0);
    std::ofstream(path + ".part", std::ios::binary) << body << central << zip64 << locator << end;
    std::filesystem::rename(path + ".part", path);
}

long ListOurs(const char* windowsPath)
{
    ArchiveSearchRecord rec;
    long count = 0;
    for (int r = ArchiveFindFirst(windowsPath, rec); r == ArcListOk; r = ArchiveFindNext(rec))
        ++count;
    ArchiveFindClose(rec);
    return count;
}

benchkit::Anchor Tool(const char* name, const std::vector<std::string>& args)
{
    return {name, [args] {
                if (!benchkit::Run(args))
                    std::fprintf(stderr, "%s failed\n", args[0].c_str());
            }};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string data = benchkit::ScratchFolder() + "/bench_ziplist.data";
    std::filesystem::create_directories(data + "/.config");
    setenv("HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (data + "/.config").c_str(), 1);
    kvhost::ReloadHostState();
    for (const long entries : benchkit::Sizes(argc, argv)) {
        // A short name (at most 8 + 3 letters): no long-name layer is needed to open it.
        const std::string name = "L" + std::to_string(entries) + ".zip";
        const std::string host = data + "/" + name;
        if (!std::filesystem::exists(host))
            WriteZip(host, entries);
        const std::string windows = "C:\\" + name;
        const long listed = ListOurs(windows.c_str());
        if (listed != entries) {
            std::printf("listed %ld of %ld entries\n", listed, entries);
            return 1;
        }
        std::vector<benchkit::Anchor> anchors = {Tool("unzip -Z1", {"unzip", "-Z1", host})};
        if (benchkit::Installed("7z"))
            anchors.push_back(Tool("7z l -ba", {"7z", "l", "-ba", host}));
        if (benchkit::Installed("bsdtar"))
            anchors.push_back(Tool("bsdtar -tf", {"bsdtar", "-tf", host}));
        benchkit::Compare({.what = "ZIP list of " + std::to_string(entries) + " entries",
                           .rounds = 5,
                           .forget = [] { kvhost::ForgetFolderListings(); },
                           .ours = [&] { (void)ListOurs(windows.c_str()); },
                           .anchors = anchors});
    }
    return 0;
}
