// The skeleton text reader: JSON through json-c into SkeletonData, every
// reference, count and number checked before anything is kept.
#include <json-c/json.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "Platform/Skeleton/Skeleton.h"
#include "Platform/Skeleton/Skeleton_Internal.h"

namespace qsk {

namespace {

// The form nests eight levels deep (a curve inside a key of a timeline);
// members it skips may nest further, up to this bound on the tokener's
// stack.
constexpr int kMaxDepth = 64;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Walks a parsed JSON tree and fills a SkeletonData. The reading methods return false at the first
// problem, after Fail has stored the message, and the callers pass that false straight up. What
// was filled in by then is incomplete, and SkeletonJson::Read discards it.
class JsonReader {
  public:
    JsonReader(const Atlas* atlas, SkeletonData& data) : atlas_(atlas), data_(data) {}

    bool Read(json_object* root) {
        if (!json_object_is_type(root, json_type_object)) return Fail("the skeleton text is not a JSON object");
        // The order matters: slots look up bones, skins look up slots and their weights check
        // against the bone count, and animations look up both. The && stops at the first section
        // that fails.
        return Bones(Member(root, "bones")) && Slots(Member(root, "slots")) && Skins(Member(root, "skins")) &&
               Animations(Member(root, "animations"));
    }

    const std::string& Error() const { return error_; }

  private:
    // Returns false so that callers can write "return Fail(...)". The context in front tells where
    // the reader was, as in: bone "arm": x is not a number.
    bool Fail(std::string what) {
        error_ = context_.empty() ? std::move(what) : context_ + ": " + what;
        return false;
    }

    // A member, or null when absent or JSON null.
    static json_object* Member(json_object* obj, const char* key) {
        // The value is borrowed from the tree, without a reference of its own, so it must not be
        // released and is valid only while the root lives.
        json_object* value = nullptr;
        if (!json_object_object_get_ex(obj, key, &value)) return nullptr;
        return value;
    }

    static std::string Text(json_object* value) {
        return std::string(json_object_get_string(value), static_cast<size_t>(json_object_get_string_len(value)));
    }

    // A finite number that fits a float.
    bool Number(json_object* value, const char* what, float& out) {
        if (!json_object_is_type(value, json_type_double) && !json_object_is_type(value, json_type_int))
            return Fail(std::string(what) + " is not a number");
        const double d = json_object_get_double(value);
        // Tested while still a double, because converting a value beyond float's range to float is
        // undefined.
        if (!std::isfinite(d) || std::fabs(d) > 3.4028234663852886e38)
            return Fail(std::string(what) + " is not finite");
        out = static_cast<float>(d);
        return true;
    }
    bool Number(json_object* obj, const char* key, float fallback, float& out) {
        json_object* value = Member(obj, key);
        // An absent member and a JSON null both give the fallback; a member of the wrong type is
        // an error and is not replaced by it.
        if (value == nullptr) {
            out = fallback;
            return true;
        }
        return Number(value, key, out);
    }

    // A whole number in [low, high].
    bool Integer(json_object* value, const char* what, int64_t low, int64_t high, int64_t& out) {
        if (json_object_is_type(value, json_type_int)) {
            out = json_object_get_int64(value);
        } else if (json_object_is_type(value, json_type_double)) {
            const double d = json_object_get_double(value);
            // Accepts numbers written like 3.0. The range is tested before the cast, which is
            // undefined for values int64_t cannot hold, and the negated form makes NaN fail as
            // well.
            if (!(d >= static_cast<double>(INT64_MIN) && d <= static_cast<double>(INT32_MAX)) || d != std::floor(d))
                return Fail(std::string(what) + " is not a whole number");
            out = static_cast<int64_t>(d);
        } else {
            return Fail(std::string(what) + " is not a number");
        }
        if (out < low || out > high) return Fail(std::string(what) + " " + std::to_string(out) + " is out of range");
        return true;
    }

