/*
 * Reads the byte code chunks of an asset image, checks them, and rewrites the code in place so
 * that its operands hold resolved ids. VM_CodeChunk_Load comes first: it records the code entries
 * and the byte ranges that the fix-ups of VARI and FUNC may touch, and VM_PatchCodeChunk renumbers
 * old opcodes by the same entries. The results stay in g_code, which the accessors read and which
 * points into the image, so the image must outlive it. Debug information comes from an image of
 * its own, kept in g_debug with a separate lifetime.
 */
#include "Files/Code/VM_Load.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Format.h"

namespace {

// A count of names beyond this is refused: the tables it sizes hold one
// pointer per name, and the global object and every instance one value.
constexpr uint32_t kMaxVariableCount = 1u << 20;

// What the load functions share. It owns the tables, but image, the entry bodies and the names are
// pointers into the asset block.
struct ByteCodeState {
    uint8_t* image = nullptr;  // the block the fix-ups write into
    uint32_t imageSize = 0;
    std::vector<VMCodeEntry> entries;
    std::vector<std::vector<uint64_t>> boundaries;  // by entry; empty until first asked for
    // Distinct bodies [start, end) sorted by start, and their words in all.
    std::vector<std::pair<uint32_t, uint32_t>> bodies;
    uint64_t bodyWords = 0;
    VMVariableCounts counts;
    // A copy of the block's description, not of its text, so the block must stay in memory while
    // strings are looked up.
    AssetBlock strings{};
    uint32_t stringsStart = 0;
    uint32_t stringCount = 0;
};
ByteCodeState g_code;

// All zero when no debug information is loaded. The offsets count from the start of image, which
// is not copied.
struct DebugState {
    const uint8_t* image = nullptr;
    uint32_t size = 0;
    uint32_t table = 0;  // the first DBGI record
    uint32_t count = 0;
};
DebugState g_debug;

// A damaged chunk: the reason with its chunk and entry, on the debug console
// and standard error; false for the caller to return.
template <typename... Args>
bool Damaged(const char* format, Args... args) {
    Console_DebugAndStderr(format, args...);
    return false;
}

// The text at a name offset: null for 0 (no name); false for one that is no
// string of the block.
bool NameAt(const AssetBlock& block, uint32_t offset, const char** name) {
    *name = nullptr;
    if (offset == 0) return true;
    *name = block.String(offset);
    return *name != nullptr;
}

// The argument is an offset into the block, not into a body. There is no range check here; callers
// prove the range first.
uint32_t ReadWord(uint32_t at) {
    uint32_t w;
    std::memcpy(&w, g_code.image + at, 4);
    return w;
}
void WriteWord(uint32_t at, uint32_t w) { std::memcpy(g_code.image + at, &w, 4); }

// The operand word after the instruction at position lies inside a body.
bool OperandInBody(int64_t position) {
    // Positions are 64-bit because a damaged distance can lead below 0 or beyond 32 bits.
    if (position < 0 || position % 4 != 0) return false;
    const int64_t operand = position + 4;
    // Finds the first body that starts after the operand; the one before it is the candidate. With
    // bodies [100,120) and [200,240), position 112 has its operand at 116 and passes, while
    // position 116 has it at 120 and fails.
    auto it = std::upper_bound(g_code.bodies.begin(), g_code.bodies.end(), operand,
                               [](int64_t at, const std::pair<uint32_t, uint32_t>& b) { return at < b.first; });
    if (it == g_code.bodies.begin()) return false;
    --it;
    return operand + 4 <= it->second;
}

// Walks a chain of count references from first: write(old word) gives each
// operand word's new value and the next position is position + distance(old
// word). False (after the message) when a position does not hold.
template <typename Write, typename Distance>
bool WalkChain(const char* tag, uint32_t entry, uint32_t first, uint32_t count, Write write, Distance distance) {
    // A reference needs an operand word of its own, so a larger count is damage. This also bounds
    // the work a bad count can cause.
    if (count > g_code.bodyWords)
        return Damaged("Damaged Chunk %s: entry %u has %u references, more than the %llu words of byte code\n", tag,
                       entry, count, static_cast<unsigned long long>(g_code.bodyWords));
    int64_t position = first;
    // With a count of 0 the first position is not looked at. The distance found in the last
    // operand is not checked either, since no further reference follows it.
    for (uint32_t k = 0; k < count; ++k) {
        if (!OperandInBody(position))
            return Damaged(
                "Damaged Chunk %s: reference %u of entry %u at %lld is not an instruction of the byte code\n", tag, k,
                entry, static_cast<long long>(position));
        const uint32_t at = static_cast<uint32_t>(position) + 4;
        // The unpatched operand holds the distance to the next reference, so it must be read
        // before the id overwrites it. Distances run from instruction to instruction: position 100
        // with distance 16 leads to 116. For the same reason a chain can be walked just once, and
        // a failure midway leaves the earlier operands rewritten.
        const uint32_t old = ReadWord(at);
        WriteWord(at, write(old));
        position += distance(old);
    }
    return true;
}

// The chain distance in the low bits of an operand word, as a signed number.
int64_t SignedLow(uint32_t word, int bits) {
    // Sign extension by flipping the sign bit and subtracting it. With 28 bits, 0x0FFFFFFC becomes
    // 0x07FFFFFC, and less 0x08000000 that is -4. Bits above the field are ignored.
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int64_t>((word & mask) ^ sign) - static_cast<int64_t>(sign);
}

// Reports the name as a fatal load error and returns false, so that callers can pass the result on
// directly.
bool UnresolvedName(const char* kind, const char* name) {
    Runner_ReportFatal("Error on load\nUnable to find %s %s\n", kind, name ? name : "");
    return false;
}

// The variable id that a VARI entry's chain gets: the fix-up keeps the top
// four bits of each operand word.
bool PatchVariableChain(const char* name, int32_t id, uint32_t entry, uint32_t first, uint32_t count, int bits) {
    // Refused before the walk, so an unknown name leaves its chain untouched. As an example of the
    // rewriting below, operand 0x80000010 with id 100003 (0x186A3) becomes 0x800186A3, and its old
    // low bits lead 16 bytes on.
    if (id < 0) return UnresolvedName("variable", name);
    return WalkChain(
        "VARI", entry, first, count,
        [id](uint32_t old) { return (old & VR_FLAG_MASK) | (static_cast<uint32_t>(id) & VR_ID_MASK); },
        [bits](uint32_t old) { return SignedLow(old, bits); });
}

// Unlike a variable operand, a function operand has no flag bits: the whole word is the signed
// distance before the fix-up and the whole word is the id after it.
bool PatchFunctionChain(const char* tag, const char* name, uint32_t entry, uint32_t first, uint32_t count) {
    int32_t id = -1;
    if (!Code_Function_Find(name, &id) || id < 0) return UnresolvedName("function", name);
    return WalkChain(
        tag, entry, first, count, [id](uint32_t) { return static_cast<uint32_t>(id); },
        [](uint32_t old) { return static_cast<int64_t>(static_cast<int32_t>(old)); });
}

// {name, references, first} records of 12 bytes filling the chunk from at.
template <typename Patch>
bool EachOldRecord(const AssetChunk& chunk, const char* tag, uint32_t at, uint32_t end, Patch patch) {
    // With whole records between at and end, the three reads in the loop stay inside the chunk as
    // long as the caller's end does, so their results are not tested.
    if ((end - at) % 12 != 0)
        return Damaged("Damaged Chunk %s: %u bytes are no whole number of 12-byte entries\n", tag, end - at);
    for (uint32_t i = 0; at < end; ++i, at += 12) {
        uint32_t nameAt = 0, count = 0, first = 0;
        chunk.U32(at, &nameAt);
        chunk.U32(at + 4, &count);
        chunk.U32(at + 8, &first);
        const char* name;
        if (!NameAt(*chunk.block, nameAt, &name) || name == nullptr)
            return Damaged("Damaged Chunk %s: entry %u names no string (%u)\n", tag, i, nameAt);
        // The callback has already reported its failure, so no second message is added.
        if (!patch(i, name, count, first)) return false;
    }
    return true;
}

// Keeps the image the fix-ups write into.
void Attach(const AssetChunk& chunk) {
    // The block is read-only by type, but the fix-ups write through this pointer, so the memory
    // behind it must be writable. The entry bodies point into the same memory and therefore show
    // the patched code.
    g_code.image = const_cast<uint8_t*>(chunk.block->base);
    g_code.imageSize = chunk.block->size;
}

}  // namespace

