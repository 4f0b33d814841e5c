#pragma once
// Storage of picture rows. Large pictures get their own anonymous mapping aligned to the huge
// page size and advised to use huge pages, so that a decoder writing a fresh picture of tens
// of megabytes takes a few dozen page faults instead of thousands.
//
// Every block handed out is already zeroed (the kernel clears fresh mappings, small blocks come
// from calloc), so growing a fresh vector leaves its bytes alone instead of writing zeros over
// the whole picture a second time. Pictures are only ever built fresh and copied; a vector of
// this allocator that was shrunk and grown again would keep its old bytes.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace picture_memory {

// Bytes from which a picture gets its own huge-page mapping: two huge pages, so that rounding
// up to whole huge pages never adds more than a third.
constexpr std::size_t kHugeThreshold = std::size_t(4) << 20;

// A zeroed mapping of at least `bytes` (>= kHugeThreshold), or null when the system refuses.
void* MapLarge(std::size_t bytes);
void UnmapLarge(void* p, std::size_t bytes);

} // namespace picture_memory

template <class T>
struct PictureAllocator {
    using value_type = T;

    PictureAllocator() noexcept = default;
    template <class U>
    PictureAllocator(const PictureAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= picture_memory::kHugeThreshold) {
            if (void* p = picture_memory::MapLarge(bytes))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        if (void* p = std::calloc(n ? n : 1, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= picture_memory::kHugeThreshold)
            picture_memory::UnmapLarge(p, bytes);
        else
            std::free(p);
    }

    // Default construction keeps the zeros the block came with; other constructions as usual.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const PictureAllocator<U>&) const noexcept
    {
        return true;
    }
};