    // When an optional member is absent, out keeps what the caller put there, so callers set the
    // default first, as with type = "region".
    bool String(json_object* obj, const char* key, bool required, std::string& out) {
        json_object* value = Member(obj, key);
        if (value == nullptr) {
            if (required) return Fail(std::string("no ") + key);
            return true;
        }
        if (!json_object_is_type(value, json_type_string)) return Fail(std::string(key) + " is not a string");
        out = Text(value);
        return true;
    }

    // Leaves rgba as it was when the colour is absent or empty; callers start from opaque white.
    // "FF8000C0" gives 255, 128, 0 and 192 over 255, about 1, 0.502, 0 and 0.753.
    bool Colour(json_object* obj, const char* key, float rgba[4]) {
        std::string text;
        if (!String(obj, key, false, text)) return false;
        if (text.empty()) return true;
        if (text.size() != 8) return Fail(std::string(key) + " " + Quoted(text) + " is not RRGGBBAA");
        for (int i = 0; i < 4; ++i) {
            int byte = 0;
            for (int j = 0; j < 2; ++j) {
                const char c = text[i * 2 + j];
                int digit;
                if (c >= '0' && c <= '9') {
                    digit = c - '0';
                } else if (c >= 'a' && c <= 'f') {
                    digit = c - 'a' + 10;
                } else if (c >= 'A' && c <= 'F') {
                    digit = c - 'A' + 10;
                } else {
                    return Fail(std::string(key) + " " + Quoted(text) + " is not RRGGBBAA");
                }
                // The first digit is the high one: "80" gives 8, then 8 * 16 + 0 = 128.
                byte = byte * 16 + digit;
            }
            rgba[i] = static_cast<float>(byte) / 255.0f;
        }
        return true;
    }

    // Also false for a null pointer, so a JSON null in place of the list is reported like a wrong
    // type.
    bool Array(json_object* value, const char* what) {
        if (!json_object_is_type(value, json_type_array)) return Fail(std::string(what) + " is not an array");
        return true;
    }
    bool Object(json_object* value, const char* what) {
        if (!json_object_is_type(value, json_type_object)) return Fail(std::string(what) + " is not an object");
        return true;
    }

    // Every member of an object in text order; stops at the first false.
    static bool Each(json_object* obj, const std::function<bool(const char*, json_object*)>& visit) {
        // The value handed to visit may be null for a JSON null, so visitors check its type before
        // using it.
        json_object_iterator it = json_object_iter_begin(obj), end = json_object_iter_end(obj);
        for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it))
            if (!visit(json_object_iter_peek_name(&it), json_object_iter_peek_value(&it))) return false;
        return true;
    }

    // An array of numbers, each checked finite.
    bool Numbers(json_object* value, const char* what, std::vector<float>& out) {
        if (!Array(value, what)) return false;
        const size_t n = json_object_array_length(value);
        out.resize(n);
        // The result has one number per element: a null or a string among them fails the whole
        // array, so positions never shift.
        for (size_t i = 0; i < n; ++i)
            if (!Number(json_object_array_get_idx(value, i), what, out[i])) return false;
        return true;
    }

    // The objects of a list, at most limit of them, each with a name; the
    // error context names the one being read.
    bool NamedObjects(json_object* list, const std::string& what, int32_t limit,
                      const std::function<bool(json_object*, int32_t, std::string)>& read) {
        // The list must already be known to be an array. Its length is checked against the limit
        // before the first object is read.
        const size_t n = json_object_array_length(list);
        if (n > static_cast<size_t>(limit)) return Fail("more than " + std::to_string(limit) + " " + what + "s");
        for (size_t i = 0; i < n; ++i) {
            json_object* obj = json_object_array_get_idx(list, i);
            // Until the name is known, the object is named by its index in errors. The context
            // with the name is built before the name is moved away to read.
            context_ = what + " " + std::to_string(i);
            if (!Object(obj, ("the " + what).c_str())) return false;
            std::string name;
            if (!String(obj, "name", true, name)) return false;
            context_ = what + " " + Quoted(name);
            if (!read(obj, static_cast<int32_t>(i), std::move(name))) return false;
        }
        // Cleared only on success. After a failure the message has already been put together, so
        // the old context no longer matters.
        context_.clear();
        return true;
    }