// Drops all that was learned from the asset chunks but leaves the debug information, which
// VM_DebugInfo_Forget ends. Pointers obtained from VM_GetCodeEntry and VM_CodeBoundaries are
// invalid afterwards.
void VM_Load_Reset() {
    const DebugState debug = g_debug;
    g_code = ByteCodeState{};
    g_debug = debug;
}

bool VM_CodeChunk_Load(const AssetChunk& chunk, uint8_t version) {
    // The old state goes first and the new entries are stored at the very end, so a failed load
    // leaves no entries and no bodies.
    g_code.entries.clear();
    g_code.boundaries.clear();
    g_code.bodies.clear();
    g_code.bodyWords = 0;
    Attach(chunk);
    const AssetBlock& b = *chunk.block;
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return Damaged("Damaged Chunk CODE: its entry table runs past the chunk\n");
    const bool current = version >= VM_FORMAT_CURRENT;
    std::vector<VMCodeEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameAt = 0, length = 0;
        chunk.U32(4 + 4 * i, &at);
        VMCodeEntry& e = entries[i];
        // An entry record has 20 bytes in the current format and 8 in the old one, where the byte
        // code follows the record directly.
        if (!b.Has(at, current ? 20 : 8) || at == 0)
            return Damaged("Damaged Chunk CODE: entry %u at %u lies outside the block\n", i, at);
        b.U32(at, &nameAt);
        b.U32(at + 4, &length);
        if (!NameAt(b, nameAt, &e.name))
            return Damaged("Damaged Chunk CODE: entry %u names no string (%u)\n", i, nameAt);
        int64_t body = int64_t{at} + 8;
        if (current) {
            int32_t relative = 0;
            b.U16(at + 8, &e.localCount);
            b.U16(at + 10, &e.secondCount);
            b.S32(at + 12, &relative);
            b.U32(at + 16, &e.startOffset);
            // The distance counts from its own field at byte 12 of the record and may be negative:
            // a record at 1000 with -212 has its body at 800. The sum is 64-bit so that the range
            // check below sees it unwrapped.
            body = int64_t{at} + 12 + relative;
        }
        if (body < 0 || body > b.size || !b.Has(static_cast<uint32_t>(body), length))
            return Damaged("Damaged Chunk CODE: the byte code of entry %u (%lld, %u bytes) lies outside the block\n", i,
                           static_cast<long long>(body), length);
        // A start of 0 is accepted even for an empty body; any other start must be a word inside
        // it.
        if (e.startOffset % 4 != 0 || (e.startOffset != 0 && e.startOffset >= length))
            return Damaged("Damaged Chunk CODE: entry %u starts at %u, outside its %u bytes or not on a word\n", i,
                           e.startOffset, length);
        e.bodyOffset = static_cast<uint32_t>(body);
        e.body = b.base + e.bodyOffset;
        e.length = length;
    }
    // The chains of VARI and FUNC may run through any body; one shared by
    // several entries counts once.
    for (const VMCodeEntry& e : entries) {
        // A body shorter than one word can hold no reference.
        if (e.length >= 4) g_code.bodies.emplace_back(e.bodyOffset, e.bodyOffset + e.length);
    }
    // OperandInBody searches by start, and unique drops just neighbours, so both need this order.
    std::sort(g_code.bodies.begin(), g_code.bodies.end());
    g_code.bodies.erase(std::unique(g_code.bodies.begin(), g_code.bodies.end()), g_code.bodies.end());
    // Counts overlapping bodies once by remembering how far the words are already counted:
    // [100,140) and [120,160) give 10 + 5 = 15 words, not 20.
    uint32_t covered = 0;
    for (const auto& [start, end] : g_code.bodies) {
        const uint32_t from = std::max(start, covered);
        if (end > from) g_code.bodyWords += (end - from) / 4;
        covered = std::max(covered, end);
    }
    g_code.entries = std::move(entries);
    // One empty list per entry, so that both vectors share an index; VM_CodeBoundaries fills a
    // list when it is first asked for.
    g_code.boundaries.assign(g_code.entries.size(), {});
    return true;
}

