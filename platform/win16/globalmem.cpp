// KERNEL global memory blocks: heap blocks behind handles that are checked before use, so a stale
// or made-up handle fails instead of touching memory.
#include "platform/win16/globalmem.h"

#include <map>
#include <memory>
#include <new>

namespace {

struct Block {
    std::unique_ptr<char[]> data;
    DWORD size = 0;
};

struct Blocks {
    std::map<HGLOBAL, Block> live;
    HGLOBAL next = 0x1000;
};

Blocks& TheBlocks()
{
    static Blocks b;
    return b;
}

Block* BlockOf(HGLOBAL h)
{
    auto it = TheBlocks().live.find(h);
    return it == TheBlocks().live.end() ? nullptr : &it->second;
}

}  // namespace

// ---- exported functions ----

HGLOBAL GlobalAlloc(UINT, DWORD size)
{
    Blocks& b = TheBlocks();
    Block block;
    block.size = size;
    block.data.reset(new (std::nothrow) char[size == 0 ? 1 : size]());
    if (!block.data)
        return 0;
    const HGLOBAL h = b.next;
    b.next += 8;
    b.live.emplace(h, std::move(block));
    return h;
}

LPVOID GlobalLock(HGLOBAL block)
{
    Block* b = BlockOf(block);
    return b ? b->data.get() : nullptr;
}

// GlobalUnlock: no lock count is kept, since a block never moves; FALSE as for the last unlock.
BOOL GlobalUnlock(HGLOBAL)
{
    return FALSE;
}

DWORD GlobalSize(HGLOBAL block)
{
    Block* b = BlockOf(block);
    return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    return TheBlocks().live.erase(block) != 0 ? 0 : block;
}
