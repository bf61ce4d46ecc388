#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyScreen.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/effects/gmDrawHooks.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/manager/demos/gmOver.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmRipple.h"
#include "game/manager/effects/gmRippleView.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/scenery/gmWater.h"
#include "tests/support/writers/stages/stageMapWriter.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/stages/mapFarWriter.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "platform/plDebug.h"
#include "game/manager/scenery/gmLight.h"
#include "graphics/qxLight.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"
#include "tests/support/harness/wallWait.h"

namespace gmtest {
namespace {

using Lines = std::vector<std::string>;

// --- end to end ---

TEST_F(FlowTest, AClearedActRunsFromTheGameStartToTheSceneSwitch) {
  writeStageFiles();
  plCallLogBegin();
  gmGameStart();
  EXPECT_TRUE(hasTask("GM_LOAD_WAIT"));
  ASSERT_TRUE(runUntilStarted());
  EXPECT_FALSE(hasTask("GM_LOAD_WAIT"));
  EXPECT_TRUE(hasTask("GM_MAIN_PRE"));
  // The stage's render targets: made by the game start, built by the load,
  // run by their tasks from the stage start on.
  ASSERT_NE(gmPfxManager(), nullptr);
  EXPECT_EQ(gmPfxStageIsReady(), 1);
  for (int pass = 0; pass < kGmPfxPasses; ++pass) EXPECT_EQ(gmPfxManager()->built[pass], 1) << pass;
  ASSERT_NE(gmShadowTarget(), nullptr);
  EXPECT_EQ(gmShadowTarget()->textureCreated, 1);
  ASSERT_NE(gmRipple(), nullptr);
  EXPECT_EQ(gmRipple()->built[2], 1);
  EXPECT_EQ(gmRipple()->enabled[0], 0);  // stage 4 has no water
  ASSERT_NE(gmSnapTarget(), nullptr);
  EXPECT_EQ(gmSnapTarget()->active, 1);
  for (const char* name : {"GM_PFX_UPDATE", "GM_SHDW_UPDATE", "GM_WATERRIPPLE_UPDATE"})
    EXPECT_TRUE(hasTask(name)) << name;
  EXPECT_TRUE(hasTask("GM_PAD_VIB"));
  EXPECT_EQ(gmGameFlags & kGmGfLoaded, kGmGfLoaded);
  EXPECT_EQ(gmLoadFinished, 1);
  ASSERT_NE(gmMainState.players[0], nullptr);
  EXPECT_EQ(gmMainState.players[1], nullptr);
  const int32_t played = gmMainState.playFrames;
  frames(10);
  EXPECT_EQ(gmMainState.playFrames, played + 10);
  gmMainStatus |= kGmStCleared;
  flowFrame();
  EXPECT_EQ(gmMainStatus & kGmStResultStarted, kGmStResultStarted);
  EXPECT_EQ(gmClearDemoHolderGet()->Held(), gmClearDemoNormalGet());
  gmMainStatus |= kGmStResultDone;  // the result screen's end
  flowFrame();
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_TRUE(hasTask("GM_UNLOAD_WAIT"));
  EXPECT_EQ(gmMainState.mainPost, nullptr);
  ASSERT_TRUE(runUntilSwitched());
  const Lines log = plCallLogEnd();
  EXPECT_TRUE(inOrder(log, {"gmGameStart", "gmLoadWaitCreate", "gmStageStart 4", "gmGameTeardown", "gmUnloadWaitCreate"}));
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(gmObjSysTask(), nullptr);
  EXPECT_EQ(gmResSlot(0), nullptr);  // the table went with the object system
  EXPECT_EQ(gmGameFlags & kGmGfLoaded, 0u);
  EXPECT_EQ(gmLoadTask, nullptr);
  EXPECT_EQ(gmLoadWaitTask, nullptr);
  EXPECT_EQ(gmUnloadWaitTask, nullptr);
  EXPECT_EQ(gmPadVibWork, nullptr);
  for (const char* name : {"GM_MAIN_PRE", "GM_MAIN_POST", "GM_PAD_VIB", "ES_EFFECT_SERVER", "object", "GM_PFX_UPDATE",
                           "GM_SHDW_UPDATE", "GM_WATERRIPPLE_UPDATE"})
    EXPECT_FALSE(hasTask(name)) << name;
  // The unload released and deleted the four targets.
  EXPECT_EQ(gmPfxManager(), nullptr);
  EXPECT_EQ(gmShadowTarget(), nullptr);
  EXPECT_EQ(gmRipple(), nullptr);
  EXPECT_EQ(gmSnapTarget(), nullptr);
  EXPECT_EQ(gmStartLives, 3);
  EXPECT_EQ(gsSysRecord.save.player[0].state & 0x3FFu, 3u);
  EXPECT_EQ(gmModelSetRows(), 0);
  EXPECT_EQ(gmModelSetKeptCount(), 0);
  expectNothingLeft();  // the device's counts are back
}

TEST_F(FlowTest, AMissWithLivesLeftRebuildsTheStageOnTheNextStart) {
  writeStageFiles();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  gFlow.plyState[0] |= 0x400;  // defeated
  plCallLogBegin();
  for (int i = 0; i < 121 && !(gmMainStatus & kGmStRestart); ++i) flowFrame();
  EXPECT_EQ(gmMainState.lives, 2);
  EXPECT_EQ(gmGameFlags & kGmGfContinue, kGmGfContinue);
  ASSERT_TRUE(runUntilSwitched(60));  // the 15-frame fade, then the unload of the objects
  EXPECT_EQ(gsSeqState.lastExit, 1);
  EXPECT_TRUE(inOrder(plCallLogEnd(), {"gmGameTeardown", "gmUnloadObjWaitCreate"}));
  EXPECT_EQ(gmEvtObjLayer(1).bytes, nullptr);  // the placement layers are freed
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(gmGameFlags & kGmGfLoaded, kGmGfLoaded);  // files still loaded
  // The next start rebuilds and continues.
  gFlow.plyState[0] = 0;
  gsSeqState.armed = 0;
  plCallLogBegin();
  gmGameStart();
  EXPECT_TRUE(hasTask("GM_REBUILD_WAIT"));
  ASSERT_TRUE(runUntilStarted(200));
  // The stage-state reset ends with the card boards' reset.
  EXPECT_TRUE(inOrder(plCallLogEnd(), {"gmRebuildWaitCreate", "gmkTablesClear", "gmkCardReset", "gmStageStart 4"}));
  EXPECT_EQ(gmMainState.lives, 2);  // kept over the continue
}

// A stage that ends while the task pool is full finds no room for its
// unload. The teardown's tasks give their blocks back at the end of that
// frame, so the unload is asked for again and runs while every other block
// stays taken: the scene switches and, after the act's end, the lives reach
// the save record.
TEST_F(FlowTest, AStageEndWithTheTaskPoolFullStillUnloadsAndSwitchesTheScene) {
  struct End {
    const char* wait;
    void (*lastFrameBefore)();  // brings the stage to the frame that ends it
    int16_t exitCode;
  };
  const End ends[] = {
      // A miss with lives left: the objects go, the files stay for the rebuild.
      {"GM_UNLOAD_OBJ_WAIT",
       [] {
         gFlow.plyState[0] |= 0x400;
         for (int i = 0; i < 200 && !(gmMainStatus & kGmStRestart); ++i) flowFrame();
         gFlow.plyState[0] = 0;
       },
       1},
      // The act's end: everything goes.
      {"GM_UNLOAD_WAIT",
       [] {
         gmMainStatus |= kGmStCleared;
         flowFrame();
         gmMainStatus |= kGmStResultDone;
       },
       0},
  };
  writeStageFiles();
  for (const End& e : ends) {
    SCOPED_TRACE(e.wait);
    gsSeqState.armed = 0;
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    e.lastFrameBefore();
    uitest::TaskPoolFill full;
    ASSERT_GT(full.taken(), 0u);
    plDebugCaptureBegin();
    testwait::stepUntil([] { return gsSeqState.armed != 0; }, flowFrame);
    const std::string out = plDebugCaptureEnd();
    ASSERT_TRUE(gsSeqState.armed) << out;
    EXPECT_EQ(gsSeqState.lastExit, e.exitCode);
    EXPECT_EQ(gmObjList(), nullptr);
    EXPECT_EQ(gmUnloadWaitTask, nullptr);
    const std::string line = std::string(e.wait) + ": no room for the task";
    const size_t at = out.find(line);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "one line: " << out;
  }
  EXPECT_EQ(gmGameFlags & kGmGfLoaded, 0u);
  EXPECT_EQ(gmStartLives, 2);
  EXPECT_EQ(gsSysRecord.save.player[0].state & 0x3FFu, 2u);
}

// A start that finds the task pool full has no room for its wait (the load,
// or the rebuild after a miss): it is made once a block is free, and the
// stage starts while blocks come free one a frame, whatever else the start
// finds the pool without room for on the way.
TEST_F(FlowTest, AStartWithTheTaskPoolFullStillLoadsOrRebuildsTheStage) {
  struct Start {
    const char* wait;
    void (*toNextStart)();  // from a running stage to the frame before the next start
  };
  const Start starts[] = {
      {"GM_LOAD_WAIT", [] { stageAbandon(); }},
      {"GM_REBUILD_WAIT",
       [] {
         gFlow.plyState[0] |= 0x400;
         EXPECT_TRUE(runUntilSwitched());
         gFlow.plyState[0] = 0;
         gsSeqState.armed = 0;
       }},
  };
  writeStageFiles();
  for (const Start& s : starts) {
    SCOPED_TRACE(s.wait);
    // A stage started with room (one started short of blocks may lack its
    // players).
    stageAbandon();
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    // The blocks a start takes before its wait, counted on a start like it:
    // blocks are handed out in the free ring's order.
    s.toNextStart();
    const KY_TASK_MANAGER* m = kyDefaultTaskManager;
    const uint32_t firstTake = m->take;
    gmGameStart();
    ASSERT_TRUE(hasTask(s.wait));
    uint32_t taken = 0;
    while (taken < m->count && m->ring[(firstTake + taken) & (m->count - 1)] != gmLoadWaitTask->task) ++taken;
    ASSERT_LT(taken, m->count);
    ASSERT_TRUE(runUntilStarted());
    s.toNextStart();
    uitest::TaskPoolFill full;
    full.giveBack(size_t(taken) + 8);
    flowFrame();
    full.leaveFree(size_t(taken));
    plDebugCaptureBegin();
    gmGameStart();
    EXPECT_EQ(gmLoadWaitTask, nullptr);
    const bool started = testwait::stepUntil([] { return gmMainState.mainPost != nullptr; }, [&] {
      full.giveBack(1);
      flowFrame();
    });
    const std::string out = plDebugCaptureEnd();
    ASSERT_TRUE(started) << out;
    const std::string line = std::string(s.wait) + ": no room for the task";
    const size_t at = out.find(line);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "one line: " << out;
  }
}

TEST_F(FlowTest, TheLastLifeMakesOneGameOverAndTheNextStartGetsTwoLives) {
  writeStageFiles();
  gmStartLives = 0;
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  gFlow.plyState[0] |= 0x400;
  plCallLogBegin();
  frames(130);
  Lines log = plCallLogEnd();
  ASSERT_NE(gmOverTask(), nullptr);  // the game-over manager in mode 0
  EXPECT_EQ(gmMainStatus & kGmStGameOver, kGmStGameOver);
  EXPECT_EQ(gmMainState.lives, -1);
  gmMainStatus |= kGmStEndRequest;  // the game-over manager's last step
  ASSERT_TRUE(runUntilSwitched());
  EXPECT_EQ(gsSeqState.lastExit, 4);  // not both progress records finished: main menu
  EXPECT_EQ(gmStartLives, 2);
}

TEST_F(FlowTest, AStageWithoutAStartDemoStartsWithoutWaitingForOne) {
  // Special stages and play modes 2 and 3 start no demo: the load does not
  // wait for one (it would wait for ever).
  writeStageFiles();
  gmPlayMode = 3;
  gmGameStart();
  EXPECT_TRUE(runUntilStarted());
}

// The stage start leaves camera 0 with the lens the game camera's set-up
// gave it: the object camera's own default lens (field of view 8191, zoom
// scale 0.078125) would show more than twice the world the objects are
// culled and spawned for.
TEST_F(FlowTest, CameraZeroKeepsTheStageLensThroughTheStageStart) {
  writeStageFiles();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  flowFrame();
  const GM_CAMERA* c = gmCameraGet(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->fov, 3599);
  EXPECT_FLOAT_EQ(c->orthoScale, kGmCameraZoomScale);
  EXPECT_FLOAT_EQ(c->nearZ, 1.0f);
  EXPECT_FLOAT_EQ(c->farZ, 60000.0f);
}

// A stage without its map (its layout archive missing) cannot be played and
// is ended as it starts; a cut-scene (play mode 3) and the ending (mode 2) need none
// and play on.
TEST_F(FlowTest, WithoutItsMapAPlayedStageEndsAndACutSceneOrTheEndingPlaysOn) {
  StageFixtureOptions o;
  const GM_LOAD_LIST& maps = gmStageLists(gmStageNo).map;
  for (int32_t i = 0; i < maps.count; ++i) {
    if (maps.desc[i].onLoaded == gmLoadOnMap && maps.desc[i].param == 0) o.omit = maps.desc[i].path;
  }
  ASSERT_FALSE(o.omit.empty());
  stageFixtureWrite(data.root, stageLoadPaths(gmStageNo, 0, kGmLoadNone), o);
  // The map's stage client sets the collision up from what was loaded.
  gmMapStageClientInstall();
  gmEvtStageClientInstall();
  struct Case {
    const char* what;
    int32_t mode;
    bool ends;
  };
  for (const Case& c : {Case{"a played stage", 0, true}, Case{"a cut-scene", 3, false}, Case{"the ending", 2, false}}) {
    SCOPED_TRACE(c.what);
    gmPlayMode = c.mode;
    gmGameStart();
    // Started, or marked to end (the bit the main task ends the stage by; the
    // whole program's run of the end is in the program's own tests).
    const auto ends = [] { return (gmMainState.status2 & kGmSt2NoMap) != 0; };
    ASSERT_TRUE(testwait::stepUntil([&] { return gmMainState.mainPost != nullptr || ends(); }, flowFrame));
    EXPECT_EQ(ends(), c.ends) << c.what << (c.ends ? " without its map goes on" : " without its map is ended at once");
    stageAbandon();
  }
  gmPlayMode = 0;
  gmStageClientsReset();
}

TEST_F(FlowTest, AHeldStartDemoIsWaitedForUntilItsLoopEnds) {
  // The stage's start demo has none of its archives here: it still settles,
  // loops and lets the stage start.
  writeStageFiles();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  EXPECT_NE(gmStartDemoHeld(), nullptr);
}

// A file a load wait polls that fails (missing, or a texture bundle with one
// wrong byte) is given up: the stage starts without it.
TEST_F(FlowTest, AStageStartsWhenAFileItsLoadWaitsForFails) {
  struct Case {
    int stage;
    const char* omit;    // a start-demo file left out
    const char* broken;  // a file whose texture bundles are broken
  };
  const Case cases[] = {
      {28, "G_COM/CPIT/CPIT_KV1_STARTDEMO.KYB", ""},  // the timing layout's file
      {28, "", "G_COM/CPIT/CPIT_KV1_STARTDEMO.KYB"},
      {4, "", "G_COM/CPIT/CPIT_STARTDEMO.KYB"},
      {4, "", "G_COM/CPIT/CPIT_MAIN.KYB"},
      {4, "", "G_COM/CPIT/CPIT_MAINADD.KYB"},
  };
  gmFixStageClientInstall();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.omit) + c.broken);
    for (const auto& e : std::filesystem::directory_iterator(data.root)) std::filesystem::remove_all(e.path());
    gmStageNo = int16_t(c.stage);
    StageFixtureOptions o;
    o.omit = c.omit;
    o.brokenBundle = c.broken;
    std::vector<std::string> paths = stageLoadPaths(c.stage, 0, kGmLoadNone);
    for (int f = 0; f < 3; ++f) {
      if (const char* p = gmStartDemoPath(gmStartDemoVariantOf(c.stage), f)) paths.emplace_back(p);
    }
    stageFixtureWrite(data.root, paths, o);
    gmGameStart();
    EXPECT_TRUE(runUntilStarted(1500));
    stageAbandon();
  }
  gmStageClientsReset();
}

