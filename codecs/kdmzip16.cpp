// The deflate library: streaming raw deflate between the caller's buffers, a CRC-only call, and
// one call that compresses a whole file onto the end of another. All compression is zlib's; the
// CRC-32 is the program's own.
#include "codecs/kdmzip16.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "codecs/blockdeflate.h"
#include "codecs/libpump.h"
#include "foundation/checksum.h"
#include "platform/host/hostpath.h"
#include "platform/win16/module.h"

#define KV_EXPORT __attribute__((visibility("default")))

// ---- constants and the whole-file writer ----
namespace {

constexpr int kRawWindowBits = -15;  // raw deflate, 32 KB window
constexpr int kMemoryLevel = 8;
constexpr std::size_t kFileBlock = 4096;

// The input buffer of FILE_COMPRESS, one for every caller, guarded by the busy flag.
unsigned char fileInput[kFileBlock];
WORD fileCompressBusy = 0;

int InitRawDeflate(z_stream& z, int level)
{
    return deflateInit2(&z, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
}

// The finished CRC-32 of crc's bytes followed by these: the program's own CRC, folded 16 bytes at
// a time where the processor can (zlib's table code took a fifth of a packing thread's
// instructions). The 64-byte folding is left out here: its wide registers slowed the deflate
// workers beside it by more than it saved.
DWORD UpdatedCrc(DWORD crc, const BYTE* data, std::size_t length)
{
    DWORD running = ~crc;
    if (!Crc32UpdateWith(Crc32Method::Fold16, data, length, running))
        Crc32Update(data, length, running);
    return ~running;
}

BlockDeflater* Deflater(DeflateStream* s)
{
    return s ? static_cast<BlockDeflater*>(s->state) : nullptr;
}

FILE* OpenHost(const char* windowsPath, const char* mode)
{
    if (windowsPath == nullptr)
        return nullptr;
    const auto host = kvhost::HostPathOf(windowsPath);
    return host ? std::fopen(host->c_str(), mode) : nullptr;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The raw-deflate file writer: what the classic gzip file layer does, without header and
// trailer, appending to the file.
class RawDeflateWriter {
public:
    // Mode: 'w' (the only one that opens) and an optional level digit '1' to '9'.
    bool Open(const char* path, const std::string& mode)
    {
        int level = Z_DEFAULT_COMPRESSION;
        char kind = 0;
        for (char c : mode) {
            if (c == 'r' || c == 'w')
                kind = c;
            if (c >= '1' && c <= '9')
                level = c - '0';
        }
        if (kind != 'w' || InitRawDeflate(z_, level) != Z_OK)
            return false;
        started_ = true;
        z_.next_out = out_;
        z_.avail_out = kFileBlock;
        file_.reset(OpenHost(path, "ab"));
        return file_ != nullptr;
    }

    // Compresses the bytes; returns how many were taken (fewer after a write error).
    std::size_t Feed(const unsigned char* data, std::size_t length)
    {
        z_.next_in = const_cast<unsigned char*>(data);
        z_.avail_in = static_cast<uInt>(length);
        while (z_.avail_in != 0 && error_ == 0) {
            if (z_.avail_out == 0 && !FlushBlock())
                break;
            if (deflate(&z_, Z_NO_FLUSH) != Z_OK)
                error_ = -2;
        }
        const std::size_t taken = length - z_.avail_in;
        crc_ = UpdatedCrc(crc_, data, taken);
        return taken;
    }

    // Finishes the stream and closes the file; stores the CRC. False on any error on the way.
    bool Close(DWORD& crc)
    {
        bool ok = error_ == 0;
        if (started_ && file_) {
            int r = Z_OK;
            while (ok && r != Z_STREAM_END) {
                if (z_.avail_out == 0 && !FlushBlock())
                    ok = false;
                else if ((r = deflate(&z_, Z_FINISH)) != Z_OK && r != Z_STREAM_END)
                    ok = false;
            }
            if (ok && z_.avail_out != kFileBlock)
                ok = FlushPartial();
            if (std::fflush(file_.get()) != 0)
                ok = false;
        }
        crc = static_cast<DWORD>(crc_);
        if (started_ && deflateEnd(&z_) != Z_OK)
            ok = false;
        started_ = false;
        if (file_ && std::fclose(file_.release()) != 0)
            ok = false;
        return ok;
    }

    ~RawDeflateWriter()
    {
        if (started_)
            deflateEnd(&z_);
    }

private:
    bool FlushBlock()
    {
        if (std::fwrite(out_, 1, kFileBlock, file_.get()) != kFileBlock) {
            error_ = -1;
            return false;
        }
        z_.next_out = out_;
        z_.avail_out = kFileBlock;
        return true;
    }
    bool FlushPartial()
    {
        const std::size_t n = kFileBlock - z_.avail_out;
        if (std::fwrite(out_, 1, n, file_.get()) != n)
            return false;
        z_.next_out = out_;
        z_.avail_out = kFileBlock;
        return true;
    }

    z_stream z_{};
    bool started_ = false;
    FilePtr file_;
    unsigned char out_[kFileBlock];
    DWORD crc_ = 0;
    int error_ = 0;
};

// Lets messages run and sends the percentage; true when the receiver asked to stop.
bool ReportFilePercent(HWND window, WORD commandId, DWORD percent)
{
    if (window == 0 || commandId == 0)
        return false;
    kvcodecs::LetMessagesRun(window);
    return kvcodecs::SendPercentLong(window, commandId, percent);
}

WORD CompressFile(FILE* input, RawDeflateWriter& writer, HWND window, WORD commandId)
{
    std::fseek(input, 0, SEEK_END);
    const long size = std::ftell(input);
    std::fseek(input, 0, SEEK_SET);
    std::uint64_t done = 0;
    for (;;) {
        const std::size_t got = std::fread(fileInput, 1, kFileBlock, input);
        if (got < kFileBlock && std::ferror(input))
            return FileCompressReadError;
        // The last, empty read ends the loop; only an empty input still reports its 0 %.
        if (got == 0 && done > 0)
            return FileCompressOk;
        if (writer.Feed(fileInput, got) < got)
            return FileCompressWriteError;
        done += got;
        const DWORD percent =
            size > 0 ? static_cast<DWORD>(done * 100 / static_cast<std::uint64_t>(size)) : 0;
        if (ReportFilePercent(window, commandId, percent))
            return FileCompressCancelled;
        if (got == 0)
            return FileCompressOk;
    }
}

}  // namespace

// ---- exports ----

extern "C" {

// The streaming calls compress on as many threads as the process has processors, on workers
// that every open stream shares (see blockdeflate.h); the stream's bytes are the same for any
// number.
KV_EXPORT std::int16_t STARTDEFLATE(DeflateStream* stream, std::int16_t level, DWORD* crc)
{
    stream->zalloc = nullptr;
    stream->zfree = nullptr;
    int r = Z_OK;
    stream->state = BlockDeflater::Start(level, r).release();
    if (crc)
        *crc = 0;
    return static_cast<std::int16_t>(r);
}

KV_EXPORT WORD DEFLATECHUNK(DeflateStream* stream, const BYTE* input, WORD inputLength,
                            WORD* consumed, BYTE* output, WORD outputRoom, WORD* produced,
                            DWORD* crc)
{
    *consumed = 0;
    *produced = 0;
    BlockDeflater* d = Deflater(stream);
    if (d == nullptr || (input == nullptr && inputLength > 0) || output == nullptr)
        return DeflateFailed;
    std::size_t used = 0, made = 0;
    const DeflateStep step = d->Run(std::span<const BYTE>(input, inputLength),
                                    std::span<BYTE>(output, outputRoom), used, made);
    stream->next_in = input + used;
    stream->avail_in = static_cast<WORD>(inputLength - used);
    stream->next_out = output + made;
    stream->avail_out = static_cast<WORD>(outputRoom - made);
    stream->total_in += static_cast<DWORD>(used);
    stream->total_out += static_cast<DWORD>(made);
    if (step == DeflateStep::Failed)
        return DeflateFailed;
    *consumed = static_cast<WORD>(used);
    *produced = static_cast<WORD>(made);
    if (used > 0 && crc)
        *crc = UpdatedCrc(*crc, input, used);
    return step == DeflateStep::Finished ? DeflateFinished : DeflateMore;
}

KV_EXPORT std::int16_t DONEDEFLATE(DeflateStream* stream)
{
    BlockDeflater* d = Deflater(stream);
    if (d == nullptr)
        return Z_STREAM_ERROR;
    delete d;
    stream->state = nullptr;
    return Z_OK;
}

KV_EXPORT DWORD UPDATEONLYCRC(const BYTE* buffer, WORD length, DWORD* crc)
{
    const DWORD value = buffer == nullptr ? 0 : UpdatedCrc(*crc, buffer, length);
    if (crc)
        *crc = value;
    return value;
}

KV_EXPORT WORD FILE_COMPRESS(const char* input, const char* output, DWORD* crc, WORD level,
                             HWND progressWindow, WORD commandId)
{
    if (fileCompressBusy)
        return FileCompressBusy;
    std::string mode = "wb";
    mode += static_cast<char>(48 + level);
    fileCompressBusy = 1;
    FilePtr in(OpenHost(input, "rb"));
    if (!in) {
        fileCompressBusy = 0;
        return FileCompressOpenInputError;
    }
    RawDeflateWriter writer;
    if (!writer.Open(output, mode)) {
        DWORD ignored = 0;
        (void)writer.Close(ignored);
        fileCompressBusy = 0;
        return FileCompressOpenOutputError;
    }
    const WORD result = CompressFile(in.get(), writer, progressWindow, commandId);
    in.reset();
    DWORD value = 0;
    const bool closed = writer.Close(value);
    if (crc)
        *crc = value;
    fileCompressBusy = 0;
    return closed ? result : FileCompressWriteError;
}

KV_EXPORT int WEP(int)
{
    return 1;
}

}  // extern "C"

// ---- start-up ----
namespace {

constexpr ModuleEntry kEntryTable[] = {{1, "FILE_COMPRESS"}, {2, "STARTDEFLATE"},
                                       {3, "DEFLATECHUNK"},  {4, "DONEDEFLATE"},
                                       {5, "UPDATEONLYCRC"}, {6, "WEP"}};

// LibMain: registers the entry table and reports success; nothing else to start.
[[maybe_unused]] const bool started = [] {
    RegisterModuleEntryTable(reinterpret_cast<const void*>(&STARTDEFLATE), kEntryTable,
                             sizeof kEntryTable / sizeof kEntryTable[0]);
    return true;
}();

}  // namespace
