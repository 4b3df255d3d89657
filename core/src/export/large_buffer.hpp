#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace terralux::exporting::detail {

//! Allocator for the tens of megabytes a dose map's text takes before it is compressed. Blocks
//! of 4 MiB and more are mapped on their own and marked for transparent huge pages: filling
//! 40 MB of fresh 4 KiB pages costs about 120 ms of page faults on our machines, with huge
//! pages about 3 ms. Smaller blocks come from malloc.
template <class T>
struct LargeBufferAllocator {
  using value_type = T;
  static constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

  LargeBufferAllocator() = default;
  template <class U>
  LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kMappedFrom) {
      void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) throw std::bad_alloc();
      // Only advice: without huge pages the block still works with ordinary ones.
      madvise(block, bytes, MADV_HUGEPAGE);
      return static_cast<T*>(block);
    }
#endif
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t n) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (n * sizeof(T) >= kMappedFrom) {
      munmap(block, n * sizeof(T));
      return;
    }
#endif
    std::free(block);
  }

  template <class U>
  bool operator==(const LargeBufferAllocator<U>&) const noexcept {
    return true;
  }
};

//! Text built in a LargeBufferAllocator block.
using LargeText = std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>>;

}  // namespace terralux::exporting::detail