// Every refusal of stage data below the archive level is one line that names
// the file, the member and what was wrong (never a heap address), said as
// the stage is loaded and started the way the program does it.
TEST_F(FlowTest, RefusedStageDataIsSaidWithItsFileAndMember) {
  const int32_t stage = 4;
  // The stage's files by role.
  std::string layout, attrs, pieces, env, farSettings, lights;
  const uint16_t chars[2] = {0, kGmLoadNone};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(stage, chars, 1, false, parts);
  for (const GM_LOAD_LIST& l : parts) {
    for (int32_t i = 0; i < l.count; ++i) {
      const GM_LOAD_DESC& d = l.desc[i];
      if (d.onLoaded == gmLoadOnMap && d.param == 0) layout = d.path;
      if (d.onLoaded == gmLoadOnMap && d.param == 1) pieces = d.path;
      if (d.onLoaded == gmLoadOnMap && d.param == 3) attrs = d.path;
      if (d.onLoaded == gmLoadOnStageEnv) env = d.path;
      if (d.onLoaded == gmLoadOnMapFarSetting) farSettings = d.path;
      if (d.onLoaded == gmLoadOnLightSetting) lights = d.path;
    }
  }
  ASSERT_FALSE(layout.empty() || attrs.empty() || pieces.empty() || env.empty() || farSettings.empty() ||
               lights.empty());
  const collfix::Map map(40, 20);
  const auto layoutWith = [&](const std::function<void(collfix::LayoutDesc&)>& change) {
    collfix::LayoutDesc d;
    d.mainGrid = collfix::gridFile(40, 20, {});
    d.mainAnchor = collfix::anchorFile(40, 20, {});
    // A player start, else the stage has nowhere to put the players.
    EvtLayerDesc objects{.w = 1, .h = 1};
    objects.blocks[0].push_back(evtObjEntry(0, 31, kGmEvtPlayerStartType, kGmEvtPlayerStartActive));
    d.placement[1] = evtLayerWrite(objects);
    change(d);
    return collfix::layoutArchive(map, d);
  };
  std::vector<uint8_t> shortHeights = map.heightFile();
  shortHeights.resize(shortHeights.size() - 2);
  std::vector<uint8_t> notKyb = kybWrite({});
  notKyb[3] = 'X';
  std::vector<MapFarSettingRow> farRows(36);
  farRows[stage].bytes = 8;
  std::vector<std::vector<uint32_t>> lightEntries(36, std::vector<uint32_t>(kStageLightWords, 0));
  lightEntries[stage].resize(10);
  std::vector<uint8_t> noHeightIds = map.heightFile();
  noHeightIds[0] = noHeightIds[1] = 0;  // word 0: the count of block ids
  struct Case {
    std::function<void(StageFixtureOptions&)> damage;
    std::vector<std::string> want;
    std::vector<std::string> unwanted = {};
    // The refusal leaves no map to play on: the stage ends as it starts.
    bool ends = false;
  };
  const Case cases[] = {
      {[&](StageFixtureOptions& o) {
         o.files[layout] = layoutWith([](collfix::LayoutDesc& d) { d.collisionLayer1 = collfix::Map(39, 20).layerFile(1); });
       },
       {"gmMapColl: refused " + layout + " member 5: collision layer 1 (", "differs from collision layer 0's",
        "stage 4 cannot be played without its map: " + layout + " was read, " + attrs +
            " was read, but their collision was refused; the stage ends"},
       {},
       true},
      // A layer 0 of no blocks is at fault itself: layer 1 is not blamed.
      {[&](StageFixtureOptions& o) {
         o.files[layout] = layoutWith([](collfix::LayoutDesc& d) { d.collisionLayer0 = collfix::Map(0, 0).layerFile(0); });
       },
       {"gmMapColl: refused " + layout +
        " member 4: collision layer 0 (4 bytes): its size is 0 blocks (the map's size comes from it); the map has no "
        "collision\n",
        "stage 4 cannot be played without its map: "},
       {"member 5"},
       true},
      // A height table that indexes fewer block ids than the layers name.
      {[&](StageFixtureOptions& o) {
         o.files[attrs] = kybWrite({.members = {{.name = "ATTR", .data = map.attrFile()},
                                                {.name = "HEIGHT", .data = noHeightIds},
                                                {.name = "ANGLE", .data = map.angleFile()}}});
       },
       {"gmMapColl: collision layer 0 (" + layout + " member 4) names block 0, but the height table (" + attrs +
        " member 1) indexes only 0 block ids; the cells of the blocks it lacks read as empty\n"}},
      {[&](StageFixtureOptions& o) {
         o.files[attrs] = kybWrite({.members = {{.name = "ATTR", .data = map.attrFile()},
                                                {.name = "HEIGHT", .data = shortHeights},
                                                {.name = "ANGLE", .data = map.angleFile()}}});
       },
       {"gmMapColl: refused " + attrs + " member 1: height table (", "stage 4 cannot be played without its map: "},
       {},
       true},
      {[&](StageFixtureOptions& o) {
         o.files[layout] = layoutWith([](collfix::LayoutDesc& d) { d.mainGrid.pop_back(); });
       },
       {"GM_MAP_MAIN: refused " + layout + " member 0: the main block grid"}},
      // An empty grid is named as itself, not as the member after it.
      {[&](StageFixtureOptions& o) { o.files[layout] = layoutWith([](collfix::LayoutDesc& d) { d.mainGrid.clear(); }); },
       {"GM_MAP_MAIN: refused " + layout + " member 0: the main block grid is empty"}},
      {[&](StageFixtureOptions& o) {
         o.files[layout] = layoutWith([](collfix::LayoutDesc& d) { d.mainGrid = collfix::gridFile(0, 20, {}); });
       },
       {"GM_MAP_MAIN: refused " + layout + " member 0: the main block grid (4 bytes) is 0 x 20 cells"}},
      {[&](StageFixtureOptions& o) {
         o.files[layout] = layoutWith([](collfix::LayoutDesc& d) { d.mainAnchor = collfix::anchorFile(39, 20, {}); });
       },
       {"GM_MAP_MAIN: refused " + layout + " member 2: the main anchor grid: 39 x 20 cells"}},
      {[&](StageFixtureOptions& o) {
         o.files[layout] = layoutWith([](collfix::LayoutDesc& d) { d.placement[1] = {1, 2, 3, 4, 5, 6}; });
       },
       {"GM_EVT_MGR: refused " + layout + " member 7: object layer 1: its block table runs past its end",
        "GM_EVT_MGR: refused " + layout + " member 7: object layer 1 is refused: the map has no size",
        "stage 4 cannot be played without its map: " + layout + " was read, but its object layer 1 was refused"},
       {},
       true},
      {[&](StageFixtureOptions& o) { o.corrupt = env; }, {"gmStageEnv: refused " + env + ": the record of stage 4"}},
      {[&](StageFixtureOptions& o) { o.files[farSettings] = mapFarSettingsWrite(farRows); },
       {"gmMapFar: refused " + farSettings + " member 4: the settings of stage 4 are 8 bytes"}},
      {[&](StageFixtureOptions& o) { o.lights = lightEntries; },
       {"gmLight: refused " + lights + " member 4: the light entry of stage 4 is 40 bytes"}},
      {[&](StageFixtureOptions& o) { o.files[pieces] = notKyb; },
       {"GM_LOAD: refused " + pieces + ": its tag is \"KYX\", not \"KYB\""}},
  };
  gmMapStageClientInstall();
  gmEvtStageClientInstall();
  gmMapFarStageClientInstall();
  gmStageNo = stage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want[0]);
    for (const auto& e : std::filesystem::directory_iterator(data.root)) std::filesystem::remove_all(e.path());
    StageFixtureOptions o;
    o.files[layout] = layoutWith([](collfix::LayoutDesc&) {});
    o.files[attrs] = collfix::attrArchive(map);
    c.damage(o);
    stageFixtureWrite(data.root, stageLoadPaths(stage, 0, kGmLoadNone), o);
    plDebugCaptureBegin();
    gmGameStart();
    EXPECT_TRUE(c.ends ? runUntilSwitched() : runUntilStarted());
    frames(2);
    const std::string out = plDebugCaptureEnd();
    for (const std::string& w : c.want) {
      const size_t at = out.find(w);
      ASSERT_NE(at, std::string::npos) << w << "\n" << out;
      const std::string line = out.substr(at, out.find('\n', at) - at);
      EXPECT_EQ(line.find("0x"), std::string::npos) << line;
    }
    for (const std::string& u : c.unwanted) EXPECT_EQ(out.find(u), std::string::npos) << u << "\n" << out;
    stageAbandon();
  }
  gmStageClientsReset();
}

