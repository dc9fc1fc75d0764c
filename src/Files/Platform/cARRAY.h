// The engine's growable arrays {length, data}. They differ only in what they
// own, which decides what setLength(0) releases:
//   cARRAY_STRUCTURE<T>        plain records by value;
//   cARRAY_CLASS<T>            owned object pointers, deleted when emptied;
//   cARRAY_CLASS_NO_DELETE<T>  object pointers owned elsewhere, never deleted;
//   cARRAY_MEMORY<T>           owned MemoryManager blocks, freed when emptied.
// data is a MemoryManager block resized with SetLength, so it never shrinks;
// slots added by a growth always read as zero (null), also where a shrink left
// old contents behind. Shrinking to a length above 0 releases nothing: owners
// release the elements they cut off first. A length of 0 or below empties the
// array. Destruction empties it. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/MemoryManager.h"

template <typename T>
class cARRAY_BASE {
  public:
    cARRAY_BASE() = default;
    cARRAY_BASE(const cARRAY_BASE&) = delete;
    cARRAY_BASE& operator=(const cARRAY_BASE&) = delete;

    int32_t length = 0;
    T* data = nullptr;

  protected:
    ~cARRAY_BASE() = default;

    // Resizes to n > 0 elements, keeping the first min(length, n) and
    // zeroing the rest.
    void Resize(int32_t n) {
        MEM_SETLENGTH(&data, int64_t{n} * static_cast<int64_t>(sizeof(T)));
        if (n > length) std::memset(static_cast<void*>(data + length), 0, (size_t(n) - size_t(length)) * sizeof(T));
        length = n;
    }
    void FreeData() {
        MEM_FREE(data);
        data = nullptr;
        length = 0;
    }
};

template <typename T>
class cARRAY_STRUCTURE : public cARRAY_BASE<T> {
    static_assert(std::is_trivially_copyable_v<T>, "cARRAY_STRUCTURE holds plain records");

  public:
    ~cARRAY_STRUCTURE() { setLength(0); }
    void setLength(int32_t n) {
        if (n <= 0) {
            this->FreeData();
        } else {
            this->Resize(n);
        }
    }
};

template <typename T>
class cARRAY_CLASS : public cARRAY_BASE<T*> {
  public:
    ~cARRAY_CLASS() { setLength(0); }
    // n = 0 deletes every non-null element (virtual deleting destructor).
    void setLength(int32_t n) {
        if (n < 0) n = 0;
        if (n == this->length) return;
        if (n == 0) {
            for (int32_t i = 0; i < this->length; ++i) {
                delete this->data[i];
                this->data[i] = nullptr;
            }
            this->FreeData();
        } else {
            this->Resize(n);
        }
    }
};

template <typename T>
class cARRAY_CLASS_NO_DELETE : public cARRAY_BASE<T*> {
  public:
    ~cARRAY_CLASS_NO_DELETE() { setLength(0); }
    // n = 0 forgets the elements; the objects stay alive.
    void setLength(int32_t n) {
        if (n <= 0) {
            if (this->data != nullptr)
                std::memset(static_cast<void*>(this->data), 0, size_t(this->length) * sizeof(T*));
            this->FreeData();
        } else {
            this->Resize(n);
        }
    }
};

template <typename T = void>
class cARRAY_MEMORY : public cARRAY_BASE<T*> {
  public:
    ~cARRAY_MEMORY() { setLength(0); }
    // n = 0 frees every element that is a MemoryManager block; other pointers
    // are only forgotten.
    void setLength(int32_t n) {
        if (n <= 0) {
            for (int32_t i = 0; i < this->length; ++i) {
                if (MemoryManager::IsAllocated(this->data[i])) MEM_FREE(this->data[i]);
                this->data[i] = nullptr;
            }
            this->FreeData();
        } else {
            this->Resize(n);
        }
    }
    // Frees element index when it is a MemoryManager block, moves the later
    // elements down by one and shortens the array by one. False (and nothing
    // changed) when index is outside [0, length).
    bool Delete(int32_t index) {
        if (index < 0 || index >= this->length) return false;
        if (MemoryManager::IsAllocated(this->data[index])) MEM_FREE(this->data[index]);
        std::memmove(static_cast<void*>(this->data + index), this->data + index + 1,
                     size_t(this->length - index - 1) * sizeof(T*));
        this->data[--this->length] = nullptr;
        return true;
    }
};
