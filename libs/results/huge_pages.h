// An allocator for the few large arrays of a big class (the records, their
// texts, the sort order): on a million records, taking memory 4 kB page by
// 4 kB page costs more than reading the file, so large blocks ask the kernel
// for transparent huge pages. Small blocks come from the usual heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace qvox::results {

inline constexpr std::size_t kHugePage = 2u << 20;

// Memory of whole huge pages where the system gives them, for bytes of a
// huge page or more: every user of huge pages (the record store, the
// command line's blocks) comes here. Freed with freeHugePages.
inline void* hugePages(std::size_t bytes) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it, plain pages
    return p;
}
inline void freeHugePages(void* p) noexcept {
    std::free(p);
}

template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kThreshold = 4u << 20;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kThreshold) return std::allocator<T>().allocate(n);
        return static_cast<T*>(hugePages(bytes));
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kThreshold) std::allocator<T>().deallocate(p, n);
        else freeHugePages(p);
    }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using HugeVector = std::vector<T, HugePageAllocator<T>>;

}  // namespace qvox::results
