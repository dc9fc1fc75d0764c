/*
 * Assembles code entries into the image, links their variable and function references into chains
 * threaded through the bodies, and writes the tables that point at those chains. WriteCodeChunk
 * must run first: it fills the CodeLayout from which WriteVariableChunk and WriteFunctionChunk
 * write their records, and it patches operand words already in the image. Version 15 and later put
 * the bodies before the entry records, older versions put each body inside its record.
 * BuildDebugImage stands apart: it assembles the texts again for their line marks and returns an
 * image of its own.
 */
#include "CodeChunk.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "ByteCodeAssembler.h"

namespace assetwriter {
namespace {

// A reference at an absolute position of the image, and how its operand word is linked.
struct Reference {
    uint32_t position;  // of the referring instruction
    uint32_t flags;     // the operand's flag bits (variables)
};

// The vector doubles as the numbering: a known name gives its position, a new one is appended and
// takes the next, so names listed beforehand keep their places. With a and b listed, b gives 1 and
// c gives 2.
int32_t IndexOf(std::vector<std::string>& names, const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int32_t>(it - names.begin());
    names.push_back(name);
    return static_cast<int32_t>(names.size() - 1);
}

// Entries that themselves run in another body are passed over, so a host is assembled from its own
// text and sharing is one level deep. Of several matching entries the first wins.
const CodeEntry* FindEntry(const std::vector<CodeEntry>& entries, const std::string& name) {
    for (const CodeEntry& e : entries)
        if (e.name == name && e.body.empty()) return &e;
    return nullptr;
}

// Writes each chain's distances into its operand words (patched in the image) and returns its first position.
uint32_t LinkChain(BlockImage& img, std::vector<Reference> refs, bool reverse, uint32_t distanceMask) {
    // Reversing the copy turns the distances negative and starts the chain at its last reference.
    // References at 100, 120 and 160 store 20, 40 and 0 and return 100; reversed, those at 160,
    // 120 and 100 store -40, -20 and 0 and the result is 160.
    if (reverse) std::reverse(refs.begin(), refs.end());
    for (size_t i = 0; i < refs.size(); ++i) {
        const int64_t distance = i + 1 < refs.size() ? int64_t{refs[i + 1].position} - int64_t{refs[i].position} : 0;
        // The masked field holds a signed distance: 28 bits take -0x08000000 to 0x07FFFFFF. A
        // full-word mask must skip the test, because distanceMask + 1 would wrap to 0 and the
        // limit of 0 would refuse every distance.
        if (distanceMask != 0xFFFFFFFF) {
            const int64_t limit = int64_t{distanceMask + 1} / 2;
            if (distance < -limit || distance >= limit) throw AssetWriterError("a chain distance does not fit");
        }
        // The operand word follows the 4-byte instruction word, hence + 4. Flags survive only
        // outside the mask, so a distance of -20 with a 28-bit mask becomes 0x0FFFFFEC under the
        // top four bits.
        img.PatchU32(refs[i].position + 4,
                     (refs[i].flags & ~distanceMask) | (static_cast<uint32_t>(distance) & distanceMask));
    }
    return refs.empty() ? 0 : refs.front().position;
}

}  // namespace

void WriteCodeChunk(ChunkContext& ctx, const std::vector<CodeEntry>& entries, const ByteCodeSettings& settings,
                    CodeLayout& layout) {
    layout = CodeLayout{};
    if (entries.empty()) return;
    layout.hasCode = true;
    BlockImage& img = ctx.image;
    const bool current = ctx.bytecodeVersion >= 15;
    const StringIndexFn strings = [&img](std::string_view text) { return img.InternString(text); };

    // Bodies in entry order (inline in format 14); each body's start and what it refers to.
    std::vector<AssembledBody> bodies(entries.size());
    std::vector<uint32_t> bodyAt(entries.size(), 0);
    std::vector<std::vector<std::string>> locals(entries.size());
    OffsetTable table(img, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const CodeEntry& e = entries[i];
        locals[i] = e.locals;
        if (!e.body.empty()) {
            if (!current) throw AssetWriterError("code " + e.name + ": format 14 has no shared bodies");
            if (!e.text.empty()) throw AssetWriterError("code " + e.name + ": a shared body has no text of its own");
            // The empty AssembledBody left here adds no references, so a shared body's operands
            // are linked once, through its host.
            continue;
        }
        try {
            bodies[i] = AssembleBody(e.text, ctx.bytecodeVersion, strings);
        } catch (const AssetWriterError& error) {
            throw AssetWriterError("code " + e.name + ": " + error.what());
        }
        if (!current) {
            table.Set(static_cast<uint32_t>(i), img.Pos());
            img.PutStringRef(e.name);
            img.PutU32(static_cast<uint32_t>(bodies[i].bytes.size()));
        }
        bodyAt[i] = img.Pos();
        img.PutBytes(bodies[i].bytes.data(), bodies[i].bytes.size());
        img.Align4();
    }
    if (current) {
        // A second pass, because a host may come later in the list than the entry that runs in it,
        // and its position, length and labels must be known by now.
        for (size_t i = 0; i < entries.size(); ++i) {
            const CodeEntry& e = entries[i];
            size_t host = i;
            uint32_t start = 0;
            if (!e.body.empty()) {
                const CodeEntry* h = FindEntry(entries, e.body);
                if (h == nullptr) throw AssetWriterError("code " + e.name + ": no code " + e.body + " to run in");
                host = static_cast<size_t>(h - entries.data());
                if (!e.start.empty()) {
                    auto it = bodies[host].labels.find(e.start);
                    if (it == bodies[host].labels.end())
                        throw AssetWriterError("code " + e.name + ": " + e.body + " has no label " + e.start);
                    start = it->second;
                }
            }
            table.Set(static_cast<uint32_t>(i), img.Pos());
            img.PutStringRef(e.name);
            img.PutU32(static_cast<uint32_t>(bodies[host].bytes.size()));
            img.PutU16(e.localSlots.value_or(static_cast<uint16_t>(e.locals.size())));
            img.PutU16(e.secondCount);
            // Measured from this field itself, as img.Pos() is read before the value is written.
            // The body lies earlier, so the offset is negative: a body at 100 and a field at 412
            // give -312.
            img.PutS32(static_cast<int32_t>(int64_t{bodyAt[host]} - int64_t{img.Pos()}));
            img.PutU32(start);
        }
    }

    // The chains, each in the order its references appear.
    std::vector<std::string> globals = settings.globals, instances = settings.instances;
    // The mapped value is the chain's place in both variableRefs and layout.variables, which must
    // grow together. The owner is the code index for locals and -1 otherwise, so a local i used in
    // two codes makes two chains while a global makes one.
    std::map<std::tuple<int32_t, int32_t, std::string>, size_t> variableChains;  // (kind, local owner, name)
    std::vector<std::vector<Reference>> variableRefs;
    std::map<std::string, size_t> functionChains;
    std::vector<std::vector<Reference>> functionRefs;
    for (size_t i = 0; i < entries.size(); ++i) {
        for (const VariableUse& v : bodies[i].variables) {
            int32_t kind = static_cast<int32_t>(v.kind);
            const int32_t owner = !current ? -1 : kind == -7 ? static_cast<int32_t>(i) : -1;
            // Kind 0 matches none of the index cases below, so in format 14 no name is numbered
            // and index stays 0.
            if (!current) kind = 0;  // one old entry per name
            auto [it, added] = variableChains.try_emplace({kind, owner, v.name}, variableRefs.size());
            if (added) {
                variableRefs.emplace_back();
                int32_t index = 0;
                if (kind == -5) index = IndexOf(globals, v.name);
                if (kind == -1) index = IndexOf(instances, v.name);
                // The position in this code's list is also the local index WriteFunctionChunk
                // writes beside the name, so the two chunks agree.
                if (kind == -7) index = IndexOf(locals[i], v.name);
                if (kind == -6) index = -6;
                layout.variables.push_back({v.name, kind, index, 0, 0});
            }
            variableRefs[it->second].push_back({bodyAt[i] + v.offset, v.flags});
        }
        for (const FunctionUse& f : bodies[i].functions) {
            auto [it, added] = functionChains.try_emplace(f.name, functionRefs.size());
            if (added) {
                functionRefs.emplace_back();
                layout.functions.push_back({f.name, 0, 0, 0, 0});
            }
            functionRefs[it->second].push_back({bodyAt[i] + f.offset, 0});
        }
    }
    const uint32_t variableMask = current ? 0x0FFFFFFF : 0x1FFFFFFF;
    for (size_t c = 0; c < variableRefs.size(); ++c) {
        layout.variables[c].count = static_cast<uint32_t>(variableRefs[c].size());
        layout.variables[c].first = LinkChain(img, variableRefs[c], settings.reverseChains, variableMask);
    }
    for (size_t c = 0; c < functionRefs.size(); ++c) {
        layout.functions[c].count = static_cast<uint32_t>(functionRefs[c].size());
        layout.functions[c].first = LinkChain(img, functionRefs[c], settings.reverseChains, 0xFFFFFFFF);
    }
    uint32_t largestLocals = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!locals[i].empty()) layout.locals.push_back({entries[i].name, locals[i]});
        largestLocals =
            std::max<uint32_t>(largestLocals, entries[i].localSlots.value_or(static_cast<uint16_t>(locals[i].size())));
    }
    layout.globalCount = settings.globalCount.value_or(static_cast<uint32_t>(globals.size()));
    layout.instanceCount = settings.instanceCount.value_or(static_cast<uint32_t>(instances.size()));
    layout.localCount = settings.localCount.value_or(largestLocals);
}

