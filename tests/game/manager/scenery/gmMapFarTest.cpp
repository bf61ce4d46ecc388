/*
 * Checks the far scenery's record: its parameter table, the settings taken from an archive, the
 * far camera's place, the draw requests and the parts. A record goes through set-up, build and
 * start in that order; the camera update and the visibility and scissor requests then work on it.
 * Tests that call startStage share the global gmMapFarStage, so its tasks are ended and a frame is
 * run before it is set up for another stage. The tests that look at queued draws start the draw
 * lists themselves and execute single keys by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyRand.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmBgEffect.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/scenery/gmMapFarEffect.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/writers/stages/mapFarWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

// Gives each test the same starting map and zoom, so the expected camera numbers can be worked out
// by hand: 10 x 64 = 640 units wide and 5 x 64 = 320 high. These are globals that outlive a test,
// so TearDown sets the map size and the stage number back to 0.
class MapFarTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmMapFarInit(&gmMapFarStage);
    gmGameFlags = 0;
    gmStageNo = 2;
    gmCameraMgr.zoom = 1.0f;  // the far camera's depth follows the game camera's zoom
    gmMapColl.width = 10;  // 640 units
    gmMapColl.height = 5;  // 320 units
  }
  void TearDown() override {
    // The tasks are ended while the record still holds the handles of its parts. Two frames let
    // the parts go, the same number after which PartsByStageAndTheirVisibility finds them gone;
    // only then is the record initialised again.
    gmMapFarEndTasksRecord(&gmMapFarStage);
    frame();
    frame();
    // Stage 10's background effect goes with the record.
    gmMapFarEffectReleaseStart();
    // The release takes frames to finish. It is polled for at most 4, so that one that never
    // finishes cannot hang the run, and the effect is destroyed only afterwards.
    for (int i = 0; i < 4 && !gmMapFarEffectReleasePoll(); ++i) frame();
    gmMapFarEffectDestroy();
    gmMapFarInit(&gmMapFarStage);
    gmMapColl.width = gmMapColl.height = 0;
    gmStageNo = 0;
    ObjSysTest::TearDown();
  }
  // Sets up, builds and starts the stage's record on a stage with settings.
  GM_MAPFAR* startStage(int32_t stage, const MapFarSettingRow& row) {
    gmStageNo = int16_t(stage);
    std::vector<MapFarSettingRow> rows(36);
    // The archive has 36 entries. A stage from 36 up has none of its own, so its row goes to entry
    // 0, where a lookup that fell back to the first entry would be noticed.
    rows[size_t(stage < 36 ? stage : 0)] = row;
    // The record keeps a plain pointer to this archive, so the fixture owns the bytes. The next
    // call frees them, which is why an earlier record is ended before another stage is started.
    settings_ = std::make_unique<RegionBytes>(mapFarSettingsWrite(rows));
    EXPECT_GE(kyArchiveRelocate(settings_->as<KY_ARCHIVE>(), settings_->size()), 0);
    GM_MAPFAR* far = &gmMapFarStage;
    gmMapFarSetup(nullptr, far, stage, &gmMapFarParamTable[gmMapFarZoneKind(stage)]);
    // This has to be in place before the build, the step that reads the entries into the record.
    far->settingsArchive = settings_->as<KY_ARCHIVE>();
    gmMapFarBuild(far);
    gmMapFarStartRecord(far);
    return far;
  }
  std::unique_ptr<RegionBytes> settings_;
};

// The zone kind is the row's index in the table. A copyEntry of -1 means no screen-copy model set:
// kind 6 alone names one, which is why stage 28 builds two sets in ModelSetsByStageAndZoneKind.
TEST_F(MapFarTest, ParameterRowsAndPartRecordsArePinned) {
  const struct {
    int kind;
    int copy, tex, motion, anim, first, end;
    float depth;
    uint32_t clear;
  } rows[] = {
      {0, -1, 1, 2, 3, 0, 5, 160, 0xFFFF6644}, {1, -1, 1, 2, 3, 0, 5, 160, 0xFF000000},
      {2, -1, 1, 2, 3, 0, 3, 160, 0xFF000000}, {3, -1, 1, 2, 3, 0, 4, 160, 0xFF000000},
      {4, -1, 1, -1, 3, 0, 2, 160, 0xFF000000}, {5, -1, 1, -1, 2, 0, 1, 200, 0xE0E0E0E0},
      {6, 3, 1, -1, 2, 0, 9, 160, 0xFFFF6644},  {7, -1, 3, 1, 2, 0, 5, 160, 0xFF000000},
      {8, -1, 1, -1, 2, 0, 1, 160, 0xFF6D7655}, {9, -1, -1, -1, -1, 0, 0, 160, 0xFFFFFF44},
  };
  for (const auto& r : rows) {
    const GM_MAPFAR_PARAMS& p = gmMapFarParamTable[r.kind];
    EXPECT_EQ(p.copyEntry, r.copy) << r.kind;
    EXPECT_EQ(p.texEntry, r.tex) << r.kind;
    EXPECT_EQ(p.motionEntry, r.motion) << r.kind;
    EXPECT_EQ(p.animEntry, r.anim) << r.kind;
    EXPECT_EQ(p.end, r.end) << r.kind;
    // The part range's end and the separate count table must agree, so a part added to a kind has
    // to be entered in both.
    EXPECT_EQ(p.end, gmMapFarPartCounts[r.kind]) << r.kind;
    EXPECT_FLOAT_EQ(p.depth, r.depth) << r.kind;
    EXPECT_EQ(p.clearColor, r.clear) << r.kind;
  }
  const GM_MAPFAR_PART& follow = gmMapFarParamTable[0].parts[3];
  EXPECT_EQ(follow.model, 2);
  EXPECT_EQ(follow.motion, 0);
  EXPECT_EQ(follow.draw, gmMapFarPartFollow);
  EXPECT_EQ(follow.node, gmMapFarRefractNodeCb);
  EXPECT_EQ(follow.key, 15);
  EXPECT_FLOAT_EQ(gmMapFarParamTable[0].parts[1].scale[0], 0.1f);
  const GM_MAPFAR_PART& strip = gmMapFarParamTable[6].parts[4];
  EXPECT_EQ(strip.set, 1);
  EXPECT_EQ(strip.draw, gmMapFarPartStrip);
  EXPECT_FLOAT_EQ(strip.animSpeed, 0.2f);
  EXPECT_FLOAT_EQ(gmMapFarParamTable[6].parts[0].scale[1], 2.0f);
  EXPECT_EQ(gmMapFarParamTable[7].parts[4].draw, gmMapFarPartFront2);
}

// Set-up narrows the range of parts for some stages. Stages 12, 14, 15 and 26 leave out part 0 and
// keep parts 1 to 3, as end is exclusive: 4 - 1 = 3 parts. Stage 10 is the one case here that
// turns the background effect on.
TEST_F(MapFarTest, SetUpAdjustmentsByStage) {
  const struct {
    int stage;
    int first, end, effect;
  } cases[] = {{4, 0, 3, 0}, {5, 0, 3, 0}, {6, 0, 3, 0}, {7, 0, 5, 0},  {12, 1, 4, 0},
               {14, 1, 4, 0}, {15, 1, 4, 0}, {26, 1, 4, 0}, {10, 0, 3, 1}, {2, 0, 5, 0}};
  for (const auto& c : cases) {
    GM_MAPFAR far;
    gmMapFarInit(&far);
    gmMapFarSetup(nullptr, &far, c.stage, &gmMapFarParamTable[gmMapFarZoneKind(c.stage)]);
    EXPECT_EQ(far.active, 1);
    EXPECT_EQ(far.params.first, c.first) << c.stage;
    EXPECT_EQ(far.params.end, c.end) << c.stage;
    EXPECT_EQ(far.effectOn, c.effect) << c.stage;
  }
}

TEST_F(MapFarTest, SettingsAreReadOnceAsTheyCameAndShortEntriesCountAsAbsent) {
  MapFarSettingRow row;
  // The three values of xWrap are offset, period and count, in that order. The offset is negative
  // to show that the sign survives the reading.
  row.xWrap[0] = -7;
  row.xWrap[1] = 300;
  row.xWrap[2] = 2;
  row.fogOn = 1;
  row.fogColor[1] = 0.5f;
  row.fogEnd = 900.0f;
  std::vector<MapFarSettingRow> rows(36);
  rows[2] = row;
  rows[3] = row;
  // One byte short of the 52 a full entry needs, so entry 3 must count as absent although its
  // values are the same as those of entry 2.
  rows[3].bytes = 51;
  RegionBytes arc(mapFarSettingsWrite(rows));
  ASSERT_GE(kyArchiveRelocate(arc.as<KY_ARCHIVE>(), arc.size()), 0);
  GM_MAPFAR* far = &gmMapFarStage;
  gmMapFarSetup(nullptr, far, 2, &gmMapFarParamTable[0]);
  far->settingsArchive = arc.as<KY_ARCHIVE>();
  for (int pass = 0; pass < 2; ++pass) {  // a second build reads the same values
    gmMapFarBuild(far);
    EXPECT_EQ(far->entryPresent[2], 1);
    EXPECT_EQ(far->entries[2].xOffset, -7);
    EXPECT_EQ(far->entries[2].xPeriod, 300);
    EXPECT_EQ(far->entries[2].xCount, 2);
    EXPECT_EQ(far->entries[2].fogOn, 1);
    EXPECT_FLOAT_EQ(far->entries[2].fogColor[1], 0.5f);
    EXPECT_FLOAT_EQ(far->entries[2].fogEnd, 900.0f);
    EXPECT_EQ(far->entryPresent[3], 0);
  }
  GM_MAPFAR_SETTINGS s{};
  for (uint32_t n = 0; n < 52; ++n) EXPECT_EQ(gmMapFarSettingsRead(arc.data(), n, &s), 0) << n;
  EXPECT_EQ(gmMapFarSettingsRead(nullptr, 52, &s), 0);
}

// With a period or count of 0 the value passes unchanged. Otherwise it is taken modulo the period
// and the offset is added: 250 gives 50 + 5 = 55. From period x count = 300 on it rests at 100 + 5
// = 105. A negative value keeps its sign in the remainder, so -30 gives -25.
TEST_F(MapFarTest, Wrap) {
  const struct {
    float v;
    int32_t o, t, n;
    float want;
  } cases[] = {
      {700, 5, 100, 0, 700}, {700, 5, 0, 3, 700}, {300, 5, 100, 3, 105}, {301, 5, 100, 3, 105},
      {250, 5, 100, 3, 55},  {-30, 5, 100, 3, -25},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(gmMapFarWrap(c.v, c.o, c.t, c.n), c.want) << c.v;
}

TEST_F(MapFarTest, FarCameraScaleAndFollow) {
  MapFarSettingRow row;
  row.xWrap[1] = 320;
  row.xWrap[2] = 1;  // 320 of the map's 640 units: scale 0.5
  row.yWrap[1] = 0;
  GM_MAPFAR* far = startStage(2, row);
  EXPECT_FLOAT_EQ(far->camera.scale[0], 0.5f);
  EXPECT_FLOAT_EQ(far->camera.scale[1], 0.0f);
  EXPECT_EQ(far->camera.index, 1);
  far->camera.offset[0] = 3.0f;
  // The main camera's 200 x scale 0.5 = 100, which lies within the one period of 320; the camera's
  // own offset of 3 is added last, giving 103. The depth of 160 becomes z at zoom 1.
  gmMapFarCameraUpdate(200.0f, 40.0f, far);
  EXPECT_FLOAT_EQ(far->camera.pos[0], 103.0f);
  EXPECT_FLOAT_EQ(far->camera.pos[2], 160.0f);
  EXPECT_FLOAT_EQ(far->camera.target[2], 0.0f);
  // Past count x period the coordinate rests at period + offset.
  gmMapFarCameraUpdate(900.0f, 40.0f, far);
  // 900 x 0.5 = 450 is past 1 x 320, so the camera stays at 320 + 3.
  EXPECT_FLOAT_EQ(far->camera.pos[0], 323.0f);
}

TEST_F(MapFarTest, AMapOfSize0GivesScale0) {
  // The width is cleared before the stage starts, because the scale is worked out then, as covered
  // length over map length. A width of 0 has to give 0 and not a division by zero.
  gmMapColl.width = 0;
  MapFarSettingRow row;
  row.xWrap[1] = 320;
  row.xWrap[2] = 1;
  GM_MAPFAR* far = startStage(2, row);
  EXPECT_FLOAT_EQ(far->camera.scale[0], 0.0f);
}

TEST_F(MapFarTest, SpecialStageCameraSitsAtTheView) {
  gmGameFlags = 0x80;
  GM_MAPFAR* far = startStage(18, MapFarSettingRow{});
  EXPECT_EQ(far->zoneKind, 5);
  // The main camera's 123 does not show up in x, which comes from the view width. The target lies
  // the depth of zone kind 5, 200, in front of z = 50, so at -150.
  gmMapFarCameraUpdate(123.0f, 456.0f, far);
  EXPECT_FLOAT_EQ(far->camera.pos[0], float(gmObjSys.viewW));
  EXPECT_FLOAT_EQ(far->camera.pos[2], 50.0f);
  EXPECT_FLOAT_EQ(far->camera.target[2], 50.0f - 200.0f);
}

// On these stages the far camera moves by the change of the main camera times a factor, not by its
// place. For this reason the checks compare differences and leave the first position alone.
TEST_F(MapFarTest, PeriodsOfTheLoopingStagesAndFollowByChangeAcrossARangeJump) {
  const struct {
    int stage;
    float period, factor;
  } cases[] = {{7, 640, 0.05f}, {15, 2399, 0.2f}, {16, 1238, 0.121f}};
  for (const auto& c : cases) {
    GM_MAPFAR* far = startStage(c.stage, MapFarSettingRow{});
    EXPECT_FLOAT_EQ(far->wrapPeriod, c.period) << c.stage;
    EXPECT_FLOAT_EQ(far->camera.factor, c.factor) << c.stage;
    gmMapFarEndTasksRecord(far);
    frame();
    gmMapFarInit(far);
  }
  GM_MAPFAR* far = startStage(7, MapFarSettingRow{});
  // This update only sets the place that later changes are measured from. The next one travels 300
  // - 100 = 200, so the far camera moves 10.
  gmMapFarCameraUpdate(100.0f, 0.0f, far);
  const float x0 = far->camera.pos[0];
  gmMapFarCameraUpdate(300.0f, 0.0f, far);
  EXPECT_FLOAT_EQ(far->camera.pos[0] - x0, 0.05f * 200.0f);
  // A gimmick moves the main camera from 300 by a whole range (1000 - 0) and
  // it travels 10 more: only the 10 count.
  far->camera.rangeLow = 0.0f;
  far->camera.rangeHigh = 1000.0f;
  far->camera.rangeJump = 1;
  const float x1 = far->camera.pos[0];
  // From 300 to 1310 is 1010; less the range of 1000 that leaves 10, or 0.5 after the factor. The
  // jump flag is used up by this one update, otherwise the next would take the range off again.
  gmMapFarCameraUpdate(1310.0f, 0.0f, far);
  EXPECT_FLOAT_EQ(far->camera.pos[0] - x1, 0.05f * 10.0f);
  EXPECT_EQ(far->camera.rangeJump, 0);
  EXPECT_FLOAT_EQ(far->camera.target[2], far->camera.pos[2] - far->camera.depth);
}

TEST_F(MapFarTest, TheCampaignTurnsTheCameraSideways) {
  MapFarSettingRow row;
  row.xWrap[1] = 640;
  row.xWrap[2] = 1;  // scale 1
  GM_MAPFAR* far = startStage(29, row);
  // The main camera's x goes into the far camera's negative z, and the depth goes into x. The
  // target is on the other side at x = -160 with the same z, so the view runs along negative x.
  gmMapFarCameraUpdate(100.0f, 0.0f, far);
  EXPECT_FLOAT_EQ(far->camera.pos[0], 160.0f);  // the depth
  EXPECT_FLOAT_EQ(far->camera.pos[2], -100.0f);
  EXPECT_FLOAT_EQ(far->camera.target[0], -160.0f);
  EXPECT_FLOAT_EQ(far->camera.target[2], -100.0f);
}

TEST_F(MapFarTest, APriority2RequestHoldsOneFrameAgainstPriority1) {
  GM_MAPFAR* far = startStage(2, MapFarSettingRow{});
  ASSERT_NE(far->preTask, nullptr);
  ASSERT_NE(far->postTask, nullptr);
  // The first argument is the priority and the result says whether the request was taken. A
  // refused request leaves the hidden flag as it was, and the hold is gone after one frame.
  EXPECT_EQ(gmMapFarSetVisible(2, far, 0), 1);
  EXPECT_EQ(far->hidden, 1);
  EXPECT_EQ(gmMapFarSetVisible(1, far, 1), 0);
  EXPECT_EQ(far->hidden, 1);
  frame();
  EXPECT_EQ(gmMapFarSetVisible(1, far, 1), 1);
  EXPECT_EQ(far->hidden, 0);
}

TEST_F(MapFarTest, ScissorRequestsKeepTheLargestArea) {
  GM_MAPFAR* far = startStage(2, MapFarSettingRow{});
  // The arguments are bottom, then right. Areas decide: 100 x 200 = 20000 is taken, 50 x 100 =
  // 5000 is refused, and 300 x 200 = 60000 replaces the first. Once the request is cleared, the
  // 5000 is accepted too.
  EXPECT_EQ(gmMapFarRequestScissor(100, 200), 1);
  EXPECT_EQ(gmMapFarRequestScissor(50, 100), 0);
  EXPECT_EQ(gmMapFarRequestScissor(300, 200), 1);
  EXPECT_EQ(far->scissorRight, 200);
  EXPECT_EQ(far->scissorBottom, 300);
  frame();  // the post-draw task clears the request after every frame
  EXPECT_EQ(far->scissorRight, 0);
  EXPECT_EQ(gmMapFarRequestScissor(50, 100), 1);
}

TEST_F(MapFarTest, ZoneKind6AnglesComeFromTheSeededGenerator) {
  kySrand(77);
  // Both angles are whole numbers from 0 to 340, drawn in this order. Seeding again with 77 makes
  // the start repeat the same two draws; a further draw in between would shift them.
  const float a = float(kyRand() % 341), b = float(kyRand() % 341);
  kySrand(77);
  GM_MAPFAR* far = startStage(28, MapFarSettingRow{});
  EXPECT_EQ(far->zoneKind, 6);
  EXPECT_FLOAT_EQ(far->angles[0], a);
  EXPECT_FLOAT_EQ(far->angles[1], b);
  gmMapFarEndTasksRecord(far);
  frame();
  far = startStage(2, MapFarSettingRow{});
  EXPECT_FLOAT_EQ(far->angles[0], 90.0f);
}

TEST_F(MapFarTest, PreAndPostDrawCommandsFrameTheScenery) {
  ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
  kyDrawRingReset();
  kyRenderExecutorsInstall();
  MapFarSettingRow fog;
  fog.fogOn = 1;
  fog.fogEnd = 500.0f;
  const struct {
    int stage;
    uint32_t pre, post;
  } cases[] = {{2, 1, 3}, {10, 40, 42}};  // stage 10: the background effect's keys
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    GM_MAPFAR* far = startStage(c.stage, fog);
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    EXPECT_EQ(kyDrawHasKey(c.pre), 1);
    EXPECT_EQ(kyDrawHasKey(c.post), 1);
    EXPECT_EQ(kyDrawHasKey(c.post - 2), 1);  // the fog
    // Cleared first, so that the colour found afterwards can only have come from executing the
    // pre-draw key.
    kyClearColor = 0;
    kyDrawExecute(c.pre, 0, 0);
    EXPECT_EQ(kyClearColor.load(), far->params.clearColor);
    // Hidden: nothing is queued.
    gmMapFarSetVisible(3, far, 0);
    uitest::gameFrame();
    kyDrawListAcquire();
    EXPECT_EQ(kyDrawHasKey(c.pre), 0);
    gmMapFarEndTasksRecord(far);
    uitest::gameFrame();
    kyDrawListAcquire();  // drawn, so the next case reads its own list
    gmMapFarInit(far);
  }
  kyClearColor = 0xFF000000u;
  uitest::drawListsStop();
}

// The far camera that the following part queues for the light-shaft
// sources (key 21) leaves the keys after it to the stage camera: the
// players, drawn at key 12 behind it in the stage's key order, queue none of
// their own.
TEST_F(MapFarTest, TheShaftKeysFarCameraGivesTheNextKeysBackToTheStageCamera) {
  ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
  kyDrawRingReset();
  kyRenderExecutorsInstall();
  gmDrawHandlersInstall();
  const GM_VEC3 stageStart{177.0f, -1580.0f, 50.0f}, farStart{0.0f, 0.0f, 60.0f};
  ASSERT_EQ(gmCameraCreate(4, &stageStart, 0, 0x4000), 0);
  ASSERT_EQ(gmCameraCreate(4, &farStart, 1, 0x4000), 1);
  // Two views told apart by their translation.
  qxMatrixTranslation(reinterpret_cast<QX_MATRIX*>(&gmCameraGet(0)->view), -177.0f, 1580.0f, -500.0f);
  qxMatrixTranslation(reinterpret_cast<QX_MATRIX*>(&gmCameraGet(1)->view), 0.0f, 0.0f, -160.0f);
  // Copied before the frame runs, so the comparisons are against the views set here. They can be
  // compared byte by byte because a view is passed on and not recalculated.
  const KY_MATRIX stageView = gmCameraGet(0)->view, farView = gmCameraGet(1)->view;
  gmObjSys.camIndex = 0;
  GM_MAPFAR* far = startStage(2, MapFarSettingRow{});
  uitest::gameFrame();
  kyDrawListAcquire();
  uitest::renderPassReset();
  kyDrawExecute(21, 0, 0);
  EXPECT_EQ(std::memcmp(&kyViewMatrix, &farView, sizeof farView), 0);
  // The keys run in the stage's drawing order, not by number, and key 21 has to come before them:
  // it leaves the far view set, which the first of these must replace.
  for (uint32_t key : {22u, 23u, 30u, 10u, 11u, 12u}) {
    kyDrawExecute(key, 0, 0);
    EXPECT_EQ(std::memcmp(&kyViewMatrix, &stageView, sizeof stageView), 0) << key;
  }
  gmMapFarEndTasksRecord(far);
  uitest::gameFrame();
  kyDrawListAcquire();
  gmMapFarInit(far);
  gmObjSys.camIndex = -1;
  gmCameraTaskEnd();
  uitest::drawListsStop();
}

// The first place is the copy nearest to the camera, at most half a period away; the second is one
// period further on, on the camera's other side. For a part at 20 and the camera at 700, 20 is 680
// away and 1258 only 558, so the places are 1258 and 20. At 600 they swap.
TEST_F(MapFarTest, LoopingPartsHaveACopyOnEachSideOfTheCamera) {
  const float t = 1238.0f;  // stage 16's period
  for (float cam : {0.0f, 100.0f, 600.0f, 700.0f, 1237.0f, 5000.0f, -3000.0f}) {
    float x[2];
    gmMapFarLoopPlaces(20.0f, cam, t, x);
    EXPECT_FLOAT_EQ(std::fabs(x[1] - x[0]), t) << cam;
    EXPECT_LE(std::min(x[0], x[1]), cam) << cam;
    EXPECT_GE(std::max(x[0], x[1]), cam) << cam;
    EXPECT_LE(std::fabs(x[0] - cam), t * 0.5f) << cam;
    EXPECT_FLOAT_EQ(std::fmod(std::fabs(x[0] - 20.0f), t), 0.0f) << cam;
  }
}

TEST_F(MapFarTest, PartsByStageAndTheirVisibility) {
  const struct {
    int stage;
    int parts;
  } cases[] = {{2, 5}, {4, 3}, {6, 3}, {7, 5}, {12, 3}, {16, 2}, {28, 9}, {18, 1}, {31, 0}};
  for (const auto& c : cases) {
    GM_MAPFAR* far = startStage(c.stage, MapFarSettingRow{});
    int n = 0;
    for (GM_OBJ_HANDLE h : far->parts) {
      const GM_OBJ_WORK* p = gmObjGet(h);
      // Slots that the stage does not use give no object, so only live parts are counted. The
      // count is end less first after set-up, for example 4 - 1 = 3 on stage 12.
      if (!p) continue;
      ++n;
      EXPECT_EQ(p->kind, 8);
      EXPECT_EQ(p->flags & 0x12u, 0x12u);
    }
    EXPECT_EQ(n, c.parts) << c.stage;
    if (n) {
      gmMapFarSetVisible(0, far, 0);
      EXPECT_EQ(gmObjGet(far->parts[0])->dispFlags & kGmDispHidden, kGmDispHidden);
      // A second request of the same priority in the same frame is taken; only a lower one is held
      // off.
      gmMapFarSetVisible(0, far, 1);
      EXPECT_EQ(gmObjGet(far->parts[0])->dispFlags & kGmDispHidden, 0u);
    }
    gmMapFarEndTasksRecord(far);
    frame();
    frame();
    EXPECT_EQ(gmMapFarPartsGone(far), 1) << c.stage;
    gmMapFarInit(far);
  }
}

// The first angle moves by about 0.005 a call: 359.999 goes to 360.004 and wraps to 0.004. The
// second moves by 0.01. The part's function is called directly, so one call is exactly one step.
TEST_F(MapFarTest, SkyAnglesAdvanceUnlessPausedAndWrap) {
  GM_MAPFAR* far = startStage(28, MapFarSettingRow{});
  GM_OBJ_WORK* sky = gmObjGet(far->parts[0]);
  ASSERT_NE(sky, nullptr);
  far->angles[0] = 359.999f;
  far->angles[1] = 10.0f;
  gmMapFarPartSky(sky);
  EXPECT_NEAR(far->angles[0], 0.004f, 1e-3f);
  EXPECT_FLOAT_EQ(far->angles[1], 10.01f);
  gmObjPausePush7();  // the object pause
  gmMapFarPartSky(sky);
  EXPECT_FLOAT_EQ(far->angles[1], 10.01f);
  gmObjPausePop7();
}

TEST_F(MapFarTest, StagesPastTheTablesReadNoSettingsAndZoneKind0) {
  MapFarSettingRow row;
  row.xWrap[1] = 320;
  row.xWrap[2] = 1;
  for (int stage : {36, 41, 44, 200}) {
    GM_MAPFAR* far = startStage(stage, row);  // the row lands on stage 0's entry
    EXPECT_EQ(far->zoneKind, 0) << stage;
    EXPECT_EQ(far->hasSettings, 0) << stage;
    // Reading entry 0 by mistake would give 320 / 640 = 0.5 here, so a scale of 0 shows that no
    // entry was used.
    EXPECT_FLOAT_EQ(far->camera.scale[0], 0.0f) << stage;
    gmMapFarEndTasksRecord(far);
    frame();
    gmMapFarInit(far);
  }
}

// A record that was initialised but never set up ignores build, start and camera update. It still
// reports itself as built, so a loop that waits for the build ends at once.
TEST_F(MapFarTest, CallsOnAnInactiveRecordDoNothing) {
  GM_MAPFAR far;
  gmMapFarInit(&far);
  gmMapFarBuild(&far);
  gmMapFarStartRecord(&far);
  gmMapFarCameraUpdate(10.0f, 10.0f, &far);
  EXPECT_EQ(far.preTask, nullptr);
  EXPECT_FLOAT_EQ(far.camera.pos[0], 0.0f);
  EXPECT_EQ(gmMapFarIsBuilt(&far), 1);
}

}  // namespace

#include <set>

#include "framework/kyMalloc.h"
#include "game/objects/gmModelSet.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace {

// The far-scenery model sets: lights 4 and 5 (mask 48) below stage 28 and
// the registry's default (lights 0 and 1) from 28; a screen-copy set only
// where the zone
// kind's row names one, drawn with the screen-copy flags.
TEST_F(MapFarTest, ModelSetsByStageAndZoneKind) {
  RegionBytes arc(stageMapFarArchive());
  ASSERT_GE(kyArchiveRelocateAll(arc.data(), arc.size()), 0);
  const struct {
    int stage;
    int32_t mask;
    int rows;
  } cases[] = {{2, 48, 1}, {28, 3, 2}, {30, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    // The registry is emptied for each case, so that row 0 is this case's main set and row 1, if
    // there is one, its screen-copy set.
    gmModelSetReset();
    GM_MAPFAR far;
    gmMapFarInit(&far);
    gmMapFarSetup(arc.as<KY_ARCHIVE>(), &far, c.stage, &gmMapFarParamTable[gmMapFarZoneKind(c.stage)]);
    gmMapFarBuild(&far);
    ASSERT_EQ(gmModelSetRows(), c.rows);
    EXPECT_EQ(gmModelSetRow(0)->lightMask, c.mask);
    EXPECT_EQ(gmModelSetRow(0)->drawFlags, 0u);
    EXPECT_EQ(far.mainCount, 9);
    if (c.rows == 2) {
      EXPECT_EQ(gmModelSetRow(1)->drawFlags, 0x04000010u);
      EXPECT_EQ(gmModelSetRow(1)->lightMask, c.mask);
      EXPECT_EQ(far.copyCount, 9);
    } else {
      EXPECT_EQ(far.copySet, nullptr);
    }
    // Collected in a set so that an array named by two rows is freed once. The rows still point to
    // the freed arrays until the registry is reset, at the start of the next case or after the
    // loop.
    std::set<GM_MODEL*> arrays;
    for (int32_t i = 0; i < gmModelSetRows(); ++i) arrays.insert(gmModelSetRow(i)->models);
    for (GM_MODEL* m : arrays) kyHeapFree(m);
  }
  gmModelSetReset();
}

}  // namespace
