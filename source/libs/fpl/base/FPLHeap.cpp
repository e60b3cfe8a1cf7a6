// Free blocks hold a 32-bit size and the link to the next free block as a
// 32-bit offset from the heap base (0 = end of list; offset 0 is the list
// head, which is never anyone's successor), so a free block fits in 8 bytes
// on any host. The heap base sits 4 bytes past an 8-byte boundary: blocks
// start there too and the 12-byte header puts every caller pointer on an
// 8-byte boundary, as doubles need.
//
// Under AddressSanitizer everything in the arena except the bytes a caller
// asked for stays poisoned, so an overrun into a header, a neighbour or a
// freed block is reported at once. The heap reads its own bookkeeping
// through accessors that are exempt from that check.
#include "libs/fpl/base/FPLHeap.h"

#include "libs/fpl/base/FPLLock.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define FPL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define FPL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define FPL_POISON(p, n) ((void)(p), (void)(n))
#define FPL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#define FPL_BOOKKEEPING __attribute__((no_sanitize_address, noinline))

namespace {

constexpr int kHeaderSize = 12;
constexpr uint32_t kFrontMark = 0xFA;
constexpr uint32_t kRearMark = 0xB0;

alignas(8) unsigned char _fpl_HeapArena[kFPLHeapArenaSize];

unsigned char* _fpl_HeapBase = nullptr;
int32_t _fpl_HeapSize = 0;
std::atomic<int> _fpl_HeapReady{0};
std::atomic<int> _fpl_HeapLastFatal{0};

void DefaultFatalHook(int code)
{
    FPL_Message("FPL heap stopped after error %d", code);
}

std::atomic<FPL_HeapFatalHookFn> _fpl_HeapFatalHook{&DefaultFatalHook};

// Bookkeeping words sit on 4-byte boundaries by the arena's layout, but they
// are reached through byte pointers: the type asks for no alignment, so the
// cast promises nothing the compiler cannot check (ARMv7 loads a word from
// any address with one instruction).
typedef uint32_t __attribute__((may_alias, aligned(1))) Word;
typedef int32_t __attribute__((may_alias)) SWord;

FPL_BOOKKEEPING uint32_t ReadWord(const unsigned char* at, int index)
{
    return reinterpret_cast<const Word*>(at)[index];
}

FPL_BOOKKEEPING void WriteWord(unsigned char* at, int index, uint32_t value)
{
    reinterpret_cast<Word*>(at)[index] = value;
}

FPL_BOOKKEEPING unsigned char ReadByte(const unsigned char* at)
{
    return *at;
}

// Free-block accessors: word 0 size, word 1 next offset.
int32_t SizeOf(const unsigned char* blk)
{
    return static_cast<int32_t>(ReadWord(blk, 0));
}

void SetSize(unsigned char* blk, int32_t size)
{
    WriteWord(blk, 0, static_cast<uint32_t>(size));
}

unsigned char* NextOf(const unsigned char* blk)
{
    const uint32_t off = ReadWord(blk, 1);
    return off ? _fpl_HeapBase + off : nullptr;
}

void SetNext(unsigned char* blk, unsigned char* next)
{
    WriteWord(blk, 1, next ? static_cast<uint32_t>(next - _fpl_HeapBase) : 0u);
}

uintptr_t Addr(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

} // namespace

void FPL_SetHeapFatalHook(FPL_HeapFatalHookFn hook)
{
    _fpl_HeapFatalHook.store(hook ? hook : &DefaultFatalHook);
}

void FPL_HeapGetArena(unsigned char** base, int* size)
{
    if (base)
        *base = _fpl_HeapArena;
    if (size)
        *size = kFPLHeapArenaSize;
}

void FPL_HeapBuildFreeList()
{
    unsigned char* head = _fpl_HeapBase;
    unsigned char* first = _fpl_HeapBase + 8;
    SetSize(head, _fpl_HeapSize);
    SetNext(head, first);
    SetSize(first, _fpl_HeapSize - 8);
    SetNext(first, nullptr);
}

void FPL_HeapInit()
{
    unsigned char* start = nullptr;
    int size = 0;
    FPL_HeapGetArena(&start, &size);
    FPL_POISON(start, size);
    // Base 4 bytes past an 8-byte boundary (see the top of this file).
    const int k = static_cast<int>((12 - Addr(start) % 8) % 8);
    _fpl_HeapBase = start + k;
    _fpl_HeapSize = (size - k) & ~7;
    if (_fpl_HeapSize <= 9) {
        FPL_HeapFatal(eFPLHeapBadRequest);
        return;
    }
    FPL_HeapBuildFreeList();
    _fpl_HeapLastFatal.store(0);
    _fpl_HeapReady.store(1);
}

bool FPL_HeapIsReady()
{
    return _fpl_HeapReady.load() != 0;
}

void* FPL_HeapAlloc(int n)
{
    if (!FPL_HeapIsReady())
        return nullptr;
    if (n < 1) {
        FPL_HeapFatal(eFPLHeapBadRequest);
        return nullptr;
    }
    const int64_t need64 = (static_cast<int64_t>(n) + kHeaderSize + 7) & ~int64_t(7);
    if (need64 > _fpl_HeapSize)
        return nullptr;
    const int32_t need = static_cast<int32_t>(need64);

    unsigned char* prev = _fpl_HeapBase;
    unsigned char* cur = NextOf(prev);
    while (cur && SizeOf(cur) < need) {
        prev = cur;
        cur = NextOf(cur);
    }
    if (!cur)
        return nullptr;

    const int32_t have = SizeOf(cur);
    if (have > need) {
        unsigned char* rest = cur + need;
        SetSize(rest, have - need);
        SetNext(rest, NextOf(cur));
        SetNext(prev, rest);
    } else {
        SetNext(prev, NextOf(cur));
    }
    WriteWord(cur, 0, kFrontMark);
    WriteWord(cur, 1, static_cast<uint32_t>(need));
    WriteWord(cur, 2, kRearMark);
    unsigned char* user = cur + kHeaderSize;
    FPL_UNPOISON(user, n);
    return user;
}

namespace {

// 0 when p is the caller pointer of a live block, else the fatal code.
int CheckBlock(const void* p, int32_t* sizeOut)
{
    if (!FPL_HeapContains(p))
        return eFPLHeapOutside;
    const unsigned char* h = static_cast<const unsigned char*>(p) - kHeaderSize;
    if (!FPL_HeapContains(h))
        return eFPLHeapOutside;
    if (Addr(p) % 8 != 0)
        return eFPLHeapBadMarks; // no block starts there
    if (ReadByte(h) != kFrontMark || ReadByte(h + 8) != kRearMark)
        return eFPLHeapBadMarks;
    const int32_t size = static_cast<int32_t>(ReadWord(h, 1));
    if (size % 8 != 0 || size < 16 || h + size > _fpl_HeapBase + _fpl_HeapSize)
        return eFPLHeapBadSize;
    if (sizeOut)
        *sizeOut = size;
    return 0;
}

} // namespace

int FPL_HeapFree(void** p)
{
    if (!FPL_HeapIsReady() || !p || !*p)
        return 0;
    int32_t size = 0;
    const int rc = CheckBlock(*p, &size);
    if (rc) {
        FPL_HeapFatal(static_cast<unsigned char>(rc));
        return rc;
    }
    if (!FPL_IsLocked())
        FPL_Log(2, "FPL Heap Deletion from unlocked thread!");

    unsigned char* h = static_cast<unsigned char*>(*p) - kHeaderSize;
    FPL_POISON(h + kHeaderSize, size - kHeaderSize);
    // Clear the marks so that a stale copy of the pointer is caught even
    // when this block is merged into its free neighbour.
    WriteWord(h, 0, 0);
    WriteWord(h, 2, 0);

    unsigned char* prev = _fpl_HeapBase;
    while (NextOf(prev) && Addr(h) >= Addr(NextOf(prev)))
        prev = NextOf(prev);
    unsigned char* next = NextOf(prev);

    unsigned char* blk;
    if (prev + SizeOf(prev) == h) {
        SetSize(prev, SizeOf(prev) + size);
        blk = prev;
    } else {
        SetSize(h, size);
        SetNext(h, next);
        SetNext(prev, h);
        blk = h;
    }
    if (next && blk + SizeOf(blk) == next) {
        SetSize(blk, SizeOf(blk) + SizeOf(next));
        SetNext(blk, NextOf(next));
    }
    *p = nullptr;
    return 0;
}

int FPL_HeapBlockSize(const void* p)
{
    if (!FPL_HeapIsReady())
        return -2;
    if (!p)
        return -3;
    int32_t size = 0;
    const int rc = CheckBlock(p, &size);
    if (rc) {
        FPL_HeapFatal(static_cast<unsigned char>(rc));
        return -1;
    }
    return size;
}

int FPL_HeapFreeTotal()
{
    if (!FPL_HeapIsReady())
        return 0;
    int total = 0;
    for (unsigned char* b = NextOf(_fpl_HeapBase); b; b = NextOf(b))
        total += SizeOf(b);
    return total;
}

int FPL_HeapLargestFree()
{
    if (!FPL_HeapIsReady())
        return 0;
    int32_t largest = 0;
    for (unsigned char* b = NextOf(_fpl_HeapBase); b; b = NextOf(b))
        if (SizeOf(b) > largest)
            largest = SizeOf(b);
    const int32_t n = (largest & ~7) - kHeaderSize;
    return n > 0 ? n : 0;
}

bool FPL_HeapContains(const void* p)
{
    if (!_fpl_HeapBase)
        return false;
    const uintptr_t a = Addr(p);
    return a >= Addr(_fpl_HeapBase + 8) && a <= Addr(_fpl_HeapBase + _fpl_HeapSize);
}

void FPL_HeapCheck() {}

bool FPL_HeapVerify()
{
    if (!FPL_HeapIsReady())
        return false;
    const unsigned char* end = _fpl_HeapBase + _fpl_HeapSize;
    if (SizeOf(_fpl_HeapBase) != _fpl_HeapSize)
        return false;
    const unsigned char* last = nullptr;
    for (unsigned char* b = NextOf(_fpl_HeapBase); b; b = NextOf(b)) {
        const int32_t size = SizeOf(b);
        if (b < _fpl_HeapBase + 8 || size < 8 || size % 8 != 0 || b + size > end)
            return false;
        if ((Addr(b) + kHeaderSize) % 8 != 0)
            return false;
        if (last && b <= last) // must ascend and never touch the previous one
            return false;
        last = b + size;
    }
    return true;
}

void FPL_HeapFatal(unsigned char code)
{
    char text[200];
    std::snprintf(text, sizeof text, "FPL Heap error code = %d", code);
    FPL_Log(1, "%s", text);
    std::fprintf(stderr, "Internal heap error: %d\r\n", code);
    _fpl_HeapLastFatal.store(code);
    _fpl_HeapReady.store(0);
    _fpl_HeapFatalHook.load()(code);
}

int FPL_HeapFatalCode()
{
    return _fpl_HeapLastFatal.load();
}

long FPL_Time()
{
    return static_cast<long>(std::time(nullptr));
}
