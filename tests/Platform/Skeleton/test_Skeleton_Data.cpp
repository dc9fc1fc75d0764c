// Reading skeleton and atlas texts: the hand-written fixture loads whole,
// its names in text order as Python's json reads them, its pages through
// the texture hooks, files through the read hook, and skins resolve their
// attachments.
#include <map>

#include "SkeletonScenario.h"

namespace {

using skeltest::FixturePath;

// The texture hooks as the engine will install them: a texture id per page
// made, the page's size from the image, every page disposed.
struct TextureLog {
    std::vector<std::string> made;             // the paths asked for
    std::vector<int32_t> disposed;             // texture ids
    // Looked up by the exact path string, so a test has to fill in each key just as the loader
    // will ask for it, slashes included.
    std::map<std::string, std::string> files;  // served by the read hook
};
// The hooks are plain functions with no state of their own, so they reach the running test's log
// through this pointer. It is null outside a test's SetUp and TearDown, and the hooks dereference
// it unchecked.
TextureLog* g_log = nullptr;

// The id counts from the log: the push comes first, so the first page of a test gets 101 and the
// second 102. Width and height are left as they are, so sizes seen in tests with this hook do not
// come from it.
void MakeTexture(qsk::AtlasPage& page, const char* path) {
    g_log->made.push_back(path);
    page.texture = 100 + static_cast<int32_t>(g_log->made.size());
}
// Logs the id the page holds at disposal, which lets a test match disposals to the ids MakeTexture
// gave out and see their order.
void DisposeTexture(qsk::AtlasPage& page) { g_log->disposed.push_back(page.texture); }
// The path is not normalised before the lookup. When it is unknown the result is false and
// contents stays untouched.
bool ServeFile(const char* path, std::string& contents) {
    const auto it = g_log->files.find(path);
    if (it == g_log->files.end()) return false;
    contents = it->second;
    return true;
}

// Every test starts with an empty log and both texture hooks installed. The read hook stays null
// here, so the fixture files come from disk. Inside this class the bare name SkeletonData means
// the fixture, hence the qsk:: on the loaded data's type.
class SkeletonData : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the hooks go in, because they use the log as soon as a page is made.
        g_log = &log_;
        qsk::SetHooks({MakeTexture, DisposeTexture, nullptr});
    }
    void TearDown() override {
        // The hooks are global and would leak into the next test. They go before the pointer does,
        // so that an installed hook does not meet a null log.
        qsk::SetHooks({});
        g_log = nullptr;
    }

    // Uses EXPECT since ASSERT returns without a value and cannot stand in a function that returns
    // one. The test therefore goes on after a failure, and callers must check for null themselves.
    std::unique_ptr<qsk::Atlas> LoadAtlas() {
        std::string error;
        auto atlas = qsk::Atlas::ReadFile(FixturePath("hero.atlas"), error);
        EXPECT_NE(atlas, nullptr) << error;
        return atlas;
    }
    // The fixture skeleton on its atlas (kept in atlas_); null on failure.
    std::unique_ptr<qsk::SkeletonData> LoadHero() {
        // The fixture owns the atlas so that it outlives the returned data, whose attachments
        // point to regions. A second call in the same test replaces the atlas and destroys the one
        // that earlier data was read with.
        atlas_ = LoadAtlas();
        if (atlas_ == nullptr) return nullptr;
        qsk::SkeletonJson reader(atlas_.get());
        auto data = reader.ReadFile(FixturePath("hero.json"));
        EXPECT_NE(data, nullptr) << reader.Error();
        return data;
    }

    std::unique_ptr<qsk::Atlas> atlas_;

    // Members die in reverse order after TearDown, so the log is gone before atlas_ is destroyed.
    // Pages disposed that late must not reach the logging hooks, which TearDown has removed by
    // then.
    TextureLog log_;
};

// One space between names, as Python's print puts between its arguments, so the two outputs can be
// compared as text. An empty list gives an empty string, like a print of nothing.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

