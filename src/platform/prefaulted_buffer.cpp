/*
 * Owns one anonymous private mapping, unmapped through Release by both the destructor and move
 * assignment. A null pointer with size 0 is the empty state, which a moved-from buffer is left in.
 */
#include "platform/prefaulted_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace kl {

PrefaultedBuffer::PrefaultedBuffer(size_t size) : size_(size) {
  // mmap refuses a length of zero, so an empty buffer stays at its null pointer.
  if (size == 0) return;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(memory);
}

PrefaultedBuffer::~PrefaultedBuffer() {
  Release();
}

PrefaultedBuffer::PrefaultedBuffer(PrefaultedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PrefaultedBuffer& PrefaultedBuffer::operator=(PrefaultedBuffer&& other) noexcept {
  if (this != &other) {
    // The old mapping must go before its address and length are overwritten.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void PrefaultedBuffer::Release() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace kl