    // Bones are the one section that must be present and not empty.
    bool Bones(json_object* list) {
        if (list == nullptr) return Fail("the skeleton has no bones");
        if (!Array(list, "bones")) return false;
        if (json_object_array_length(list) == 0) return Fail("the skeleton has no bones");
        return NamedObjects(list, "bone", kMaxBones, [&](json_object* obj, int32_t index, std::string name) {
            auto bone = std::make_unique<BoneData>();
            bone->name = std::move(name);
            // Equals the bone's position in data_.bones, since each object read adds one bone and
            // a failure ends the reading. Timelines and weights refer to bones by this number.
            bone->index = index;
            std::string parent;
            if (!String(obj, "parent", false, parent)) return false;
            // Asks for the member itself rather than for an empty text, so "parent": "" is a
            // lookup of a bone with an empty name, not a root.
            if (Member(obj, "parent") != nullptr) {
                // The bone itself is not in the map yet, so only earlier ones are found. That
                // keeps parents before their children in the list and rules out a bone being its
                // own ancestor.
                bone->parent = FindBone(parent);
                if (bone->parent == nullptr) return Fail("parent " + Quoted(parent) + " is not an earlier bone");
            }
            if (!Number(obj, "length", 0, bone->length) || !Number(obj, "x", 0, bone->x) ||
                !Number(obj, "y", 0, bone->y) || !Number(obj, "rotation", 0, bone->rotation) ||
                !Number(obj, "scaleX", 1, bone->scaleX) || !Number(obj, "scaleY", 1, bone->scaleY))
                return false;
            // The key is a view of the name inside the BoneData, which stays in place when its
            // unique_ptr moves into the list. The name must not change while the reader is in use.
            // For a repeated name emplace keeps the first.
            bones_.emplace(bone->name, bone.get());
            data_.bones.push_back(std::move(bone));
            return true;
        });
    }

    bool Slots(json_object* list) {
        // A skeleton without slots is valid; skins or slot timelines that name a slot then fail
        // their lookups.
        if (list == nullptr) return true;
        if (!Array(list, "slots")) return false;
        return NamedObjects(list, "slot", kMaxSlots, [&](json_object* obj, int32_t index, std::string name) {
            auto slot = std::make_unique<SlotData>();
            slot->name = std::move(name);
            slot->index = index;
            std::string bone;
            if (!String(obj, "bone", true, bone)) return false;
            slot->bone = FindBone(bone);
            if (slot->bone == nullptr) return Fail("bone " + Quoted(bone) + " does not exist");
            float rgba[4] = {1, 1, 1, 1};
            // The attachment is kept as a name here, because the skins that define attachments are
            // read after the slots.
            if (!Colour(obj, "color", rgba) || !String(obj, "attachment", false, slot->attachmentName)) return false;
            slot->r = rgba[0];
            slot->g = rgba[1];
            slot->b = rgba[2];
            slot->a = rgba[3];
            slots_.emplace(slot->name, slot.get());
            data_.slots.push_back(std::move(slot));
            return true;
        });
    }

    // The members of an optional top-level object, each an object itself;
    // the error context names the one being read.
    bool Section(json_object* section, const char* what, const std::string& member,
                 const std::function<bool(const char*, json_object*)>& read) {
        if (section == nullptr) return true;
        if (!Object(section, what)) return false;
        const bool ok = Each(section, [&](const char* name, json_object* value) {
            context_ = member + " " + Quoted(name);
            // The type check comes first, so read can go through the members without testing the
            // value again.
            return Object(value, ("the " + member).c_str()) && read(name, value);
        });
        if (ok) context_.clear();
        return ok;
    }

