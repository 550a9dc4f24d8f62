// Raw deflate over independent blocks on worker threads.
#include "codecs/blockdeflate.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

// ---- constants and types ----

namespace {

constexpr int RawWindowBits = -15;   // raw deflate, 32 KiB window
constexpr int MemoryLevel = 8;
static_assert(DeflateBlockSize >= DeflateDictionarySize, "a whole block primes the next one");
static_assert(DeflateDictionarySize == 1u << 15, "the dictionary is deflate's whole window");

}  // namespace

struct BlockDeflater::Block {
    BlockDeflater* owner = nullptr;
    std::vector<BYTE> input;
    std::vector<BYTE> dictionary;
    bool last = false;
    std::vector<BYTE> output;   // only grows, so a reused block's room is not cleared again
    std::size_t made = 0;       // output bytes in it
    std::size_t given = 0;      // output bytes handed to the caller
    bool done = false;       // set under the workers' lock by whoever compressed the block
    bool failed = false;
    bool waitedFor = false;  // the caller waits for it: its worker wakes the caller (under the lock)
};

// One zlib stream, reset for every block (a reset keeps its memory, a new stream would not).
class BlockDeflater::Compressor {
public:
    explicit Compressor(int level) { result_ = deflateInit2(&z_, level, Z_DEFLATED, RawWindowBits, MemoryLevel, Z_DEFAULT_STRATEGY); }
    ~Compressor()
    {
        if (result_ == Z_OK)
            deflateEnd(&z_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    int Result() const { return result_; }

    // Compresses a block into its output; false when zlib failed.
    bool Compress(Block& b)
    {
        if (result_ != Z_OK || deflateReset(&z_) != Z_OK)
            return false;
        if (!b.dictionary.empty() &&
            deflateSetDictionary(&z_, b.dictionary.data(), static_cast<uInt>(b.dictionary.size())) != Z_OK)
            return false;
        // The bound of a whole stream, plus the sync flush's empty stored block and its header.
        const std::size_t bound = deflateBound(&z_, b.input.size()) + 16;
        if (b.output.size() < bound)
            b.output.resize(bound);
        z_.next_in = b.input.data();
        z_.avail_in = static_cast<uInt>(b.input.size());
        const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
        std::size_t made = 0;
        for (;;) {
            z_.next_out = b.output.data() + made;
            z_.avail_out = static_cast<uInt>(b.output.size() - made);
            const int r = deflate(&z_, flush);
            made = b.output.size() - z_.avail_out;
            if (r == Z_STREAM_END || (r == Z_OK && !b.last && z_.avail_in == 0 && z_.avail_out > 0))
                break;
            // Stored blocks are the most a block can grow; twice that means zlib is stuck.
            if ((r != Z_OK && r != Z_BUF_ERROR) || b.output.size() > 2 * b.input.size() + 65536)
                return false;
            b.output.resize(b.output.size() * 2);
        }
        b.made = made;
        return true;
    }

private:
    z_stream z_ {};
    int result_ = Z_STREAM_ERROR;
};

// The process's one set of deflate workers (see the header). One lock guards the queue, every
// block's done flag and every stream's count of blocks on a worker.
//
// Waking a thread is a system call, and costly beside the compression of a small member: the
// caller's thread, which reads and writes everything, wakes a worker only when more blocks wait
// than workers are awake to take them, and a worker that takes a block wakes the next one by the
// same rule; a worker wakes the caller only for the block the caller waits for, or for a stream
// being closed.
class BlockDeflater::Workers {
public:
    static Workers& Shared()
    {
        static Workers workers;
        return workers;
    }
    ~Workers()
    {
        std::unique_lock guard(lock_);
        Stop(guard);
    }

    // A stream opens: its number of threads. With no stream open the set is fitted to the
    // processors first; threads start only when the number changed or the idle ones ended.
    unsigned Open()
    {
        // One opening at a time: fitting the set lets go of the lock while old threads end.
        std::lock_guard fitting(fit_);
        std::unique_lock guard(lock_);
        if (open_ == 0) {
            const unsigned wanted = DeflateThreadsFromCores();
            const unsigned needed = wanted > 1 ? wanted : 0;
            if (wanted != threads_ || alive_ != needed) {
                Stop(guard);
                threads_ = wanted;
                stopping_ = false;
                alive_ = needed;
                for (unsigned i = 0; i < needed; ++i)
                    threadList_.emplace_back([this] { Loop(); });
            }
        }
        ++open_;
        return threads_;
    }

    // A stream closes: its blocks still queued are dropped, those on a worker waited for.
    void Close(BlockDeflater* owner)
    {
        std::unique_lock guard(lock_);
        std::erase_if(work_, [owner](const Block* b) { return b->owner == owner; });
        owner->closing_ = true;
        done_.wait(guard, [owner] { return owner->running_ == 0; });
        --open_;
        if (open_ == 0)
            workReady_.notify_all();   // idle workers start counting down from now
    }

    void Queue(Block* b)
    {
        bool wake = false;
        {
            std::lock_guard guard(lock_);
            work_.push_back(b);
            wake = AnotherWorkerWanted();
        }
        if (wake)
            workReady_.notify_one();
    }

    bool Done(const Block& b)
    {
        std::lock_guard guard(lock_);
        return b.done;
    }

    void WaitFor(Block& b)
    {
        std::unique_lock guard(lock_);
        b.waitedFor = true;
        done_.wait(guard, [&] { return b.done; });
    }

private:
    Workers() = default;

    // More blocks wait than the workers awake could take, and a worker sleeps (under the lock). A
    // worker woken and not yet running still counts as asleep: at worst one more is woken.
    bool AnotherWorkerWanted() const { return idle_ > 0 && work_.size() > alive_ - idle_; }

    // Waits for work under the lock, counted as idle meanwhile.
    template <typename Wait>
    auto IdleWait(Wait wait)
    {
        ++idle_;
        auto result = wait();
        --idle_;
        return result;
    }

    // Ends every thread and waits for them; called with the lock held, no stream open.
    void Stop(std::unique_lock<std::mutex>& guard)
    {
        stopping_ = true;
        std::vector<std::thread> ending;
        ending.swap(threadList_);
        guard.unlock();
        workReady_.notify_all();
        for (std::thread& t : ending)
            t.join();
        guard.lock();
        alive_ = 0;
    }

    // Takes blocks until stopped, or until no stream has been open for the idle time.
    void Loop()
    {
        std::unique_ptr<Compressor> compressor;
        int compressorLevel = 0;
        std::unique_lock guard(lock_);
        for (;;) {
            // The idle time counts from when the worker first finds no stream open.
            bool counting = false;
            std::chrono::steady_clock::time_point idleEnd {};
            while (!stopping_ && work_.empty()) {
                if (open_ > 0) {
                    counting = false;
                    IdleWait([&] {
                        workReady_.wait(guard);
                        return true;
                    });
                    continue;
                }
                if (!counting) {
                    counting = true;
                    idleEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(DeflateIdleMilliseconds);
                }
                if (IdleWait([&] { return workReady_.wait_until(guard, idleEnd); }) == std::cv_status::timeout &&
                    open_ == 0 &&
                    work_.empty() && !stopping_) {
                    --alive_;
                    return;
                }
            }
            if (stopping_)
                return;
            Block* b = work_.front();
            work_.pop_front();
            BlockDeflater* owner = b->owner;
            ++owner->running_;
            const bool wake = AnotherWorkerWanted();
            guard.unlock();
            if (wake)
                workReady_.notify_one();
            if (!compressor || compressorLevel != owner->level_) {
                compressor = std::make_unique<Compressor>(owner->level_);
                compressorLevel = owner->level_;
            }
            const bool ok = compressor->Compress(*b);
            guard.lock();
            b->failed = !ok;
            b->done = true;
            --owner->running_;
            if (b->waitedFor || owner->closing_)
                done_.notify_all();
        }
    }

    std::mutex fit_;
    std::mutex lock_;
    std::condition_variable workReady_, done_;
    std::deque<Block*> work_;   // blocks of the open streams waiting for a worker, oldest first
    std::vector<std::thread> threadList_;
    unsigned threads_ = 0;      // the number the set was fitted to (1: no threads)
    unsigned alive_ = 0;        // threads that have not ended
    std::size_t idle_ = 0;      // threads waiting for work
    unsigned open_ = 0;         // streams open
    bool stopping_ = false;
};

// ---- public ----

unsigned DeflateThreadsFromCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return static_cast<unsigned>(std::clamp(n, 1, static_cast<int>(DeflateMostThreads)));
}

std::unique_ptr<BlockDeflater> BlockDeflater::Start(int level, int& zlibResult)
{
    // The levels deflateInit2 takes; the workers' own streams are made when a block needs them.
    if (level != Z_DEFAULT_COMPRESSION && (level < 0 || level > 9)) {
        zlibResult = Z_STREAM_ERROR;
        return nullptr;
    }
    Workers& workers = Workers::Shared();
    const unsigned threads = workers.Open();
    std::unique_ptr<BlockDeflater> d(new BlockDeflater(level, threads, threads > 1 ? &workers : nullptr));
    zlibResult = Z_OK;
    if (d->threads_ == 1) {
        d->own_ = std::make_unique<Compressor>(level);
        zlibResult = d->own_->Result();
        if (zlibResult != Z_OK)
            return nullptr;
    }
    return d;
}

BlockDeflater::BlockDeflater(int level, unsigned threads, Workers* workers)
    : level_(level), threads_(threads), workers_(workers)
{
}

BlockDeflater::~BlockDeflater()
{
    if (workers_)
        workers_->Close(this);
    else
        Workers::Shared().Close(this);
}

DeflateStep BlockDeflater::Run(std::span<const BYTE> input, std::span<BYTE> output, std::size_t& consumed,
                               std::size_t& produced)
{
    consumed = produced = 0;
    // No room, or input after the end was asked for (zlib refuses both too).
    if (output.empty() || (lastSubmitted_ && !input.empty()))
        return DeflateStep::Failed;
    for (;;) {
        bool failed = false;
        produced += GiveOutput(output.subspan(produced), failed);
        if (failed)
            return DeflateStep::Failed;
        if (lastSubmitted_ && held_.empty())
            return DeflateStep::Finished;
        consumed += TakeInput(input.subspan(consumed));
        if (input.empty() && !lastSubmitted_) {
            Submit(true);
            if (workers_ && !workers_->Done(*held_.back()))
                return DeflateStep::More;
        }
        if (consumed > 0 || produced > 0)
            return DeflateStep::More;
        WaitForOldest();
    }
}

// ---- the caller's side ----

// Gathers input into the block being filled. A full block is handed out when input beyond it
// comes, while fewer blocks than the limit are held: the last block is never an empty one.
std::size_t BlockDeflater::TakeInput(std::span<const BYTE> input)
{
    const std::size_t mostHeld = threads_ == 1 ? 1 : 2 * threads_;
    std::size_t taken = 0;
    while (taken < input.size()) {
        if (filling_.size() == DeflateBlockSize) {
            if (held_.size() >= mostHeld)
                break;
            Submit(false);
        }
        const std::size_t n = std::min(input.size() - taken, DeflateBlockSize - filling_.size());
        filling_.insert(filling_.end(), input.begin() + static_cast<std::ptrdiff_t>(taken),
                        input.begin() + static_cast<std::ptrdiff_t>(taken + n));
        taken += n;
    }
    return taken;
}

// Copies the finished output of the oldest blocks into output, in order.
std::size_t BlockDeflater::GiveOutput(std::span<BYTE> output, bool& failed)
{
    std::size_t given = 0;
    while (!held_.empty() && given < output.size()) {
        Block& b = *held_.front();
        if (workers_ && !workers_->Done(b))
            break;
        if (b.failed) {
            failed = true;
            return given;
        }
        const std::size_t n = std::min(output.size() - given, b.made - b.given);
        std::memcpy(output.data() + given, b.output.data() + b.given, n);
        b.given += n;
        given += n;
        if (b.given == b.made) {
            spare_.push_back(std::move(held_.front()));
            held_.pop_front();
        }
    }
    return given;
}

// A block to hand out: a spare one with its buffers, else a new one.
std::unique_ptr<BlockDeflater::Block> BlockDeflater::SpareBlock()
{
    if (spare_.empty()) {
        auto b = std::make_unique<Block>();
        b->owner = this;
        return b;
    }
    std::unique_ptr<Block> b = std::move(spare_.back());
    spare_.pop_back();
    b->made = b->given = 0;
    b->done = b->failed = b->waitedFor = false;
    return b;
}

// Hands out the block being filled, primed with the input before it. The block's old input
// buffer becomes the one being filled.
void BlockDeflater::Submit(bool last)
{
    std::unique_ptr<Block> b = SpareBlock();
    b->input.swap(filling_);
    filling_.clear();
    b->dictionary.assign(history_.begin(), history_.end());
    b->last = last;
    if (!last) {
        if (b->input.size() >= DeflateDictionarySize) {
            history_.assign(b->input.end() - DeflateDictionarySize, b->input.end());
        } else {
            history_.insert(history_.end(), b->input.begin(), b->input.end());
            if (history_.size() > DeflateDictionarySize)
                history_.erase(history_.begin(), history_.end() - DeflateDictionarySize);
        }
    }
    lastSubmitted_ = last;
    Block* block = b.get();
    held_.push_back(std::move(b));
    if (own_) {
        block->failed = !own_->Compress(*block);
        block->done = true;
        return;
    }
    if (block->input.empty()) {
        // Only an empty stream ends with an empty block: its few bytes are made here at once.
        Compressor compressor(level_);
        block->failed = !compressor.Compress(*block);
        block->done = true;
        return;
    }
    workers_->Queue(block);
}

void BlockDeflater::WaitForOldest()
{
    if (!held_.empty() && workers_)
        workers_->WaitFor(*held_.front());
}