void WriteVariableChunk(ChunkContext& ctx, const CodeLayout& layout) {
    BlockImage& img = ctx.image;
    const bool current = ctx.bytecodeVersion >= 15;
    if (current) {
        if (!layout.hasCode) return;
        img.PutU32(layout.globalCount);
        img.PutU32(layout.instanceCount);
        img.PutU32(layout.localCount);
    }
    for (const CodeLayout::Chain& v : layout.variables) {
        img.PutStringRef(v.name);
        if (current) {
            img.PutS32(v.kind);
            img.PutS32(v.index);
        }
        img.PutU32(v.count);
        img.PutU32(v.first);
    }
}

void WriteFunctionChunk(ChunkContext& ctx, const CodeLayout& layout) {
    BlockImage& img = ctx.image;
    const bool current = ctx.bytecodeVersion >= 15;
    // In format 15 local names alone are reason enough to write: the function count is then 0 and
    // the script records follow.
    if (layout.functions.empty() && (!current || layout.locals.empty())) return;
    if (current) img.PutU32(static_cast<uint32_t>(layout.functions.size()));
    for (const CodeLayout::Chain& f : layout.functions) {
        img.PutStringRef(f.name);
        img.PutU32(f.count);
        img.PutU32(f.first);
    }
    if (!current) return;
    img.PutU32(static_cast<uint32_t>(layout.locals.size()));
    for (const CodeLayout::Locals& l : layout.locals) {
        img.PutU32(static_cast<uint32_t>(l.names.size()));
        img.PutStringRef(l.script);
        for (size_t k = 0; k < l.names.size(); ++k) {
            img.PutU32(static_cast<uint32_t>(k));
            img.PutStringRef(l.names[k]);
        }
    }
}

