// The block map's set-up: the collision record from the stage's map
// archives, fog, layer depths, the task's parallax layers and the layer
// cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "framework/kyArchive.h"
#include "game/manager/base/gmDepth.h"
#include "framework/kyMalloc.h"
#include "framework/kyMotion.h"
#include "framework/kyModelFormat.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmMapDraw.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmStageLoad.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace gmtest {
namespace {

using collfix::blockRef;

class MapTest : public ObjSysTest {
 protected:
  // The task is ended and a frame run before its work is expected to be gone. Only then are the
  // archive entries cleared and the collision record forgotten, while the buffers behind them
  // still exist as fixture members.
  void TearDown() override {
    gmMapMainEnd();
    frame();
    EXPECT_EQ(gmMapWork(), nullptr);
    gmStageArchives().map[0] = {};
    gmStageArchives().map[3] = {};
    gmMapCollForget();
    gmStageNo = 0;
    ObjSysTest::TearDown();
  }
  // The stage's layout and attribute archives, relocated in the data region.
  void install(const collfix::Map& m, const collfix::LayoutDesc& d) {
    // gmStageArchives holds plain pointers into these buffers, so the fixture owns them for the
    // whole test. A second install replaces them, after which gmMapSetupInfo must run again before
    // anything set up from the old ones is used.
    layout = std::make_unique<RegionBytes>(collfix::layoutArchive(m, d));
    attrs = std::make_unique<RegionBytes>(collfix::attrArchive(m));
    ASSERT_EQ(kyArchiveRelocate(layout->as<KY_ARCHIVE>(), layout->size()), 1);
    ASSERT_EQ(kyArchiveRelocate(attrs->as<KY_ARCHIVE>(), attrs->size()), 1);
    gmStageArchives().map[0] = {layout->data(), layout->size()};
    gmStageArchives().map[3] = {attrs->data(), attrs->size()};
  }
  std::unique_ptr<RegionBytes> layout, attrs;
};

// Each pair is one parallax layer's width and height in blocks, in order from layer 0, with no
// cell contents given. A test can then damage or replace single files.
collfix::LayoutDesc layers(std::initializer_list<std::pair<uint16_t, uint16_t>> sizes) {
  collfix::LayoutDesc d;
  for (auto [w, h] : sizes) d.parallax.push_back({collfix::gridFile(w, h, {}), collfix::anchorFile(w, h, {})});
  return d;
}

TEST_F(MapTest, SetupReadsTheCollisionFilesOfTheStageArchives) {
  collfix::Map m(20, 10);
  // Only the bottom row, row 9, is solid; it covers y from 576 to 639.
  m.fill(0, 0, 9, 19, 9, blockRef(m.add(collfix::blockFull(0x04))));
  install(m, {});
  gmStageNo = 5;
  gmMapSetupInfo();
  // Stage 5 brings the right bound in to 12 blocks, 768, although the map is 20 blocks wide. On
  // stage 30 the same archives give the full 1280.
  EXPECT_EQ(gmMapColl.right, 12 * 64);
  gmStageNo = 30;
  gmMapSetupInfo();
  gmMapMainCreate();
  EXPECT_TRUE(gmMapCollHasData());
  EXPECT_EQ(gmMapColl.width, 20);
  EXPECT_EQ(gmMapColl.right, 20 * 64);
  // The first argument is y: 581 lies in the solid row 9, while 100 is the x position. Swapped,
  // the point would fall in the empty row 1 and read 0.
  EXPECT_EQ(gmMapGetAttrSafe(9 * 64 + 5, 100, 0), 0x04);
  // The probe starts at y 575, one unit above the top of the solid row at 576, and looking down
  // from there measures a distance of 0.
  GM_MAP_PROBE p{100, 9 * 64 - 1, nullptr, nullptr, kGmProbeBoundsWall, kGmDirDown};
  EXPECT_EQ(gmMapProbeDir(&p), 0.0f);

  // A height file cut short: the whole set is refused, probes measure to the bounds.
  install(m, {});
  KY_ARCHIVE_ENTRY* e = nullptr;
  kyArchiveEntry(attrs->as<KY_ARCHIVE>(), 1, &e);
  ASSERT_NE(e, nullptr);
  // Two bytes less are enough to make the collision data unusable. The width still reads 20, but
  // the point that gave 0x04 now gives 0.
  e->size -= 2;
  gmMapSetupInfo();
  EXPECT_FALSE(gmMapCollHasData());
  EXPECT_EQ(gmMapColl.width, 20);
  EXPECT_EQ(gmMapGetAttrSafe(9 * 64 + 5, 100, 0), 0);
}

TEST_F(MapTest, TaskLayersTakeTheirGridsDepthsKeysAndScrollFactors) {
  collfix::Map m(40, 20);
  // Layers 0, 2 and 3 present; layer 1's grid is cut short, layer 3's
  // anchor grid does not match its grid (it is read per cell).
  collfix::LayoutDesc d = layers({{30, 10}, {40, 20}, {20, 4}, {20, 4}});
  d.parallax[1].first.resize(d.parallax[1].first.size() - 1);
  d.parallax[3].second = collfix::anchorFile(19, 4, {});
  install(m, d);
  gmStageNo = 4;
  gmObjSys.viewW = 960;
  gmObjSys.viewH = 720;
  gmMapSetLayerDepths();
  gmDepthLayersInit();
  gmMapSetupInfo();
  gmMapMainCreate();
  GM_MAP_WORK* w = gmMapWork();
  ASSERT_NE(w, nullptr);
  // 0xD is bits 0, 2 and 3. Layer 1 is dropped for its short grid, layer 3 stays although its
  // anchor grid is 19 wide against 20, and bit 4 is clear because no fifth layer was given.
  EXPECT_EQ(w->flags & 0x1F, 0xDu);
  EXPECT_EQ(w->layer[0].width, 30);
  EXPECT_EQ(w->layer[0].unitWidth, 1920);
  // The factor is the layer's spare length over the map's, both beyond the view: 960 / 1600 = 0.6
  // across. Down the screen the layer is 80 shorter than the view, and the factor goes negative,
  // -80 / 560, instead of stopping at 0.
  EXPECT_FLOAT_EQ(w->layer[0].scrollX, (1920.0f - 960) / (2560 - 960));
  EXPECT_FLOAT_EQ(w->layer[0].scrollY, (640.0f - 720) / (1280 - 720));
  EXPECT_EQ(w->layer[0].depth, 48.0f);
  EXPECT_EQ(w->layer[2].depth, -300.0f);
  EXPECT_EQ(w->layer[0].key, 7);
  EXPECT_EQ(w->layer[2].key, 0);
  // Stage 4 moves both playfield grids by 16; on stage 30 the next test finds the front one with
  // no offset.
  EXPECT_EQ(w->mainDepth, gmDepthPlayfieldFront() + 16);
  EXPECT_EQ(w->backDepth, gmDepthPlayfieldBack() + 16);
}

TEST_F(MapTest, NoScrollOnAnAxisWhereTheMapFitsTheView) {
  collfix::Map m(10, 40);  // 640 wide: narrower than the 960 view
  install(m, layers({{20, 20}}));
  gmStageNo = 30;
  gmObjSys.viewW = 960;
  gmObjSys.viewH = 720;
  gmMapSetupInfo();
  gmMapMainCreate();
  GM_MAP_WORK* w = gmMapWork();
  ASSERT_NE(w, nullptr);
  // The plain formula would give (1280 - 960) / (640 - 960) = -1 here, so a map narrower than the
  // view has to be caught first. The vertical axis still scrolls, by 560 / 1840.
  EXPECT_EQ(w->layer[0].scrollX, 0.0f);
  EXPECT_FLOAT_EQ(w->layer[0].scrollY, (1280.0f - 720) / (2560 - 720));
  EXPECT_EQ(w->layer[0].key, 7);
  EXPECT_EQ(w->mainDepth, gmDepthPlayfieldFront());
}

TEST_F(MapTest, LayerCameraFollowsTheMapByItsScrollFactor) {
  collfix::Map m(40, 20);
  install(m, layers({{30, 10}, {40, 20}, {20, 10}}));
  gmStageNo = 4;
  gmObjSys.viewW = 960;
  gmObjSys.viewH = 720;
  gmMapSetupInfo();
  gmMapMainCreate();
  GM_MAP_WORK* w = gmMapWork();
  ASSERT_NE(w, nullptr);
  // Half the view in camera units: about 143.87 across and 107.90 down.
  const float hw = 960 * 0.5f * 0.2997259497642517f;
  const float hh = 720 * 0.5f * 0.2997259497642517f;
  const GM_MAP_LAYER& l = w->layer[2];  // camera 3
  float eye[3] = {1000, -300, 5};
  float target[3] = {10, -10, 6};
  gmMapLayerCameraPos(eye, target, 3);
  // The distance from the near edge's half view is scaled, not the position itself, so an eye at
  // hw stays at hw. Y is negative downward, so the sign is turned before scaling and turned back
  // after; z passes through.
  EXPECT_FLOAT_EQ(eye[0], hw + (1000 - hw) * l.scrollX);
  EXPECT_FLOAT_EQ(eye[1], -(hh + (300 - hh) * l.scrollY));
  EXPECT_EQ(eye[2], 5.0f);
  // A position of 10 is nearer the edge than half a view, so it is held at hw, and likewise at -hh
  // on the other axis.
  EXPECT_FLOAT_EQ(target[0], hw);
  EXPECT_FLOAT_EQ(target[1], -hh);
  float far[3] = {2560, -1280, 0};
  float t2[3] = {0, 0, 0};
  gmMapLayerCameraPos(far, t2, 3);
  // At the map's far corner the result is the layer's far edge less half the view: 1280 - 143.87 =
  // 1136.13 across and 640 - 107.90 = 532.10 down.
  EXPECT_FLOAT_EQ(far[0], 1280 - hw);
  EXPECT_FLOAT_EQ(far[1], -(640 - hh));

  // Scale mode: x follows by layer width / map width.
  gmMapLayerUpdateScale();
  // The reference l looks into the live work, so it shows the new factor, 0.5. In this mode the
  // position is scaled directly with no half view added, and 1000 becomes 500.
  EXPECT_FLOAT_EQ(l.scrollX, 1280.0f / 2560);
  EXPECT_EQ(w->layer[1].unitWidth, 2560);
  float e3[3] = {1000, -300, 0};
  gmMapLayerCameraPos(e3, t2, 3);
  EXPECT_FLOAT_EQ(e3[0], 500);

  // Locked cameras scroll by an offset wrapped by the map width.
  gmMapLayerLockToCamera();
  EXPECT_TRUE(w->flags & kGmMapLocked);
  w->lockEyeX = 100;
  gmMapLayerScroll(3000);
  // 3000 + 100 - 960 = 2140 is still below the map width of 2560, so nothing is wrapped yet.
  EXPECT_EQ(w->scrollOffset, 3000.0f);
  gmMapLayerScroll(500);  // 3600 - 960 >= 2560
  EXPECT_EQ(w->scrollOffset, 3500.0f - 2560);
  gmMapLayerScroll(-5000);  // -4160 + 100 + 960 <= -2560
  // One map width is added back, leaving -1500.
  EXPECT_EQ(w->scrollOffset, 940.0f - 5000 + 2560);
}

// The observer lambda captures nothing, so the draws it sees are collected here as pairs of piece
// and key.
std::vector<std::pair<int32_t, uint32_t>> gMainDrawn;

TEST_F(MapTest, TheTaskDrawsThroughTheActiveCameraOnly) {
  collfix::Map m(40, 20);
  collfix::LayoutDesc d = layers({{30, 10}, {40, 20}, {20, 10}});
  std::vector<uint16_t> mainRefs(40 * 20, 0), backRefs(40 * 20, 0);
  // Cells are stored row by row, so this is row 1, column 2 of a grid 40 wide. The back grid has
  // piece 6 in the same cell and piece 7 in the next one.
  mainRefs[1 * 40 + 2] = 5;
  backRefs[1 * 40 + 2] = 6;
  backRefs[1 * 40 + 3] = 7;
  d.mainGrid = collfix::gridFile(40, 20, mainRefs);
  d.mainAnchor = collfix::anchorFile(40, 20, {});
  d.backGrid = collfix::gridFile(40, 20, backRefs);
  d.backAnchor = collfix::anchorFile(40, 20, {});
  std::vector<uint16_t> far(20 * 10, 0);
  far[0] = 9;
  d.parallax[2].first = collfix::gridFile(20, 10, far);
  install(m, d);
  gmStageNo = 4;
  gmMapSetupInfo();
  gmMapMainCreate();
  gmMapAlloc();
  // No piece archive is loaded here, so the count is set by hand instead of by gmMapBuildPieces.
  gmMapPieces.built = kGmMapPieceMax;
  gmMapPieces.sets[kGmSetOccluder][0] = 1 << 5;  // piece 5 hides the back grid's piece 6
  gMainDrawn.clear();
  gmMapDrawObserver = [](int32_t p, const KY_MATRIX*, uint32_t key, uint32_t, uint32_t) {
    gMainDrawn.push_back({p, key});
  };
  const GM_VEC3 start{128, -64, 300};
  ASSERT_EQ(gmCameraCreate(4, &start, 0, 0x4000), 0);
  // Camera 3 is the one that goes with parallax layer 2, whose first cell holds piece 9.
  ASSERT_EQ(gmCameraCreate(4, &start, 3, 0x4000), 3);
  gmObjSys.camIndex = -1;
  gmMapMain(gmMapTask());
  EXPECT_TRUE(gMainDrawn.empty());  // no camera: nothing drawn
  gmObjSys.camIndex = 0;
  gmMapMain(gmMapTask());
  // Piece 5 comes from the main grid, 7 from the back grid and 9 from the parallax layer, in that
  // order. Piece 6 is missing because piece 5 covers its cell.
  const std::vector<std::pair<int32_t, uint32_t>> want = {{5, 0}, {7, 0}, {9, 0}};
  EXPECT_EQ(gMainDrawn, want);
  gMainDrawn.clear();
  gmMapWork()->flags |= kGmMapHidden;
  gmMapMain(gmMapTask());
  EXPECT_TRUE(gMainDrawn.empty());
  gmMapDrawObserver = nullptr;
  gmObjSys.camIndex = -1;
  gmCameraTaskEnd();
  // The table was only allocated, never filled by a build, so it is freed directly. Resetting the
  // record afterwards leaves no pointer to the freed memory.
  kyHeapFree(gmMapPieces.models);
  gmMapPieces = {};
}

TEST_F(MapTest, FogByStageAndLayerDepthsByStage) {
  struct Case {
    int16_t stage;
    // Red, green and blue, then the distances where the fog begins and ends.
    float fog[5];
  } cases[] = {
      {2, {0.02f, 0.03f, 0.15f, 1300, 2500}}, {1, {0.25f, 0.5f, 0.65f, 1000, 2500}},
      {5, {0.02f, 0.07f, 0.15f, 247, 1788}},  {7, {0.32f, 0.5f, 1.0f, 600, 2500}},
      {6, {0.32f, 0.5f, 1.0f, 1000, 2900}},   {13, {0.6f, 0.7f, 0.8f, 400, 2200}},
      {15, {0.52f, 0.37f, 0.16f, 600, 2800}}, {9, {1, 1, 1, 3000, 4000}},
      {30, {1, 1, 1, 3000, 4000}},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    gmMapSetFog();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(gmMapFog[i], c.fog[i]) << c.stage << " " << i;
  }
  gmStageNo = 2;
  gmMapSetLayerDepths();
  // The depths are chosen by stage first and the depth layers initialised after that, before each
  // read back.
  gmDepthLayersInit();
  EXPECT_EQ(gmDepthMapLayer(4), -700.0f);
  gmStageNo = 3;
  gmMapSetLayerDepths();
  gmDepthLayersInit();
  EXPECT_EQ(gmDepthMapLayer(4), -640.0f);
  EXPECT_EQ(gmDepthMapLayer(1), -32.0f);
}

TEST_F(MapTest, OnStages34And42TheSharedFrameIsClampedIntoKey7PiecesAnimations) {
  collfix::Map m(40, 20);
  install(m, layers({}));
  // A material animation of frames 10 to 20, selected, on a motion made by
  // hand: pieces 1 (last drawn with key 7) and 2 (key 0).
  alignas(4) uint8_t record[16] = {};
  const float first = 10.0f, last = 20.0f;
  std::memcpy(record + kQzMotionStartOffset, &first, 4);
  std::memcpy(record + kQzMotionEndOffset, &last, 4);
  const QX_MOTION* table[1] = {reinterpret_cast<const QX_MOTION*>(record)};
  alignas(8) uint8_t copy[8] = {};
  KY_MOTION motions[2] = {};
  for (KY_MOTION& mo : motions) {
    mo.materialCopy = reinterpret_cast<QX_OBJECT*>(copy);
    mo.materials = table;
    mo.materialCapacity = 1;
    mo.materialSelected = 0;
  }
  struct Case {
    int16_t stage;
    // Each case gives the shared frame before the task runs, piece 1's frame, and the shared frame
    // afterwards. On stage 34, 25 is past the last frame, so both become 20; on stage 42, 5
    // becomes 10 and 12.5 stays. Stage 30 leaves the shared 25 alone, and piece 1 gets 10 just as
    // piece 2 does.
    float shared, key7Frame, sharedAfter;
  } cases[] = {{34, 25.0f, 20.0f, 20.0f}, {42, 5.0f, 10.0f, 10.0f}, {42, 12.5f, 12.5f, 12.5f}, {30, 25.0f, 10.0f, 25.0f}};
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    gmMapMainCreate();
    gmMapAlloc();
    gmMapPieces.built = 3;
    for (int i = 1; i < 3; ++i) gmMapPieces.models[i].motion = &motions[i - 1];
    gmMapPieces.models[1].drawKey = 7;
    gmMapSharedFrame = c.shared;
    // Without a camera nothing is drawn, but the frames are still set.
    gmObjSys.camIndex = -1;
    gmMapMain(gmMapTask());
    EXPECT_EQ(motions[0].materialFrame, c.key7Frame) << c.stage;
    EXPECT_EQ(motions[1].materialFrame, 10.0f) << c.stage;  // its own frame
    EXPECT_EQ(gmMapSharedFrame, c.sharedAfter) << c.stage;
    gmMapMainEnd();
    // The models point at motions on this function's stack, so the table is freed by hand before
    // the next case allocates a new one.
    kyHeapFree(gmMapPieces.models);
    gmMapPieces = {};
  }
  // The shared frame is a global that the fixture does not reset.
  gmMapSharedFrame = 0.0f;
}

