// Camera-limit objects on the real object layer with camera 0 held still:
// how closers creep, snap and slide, how a second closer merges, the instant
// record, how openers push the bounds out to the map's limits, and the
// waiting kinds' pass tests.
#include <gtest/gtest.h>

#include <memory>

#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

constexpr float kCamX = 1000.0f, kCamY = 500.0f;
// The view around the camera at zoom 1: half width 191, half height 107.
constexpr int32_t kViewL = 809, kViewR = 1191;

struct Bounds {
  int32_t left, top, right, bottom;
  bool operator==(const Bounds&) const = default;
};
void PrintTo(const Bounds& b, std::ostream* os) {
  *os << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

class GmkCameraLimitTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmStageNo = 4;
    gmGameFlags = 0;
    gmOnlinePlay = 0;
    gmMainState = GM_MAIN_STATE{};
    gmObjTypeReset();
    gmGmkTypesRegister();
    const GM_VEC3 start{kCamX, -kCamY, 0.0f};
    ASSERT_EQ(gmCameraCreate(2, &start, 0, 0x100), 0);
    GM_CAMERA* c = gmCameraGet(0);
    c->callback = [](GM_CAMERA*) {};
    c->offset = GM_VEC3{};
    gmObjSys.camIndex = 0;
    gmCameraMgr.zoom = 1.0f;
    gmMapColl.width = 100;
    gmMapColl.height = 50;
    setBounds({0, 0, 5000, 3000});
  }
  void TearDown() override {
    gmCameraTaskEnd();
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
    gmObjTypeReset();
    gmStageNo = 0;
    gmOnlinePlay = 0;
    gmMapColl.width = gmMapColl.height = 0;
    gmMainState = GM_MAIN_STATE{};
    ObjSysTest::TearDown();
  }
  static void setBounds(Bounds b) {
    GM_MAP_COLL& m = gmCameraBounds();
    m.left = b.left;
    m.top = b.top;
    m.right = b.right;
    m.bottom = b.bottom;
  }
  static Bounds bounds() {
    const GM_MAP_COLL& m = gmCameraBounds();
    return {m.left, m.top, m.right, m.bottom};
  }
  // A closing or opening record at (x, y): flags and the four size bytes.
  static GM_OBJ_WORK* spawn(uint16_t type, uint16_t flags, int8_t a, int8_t b, uint8_t c, uint8_t d,
                            float x = kCamX, float y = kCamY) {
    const uint8_t params[4] = {uint8_t(a), uint8_t(b), c, d};
    return gmEvtSpawnObj(type, x, y, flags, params, 0);
  }
  // The object view the game sets for the stage: 574 x 322 below stage 28,
  // the camera's 383 x 215 from 28.
  static void objectView(int16_t stage) {
    gmObjSys.viewW = stage >= 28 ? 383 : 574;
    gmObjSys.viewH = stage >= 28 ? 215 : 322;
  }
  static bool moving() { return (gmStageFlags & kGmStBoundsMoving) != 0; }
  // Frames until the object is gone (at most n).
  static int framesUntilGone(GM_OBJ_WORK* o, int n) {
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    for (int i = 1; i <= n; ++i) {
      frame();
      if (!gmObjGet(h)) return i;
    }
    return -1;
  }
};

TEST_F(GmkCameraLimitTest, ClosersCreepOnScreenAndSnapOffScreen) {
  // Left target 900 and right target 1100 lie inside the view: each bound
  // jumps to just inside the view edge, then moves one unit a frame. Top 300
  // and bottom 700 lie outside it: they are taken at once.
  GM_OBJ_WORK* o = spawn(kGmGmkCloseType, 0xF, -50, -100, 100, 200);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(gmGmkCameraLimitLive.get(), gmGmkWork<GM_GMK_CAMERA_LIMIT>(o));
  EXPECT_TRUE(moving());
  frame();
  EXPECT_EQ(bounds(), (Bounds{kViewL + 1, 300, kViewR - 1, 700}));
  frame();
  EXPECT_EQ(bounds(), (Bounds{kViewL + 2, 300, kViewR - 2, 700}));
  // Both reach their targets after 900 - 810 more frames; one frame later
  // the edges are cleared, and the object is released the frame after.
  for (int i = 0; i < 900 - 811; ++i) frame();
  EXPECT_EQ(bounds(), (Bounds{900, 300, 1100, 700}));
  EXPECT_TRUE(moving());
  frame();
  EXPECT_FALSE(moving());
  EXPECT_EQ(gmGmkCameraLimitLive.get(), nullptr);
  EXPECT_EQ(framesUntilGone(o, 3), 2);
}

