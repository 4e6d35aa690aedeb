// One heap per thread for the C runtime's allocations on Windows.
//
// The library's filters allocate a few buffers on every call, and the views
// call them from every thread at once. The C runtime's single heap takes one
// lock per allocation, and under contention that lock makes the threads take
// turns, so a parallel view ran no faster than a serial one. The build
// redirects malloc, calloc, realloc, free, _aligned_malloc and _aligned_free
// of everything linked into the program here (the linker's --wrap), and each
// thread allocates from a heap of its own; a block freed by another thread
// goes back to the heap it came from. Blocks that the C runtime allocated
// itself (strdup, for one) are recognised and handed back to it.
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// The runtime's aligned pair is called through its import table, whose
// entries' C names on x86 have an underscore fewer before "imp" and one
// more before "aligned" (CMakeLists.txt wraps them by those names).
#ifdef _WIN64
#define WRAP_ALIGNED_MALLOC __wrap___imp__aligned_malloc
#define WRAP_ALIGNED_FREE __wrap___imp__aligned_free
#define REAL_ALIGNED_FREE __real___imp__aligned_free
#else
#define WRAP_ALIGNED_MALLOC __wrap__imp___aligned_malloc
#define WRAP_ALIGNED_FREE __wrap__imp___aligned_free
#define REAL_ALIGNED_FREE __real__imp___aligned_free
#endif

extern "C" {
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
extern void (*REAL_ALIGNED_FREE)(void* block);
}

namespace {

// Before every block: the heap it came from, and a check word that tells
// this layer's blocks from the C runtime's.
struct BlockHeader {
    HANDLE heap;
    std::uintptr_t check;
};

// Before every aligned block: the block it lies in, and a check word.
struct AlignedHeader {
    void* block;
    std::uintptr_t check;
};

// Cut to the width of an address on x86.
const auto blockKey = static_cast<std::uintptr_t>(0x6564676573636f70u);
const auto alignedKey = static_cast<std::uintptr_t>(0x616c69676e656421u);

std::uintptr_t checkWord(const void* owner, std::uintptr_t key)
{
    return reinterpret_cast<std::uintptr_t>(owner) ^ key;
}

DWORD heapSlot = TLS_OUT_OF_INDEXES;
INIT_ONCE heapSlotOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK allocateHeapSlot(PINIT_ONCE, PVOID, PVOID*)
{
    heapSlot = TlsAlloc();
    return TRUE;
}

// The calling thread's heap, made on its first allocation. The slot is the
// system's thread-local storage, which allocates nothing of the C runtime's.
HANDLE threadHeap()
{
    InitOnceExecuteOnce(&heapSlotOnce, allocateHeapSlot, nullptr, nullptr);
    if (heapSlot == TLS_OUT_OF_INDEXES)
        return GetProcessHeap();
    HANDLE heap = TlsGetValue(heapSlot);
    if (heap == nullptr) {
        heap = HeapCreate(0, 0, 0);
        if (heap == nullptr)
            heap = GetProcessHeap();
        TlsSetValue(heapSlot, heap);
    }
    return heap;
}

BlockHeader* headerOf(void* block)
{
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    return header->check == checkWord(header->heap, blockKey) ? header : nullptr;
}

void* allocate(std::size_t size, DWORD flags)
{
    if (size > SIZE_MAX - sizeof(BlockHeader)) {
        errno = ENOMEM;
        return nullptr;
    }
    HANDLE heap = threadHeap();
    auto* header = static_cast<BlockHeader*>(HeapAlloc(heap, flags, size + sizeof(BlockHeader)));
    if (header == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    header->heap = heap;
    header->check = checkWord(heap, blockKey);
    return header + 1;
}

void release(void* block)
{
    if (block == nullptr)
        return;
    BlockHeader* header = headerOf(block);
    if (header == nullptr) {
        __real_free(block);
        return;
    }
    header->check = 0;
    HeapFree(header->heap, 0, header);
}

void* allocateAligned(std::size_t size, std::size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (alignment < alignof(std::max_align_t))
        alignment = alignof(std::max_align_t);
    if (size > SIZE_MAX - alignment - sizeof(AlignedHeader)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = allocate(size + alignment + sizeof(AlignedHeader), 0);
    if (block == nullptr)
        return nullptr;
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(block) + sizeof(AlignedHeader) + alignment - 1) &
        ~(alignment - 1);
    AlignedHeader* header = reinterpret_cast<AlignedHeader*>(start) - 1;
    header->block = block;
    header->check = checkWord(block, alignedKey);
    return reinterpret_cast<void*>(start);
}

void releaseAligned(void* aligned)
{
    if (aligned == nullptr)
        return;
    AlignedHeader* header = static_cast<AlignedHeader*>(aligned) - 1;
    if (header->check != checkWord(header->block, alignedKey)) {
        REAL_ALIGNED_FREE(aligned);
        return;
    }
    header->check = 0;
    release(header->block);
}

}  // namespace

extern "C" {

void* __wrap_malloc(std::size_t size)
{
    return allocate(size, 0);
}

void* __wrap_calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return allocate(count * size, HEAP_ZERO_MEMORY);
}

// As the C runtime's: a null block allocates, a size of 0 frees.
void* __wrap_realloc(void* block, std::size_t size)
{
    if (block == nullptr)
        return allocate(size, 0);
    if (size == 0) {
        release(block);
        return nullptr;
    }
    BlockHeader* header = headerOf(block);
    if (header == nullptr)
        return __real_realloc(block, size);
    if (size > SIZE_MAX - sizeof(BlockHeader)) {
        errno = ENOMEM;
        return nullptr;
    }
    auto* moved =
        static_cast<BlockHeader*>(HeapReAlloc(header->heap, 0, header, size + sizeof(BlockHeader)));
    if (moved == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    return moved + 1;
}

void __wrap_free(void* block)
{
    release(block);
}

void* (*WRAP_ALIGNED_MALLOC)(std::size_t, std::size_t) = allocateAligned;
void (*WRAP_ALIGNED_FREE)(void*) = releaseAligned;
}
