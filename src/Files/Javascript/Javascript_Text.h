// Text building shared by the String, Array and Error members: a growable
// byte buffer, a text builder, and the split step's separator match.
//
// Thread: any; the objects are not shared.
#pragma once

#include <cstdint>
#include <memory>

// A growable memory-manager block. The caller writes at the address Reserve
// returns and advances length itself; the bytes are not zero-filled.
struct TextBuffer {
    char* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;

    // The end of the used part, with room for at least n bytes and a NUL:
    // the capacity grows by half again (or to half again n + length).
    char* Reserve(int32_t n);
    // Frees the block; data, capacity and length become 0.
    void Free();
};

// A NUL-terminated text in one zero-filled memory-manager block of 32768
// bytes at first, grown (doubling) when an append needs more.
class FixedTextBuilder {
  public:
    FixedTextBuilder() = default;
    ~FixedTextBuilder();
    FixedTextBuilder(const FixedTextBuilder&) = delete;
    FixedTextBuilder& operator=(const FixedTextBuilder&) = delete;

    void Init();
    // Appends text (null: nothing); returns its length + 1.
    int32_t Append(const char* text);
    void AppendChar(char c);
    const char* text() const { return data_ != nullptr ? data_ : ""; }
    int32_t length() const { return length_; }

    static constexpr int32_t kInitialSize = 32768;

  private:
    void Room(int64_t more);
    char* data_ = nullptr;
    int32_t size_ = 0;
    int32_t length_ = 0;
};

// The match of a split separator at a byte position of text: the position
// after it.
struct JS_SplitMatchRecord {
    int32_t endIndex;
    int32_t captures;  // always 0: a text separator captures nothing
};
// A record when separator's bytes lie at position of text; null otherwise
// (also when they would run past its end).
std::unique_ptr<JS_SplitMatchRecord> JS_SplitMatch(const char* text, int32_t position, const char* separator);