TEST_F(GmkCameraLimitTest, EdgeRulesByKindAndStartingBound) {
  struct Case {
    const char* what;
    uint16_t type;
    uint16_t flags;
    int8_t a;
    uint8_t c;
    Bounds start;
    Bounds afterOne, afterTwo;
  };
  const Case cases[] = {
      // A bound already on screen creeps from where it is.
      {"left on screen", kGmGmkCloseType, 0x1, -50, 0, {850, 0, 5000, 3000}, {851, 0, 5000, 3000},
       {852, 0, 5000, 3000}},
      // The slide moves three units, from the view edge when outside it.
      {"slide left", kGmGmkCloseSlideType, 0x1, -50, 0, {0, 0, 5000, 3000}, {kViewL + 3, 0, 5000, 3000},
       {kViewL + 6, 0, 5000, 3000}},
      {"slide right", kGmGmkCloseSlideType, 0x4, 0, 50, {0, 0, 5000, 3000}, {0, 0, kViewR - 3, 3000},
       {0, 0, kViewR - 6, 3000}},
      // Sliding outward: a bound off screen is set at once.
      {"slide out", kGmGmkCloseSlideType, 0x1, -50, 0, {950, 0, 5000, 3000}, {947, 0, 5000, 3000},
       {944, 0, 5000, 3000}},
      // A right target beyond the view right is taken at once.
      {"right snap", kGmGmkCloseType, 0x4, 0, 127, {0, 0, 5000, 3000}, {0, 0, 1254, 3000}, {0, 0, 1254, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setBounds(c.start);
    GM_OBJ_WORK* o = spawn(c.type, c.flags, c.a, 0, c.c, 0);
    ASSERT_NE(o, nullptr);
    frame();
    EXPECT_EQ(bounds(), c.afterOne);
    frame();
    EXPECT_EQ(bounds(), c.afterTwo);
    o->flags |= kGmObjKill;
    frame();
    gmStageFlags = 0;
  }
}

TEST_F(GmkCameraLimitTest, SlideEndsOnItsTargetAndKeepsItsEdgeBits) {
  setBounds({880, 0, 5000, 3000});
  GM_OBJ_WORK* o = spawn(kGmGmkCloseSlideType, 0x1, -50, 0, 0, 0);
  ASSERT_NE(o, nullptr);
  for (int i = 0; i < 7; ++i) frame();
  EXPECT_EQ(bounds().left, 900);  // 880 + 3 x 6 = 898, then capped
  EXPECT_EQ(o->word[0].u & 0xF, 0x1u);
  EXPECT_TRUE(moving());
  frame();
  EXPECT_FALSE(moving());
  EXPECT_EQ(framesUntilGone(o, 3), 2);
}

TEST_F(GmkCameraLimitTest, SecondCloserMergesItsEdgesAndIsMarkedSpawned) {
  // The live closer waits for the players; a second record of the closing
  // kind adds its right edge and target but neither starts the move nor
  // makes an object.
  GM_OBJ_WORK* live = spawn(kGmGmkCloseWaitType, 0x1, -50, 0, 0, 0);
  ASSERT_NE(live, nullptr);
  EXPECT_FALSE(moving());
  GM_EVT_REC rec{10, 20, kGmGmkCloseType, 0x4, {0, 0, 50, 0}, 0};
  EXPECT_EQ(gmGmkCameraCloseCreate(&rec, kCamX, kCamY, 0), nullptr);
  EXPECT_EQ(rec.x, 255);
  EXPECT_EQ(live->word[0].u, 0x5u);
  EXPECT_EQ(gmGmkWork<GM_GMK_CAMERA_LIMIT>(live)->target[2], 1100);
  EXPECT_EQ(live->main2, gmGmkCameraCloseWait);
  EXPECT_FALSE(moving());
  frame();
  EXPECT_EQ(bounds(), (Bounds{0, 0, 5000, 3000}));
}

TEST_F(GmkCameraLimitTest, AFinishedCloserGoingAwayLeavesTheNextLiveOne) {
  // A closer with nothing left to move finishes in its first frame and is
  // released a frame later; a closer made in between stays the live one.
  GM_OBJ_WORK* done = spawn(kGmGmkCloseType, 0, 0, 0, 0, 0);
  ASSERT_NE(done, nullptr);
  frame();
  EXPECT_EQ(gmGmkCameraLimitLive.get(), nullptr);
  GM_OBJ_WORK* next = spawn(kGmGmkCloseType, 0x4, 0, 0, 50, 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(framesUntilGone(done, 3), 2);
  EXPECT_EQ(gmGmkCameraLimitLive.get(), gmGmkWork<GM_GMK_CAMERA_LIMIT>(next));
}

TEST_F(GmkCameraLimitTest, InstantRecordSetsBoundsOnlyWithoutARestartPoint) {
  for (int32_t restart : {0, 3}) {
    SCOPED_TRACE(restart);
    setBounds({0, 0, 5000, 3000});
    gmRestartPoint = restart;
    GM_EVT_REC rec{10, 20, kGmGmkCloseType, 0x8000 | 0x5, {uint8_t(-50), 0, 100, 0}, 0};
    EXPECT_EQ(gmGmkCameraCloseCreate(&rec, kCamX, kCamY, 0), nullptr);
    EXPECT_EQ(rec.x, 255);
    EXPECT_EQ(bounds(), restart ? (Bounds{0, 0, 5000, 3000}) : (Bounds{900, 0, 1100, 3000}));
    EXPECT_EQ(listLength(), 0);
  }
}

TEST_F(GmkCameraLimitTest, OpenerPushesBoundsToTheMapLimits) {
  // Each bound steps out by 3 a frame while it is on screen and is set to
  // the limit once off screen. On screen means inside the camera's view at
  // its zoom (383 wide, left edge 809), not the object view the bounds hold
  // (574 wide below stage 28): left 900 reaches 807 in 31 frames and is set
  // in the 32nd on either side of stage 28; top 520 stops at 512 below 28
  // and reaches 391 after 43 frames from 28. The frame after the last move
  // releases the opener.
  struct Case {
    int16_t stage;
    Bounds limits;
    int frames;
  };
  for (const Case& c : {Case{4, {512, 512, 100 * 64 - 512, 50 * 64 - 512}, 33}, Case{28, {0, 0, 6400, 3200}, 45}}) {
    SCOPED_TRACE(c.stage);
    gmStageNo = c.stage;
    objectView(c.stage);
    setBounds({900, 520, 1100, 560});
    // Bit 0x10 means nothing to an opener.
    GM_OBJ_WORK* o = gmGmkSpawnCameraLimit(0x1F);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gmGmkType(o), c.stage >= 28 ? kGmGmkOpenTypeCampaign : kGmGmkOpenType);
    EXPECT_TRUE(moving());
    frame();
    EXPECT_EQ(bounds(), (Bounds{897, 517, 1103, 563}));
    int frames = 1;
    while (moving() && frames < 100) {
      frame();
      ++frames;
    }
    EXPECT_EQ(bounds(), c.limits);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(framesUntilGone(o, 3), 2);
  }
}

// The top and bottom bounds, like the sides, creep while they are inside the
// camera's view (half its height, 107, above and below the camera's 500):
// from 28, where the map's limits are the map's edges, the bottom 560 creeps
// until it passes 607 after 16 frames, the top 520 until it passes 393 after
// 43; a bound that left the view too soon would be set to its limit at once.
TEST_F(GmkCameraLimitTest, OpenerCreepsTopAndBottomUntilTheyLeaveTheView) {
  gmStageNo = 28;
  objectView(28);
  setBounds({900, 520, 1100, 560});
  ASSERT_NE(gmGmkSpawnCameraLimit(0xF), nullptr);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(bounds(), (Bounds{870, 490, 1130, 590})) << "a bound inside the camera's view was set to its limit";
  for (int i = 10; i < 35; ++i) frame();
  EXPECT_EQ(bounds(), (Bounds{0, 415, 6400, 3200}))
      << "the top inside the camera's view was set to its limit, or the others kept off screen";
}

TEST_F(GmkCameraLimitTest, OpenerTakesAnEdgeFromASlidingCloser) {
  // A slide brings the top down onto the screen (target 550, view top 393)
  // when an opener for the top starts: the closer gives the edge up and both
  // finish, the top back on its limit. A later bottom-only slide at the same
  // point then moves the bottom alone, so the two edges do not close on one
  // line.
  setBounds({0, 512, 5000, 2688});
  GM_OBJ_WORK* closer = spawn(kGmGmkCloseSlideType, 0x2, 0, 25, 0, 0);
  ASSERT_NE(closer, nullptr);
  frame();
  frame();
  EXPECT_EQ(bounds().top, 518);
  GM_OBJ_WORK* opener = gmGmkSpawnCameraLimit(0x2);
  ASSERT_NE(opener, nullptr);
  const GM_OBJ_HANDLE handles[2] = {gmObjHandle(closer), gmObjHandle(opener)};
  for (int i = 0; i < 20 && moving(); ++i) frame();
  EXPECT_FALSE(moving());
  EXPECT_EQ(bounds().top, 512);
  EXPECT_EQ(gmGmkCameraLimitLive.get(), nullptr);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(gmObjGet(handles[0]), nullptr);
  EXPECT_EQ(gmObjGet(handles[1]), nullptr);
  ASSERT_NE(spawn(kGmGmkCloseSlideType, 0x8, 0, 25, 0, 0), nullptr);
  for (int i = 0; i < 40 && (i == 0 || moving()); ++i) frame();
  EXPECT_EQ(bounds(), (Bounds{0, 512, 5000, 550}));
}

TEST_F(GmkCameraLimitTest, WaitingKindsStartOncePassed) {
  auto lead = std::make_unique<GM_PLY_WORK>();
  auto partner = std::make_unique<GM_PLY_WORK>();
  gmPlayerObjects[0] = &lead->obj;
  gmPlayerObjects[1] = &partner->obj;
  lead->obj.pos.x = partner->obj.pos.x = 900.0f;
  // An opener waits until a player that is not carried reaches its x.
  setBounds({900, 0, 5000, 3000});
  GM_OBJ_WORK* open = spawn(kGmGmkOpenWaitType, 0x1, 0, 0, 0, 0);
  frame();
  EXPECT_EQ(open->main2, gmGmkCameraOpenWait);
  partner->obj.pos.x = kCamX;
  partner->status |= kGmPlyStCarried;
  frame();
  EXPECT_EQ(open->main2, gmGmkCameraOpenWait);
  partner->status = 0;
  frame();
  EXPECT_EQ(open->main2, gmGmkCameraOpenStep);
  EXPECT_TRUE(moving());
  open->flags |= kGmObjKill;
  frame();
  gmStageFlags = 0;

  // Offline only the lead counts: the partner past the closer starts
  // nothing, the lead past it closes its latent left at once.
  setBounds({0, 0, 5000, 3000});
  partner->obj.pos.x = kCamX;
  GM_OBJ_WORK* offline = spawn(kGmGmkCloseWaitType, 0x10, -50, 0, 0, 0);
  frame();
  frame();
  EXPECT_EQ(offline->main2, gmGmkCameraCloseWait);
  EXPECT_EQ(offline->word[0].u, 0x10u);
  lead->obj.pos.x = kCamX;
  frame();
  EXPECT_EQ(offline->word[0].u, 0x1u);
  EXPECT_EQ(offline->main2, gmGmkCameraCloseStep);
  offline->flags |= kGmObjKill;
  frame();
  gmStageFlags = 0;
  lead->obj.pos.x = 900.0f;

  // Online below stage 28, a closer with a latent left and a right edge: with
  // one player past, the latent left stays latent while the right closes;
  // once both are past the left closes too.
  gmOnlinePlay = 1;
  setBounds({0, 0, 5000, 3000});
  partner->obj.pos.x = 900.0f;
  GM_OBJ_WORK* close = spawn(kGmGmkCloseWaitType2, 0x14, -50, 0, 100, 0);
  frame();
  EXPECT_EQ(close->main2, gmGmkCameraCloseWait);
  lead->obj.pos.x = kCamX;
  frame();
  EXPECT_EQ(close->main2, gmGmkCameraCloseStep);
  EXPECT_EQ(close->word[0].u, 0x14u);
  for (int i = 0; i < 95; ++i) frame();
  EXPECT_EQ(bounds(), (Bounds{0, 0, 1100, 3000}));
  EXPECT_EQ(close->main2, gmGmkCameraCloseWait);
  EXPECT_TRUE(moving());
  partner->obj.pos.x = kCamX;
  frame();
  EXPECT_EQ(close->word[0].u, 0x1u);
  EXPECT_EQ(close->main2, gmGmkCameraCloseStep);
  frame();
  EXPECT_EQ(bounds().left, kViewL + 1);
  // A player carried by the other: both tests use the other one.
  close->flags |= kGmObjKill;
  frame();
  lead->obj.pos.x = 900.0f;
  partner->obj.pos.x = kCamX;
  lead->status |= kGmPlyStCarried;
  GM_OBJ_WORK* again = spawn(kGmGmkCloseWaitType2, 0x10, -50, 0, 0, 0);
  frame();
  frame();
  EXPECT_EQ(again->word[0].u, 0x1u);
  gmOnlinePlay = 0;
}

}  // namespace
}  // namespace gmtest
