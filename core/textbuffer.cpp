#include "textbuffer.h"

#include <algorithm>
#include <utility>

#include "largememory.h"
#include "platform.h"

namespace ts {

namespace {
constexpr size_t kMapThreshold = 4u << 20;
}

TextBuffer::TextBuffer(size_t size, size_t spare) : size_(size), capacity_(size + spare) {
    if (capacity_ >= kMapThreshold) {
        data_ = os::MapPages(capacity_ + 1);
        mapped_ = capacity_ + 1;
    } else {
        data_ = new char[capacity_ + 1];
    }
    data_[size] = '\0';
}

TextBuffer::~TextBuffer() { release(); }

void TextBuffer::resize(size_t size) {
    if (!data_ || size > capacity_) return;
    size_ = size;
    data_[size] = '\0';
}

void TextBuffer::dropFront(size_t bytes) {
    if (!mapped_) return;
    const size_t whole = std::min(bytes, mapped_) / kHugePageBytes * kHugePageBytes;
    if (whole > dropped_) os::DropPages(data_ + dropped_, whole - dropped_);
    dropped_ = std::max(dropped_, whole);
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      dropped_(std::exchange(other.dropped_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        dropped_ = std::exchange(other.dropped_, 0);
    }
    return *this;
}

void TextBuffer::release() {
    if (!data_) return;
    if (mapped_)
        os::UnmapPages(data_, mapped_);
    else
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    mapped_ = 0;
    dropped_ = 0;
}

}  // namespace ts