TEST_F(SkeletonData, HandWrittenSkeletonLoadsWithItsAtlasAndListsItsNames) {
    auto data = LoadHero();
    ASSERT_NE(data, nullptr);

    // Python's json reads the same names in the same order.
    const RunResult names =
        RunProgram(support::Python(),
                   "-c 'import json, sys\nd = json.load(open(sys.argv[1]))\n"
                   "print(*[b[\"name\"] for b in d[\"bones\"]])\nprint(*[s[\"name\"] for s in d[\"slots\"]])\n"
                   "print(*d[\"skins\"])\nprint(*d[\"animations\"])\n"
                   "print(*[b.get(\"parent\", \"-\") for b in d[\"bones\"]])\n"
                   "print(*[s[\"bone\"] + \"/\" + s.get(\"attachment\", \"-\") for s in d[\"slots\"]])' " +
                       FixturePath("hero.json"));
    ASSERT_EQ(names.code, 0) << names.out;
    // One list for each line the script prints; a new print in the script needs its list here.
    std::vector<std::string> bones, slots, skins, animations, parents, slotBones;
    for (const auto& b : data->bones) {
        bones.push_back(b->name);
        // The dash stands for a root bone, matching the default in the script's get for a bone
        // without a parent.
        parents.push_back(b->parent ? b->parent->name : "-");
    }
    for (const auto& s : data->slots) {
        slots.push_back(s->name);
        // An empty attachment name means the slot sets none, which the script prints as a dash
        // too.
        slotBones.push_back(s->bone->name + "/" + (s->attachmentName.empty() ? "-" : s->attachmentName));
    }
    for (const auto& s : data->skins) skins.push_back(s->Name());
    for (const auto& a : data->animations) animations.push_back(a->name);
    // The order of the lists must follow the order of the prints, and the last line also ends in a
    // newline because print adds one.
    EXPECT_EQ(Joined(bones) + "\n" + Joined(slots) + "\n" + Joined(skins) + "\n" + Joined(animations) + "\n" +
                  Joined(parents) + "\n" + Joined(slotBones) + "\n",
              names.out);

    // A three-bone chain with its setup values.
    ASSERT_EQ(data->bones.size(), 3u);
    const qsk::BoneData& head = *data->bones[2];
    EXPECT_EQ(head.parent, data->bones[1].get());
    EXPECT_EQ(data->bones[1]->parent, data->bones[0].get());
    EXPECT_EQ(data->bones[0]->parent, nullptr);
    EXPECT_FLOAT_EQ(head.length, 30);
    EXPECT_FLOAT_EQ(head.x, 62);
    EXPECT_FLOAT_EQ(head.y, -1.5f);
    EXPECT_FLOAT_EQ(head.rotation, -12.5f);
    EXPECT_FLOAT_EQ(head.scaleX, 1.1f);
    EXPECT_FLOAT_EQ(head.scaleY, 0.9f);
    EXPECT_FLOAT_EQ(data->bones[0]->scaleX, 1);  // defaults
    const qsk::SlotData& headSlot = *data->slots[1];
    EXPECT_FLOAT_EQ(headSlot.r, 1);
    // A channel is its byte over 255, so 0xCC gives 0.8, while 0x80 gives about 0.502 and not one
    // half.
    EXPECT_FLOAT_EQ(headSlot.g, 0xCC / 255.0f);
    EXPECT_FLOAT_EQ(headSlot.b, 0x88 / 255.0f);
    EXPECT_FLOAT_EQ(headSlot.a, 0x80 / 255.0f);

    // Two skins, each attachment of its kind on its region.
    ASSERT_EQ(data->defaultSkin, data->FindSkin("default"));
    const qsk::Skin& armour = *data->FindSkin("armour");
    // The slot is an index into the skeleton's slots. The region is null for a bounding box, which
    // is not drawn from the atlas.
    struct Expect {
        const qsk::Skin* skin;
        int32_t slot;
        const char* name;
        qsk::AttachmentType type;
        const char* region;
    };
    // The same slot and name can differ in kind between skins: body in slot 0 is a region in the
    // default skin and a weighted mesh in armour. The region's name need not be the attachment's
    // either, as with body on plate.
    const Expect kinds[] = {
        {data->defaultSkin, 0, "body", qsk::AttachmentType::Region, "body"},
        {data->defaultSkin, 0, "hitbox", qsk::AttachmentType::BoundingBox, nullptr},
        {data->defaultSkin, 1, "face", qsk::AttachmentType::Mesh, "face"},
        {&armour, 0, "body", qsk::AttachmentType::WeightedMesh, "plate"},
        {&armour, 1, "face", qsk::AttachmentType::Region, "helmet"},
    };
    for (const Expect& e : kinds) {
        SCOPED_TRACE(e.skin->Name() + "/" + e.name);
        const qsk::Attachment* a = e.skin->GetAttachment(e.slot, e.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Type(), e.type);
        EXPECT_EQ(a->Name(), e.name);
        // The expected type picks the cast. Plain and weighted meshes share MeshAttachment, so one
        // branch serves both, and a bounding box has no region to compare.
        if (e.type == qsk::AttachmentType::Region) {
            EXPECT_EQ(static_cast<const qsk::RegionAttachment*>(a)->region->name, e.region);
        } else if (e.type != qsk::AttachmentType::BoundingBox) {
            EXPECT_EQ(static_cast<const qsk::MeshAttachment*>(a)->region->name, e.region);
        }
    }
    EXPECT_EQ(data->defaultSkin->GetAttachment(1, "body"), nullptr);  // attachments belong to a slot
    EXPECT_EQ(data->defaultSkin->AttachmentCount(), 3u);
    const auto* plate = static_cast<const qsk::MeshAttachment*>(armour.GetAttachment(0, "body"));
    EXPECT_EQ(plate->VertexCount(), 4);
    // A run for each vertex: the number of bones, then their indices. Here that reads 1 (1), 2 (1,
    // 2), 2 (1, 2), 3 (0, 1, 2), which makes four runs for the four vertices.
    EXPECT_EQ(plate->bones, (std::vector<int32_t>{1, 1, 2, 1, 2, 2, 1, 2, 3, 0, 1, 2}));
    // Two triangles sharing the edge from vertex 0 to vertex 2, together a quad.
    EXPECT_EQ(plate->triangles, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));

    // Durations: the last key's time over all timelines.
    EXPECT_FLOAT_EQ(data->FindAnimation("walk")->duration, 1.5f);
    EXPECT_FLOAT_EQ(data->FindAnimation("hit")->duration, 0.5f);
    EXPECT_EQ(data->FindAnimation("run"), nullptr);
}

