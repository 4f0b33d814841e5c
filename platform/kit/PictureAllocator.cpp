#include "platform/kit/PictureAllocator.h"

#include <cstdint>

#include <sys/mman.h>

namespace picture_memory {
namespace {

constexpr std::size_t kHuge = std::size_t(2) << 20;

std::size_t RoundUp(std::size_t bytes)
{
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}

} // namespace

void* MapLarge(std::size_t bytes)
{
    const std::size_t size = RoundUp(bytes);
    if (size < bytes)
        return nullptr;
    // Map one huge page more than needed and trim both ends, so the kept part starts on a
    // huge-page boundary and every page of it can be a huge page.
    void* raw = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHuge - 1) & ~std::uintptr_t(kHuge - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::size_t tail = start + size + kHuge - (aligned + size);
    if (tail)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void UnmapLarge(void* p, std::size_t bytes)
{
    ::munmap(p, RoundUp(bytes));
}

} // namespace picture_memory
