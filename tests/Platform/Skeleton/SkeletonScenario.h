// Scenarios of the skeleton kit's tests: an atlas text, a skeleton text and a
// list of operations, run once on the kit and once on the Python model
// (skeleton_model.py, which documents the operations and the lines they
// report), then compared line by line.
#pragma once

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Skeleton/Skeleton.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace skeltest {

// A file that cannot be opened gives an empty string and no error, so a wrong name shows up later,
// when the text is parsed. Binary mode keeps line ends as they are in the file.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string FixturePath(const std::string& name) {
    return support::SourceDir() + "/tests/Platform/Skeleton/fixtures/" + name;
}
inline std::string Fixture(const std::string& name) { return ReadText(FixturePath(name)); }

// One operation as a JSON array: Op("track", 0, "walk", 1).
inline void AppendJson(std::string& out, double v) {
    // Nine significant digits are enough to bring a float back unchanged. The same text form is
    // used for the operations and for the reported lines.
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    out += text;
}
inline void AppendJson(std::string& out, const char* s) {
    // json-c does the quoting and escaping, which an atlas text with its line breaks needs. The
    // returned text belongs to the object, so it is appended before the object is released.
    json_object* str = json_object_new_string(s);
    out += json_object_to_json_string_ext(str, JSON_C_TO_STRING_PLAIN);
    json_object_put(str);
}
inline void AppendJson(std::string& out, const std::string& s) { AppendJson(out, s.c_str()); }
// A JSON text put in as it stands (objects for "handmade").
struct Raw {
    std::string text;
};
// Put in without quotes or a check, so the text has to be valid JSON by itself.
inline void AppendJson(std::string& out, const Raw& r) { out += r.text; }
// Turns the arguments into array elements from left to right, each through the overload for its
// type. Integers and bools go through double, so true is written as 1. Op("track", 0, "walk",
// true) gives ["track",0,"walk",1].
template <class... A>
std::string Op(const char* name, const A&... args) {
    std::string out = "[";
    AppendJson(out, name);
    ((out += ",", AppendJson(out, args)), ...);
    return out + "]";
}

struct Scenario {
    std::string atlas, skeleton;
    // Each entry is JSON text already, as Op returns it; OpsJson just joins them with commas.
    std::vector<std::string> ops;

    std::string OpsJson() const {
        std::string out = "[";
        for (size_t i = 0; i < ops.size(); ++i) out += (i ? "," : "") + ops[i];
        return out + "]";
    }
    // The whole document for the model. The operations in it are the very text that RunKit parses,
    // so both sides start from the same rounded numbers.
    std::string Json() const {
        std::string out = "{\"atlas\":";
        AppendJson(out, atlas);
        out += ",\"skeleton\":";
        AppendJson(out, skeleton);
        return out + ",\"ops\":" + OpsJson() + "}";
    }
};

inline std::string Number(double v) {
    std::string out;
    AppendJson(out, v);
    return out;
}

// The text belongs to the JSON array and is valid until RunKit releases it. The element has to
// exist, since callers build strings from the result.
inline const char* Str(json_object* a, size_t i) { return json_object_get_string(json_object_array_get_idx(a, i)); }
inline float Num(json_object* a, size_t i) {
    return static_cast<float>(json_object_get_double(json_object_array_get_idx(a, i)));
}
// The fallback matters for the scales of a handmade attachment, where a missing key has to mean 1
// and not 0.
inline float Field(json_object* o, const char* key, float fallback) {
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? static_cast<float>(json_object_get_double(v)) : fallback;
}

// Puts the space in front of a number, so the line can begin with its kind and name and be
// extended.
inline void AddNumbers(std::string& line, const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) line += " " + Number(v[i]);
}

