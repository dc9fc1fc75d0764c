// The seeds of the interpreter's fuzz target (fuzz/Files/Code/vm_corpus): bodies written by the asset
// writer's assembler, packed as the target reads its input (a body count, their lengths, the bodies). The
// committed seeds must be what the assembler makes now; run with QUILL_WRITE_SEEDS=1 to rewrite them after a
// change of the assembler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ByteCodeAssembler.h"
#include "support/SourceTree.h"

namespace {

// The bodies' operands stay as the assembler leaves them (no load fix-ups): damaged from the start.
std::vector<uint8_t> Pack(const std::vector<std::string>& bodies) {
    std::vector<uint8_t> out{static_cast<uint8_t>(bodies.size() - 1)};
    std::vector<std::vector<uint8_t>> code;
    for (const std::string& text : bodies) {
        code.push_back(assetwriter::AssembleBody(text).bytes);
        out.push_back(static_cast<uint8_t>(code.back().size()));
        out.push_back(static_cast<uint8_t>(code.back().size() >> 8));
    }
    for (const auto& c : code) out.insert(out.end(), c.begin(), c.end());
    return out;
}

const struct {
    const char* name;
    std::vector<std::string> bodies;
} kSeeds[] = {
    {"arithmetic", {R"(push.d 1.5
push.i.e 3
add.i.d
push.l 1099511627776
push.i.e 2
mul.i.l
conv.l.d
sub.d.d
conv.d.v
push.d 2
div.d.v
push.i.e 7
push.i.e -2
rem.i.i
conv.i.v
mod.v.v
neg.v.v
not.v.v
popz.v
push.i.e 12
push.i.e 3
shl.i.i
push.i.e 5
and.i.i
push.i.e 9
or.i.i
push.i.e 6
xor.i.i
push.i.e 1
shr.i.i 128
conv.i.b
pop.v.b global.g0
exit.i)"}},
    {"strings", {R"(push.s "ab"
push.s "cd"
add.s.s
push.d 3
push.s "x"
mul.s.d
add.s.s
conv.s.v
push.d 0.1
conv.d.s
conv.s.v
add.v.v
dup.v 0
push.s "12abc"
conv.s.i
conv.i.v
set.v.v 3
bt @same
popz.v
same:
ret.v)"}},
    {"loop", {R"(push.d 0
pop.v.d local.i
top:
push.l.v local.i
push.d 10
set.d.v 1
bf @out
push.l.v local.i
push.d 1
add.d.v
pop.v.v local.i
b @top
out:
exit.i)"}},
    {"calls",
     {".word 0xD9020000 100000\npopz.v\npush.d 4\nconv.d.v\npush.i.e 1\nconv.i.v\n.word 0xD9020002 499999\n"
      "pop.v.v self.hp\ncall.i abs 0\npopz.v\nexit.i",
      "push.d 2.5\nret.d", "push.b.v builtin.argument0\nret.v"}},
    {"recursion", {".word 0xD9020000 100000\nexit.i", "push.d 1\nconv.d.v\n.word 0xD9020001 100000\nret.v"}},
    {"with", {R"(push.i.e -3
pushenv @end1
body1:
push.d 1
pop.v.d self.hp
end1:
popenv @body1
push.i.e 0
pushenv @end2
body2:
push.i.e -1
pushenv @end3
body3:
exit.i
end3:
popenv @body3
end2:
popenv @body2
exit.i)"}},
    {"stack", {R"(push.g.v global.g0
push.g.v global.g1
popv.e.v 4
dup.v 0x0111
push.i.e 1
push.i.e 2
dup.i 1
popz.i
popz.i
dup.i 0x8001
popz.i
popz.i
popz.i
pushv.v -14
popz.v
exit.i)"}},
};

TEST(VMFuzzSeeds, CorpusIsTheAssemblersCurrentOutput) {
    for (const auto& seed : kSeeds) {
        SCOPED_TRACE(seed.name);
        const std::vector<uint8_t> bytes = Pack(seed.bodies);
        const std::string path = support::SourceDir() + "/fuzz/Files/Code/vm_corpus/" + seed.name;
        if (std::getenv("QUILL_WRITE_SEEDS") != nullptr)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, bytes) << "rerun with QUILL_WRITE_SEEDS=1 to regenerate " << path;
    }
}

}  // namespace