// A water setting of the stage environment that is no finite number is said
// as the water starts, in one line that names the file, the byte and its
// block, drawn or not; the water takes 0 in its place.
TEST_F(FlowTest, AWaterSettingThatIsNoFiniteNumberIsSaidAsTheWaterStarts) {
  const int32_t stage = 0;
  ASSERT_TRUE(gmWaterIsStage(stage));
  std::string env;
  const uint16_t chars[2] = {0, kGmLoadNone};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(stage, chars, 1, false, parts);
  for (const GM_LOAD_LIST& l : parts)
    for (int32_t i = 0; i < l.count; ++i)
      if (l.desc[i].onLoaded == gmLoadOnStageEnv) env = l.desc[i].path;
  ASSERT_FALSE(env.empty());
  StageFixtureOptions o;
  stageEnvSetFloat(o.env, 0, 512, std::numeric_limits<float>::infinity());
  stageFixtureWrite(data.root, stageLoadPaths(stage, 0, kGmLoadNone), o);
  gmStageNo = stage;
  plDebugCaptureBegin();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  const std::string out = plDebugCaptureEnd();
  const std::string line = "gmStageEnv: refused " + env +
                           ": record byte 512 (water settings) is not a finite number; 0 is used for it and every "
                           "other such value\n";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_EQ(gmWater.volume[3], 0u);
  stageAbandon();
  gmStageClientsReset();
}