// The kit's answer to a scenario, in the model's line format.
inline std::vector<std::string> RunKit(const Scenario& s) {
    std::vector<std::string> lines;
    std::string error;
    // Text that does not parse fails the test and gives back no lines; ExpectModelAgrees then
    // stops before it starts the model. The atlas, the data and the mixes are declared before the
    // objects built on them and so are destroyed after them.
    auto atlas = qsk::Atlas::Parse(s.atlas, "", error);
    EXPECT_NE(atlas, nullptr) << error;
    if (atlas == nullptr) return lines;
    qsk::SkeletonJson reader(atlas.get());
    auto data = reader.Read(s.skeleton);
    EXPECT_NE(data, nullptr) << reader.Error();
    if (data == nullptr) return lines;
    qsk::Skeleton skeleton(*data);
    qsk::AnimationStateData mixes(*data);
    qsk::AnimationState state(mixes);
    // Lives across the operations: "contains" and "crosses" ask about the boxes that the last
    // "bounds" stored.
    qsk::Bounds bounds;
    // The operations run in order on one skeleton and one animation state. "advance" just moves
    // the time on, "apply" brings it into the bones' local values, and "world" works out the
    // matrices from those. A script has to list them in that order for the vertices to follow the
    // animation.
    json_object* ops = json_tokener_parse(s.OpsJson().c_str());
    for (size_t k = 0; k < json_object_array_length(ops); ++k) {
        json_object* op = json_object_array_get_idx(ops, k);
        const std::string kind = Str(op, 0);
        if (kind == "place") {
            skeleton.x = Num(op, 1);
            skeleton.y = Num(op, 2);
            skeleton.flipX = Num(op, 3) != 0;
            skeleton.flipY = Num(op, 4) != 0;
            // A switch of the whole kit and not of this skeleton, so it is put back at the end of
            // the run.
            qsk::SetYDown(Num(op, 5) != 0);
        } else if (kind == "setup") {
            skeleton.SetToSetupPose();
        } else if (kind == "world") {
            skeleton.UpdateWorldTransform();
            for (const qsk::Bone& b : skeleton.Bones()) {
                // The order is part of the line format: with the kind and the bone's name in
                // front, the angle is word 4 and the x scale word 5, where ExpectSameLines looks
                // for them. Names must hold no spaces, or these places shift.
                const float v[] = {b.worldX, b.worldY, b.WorldRotation(), b.WorldScaleX(), b.WorldScaleY(), b.a, b.b,
                                   b.c,      b.d};
                std::string line = "world " + b.data->name;
                AddNumbers(line, v, 9);
                lines.push_back(line);
            }
        } else if (kind == "skin") {
            skeleton.SetSkin(std::string_view(Str(op, 1)));
            // Comes after the new skin is set. It also undoes what an earlier "apply" did to the
            // slots, and the model has to do the same for the lines to agree.
            skeleton.SetSlotsToSetupPose();
        } else if (kind == "track") {
            state.SetAnimation(static_cast<int32_t>(Num(op, 1)), std::string_view(Str(op, 2)), Num(op, 3) != 0);
        } else if (kind == "mix") {
            EXPECT_TRUE(mixes.SetMix(Str(op, 1), Str(op, 2), Num(op, 3)));
        } else if (kind == "clear") {
            state.ClearTrack(static_cast<int32_t>(Num(op, 1)));
        } else if (kind == "advance") {
            state.Update(Num(op, 1));
        } else if (kind == "apply") {
            state.Apply(skeleton);
            for (const qsk::Bone& b : skeleton.Bones()) {
                // Local values, before the parent bones come in; "world" reports the combined
                // ones.
                const float v[] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY};
                std::string line = "pose " + b.data->name;
                AddNumbers(line, v, 5);
                lines.push_back(line);
            }
            for (const qsk::Slot& sl : skeleton.Slots()) {
                const float v[] = {sl.r, sl.g, sl.b, sl.a};
                std::string line = "slot " + sl.data->name;
                AddNumbers(line, v, 4);
                // The "-" stands for an empty slot, so the line keeps its number of words.
                lines.push_back(line + " " + (sl.attachment ? sl.attachment->Name() : "-"));
            }
        } else if (kind == "vertices") {
            // Goes by draw order and not by slot order, so the order of the lines checks it as
            // well. Empty slots and bounding boxes have nothing to draw and give no line.
            for (const qsk::Slot* sl : skeleton.DrawOrder()) {
                const qsk::Attachment* a = sl->attachment;
                if (a == nullptr || a->Type() == qsk::AttachmentType::BoundingBox) continue;
                std::vector<float> world, uvs;
                if (a->Type() == qsk::AttachmentType::Region) {
                    const auto* r = static_cast<const qsk::RegionAttachment*>(a);
                    // Four corners with x and y each, the same count as the uvs. A mesh instead
                    // gets two floats for each of its vertices.
                    world.resize(8);
                    r->ComputeWorldVertices(*sl->bone, world.data());
                    uvs.assign(r->uvs, r->uvs + 8);
                } else {
                    const auto* m = static_cast<const qsk::MeshAttachment*>(a);
                    world.resize(static_cast<size_t>(m->VertexCount()) * 2);
                    m->ComputeWorldVertices(skeleton, *sl->bone, world.data());
                    uvs = m->uvs;
                }
                std::string line = "verts " + sl->data->name;
                AddNumbers(line, world.data(), world.size());
                lines.push_back(line);
                line = "uvs " + sl->data->name;
                AddNumbers(line, uvs.data(), uvs.size());
                lines.push_back(line);
            }
        } else if (kind == "handmade") {
            // The operation is the kind, a bone's name and then three objects: page, region and
            // attachment. They build a region attachment without any atlas text, placed on a bone
            // of the running skeleton.
            json_object* page = json_object_array_get_idx(op, 2);
            json_object* reg = json_object_array_get_idx(op, 3);
            json_object* att = json_object_array_get_idx(op, 4);
            // Declared before the attachment, which uses a region stored in it, so it outlives the
            // attachment within this branch.
            qsk::Atlas hand;
            json_object* pageName = nullptr;
            json_object_object_get_ex(page, "name", &pageName);
            qsk::AtlasPage& p =
                hand.AddPage(json_object_get_string(pageName), static_cast<int32_t>(Field(page, "w", 0)),
                             static_cast<int32_t>(Field(page, "h", 0)), 7);
            qsk::AtlasRegion region;
            region.name = "made";
            // The size and the original size are set alike, so the region counts as one with no
            // border trimmed off.
            region.width = region.originalWidth = static_cast<int32_t>(Field(reg, "w", 0));
            region.height = region.originalHeight = static_cast<int32_t>(Field(reg, "h", 0));
            region.u = Field(reg, "u", 0);
            region.v = Field(reg, "v", 0);
            region.u2 = Field(reg, "u2", 0);
            region.v2 = Field(reg, "v2", 0);
            qsk::RegionAttachment made("made", hand.AddRegion(p, region));
            made.x = Field(att, "x", 0);
            made.y = Field(att, "y", 0);
            made.rotation = Field(att, "rotation", 0);
            made.scaleX = Field(att, "scaleX", 1);
            made.scaleY = Field(att, "scaleY", 1);
            // Has to come after the position, rotation and scale are set, because the corner
            // offsets are worked out from them.
            made.UpdateOffset();
            float world[8];
            // The bone is used without a check, so the script has to name one that the skeleton
            // has.
            made.ComputeWorldVertices(*skeleton.FindBone(Str(op, 1)), world);
            std::string line = "handmade";
            AddNumbers(line, world, 8);
            lines.push_back(line);
            line = "handmade-uvs";
            AddNumbers(line, made.uvs, 8);
            lines.push_back(line);
        } else if (kind == "bounds") {
            bounds.Update(skeleton, true);
            // The count is turned into a float so that it fits in the array with the four edges
            // and ends up in the same line.
            const float v[] = {bounds.minX, bounds.minY, bounds.maxX, bounds.maxY, static_cast<float>(bounds.Count())};
            std::string line = "box";
            AddNumbers(line, v, 5);
            lines.push_back(line);
        } else if (kind == "contains") {
            const qsk::BoundingBoxAttachment* hit = bounds.ContainsPoint(Num(op, 1), Num(op, 2));
            lines.push_back(std::string("contains ") + (hit ? hit->Name() : "-"));
        } else if (kind == "crosses") {
            const qsk::BoundingBoxAttachment* hit =
                bounds.IntersectsSegment(Num(op, 1), Num(op, 2), Num(op, 3), Num(op, 4));
            lines.push_back(std::string("crosses ") + (hit ? hit->Name() : "-"));
        } else {
            // Fails the test but goes on, so a misspelt operation is named and the ones after it
            // still run.
            ADD_FAILURE() << "unknown op " << kind;
        }
    }
    json_object_put(ops);
    // Put back because the setting would otherwise stay for the next scenario, which may hold no
    // "place" at all.
    qsk::SetYDown(false);
    return lines;
}

