// The library's private heap: every variable-size block the library owns
// (swath points, spline arrays, copies of recordings) comes from one fixed
// 5 MiB arena, so the library's memory use is fixed at start-up.
//
// Blocks: a 12-byte header (front mark 0xFA, size, rear mark 0xB0) followed
// by the caller's bytes; block sizes are request + 12 rounded up to 8. The
// arena is laid out so that every pointer handed out is 8-byte aligned.
//
// The heap has no lock of its own: callers hold the library lock.
#pragma once

#include <ctime>

constexpr int kFPLHeapArenaSize = 0x500000;

// Fatal heap error codes (bookkeeping damage or an impossible request).
enum : int
{
    eFPLHeapOutside = 1,   // pointer or its header outside the heap
    eFPLHeapBadSize = 2,   // block size word damaged
    eFPLHeapBadMarks = 9,  // front or rear mark wrong: not a live block
    eFPLHeapBadRequest = 10 // arena too small, or a request below 1 byte
};

// Called after a fatal heap error has been logged. The program installs one
// that asks for an orderly shutdown; it must return. The heap stays switched
// off afterwards (allocations null, releases ignored).
typedef void (*FPL_HeapFatalHookFn)(int code);
void FPL_SetHeapFatalHook(FPL_HeapFatalHookFn hook);

void FPL_HeapInit();
void FPL_HeapGetArena(unsigned char** base, int* size);
void FPL_HeapBuildFreeList();

// n usable bytes (not cleared), or null when the heap is not ready or has no
// room. n < 1 is fatal error 10 and gives null.
void* FPL_HeapAlloc(int n);
// Releases the block *p points to and sets *p to null. Returns 0, or the
// fatal error code when *p is not a live block (then nothing is released).
int FPL_HeapFree(void** p);
// Typed form: FPL_HeapFreeBlock(swath.pPoint).
template <typename T>
int FPL_HeapFreeBlock(T*& p)
{
    void* v = p;
    const int rc = FPL_HeapFree(&v);
    p = static_cast<T*>(v);
    return rc;
}

// Releases the block of an array pointer when it has one and leaves the
// pointer null in any case.
template <typename T>
void FPL_HeapFreeArray(T*& p)
{
    if (p)
        FPL_HeapFreeBlock(p);
    p = nullptr;
}

// Size of p's block (header and rounding included); -2 heap not ready,
// -3 null pointer, -1 after a fatal error for a pointer that is no block.
int FPL_HeapBlockSize(const void* p);
int FPL_HeapFreeTotal();
// The largest n for which FPL_HeapAlloc(n) succeeds now.
int FPL_HeapLargestFree();
bool FPL_HeapContains(const void* p);
// Checkpoint between steps of long routines; does nothing.
void FPL_HeapCheck();
// Walks the free list: ascending, separated, aligned and inside the heap.
bool FPL_HeapVerify();
// Logs the error, writes it to standard error, switches the heap off and
// calls the fatal hook. Returns to the failing call, which returns its error.
void FPL_HeapFatal(unsigned char code);
// The last fatal code, 0 when none.
int FPL_HeapFatalCode();
bool FPL_HeapIsReady();

// Calendar time in whole seconds.
long FPL_Time();
