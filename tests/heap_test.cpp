// The Windows program's allocations: one heap per thread behind malloc,
// calloc, realloc, free and the aligned pair, for everything linked in,
// and the C runtime's own blocks still freed by the C runtime.
#include <windows.h>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Null counts as aligned to everything, so the tests check for null first.
bool alignedTo(const void* block, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

// True for a size of 0, without reading the block.
bool allBytesAre(const void* block, std::size_t size, unsigned char value)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

// Sizes from nothing to blocks that the system maps apart from the heap.
const std::size_t sizes[] = {0, 1, 15, 16, 17, 4096, 200000, 8 << 20};

// Each size is filled, grown to 2 * size + 64 and cut to size / 2 + 1: 4096 goes to 8256 and then
// 2049. The bytes that both the old and the new block hold must survive each move.
TEST(ThreadHeaps, BlocksAreAlignedWritableAndKeepTheirBytesThroughRealloc)
{
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        auto* block = static_cast<unsigned char*>(std::malloc(size));
        // Holds for size 0 too: malloc(0) has to give a block that can be freed, not null.
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(alignedTo(block, alignof(std::max_align_t)));
        std::memset(block, 0x5a, size);

        block = static_cast<unsigned char*>(std::realloc(block, 2 * size + 64));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(alignedTo(block, alignof(std::max_align_t)));
        EXPECT_TRUE(allBytesAre(block, size, 0x5a));
        // Fills the grown part as well. From size 0 the cut below leaves 1 byte, which the first
        // fill never wrote.
        std::memset(block, 0x5a, 2 * size + 64);

        // The + 1 keeps the new size above 0, since a realloc to 0 would free the block and return
        // null.
        block = static_cast<unsigned char*>(std::realloc(block, size / 2 + 1));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(allBytesAre(block, size / 2 + 1, 0x5a));
        std::free(block);
    }
}

TEST(ThreadHeaps, CallocZeroesReusedMemory)
{
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        // Leaves 0xff in freed memory that the next request of the same size may get back, so a
        // calloc that counts on fresh zero pages would show.
        void* dirty = std::malloc(size);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xff, size);
        std::free(dirty);
        void* block = std::calloc(size, 1);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(allBytesAre(block, size, 0));
        std::free(block);
    }
}

// A size the compiler cannot see, so that it lets impossible ones through.
std::size_t unseen(std::size_t size)
{
    volatile std::size_t hidden = size;
    return hidden;
}

TEST(ThreadHeaps, TheCRuntimesEdgeCasesHold)
{
    // A null result here means freed, not failed, so there is nothing left to free.
    EXPECT_EQ(std::realloc(std::malloc(100), 0), nullptr);  // frees the block
    void* block = std::realloc(nullptr, 100);                // allocates
    ASSERT_NE(block, nullptr);
    std::free(block);
    std::free(nullptr);
    _aligned_free(nullptr);

    // A request that has to fail, with the errno it must leave behind.
    struct Refusal {
        const char* what;
        std::function<void*()> allocate;
        int error;
    };
    // SIZE_MAX - 8 is large enough to wrap when a header or padding is added: 16 more gives 7. The
    // calloc product wraps to 2, so without an overflow check it would return a 2-byte block. 48
    // is a multiple of 16 but no power of two, which makes it a bad argument, EINVAL, rather than
    // a lack of memory.
    const Refusal refusals[] = {
        {"malloc beyond the address space", [] { return std::malloc(unseen(SIZE_MAX - 8)); }, ENOMEM},
        {"malloc beyond the memory", [] { return std::malloc(unseen(SIZE_MAX / 2)); }, ENOMEM},
        {"calloc whose product overflows", [] { return std::calloc(unseen(SIZE_MAX / 2 + 2), 2); },
         ENOMEM},
        {"realloc beyond the address space",
         [] {
             void* small = std::malloc(16);
             void* grown = std::realloc(small, unseen(SIZE_MAX - 8));
             // A realloc that fails leaves the old block valid and still owned by the caller; one
             // that succeeds has already taken it.
             if (grown == nullptr)
                 std::free(small);
             return grown;
         },
         ENOMEM},
        {"aligned beyond the address space", [] { return _aligned_malloc(unseen(SIZE_MAX - 8), 64); },
         ENOMEM},
        {"alignment not a power of two", [] { return _aligned_malloc(64, unseen(48)); }, EINVAL},
    };
    for (const Refusal& refusal : refusals) {
        // A call need not clear errno when it succeeds, so an ENOMEM left by the row before could
        // pass for this row's.
        errno = 0;
        EXPECT_EQ(refusal.allocate(), nullptr) << refusal.what;
        EXPECT_EQ(errno, refusal.error) << refusal.what;
    }
}

TEST(ThreadHeaps, AlignedBlocksHonourTheirAlignment)
{
    // Covers alignments below and above malloc's own, each with sizes smaller and larger than the
    // alignment, and size 0.
    for (const std::size_t alignment : {1u, 8u, 16u, 64u, 4096u}) {
        for (const std::size_t size : sizes) {
            void* block = _aligned_malloc(size, alignment);
            ASSERT_NE(block, nullptr) << size << " at " << alignment;
            EXPECT_TRUE(alignedTo(block, alignment)) << size << " at " << alignment;
            std::memset(block, 0x33, size);
            _aligned_free(block);
        }
    }
    // The library's allocator takes the aligned pair.
    void* matrixBlock = cv::fastMalloc(1000);
    EXPECT_TRUE(alignedTo(matrixBlock, 64));
    cv::fastFree(matrixBlock);
}

