// Members of a new ZIP archive compressed ahead of their turn. While the writer writes one member,
// the small new files after it are read whole and handed to the deflate library, whose workers
// compress many of them side by side; each one's packed bytes wait in memory until the writer
// reaches it, so the archive is still written in list order. A big file is not read ahead: at its
// turn the library cuts it into blocks that the same workers compress.
//
// The files are opened and read on a reader thread of their own, so that the writing thread only
// finds their folders (once per folder: the folder is held open for the reader) and writes. The
// reader opens each file by its name in that held folder, never following a link, and reads and
// hands it to the library in list order. The writing thread never waits for a member the reader
// has not begun: it reads that one itself. A file the held folder cannot serve (a name the host
// model must find, a folder that cannot be held) is read ahead by the writing thread the general
// way, as before.
//
// Reading ahead changes nothing in the archive: the bytes of every member are the ones the writer
// makes when it packs the member at its turn. A member that cannot be opened or read ahead, or
// that grew past the limit since it was listed, is packed at its turn the usual way (which asks
// about an unreadable file and reports its errors).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/packsource.h"
#include "archive/zipwriter.h"

// A file of at most this many bytes is read ahead.
constexpr std::int64_t ZipAheadMemberMost = 512 * 1024;
// Bytes read ahead and not yet written, at most (besides the member at its turn).
constexpr std::int64_t ZipAheadBytesMost = 32 * 1024 * 1024;

// The members read ahead for a processor count: none for one processor (the library compresses
// in the caller's thread then), else several per processor, so that no worker waits for one.
unsigned ZipAheadMembersFor(unsigned processors);
// The processors this process may run on.
unsigned ZipPackProcessors();

class ZipReadAhead {
public:
    // Nothing is read ahead at level 0 (stored members) or with room for no member. sourceRoot:
    // the folder the sources were chosen in (OpenPackSource).
    ZipReadAhead(int level, unsigned mostMembers, std::string sourceRoot = std::string());
    // Stops the reader and ends every stream still open (after an error or a cancel).
    ~ZipReadAhead();
    ZipReadAhead(const ZipReadAhead&) = delete;
    ZipReadAhead& operator=(const ZipReadAhead&) = delete;

    // Starts the members of items from `from` on that fit in the room left.
    void Fill(const std::vector<std::unique_ptr<tZipFileItem>>& items, std::size_t from);

    // The member's packed bytes, its CRC and the bytes read, when it was read ahead: its stream
    // is finished now. False when it was not (or its stream failed): pack it the usual way.
    // readFrom, readKnown: the file that was read (OpenPackSource).
    bool Take(const tZipFileItem& item, std::vector<BYTE>& packed, DWORD& crc, std::int64_t& read,
              kvhost::FileIdentity& readFrom, bool& readKnown);

private:
    struct Member;

    void Queue(std::unique_ptr<Member> m);
    void ReadAhead();
    Member* NextWaiting();
    bool ReadAndStart(Member& m, std::vector<BYTE>& buffer);
    bool StartTheGeneralWay(Member& m);
    bool ReadWholeTheGeneralWay(const tZipFileItem& item, std::size_t& got, kvhost::FileIdentity& readFrom,
                                bool& readKnown);
    bool StartStream(Member& m, const BYTE* data, std::size_t size);
    void Drop(Member& m);

    const int level_;
    const unsigned mostMembers_;
    SourceFolder folders_;                          // the folder of the last member placed
    // Under lock_: the members in list order and their states, and the reader's stop.
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Member>> members_;
    bool stop_ = false;
    std::thread reader_;                            // started with the first member it can read
    // The writing thread's own.
    std::int64_t bytes_ = 0;                        // the listed bytes of the members held
    std::size_t next_ = 0;                          // the first list position not looked at
    std::vector<BYTE> readBuffer_;
};