TEST_F(SkeletonData, AtlasPagesAndRegionsComeThroughTheTextureHooks) {
    {
        // The inner scope destroys the atlas before the disposal check below it.
        auto atlas = LoadAtlas();
        ASSERT_NE(atlas, nullptr);
        const std::string dir = support::SourceDir() + "/tests/Platform/Skeleton/fixtures/";
        // A page's path is the atlas file's own folder followed by the page name written in the
        // text.
        EXPECT_EQ(log_.made, (std::vector<std::string>{dir + "hero.png", dir + "hero2.png"}));
        ASSERT_EQ(atlas->Pages().size(), 2u);
        const qsk::AtlasPage& second = *atlas->Pages()[1];
        EXPECT_EQ(atlas->FirstPage()->name, "hero.png");
        EXPECT_EQ(atlas->FirstPage()->width, 256);
        EXPECT_EQ(atlas->FirstPage()->height, 128);
        EXPECT_EQ(atlas->FirstPage()->texture, 101);
        EXPECT_EQ(second.texture, 102);
        EXPECT_EQ(atlas->FirstRegion()->name, "body");
        ASSERT_EQ(atlas->Regions().size(), 4u);

        // A trimmed region turned on its page covers height x width pixels.
        const qsk::AtlasRegion& helmet = *atlas->FindRegion("helmet");
        EXPECT_EQ(helmet.page, &second);
        EXPECT_TRUE(helmet.rotate);
        EXPECT_EQ(helmet.x, 4);
        EXPECT_EQ(helmet.y, 4);
        // Width and height are those of the upright image, before the turn.
        EXPECT_EQ(helmet.width, 30);
        EXPECT_EQ(helmet.height, 44);
        EXPECT_EQ(helmet.originalWidth, 34);
        EXPECT_EQ(helmet.originalHeight, 48);
        EXPECT_EQ(helmet.offsetX, 1);
        EXPECT_EQ(helmet.offsetY, 3);
        EXPECT_EQ(helmet.index, -1);
        EXPECT_FLOAT_EQ(helmet.u, 4 / 64.0f);
        EXPECT_FLOAT_EQ(helmet.v, 4 / 64.0f);
        // The turn swaps the sides: the region starts at 4, 4 and runs 44 pixels across and 30
        // down, so it ends at 48 and 34 on a 64 by 64 page.
        EXPECT_FLOAT_EQ(helmet.u2, 48 / 64.0f);
        EXPECT_FLOAT_EQ(helmet.v2, 34 / 64.0f);
        const qsk::AtlasRegion& plate = *atlas->FindRegion("plate");
        EXPECT_TRUE(plate.rotate);
        EXPECT_FLOAT_EQ(plate.u2, 196 / 256.0f);
        EXPECT_FLOAT_EQ(plate.v2, 52 / 128.0f);
        const qsk::AtlasRegion& face = *atlas->FindRegion("face");
        EXPECT_FALSE(face.rotate);
        EXPECT_FLOAT_EQ(face.u, 64 / 256.0f);
        EXPECT_FLOAT_EQ(face.v2, 42 / 128.0f);
        EXPECT_EQ(atlas->FindRegion("nothing"), nullptr);
        EXPECT_TRUE(log_.disposed.empty());
    }
    // Both pages go exactly once, in the order they were made.
    EXPECT_EQ(log_.disposed, (std::vector<int32_t>{101, 102}));
}