// Values that are no finite numbers in the far-scenery settings, the light
// entry and the stage environment never reach the draw state or the shader
// constants: they read as 0, and each file says so once.
TEST_F(FlowTest, ValuesThatAreNoFiniteNumbersReadAsZero) {
  const int32_t stage = 4;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  StageFixtureOptions o;
  o.mapFar.resize(36);
  MapFarSettingRow& far = o.mapFar[stage];
  far.fogOn = 1;
  far.fogColor[0] = nan;
  far.fogColor[1] = inf;
  far.fogColor[2] = 0.5f;
  far.fogStart = -inf;
  far.fogEnd = 900.0f;
  const float ambient[3] = {nan, 0.5f, 0.5f};
  o.lights.assign(36, stageLightEntry(ambient));
  std::vector<uint32_t>& light = o.lights[stage];
  stageLightSetSlot(light, 0, 0, QX_LIGHT_PARALLEL);
  stageLightSetSlotFloat(light, 0, 2, nan);  // red
  stageLightSetSlotFloat(light, 0, 6, inf);  // intensity
  stageLightSetSlotFloat(light, 0, 7, nan);  // direction x
  stageLightSetSlotFloat(light, 0, 9, 1.0f);
  stageEnvSetFloat(o.env, 0, 508, nan);   // the water's third constant row
  stageEnvSetFloat(o.env, 0, 124, -inf);  // a light colour
  stageFixtureWrite(data.root, stageLoadPaths(stage, 0, kGmLoadNone), o);
  gmMapFarStageClientInstall();
  gmStageNo = stage;
  plDebugCaptureBegin();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  frames(2);
  GM_WATER_CONSTS water{};
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  gmWaterSetShaderConsts(&water, &identity, 0.0f);
  const std::string out = plDebugCaptureEnd();
  const GM_MAPFAR_SETTINGS& s = gmMapFarStage.settings;
  ASSERT_TRUE(gmMapFarStage.hasSettings);
  EXPECT_EQ(s.fogColor[0], 0.0f);
  EXPECT_EQ(s.fogColor[1], 0.0f);
  EXPECT_EQ(s.fogColor[2], 0.5f);
  EXPECT_EQ(s.fogStart, 0.0f);
  EXPECT_EQ(s.fogEnd, 900.0f);
  for (float v : gmDrawState.ambient) EXPECT_TRUE(std::isfinite(v));
  const QX_LIGHT& l = gmDrawState.lights[0].light;
  for (float v : {l.color.r, l.color.g, l.color.b, l.color.a, l.intensity, l.vec.x, l.vec.y, l.vec.z})
    EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(l.vec.z, 1.0f);  // (0, 0, 1) normalised
  for (const auto& row : water.c)
    for (float v : row) EXPECT_TRUE(std::isfinite(v));
  // Once per file.
  for (const char* said : {"gmMapFar: refused G_COM/SETTING/GM_SETTING_MAPFAR.KYB member 4: a fog value",
                           "gmLight: refused G_COM/SETTING/GM_SETTING_LIGHT.KYB member 4: a colour",
                           "gmStageEnv: refused "}) {
    const size_t at = out.find(said);
    EXPECT_NE(at, std::string::npos) << said << "\n" << out;
    EXPECT_EQ(out.find(said, at + 1), std::string::npos) << said;
  }
  stageAbandon();
  gmStageClientsReset();
}

