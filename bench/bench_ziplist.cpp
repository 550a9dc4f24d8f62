// Listing a ZIP of 100,000 entries through ArchiveFindFirst / ArchiveFindNext, against
// `unzip -Z1` of the same archive. Prints both times and their ratio (goal: below 1).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/arclist.h"

namespace {

constexpr int entries = 100000;

void Put16(std::string& s, unsigned v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
void Put32(std::string& s, unsigned long v) { Put16(s, unsigned(v & 0xFFFF)); Put16(s, unsigned(v >> 16)); }

// A ZIP of empty stored members "dir/NNN/file-N.txt", written directly.
void WriteZip(const std::string& path)
{
    std::string body, central;
    for (int i = 0; i < entries; ++i) {
        std::string name = "dir/" + std::to_string(i / 1000) + "/file-" + std::to_string(i) + ".txt";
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
    put64(zip64, entries);
    put64(zip64, entries);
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
    std::ofstream(path, std::ios::binary) << body << central << zip64 << locator << end;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeOurs(const char* windowsPath, int& count)
{
    auto start = std::chrono::steady_clock::now();
    ArchiveSearchRecord rec;
    count = 0;
    for (int r = ArchiveFindFirst(windowsPath, rec); r == ArcListOk; r = ArchiveFindNext(rec))
        ++count;
    ArchiveFindClose(rec);
    return Seconds(start);
}

double TimeUnzip(const std::string& hostPath)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout))
            _exit(126);
        execlp("unzip", "unzip", "-Z1", hostPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(start);
}

} // namespace

int main()
{
    char root[] = "/tmp/kvbenchXXXXXX";
    if (!mkdtemp(root))
        return 1;
    setenv("HOME", root, 1);
    setenv("XDG_CONFIG_HOME", (std::string(root) + "/.config").c_str(), 1);
    std::string host = std::string(root) + "/many.zip";
    WriteZip(host);

    double ours = 1e9, theirs = 1e9;
    int count = 0;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, TimeOurs("C:\\many.zip", count));
        double t = TimeUnzip(host);
        if (t < 0) {
            std::printf("unzip -Z1 failed\n");
            return 1;
        }
        theirs = std::min(theirs, t);
    }
    std::filesystem::remove_all(root);
    if (count != entries) {
        std::printf("listed %d of %d entries\n", count, entries);
        return 1;
    }
    std::printf("bench_ziplist: %d entries, ArchiveFindNext %.3f s, unzip -Z1 %.3f s, ratio %.2f\n", entries, ours,
                theirs, ours / theirs);
    return 0;
}