    bool Skins(json_object* skins) {
        return Section(skins, "skins", "skin", [&](const char* skinName, json_object* slots) {
            auto skin = std::make_unique<Skin>(skinName);
            // Skins nest three deep: skin, then slot, then attachment. Each level sets the whole
            // context anew, so an error names the full way down to the attachment.
            const bool slotsOk = Each(slots, [&](const char* slotName, json_object* attachments) {
                context_ = "skin " + Quoted(skinName) + ", slot " + Quoted(slotName);
                const SlotData* slot = FindSlot(slotName);
                if (slot == nullptr) return Fail("the slot does not exist");
                if (!Object(attachments, "the slot's attachments")) return false;
                return Each(attachments, [&](const char* name, json_object* obj) {
                    context_ =
                        "skin " + Quoted(skinName) + ", slot " + Quoted(slotName) + ", attachment " + Quoted(name);
                    std::unique_ptr<Attachment> attachment;
                    if (!ReadAttachment(name, obj, attachment)) return false;
                    // Stored under the slot's index rather than its name, the same number by which
                    // Animation::Apply asks for attachments.
                    skin->AddAttachment(slot->index, std::move(attachment));
                    return true;
                });
            });
            if (!slotsOk) return false;
            // The skin called "default" is also kept as a plain pointer. It stays valid after the
            // move below, as moving the unique_ptr does not move the Skin, and data_.skins owns
            // it.
            if (skin->Name() == "default") data_.defaultSkin = skin.get();
            data_.skins.push_back(std::move(skin));
            return true;
        });
    }

    // The region's name is the attachment's unless "path" gives another. Null means that Fail has
    // been called. Without an atlas no region is found, so only bounding boxes can then be read.
    const AtlasRegion* Region(json_object* obj, const char* name) {
        std::string path = name;
        if (!String(obj, "path", false, path)) return nullptr;
        const AtlasRegion* region = atlas_ != nullptr ? atlas_->FindRegion(path) : nullptr;
        if (region == nullptr) Fail("region " + Quoted(path) + " is not in the atlas");
        return region;
    }

    // Fills out only when the whole attachment was read, and names the attachment by its key in
    // the skin. A missing type means "region".
    bool ReadAttachment(const char* name, json_object* obj, std::unique_ptr<Attachment>& out) {
        if (!Object(obj, "the attachment")) return false;
        std::string type = "region";
        if (!String(obj, "type", false, type)) return false;
        if (type == "region") {
            const AtlasRegion* region = Region(obj, name);
            if (region == nullptr) return false;
            auto a = std::make_unique<RegionAttachment>(name, *region);
            // Width and height fall back to the values the attachment already has after
            // construction, while scale falls back to 1 and the position and rotation to 0.
            if (!Number(obj, "x", 0, a->x) || !Number(obj, "y", 0, a->y) || !Number(obj, "rotation", 0, a->rotation) ||
                !Number(obj, "scaleX", 1, a->scaleX) || !Number(obj, "scaleY", 1, a->scaleY) ||
                !Number(obj, "width", a->width, a->width) || !Number(obj, "height", a->height, a->height))
                return false;
            // Comes after the numbers above, so that it works with the position, rotation, scale
            // and size as read.
            a->UpdateOffset();
            out = std::move(a);
            return true;
        }
        if (type == "mesh" || type == "skinnedmesh") {
            const AtlasRegion* region = Region(obj, name);
            if (region == nullptr) return false;
            // Both mesh kinds share this path; the type given here is what Mesh later goes by,
            // through Weighted(), to choose the form of the vertices.
            auto mesh = std::make_unique<MeshAttachment>(
                type == "mesh" ? AttachmentType::Mesh : AttachmentType::WeightedMesh, name, *region);
            if (!Mesh(obj, *mesh)) return false;
            // Must follow Mesh, which fills in the region UVs.
            mesh->UpdateUVs();
            out = std::move(mesh);
            return true;
        }
        if (type == "boundingbox") {
            auto box = std::make_unique<BoundingBoxAttachment>(name);
            json_object* vertices = Member(obj, "vertices");
            if (vertices == nullptr) return Fail("no vertices");
            if (!Numbers(vertices, "vertices", box->vertices)) return false;
            // The coordinates are x, y pairs, so an odd count would leave a vertex without its y.
            if (box->vertices.size() % 2 != 0) return Fail("an odd count of vertex coordinates");
            if (box->VertexCount() > kMaxVertices)
                return Fail("more than " + std::to_string(kMaxVertices) + " vertices");
            out = std::move(box);
            return true;
        }
        return Fail("unknown type " + Quoted(type));
    }

