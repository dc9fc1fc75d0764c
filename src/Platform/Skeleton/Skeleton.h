// Platform layer interface: Skeleton. The skeletal-animation kit under the
// skeleton sprites: an atlas text and a skeleton text read into shared data,
// skeletons posed from that data, animation tracks mixed over them, and the
// world geometry of their attachments and bounding boxes.
//
// The layer is pure computation over json-c, so it has one implementation,
// linked by the program and the tests alike. What it needs of the engine (a
// page texture made and disposed, a file read) goes through Hooks, each with a
// working default.
//
// Units: lengths in skeleton units, angles in degrees counter-clockwise with y
// up, times in seconds, colours as floats 0..1, atlas positions in pixels of
// the page with y down.
//
// Ownership: an Atlas owns its pages and regions; SkeletonData owns its bones,
// slots, skins (which own their attachments) and animations, and refers to
// the atlas's regions, so the atlas outlives it. A Skeleton, an
// AnimationStateData and Bounds refer to the data they were made from, which
// outlives them; an AnimationState refers to its AnimationStateData.
//
// Texts are outside input: every reader checks every reference, count and
// number, and on any fault hands back nothing with an error text.
//
// Thread: main thread. The kit-wide settings (hooks, y-down) are not locked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qsk {

// Counts a text may hold: vertices of one attachment, and bones, slots and
// tracks (each below 2^16).
constexpr int32_t kMaxVertices = 65536;
constexpr int32_t kMaxBones = 65535;
constexpr int32_t kMaxSlots = 65535;
constexpr int32_t kMaxTracks = 65535;

// ---- kit-wide settings

struct AtlasPage;

struct Hooks {
    // Called once for every page an atlas text names, as soon as its setting
    // lines are read and before its regions' texture coordinates are worked
    // out: makes the page's texture from the image at path (the atlas
    // directory joined with the page name), stores its id in page.texture and
    // may set page.width and page.height. Null: the page has no texture.
    void (*createPageTexture)(AtlasPage& page, const char* path) = nullptr;
    // Called for every page the texture hook was called for, when its atlas
    // is destroyed, and for the pages made so far of a text that turns out
    // faulty. Hand-made pages are not passed: their texture belongs to
    // whoever made them (a sprite's texture page). Null: nothing.
    void (*disposePageTexture)(AtlasPage& page) = nullptr;
    // Reads the whole file at path into contents; false when it cannot be
    // read. Null: the file is opened with std::fopen.
    bool (*readFile)(const char* path, std::string& contents) = nullptr;
};
// Members left null take their defaults.
void SetHooks(const Hooks& hooks);
const Hooks& GetHooks();

// Y-down mode: world positions measured from the skeleton's origin have their
// y negated, so a skeleton made with y up draws upright in y-down screen
// coordinates. Off at start; every drawing entry turns it on first.
void SetYDown(bool yDown);
bool YDown();

// ---- atlas

struct AtlasPage {
    std::string name;               // the image file name as the text gives it
    int32_t width = 0, height = 0;  // pixels
    int32_t texture = -1;           // the engine's texture id; -1: none
    // The texture hook was called for the page, so the dispose hook is too.
    bool hookTexture = false;
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int32_t x = 0, y = 0;           // top-left corner in the page
    int32_t width = 0, height = 0;  // the packed image's size, unrotated
    // The image before trimming, and where the trimmed part sits in it,
    // measured from its bottom-left corner with y up.
    int32_t originalWidth = 0, originalHeight = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t index = -1;  // frame index of a numbered image; -1 none
    // Packed turned 90 degrees counter-clockwise: the region then covers
    // height x width pixels of the page.
    bool rotate = false;
    // Texture coordinates of the covered rectangle's top-left and
    // bottom-right corners.
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

class Atlas {
  public:
    // An atlas text: blocks split by empty lines, each a page (its file name
    // line, then "key: value" setting lines of which "size: w,h" is read)
    // followed by its regions (a name line, then "rotate:", "xy:", "size:",
    // "orig:", "offset:", "index:"; xy and size are required, others
    // default). Names cannot hold ':'. Unknown setting keys are skipped. dir
    // is joined to page names for the texture hook ("" for none). Null with
    // error set when the text is faulty or names no region.
    static std::unique_ptr<Atlas> Parse(std::string_view text, std::string_view dir, std::string& error);
    // The same over a file read through the read hook; dir is the path up to
    // its last '/' or '\\'.
    static std::unique_ptr<Atlas> ReadFile(const std::string& path, std::string& error);

