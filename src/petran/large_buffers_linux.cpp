// Large buffers in transparent huge pages. petran holds an image two or three times over (the
// file read, the decoded body, the file written), each touched once from start to end; in 4 KiB
// pages that is one page fault per 4 KiB, which on a virtual machine costs more than the decoding.
// Where the system leaves huge pages to the program's choice (the usual setting), buffers from
// 512 KiB up are placed on 2 MiB boundaries and marked for them. Everything else, and freeing, is
// the C library's: memory from aligned_alloc goes back through free like any other.
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kHugeFrom = kHugePage / 4;

void* allocate(std::size_t size)
{
    if (size < kHugeFrom)
        return std::malloc(size == 0 ? 1 : size);
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < size)
        return nullptr;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory != nullptr)
        ::madvise(memory, rounded, MADV_HUGEPAGE); // advice only: without it the pages are small
    return memory;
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
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
