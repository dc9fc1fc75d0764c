// Damaged texts: every reference, count and number the readers check, one
// case each. A faulty text gives nothing back but its error text, and the
// textures a faulty atlas made are disposed again.
#include "SkeletonScenario.h"

namespace {

// Feeds damaged texts to the atlas and skeleton readers and compares the whole error text, so each
// case pins both the check that fires and the place it names. The fixture's hooks bump these two
// counters, which lets the atlas test weigh textures made against textures disposed. The skeleton
// cases pass one after another through a single reader bound to a one-region atlas, and a sound
// text at the end shows that no error sticks to it. The last test builds long texts in loops to
// stand exactly at a count limit and one past it.
int g_made = 0, g_disposed = 0;

class SkeletonFaults : public ::testing::Test {
  protected:
    // The counters are global and outlive a test, so they start again from zero before the hooks
    // that use them go in.
    void SetUp() override {
        g_made = g_disposed = 0;
        // The first page gets texture 1, the next 2, so no page made here holds 0. The third hook
        // stays null.
        qsk::SetHooks({[](qsk::AtlasPage& page, const char*) { page.texture = ++g_made; },
                       [](qsk::AtlasPage&) { ++g_disposed; }, nullptr});
    }
    // Hooks belong to the whole process, so empty ones go back in; otherwise later tests would go
    // on counting here.
    void TearDown() override { qsk::SetHooks({}); }
};

// One damaged text and the complete message expected for it, compared as a whole and not by a
// fragment.
struct Fault {
    const char* text;
    const char* error;
};

TEST_F(SkeletonFaults, DamagedAtlasTexts) {
    const Fault faults[] = {
        {"", "Atlas line 1: the atlas has no region"},
        {"\n\npage.png\nsize: 4,4\n", "Atlas line 5: the atlas has no region"},
        {"page.png\nsize: 4,x\nr\nxy: 0,0\nsize: 1,1\n", "Atlas line 2: bad page size \"4,x\""},
        {"page.png\nsize: -4,4\n", "Atlas line 2: bad page size \"-4,4\""},
        {"page.png\nsize: 4,4\nr\nsize: 1,1\n", "Atlas line 5: region \"r\" lacks xy or size"},
        {"page.png\nsize: 4,4\nr\nxy: 0,0\n\nq.png\n", "Atlas line 5: region \"r\" lacks xy or size"},
        {"page.png\nsize: 4,4\nr\nxy: 1\nsize: 1,1\n", "Atlas line 4: bad xy \"1\" of region \"r\""},
        {"page.png\nsize: 4,4\nr\nxy: 1,2,\nsize: 1,1\n", "Atlas line 4: bad xy \"1,2,\" of region \"r\""},
        {"page.png\nsize: 4,4\nr\nxy: 2147483648,0\nsize: 1,1\n",
         "Atlas line 4: bad xy \"2147483648,0\" of region \"r\""},
        {"page.png\nsize: 4,4\nr\nxy: 0,0\nsize: 1,-1\n", "Atlas line 5: bad size \"1,-1\" of region \"r\""},
        {"page.png\nsize: 4,4\nr\nxy: 0,0\nsize: 1,1\norig: -1,1\n", "Atlas line 6: bad orig \"-1,1\" of region \"r\""},
        {"page.png\nsize: 4,4\nr\nxy: 0,0\nsize: 1,1\noffset: a,1\n",
         "Atlas line 6: bad offset \"a,1\" of region \"r\""},
        {"page.png\nsize: 4,4\nr\nxy: 0,0\nsize: 1,1\nindex: 1.5\n", "Atlas line 6: bad index \"1.5\" of region \"r\""},
        {"page.png\nsize: 4,4\nr\nrotate: yes\nxy: 0,0\nsize: 1,1\n",
         "Atlas line 4: bad rotate \"yes\" of region \"r\""},
        {"page.png\nr\nxy: 0,0\nsize: 1,1\n", "Atlas line 5: page \"page.png\" has no size"},
        {"page.png\nsize: 0,4\nr\nxy: 0,0\nsize: 1,1\n", "Atlas line 6: page \"page.png\" has no size"},
        {"a.png\nsize: 4,4\nr\nxy: 0,0\nsize: 1,1\n\nsize: 4,4\n", "Atlas line 7: a page name cannot hold ':'"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.text);
        // Counted anew for each text, so a leak in one case cannot be evened out by another.
        g_made = g_disposed = 0;
        std::string error;
        EXPECT_EQ(qsk::Atlas::Parse(f.text, "", error), nullptr);
        EXPECT_EQ(error, f.error);
        // Compared with each other and not with a fixed number, because a text such as the empty
        // one names no page at all; 0 and 0 then agree.
        EXPECT_EQ(g_disposed, g_made);
    }
}

// A valid skeleton (with the tiny atlas's one region "r") damaged one part
// at a time.
TEST_F(SkeletonFaults, DamagedSkeletonTexts) {
    std::string error;
    // The reader below gets only a raw pointer to this atlas, so it has to stay alive as long as
    // the reader is used.
    auto atlas = qsk::Atlas::Parse("tiny.png\nsize: 8,8\nr\nxy: 0,0\nsize: 8,8\n", "", error);
    ASSERT_NE(atlas, nullptr) << error;
    // Two bones, root at index 0 and arm at index 1, which makes 2 the first bone index out of
    // range in the weighted cases below.
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root"}])";
    const std::string slots = R"("slots": [{"name": "s", "bone": "arm"}])";
    // Left open, with a trailing comma: whatever is appended must add one more member and the
    // closing brace.
    const std::string head = "{" + bones + ", " + slots + ", ";
    // The four braces close the slot's entry, the skin, the skins and the whole object. The
    // attachment's own braces come with the argument.
    auto skin = [&](const std::string& attachment) {
        return head + R"("skins": {"default": {"s": {"a": )" + attachment + "}}}}";
    };
    // The arrays are passed as JSON text so that a case can hold NaN, a string or a wrong count.
    // The path names the atlas's one region, so the region lookup is not what fails. In a
    // skinnedmesh each vertex is a bone count followed by four numbers a bone, the index first:
    // [1, 0, 0, 0, 1] is one whole vertex, a further 7 is left over, and two uv pairs would need a
    // second vertex.
    auto mesh = [&](const std::string& type, const std::string& uvs, const std::string& vertices,
                    const std::string& triangles) {
        return skin(R"({"type": ")" + type + R"(", "path": "r", "uvs": )" + uvs + R"(, "vertices": )" + vertices +
                    R"(, "triangles": )" + triangles + "}");
    };
    // A three-vertex mesh with its triangle indices.
    auto triangle = [&](const std::string& triangles) {
        // Six numbers make three points, so indices 0 to 2 are valid and 3 is the first one past
        // the end.
        return mesh("mesh", "[0, 0, 1, 1, 0, 1]", "[0, 0, 1, 1, 0, 1]", triangles);
    };
    // The body is the animation's value, braces included; the two braces added here close the
    // animations and the whole object.
    auto animation = [&](const std::string& body) { return head + R"("animations": {"go": )" + body + "}}"; };
    const std::string inSkin = "skin \"default\", slot \"s\", attachment \"a\": ";
    const std::string inAnimation = "animation \"go\": ";

    // Each text should have one fault, since only one message comes back. The 80 brackets are
    // balanced, so depth alone is wrong with them, and that is reported before the text is found
    // not to be an object. 1e39 fits a double but not a float, and 1e400 fits neither; both must
    // come out as not finite. A parent must stand earlier in the list, so naming a later bone or
    // the bone itself fails alike.
    const std::vector<std::pair<std::string, std::string>> faults = {
        // The text itself.
        {"", "the skeleton text ends early"},
        {"{\"bones\": [", "the skeleton text ends early"},
        {"{\"bones\" [] }", "bad JSON: object property name separator ':' expected"},
        {"[1, 2]", "the skeleton text is not a JSON object"},
        {"{} {}", "bad JSON: text after the skeleton object"},
        {std::string(80, '[') + std::string(80, ']'), "bad JSON: nesting too deep"},
        // Bones.
        {"{}", "the skeleton has no bones"},
        {R"({"bones": []})", "the skeleton has no bones"},
        {R"({"bones": {}})", "bones is not an array"},
        {R"({"bones": [7]})", "bone 0: the bone is not an object"},
        {R"({"bones": [{"parent": "x"}]})", "bone 0: no name"},
        {R"({"bones": [{"name": 5}]})", "bone 0: name is not a string"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
         "bone \"a\": parent \"b\" is not an earlier bone"},
        {R"({"bones": [{"name": "a", "parent": "a"}]})", "bone \"a\": parent \"a\" is not an earlier bone"},
        {R"({"bones": [{"name": "a", "x": "3"}]})", "bone \"a\": x is not a number"},
        {R"({"bones": [{"name": "a", "y": NaN}]})", "bone \"a\": y is not finite"},
        {R"({"bones": [{"name": "a", "rotation": Infinity}]})", "bone \"a\": rotation is not finite"},
        {R"({"bones": [{"name": "a", "scaleX": 1e39}]})", "bone \"a\": scaleX is not finite"},
        {R"({"bones": [{"name": "a", "length": 1e400}]})", "bone \"a\": length is not finite"},
        // Slots.
        {"{" + bones + R"(, "slots": [{"name": "s", "bone": "leg"}]})", "slot \"s\": bone \"leg\" does not exist"},
        {"{" + bones + R"(, "slots": [{"name": "s"}]})", "slot \"s\": no bone"},
        {"{" + bones + R"(, "slots": [{"name": "s", "bone": "arm", "color": "FFF"}]})",
         "slot \"s\": color \"FFF\" is not RRGGBBAA"},
        {"{" + bones + R"(, "slots": [{"name": "s", "bone": "arm", "color": "GG0000FF"}]})",
         "slot \"s\": color \"GG0000FF\" is not RRGGBBAA"},
        {"{" + bones + R"(, "slots": [{"name": "s", "bone": "arm", "attachment": 3}]})",
         "slot \"s\": attachment is not a string"},
        // Skins and attachments.
        {head + R"("skins": {"default": {"t": {}}}})", "skin \"default\", slot \"t\": the slot does not exist"},
        {head + R"("skins": {"default": []}})", "skin \"default\": the skin is not an object"},
        {skin(R"({"type": "ribbon"})"), inSkin + "unknown type \"ribbon\""},
        {skin(R"({"type": "region"})"), inSkin + "region \"a\" is not in the atlas"},
        {skin(R"({"path": "q"})"), inSkin + "region \"q\" is not in the atlas"},
        {skin(R"({"path": "r", "width": NaN})"), inSkin + "width is not finite"},
        {skin(R"({"type": "boundingbox"})"), inSkin + "no vertices"},
        {skin(R"({"type": "boundingbox", "vertices": [1, 2, 3]})"), inSkin + "an odd count of vertex coordinates"},
        {skin(R"({"type": "boundingbox", "vertices": [1, null]})"), inSkin + "vertices is not a number"},
        {skin(R"({"type": "mesh", "path": "r", "uvs": [0, 0]})"), inSkin + "a mesh needs uvs, vertices and triangles"},
        {mesh("mesh", "[0, 0, 1]", "[0, 0, 1]", "[]"), inSkin + "an odd count of uvs"},
        {mesh("mesh", "[0, 0, 1, 1]", "[0, 0]", "[]"), inSkin + "vertices and uvs differ in count"},
        {triangle("[0, 1]"), inSkin + "the triangle indices are not a multiple of three"},
        {triangle("[0, 1, 3]"), inSkin + "a triangle index 3 is out of range"},
        {triangle("[0, 1, -1]"), inSkin + "a triangle index -1 is out of range"},
        {triangle("[0, 1, 1.5]"), inSkin + "a triangle index is not a whole number"},
        {triangle(R"([0, 1, "2"])"), inSkin + "a triangle index is not a number"},
        {mesh("skinnedmesh", "[0, 0]", "[1, 2, 0, 0, 1]", "[]"), inSkin + "a weight's bone index 2 is out of range"},
        {mesh("skinnedmesh", "[0, 0]", "[1, -1, 0, 0, 1]", "[]"), inSkin + "a weight's bone index -1 is out of range"},
        {mesh("skinnedmesh", "[0, 0]", "[2, 0, 0, 0, 1]", "[]"), inSkin + "a vertex's bone count 2 is out of range"},
        {mesh("skinnedmesh", "[0, 0]", "[0.5, 0, 0, 0, 1]", "[]"),
         inSkin + "a vertex's bone count 0.5 is out of range"},
        {mesh("skinnedmesh", "[0, 0, 1, 1]", "[1, 0, 0, 0, 1]", "[]"), inSkin + "the weighted vertices end early"},
        {mesh("skinnedmesh", "[0, 0]", "[1, 0, 0, 0, 1, 7]", "[]"), inSkin + "more weighted vertices than uvs"},
        {mesh("skinnedmesh", "[0, 0]", "[1, 0, 0, 0, NaN]", "[]"), inSkin + "vertices is not finite"},
        // Animations.
        {animation(R"({"bones": {"leg": {}}})"), inAnimation + "bone \"leg\" does not exist"},
        {animation(R"({"slots": {"t": {}}})"), inAnimation + "slot \"t\" does not exist"},
        {animation(R"({"bones": {"arm": {"shear": []}}})"), inAnimation + "bone \"arm\": unknown timeline \"shear\""},
        {animation(R"({"slots": {"s": {"deform": []}}})"), inAnimation + "slot \"s\": unknown timeline \"deform\""},
        {animation(R"({"bones": {"arm": {"rotate": {}}}})"), inAnimation + "the timeline is not an array"},
        {animation(R"({"bones": {"arm": {"rotate": [{"angle": 3}]}}})"), inAnimation + "a key has no time"},
        {animation(R"({"bones": {"arm": {"rotate": [{"time": 1}, {"time": 0.5}]}}})"),
         inAnimation + "keys out of time order"},
        {animation(R"({"bones": {"arm": {"translate": [{"time": 0, "x": NaN}]}}})"), inAnimation + "x is not finite"},
        {animation(R"({"bones": {"arm": {"scale": [{"time": 0, "curve": "smooth"}]}}})"),
         inAnimation + "curve \"smooth\" is not \"stepped\""},
        {animation(R"({"bones": {"arm": {"scale": [{"time": 0, "curve": [0, 0, 1]}]}}})"),
         inAnimation + "a curve needs four numbers"},
        {animation(R"({"bones": {"arm": {"scale": [{"time": 0, "curve": 3}]}}})"),
         inAnimation + "curve is not an array"},
        {animation(R"({"slots": {"s": {"color": [{"time": 0, "color": "12345"}]}}})"),
         inAnimation + "color \"12345\" is not RRGGBBAA"},
        {animation(R"({"slots": {"s": {"attachment": [{"time": 0, "name": 4}]}}})"),
         inAnimation + "name is not a string"},
        {animation("[]"), inAnimation + "the animation is not an object"},
    };
    // One reader serves all the cases, so anything a failed read left behind would show in the
    // reads after it.
    qsk::SkeletonJson reader(atlas.get());
    for (const auto& [text, message] : faults) {
        SCOPED_TRACE(text);
        EXPECT_EQ(reader.Read(text), nullptr);
        EXPECT_EQ(reader.Error(), message);
    }
    // The same reader reads a sound text afterwards.
    EXPECT_NE(reader.Read(skin(R"({"path": "r"})")), nullptr) << reader.Error();
    // The last fault left a message, so an empty one here shows that a successful read clears it.
    EXPECT_EQ(reader.Error(), "");
}

// Counts at and past their limits, made as texts.
TEST_F(SkeletonFaults, CountsAreCheckedAgainstTheirLimits) {
    std::string error;
    auto atlas = qsk::Atlas::Parse("tiny.png\nsize: 8,8\nr\nxy: 0,0\nsize: 8,8\n", "", error);
    ASSERT_NE(atlas, nullptr) << error;
    qsk::SkeletonJson reader(atlas.get());
    // Bone b0 is written whatever n is, and the others hang from it under names of their own. The
    // object stays open, so callers append either more members or the closing brace.
    auto boneList = [](int n) {
        std::string text = R"({"bones": [{"name": "b0"})";
        for (int i = 1; i < n; ++i) text += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b0"})";
        return text + "]";
    };
    // Gives n zeros, so 3 makes [0, 0, 0]; the first zero is written even when n is 0.
    auto numbers = [](int n) {
        std::string text = "[0";
        for (int i = 1; i < n; ++i) text += ", 0";
        return text + "]";
    };
    // A vertex is an x and a y, hence twice as many numbers. The five braces close the attachment,
    // the slot's entry, the skin, the skins and the object.
    auto box = [&](int vertices) {
        return boneList(1) + R"(, "slots": [{"name": "s", "bone": "b0"}], "skins": {"default": {"s": {"a": )" +
               R"({"type": "boundingbox", "vertices": )" + numbers(vertices * 2) + "}}}}}";
    };
    // All the slots share the name "s", so the case at the limit also shows that repeated slot
    // names are read without an error.
    auto slotList = [&](int n) {
        std::string text = boneList(1) + R"(, "slots": [)";
        for (int i = 0; i < n; ++i) text += std::string(i ? ", " : "") + R"({"name": "s", "bone": "b0"})";
        return text + "]}";
    };
    struct Case {
        std::string text;
        const char* error;  // null: reads
    };
    // Each limit comes as a pair, the exact count that must read and one more that must not, so a
    // check off by one either way fails a case.
    const Case cases[] = {
        {boneList(qsk::kMaxBones) + "}", nullptr},
        {boneList(qsk::kMaxBones + 1) + "}", "more than 65535 bones"},
        {slotList(qsk::kMaxSlots), nullptr},
        {slotList(qsk::kMaxSlots + 1), "more than 65535 slots"},
        {box(qsk::kMaxVertices), nullptr},
        {box(qsk::kMaxVertices + 1), "skin \"default\", slot \"s\", attachment \"a\": more than 65536 vertices"},
    };
    for (const Case& c : cases) {
        // The trace shows the expected error and not the text, which runs to tens of thousands of
        // entries.
        SCOPED_TRACE(c.error ? c.error : "reads");
        auto data = reader.Read(c.text);
        EXPECT_EQ(data != nullptr, c.error == nullptr) << reader.Error();
        // A null error means the text reads, and there is then no message to compare.
        if (c.error != nullptr) {
            EXPECT_EQ(reader.Error(), c.error);
        }
    }
    // A mesh at the vertex limit indexes its last vertex.
    const int n = qsk::kMaxVertices;
    // The uvs and vertices must agree in count, so both get two numbers a vertex. The triangle
    // uses the first two vertices and the last.
    const std::string mesh = boneList(1) + R"(, "slots": [{"name": "s", "bone": "b0"}], "skins": {"default": {"s": )" +
                             R"({"m": {"type": "mesh", "path": "r", "uvs": )" + numbers(n * 2) + R"(, "vertices": )" +
                             numbers(n * 2) + R"(, "triangles": [0, 1, )" + std::to_string(n - 1) + "]}}}}}";
    auto data = reader.Read(mesh);
    ASSERT_NE(data, nullptr) << reader.Error();
    // The cast is not checked at run time; it holds because the text gives this attachment the
    // type "mesh". Slot 0 is the only slot.
    const auto* m = static_cast<const qsk::MeshAttachment*>(data->defaultSkin->GetAttachment(0, "m"));
    // With 65536 vertices the last index is 65535, the largest an unsigned 16-bit number holds;
    // stored in a signed one it would come back as -1.
    EXPECT_EQ(m->triangles[2], n - 1);
}

}  // namespace