    // The uvs are read first because they set the vertex count, by which the vertices and the
    // triangle indices are then checked.
    bool Mesh(json_object* obj, MeshAttachment& mesh) {
        json_object* uvs = Member(obj, "uvs");
        json_object* vertices = Member(obj, "vertices");
        json_object* triangles = Member(obj, "triangles");
        if (uvs == nullptr || vertices == nullptr || triangles == nullptr)
            return Fail("a mesh needs uvs, vertices and triangles");
        if (!Numbers(uvs, "uvs", mesh.regionUVs)) return false;
        if (mesh.regionUVs.size() % 2 != 0) return Fail("an odd count of uvs");
        const int64_t count = static_cast<int64_t>(mesh.regionUVs.size() / 2);
        if (count > kMaxVertices) return Fail("more than " + std::to_string(kMaxVertices) + " vertices");
        std::vector<float> values;
        if (!Numbers(vertices, "vertices", values)) return false;
        if (!mesh.Weighted()) {
            // Both arrays hold two numbers per vertex here, so equal sizes mean equal vertex
            // counts.
            if (values.size() != mesh.regionUVs.size()) return Fail("vertices and uvs differ in count");
            mesh.vertices = std::move(values);
        } else if (!Weights(values, count, mesh)) {
            return false;
        }
        if (!Array(triangles, "triangles")) return false;
        const size_t n = json_object_array_length(triangles);
        if (n % 3 != 0) return Fail("the triangle indices are not a multiple of three");
        mesh.triangles.resize(n);
        for (size_t i = 0; i < n; ++i) {
            int64_t index = 0;
            // Indices must name a vertex that exists. For a mesh without uvs, count - 1 is -1, so
            // even index 0 is refused.
            if (!Integer(json_object_array_get_idx(triangles, i), "a triangle index", 0, count - 1, index))
                return false;
            mesh.triangles[i] = static_cast<uint16_t>(index);
        }
        return true;
    }

    // For each vertex: bone count, then bone index, x, y, weight per bone.
    bool Weights(const std::vector<float>& values, int64_t count, MeshAttachment& mesh) {
        // The values 2, 0, 5, 1, 0.75, 3, -4, 2, 0.25 describe one vertex on bones 0 and 3. They
        // leave 2, 0, 3 in mesh.bones and 5, 1, 0.75, -4, 2, 0.25 in mesh.weights: counts and
        // indices in one list, x, y and weight in the other.
        const int64_t boneCount = static_cast<int64_t>(data_.bones.size());
        size_t at = 0;
        // Numbers has already turned the values into floats, so counts and indices are checked
        // here to be whole and within 0 to high before they are used as integers.
        auto whole = [&](float v, int64_t high, const char* what, int64_t& out) {
            if (v != std::floor(v) || v < 0 || v > static_cast<float>(high)) {
                char text[32];
                std::snprintf(text, sizeof text, "%g", v);
                return Fail(std::string(what) + " " + text + " is out of range");
            }
            out = static_cast<int64_t>(v);
            return true;
        };
        for (int64_t v = 0; v < count; ++v) {
            if (at >= values.size()) return Fail("the weighted vertices end early");
            const float countValue = values[at++];
            int64_t bones = 0;
            // The bound is the number of full groups of four left. In the example above it is (9 -
            // 1) / 4 = 2, so the reads up to values[at + 3] below stay inside the array.
            if (!whole(countValue, static_cast<int64_t>((values.size() - at) / 4), "a vertex's bone count", bones))
                return false;
            mesh.bones.push_back(static_cast<int32_t>(bones));
            for (int64_t k = 0; k < bones; ++k) {
                int64_t bone = 0;
                if (!whole(values[at], boneCount - 1, "a weight's bone index", bone)) return false;
                mesh.bones.push_back(static_cast<int32_t>(bone));
                mesh.weights.insert(mesh.weights.end(), {values[at + 1], values[at + 2], values[at + 3]});
                at += 4;
            }
        }
        // Each of the count vertices was read, so anything left over means the two arrays
        // disagree.
        if (at != values.size()) return Fail("more weighted vertices than uvs");
        return true;
    }

