// The cable server and the cable test: one copy of the program answers the command lines of the
// copy on the other end of the cable from its own drives until the user stops it; the cable test
// checks the five lines of a cable between two copies that both run it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TLptTrans;

// Serves until conn is aborted.
void RunLptServer(TLptTrans& conn);

// Called for every entry a folder listing reads (empty: nothing); a test stands in a slow disk
// with it, whose listing keeps the client waiting.
extern std::function<void()> CableListingEntryHook;

// What the server keeps between the lines of one client's commands.
struct CableServerState {
    std::string command;
    int status = 0;  // the receive code, 1 done, -1 failed
    std::string uploadPath;
    std::int32_t uploadTime = -1;
    std::int32_t uploadAttributes = -1;
    std::int32_t offset = 0;
    std::string renameSource;
};

// Answers one command line; the dispatch of the server's loop.
void ServeCableCommand(TLptTrans& conn, CableServerState& state);

// The command handlers: each answers the client and returns whether the command was done.
bool ServeCableList(TLptTrans& conn, const std::string& path);
bool ServeCableGet(TLptTrans& conn, const std::string& path, std::int32_t offset);
bool ServeCableDelete(TLptTrans& conn, const std::string& path);
bool ServeCableMkDir(TLptTrans& conn, const std::string& path);
bool ServeCableRmDir(TLptTrans& conn, const std::string& path);
bool ServeCableRename(TLptTrans& conn, const std::string& source, const std::string& target);
bool ServeCableConnect(TLptTrans& conn);

// Runs the cable test until conn is aborted: this side sends the pattern table on its data lines
// and reports what it reads of the other side's.
void TestLptCable(TLptTrans& conn);

// What the cable test makes of 16 values read in a row (the peer's five lines each): the log
// lines, none when the cable is good and was good before. verdict: 0 none yet, 1 good, 2 bad;
// silentFailure: one bad reading may pass without lines (a reading taken mid-change).
std::vector<std::string> AnalyseCableTest(const std::array<std::uint8_t, 16>& b, int& verdict, bool& silentFailure);

// A path from the other side that the server may write: "X:\" and names that pass the unpack gate
// (no "..", no stream colon, at most 259 characters).
[[nodiscard]] bool IsServableCablePath(const std::string& path);