// The C runtime's own blocks, here from its strdup, pass back to it.
TEST(ThreadHeaps, TheCRuntimesOwnBlocksAreFreedAndReallocatedByIt)
{
    char* copy = _strdup("edgescope");
    ASSERT_NE(copy, nullptr);
    // The block did not come from the replaced malloc, so realloc has to recognise that and keep
    // the text while it grows.
    copy = static_cast<char*>(std::realloc(copy, 4000));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "edgescope");
    std::free(copy);
    std::free(_strdup("edgescope"));
    // A null block makes HeapValidate check the C runtime's whole heap, where a block returned
    // wrongly would leave damage.
    EXPECT_TRUE(HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, nullptr));
}

// Runs `work` on a thread of the system's own, which allocates nothing
// before `work` does, and counts the heaps the process has after it.
DWORD heapsAfterAThreadRuns(void (*work)())
{
    // The lambda captures nothing, so it converts to a plain thread function; the work to run
    // travels as the thread's parameter.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* parameter) WINAPI -> DWORD {
            reinterpret_cast<void (*)()>(parameter)();
            return 0;
        },
        reinterpret_cast<void*>(work), 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // With no room given, GetProcessHeaps only returns the count. It is taken after the thread has
    // ended, so a heap counts only if it outlives its thread.
    return GetProcessHeaps(0, nullptr);
}

// Where a block is kept, so that the compiler cannot drop an allocation
// together with its free.
void* volatile keptBlock;

// The first allocation on a new thread must add exactly one heap, whichever function makes it. A
// way that went past the replaced functions to an existing heap would leave the count as it was.
TEST(ThreadHeaps, EveryWayToAllocateTakesTheThreadsOwnHeap)
{
    struct Way {
        const char* name;
        void (*allocate)();
    };
    const Way ways[] = {
        {"malloc", [] { std::free(keptBlock = std::malloc(100)); }},
        {"calloc", [] { std::free(keptBlock = std::calloc(10, 10)); }},
        {"realloc", [] { std::free(keptBlock = std::realloc(nullptr, 100)); }},
        {"_aligned_malloc", [] { _aligned_free(_aligned_malloc(100, 64)); }},
        {"operator new", [] { delete new std::vector<int>(100); }},
        {"cv::fastMalloc", [] { cv::fastFree(cv::fastMalloc(100)); }},
        {"cv::Mat", [] { cv::Mat(10, 10, CV_8UC3).release(); }},
    };
    for (const Way& way : ways) {
        // Counted afresh for each row, because the heaps of earlier rows' threads are still there.
        const DWORD before = GetProcessHeaps(0, nullptr);
        EXPECT_EQ(heapsAfterAThreadRuns(way.allocate), before + 1) << way.name;
    }
}

// Threads that allocate at once, and free one another's blocks: every block
// keeps the bytes its owner wrote, and the heaps stay sound.
TEST(ThreadHeaps, BlocksFreedByOtherThreadsGoBackSound)
{
    const int threadCount = 8;
    const int blocksPerThread = 4000;
    std::mutex handedOverLock;
    std::vector<std::pair<unsigned char*, std::size_t>> handedOver;
    // The threads only count failures, in an atomic as they all write it, and the main thread
    // checks the total once.
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is copied because the loop changes it while the threads run. The rest is shared by
        // reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            const auto mark = static_cast<unsigned char>(t + 1);
            for (int i = 0; i < blocksPerThread; ++i) {
                // Spreads the sizes over 1 to 70000 in an order that looks random but repeats in
                // every run: i = 9 on thread 0 gives 71271 % 70000 + 1 = 1272.
                const std::size_t size = 1 + static_cast<std::size_t>((i * 7919 + t) % 70000);
                auto* block = static_cast<unsigned char*>(std::malloc(size));
                if (block == nullptr) {
                    ++damaged;
                    continue;
                }
                std::memset(block, mark, size);
                std::pair<unsigned char*, std::size_t> other{nullptr, 0};
                {
                    const std::lock_guard<std::mutex> lock(handedOverLock);
                    handedOver.emplace_back(block, size);
                    // Up to 64 blocks stay queued and the oldest leaves first, so a block is
                    // mostly freed by a thread other than its owner.
                    if (handedOver.size() > 64) {
                        other = handedOver.front();
                        handedOver.erase(handedOver.begin());
                    }
                }
                // Checked and freed outside the lock, so that frees and allocations of different
                // threads really overlap. The first byte stands for the owner's mark, which this
                // thread does not know.
                if (other.first != nullptr) {
                    if (!allBytesAre(other.first, other.second, other.first[0]))
                        ++damaged;
                    std::free(other.first);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // With the threads joined, the blocks still queued are freed by the main thread, without the
    // lock.
    for (const auto& [block, size] : handedOver) {
        if (!allBytesAre(block, size, block[0]))
            ++damaged;
        std::free(block);
    }
    EXPECT_EQ(damaged.load(), 0);

    // The spare 16 leave room for heaps that appear between the two calls, this vector's own
    // allocation included. The resize then drops the unused slots.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (HANDLE heap : heaps)
        EXPECT_TRUE(HeapValidate(heap, 0, nullptr));
}

}  // namespace