    // Without a "curve" member the caller's default curve stays as it is. A string must be
    // "stepped"; an array gives the four control numbers of a Bezier.
    bool Curve(json_object* key, qsk::Curve& curve) {
        json_object* value = Member(key, "curve");
        if (value == nullptr) return true;
        if (json_object_is_type(value, json_type_string)) {
            if (Text(value) != "stepped") return Fail("curve " + Quoted(Text(value)) + " is not \"stepped\"");
            curve.kind = Curve::Kind::Stepped;
            return true;
        }
        std::vector<float> controls;
        if (!Numbers(value, "curve", controls)) return false;
        if (controls.size() != 4) return Fail("a curve needs four numbers");
        curve = {Curve::Kind::Bezier, controls[0], controls[1], controls[2], controls[3]};
        return true;
    }

    // The keys of one timeline; value reads a key's own values.
    bool ReadKeys(json_object* list, float& duration, Keys& keys, const std::function<bool(json_object*)>& value) {
        // Fills three parallel lists: a key's time and curve here, its own values through the
        // callback. Each key must add the same number of values, since Sample finds them by index
        // times width.
        if (!Array(list, "the timeline")) return false;
        const size_t n = json_object_array_length(list);
        for (size_t i = 0; i < n; ++i) {
            json_object* key = json_object_array_get_idx(list, i);
            if (!Object(key, "a key")) return false;
            json_object* time = Member(key, "time");
            float t;
            if (time == nullptr) return Fail("a key has no time");
            if (!Number(time, "time", t)) return false;
            // Animation looks keys up by binary search, which needs ascending times. Equal times
            // are allowed, and the lookup then takes the last of them.
            if (!keys.times.empty() && t < keys.times.back()) return Fail("keys out of time order");
            qsk::Curve curve;
            // The callback runs before the time and curve are added. If it fails, the whole
            // timeline is given up, so lists of unequal length are never used.
            if (!Curve(key, curve) || !value(key)) return false;
            keys.times.push_back(t);
            keys.curves.push_back(curve);
        }
        // An animation lasts until the latest key of its timelines. The keys are in order, so the
        // last one is enough to look at, and an empty list changes nothing.
        if (!keys.times.empty()) duration = std::max(duration, keys.times.back());
        return true;
    }

    // An animation's "bones" or "slots": for each bone or slot it names (an
    // index from find, -1 when there is none), its timelines by kind.
    using TimelineReader = std::function<bool(int32_t index, const std::string& kind, json_object* keys)>;
    bool Timelines(json_object* owners, const std::string& what, const std::function<int32_t(const char*)>& find,
                   const TimelineReader& read) {
        if (!Object(owners, (what + "s").c_str())) return false;
        return Each(owners, [&](const char* name, json_object* timelines) {
            const int32_t index = find(name);
            if (index < 0) return Fail(what + " " + Quoted(name) + " does not exist");
            if (!Object(timelines, ("the " + what + "'s timelines").c_str())) return false;
            // Kept apart from the context, which still names the animation, so that both appear
            // in: animation "walk": bone "arm": unknown timeline "shear".
            owner_ = what + " " + Quoted(name);
            return Each(timelines, [&](const char* kind, json_object* keys) { return read(index, kind, keys); });
        });
    }

    bool UnknownTimeline(const std::string& kind) { return Fail(owner_ + ": unknown timeline " + Quoted(kind)); }

