// Room layers: definition layers read from written blocks, the depth-ordered
// layer list built when a room is entered, instances attached by layer id,
// detaching and re-attaching, clearing on leave, and the shared tile store.
#include "RoomFixture.h"

using assetwriter::AssetWriter;
using assetwriter::Room;
using assetwriter::RoomLayer;
using loadtest::g_Log;
using roomtest::RoomTest;

namespace {

std::vector<int32_t> LayerDepths() {
    std::vector<int32_t> d;
    for (CLayer* l = Layers_First(); l != nullptr; l = l->m_pNext) d.push_back(l->m_depth);
    return d;
}

std::vector<int32_t> LayerIds() {
    std::vector<int32_t> ids;
    for (CLayer* l = Layers_First(); l != nullptr; l = l->m_pNext) ids.push_back(l->m_id);
    return ids;
}

// Ids of the instances on layer id, in element order.
std::vector<int32_t> InstancesOn(int32_t id) {
    std::vector<int32_t> ids;
    for (CLayer* l = Layers_First(); l != nullptr; l = l->m_pNext) {
        if (l->m_id != id) continue;
        for (CLayerElement* e = l->m_pFirst; e != nullptr; e = e->next) {
            if (e->kind == LAYER_KIND_INSTANCES) ids.push_back(e->instance->id);
        }
    }
    return ids;
}

}  // namespace

TEST_F(RoomTest, LayersAreBuiltInDepthOrderWithTheirInstances) {
    AssetWriter w;
    w.AddObject({.name = "obj_a"});
    w.AddBackground({.name = "bg_tiles"});  // the tiles' background 0
    Room r{.name = "rm_layers", .width = 512, .height = 256};
    r.instances = {{.object = 0, .id = 100001}, {.object = 0, .id = 100002}, {.object = 0, .id = 100003}};
    r.layers = {
        {.id = 30, .kind = RoomLayer::kInstances, .order = 2, .instanceIds = {100002}},
        {.id = 10, .kind = RoomLayer::kTiles, .order = 0, .tiles = {{.x = 4, .depth = 100, .id = 10000050}}},
        {.id = 20,
         .kind = RoomLayer::kBackground,
         .order = 1,
         .background = {.x = 7, .hspeed = 3},
         .colour = 0x40112233},
        {.id = 21, .kind = RoomLayer::kInstances, .order = 1, .instanceIds = {100003}},
        // No elements: no run-time layer.
        {.id = 40, .kind = RoomLayer::kInstances, .order = 3},
        {.id = 41, .kind = RoomLayer::kTiles, .order = 3},
    };
    w.AddRoom(r);
    w.AddRoom({.name = "rm_none", .instances = {{.object = 0, .id = 100009}}});
    ASSERT_TRUE(Load(w.Build())) << g_Log;

    const CRoom* def = Room_Get(0);
    ASSERT_EQ(def->m_layerCount, 6);
    EXPECT_EQ(def->m_pFirstLayer->depth, 300);
    EXPECT_EQ(def->FindInstanceLayer(100003), 21);
    EXPECT_EQ(def->FindInstanceLayer(100001), -1);
    const RoomLayerDef* background = def->m_pFirstLayer->next->next;
    EXPECT_EQ(background->first->background.blend, 0x112233);
    EXPECT_FLOAT_EQ(background->first->background.alpha, 64.0f / 255.0f);
    EXPECT_EQ(background->first->background.hspeed, 3.0f);
    EXPECT_EQ(def->m_pLastLayer->count, 0);  // tile list offset 0

    Room_Enter(0);
    // 100, 200 (background then the instance layer of equal depth), 300.
    EXPECT_EQ(LayerDepths(), (std::vector<int32_t>{100, 200, 200, 300}));
    EXPECT_EQ(LayerIds(), (std::vector<int32_t>{10, 20, 21, 30}));
    // The instance no layer lists goes on the lowest-depth layer.
    EXPECT_EQ(InstancesOn(10), std::vector<int32_t>{100001});
    EXPECT_EQ(InstanceIdMap().Find(100001)->layerId, 10);
    EXPECT_EQ(InstancesOn(21), std::vector<int32_t>{100003});
    EXPECT_EQ(InstancesOn(30), std::vector<int32_t>{100002});
    const CLayerElement* tiles = Layers_First()->m_pFirst;
    ASSERT_EQ(tiles->kind, LAYER_KIND_TILES);
    ASSERT_EQ(tiles->tileCount, 1);
    EXPECT_EQ(tiles->tiles[0].x, 4.0f);
    EXPECT_EQ(tiles->tiles[0].id, 10000050);

    // Detaching keeps the layer id, so attaching puts it back.
    CInstance* p = InstanceIdMap().Find(100002);
    Layer_DetachInstance(p);
    EXPECT_FALSE(p->onLayer);
    EXPECT_EQ(p->layerId, 30);
    EXPECT_TRUE(InstancesOn(30).empty());
    Layer_AttachInstance(p);
    EXPECT_EQ(InstancesOn(30), std::vector<int32_t>{100002});
    // A layer id naming a layer that was not built: on no layer.
    CInstance* q = InstanceIdMap().Find(100003);
    Layer_DetachInstance(q);
    q->layerId = 40;
    Layer_AttachInstance(q);
    EXPECT_FALSE(q->onLayer);
    // An instance added at run time is attached too.
    CInstance* added = Room_Current()->AddInstance(1, 2, 0);
    EXPECT_EQ(added->layerId, 10);
    Room_Current()->DeleteInstance(added);
    EXPECT_EQ(InstancesOn(10), std::vector<int32_t>{100001});

    // Leaving clears the list; instances keep their ids but leave the layers.
    Room_Leave();
    EXPECT_EQ(Layers_Count(), 0);
    EXPECT_EQ(Layers_First(), nullptr);

    // A room without layers: instances stay on none.
    Room_Enter(1);
    EXPECT_EQ(Layers_Count(), 0);
    EXPECT_EQ(InstanceIdMap().Find(100009)->layerId, -1);
    EXPECT_FALSE(InstanceIdMap().Find(100009)->onLayer);
}