// Makes a bitmap with one bit per code word, set where an instruction starts, so operand words
// stay 0. The byte offset at belongs to word at / 4, so offset 260 is word 65: element 1, bit 1. A
// 12-byte body of an 8-byte push and a ret gets bits 0, 2 and 3, the last being the end.
void VM_FindBoundaries(const uint8_t* code, uint32_t length, std::vector<uint64_t>* out) {
    const uint32_t words = length / 4;
    // The extra element leaves room for the end bit when the word count is a multiple of 64.
    out->assign(words / 64 + 1, 0);
    uint32_t at = 0;
    // An operand cut short carries at past length, which ends the loop like a regular end does.
    while (at + 4 <= length) {
        (*out)[at / 256] |= uint64_t{1} << ((at / 4) & 63);
        uint32_t w = 0;
        std::memcpy(&w, code + at, 4);
        at += VM_InstructionSize(w);
    }
    // The end of the code, where a branch may go to end the run.
    (*out)[words / 64] |= uint64_t{1} << (words & 63);
}

const uint64_t* VM_CodeBoundaries(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= g_code.entries.size()) return nullptr;
    std::vector<uint64_t>& bits = g_code.boundaries[static_cast<size_t>(index)];
    // Empty means not built yet, since a built bitmap has at least one element. A cached one stays
    // right after VM_PatchCodeChunk, which changes neither the operand flag nor the operand type
    // and so moves no instruction.
    if (bits.empty()) {
        const VMCodeEntry& e = g_code.entries[static_cast<size_t>(index)];
        VM_FindBoundaries(e.body, e.length, &bits);
    }
    return bits.data();
}

