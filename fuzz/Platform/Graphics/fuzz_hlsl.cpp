// Short HLSL texts through the gl back end's translator, both stages: any
// text either translates into GLSL of ours (its version line first, a main of
// ours last) with a constant table inside the register files, or fails with
// a message; nothing crashes or hangs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Graphics/gl/hlsl/HlslTranslate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Short texts only: glslang's time grows with the text, not its reach.
    if (size > 4096) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    for (hlsl::Stage stage : {hlsl::Stage::Vertex, hlsl::Stage::Pixel}) {
        const hlsl::Result r = hlsl::Translate(stage, text, size);
        if (!r.ok) {
            if (r.messages.empty() || !r.glsl.empty()) std::abort();
            continue;
        }
        if (r.glsl.rfind("#version 330\n", 0) != 0 || r.glsl.find("void main()") == std::string::npos) std::abort();
        const uint32_t limit = stage == hlsl::Stage::Vertex ? 256 : 224;
        for (const hlsl::Constant& c : r.constants) {
            if (c.base == hlsl::Base::Sampler) {
                if (c.registerIndex >= 16) std::abort();
            } else if (uint64_t{c.registerIndex} + c.registerCount > limit) {
                std::abort();
            }
        }
    }
    return 0;
}