// --- game start ---

TEST_F(FlowTest, GameStartFillsTheDrawKeyOrderOfTheStageKind) {
  struct Case {
    int stage;
    int count;
    std::vector<int> noFlush;  // keys with flag 0
  };
  const Case cases[] = {{4, 44, {36, 24, 27, 31, 40, 1}}, {28, 14, {1, 2}}};
  for (const Case& c : cases) {
    gmStageNo = static_cast<int16_t>(c.stage);
    gmGameStart();
    int n = 0;
    while (n < kGmDrawKeyOrderMax && gmDrawState.keyOrder[n] != -1) ++n;
    EXPECT_EQ(n, c.count);
    for (int i = 0; i < n; ++i) {
      const bool zero = std::find(c.noFlush.begin(), c.noFlush.end(), gmDrawState.keyOrder[i]) != c.noFlush.end();
      EXPECT_EQ(gmDrawState.keyFlush[i], zero ? 0 : 1) << c.stage << " key " << gmDrawState.keyOrder[i];
    }
    if (c.stage == 28) {
      EXPECT_EQ(gmDrawState.keyOrder[13], 6);
    }
    stageAbandon();
  }
}

TEST_F(FlowTest, GameStartSetsTheViewOfTheStageKind) {
  struct Case {
    int stage;
    bool wide;
    float viewWidth;  // the system record's normal width
    int16_t w, h;     // what the object system is made with
  };
  const Case cases[] = {{4, false, 960, 430, 322}, {4, true, 960, 574, 322}, {4, false, 1280, 574, 322},
                        {28, false, 960, 287, 215}, {28, true, 960, 383, 215}};
  for (const Case& c : cases) {
    gsSysRecord.viewWidth = c.viewWidth;
    gsSysRecord.viewHeight = gsSysRecord.height2 = 720;
    gsSysRecord.width2 = 1280;
    int16_t w = 0, h = 0;
    gmGameViewSize(c.stage >= 28, c.wide, &w, &h);
    EXPECT_EQ(w, c.w) << c.stage << " " << c.wide << " " << c.viewWidth;
    EXPECT_EQ(h, c.h);
  }
  gmStageNo = 4;
  gmGameStart();
  EXPECT_EQ(gmObjSys.viewW, 574);
  EXPECT_EQ(gmObjSys.viewH, 322);
  EXPECT_EQ(gmObjSys.orthoHeight, 720.0f);
}

