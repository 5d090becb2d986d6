// Large buffers in transparent huge pages. petran holds an image two or three times over (the
// file read, the decoded body, the file written), each touched once from start to end; in 4 KiB
// pages that is one page fault per 4 KiB, which on a virtual machine costs more than the decoding.
// Where the system leaves huge pages to the program's choice (the usual setting), buffers from
// 512 KiB up are placed on 2 MiB boundaries and marked for them. Everything else is the C
// library's: memory from aligned_alloc goes back through free like any other.
//
// The system clears each huge page before it is first used, all 2 MiB of it, and for an image of
// about 1 MB that clearing was the largest cost after the decoding. So a buffer that fits the
// unused end of the last single-page buffer's huge page goes there (the file read and the body
// decoded from it share one page), and the page is freed with the last buffer in it. Only pages
// of one huge page are shared, so a small buffer never holds a large one's memory.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kHugeFrom = kHugePage / 4;
constexpr std::size_t kAlignment = 64;

// A huge page holding one or more buffers.
struct SharedPage {
    std::uintptr_t begin = 0; // 0: the slot is free
    std::uintptr_t used = 0;  // where the next buffer may start
    unsigned buffers = 0;
};

struct SharedPages {
    std::mutex lock;
    std::array<SharedPage, 8> pages;
    SharedPage* last = nullptr; // the page whose end is offered to the next buffer
};

// Never destroyed: buffers may still be freed while the program ends.
SharedPages& shared()
{
    alignas(SharedPages) static unsigned char storage[sizeof(SharedPages)];
    static SharedPages* const pages = new (storage) SharedPages;
    return *pages;
}

// Pages in use, so freeing looks at them only when there are any.
std::atomic<unsigned> gSharedPagesInUse{0};

void* fromLastPage(SharedPages& s, std::size_t size)
{
    SharedPage* page = s.last;
    if (page == nullptr || page->begin == 0)
        return nullptr;
    const std::uintptr_t start = (page->used + kAlignment - 1) / kAlignment * kAlignment;
    if (start > page->begin + kHugePage || size > page->begin + kHugePage - start)
        return nullptr;
    page->used = start + size;
    ++page->buffers;
    return reinterpret_cast<void*>(start);
}

void remember(SharedPages& s, void* memory, std::size_t size)
{
    for (SharedPage& page : s.pages)
        if (page.begin == 0) {
            const auto begin = reinterpret_cast<std::uintptr_t>(memory);
            page = SharedPage{begin, begin + size, 1};
            s.last = &page;
            ++gSharedPagesInUse;
            return;
        }
}

void* allocate(std::size_t size)
{
    if (size < kHugeFrom)
        return std::malloc(size == 0 ? 1 : size);
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < size)
        return nullptr;
    SharedPages& s = shared();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (rounded == kHugePage)
        if (void* memory = fromLastPage(s, size))
            return memory;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory == nullptr)
        return nullptr;
    ::madvise(memory, rounded, MADV_HUGEPAGE); // advice only: without it the pages are small
    if (rounded == kHugePage)
        remember(s, memory, size);
    return memory;
}

void release(void* memory)
{
    if (memory == nullptr)
        return;
    if (gSharedPagesInUse.load(std::memory_order_relaxed) != 0) {
        SharedPages& s = shared();
        const std::lock_guard<std::mutex> guard(s.lock);
        const auto at = reinterpret_cast<std::uintptr_t>(memory);
        for (SharedPage& page : s.pages) {
            if (page.begin == 0 || at < page.begin || at >= page.begin + kHugePage)
                continue;
            if (--page.buffers != 0)
                return;
            memory = reinterpret_cast<void*>(page.begin);
            page = SharedPage{};
            --gSharedPagesInUse;
            if (s.last == &page)
                s.last = nullptr;
            break;
        }
    }
    std::free(memory);
}

} // namespace

void* operator new(std::size_t size)
{
    for (;;) {
        if (void* memory = allocate(size))
            return memory;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* memory) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    release(memory);
}