// A hand-made page carries a texture its maker keeps (a sprite's texture
// page): neither hook sees it, alone or beside pages read from a text.
TEST_F(SkeletonData, HandMadePagesKeepTheirTexturesFromTheHooks) {
    {
        qsk::Atlas hand;
        hand.AddPage("spr_ship", 64, 64, 7);
        auto atlas = LoadAtlas();
        ASSERT_NE(atlas, nullptr);
        atlas->AddPage("spr_wing", 32, 32, 8);
        // Four pages exist by now, two read and two added by hand, yet the make hook ran just for
        // the two that were read.
        EXPECT_EQ(log_.made.size(), 2u);
    }
    // Textures 7 and 8 are absent although both atlases are destroyed, the second one holding a
    // hand-made page beside its read ones.
    EXPECT_EQ(log_.disposed, (std::vector<int32_t>{101, 102}));
}

TEST_F(SkeletonData, TheTextureHookMaySetAPageSizeTheTextLacks) {
    // Replaces the fixture's hooks, so nothing is logged in this test.
    qsk::SetHooks({[](qsk::AtlasPage& page, const char*) {
                       page.width = 50;
                       page.height = 20;
                   },
                   nullptr, nullptr});
    std::string error;
    auto atlas = qsk::Atlas::Parse("sheet.png\nr\nxy: 10, 5\nsize: 20, 10\n", "", error);
    ASSERT_NE(atlas, nullptr) << error;
    const qsk::AtlasRegion& r = *atlas->FirstRegion();
    // Needs the hook's size before the coordinates are worked out: on a 50 by 20 page, x 10 / 50
    // is 0.2 and y 5 / 20 is 0.25, and the far corner at 30, 15 gives 0.6 and 0.75.
    EXPECT_FLOAT_EQ(r.u, 0.2f);
    EXPECT_FLOAT_EQ(r.v, 0.25f);
    EXPECT_FLOAT_EQ(r.u2, 0.6f);
    EXPECT_FLOAT_EQ(r.v2, 0.75f);
    EXPECT_EQ(r.originalWidth, 20);  // orig defaults to size
    EXPECT_EQ(r.originalHeight, 10);
}

TEST_F(SkeletonData, FilesAreReadThroughTheReadHook) {
    qsk::SetHooks({MakeTexture, DisposeTexture, ServeFile});
    // Mixed separators on purpose: the folder is all that comes before the last one, and it must
    // come back unchanged in the page paths.
    log_.files["pack\\chars/hero.atlas"] = skeltest::Fixture("hero.atlas");
    log_.files["pack\\chars/hero.json"] = skeltest::Fixture("hero.json");
    std::string error;
    auto atlas = qsk::Atlas::ReadFile("pack\\chars/hero.atlas", error);
    ASSERT_NE(atlas, nullptr) << error;
    EXPECT_EQ(log_.made, (std::vector<std::string>{"pack\\chars/hero.png", "pack\\chars/hero2.png"}));
    qsk::SkeletonJson reader(atlas.get());
    EXPECT_NE(reader.ReadFile("pack\\chars/hero.json"), nullptr) << reader.Error();

    // A file the hook cannot read fails with its path.
    EXPECT_EQ(reader.ReadFile("pack/missing.json"), nullptr);
    EXPECT_EQ(reader.Error(), "Cannot read \"pack/missing.json\"");
    EXPECT_EQ(qsk::Atlas::ReadFile("missing.atlas", error), nullptr);
    EXPECT_EQ(error, "Cannot read \"missing.atlas\"");
    // The default reader opens real files; a folder is no file.
    qsk::SetHooks({});
    EXPECT_NE(qsk::Atlas::ReadFile(FixturePath("hero.atlas"), error), nullptr) << error;
    EXPECT_EQ(qsk::Atlas::ReadFile(FixturePath(""), error), nullptr);
}