void VM_NoteStringTable(const AssetChunk& chunk) {
    g_code.strings = *chunk.block;
    g_code.stringsStart = chunk.start;
    g_code.stringCount = 0;
    uint32_t count = 0;
    // If the offset table does not fit, the count stays 0 and VM_StringText returns null for any
    // index.
    if (chunk.OffsetList(&count)) g_code.stringCount = count;
}

const char* VM_StringText(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= g_code.stringCount) return nullptr;
    uint32_t entry = 0;
    // The offset table follows a 4-byte count, so index 2 is read 12 bytes into the chunk.
    if (!g_code.strings.U32(g_code.stringsStart + 4 + 4 * static_cast<uint32_t>(index), &entry) || entry == 0)
        return nullptr;
    // The text begins 4 bytes into the entry.
    return g_code.strings.String(entry + 4);
}

bool VARI_Load(const AssetChunk& chunk, uint8_t version) {
    // Cleared before the checks, so counts of an earlier load do not survive a failure.
    g_code.counts = VMVariableCounts{};
    if (version < VM_FORMAT_CURRENT) return VARI_LoadOld(chunk);
    Attach(chunk);
    uint32_t globals = 0, instances = 0, locals = 0;
    if (!chunk.U32(0, &globals) || !chunk.U32(4, &instances) || !chunk.U32(8, &locals))
        return Damaged("Damaged Chunk VARI: its header is cut short (%u bytes)\n", chunk.length);
    if (instances == 0) instances = 2;
    // Checked while still unsigned; past this point the counts fit an int32_t and can size the
    // tables.
    if (globals > kMaxVariableCount || instances > kMaxVariableCount || locals > kMaxVariableCount)
        return Damaged("Damaged Chunk VARI: its counts %u, %u, %u exceed %u\n", globals, instances, locals,
                       kMaxVariableCount);
    // The three header reads succeeded, so length is at least 12 and the subtraction cannot wrap.
    if ((chunk.length - 12) % 20 != 0)
        return Damaged("Damaged Chunk VARI: %u bytes after its header are no whole number of 20-byte entries\n",
                       chunk.length - 12);
    g_code.counts = {true, static_cast<int32_t>(globals), static_cast<int32_t>(instances),
                     static_cast<int32_t>(locals)};
    Code_Variable_InitTables(static_cast<int32_t>(globals), static_cast<int32_t>(instances));
    g_pDebugConsole->Output("got %d global variables\n", static_cast<int>(globals));
    g_pDebugConsole->Output("got %d instance variables\n", static_cast<int>(instances));
    g_pDebugConsole->Output("got %d local variables\n", static_cast<int>(locals));
    for (uint32_t i = 0, at = 12; at < chunk.length; ++i, at += 20) {
        uint32_t nameAt = 0, count = 0, first = 0;
        int32_t scope = 0, index = 0;
        chunk.U32(at, &nameAt);
        chunk.S32(at + 4, &scope);
        chunk.S32(at + 8, &index);
        chunk.U32(at + 12, &count);
        chunk.U32(at + 16, &first);
        const char* name;
        if (!NameAt(*chunk.block, nameAt, &name))
            return Damaged("Damaged Chunk VARI: entry %u names no string (%u)\n", i, nameAt);
        // Ids wrap as the 32-bit sum does: one that comes out negative is
        // refused below like an unknown name.
        int32_t id = -1;
        // A built-in is marked in the index field and takes the id that its name yields. Without a
        // name the id stays -1 and PatchVariableChain refuses it.
        if (index == VARSCOPE_BUILTIN) {
            if (name != nullptr) id = Code_Variable_Define(name, VARSCOPE_BUILTIN, index);
        } else {
            // Other ids follow from the file's index alone, so index 3 becomes 100003 whatever the
            // definition below returns.
            id = static_cast<int32_t>(uint32_t{VARIABLE_USER_BASE} + static_cast<uint32_t>(index));
            Code_Variable_Define(name != nullptr ? name : "", scope, index);
        }
        // The top four bits of the operand are flags in this format, which leaves 28 for the
        // distance.
        if (!PatchVariableChain(name, id, i, first, count, 28)) return false;
    }
    return true;
}

