// CODE, VARI and FUNC: byte code assembled from text (ByteCodeAssembler.h), in the layout of the header's
// byte-code version, and the debug image (".zzdebug") with each code's source text and line table.
//
// CODE {u32 count, count u32 entry offsets}. Format 15 and later: the bodies, then the 20-byte entries {name,
// length, u16 local slots, u16 second count, s32 offset of the body from the entry's +12, u32 start offset};
// entries that run inside another one's body share it. Format 14 and older: entries {name, length, body}.
// VARI, format 15: {u32 global count, u32 instance count, u32 local count}, then 20-byte entries {name, scope
// kind, index (-6 built-in), reference count, first reference}; format 14: 12-byte entries {name, count, first}.
// FUNC, format 15: {u32 count, 12-byte entries}, {u32 script count, per script {u32 n, name, n x {u32 local
// index, local name}}}; format 14: the 12-byte entries alone. Every reference's operand word holds the distance
// in bytes to the next reference of its chain (VARI: the low 28 bits, 29 in format 14, under the operand's
// flags; FUNC: the whole word); the last holds 0.
// Debug image: "FORM" with one "DBGI" chunk {u32 count, per code index {u32 line-table offset, u32 source
// offset}} (offsets from the image start, 0 for none), then the line tables {u32 word count, pairs of s32
// {code offset, source position}} and the NUL-terminated source texts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BlockImage.h"

namespace assetwriter {

// One CODE entry; its position among AddCode's is its code index.
struct CodeEntry {
    std::string name{};
    std::string text{};                    // the assembler text; empty with body set
    std::vector<std::string> locals{};     // its local names (more are added as `local.` references meet them)
    std::optional<uint16_t> localSlots{};  // unset: the number of locals
    uint16_t secondCount = 0;
    // Format 15: runs inside the body of the entry of this name, from label start (empty: from 0).
    std::string body{};
    std::string start{};
    // Debug information: the source text (unset: none) and a "#line" directive put before it ("f 10" writes
    // "#line f 10\n"); .line N in the text counts the lines of the source after the directive.
    std::optional<std::string> source{};
    std::string lineDirective{};
};

struct ByteCodeSettings {
    // Names given fixed indices first (more are appended in order of first use).
    std::vector<std::string> globals{};
    std::vector<std::string> instances{};
    // VARI's header counts; unset: the names' counts and the largest local slot count.
    std::optional<uint32_t> globalCount{}, instanceCount{}, localCount{};
    // Links each chain from its last reference to its first, so the distances run backwards.
    bool reverseChains = false;
};

// What the CODE writer leaves for VARI and FUNC within one build pass.
struct CodeLayout {
    struct Chain {
        std::string name;
        int32_t kind = -1;  // VARI scope kind
        int32_t index = 0;  // VARI variable index
        uint32_t count = 0;
        uint32_t first = 0;
    };
    std::vector<Chain> variables;
    std::vector<Chain> functions;
    struct Locals {
        std::string script;
        std::vector<std::string> names;
    };
    std::vector<Locals> locals;
    uint32_t globalCount = 0, instanceCount = 0, localCount = 0;
    bool hasCode = false;  // some entry was written: format 15 then writes VARI's header
};

void WriteCodeChunk(ChunkContext& ctx, const std::vector<CodeEntry>& entries, const ByteCodeSettings& settings,
                    CodeLayout& layout);
void WriteVariableChunk(ChunkContext& ctx, const CodeLayout& layout);
void WriteFunctionChunk(ChunkContext& ctx, const CodeLayout& layout);

// The debug image of entries (assembled for version).
std::vector<uint8_t> BuildDebugImage(const std::vector<CodeEntry>& entries, uint8_t version);

}  // namespace assetwriter