TEST_F(MapTest, MapLightByZoneKindAndStage) {
  struct Case {
    int16_t stage;
    QX_VECTOR dir;
    float intensity;
  } cases[] = {
      {30, {1, 1, 1}, 1.0f},         {28, {-1, -1, -1}, 1.0f}, {31, {-0.2f, 0.25f, -1}, 1.0f},
      {39, {0, -0.3f, -0.1f}, 1.0f}, {46, {1, 1, 1}, 0.4f},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    // The slot is emptied for each case, so a value left by the stage before cannot satisfy the
    // checks.
    gmDrawState.lights[kGmMapLightSlot] = {};
    gmMapSetLight();
    const GM_STAGE_LIGHT& l = gmDrawState.lights[kGmMapLightSlot];
    EXPECT_EQ(l.kind, QX_LIGHT_PARALLEL) << c.stage;
    // Directions are listed unnormalised but stored at length 1: (1, 1, 1) becomes about 0.577 on
    // each axis.
    const float len = std::sqrt(c.dir.x * c.dir.x + c.dir.y * c.dir.y + c.dir.z * c.dir.z);
    EXPECT_NEAR(l.light.vec.x, c.dir.x / len, 1e-6f) << c.stage;
    EXPECT_NEAR(l.light.vec.y, c.dir.y / len, 1e-6f) << c.stage;
    EXPECT_NEAR(l.light.vec.z, c.dir.z / len, 1e-6f) << c.stage;
    EXPECT_FLOAT_EQ(l.light.intensity, c.intensity) << c.stage;
    EXPECT_FLOAT_EQ(l.light.color.r, 1.0f);
    EXPECT_FLOAT_EQ(l.light.color.a, 1.0f);
  }
  gmDrawState.lights[kGmMapLightSlot] = {};
}

}  // namespace
}  // namespace gmtest
