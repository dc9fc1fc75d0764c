// Feeds arbitrary texts to every ds text reader: the input as it is to the
// stack, queue, list, priority queue and grid readers (current and legacy
// layout) and to the map reader; and, so the value parser is reached without
// guessing a header, the input's bytes after the first as hex behind the
// header of the kind that the first byte picks. Whatever a reader accepts
// must write a text that reads back and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Files/Support/Support_DS_Text.h"
#include "Platform/MemoryManager.h"

namespace {

void Quiet(const char*) {}
void QuietReport(const char*, bool) {}

std::string Take(char* text) {
    std::string s = text != nullptr ? text : "";
    MEM_FREE(text);
    return s;
}

// A text a reader accepted: its rewrite reads back into a fresh container
// and writes the same bytes.
template <typename C, typename... Make>
void CheckStable(const C& read, Make... make) {
    const std::string first = Take(read.WriteText());
    C again(make...);
    if (!again.ReadText(first.c_str(), false)) std::abort();
    if (Take(again.WriteText()) != first) std::abort();
}

template <typename C, typename... Make>
void Feed(const char* text, bool legacy, Make... make) {
    C c(make...);
    if (c.ReadText(text, legacy)) CheckStable(c, make...);
}

void FeedAll(const char* text) {
    for (bool legacy : {false, true}) {
        Feed<CDS_Stack>(text, legacy);
        Feed<CDS_Queue>(text, legacy);
        Feed<CDS_List>(text, legacy);
        Feed<CDS_Priority>(text, legacy);
        Feed<CDS_Grid>(text, legacy, 1, 1);
    }
    CDS_Map map(64);
    map.ReadText(text);
    const std::string first = Take(map.WriteText());
    CDS_Map again(64);
    again.ReadText(first.c_str());
    if (Take(again.WriteText()) != first) std::abort();
}

std::string HexOf(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ds_SetErrorReport(Quiet);
    Ds_SetErrorConsole(Quiet);
    Error_SetReportSink(QuietReport);
    // Marks read from a text must never reach a container through the tables.
    DsNested_SetTables(DsTables_Nested());

    const std::string text(reinterpret_cast<const char*>(data), size);
    FeedAll(text.c_str());

    if (size > 0) {
        static const int32_t kHeaders[] = {DS_TEXT_STACK, DS_TEXT_QUEUE, DS_TEXT_LIST, DS_TEXT_PRIORITY, DS_TEXT_GRID};
        const int32_t header = kHeaders[data[0] % 5];
        uint8_t head[4];
        std::memcpy(head, &header, 4);
        const std::string framed = HexOf(head, 4) + HexOf(data + 1, size - 1);
        FeedAll(framed.c_str());
    }
    DsTables_FreeAll();
    return 0;
}