// A wide game on a display that is not wide (online, the peer's display is
// wide) starts letter-boxed: the shrink pass with its black clear, kept by
// the post-effect task; any other pairing draws the picture whole.
TEST_F(FlowTest, AWideGameOnANarrowDisplayStartsLetterBoxed) {
  const struct {
    int32_t display;  // the own display is wide
    bool online;
    uint32_t peer;  // the peer's start word flags (0x2: its display is wide)
    uint8_t boxed;
  } cases[] = {{0, true, 0x2, 1}, {0, true, 0, 0}, {0, false, 0, 0}, {1, true, 0, 0}, {1, false, 0, 0}};
  const int32_t kept = kyScreen.widescreen;
  writeStageFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "display " << c.display << " online " << c.online << " peer " << c.peer);
    kyScreen.widescreen = c.display;
    gmGameFlags = 0;
    gmGameFlagsReset();  // a new game
    if (c.online) gmGameFlags |= kGmGfOnline;
    gFlow.online = c.online;
    gFlow.link = GM_NET_LINK{};
    gFlow.link.running = 1;
    gFlow.link.peerStartWord = c.peer << 24;
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    frames(3);  // the post-effect task has applied its settings
    ASSERT_NE(gmPfxManager(), nullptr);
    gm::CPfxParam p;
    gmPfxGetParams(&p, gmPfxManager());
    EXPECT_EQ(p.shrinkOn, c.boxed);
    EXPECT_EQ(p.shrinkClear, c.boxed);
    stageAbandon();
    targetsRelease();
  }
  kyScreen.widescreen = kept;
  gmGameFlags = 0;
  gFlow = FlowWorld{};
}

TEST_F(FlowTest, NewGameAndContinue) {
  gmMainState.rings = 50;
  gmMainState.ringTotal = 70;
  gmMainState.defeatChain[0] = 5;
  gmMainState.lives = 1;
  gmMainState.moveBits = 7;
  gmGameFlags |= kGmGfContinue | 0x4000;
  gmGameStart();
  EXPECT_EQ(gmMainState.rings, 0);
  EXPECT_EQ(gmMainState.ringTotal, 70);
  EXPECT_EQ(gmMainState.defeatChain[0], 0);
  EXPECT_EQ(gmMainState.lives, 1);  // not reloaded
  EXPECT_EQ(gmMainState.moveBits, 2u);
  stageAbandon();
  gmGameFlags &= ~kGmGfContinue;
  gmStartLives = -3;
  gmGameStart();
  EXPECT_EQ(gmMainState.ringTotal, 0);
  EXPECT_EQ(gmMainState.lives, 0);
  EXPECT_EQ(gmMainState.bbmRow, -1);
}

TEST_F(FlowTest, FlagResets) {
  gmGameFlags = 0xFFFFFFFFu & ~kGmGfVibration;
  gmActResultRings = 5;
  gmNetQuitFlags[0] = 1;
  gmGameFlagsReset();
  EXPECT_EQ(gmGameFlags & ~kGmGfWide, ~0x0007151Eu & ~kGmGfWide);
  EXPECT_EQ(gmActResultRings, 0);
  EXPECT_EQ(gmNetQuitFlags[0], 0);
  gmGameFlags = 0xFFFFFFFFu;
  gmMainState.lives = 7;
  gmActResultTime = 9;
  gmGameFlagsRetryReset();
  EXPECT_EQ(gmGameFlags, ~0x150Eu);
  EXPECT_EQ(gmStartLives, 7);
  EXPECT_EQ(gmActResultTime, 0);
}

TEST_F(FlowTest, DefeatChain) {
  struct Case {
    int32_t a, b;
    int player;
    int32_t wantA, wantB;
  };
  const Case cases[] = {{0, 0, 0, 1, 0}, {2, 5, 0, 6, 5}, {5, 2, 1, 5, 6}, {9999, 0, 0, 9999, 0}, {3, 4, 2, 3, 4}};
  for (const Case& c : cases) {
    gmMainState.defeatChain[0] = c.a;
    gmMainState.defeatChain[1] = c.b;
    gmDefeatChainStep(c.player);
    EXPECT_EQ(gmMainState.defeatChain[0], c.wantA);
    EXPECT_EQ(gmMainState.defeatChain[1], c.wantB);
  }
}