// The model's answer to the same scenario.
inline std::vector<std::string> RunModel(const Scenario& s) {
    // The model runs as a program of its own and reads the scenario from its input. If it ends
    // with an error, its output appears in the failure message.
    const RunResult run = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/Platform/Skeleton/skeleton_model.py", s.Json());
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    // Splits at runs of white space, so extra spaces make no empty words.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Lines equal word by word; words that are numbers within tolerance. A world
// angle is compared as the distance the tip of its matrix column moves (its
// difference in radians times the column's length, the world x scale), so it
// is held to the tolerance of the matrix entries it comes from; and as an
// angle, since atan2 gives 180 or -180 for one direction by the sign of a
// zero.
inline void ExpectSameLines(const std::vector<std::string>& kit, const std::vector<std::string>& model,
                            double tolerance) {
    // Must be ASSERT: the loop uses the kit's index for both lists. The word counts are checked in
    // the same way before the words are.
    ASSERT_EQ(kit.size(), model.size()) << "kit and model report different line counts";
    for (size_t i = 0; i < kit.size(); ++i) {
        const auto a = Split(kit[i]), b = Split(model[i]);
        ASSERT_EQ(a.size(), b.size()) << "line " << i << "\n kit:   " << kit[i] << "\n model: " << model[i];
        for (size_t w = 0; w < a.size(); ++w) {
            char* endA;
            char* endB;
            const double x = std::strtod(a[w].c_str(), &endA), y = std::strtod(b[w].c_str(), &endB);
            // strtod stops at the first character that is not part of a number, so a word counts
            // as a number just when it was read to its end on both sides. Names and the "-" of an
            // empty slot are compared as text.
            if (*endA != '\0' || *endB != '\0' || a[w].empty()) {
                EXPECT_EQ(a[w], b[w]) << "line " << i << "\n kit:   " << kit[i] << "\n model: " << model[i];
                continue;
            }
            double difference = x - y;
            if (a[0] == "world" && w == 4) {
                // Takes out whole turns: 180 against -180 differs by 360, and 360 - 360 * 1 leaves
                // 0.
                difference -= 360 * std::round(difference / 360);
                // Word 5 is the model's x scale. A difference of 0.01 degrees at scale 2 becomes
                // 0.01 * 0.01745 * 2, about 0.00035. At scale 0 the angle has no effect, and the
                // difference becomes 0.
                difference *= 3.14159265358979 / 180 * std::strtod(b[5].c_str(), nullptr);
            }
            EXPECT_LE(std::fabs(difference), tolerance)
                << "word " << w << " of line " << i << "\n kit:   " << kit[i] << "\n model: " << model[i];
        }
    }
}

inline void ExpectModelAgrees(const Scenario& s, double tolerance) {
    const std::vector<std::string> kit = RunKit(s);
    // Without this, a kit and a model that both report nothing would count as agreeing.
    ASSERT_FALSE(kit.empty());
    ExpectSameLines(kit, RunModel(s), tolerance);
}

}  // namespace skeltest
