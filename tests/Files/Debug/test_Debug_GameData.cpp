// The game-structure reply of booted worlds, parsed whole by the Python
// client's reader (its own layouts, sections in their fixed order, nothing
// left over): a game without code, an object without events, a room
// without creation code, and a byte-code game whose handles name its bodies.
#include "DebuggerWorld.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_Load.h"
#include "support/RunProgram.h"

namespace {

using namespace debugtest;
using assetwriter::AssetWriter;

// The reply's summary as the Python reader sees it (one "key=value" a line),
// or its complaint.
constexpr char kSummary[] = R"(
import sys
sys.path.insert(0, sys.argv[1])
import debugclient, struct
data = open(sys.argv[2], 'rb').read()
magic, length, command = struct.unpack_from('<III', data)
assert magic == 0xBE11C0DE and command == 2 and length == len(data), (magic, length, command, len(data))
info = debugclient.parse_structure(data[12:])
print('code=%d' % len(info['code']))
print('code_names=%s' % ','.join(n for _, n, _ in info['code']))
print('code_bytes=%s' % ','.join(str(len(b)) for _, _, b in info['code']))
print('objects=%s' % ','.join('%s:%d:%s' % (o['name'], o['flags'], ''.join(str(len(g)) for g in o['events'])) for o in info['objects']))
print('events=%s' % ','.join('%d/%d/%x/%s' % e for o in info['objects'] for g in o['events'] for e in g))
print('scripts=%s' % ','.join('%d/%s/%s' % (i, 'none' if h is None else '%x' % h, n) for i, h, n in info['scripts']))
print('rooms=%s' % ','.join('%s/%x/%s/%d' % (n, c, 'none' if h is None else '%x' % h, len(i)) for n, c, h, i in info['rooms']))
print('timelines=%d' % len(info['timelines']))
print('instances=%s' % ','.join('%d:%s' % v for v in info['instances']))
print('functions=%d' % len(info['functions']))
print('strings=%s' % ','.join(info['strings']))
)";

// Saves the reply under dir, runs the Python reader on it and keys each printed line by the text
// before its first '='. A line without '=' is dropped; when no line has one, the whole output is
// stored under "error", so the map is never empty.
std::map<std::string, std::string> Summary(const std::string& dir) {
    Buffer_Standard reply(0, buffer_grow, 1);
    Debug_WriteGameStructure(&reply);
    {
        // The inner block closes this stream before Python starts; otherwise the reply's last
        // bytes could still sit in its buffer.
        std::ofstream out(dir + "/structure.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(reply.GetData()), reply.seekPos);
        std::ofstream(dir + "/summary.py") << kSummary;
    }
    const std::string text = CaptureOutput(support::Python() + " " + dir + "/summary.py " + support::SourceDir() +
                                           "/tests/Files/Debug " + dir + "/structure.bin 2>&1");
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (fields.empty()) fields["error"] = text;
    return fields;
}

class GameStructure : public DebuggerWorld {};

TEST_F(GameStructure, AGameWithoutCodeSendsEverySection) {
    AssetWriter w;
    w.header().projectName = "NoCode";
    w.AddObject({.name = "obj_plain", .visible = false, .solid = true, .persistent = true});
    w.AddRoom({.name = "rm_bare", .instances = {{.x = 1, .y = 2, .object = 0}}});
    ASSERT_TRUE(Start(w)) << miniworld::g_Log;
    const auto s = Summary(dir_);
    // at("error") throws when the key is absent, but gtest evaluates the streamed message only if
    // the check fails.
    EXPECT_EQ(s.count("error"), 0u) << s.at("error");
    EXPECT_EQ(s.at("code"), "0");
    // Solid and persistent without visible give flags 5; the default object in the next test gives
    // 2. Each digit after that is the length of one event list, all empty here.
    EXPECT_EQ(s.at("objects"), "obj_plain:5:00000000000");
    // With no creation code the index reads as 32 bits of ones and the handle as none. The last
    // field stays 0 although the room places an instance.
    EXPECT_EQ(s.at("rooms"), "rm_bare/ffffffff/none/0");
    EXPECT_EQ(s.at("timelines"), "0");
    EXPECT_NE(s.at("functions"), "0");
}

TEST_F(GameStructure, AByteCodeGameNamesItsBodiesByHandle) {
    AssetWriter w;
    w.header().projectName = "WithCode";
    w.byteCode().instances = {"hp"};
    w.AddScript({.name = "scr_one", .codeIndex = 0});
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 1}, {.type = 3, .codeIndex = 2}}});
    w.AddRoom({.name = "rm", .creationCode = 3, .instances = {{.x = 5, .y = 6, .object = 0}}});
    // Bodies are numbered in the order they are added, and the codeIndex and creationCode values
    // above rely on it: 0 is the script, 1 and 2 the object's events, 3 the room.
    w.AddCode({.name = "scr_one", .text = "push.d 1\nret.d"});
    w.AddCode({.name = "obj_a_Create", .text = "push.d 1\npop.v.d self.hp\nexit.i", .source = "hp = 1\n"});
    w.AddCode({.name = "obj_a_Step", .text = "exit.i"});
    w.AddCode({.name = "rm_Create", .text = "push.s \"hello\"\npopz.s\nexit.i"});
    ASSERT_TRUE(Start(w)) << miniworld::g_Log;
    const auto s = Summary(dir_);
    ASSERT_EQ(s.count("error"), 0u) << s.at("error");
    char handles[4][32];
    // The expected handles can only be worked out after Start, since they add each loaded body's
    // offset to the base. They are printed as bare lower-case hex to match Python's %x.
    for (int i = 0; i < 4; ++i)
        std::snprintf(handles[i], sizeof handles[i], "%llx",
                      static_cast<unsigned long long>(kDebugBodyHandleBase + VM_GetCodeEntry(i)->bodyOffset));
    // Each event reads subtype/code index/handle/name. The type is not among these fields; it
    // shows in which list holds the event.
    EXPECT_EQ(s.at("events"), std::string("0/1/") + handles[1] + "/obj_a_Create,0/2/" + handles[2] + "/obj_a_Step");
    // Types 0 and 3 have one event each, so the digits at positions 0 and 3 are 1.
    EXPECT_EQ(s.at("objects"), "obj_a:2:10010000000");
    EXPECT_EQ(s.at("scripts"), std::string("0/") + handles[0] + "/scr_one");
    EXPECT_EQ(s.at("rooms"), std::string("rm/3/") + handles[3] + "/0");
    EXPECT_EQ(s.at("instances"), "100000:hp");
    // The STRG table whole, in its order: names and the code's string.
    EXPECT_NE(("," + s.at("strings") + ",").find(",hello,"), std::string::npos) << s.at("strings");
    // The added commas make the search match a whole entry, even the first or last in the list.
    EXPECT_NE(("," + s.at("strings") + ",").find(",scr_one,"), std::string::npos) << s.at("strings");
}

}  // namespace