TEST_F(FlowTest, TeardownEndsInOrder) {
  gmGameStart();
  plCallLogBegin();
  gmGameTeardown();
  EXPECT_TRUE(inOrder(plCallLogEnd(), {"gmGameTeardown", "gmPfxTasksEnd", "gmFixEnd", "gmSoundRelease"}));
  EXPECT_EQ(gmOverTask(), nullptr);
  EXPECT_EQ(gmDecoPost.task, nullptr);
  EXPECT_EQ(gmMapFarStage.preTask, nullptr);
  EXPECT_EQ(gmMapFarStage.postTask, nullptr);
  EXPECT_EQ(gmEffServerTask(), nullptr);
  EXPECT_EQ(gmEvtMgrTask(), nullptr);
  EXPECT_EQ(gmObjSys.sysFlags & kGmSysKillPaused, kGmSysKillPaused);
  EXPECT_EQ(gmObjSys.camIndex, -1);
  kyTaskEnd(gmLoadWaitTask->task);
}

int gBossCalls[kGmBossFnCount];

// The boss's load and release calls counted (from zero), no boss row
// loaded.
void countBossCalls() {
  GM_STAGE_HOOKS h = stageTestHooks();
  h.boss = [](GM_BOSS_FN fn) { ++gBossCalls[fn]; };
  gmStageHooksSet(h);
  std::fill(std::begin(gBossCalls), std::end(gBossCalls), 0);
  gmMainState.bbmRow = -1;
}

TEST_F(FlowTest, BossModelSetsLoadAndReleaseByRow) {
  countBossCalls();
  writeStage(15, kGmLoadNone, kGmLoadNone);
  gmLoadBbm(5);
  gmLoadBbm(-1);
  EXPECT_EQ(gmLoadBbmTask(), nullptr);  // rows outside 0..4 are ignored
  gmLoadBbm(3);
  ASSERT_NE(gmLoadBbmTask(), nullptr);
  EXPECT_EQ(gmMainStatus & kGmStBbmLoading, kGmStBbmLoading);
  for (int i = 0; i < 4000 && gmLoadBbmTask(); ++i) flowFrame();
  EXPECT_EQ(gBossCalls[kGmBoss4Load], 1);
  EXPECT_EQ(gmMainState.bbmRow, 3);
  EXPECT_EQ(gmMainStatus & kGmStBbmLoading, 0u);
  gmLoadBbm(3);
  EXPECT_EQ(gmLoadBbmTask(), nullptr);  // already loaded
  gmReleaseBbm(7);
  EXPECT_EQ(gmReleaseBbmTask(), nullptr);
  // Another set's release under way stays in the registry and finishes.
  GM_MODEL* other = static_cast<GM_MODEL*>(kyHeapAlloc(sizeof(GM_MODEL), 0));
  ASSERT_NE(other, nullptr);
  std::memset(static_cast<void*>(other), 0, sizeof(GM_MODEL));
  gmModelSetQueueRelease(other, 1);
  gmReleaseBbm(3);
  EXPECT_EQ(gBossCalls[kGmBoss4Release], 1);
  EXPECT_EQ(gmModelSetRows(), 1);
  testwait::stepUntil([] { return (gmMainStatus & kGmStBbmReleasing) == 0; }, [] { flowFrame(); });
  EXPECT_EQ(gmModelSetRows(), 0);  // released and its array freed
  EXPECT_EQ(gmMainState.bbmRow, -1);
  EXPECT_EQ(gmMainStatus & kGmStBbmReleasing, 0u);
  ASSERT_NE(gmReleaseBbmTask(), nullptr);  // kept idle until a load, a release or the stage's end
  EXPECT_EQ(uitest::countTasks("GM_RELEASEBBM"), 1);
  // A second release in a row: the idle task goes, one task runs it.
  gmReleaseBbm(3);
  EXPECT_EQ(uitest::countTasks("GM_RELEASEBBM"), 1);
  testwait::stepUntil([] { return (gmMainStatus & kGmStBbmReleasing) == 0; }, [] { flowFrame(); });
  EXPECT_EQ(gBossCalls[kGmBoss4Release], 2);
  EXPECT_EQ(uitest::countTasks("GM_RELEASEBBM"), 1);
  // The stage's end takes the idle task with it.
  EXPECT_TRUE(gmReleaseBbmWithStage());
  EXPECT_EQ(gmReleaseBbmTask(), nullptr);
  EXPECT_EQ(uitest::countTasks("GM_RELEASEBBM"), 0);
}

// A boss row asked for while the task pool is full, its file load and its
// task both refused, loads once blocks are free: the boss does not wait for
// ever.
TEST_F(FlowTest, ABossRowAskedForWithTheTaskPoolFullLoadsOnceThereIsRoom) {
  countBossCalls();
  writeStage(15, kGmLoadNone, kGmLoadNone);
  {
    uitest::TaskPoolFill full;
    gmLoadBbm(3);
    EXPECT_EQ(gmLoadTask, nullptr);
    EXPECT_EQ(gmLoadBbmTask(), nullptr);
  }
  EXPECT_TRUE(testwait::stepUntil([] { return gmMainState.bbmRow == 3; }, [] { flowFrame(); }));
  EXPECT_EQ(gBossCalls[kGmBoss4Load], 1);
  EXPECT_EQ(gmMainStatus & kGmStBbmLoading, 0u);
  gmReleaseBbm(3);
  EXPECT_TRUE(testwait::stepUntil([] { return (gmMainStatus & kGmStBbmReleasing) == 0; }, [] { flowFrame(); }));
}