    // An empty atlas, to be filled by hand.
    Atlas() = default;
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Hand-made entries: neither texture hook is called for the page; the
    // region's texture coordinates are kept as given and its page is set to
    // page.
    AtlasPage& AddPage(std::string name, int32_t width, int32_t height, int32_t texture);
    AtlasRegion& AddRegion(AtlasPage& page, AtlasRegion region);

    const std::vector<std::unique_ptr<AtlasPage>>& Pages() const { return pages_; }
    const std::vector<std::unique_ptr<AtlasRegion>>& Regions() const { return regions_; }
    const AtlasPage* FirstPage() const { return pages_.empty() ? nullptr : pages_.front().get(); }
    const AtlasRegion* FirstRegion() const { return regions_.empty() ? nullptr : regions_.front().get(); }
    // The first region of that name, or null.
    const AtlasRegion* FindRegion(std::string_view name) const;

  private:
    std::vector<std::unique_ptr<AtlasPage>> pages_;
    std::vector<std::unique_ptr<AtlasRegion>> regions_;
};

// ---- skeleton data

struct BoneData {
    std::string name;
    int32_t index = 0;
    BoneData* parent = nullptr;  // an earlier bone; null for a root
    // The setup pose, shared by every skeleton made from the data.
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int32_t index = 0;
    BoneData* bone = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachmentName;  // the setup attachment; empty: none
};

enum class AttachmentType { Region, Mesh, WeightedMesh, BoundingBox };

class Bone;
class Skeleton;

class Attachment {
  public:
    Attachment(AttachmentType type, std::string name) : type_(type), name_(std::move(name)) {}
    virtual ~Attachment() = default;
    AttachmentType Type() const { return type_; }
    const std::string& Name() const { return name_; }

  private:
    AttachmentType type_;
    std::string name_;
};

// A textured quad on one atlas region, placed in its slot's bone.
class RegionAttachment : public Attachment {
  public:
    // Width and height from the region's original size, the rest at rest
    // values; offsets and texture coordinates worked out.
    RegionAttachment(std::string name, const AtlasRegion& region);

    const AtlasRegion* region;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0;
    // Corners c1..c4 in the bone's space: bottom-left, top-left, top-right,
    // bottom-right (before y-down), x and y each; the region's offsets move
    // a trimmed image inside the quad.
    float offset[8] = {};
    float uvs[8] = {};  // the texture coordinates of the same corners

    // Works offset out again after x, y, rotation, scales or size changed.
    void UpdateOffset();
    // The four corners in world space, x and y each.
    void ComputeWorldVertices(const Bone& bone, float out[8]) const;
};

// A textured triangle mesh on one atlas region. Unweighted, vertices are x, y
// pairs in the slot's bone; weighted, every vertex lists the bones it follows
// with a weight each and sits at the sum of weight x bone world x (x, y).
class MeshAttachment : public Attachment {
  public:
    MeshAttachment(AttachmentType type, std::string name, const AtlasRegion& region)
        : Attachment(type, std::move(name)), region(&region) {}

    const AtlasRegion* region;
    std::vector<float> regionUVs;     // u, v pairs within the region, v down
    std::vector<float> uvs;           // the same on the page
    std::vector<uint16_t> triangles;  // vertex indices, three a triangle
    std::vector<float> vertices;      // unweighted: x, y pairs
    // Weighted: for each vertex its bone count, then that many bone indices;
    // weights holds x, y, weight for each of those bones in the same order.
    std::vector<int32_t> bones;
    std::vector<float> weights;

