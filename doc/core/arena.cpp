// Bump allocator. Blocks grow with the arena (a quarter of what it holds, 64 KiB to 1 MiB), so a
// big document needs few blocks and a small one wastes little; a request larger than a block gets
// a block of its own.
#include "arena.h"

#include <cstdint>
#include <cstring>

#include "xmalloc.h"

struct ArenaBlock {
    ArenaBlock *prev;
    size_t size;
};

namespace {

constexpr size_t MIN_BLOCK = 64 * 1024;
constexpr size_t MAX_BLOCK = 1024 * 1024;
constexpr size_t HEADER =
    (sizeof(ArenaBlock) + alignof(max_align_t) - 1) & ~(alignof(max_align_t) - 1);

bool new_block(Arena *arena, size_t need)
{
    size_t size = arena->total / 4;
    size = size < MIN_BLOCK ? MIN_BLOCK : size > MAX_BLOCK ? MAX_BLOCK : size;
    if (need > SIZE_MAX - HEADER - alignof(max_align_t))
        return false;
    if (size < need + HEADER)
        size = need + HEADER;
    ArenaBlock *block = static_cast<ArenaBlock *>(xmalloc(size));
    if (!block)
        return false;
    block->prev = arena->blocks;
    block->size = size;
    arena->blocks = block;
    arena->next = reinterpret_cast<char *>(block) + HEADER;
    arena->end = reinterpret_cast<char *>(block) + size;
    arena->total += size;
    return true;
}

} // namespace

void *arena_alloc_raw(Arena *arena, size_t size, size_t align)
{
    uintptr_t at = (reinterpret_cast<uintptr_t>(arena->next) + align - 1) & ~(uintptr_t)(align - 1);
    if (!arena->next || at + size > reinterpret_cast<uintptr_t>(arena->end)) {
        if (!new_block(arena, size + align))
            return nullptr;
        at = (reinterpret_cast<uintptr_t>(arena->next) + align - 1) & ~(uintptr_t)(align - 1);
    }
    arena->next = reinterpret_cast<char *>(at + size);
    return reinterpret_cast<void *>(at);
}

void *arena_alloc(Arena *arena, size_t size)
{
    void *p = arena_alloc_raw(arena, size ? size : 1, alignof(max_align_t));
    if (p)
        memset(p, 0, size);
    return p;
}

void arena_release(Arena *arena)
{
    for (ArenaBlock *block = arena->blocks; block;) {
        ArenaBlock *prev = block->prev;
        xfree(block);
        block = prev;
    }
    *arena = Arena{};
}
