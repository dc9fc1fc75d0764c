// CStream: the engine's growable in-memory byte stream with one read/write
// position. Values are little-endian. One thread at a time.
//
// Reads never fail: past the end they give 0, 0.0 or fewer bytes, and every
// length read from the stream itself (strings, compressed lengths) is cut to
// the bytes that remain, so damaged data cannot make a read leave the block.
#pragma once

#include <cstdint>

class CStream {
  public:
    // A capacity above 0 gets a zero-filled block of that size; 0 gets none.
    explicit CStream(int64_t capacity = 0);
    // Frees an owned block (as FreeData).
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    void SetPosition(int64_t position) { m_position = position < 0 ? 0 : position; }
    int64_t GetPosition() const { return m_position; }
    int64_t GetSize() const { return m_size; }
    uint8_t* GetData() const { return m_data; }
    bool IsBorrowed() const { return m_borrowed; }

    // Origin 0: from the start, 1: from the position, 2: from the size; any
    // other origin leaves the position. Never goes below 0. Returns the position.
    int64_t Seek(int64_t offset, int origin);

    // Writes at the position, growing the block (to at least twice its size)
    // when it is too short; returns count, or 0 for a null source or count <= 0.
    int64_t Write(const void* bytes, int64_t count);
    void WriteInt32(int32_t value);
    void WriteDouble(double value);
    // int32 byte length, then the bytes without a terminator; null writes 0.
    void WriteString(const char* text);

    // Copies min(count, remaining) bytes; returns how many.
    int64_t Read(void* destination, int64_t count);
    // With fewer than 4 (8) bytes left, the bytes that are there are read as
    // the low bytes, the rest count as zero, and the position stops at the end.
    int32_t ReadInt32();
    double ReadDouble();
    // A new NUL-terminated text (MemoryManager block, caller frees), or null
    // for a stored length of 0 or less. A length beyond the remaining bytes is
    // cut to them.
    void ReadString(char** text);

    // The bytes before the position as upper-case hex (MemoryManager block,
    // caller frees; null for none). Returns the byte count shown.
    int64_t ToHex(char** text);
    // Replaces the contents with the bytes of a hex text (either case); the
    // size becomes the number of pairs at even offsets that are both hex
    // digits, position 0. An empty or null text changes nothing.
    void FromHex(const char* text);

    // Frees an owned block; a borrowed stream only lets go of its pointer.
    // Either way data becomes null and size 0.
    void FreeData();
    static void Delete(CStream* stream);

    // count 0: the whole of source, whatever its position (source ends at its
    // end). borrow: this stream views count bytes of source at its position.
    // Otherwise: copies count bytes from source's position. Counts are cut to
    // what source has left; source's position advances by what was taken.
    // Returns the bytes taken. A borrowing stream must not outlive source.
    int64_t CopyFrom(CStream* source, int64_t count, bool borrow);

    // Replaces the contents with the file's bytes from offset on (save area
    // first, then game folder, through the file reader below). A missing file
    // leaves the stream empty. The position is not changed.
    void LoadFile(const char* fileName, int64_t offset);

    // Reads a 32-bit compressed length and inflates that many bytes of source
    // (zlib) into a new stream at position 0 (caller deletes). Null on damaged
    // or truncated data.
    static CStream* Inflate(CStream* source);

    // Replaces each byte of [start, start + count) by its entry in the
    // substitution table made from seed; count below 1 means up to the size.
    void Unscramble(int seed, int64_t start, int64_t count);
    // The substitution table Unscramble uses (a permutation of 0-255), for the
    // tools that scramble stored script text with its inverse.
    static void BuildScrambleTable(int seed, uint8_t table[256]);

  private:
    // Makes room for count bytes at the position.
    void Reserve(int64_t count);

    bool m_borrowed = false;  // data belongs to another stream
    int64_t m_size = 0;       // block length (capacity of a written stream)
    int64_t m_position = 0;
    uint8_t* m_data = nullptr;
};

// Seam to the file sandbox: reads a whole file by its script name, looking in
// the save area first and then in the game folder. Returns a MemoryManager
// block (the stream frees it) and its length, or null when the file is in
// neither. Until the sandbox installs one, no file is found.
using StreamFileReaderFn = uint8_t* (*)(const char* fileName, int64_t* length);
void Stream_SetFileReader(StreamFileReaderFn fn);

// Seam to the debug console: where the stream's progress lines go. Null
// restores the default, standard output.
using StreamOutputFn = void (*)(const char* text);
void Stream_SetDebugOutput(StreamOutputFn fn);
