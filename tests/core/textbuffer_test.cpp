#include "textbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using namespace ts;

// Small texts live on the heap, large ones in mapped pages: both hold their whole capacity,
// stay terminated and move without a copy.
TEST(TextBuffer, HeapAndMappedBuffersBehaveAlike) {
    for (const size_t size : {size_t{10}, size_t{5} << 20}) {
        TextBuffer b(size, 3);
        ASSERT_TRUE(b) << size;
        EXPECT_EQ(b.size(), size);
        EXPECT_EQ(b.capacity(), size + 3);
        EXPECT_EQ(b.data()[size], '\0') << size;
        std::memset(b.data(), 'x', b.capacity());
        b.resize(size + 3);
        EXPECT_EQ(b.data()[size + 3], '\0') << size;
        b.resize(size + 4);  // beyond the capacity: kept as it was
        EXPECT_EQ(b.size(), size + 3);

        char* const data = b.data();
        TextBuffer moved(std::move(b));
        EXPECT_EQ(moved.data(), data);
        EXPECT_FALSE(b);
        moved = TextBuffer(1);
        EXPECT_EQ(moved.size(), 1u);
    }
}