    bool Weighted() const { return Type() == AttachmentType::WeightedMesh; }
    int32_t VertexCount() const { return static_cast<int32_t>(regionUVs.size() / 2); }
    // Maps regionUVs onto the region's rectangle of the page.
    void UpdateUVs();
    // x, y of every vertex in world space into out (2 x VertexCount floats).
    void ComputeWorldVertices(const Skeleton& skeleton, const Bone& slotBone, float* out) const;
};

// A polygon for hit tests, x, y pairs in the slot's bone.
class BoundingBoxAttachment : public Attachment {
  public:
    explicit BoundingBoxAttachment(std::string name) : Attachment(AttachmentType::BoundingBox, std::move(name)) {}

    std::vector<float> vertices;
    int32_t VertexCount() const { return static_cast<int32_t>(vertices.size() / 2); }
    void ComputeWorldVertices(const Bone& bone, float* out) const;
};

class Skin {
  public:
    explicit Skin(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    // Replaces an attachment of the same slot and name.
    void AddAttachment(int32_t slotIndex, std::unique_ptr<Attachment> attachment);
    const Attachment* GetAttachment(int32_t slotIndex, std::string_view name) const;
    size_t AttachmentCount() const { return attachments_.size(); }
    struct Entry {
        int32_t slot;
        const Attachment* attachment;
    };
    // Every attachment with its slot index, by slot, then by name.
    std::vector<Entry> Entries() const;

  private:
    struct Key {
        int32_t slot;
        std::string name;
    };
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.slot != b.slot ? a.slot < b.slot : std::string_view(a.name) < std::string_view(b.name);
        }
    };
    std::string name_;
    std::map<Key, std::unique_ptr<Attachment>, KeyLess> attachments_;
};

// The interpolation from one key to the next: linear, held until the next
// key, or a cubic Bezier from (0, 0) to (1, 1) over the controls (cx1, cy1),
// (cx2, cy2), read as y for the x the time fraction gives.
struct Curve {
    enum class Kind : uint8_t { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    float Apply(float fraction) const;
};

// Keys of one timeline, in time order. values holds `width` floats a key.
struct Keys {
    std::vector<float> times;
    std::vector<float> values;
    std::vector<Curve> curves;  // curves[i] leads from key i to key i + 1
    // The values at time into out (width floats); false before the first key.
    // angles: each value moves along the shorter arc to the next key's.
    bool Sample(float time, int32_t width, float* out, bool angles = false) const;
};

struct BoneTimeline {
    enum class Kind : uint8_t { Rotate, Translate, Scale };
    Kind kind;
    int32_t bone;
    Keys keys;  // rotate: angle; translate, scale: x, y
};

struct SlotTimeline {
    enum class Kind : uint8_t { Attachment, Color };
    Kind kind;
    int32_t slot;
    Keys keys;                       // color: r, g, b, a; attachment: no values
    std::vector<std::string> names;  // attachment: one a key, empty clears
};

class Animation {
  public:
    std::string name;
    float duration = 0;  // the last key's time over all timelines
    std::vector<BoneTimeline> boneTimelines;
    std::vector<SlotTimeline> slotTimelines;

    // Poses the skeleton at time (taken modulo the duration when looping),
    // moving every keyed value alpha of the way from its current value to
    // the keyed one: rotation along the shorter arc to setup + keyed angle,
    // translation to setup + keyed, scale to setup x keyed. Attachment keys
    // take effect whatever alpha is.
    void Apply(Skeleton& skeleton, double time, bool loop, float alpha) const;
};

class SkeletonData {
  public:
    std::vector<std::unique_ptr<BoneData>> bones;  // parents first
    std::vector<std::unique_ptr<SlotData>> slots;  // the setup draw order
    std::vector<std::unique_ptr<Skin>> skins;      // in text order
    Skin* defaultSkin = nullptr;                   // the skin named "default"
    std::vector<std::unique_ptr<Animation>> animations;