TEST_F(SkeletonData, SkinsResolveAttachmentsCurrentSkinFirstThenTheDefault) {
    auto data = LoadHero();
    ASSERT_NE(data, nullptr);
    qsk::Skeleton skeleton(*data);
    const qsk::Skin& armour = *data->FindSkin("armour");

    // Without a skin, setup attachments come from the default skin.
    EXPECT_EQ(skeleton.CurrentSkin(), nullptr);
    EXPECT_EQ(&skeleton.RootBone(), &skeleton.Bones()[0]);
    EXPECT_EQ(skeleton.Slots()[0].attachment, data->defaultSkin->GetAttachment(0, "body"));
    EXPECT_EQ(skeleton.Slots()[1].attachment, data->defaultSkin->GetAttachment(1, "face"));
    // The draw order points into the skeleton's own slots and starts in slot order.
    EXPECT_EQ(skeleton.DrawOrder(), (std::vector<qsk::Slot*>{&skeleton.Slots()[0], &skeleton.Slots()[1]}));

    // Setting a skin keeps the slots' attachments until their setup pose.
    ASSERT_TRUE(skeleton.SetSkin("armour"));
    EXPECT_EQ(skeleton.CurrentSkin(), &armour);
    EXPECT_EQ(skeleton.Slots()[0].attachment, data->defaultSkin->GetAttachment(0, "body"));
    // Looks up the setup attachment names again, and this time armour is searched first.
    skeleton.SetSlotsToSetupPose();
    EXPECT_EQ(skeleton.Slots()[0].attachment, armour.GetAttachment(0, "body"));
    EXPECT_EQ(skeleton.Slots()[1].attachment, armour.GetAttachment(1, "face"));
    // Names the current skin lacks fall back to the default skin.
    EXPECT_EQ(skeleton.GetAttachment(0, "hitbox"), data->defaultSkin->GetAttachment(0, "hitbox"));
    // The fallback is still bound to the slot: hitbox belongs to slot 0 in the default skin, so
    // slot 1 finds none.
    EXPECT_EQ(skeleton.GetAttachment(1, "hitbox"), nullptr);
    // An unknown skin is refused and the current one stays.
    EXPECT_FALSE(skeleton.SetSkin("cape"));
    EXPECT_EQ(skeleton.CurrentSkin(), &armour);

    struct Case {
        const char* slot;
        const char* attachment;
        bool done;
        const qsk::Attachment* after;  // the body slot's attachment
    };
    // The rows run in order on one skeleton, each starting from what the last one left. The
    // refused face keeps hitbox in place, and the unknown slot cape leaves the body slot cleared
    // by the row before, so moving a row changes the expected results.
    const Case cases[] = {
        {"body", "hitbox", true, data->defaultSkin->GetAttachment(0, "hitbox")},
        {"body", "face", false, data->defaultSkin->GetAttachment(0, "hitbox")},  // another slot's
        {"body", "", true, nullptr},
        {"cape", "body", false, nullptr},
        {"body", "body", true, armour.GetAttachment(0, "body")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + "/" + c.attachment);
        EXPECT_EQ(skeleton.SetAttachment(c.slot, c.attachment), c.done);
        EXPECT_EQ(skeleton.Slots()[0].attachment, c.after);
    }
    // Lookups by name give pointers into the skeleton's own lists; an unknown name gives -1 for an
    // index and null for a pointer.
    EXPECT_EQ(skeleton.FindSlot("head"), &skeleton.Slots()[1]);
    EXPECT_EQ(skeleton.FindSlotIndex("cape"), -1);
    EXPECT_EQ(skeleton.FindBone("head"), &skeleton.Bones()[2]);
    EXPECT_EQ(skeleton.FindBone("tail"), nullptr);
}

}  // namespace
