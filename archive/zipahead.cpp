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

// A member's way through: placed in its held folder and waiting for the reader; being read (by
// the reader, or by the writing thread that reached it first); handed to the library; or not read
// ahead (packed at its turn the usual way).
enum class AheadState : std::uint8_t { Waiting, Reading, Started, Failed };

struct ZipReadAhead::Member {
    const tZipFileItem* item = nullptr;
    HeldSourceName held;
    std::int64_t listed = 0;   // its listed size, counted in bytes_
    AheadState state = AheadState::Waiting;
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
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable())
        reader_.join();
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
            auto m = std::make_unique<Member>();
            m->item = &item;
            m->listed = size;
            // A member that cannot be started here is packed at its turn.
            if (folders_.Place(item.Source, m->held) || StartTheGeneralWay(*m)) {
                bytes_ += size;
                Queue(std::move(m));
            }
        }
        ++next_;
    }
}

// Hands a member to the reader (or, started already, only keeps it in its place).
void ZipReadAhead::Queue(std::unique_ptr<Member> m)
{
    const bool forReader = m->state == AheadState::Waiting;
    {
        std::lock_guard guard(lock_);
        members_.push_back(std::move(m));
    }
    if (!forReader)
        return;
    if (!reader_.joinable())
        reader_ = std::thread([this] { ReadAhead(); });
    changed_.notify_all();
}

// The reader: reads and starts the waiting members in list order until it is stopped.
void ZipReadAhead::ReadAhead()
{
    std::vector<BYTE> buffer;
    std::unique_lock guard(lock_);
    for (;;) {
        Member* m = nullptr;
        changed_.wait(guard, [&] { return stop_ || (m = NextWaiting()) != nullptr; });
        if (stop_)
            return;
        m->state = AheadState::Reading;
        guard.unlock();
        const bool started = ReadAndStart(*m, buffer);
        guard.lock();
        m->state = started ? AheadState::Started : AheadState::Failed;
        changed_.notify_all();
    }
}

// The first member no one has begun to read (under lock_).
ZipReadAhead::Member* ZipReadAhead::NextWaiting()
{
    for (auto& m : members_)
        if (m->state == AheadState::Waiting)
            return m.get();
    return nullptr;
}

// Reads the member whole by its name in its held folder and hands it to the library; on any
// thread. False when it cannot be read here or grew past the limit since it was listed.
bool ZipReadAhead::ReadAndStart(Member& m, std::vector<BYTE>& buffer)
{
    // One byte more than the limit: a file that grew past it since it was listed is left alone.
    buffer.resize(std::size_t(ZipAheadMemberMost) + 1);
    std::int64_t size = 0;
    const int fd = OpenHeldSource(m.held, size, m.readFrom);
    if (fd < 0)
        return false;
    m.readKnown = true;
    std::size_t got = 0;
    bool readOk = true;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            readOk = n == 0;
            break;
        }
        got += std::size_t(n);
    }
    ::close(fd);
    return readOk && got <= std::size_t(ZipAheadMemberMost) && StartStream(m, buffer.data(), got);
}

// A member the held folder cannot serve, read ahead the general way on the writing thread.
bool ZipReadAhead::StartTheGeneralWay(Member& m)
{
    readBuffer_.resize(std::size_t(ZipAheadMemberMost) + 1);
    std::size_t got = 0;
    if (!ReadWholeTheGeneralWay(*m.item, got, m.readFrom, m.readKnown) || !StartStream(m, readBuffer_.data(), got))
        return false;
    m.state = AheadState::Started;
    return true;
}

bool ZipReadAhead::ReadWholeTheGeneralWay(const tZipFileItem& item, std::size_t& got,
                                          kvhost::FileIdentity& readFrom, bool& readKnown)
{
    got = 0;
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

// Hands the member's bytes to the library and asks for its end, without waiting for it.
bool ZipReadAhead::StartStream(Member& m, const BYTE* data, std::size_t size)
{
    m.read = std::int64_t(size);
    if (StartDeflate(&m.stream, std::int16_t(level_), &m.crc) != 0)
        return false;
    m.started = true;
    BYTE out[AheadPiece];
    std::size_t at = 0;
    for (bool last = false; !last;) {
        last = at == size;
        const WORD piece = WORD(std::min(size - at, AheadPiece));
        WORD consumed = 0, produced = 0;
        const WORD r = DeflateChunk(&m.stream, data + at, piece, &consumed, out, WORD(sizeof out), &produced, &m.crc);
        if (r != DeflateMore && r != DeflateFinished) {
            Drop(m);
            return false;
        }
        m.packed.insert(m.packed.end(), out, out + produced);
        at += consumed;
        // Input ends with one call of none; on one thread that call may finish the stream.
        if (last && r == DeflateFinished)
            m.finished = true;
    }
    return true;
}

bool ZipReadAhead::Take(const tZipFileItem& item, std::vector<BYTE>& packed, DWORD& crc, std::int64_t& read,
                        kvhost::FileIdentity& readFrom, bool& readKnown)
{
    std::unique_ptr<Member> m;
    {
        std::unique_lock guard(lock_);
        if (members_.empty() || members_.front()->item != &item)
            return false;
        Member& front = *members_.front();
        // A member the reader has not begun is read here rather than waited for.
        if (front.state == AheadState::Waiting) {
            front.state = AheadState::Reading;
            guard.unlock();
            const bool started = ReadAndStart(front, readBuffer_);
            guard.lock();
            front.state = started ? AheadState::Started : AheadState::Failed;
        }
        changed_.wait(guard, [&] { return front.state != AheadState::Reading; });
        m = std::move(members_.front());
        members_.pop_front();
    }
    bytes_ -= m->listed;
    if (m->state != AheadState::Started) {
        Drop(*m);
        return false;
    }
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
