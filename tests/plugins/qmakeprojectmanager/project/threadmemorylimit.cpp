/*
 * Replaces the process's malloc, calloc, realloc and free with wrappers that forward to the C
 * library and, on a limited thread, charge each block's usable size to that thread's remaining
 * room. limitThisThread() stores the room and copies the current generation; the wrappers compare
 * generations at each call, so liftAll() returns every thread to plain forwarding by raising one
 * counter.
 */
#include "threadmemorylimit.h"

#include "sanitizers.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

namespace {

// A thread is limited while its generation is the current one: lifting every limit
// is one step, without reaching into the other threads.
std::atomic<quint64> s_generation{1};
// Starts at 0 while s_generation starts at 1, so a new thread is unlimited.
thread_local quint64 t_generation = 0;
thread_local qint64 t_room = 0;

bool limited()
{
    return t_generation == s_generation.load(std::memory_order_relaxed);
}

} // namespace

namespace ThreadMemoryLimit {

void limitThisThread(qint64 room)
{
    t_room = room;
    t_generation = s_generation.load();
}

bool isThisThreadLimited()
{
    return limited();
}

void liftAll()
{
    ++s_generation;
}

} // namespace ThreadMemoryLimit

#if !defined(LF_SANITIZER_ALLOCATOR)

// The process's allocation functions, wrapped around the C library's own.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);

void *malloc(size_t size)
{
    if (!limited())
        return __libc_malloc(size);
    // The request is checked but the usable size is charged, so the room can drop below zero: with
    // 100 left, malloc(100) passes, and a block of 104 usable bytes leaves -4.
    if (qint64(size) > t_room) {
        errno = ENOMEM;
        return nullptr;
    }
    void *block = __libc_malloc(size);
    if (block)
        t_room -= qint64(malloc_usable_size(block));
    return block;
}

void *calloc(size_t count, size_t size)
{
    if (!limited())
        return __libc_calloc(count, size);
    // Dividing finds an overflow before count * size could wrap to a small product.
    if (size != 0 && count > size_t(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    if (qint64(count * size) > t_room) {
        errno = ENOMEM;
        return nullptr;
    }
    void *block = __libc_calloc(count, size);
    if (block)
        t_room -= qint64(malloc_usable_size(block));
    return block;
}

void *realloc(void *block, size_t size)
{
    if (!limited())
        return __libc_realloc(block, size);
    if (!block)
        return malloc(size);
    const qint64 before = qint64(malloc_usable_size(block));
    if (qint64(size) > before && qint64(size) - before > t_room) {
        errno = ENOMEM;
        return nullptr;
    }
    // On failure the old block stays valid and charged; a null result for size 0 means it was
    // freed, so its room returns.
    void *moved = __libc_realloc(block, size);
    if (moved)
        t_room += before - qint64(malloc_usable_size(moved));
    else if (size == 0)
        t_room += before;
    return moved;
}

void free(void *block)
{
    // The size must be read before the block is released.
    if (block && limited())
        t_room += qint64(malloc_usable_size(block));
    __libc_free(block);
}
}

#endif