TEST_F(RoomTest, PersistentRoomInstancesReturnToTheirLayers) {
    AssetWriter w;
    w.AddObject({.name = "obj_a"});
    Room r{.name = "rm_keep", .persistent = true, .instances = {{.object = 0, .id = 100001}}};
    r.layers = {{.id = 5, .kind = RoomLayer::kInstances, .order = 0, .instanceIds = {100077}},
                {.id = 6, .kind = RoomLayer::kInstances, .order = 1, .instanceIds = {100001}}};
    w.AddRoom(r);
    w.AddRoom({.name = "rm_other"});
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    Room_Enter(0);
    EXPECT_EQ(InstancesOn(6), std::vector<int32_t>{100001});
    Room_Leave();
    Room_Enter(1);
    Room_Leave();
    Room_Enter(0);
    EXPECT_EQ(InstancesOn(6), std::vector<int32_t>{100001});
    EXPECT_TRUE(InstancesOn(5).empty());
}

TEST_F(RoomTest, TileStoreGrowsByDoublingAndIsReusedAfterClearing) {
    Layers_Free();
    EXPECT_EQ(Layers_TileStoreCapacity(), 1024);
    RoomTile* first = Layers_ReserveTiles(1500);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Layers_TileStoreCapacity(), 2048);
    EXPECT_EQ(Layers_TileStoreUsed(), 1500);
    EXPECT_EQ(Layers_ReserveTiles(0), nullptr);
    Layers_Clear();
    EXPECT_EQ(Layers_TileStoreUsed(), 0);

    // Entering a room with a tile layer many times uses the same records; a
    // store that moves while the layers are built carries the elements along.
    AssetWriter w;
    w.AddBackground({.name = "bg_tiles"});  // the tiles' background 0
    Room r{.name = "rm_tiles"};
    std::vector<assetwriter::RoomTile> many(700);
    for (size_t i = 0; i < many.size(); ++i) many[i].x = static_cast<int32_t>(i);
    r.layers = {{.id = 1, .kind = RoomLayer::kTiles, .order = 0, .tiles = many},
                {.id = 2, .kind = RoomLayer::kTiles, .order = 1, .tiles = many},
                {.id = 3, .kind = RoomLayer::kTiles, .order = 2, .tiles = many}};
    w.AddRoom(r);
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    for (int round = 0; round < 5; ++round) {
        Room_Enter(0);
        EXPECT_EQ(Layers_TileStoreUsed(), 2100);
        for (CLayer* l = Layers_First(); l != nullptr; l = l->m_pNext) {
            ASSERT_EQ(l->m_pFirst->tileCount, 700);
            EXPECT_EQ(l->m_pFirst->tiles[699].x, 699.0f);
        }
        Room_Leave();
    }
    EXPECT_EQ(Layers_TileStoreCapacity(), 4096);
}

TEST_F(RoomTest, BuildingARoomsLayersAttachesOnlyThatRoomsInstances) {
    AssetWriter w;
    w.AddObject({.name = "obj_a"});
    // rm_keep has no layers; its deactivated instance stays in the id map
    // while the room is kept.
    w.AddRoom({.name = "rm_keep", .persistent = true, .instances = {{.object = 0, .id = 100001}}});
    Room r{.name = "rm_layers", .instances = {{.object = 0, .id = 100002}}};
    r.layers = {{.id = 5, .kind = RoomLayer::kInstances, .order = 0, .instanceIds = {100002}}};
    w.AddRoom(r);
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    Room_Enter(0);
    CInstance* kept = InstanceIdMap().Find(100001);
    ASSERT_NE(kept, nullptr);
    kept->deactivated = true;
    Room_Current()->ApplyActivation();
    Room_Leave();
    ASSERT_EQ(InstanceIdMap().Find(100001), kept);
    // An instance of no room in the map, as a caller of its own may enter one.
    auto* stray = new CInstance(0, 0, 100050, 0, false);
    InstanceIdMap().Insert(stray->id, stray);

    Room_Enter(1);
    EXPECT_EQ(InstancesOn(5), std::vector<int32_t>{100002});
    EXPECT_FALSE(kept->onLayer);
    EXPECT_EQ(kept->layerId, -1) << "not given the room's first layer either";
    EXPECT_FALSE(stray->onLayer);
    EXPECT_EQ(stray->layerId, -1);
    Room_Leave();
    delete stray;
}