// Offsets and sizes are first written as 0 and patched once known. An offset left at 0 can mean
// none because position 0 holds the FORM tag.
std::vector<uint8_t> BuildDebugImage(const std::vector<CodeEntry>& entries, uint8_t version) {
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto patch = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out.insert(out.end(), {'F', 'O', 'R', 'M'});
    put(0);
    out.insert(out.end(), {'D', 'B', 'G', 'I'});
    put(0);
    const size_t chunkStart = out.size();
    put(static_cast<uint32_t>(entries.size()));
    const size_t records = out.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        put(0);
        put(0);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const CodeEntry& e = entries[i];
        const std::string directive = e.lineDirective.empty() ? "" : "#line " + e.lineDirective + "\n";
        const std::string text = directive + e.source.value_or("");
        // Line N starts after N - 1 line feeds of the source that follows the directive.
        std::vector<uint32_t> lineStarts{static_cast<uint32_t>(directive.size())};
        for (size_t at = directive.size(); at < text.size(); ++at)
            if (text[at] == '\n') lineStarts.push_back(static_cast<uint32_t>(at + 1));
        // No string function is passed, so this assembly numbers its texts on its own and leaves
        // the block's strings alone; only the line marks are kept.
        const std::vector<LineMark> marks =
            e.text.empty() ? std::vector<LineMark>{} : AssembleBody(e.text, version).lines;
        if (!marks.empty()) {
            patch(records + 8 * i, static_cast<uint32_t>(out.size()));
            put(static_cast<uint32_t>(marks.size() * 2));
            for (const LineMark& m : marks) {
                if (m.isLine && (m.value < 1 || static_cast<size_t>(m.value) > lineStarts.size()))
                    throw AssetWriterError("code " + e.name + ": its source has no line " + std::to_string(m.value));
                put(m.offset);
                put(m.isLine ? lineStarts[static_cast<size_t>(m.value) - 1] : static_cast<uint32_t>(m.value));
            }
        }
        if (e.source) {
            patch(records + 8 * i + 4, static_cast<uint32_t>(out.size()));
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
            while (out.size() % 4 != 0) out.push_back(0);
        }
    }
    // Both sizes leave out their own 8-byte header. One entry without debug information makes 28
    // bytes in all: 12 for DBGI, 20 for FORM.
    patch(chunkStart - 4, static_cast<uint32_t>(out.size() - chunkStart));
    patch(4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

}  // namespace assetwriter
