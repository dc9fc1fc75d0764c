/*
 * Builds texts piece by piece in memory-manager blocks and tests whether a split separator lies at
 * a byte position. Both buffers make room before a write, which can move the content to a larger
 * block and free the old one, so an address taken earlier may be stale afterwards. The separator
 * test shares no state with them.
 */
#include "Files/Javascript/Javascript_Text.h"

#include <cstring>

#include "Platform/MemoryManager.h"

char* TextBuffer::Reserve(int32_t n) {
    if (n < 0) n = 0;
    // One byte beyond n is kept for a NUL. With capacity 15 and length 10, a request for 10 bytes
    // needs 21 and grows the block to 22.
    if (int64_t{capacity} - length - 1 < n) {
        int64_t grown = (capacity != 0 ? int64_t{capacity} : int64_t{n}) * 3 / 2;
        const int64_t needed = int64_t{n} + length + 1;
        if (grown < needed) grown = needed * 3 / 2;
        if (grown >= INT32_MAX) OutOfMemoryHandler(grown);
        char* block = static_cast<char*>(MEM_ALLOC(grown));
        if (data != nullptr) {
            std::memcpy(block, data, static_cast<size_t>(capacity));
            MEM_FREE(data);
        }
        data = block;
        capacity = static_cast<int32_t>(grown);
    }
    return data + length;
}

void TextBuffer::Free() {
    if (data == nullptr) return;
    MEM_FREE(data);
    data = nullptr;
    capacity = 0;
    length = 0;
}

FixedTextBuilder::~FixedTextBuilder() { MEM_FREE(data_); }

void FixedTextBuilder::Init() {
    MEM_FREE(data_);
    data_ = static_cast<char*>(MEM_ALLOC_ZERO(kInitialSize));
    size_ = kInitialSize;
    length_ = 0;
}

void FixedTextBuilder::Room(int64_t more) {
    if (data_ == nullptr) Init();
    // The strict comparison keeps a byte for the NUL: at length 32767 of 32768, one more character
    // doubles the block.
    if (length_ + more < size_) return;
    int64_t size = size_;
    while (size <= length_ + more) size *= 2;
    if (size >= INT32_MAX) OutOfMemoryHandler(size);
    char* block = static_cast<char*>(MEM_ALLOC_ZERO(size));
    std::memcpy(block, data_, static_cast<size_t>(length_));
    MEM_FREE(data_);
    data_ = block;
    size_ = static_cast<int32_t>(size);
}

int32_t FixedTextBuilder::Append(const char* text) {
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    Room(static_cast<int64_t>(n));
    if (n > 0) std::memcpy(data_ + length_, text, n);
    length_ += static_cast<int32_t>(n);
    data_[length_] = '\0';
    return static_cast<int32_t>(n) + 1;
}

void FixedTextBuilder::AppendChar(char c) {
    Room(1);
    data_[length_++] = c;
    data_[length_] = '\0';
}

// An empty separator matches at every position up to the text's length, with endIndex equal to
// position, so a caller looping on it must advance by itself.
std::unique_ptr<JS_SplitMatchRecord> JS_SplitMatch(const char* text, int32_t position, const char* separator) {
    if (text == nullptr || separator == nullptr || position < 0) return nullptr;
    const size_t length = std::strlen(text), n = std::strlen(separator);
    if (static_cast<size_t>(position) + n > length) return nullptr;
    if (std::memcmp(text + position, separator, n) != 0) return nullptr;
    return std::make_unique<JS_SplitMatchRecord>(JS_SplitMatchRecord{position + static_cast<int32_t>(n), 0});
}