bool VARI_LoadOld(const AssetChunk& chunk) {
    Attach(chunk);
    // The old format's ids index one list, which the global object and the
    // instances are sized by when no compiled code gives their counts.
    int32_t names = 0;
    const bool ok = EachOldRecord(chunk, "VARI", 0, chunk.length,
                                  [&names](uint32_t i, const char* name, uint32_t count, uint32_t first) {
                                      // Old entries carry no id, so the name decides. Only ids
                                      // from VARIABLE_USER_BASE up count towards the size: 100000
                                      // and 100004 give 5, the highest index plus one.
                                      const int32_t id = Code_Variable_Lookup(name);
                                      if (id >= VARIABLE_USER_BASE)
                                          names = std::max(names, id - VARIABLE_USER_BASE + 1);
                                      return PatchVariableChain(name, id, i, first, count, 29);
                                  });
    if (!ok) return false;
    g_code.counts = {true, names, names, 0};
    return true;
}

// Renumbers old opcodes in place, using the entries from VM_CodeChunk_Load. It must run once per
// image: a second pass would take the new numbers for old ones and map them again.
bool VM_PatchCodeChunk(const AssetChunk& chunk) {
    if (chunk.byteCodeVersion >= VM_FORMAT_CURRENT) return true;
    Attach(chunk);
    std::vector<uint32_t> done;
    for (size_t i = 0; i < g_code.entries.size(); ++i) {
        const VMCodeEntry& e = g_code.entries[i];
        // An entry met twice (a damaged table) must not be renumbered twice.
        if (std::find(done.begin(), done.end(), e.bodyOffset) != done.end()) continue;
        done.push_back(e.bodyOffset);
        for (uint32_t at = 0; at < e.length;) {
            if (e.length - at < 4) return Damaged("Damaged Chunk CODE: entry %zu ends inside the word at %u\n", i, at);
            const uint32_t w = ReadWord(e.bodyOffset + at);
            const uint32_t old = w >> 24;
            const uint32_t slot = VM_OLD_OPCODE_REMAP[old & VM_SLOT_MASK];
            // The three flag bits and the type fields stay and just the slot changes: old byte
            // 0x41 becomes 0x45, pop with an operand.
            uint32_t patched = (slot << 24) | (w & 0xE0FFFFFF);
            // The old format had one opcode per comparison, the current one keeps the kind in bits
            // 8-15: 0x13520000 becomes 0x15520300, set with kind 3 (equal).
            if (slot == VM_SET) patched = (patched & 0xFFFF00FF) | (((old - 16) & 0xFF) << 8);
            WriteWord(e.bodyOffset + at, patched);
            const uint32_t size = 4 + ((old & VM_OPF_OPERAND) != 0 ? VM_OperandSize(VM_Type1(w)) : 0);
            if (size > e.length - at)
                return Damaged("Damaged Chunk CODE: the operand at %u of entry %zu runs past its byte code\n", at + 4,
                               i);
            // Steps over the operand too, since its bytes must not be renumbered as if they were
            // an opcode.
            at += size;
        }
    }
    return true;
}

