// Raw deflate over independent blocks, compressed on worker threads (the way pigz does).
//
// The input is cut into blocks of DeflateBlockSize bytes. Each block is compressed by its own
// zlib stream, primed with the 32 KiB of input before it (so matches still reach back a whole
// window), and ended with a sync flush: an empty stored block, which leaves the output on a byte
// boundary. The last block ends with the final block instead. The blocks' outputs, joined in
// order, are one raw deflate stream.
//
// The stream's bytes depend only on the input and the level: not on the number of threads, nor
// on how the caller cuts its input into calls. One thread compresses in the caller's thread and
// gives the same bytes. An input of at most one block is a single zlib deflate of the whole input,
// byte for byte what zlib alone makes.
//
// The caller's thread does all the input and output; workers only compress blocks handed to them.
// At most twice as many blocks as threads are held at once, and their buffers are reused.
//
// The workers are one set for the whole process, shared by every open stream: a packer that
// keeps several streams open (one per member it reads ahead) has their blocks compressed side by
// side, and streams that follow one another reuse the same threads. The set is fitted to the
// processors when a stream starts while none is open, and its threads end after a while with no
// stream open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "platform/win16/wintypes.h"

constexpr std::size_t DeflateBlockSize = 128 * 1024;
constexpr std::size_t DeflateDictionarySize = 32 * 1024;
constexpr unsigned DeflateMostThreads = 16;

// The threads a packer uses: the processors this process may run on (its affinity), at most
// DeflateMostThreads.
unsigned DeflateThreadsFromCores();

// How long the shared workers wait for a new stream once none is open, before they end.
constexpr unsigned DeflateIdleMilliseconds = 2000;

enum class DeflateStep { More, Finished, Failed };

class BlockDeflater {
public:
    // Checks the level first; nullptr and zlib's error code when it is refused. Threads: as many
    // as the shared workers (DeflateThreadsFromCores when no other stream is open).
    static std::unique_ptr<BlockDeflater> Start(int level, int& zlibResult);
    // Ends the stream: its blocks still waiting are dropped, those being compressed are waited for.
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // Takes input (all of it, unless the blocks held are at their limit) and gives the output
    // that is ready, in order. An empty input ends the stream: Finished once its last byte is
    // out. Each call takes some input or gives some output, waiting for the oldest block when
    // it can do neither. The call that hands the last block to a worker returns More at once,
    // so that a caller can end several streams before it waits for any. Failed when the output
    // has no room, when input comes after the end, or when zlib failed on a block.
    DeflateStep Run(std::span<const BYTE> input, std::span<BYTE> output, std::size_t& consumed,
                    std::size_t& produced);

    unsigned Threads() const { return threads_; }

    struct Block;
    class Compressor;
    class Workers;

private:
    BlockDeflater(int level, unsigned threads, Workers* workers);
    void Submit(bool last);
    std::unique_ptr<Block> SpareBlock();
    std::size_t TakeInput(std::span<const BYTE> input);
    std::size_t GiveOutput(std::span<BYTE> output, bool& failed);
    void WaitForOldest();

    const int level_;
    const unsigned threads_;
    std::vector<BYTE> filling_;        // input of the block not yet handed out
    std::vector<BYTE> history_;        // the last DeflateDictionarySize bytes handed out
    std::deque<std::unique_ptr<Block>> held_;   // handed out, in order, not yet wholly given back
    // Blocks wholly given back, kept with their buffers for the next ones: a stream of many
    // blocks allocates (and first touches) its memory once, not once per block.
    std::vector<std::unique_ptr<Block>> spare_;
    bool lastSubmitted_ = false;
    std::unique_ptr<Compressor> own_;  // one thread: compresses in the caller's thread
    Workers* workers_ = nullptr;       // more threads: the shared set that compresses the blocks
    int running_ = 0;                  // blocks on a worker right now, under the set's lock
    bool closing_ = false;             // the stream is being closed, under the set's lock
};