// A boss row loaded during a stage (another stage's models) leaves the
// stage's own set-up and release in place, and goes with the stage's end
// when no boss gave it back: after the switch nothing of either is left on
// the device or the heap (the fixture's tear-down checks).
TEST_F(FlowTest, ABossRowLoadedDuringAStageGoesWithTheStage) {
  for (const bool bossGivesItBack : {false, true}) {
    SCOPED_TRACE(bossGivesItBack ? "given back by the boss" : "held at the stage's end");
    GM_STAGE_HOOKS h = gmStageHooks();
    h.boss = [](GM_BOSS_FN fn) { ++gBossCalls[fn]; };
    gmStageHooksSet(h);
    std::fill(std::begin(gBossCalls), std::end(gBossCalls), 0);
    gsSeqState.armed = 0;
    writeStageFiles();
    writeStage(15, kGmLoadNone, kGmLoadNone);
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    const int32_t kept = gmModelSetKeptCount();
    gmLoadBbm(3);
    for (int i = 0; i < 400 && gmLoadBbmTask(); ++i) flowFrame();
    ASSERT_EQ(gmMainState.bbmRow, 3);
    EXPECT_EQ(gmResStage, 4) << "the stage's resources are still stage 4's";
    if (bossGivesItBack) {
      gmReleaseBbm(3);
      for (int i = 0; i < 400 && (gmMainStatus & kGmStBbmReleasing); ++i) flowFrame();
      EXPECT_EQ(gmModelSetKeptCount(), kept);
    }
    gmMainStatus |= kGmStCleared;
    flowFrame();
    gmMainStatus |= kGmStResultDone;
    ASSERT_TRUE(runUntilSwitched());
    EXPECT_EQ(gBossCalls[kGmBoss4Load], 1);
    EXPECT_EQ(gBossCalls[kGmBoss4Release], 1);
    EXPECT_EQ(gmMainState.bbmRow, -1);
    EXPECT_EQ(gmMainStatus & (kGmStBbmLoading | kGmStBbmReleasing), 0u);
    EXPECT_EQ(gmModelSetRows(), 0);
    EXPECT_EQ(gmModelSetKeptCount(), 0) << "the stage's own sets were released";
    expectNothingLeft();
  }
}

// A row loaded before a miss is still held when the stage is rebuilt (the
// restart forgets which row is loaded): loading it again in the rebuilt
// stage must not load a second copy over the first, and the stage's end
// gives back everything either way.
TEST_F(FlowTest, ABossRowHeldOverARestartIsLoadedOnceAndGoesWithTheStage) {
  GM_STAGE_HOOKS h = gmStageHooks();
  h.boss = [](GM_BOSS_FN fn) { ++gBossCalls[fn]; };
  gmStageHooksSet(h);
  std::fill(std::begin(gBossCalls), std::end(gBossCalls), 0);
  writeStageFiles();
  writeStage(15, kGmLoadNone, kGmLoadNone);
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  gmLoadBbm(3);
  for (int i = 0; i < 400 && gmLoadBbmTask(); ++i) flowFrame();
  ASSERT_EQ(gmMainState.bbmRow, 3);
  gFlow.plyState[0] |= 0x400;  // defeated
  for (int i = 0; i < 121 && !(gmMainStatus & kGmStRestart); ++i) flowFrame();
  ASSERT_TRUE(runUntilSwitched(60));
  gFlow.plyState[0] = 0;
  gsSeqState.armed = 0;
  gmGameStart();
  ASSERT_TRUE(runUntilStarted(200));
  gmLoadBbm(3);
  for (int i = 0; i < 400 && gmLoadBbmTask(); ++i) flowFrame();
  EXPECT_EQ(gmMainState.bbmRow, 3);
  gmMainStatus |= kGmStCleared;
  flowFrame();
  gmMainStatus |= kGmStResultDone;
  gsSeqState.armed = 0;
  ASSERT_TRUE(runUntilSwitched());
  EXPECT_EQ(gBossCalls[kGmBoss4Load], gBossCalls[kGmBoss4Release]);
  EXPECT_EQ(gmMainState.bbmRow, -1);
  EXPECT_EQ(gmModelSetRows(), 0);
  EXPECT_EQ(gmModelSetKeptCount(), 0);
  expectNothingLeft();
}

TEST_F(FlowTest, SpecialStagePick) {
  struct Case {
    int from;
    int16_t stage;
    int16_t want;
  };
  const Case cases[] = {{4, 20, 20}, {5, 3, 18}, {14, 24, 24}, {14, 25, 18}, {6, 20, 21}, {13, 18, 21}};
  for (const Case& c : cases) {
    gsSeqState.previousNo = static_cast<int16_t>(c.from);
    gmStageNo = c.stage;
    gmSpecialStageChoose();
    EXPECT_EQ(gmStageNo, c.want) << c.from << " " << c.stage;
  }
  gmStageNo = 4;
}

}  // namespace
}  // namespace gmtest

namespace gmtest {
namespace {

// A water stage: the ripple task runs its passes through the stage's draw
// keys, and the render thread's reset report clears the request.
TEST_F(FlowTest, OnAWaterStageTheRipplesRunAndTheirFirstResetIsReported) {
  GM_DRAW_HOOKS hooks{};
  gmDrawHooksFill(&hooks);
  gmDrawHooksSet(hooks);
  gmStageNo = 4;  // a dry stage before: the water stage resets the strip
  writeStageFiles();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  ASSERT_NE(gmRipple(), nullptr);
  EXPECT_EQ(gmRipple()->enabled[1], 0);
  stageAbandon();
  gmStageNo = 1;
  writeStageFiles();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  GM_RIPPLE_TARGET* r = gmRipple();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->enabled[0] + r->enabled[1] + r->enabled[2], 3);
  EXPECT_EQ(r->resetRequest, 1);
  // The water stands at 3000 (the surface task hands its level on).
  ASSERT_NE(gmWater.surface, nullptr);
  gmWater.surface->level = gmWater.surface->goal = 3000.0f;
  // Frames whose render pass runs the ripples' keys.
  renderThreadStop();  // the test takes the frame's list and draws it by hand
  gmDrawHandlersInstall();
  for (int i = 0; i < 3; ++i) {
    kyFileUpdate();
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    for (uint32_t key = 27; key <= 33; ++key) kyDrawExecute(key, 0, 0);
    kyRenderRequestsRun();
  }
  EXPECT_EQ(r->resetRequest, 0);  // done on the render thread, then dropped
  EXPECT_EQ(r->current, 3000);
  EXPECT_EQ(r->stripLevel.load(), 3000);
  EXPECT_TRUE(gmRippleViewExists());
  EXPECT_EQ(gmRippleViewColumnMarked(3500), 1);  // under the water
  gmDrawHooksSet(GM_DRAW_HOOKS{});
}

}  // namespace
}  // namespace gmtest