    BoneData* FindBone(std::string_view name) const;
    SlotData* FindSlot(std::string_view name) const;
    Skin* FindSkin(std::string_view name) const;
    Animation* FindAnimation(std::string_view name) const;
};

// Reads skeleton texts (JSON) whose attachments take their regions from one
// atlas.
//
// {"bones": [{name, parent, length, x, y, rotation, scaleX, scaleY}],
//  "slots": [{name, bone, color "RRGGBBAA", attachment}],
//  "skins": {skin: {slot: {name: {type "region" | "mesh" | "skinnedmesh" |
//           "boundingbox", path, x, y, rotation, scaleX, scaleY, width,
//           height, uvs, triangles, vertices}}}},
//  "animations": {name: {"bones": {bone: {"rotate": [{time, angle}],
//           "translate": [{time, x, y}], "scale": [{time, x, y}]}},
//           "slots": {slot: {"attachment": [{time, name}],
//           "color": [{time, color}]}}}}}
// Any key may carry "curve": "stepped" or [cx1, cy1, cx2, cy2]. A weighted
// mesh ("skinnedmesh") lists for each vertex its bone count, then bone index,
// x, y, weight for each bone. Keys must come in time order. Other top-level
// members are skipped.
class SkeletonJson {
  public:
    // The atlas regions are looked up in; null: no region resolves.
    explicit SkeletonJson(const Atlas* atlas) : atlas_(atlas) {}
    // Null with Error() set when the text is faulty.
    std::unique_ptr<SkeletonData> Read(std::string_view text);
    // The same over a file read through the read hook.
    std::unique_ptr<SkeletonData> ReadFile(const std::string& path);
    const std::string& Error() const { return error_; }

  private:
    const Atlas* atlas_;
    std::string error_;
};

// ---- posing

class Bone {
  public:
    explicit Bone(const BoneData& data, Bone* parent) : data(&data), parent(parent) { SetToSetupPose(); }

    const BoneData* data;
    Bone* parent;
    // The local pose.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // The world transform: (a b; c d) and the bone's world position.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    void SetToSetupPose();
    float WorldRotation() const;  // degrees, atan2(c, a)
    float WorldScaleX() const;    // length of the first column
    float WorldScaleY() const;    // length of the second column
};

class Slot {
  public:
    Slot(const SlotData& data, Bone& bone) : data(&data), bone(&bone) {}

    const SlotData* data;
    Bone* bone;
    float r = 1, g = 1, b = 1, a = 1;
    const Attachment* attachment = nullptr;  // owned by a skin or the caller
};

class Skeleton {
  public:
    // In the setup pose, without a skin (the default skin still resolves
    // setup attachments).
    explicit Skeleton(const SkeletonData& data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData& Data() const { return *data_; }
    std::vector<Bone>& Bones() { return bones_; }
    const std::vector<Bone>& Bones() const { return bones_; }
    std::vector<Slot>& Slots() { return slots_; }
    const std::vector<Slot>& Slots() const { return slots_; }
    std::vector<Slot*>& DrawOrder() { return drawOrder_; }
    const std::vector<Slot*>& DrawOrder() const { return drawOrder_; }

    float x = 0, y = 0;  // where root bones sit
    bool flipX = false, flipY = false;
    float r = 1, g = 1, b = 1, a = 1;

    // The first bone; data always has one (the reader refuses texts without).
    Bone& RootBone() { return bones_.front(); }
    Bone* FindBone(std::string_view name);
    Slot* FindSlot(std::string_view name);
    int32_t FindSlotIndex(std::string_view name) const;

    const Skin* CurrentSkin() const { return skin_; }
    // Slots keep their attachments; SetSlotsToSetupPose picks the new
    // skin's. Null: no skin.
    void SetSkin(const Skin* skin) { skin_ = skin; }
    // False, changing nothing, when the data has no skin of that name.
    bool SetSkin(std::string_view name);
    // Looked up in the current skin, then in the default skin; null when
    // neither holds it.
    const Attachment* GetAttachment(int32_t slotIndex, std::string_view name) const;
    // The attachment of that name (GetAttachment) put on the slot; an empty
    // name clears it. False when the slot or the attachment is missing.
    bool SetAttachment(std::string_view slotName, std::string_view attachmentName);

    void SetToSetupPose();
    void SetBonesToSetupPose();
    // Colours and setup attachments, and the setup draw order.
    void SetSlotsToSetupPose();
    // Every bone's world transform from its local pose, parents first: world =
    // parent world x translate(x, y) x rotate(rotation) x scale(scaleX,
    // scaleY); a root's parent is the skeleton's place: translate(x, y) with
    // the flipped axes (and y under y-down) negated.
    void UpdateWorldTransform();

  private:
    const SkeletonData* data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<Slot*> drawOrder_;
    const Skin* skin_ = nullptr;
};

// ---- animation tracks

// Mix durations between pairs of animations; a pair without one cuts over at
// once.
class AnimationStateData {
  public:
    explicit AnimationStateData(const SkeletonData& data) : data_(&data) {}

