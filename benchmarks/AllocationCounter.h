// Counts the program's operator new calls, for the benchmarks that check a
// path allocates nothing. Include it in the one source file of a benchmark
// executable: it replaces the global operator new and delete.
//
// g_heapBlocks counts every block taken from the C heap as well (malloc,
// calloc, realloc, operator new among them), which is where Qt's string and
// list buffers come from. The executable's malloc is the one every library
// calls; it hands on to glibc's own allocator through its __libc_ entry
// points, so blocks are freed by the ordinary free.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
inline std::atomic<long> g_heapBlocks{0};
// The same for the calling thread alone (the bus and Qt's threads allocate
// meanwhile); a plain zero-initialised value, so reading it never allocates.
inline thread_local long t_heapBlocks = 0;

// A sanitizer brings its own allocator: blocks taken past it would reach its
// free, so under a sanitizer the C heap is not counted (g_heapBlocks stays 0).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELVAN_COUNTS_HEAP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PELVAN_COUNTS_HEAP_BLOCKS 0
#endif
#endif
#ifndef PELVAN_COUNTS_HEAP_BLOCKS
#define PELVAN_COUNTS_HEAP_BLOCKS 1
#endif

#if PELVAN_COUNTS_HEAP_BLOCKS
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;

void* malloc(std::size_t size) noexcept
{
    g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
    ++t_heapBlocks;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
    ++t_heapBlocks;
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) noexcept
{
    g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
    ++t_heapBlocks;
    return __libc_realloc(p, size);
}
}
#endif

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
