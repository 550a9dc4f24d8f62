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
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/win16/wintypes.h"

constexpr std::size_t DeflateBlockSize = 128 * 1024;
constexpr std::size_t DeflateDictionarySize = 32 * 1024;
constexpr unsigned DeflateMostThreads = 16;

// The threads a packer uses: the processors this process may run on (its affinity), at most
// DeflateMostThreads.
unsigned DeflateThreadsFromCores();

enum class DeflateStep { More, Finished, Failed };

class BlockDeflater {
public:
    // Checks the level with zlib first; nullptr and zlib's error code when it is refused.
    static std::unique_ptr<BlockDeflater> Start(int level, unsigned threads, int& zlibResult);
    // Stops the workers: blocks still being compressed are finished and dropped.
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // Takes input (all of it, unless the blocks held are at their limit) and gives the output
    // that is ready, in order. An empty input ends the stream: Finished once its last byte is
    // out. Each call takes some input or gives some output, waiting for the oldest block when
    // it can do neither. Failed when the output has no room, when input comes after the end,
    // or when zlib failed on a block.
    DeflateStep Run(std::span<const BYTE> input, std::span<BYTE> output, std::size_t& consumed,
                    std::size_t& produced);

    unsigned Threads() const { return threads_; }

private:
    struct Block;
    class Compressor;

    BlockDeflater(int level, unsigned threads);
    void StartWorkers();
    void WorkerLoop();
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

    std::mutex lock_;
    std::condition_variable workReady_, blockDone_;
    std::deque<Block*> work_;   // blocks of held_ waiting for a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