bool FUNC_Load(const AssetChunk& chunk) {
    if (chunk.byteCodeVersion < VM_FORMAT_CURRENT) return FUNC_LoadOld(chunk);
    Attach(chunk);
    uint32_t count = 0;
    // The 8 bytes are the function count and the script count. The 64-bit product keeps a huge
    // count from wrapping past the check, so the 32-bit sum below is exact.
    if (!chunk.U32(0, &count) || uint64_t{count} * 12 + 8 > chunk.length)
        return Damaged("Damaged Chunk FUNC: %u function entries and the script count do not fit its %u bytes\n", count,
                       chunk.length);
    const uint32_t lists = 4 + count * 12;
    if (!EachOldRecord(chunk, "FUNC", 4, lists, [](uint32_t i, const char* name, uint32_t n, uint32_t first) {
            return PatchFunctionChain("FUNC", name, i, first, n);
        }))
        return false;
    // The scripts' local names: {u32 count, per script {u32 n, u32 name
    // offset, n x {u32 not read, u32 local name offset}}}.
    uint32_t scripts = 0;
    chunk.U32(lists, &scripts);
    std::vector<CodeLocalsRecord> records;
    std::vector<std::vector<const char*>> names;
    // A script's list takes at least 8 bytes, so the chunk's size caps the reservation when the
    // script count is damaged.
    records.reserve(std::min<uint32_t>(scripts, chunk.length / 8));
    names.reserve(records.capacity());
    uint32_t at = lists + 4;
    for (uint32_t s = 0; s < scripts; ++s) {
        uint32_t n = 0, scriptAt = 0;
        // The two reads come first because they prove that at + 8 lies within the chunk, without
        // which the subtraction could wrap.
        if (!chunk.U32(at, &n) || !chunk.U32(at + 4, &scriptAt) || uint64_t{n} * 8 > chunk.length - at - 8)
            return Damaged("Damaged Chunk FUNC: the local-name list of script %u runs past the chunk\n", s);
        const char* script;
        if (!NameAt(*chunk.block, scriptAt, &script) || script == nullptr)
            return Damaged("Damaged Chunk FUNC: the local-name list %u names no script (%u)\n", s, scriptAt);
        std::vector<const char*>& list = names.emplace_back();
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t localAt = 0;
            chunk.U32(at + 8 + 8 * k + 4, &localAt);
            const char* local;
            if (!NameAt(*chunk.block, localAt, &local))
                return Damaged("Damaged Chunk FUNC: local %u of script %s names no string (%u)\n", k, script, localAt);
            // A nameless local still takes a place, so positions in the list match those in the
            // file.
            list.push_back(local != nullptr ? local : "");
        }
        records.push_back({script, static_cast<int32_t>(n), nullptr});
        at += 8 + 8 * n;
    }
    // The records borrow arrays owned by names, which end with this function; the texts themselves
    // lie in the block.
    for (size_t s = 0; s < records.size(); ++s) records[s].names = names[s].data();
    Code_Variable_LoadLocals(records.data(), static_cast<int32_t>(records.size()));
    return true;
}

