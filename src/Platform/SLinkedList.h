// SLinkedList: a doubly linked list of pointers {first, last, count}. Nodes
// are MemoryManager blocks; the values belong to the caller unless Clear is
// told to dispose of them. Not thread-safe.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"  // DisposeValue and the dispose modes
#include "Platform/MemoryManager.h"

template <typename T>
struct SLinkedListNode {
    SLinkedListNode* next;
    SLinkedListNode* previous;
    T* value;
};

template <typename T>
class SLinkedList {
  public:
    using Node = SLinkedListNode<T>;

    SLinkedList() = default;
    // Frees the nodes; the values are left alone (no dispose code is
    // instantiated, so T may be incomplete or have no public destructor).
    ~SLinkedList() {
        while (first != nullptr) {
            Node* next = first->next;
            MEM_FREE(first);
            first = next;
        }
    }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // Appends a node at the tail; the same value may be held more than once.
    Node* Add(T* value) {
        auto* n = static_cast<Node*>(MEM_ALLOC(sizeof(Node)));
        n->next = nullptr;
        n->previous = last;
        n->value = value;
        if (last != nullptr) {
            last->next = n;
        } else {
            first = n;
        }
        last = n;
        ++count;
        return n;
    }

    // Unlinks and frees the first node (from first onward) holding value.
    // False when no node holds it.
    bool Remove(T* value) {
        Node* n = first;
        while (n != nullptr && n->value != value) n = n->next;
        if (n == nullptr) return false;
        RemoveNode(n);
        return true;
    }

    // Unlinks and frees this very node (one the list holds), in constant
    // time: for owners that keep the node Add returned.
    void RemoveNode(Node* n) {
        if (n->previous != nullptr) {
            n->previous->next = n->next;
        } else {
            first = n->next;
        }
        if (n->next != nullptr) {
            n->next->previous = n->previous;
        } else {
            last = n->previous;
        }
        MEM_FREE(n);
        --count;
    }

    // Frees every node from first to last, disposing of each value by mode
    // (see DisposeValue).
    void Clear(int mode) {
        Node* n = first;
        first = nullptr;
        last = nullptr;
        count = 0;
        while (n != nullptr) {
            Node* next = n->next;
            DisposeValue(n->value, mode);
            MEM_FREE(n);
            n = next;
        }
    }

    Node* first = nullptr;
    Node* last = nullptr;
    int32_t count = 0;
};