    // Each timeline kind sets up a callback that reads one key's values: one number for rotate,
    // two for translate and scale. These counts must match the widths Animation::Apply passes to
    // Sample.
    bool BoneTimelines(json_object* bones, Animation& animation) {
        auto find = [&](const char* name) {
            const BoneData* bone = FindBone(name);
            return bone != nullptr ? bone->index : -1;
        };
        return Timelines(bones, "bone", find, [&](int32_t index, const std::string& kind, json_object* list) {
            BoneTimeline timeline{BoneTimeline::Kind::Rotate, index, {}};
            std::function<bool(json_object*)> value;
            if (kind == "rotate") {
                // The callback holds timeline by reference. That works because ReadKeys calls it
                // only while timeline is alive and before it is moved into the animation.
                value = [&](json_object* key) {
                    float angle;
                    if (!Number(key, "angle", 0, angle)) return false;
                    timeline.keys.values.push_back(angle);
                    return true;
                };
            } else if (kind == "translate" || kind == "scale") {
                timeline.kind = kind == "scale" ? BoneTimeline::Kind::Scale : BoneTimeline::Kind::Translate;
                // A missing x or y means no change from the setup pose. Animation::Apply
                // multiplies by scale keys and adds translate keys, so that is 1 for the one and 0
                // for the other.
                const float rest = kind == "scale" ? 1.0f : 0.0f;
                // rest is captured by value because it belongs to this block, which has ended by
                // the time ReadKeys calls the callback; the timeline lives on outside it.
                value = [&, rest](json_object* key) {
                    float x, y;
                    if (!Number(key, "x", rest, x) || !Number(key, "y", rest, y)) return false;
                    timeline.keys.values.insert(timeline.keys.values.end(), {x, y});
                    return true;
                };
            } else {
                return UnknownTimeline(kind);
            }
            if (!ReadKeys(list, animation.duration, timeline.keys, value)) return false;
            animation.boneTimelines.push_back(std::move(timeline));
            return true;
        });
    }

    // Attachment timelines keep names, one per key, and leave the float values empty; colour
    // timelines keep four floats per key and no names.
    bool SlotTimelines(json_object* slots, Animation& animation) {
        auto find = [&](const char* name) {
            const SlotData* slot = FindSlot(name);
            return slot != nullptr ? slot->index : -1;
        };
        return Timelines(slots, "slot", find, [&](int32_t index, const std::string& kind, json_object* list) {
            SlotTimeline timeline{SlotTimeline::Kind::Attachment, index, {}, {}};
            std::function<bool(json_object*)> value;
            if (kind == "attachment") {
                value = [&](json_object* key) {
                    // An absent or null name stays empty, and Animation::Apply takes that as
                    // clearing the slot. It is still added, so that names and times keep the same
                    // indices.
                    std::string name;
                    if (!String(key, "name", false, name)) return false;
                    timeline.names.push_back(std::move(name));
                    return true;
                };
            } else if (kind == "color") {
                timeline.kind = SlotTimeline::Kind::Color;
                value = [&](json_object* key) {
                    // A key without a colour counts as opaque white, not as the slot's setup
                    // colour.
                    float rgba[4] = {1, 1, 1, 1};
                    if (!Colour(key, "color", rgba)) return false;
                    timeline.keys.values.insert(timeline.keys.values.end(), rgba, rgba + 4);
                    return true;
                };
            } else {
                return UnknownTimeline(kind);
            }
            if (!ReadKeys(list, animation.duration, timeline.keys, value)) return false;
            animation.slotTimelines.push_back(std::move(timeline));
            return true;
        });
    }

    bool Animations(json_object* animations) {
        return Section(animations, "animations", "animation", [&](const char* name, json_object* obj) {
            auto animation = std::make_unique<Animation>();
            animation->name = name;
            json_object* bones = Member(obj, "bones");
            json_object* slots = Member(obj, "slots");
            // Both parts are optional, and other members of the animation are passed over without
            // an error.
            if ((bones != nullptr && !BoneTimelines(bones, *animation)) ||
                (slots != nullptr && !SlotTimelines(slots, *animation)))
                return false;
            data_.animations.push_back(std::move(animation));
            return true;
        });
    }

    // Name lookups while reading, the first of a name winning as in
    // SkeletonData's own: texts may hold tens of thousands of bones.
    BoneData* FindBone(std::string_view name) const {
        // Null for an unknown name; the callers turn that into an error with the context of what
        // they were reading.
        const auto it = bones_.find(name);
        return it == bones_.end() ? nullptr : it->second;
    }
    SlotData* FindSlot(std::string_view name) const {
        const auto it = slots_.find(name);
        return it == slots_.end() ? nullptr : it->second;
    }

