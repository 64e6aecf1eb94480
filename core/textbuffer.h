#pragma once
// The memory image of a loaded file. Large images are mapped with huge pages where the
// system allows it (see largememory.h): a 100 MB log otherwise costs tens of thousands of page
// faults.
#include <cstddef>

namespace ts {

class TextBuffer {
  public:
    TextBuffer() = default;
    // `spare`: room after the text for a few bytes more (see resize). Throws std::bad_alloc.
    explicit TextBuffer(size_t size, size_t spare = 0);
    ~TextBuffer();
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    size_t capacity() const { return capacity_; }
    // Sets the text's length, at most capacity(); the memory stays.
    void resize(size_t size);
    // The first `bytes` are not read again: the memory of a mapped buffer's whole huge pages
    // among them goes back to the system (they read as zeros after).
    void dropFront(size_t bytes);

  private:
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t mapped_ = 0;   // 0: heap memory
    size_t dropped_ = 0;  // see dropFront
};

}  // namespace ts