    struct Mix {
        const Animation* from;
        const Animation* to;
        float duration;
    };

    const SkeletonData& Data() const { return *data_; }
    // False when the data has no animation of either name.
    bool SetMix(std::string_view from, std::string_view to, float duration);
    void SetMix(const Animation* from, const Animation* to, float duration);
    float GetMix(const Animation* from, const Animation* to) const;
    const std::vector<Mix>& Mixes() const { return mixes_; }

  private:
    const SkeletonData* data_;
    std::vector<Mix> mixes_;
};

// Times are kept in double precision: a float summing frame steps drifts
// visibly within minutes of play.
struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = false;
    double time = 0;  // seconds since the entry was set
    // While mixing: the entry faded from, which keeps advancing, and how far
    // the fade has gone.
    std::unique_ptr<TrackEntry> previous;
    double mixTime = 0;
    float mixDuration = 0;
};

class AnimationState {
  public:
    explicit AnimationState(const AnimationStateData& data) : data_(&data) {}

    const AnimationStateData& Data() const { return *data_; }
    // Sets the animation on the track (0 <= track < kMaxTracks) from time 0.
    // When the track played another entry and the state data has a mix
    // duration from its animation to this one, that entry fades out over
    // the duration. Null for a bad track or a null animation.
    TrackEntry* SetAnimation(int32_t track, const Animation* animation, bool loop);
    TrackEntry* SetAnimation(int32_t track, std::string_view name, bool loop);
    void ClearTrack(int32_t track);
    void ClearTracks();
    // One past the highest track ever set.
    int32_t TrackCount() const { return static_cast<int32_t>(tracks_.size()); }
    // The track's entry; null when out of range or empty.
    const TrackEntry* GetCurrent(int32_t track) const;
    // Advances every entry (and every entry being faded from) by delta
    // seconds; a fade that has run its duration ends.
    void Update(float delta);
    // The bones and the slots' colours back to their setup pose (slots keep
    // their attachments), then the tracks in order, each over the one
    // before: a fading track applies its old entry whole, then its new one
    // at mixTime / mixDuration.
    void Apply(Skeleton& skeleton) const;

  private:
    const AnimationStateData* data_;
    std::vector<std::unique_ptr<TrackEntry>> tracks_;
};

// ---- bounds

// The world polygons of the bounding-box attachments on a skeleton's slots,
// with their axis-aligned box.
class Bounds {
  public:
    float minX = 0, minY = 0, maxX = 0, maxY = 0;  // all 0 without polygons

    // Recomputes from the skeleton's current world transform (slots in slot
    // order). updateBox: also the axis-aligned box.
    void Update(const Skeleton& skeleton, bool updateBox);
    int32_t Count() const { return static_cast<int32_t>(boxes_.size()); }
    const BoundingBoxAttachment* Box(int32_t i) const { return boxes_[i]; }
    // x, y pairs of polygon i.
    const std::vector<float>& Polygon(int32_t i) const { return polygons_[i]; }

    bool BoxContainsPoint(float x, float y) const;
    // The first attachment whose polygon contains the point (even-odd rule),
    // or null.
    const BoundingBoxAttachment* ContainsPoint(float x, float y) const;
    // The first attachment one of whose edges crosses or touches the
    // segment, or null.
    const BoundingBoxAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;

    static bool PolygonContainsPoint(const std::vector<float>& polygon, float x, float y);
    static bool PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);

  private:
    std::vector<const BoundingBoxAttachment*> boxes_;
    std::vector<std::vector<float>> polygons_;  // kept between updates
};

}  // namespace qsk