    // May be null, in which case Region refuses each attachment that needs a region.
    const Atlas* atlas_;
    SkeletonData& data_;
    // The keys are views of names owned by the bones and slots in data_, so these maps are usable
    // only as long as those objects live.
    std::unordered_map<std::string_view, BoneData*> bones_;
    std::unordered_map<std::string_view, SlotData*> slots_;
    std::string error_;
    std::string context_;  // what is being read, for the error text
    std::string owner_;    // the bone or slot whose timelines are being read
};

}  // namespace

// Returns null on failure with the reason in error_. On success the caller owns the data and
// error_ is empty.
std::unique_ptr<SkeletonData> SkeletonJson::Read(std::string_view text) {
    error_.clear();
    // The tokener takes its length as an int, so a longer text would not survive the cast below.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        error_ = "the skeleton text is too long";
        return nullptr;
    }
    // Allocates the tokener with the depth bound, so text nested beyond it ends in a parse error.
    json_tokener* tok = json_tokener_new_ex(kMaxDepth);
    if (tok == nullptr) {
        error_ = "out of memory";
        return nullptr;
    }
    json_object* root = json_tokener_parse_ex(tok, text.data(), static_cast<int>(text.size()));
    // The status and the end position belong to the tokener, so both are fetched before it is
    // freed. The parsed tree is separate and outlives it.
    const json_tokener_error status = json_tokener_get_error(tok);
    size_t end = root != nullptr ? json_tokener_get_parse_end(tok) : text.size();
    json_tokener_free(tok);
    if (root == nullptr) {
        // The status "continue" means that the text was valid so far but stopped in the middle of
        // a value; other statuses are described by json-c itself.
        error_ = status == json_tokener_continue ? std::string("the skeleton text ends early")
                                                 : std::string("bad JSON: ") + json_tokener_error_desc(status);
        return nullptr;
    }
    // The tokener stops after the first complete value, so what follows is checked here: blanks
    // and line ends may trail, anything else is refused.
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            error_ = "bad JSON: text after the skeleton object";
            json_object_put(root);
            return nullptr;
        }
    }
    auto data = std::make_unique<SkeletonData>();
    JsonReader reader(atlas_, *data);
    const bool ok = reader.Read(root);
    // The tree can go before the result is looked at, since the reader has copied names and
    // numbers into data and its error text is a string of its own.
    json_object_put(root);
    if (!ok) {
        error_ = reader.Error();
        return nullptr;
    }
    return data;
}

std::unique_ptr<SkeletonData> SkeletonJson::ReadFile(const std::string& path) {
    std::string text;
    // A read failure leaves its message in error_. After a successful read, Read clears error_
    // itself before parsing.
    if (!ReadWholeFile(path, text, error_)) return nullptr;
    return Read(text);
}

// Searches the list from the front, so the first bone of a name wins, as in the reader's map. An
// unknown name gives null, and the data keeps ownership of what is returned.
BoneData* SkeletonData::FindBone(std::string_view name) const {
    for (const auto& b : bones)
        if (b->name == name) return b.get();
    return nullptr;
}
// Follows the same rule as FindBone, so a slot hidden behind an earlier one of the same name is
// reached only by its index.
SlotData* SkeletonData::FindSlot(std::string_view name) const {
    for (const auto& s : slots)
        if (s->name == name) return s.get();
    return nullptr;
}
// Covers the default skin too, because defaultSkin points into this same list.
Skin* SkeletonData::FindSkin(std::string_view name) const {
    for (const auto& s : skins)
        if (s->Name() == name) return s.get();
    return nullptr;
}
// AnimationStateData::SetMix and AnimationState::SetAnimation look names up through this and test
// for null themselves. The pointers they keep are valid only as long as this data lives.
Animation* SkeletonData::FindAnimation(std::string_view name) const {
    for (const auto& a : animations)
        if (a->name == name) return a.get();
    return nullptr;
}

}  // namespace qsk