// The old chunk is nothing but function records: no leading count and no local names, so its
// length alone gives their number.
bool FUNC_LoadOld(const AssetChunk& chunk) {
    Attach(chunk);
    return EachOldRecord(chunk, "FUNC", 0, chunk.length, [](uint32_t i, const char* name, uint32_t n, uint32_t first) {
        return PatchFunctionChain("FUNC", name, i, first, n);
    });
}

int32_t VM_CodeCount() { return static_cast<int32_t>(g_code.entries.size()); }

// The pointer refers to the entry table and holds until the next VM_CodeChunk_Load or
// VM_Load_Reset.
const VMCodeEntry* VM_GetCodeEntry(int32_t index) {
    if (index < 0 || index >= VM_CodeCount()) return nullptr;
    return &g_code.entries[static_cast<size_t>(index)];
}

const VMVariableCounts& VM_VariableCounts() { return g_code.counts; }

// ---------------------------------------------------------- debug information

namespace {

// A NUL before the image ends.
bool TextHolds(const uint8_t* image, uint32_t size, uint32_t at) {
    // The range test comes first, so the length given to memchr is above 0 and cannot wrap.
    return at < size && std::memchr(image + at, 0, size - at) != nullptr;
}

}  // namespace

bool VM_DebugInfo_Load(const uint8_t* image, uint32_t size, uint32_t chunkStart, uint32_t chunkLength) {
    // Forgets the previous image first, so a failed load leaves no debug information at all.
    g_debug = DebugState{};
    const AssetBlock b{image, size};
    const AssetChunk chunk{&b, chunkStart, chunkLength, 0};
    uint32_t count = 0;
    if (!chunk.U32(0, &count) || uint64_t{count} * 8 + 4 > chunkLength)
        return Damaged("Damaged debug information: DBGI holds %u records in %u bytes\n", count, chunkLength);
    // A record is two offsets from the start of the image, line table and source text, with 0 for
    // none. Both are checked here because VM_DebugInfo_Get follows them without further tests.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t lines = 0, source = 0, words = 0;
        chunk.U32(4 + 8 * i, &lines);
        chunk.U32(8 + 8 * i, &source);
        // Tables lie on words, so the interpreter reads their entries in place.
        if (lines != 0 &&
            (lines % 4 != 0 || !b.U32(lines, &words) || words % 2 != 0 || !b.Has(lines + 4, uint64_t{words} * 4)))
            return Damaged("Damaged debug information: the line table of code %u (%u) lies outside the image\n", i,
                           lines);
        if (source != 0 && !TextHolds(image, size, source))
            return Damaged("Damaged debug information: the source text of code %u (%u) is not inside the image\n", i,
                           source);
    }
    // The 4 bytes skipped are the record count, so table points at record 0.
    g_debug = DebugState{image, size, chunkStart + 4, count};
    return true;
}

void VM_DebugInfo_Forget() { g_debug = DebugState{}; }

bool VM_DebugInfo_Get(int32_t index, const uint8_t** lineTable, uint32_t* lineTableBytes, const char** source) {
    *lineTable = nullptr;
    *lineTableBytes = 0;
    *source = nullptr;
    if (g_debug.image == nullptr || index < 0 || static_cast<uint32_t>(index) >= g_debug.count) return false;
    uint32_t lines = 0, text = 0;
    // Record 3 lies 24 bytes into the table, its source offset 4 bytes further.
    std::memcpy(&lines, g_debug.image + g_debug.table + 8 * static_cast<uint32_t>(index), 4);
    std::memcpy(&text, g_debug.image + g_debug.table + 8 * static_cast<uint32_t>(index) + 4, 4);
    if (lines != 0) {
        uint32_t words = 0;
        // The table starts with its length in words, not bytes: 6 words are 24 bytes after the
        // count.
        std::memcpy(&words, g_debug.image + lines, 4);
        *lineTable = g_debug.image + lines + 4;
        *lineTableBytes = words * 4;
    }
    if (text != 0) *source = reinterpret_cast<const char*>(g_debug.image + text);
    // True with either part present, so a caller must still test the line table and the source for
    // null separately.
    return lines != 0 || text != 0;
}
