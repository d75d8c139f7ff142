// A bump allocator: blocks of memory handed out piece by piece and released all at once. It serves
// owners whose objects all live exactly as long as the owner (a manager's strings and records).
#ifndef DOC_ARENA_H
#define DOC_ARENA_H

#include <cstddef>

struct ArenaBlock;

struct Arena {
    ArenaBlock *blocks; // newest first
    char *next;         // free space of the newest block
    char *end;
    size_t total; // bytes of all blocks, from which the next block's size follows
};

// `size` zeroed bytes aligned for any record, or null when memory runs out. Never freed alone.
void *arena_alloc(Arena *arena, size_t size);
// The same without zeroing, for bytes the caller fills at once (string copies).
void *arena_alloc_raw(Arena *arena, size_t size, size_t align);
// Releases every block; the arena is empty and usable again afterwards.
void arena_release(Arena *arena);

#endif
