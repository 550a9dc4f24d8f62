#include "archive/zipahead.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

#include "archive/codecbind.h"
#include "archive/packentry.h"

namespace {

// Input and output pieces handed to the library (its lengths are 16-bit).
constexpr std::size_t AheadPiece = 32768;

}  // namespace

struct ZipReadAhead::Member {
    const tZipFileItem* item = nullptr;
    DeflateStream stream {};
    bool started = false;
    bool finished = false;
    DWORD crc = 0;
    std::int64_t read = 0;
    std::vector<BYTE> packed;
    kvhost::FileIdentity readFrom;
    bool readKnown = false;
};

unsigned ZipAheadMembersFor(unsigned processors)
{
    return processors <= 1 ? 0 : 8 * processors;
}

unsigned ZipPackProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return unsigned(std::max(1, CPU_COUNT(&set)));
}

ZipReadAhead::ZipReadAhead(int level, unsigned mostMembers, std::string sourceRoot)
    : level_(std::min(level, 9)), mostMembers_(level > 0 ? mostMembers : 0), folders_(std::move(sourceRoot))
{
}

ZipReadAhead::~ZipReadAhead()
{
    for (auto& m : members_)
        Drop(*m);
}

void ZipReadAhead::Drop(Member& m)
{
    if (m.started)
        DoneDeflate(&m.stream);
    m.started = false;
}

void ZipReadAhead::Fill(const std::vector<std::unique_ptr<tZipFileItem>>& items, std::size_t from)
{
    if (mostMembers_ == 0 || !StartDeflate || !DeflateChunk || !DoneDeflate)
        return;
    next_ = std::max(next_, from);
    while (next_ < items.size() && members_.size() < mostMembers_) {
        const tZipFileItem& item = *items[next_];
        const std::int64_t size = item.Get32(zipcd::Size);
        if (item.New && !item.Link && !item.IsDirectory() && !item.Source.empty() && size <= ZipAheadMemberMost) {
            if (!members_.empty() && bytes_ + size > ZipAheadBytesMost)
                return;
            // A member that cannot be started here is packed at its turn.
            (void)Start(item);
        }
        ++next_;
    }
}

// Reads the member whole into readBuffer_: through the held folder of the members before it where
// it can, else the general way. False when it cannot be read here or grew past the limit.
bool ZipReadAhead::ReadWhole(const tZipFileItem& item, std::size_t& got, kvhost::FileIdentity& readFrom,
                             bool& readKnown)
{
    // One byte more than the limit: a file that grew past it since it was listed is left alone.
    readBuffer_.resize(std::size_t(ZipAheadMemberMost) + 1);
    got = 0;
    std::int64_t size = 0;
    const int fd = folders_.OpenFile(item.Source, size, readFrom);
    if (fd < 0)
        return ReadWholeTheGeneralWay(item, got, readFrom, readKnown);
    readKnown = true;
    bool readOk = true;
    while (got < readBuffer_.size()) {
        const ssize_t n = ::read(fd, readBuffer_.data() + got, readBuffer_.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            readOk = n == 0;
            break;
        }
        got += std::size_t(n);
    }
    ::close(fd);
    return readOk && got <= std::size_t(ZipAheadMemberMost);
}

bool ZipReadAhead::ReadWholeTheGeneralWay(const tZipFileItem& item, std::size_t& got,
                                          kvhost::FileIdentity& readFrom, bool& readKnown)
{
    if (IsSpecialSourceFile(item.Source))
        return false;
    FsHandle h = OpenPackSource(item.Source, folders_.Root(), readFrom, readKnown);
    if (LastFileError != 0)
        return false;
    bool readOk = true;
    while (got < readBuffer_.size()) {
        const DWORD n = FsReadLong(h, readBuffer_.data() + got, DWORD(readBuffer_.size() - got));
        if (LastFileError != 0) {
            readOk = false;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    FsClose(h);
    return readOk && got <= std::size_t(ZipAheadMemberMost);
}

// Reads the member whole, hands it to the library and asks for its end, without waiting for it.
bool ZipReadAhead::Start(const tZipFileItem& item)
{
    kvhost::FileIdentity readFrom;
    bool readKnown = false;
    std::size_t got = 0;
    if (!ReadWhole(item, got, readFrom, readKnown))
        return false;

    auto m = std::make_unique<Member>();
    m->item = &item;
    m->read = std::int64_t(got);
    m->readFrom = readFrom;
    m->readKnown = readKnown;
    if (StartDeflate(&m->stream, std::int16_t(level_), &m->crc) != 0)
        return false;
    m->started = true;
    BYTE out[AheadPiece];
    std::size_t at = 0;
    WORD r = DeflateMore;
    for (bool last = false; !last;) {
        last = at == got;
        const WORD piece = WORD(std::min(got - at, AheadPiece));
        WORD consumed = 0, produced = 0;
        r = DeflateChunk(&m->stream, readBuffer_.data() + at, piece, &consumed, out, WORD(sizeof out), &produced,
                         &m->crc);
        if (r != DeflateMore && r != DeflateFinished) {
            Drop(*m);
            return false;
        }
        m->packed.insert(m->packed.end(), out, out + produced);
        at += consumed;
        // Input ends with one call of none; on one thread that call may finish the stream.
        if (last && r == DeflateFinished)
            m->finished = true;
    }
    bytes_ += m->read;
    members_.push_back(std::move(m));
    return true;
}

bool ZipReadAhead::Take(const tZipFileItem& item, std::vector<BYTE>& packed, DWORD& crc, std::int64_t& read,
                        kvhost::FileIdentity& readFrom, bool& readKnown)
{
    if (members_.empty() || members_.front()->item != &item)
        return false;
    std::unique_ptr<Member> m = std::move(members_.front());
    members_.pop_front();
    bytes_ -= m->read;
    BYTE out[AheadPiece];
    while (!m->finished) {
        WORD consumed = 0, produced = 0;
        const WORD r = DeflateChunk(&m->stream, nullptr, 0, &consumed, out, WORD(sizeof out), &produced, &m->crc);
        if (r != DeflateMore && r != DeflateFinished) {
            Drop(*m);
            return false;
        }
        m->packed.insert(m->packed.end(), out, out + produced);
        m->finished = r == DeflateFinished;
    }
    Drop(*m);
    packed.swap(m->packed);
    crc = m->crc;
    read = m->read;
    readFrom = m->readFrom;
    readKnown = m->readKnown;
    return true;
}
