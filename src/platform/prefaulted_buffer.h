// Memory for large I/O buffers, mapped with all its pages in place. Touching fresh pages one
// fault at a time costs far more than mapping them in one go (in a virtual machine, about a
// millisecond for a pair of quarter-megabyte buffers), and the copy loops would pay it on
// every run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kl {

class PrefaultedBuffer {
 public:
  PrefaultedBuffer() = default;
  // Throws std::bad_alloc when the memory cannot be had.
  explicit PrefaultedBuffer(size_t size);
  ~PrefaultedBuffer();
  PrefaultedBuffer(PrefaultedBuffer&& other) noexcept;
  PrefaultedBuffer& operator=(PrefaultedBuffer&& other) noexcept;
  PrefaultedBuffer(const PrefaultedBuffer&) = delete;
  PrefaultedBuffer& operator=(const PrefaultedBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void Release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace kl
