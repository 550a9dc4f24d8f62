/*
 * Joins headers and data in one string, written out at a threshold, while End computes offsets the
 * file has not reached yet.
 */
#include "archive/zipbatch.h"

#include "archive/zipwriter.h"

std::int64_t ZipBatch::End(const ZipVolume& out)
{
    if (bytes_.empty())
        at_ = out.Position();
    return at_ + std::int64_t(bytes_.size());
}

PackResult ZipBatch::Gather(const ZipVolume& out, std::string_view head, const std::vector<BYTE>& data)
{
    bytes_ += head;
    bytes_.append(reinterpret_cast<const char*>(data.data()), data.size());
    return bytes_.size() >= ZipBatchMost ? Write(out) : PackOk;
}

PackResult ZipBatch::Write(const ZipVolume& out)
{
    if (bytes_.empty())
        return PackOk;
    const bool written = WriteAll(out.Handle, bytes_.data(), bytes_.size());
    // Emptied after a failed write too, so the next End takes the archive's position afresh.
    bytes_.clear();
    return written ? PackOk : PackWriteError;
}
