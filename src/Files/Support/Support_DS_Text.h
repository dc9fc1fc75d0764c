// The text forms of the ds containers: the stream form of stacks, queues,
// lists, priority queues and grids (a little-endian CStream shown as
// upper-case hex), and the map form (T:KEY:VALUE entries). Games keep these
// texts in their save files, so the bytes are a stored format.
//
// Stream form: an int32 header (DS_TEXT_*), the kind's counts, then values.
// A value is its whole kind word as an int32, then by that word: 0 the real,
// 1 the string (int32 length, bytes), 2 the array (row count, then each row's
// length and values), anything else nothing. The legacy layout, read only,
// gives every value a kind word, a real and a string; a legacy value becomes
// a string when its kind is the string kind and the real otherwise, so a slot
// always holds an ordinary real or string.
//
// Readers refuse a damaged text before changing anything: a wrong header, a
// negative count or size, counts the remaining bytes cannot hold at 4 bytes a
// value, a queue whose start and end do not lie in 0 <= start <= end <= slots,
// and arrays whose row counts or lengths the remaining bytes cannot hold or
// that nest deeper than RValue::kMaxNesting. A text that passes and stops
// early reads its missing values as the real 0. A kind word read back keeps
// every bit but carries no payload: a mark read from a text names index 0 and
// gives its holder no claim on the container there (its flags hold no tag).
//
// Thread: main thread only.
#pragma once

#include "Files/Code/Code_Value.h"

class CStream;

enum DsTextHeader : int32_t {
    DS_TEXT_STACK = 101,
    DS_TEXT_QUEUE = 201,
    DS_TEXT_LIST = 301,
    DS_TEXT_PRIORITY = 501,
    DS_TEXT_GRID = 601,
};

// Appends one value. Arrays nested deeper than RValue::kMaxNesting are
// written as empty arrays, so every text written reads back.
void DsWriteValue(CStream* stream, const RValue* value);
// Releases value, then reads one value in place. False when the value is
// damaged (its array cannot fit the bytes left, or nests too deep); the value
// then holds what was read up to the fault and the stream position is
// undefined.
bool DsReadValue(RValue* value, CStream* stream, bool legacy);
