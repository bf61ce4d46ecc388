// Auto-scroll sections in the gimmick world: section markers taking over,
// the controller's start after the zoom settles, the scroll speed, the
// endless section's jump back and the world shift it publishes, the
// keep-in-view correction and the section's end.
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyEffect.h"
#include "framework/kyEffectFormat.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmEffInst.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmMapColl.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkScrollTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (GM_CAMERA* c = gmCameraGet(0)) c->callback = gmCameraFollow;
    gmGmkScroll = GM_GMK_SCROLL{};
    gmGmkScrollSection = GM_GMK_SCROLL_SECTION{-1, 0.0f, 0.0f};
    GmkWorld::TearDown();
  }
  // Stage `stage` with camera 0 scrolling through an endless section, its
  // sizes those of zoom 1, the scroll 40 right of the camera; null without
  // the camera.
  GM_CAMERA* scrollingOn(int stage) {
    begin(stage);
    GM_CAMERA* c = gmCameraGet(0);
    if (!c) return nullptr;
    gmGmkScrollSection = GM_GMK_SCROLL_SECTION{1, 0.0f, 100000.0f};
    gmGmkScroll = GM_GMK_SCROLL{};
    gmGmkScroll.flags = kGmGmkScrollCamera | kGmGmkScrollRunning;
    gmGmkScroll.viewWidth = gmGmkScroll.camWidth = 383.0f;
    gmGmkScroll.viewHeight = gmGmkScroll.camHeight = 215.0f;
    gmGmkScroll.x = c->base.x + 40.0f;
    return c;
  }
  // A marker record: section number, width in 64-unit steps.
  static GmkRec marker(float x, int8_t number, uint8_t width) {
    GmkRec r;
    r.type = kGmGmkScrollSectionType;
    r.x = x;
    r.p[0] = uint8_t(number);
    r.p[2] = width;
    return r;
  }
};

TEST_F(GmkScrollTest, MarkersTakeOverAtOnceOrWaitForAPlayer) {
  struct Case {
    const char* name;
    int32_t current;  // the section current before (-1 none)
    float markerX;
    bool object;      // made as an object that waits
  };
  const Case cases[] = {
      {"no section current", -1, 1200.0f, false},
      {"same number as the current one", 3, 1200.0f, false},
      {"players already past it", 5, 500.0f, false},
      {"another section current, players before it", 5, 640.0f, true},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.rec = marker(c.markerX, 3, 15);
    row.setup = [&](GmkWorld& w) {
      w.put(0, 600.0f);
      w.put(1, 580.0f);
      gmGmkScrollSection = GM_GMK_SCROLL_SECTION{c.current, 100.0f, 640.0f};
    };
    row.spawned = [&](GmkWorld& w, GM_OBJ_WORK* o) {
      EXPECT_EQ(o != nullptr, c.object);
      if (c.object) {
        EXPECT_EQ(gmGmkScrollSection.number, c.current);
        return;
      }
      EXPECT_EQ(w.lastRec().x, 255) << "marked spawned";
      EXPECT_EQ(gmGmkScrollSection.number, 3);
      EXPECT_FLOAT_EQ(gmGmkScrollSection.left, c.markerX);
      EXPECT_FLOAT_EQ(gmGmkScrollSection.width, 960.0f);
      EXPECT_FLOAT_EQ(gmGmkScrollLeftEdge(), c.markerX);
      EXPECT_FLOAT_EQ(gmGmkScrollRightEdge(), c.markerX + 960.0f);
    };
    if (c.object) {
      row.frames = 3;
      row.script = [&](GmkWorld& w, int f, GM_OBJ_WORK*) {
        if (f == 2) w.put(1, c.markerX);  // the partner at the marker: not before it
      };
      row.expect = [&](GmkWorld& w, GM_OBJ_WORK* o) {
        EXPECT_EQ(o, nullptr) << "released once a player reached it";
        EXPECT_EQ(gmGmkScrollSection.number, 3);
        EXPECT_FLOAT_EQ(gmGmkScrollSection.left, c.markerX);
        EXPECT_EQ(w.lastRec().x, 255) << "not placed again";
      };
    }
    kill(run(row));
  }
  gmGmkScrollSection = GM_GMK_SCROLL_SECTION{-1, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(gmGmkScrollLeftEdge(), 0.0f);
  EXPECT_FLOAT_EQ(gmGmkScrollRightEdge(), 0.0f);
}

// The controller starts only once the zoom areas' zoom has reached its
// targets; flags 0x8 and 0x4 end the section and give the camera back.
TEST_F(GmkScrollTest, ControllerStartsAfterTheZoomSettlesAndEndsOnRequest) {
  GmkRow row;
  row.rec.type = kGmGmkScrollCtrlType;
  row.frames = 4;
  row.setup = [&](GmkWorld& w) {
    w.put(0, 560.0f);
    gmDecoPost.shared[2] = 0;
  };
  row.spawned = [&](GmkWorld& w, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gmGmkScrollSection.number, -1);
    EXPECT_FLOAT_EQ(gmGmkScroll.viewWidth, 383.0f * gmCameraMgr.zoom);
    EXPECT_FLOAT_EQ(gmGmkScroll.startZoom, 1.0f);
    EXPECT_EQ(o->main2, gmGmkScrollWaitStart);
    w.spawn(marker(550.0f, 1, 100));
    gmCameraMgr.flags |= kGmCamMgrRange;
    gmCameraMgr.zoomTarget = gmCameraMgr.zoom + 0.25f;
    gmCameraMgr.zoomStep = gmCameraMgr.zoom;
    gmGmkScrollWaitStart(o);
    EXPECT_EQ(gmGmkScroll.flags, 0u) << "the zoom is still moving";
    gmCameraMgr.zoomTarget = gmCameraMgr.zoom;
    gmCameraMgr.zoomStep = gmCameraMgr.zoom + 0.25f;
    gmGmkScrollWaitStart(o);
    EXPECT_EQ(gmGmkScroll.flags, 0u) << "both targets count";
    gmCameraMgr.zoomStep = gmCameraMgr.zoom;
    gmGmkScrollWaitStart(o);
    EXPECT_EQ(gmGmkScroll.flags, kGmGmkScrollCamera | kGmGmkScrollRunning);
    EXPECT_EQ(o->main2, gmGmkScrollRun);
    EXPECT_EQ(gmCameraGet(0)->callback, gmGmkScrollCamera);
    EXPECT_EQ(gmDecoPost.shared[2], 1);
    gmCameraMgr.flags &= ~kGmCamMgrRange;
  };
  row.script = [&](GmkWorld&, int f, GM_OBJ_WORK*) {
    if (f == 3) gmGmkScroll.flags |= kGmGmkScrollEndReq | kGmGmkScrollGiveBack;
  };
  row.expect = [&](GmkWorld&, GM_OBJ_WORK* o) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gmGmkScroll.flags, 0u);
    EXPECT_EQ(gmGmkScrollSection.number, -1);
    EXPECT_EQ(gmDecoPost.shared[2], 2);
    EXPECT_EQ(gmCameraGet(0)->callback, gmCameraFollow);
    EXPECT_EQ(o->main2, gmGmkScrollWaitStart);
  };
  kill(run(row));
}

TEST_F(GmkScrollTest, SpeedStaysWithinItsBounds) {
  GmkRow row;
  row.rec.type = kGmGmkScrollCtrlType;
  row.frames = 20;
  std::vector<float> speeds;
  row.setup = [](GmkWorld& w) { w.put(0, 560.0f); };
  row.spawned = [&](GmkWorld& w, GM_OBJ_WORK*) { w.spawn(marker(550.0f, 1, 100)); };
  row.script = [&](GmkWorld&, int f, GM_OBJ_WORK*) {
    if (f == 3) {
      gmGmkScroll.speed = 0.0f;
      gmGmkScroll.accel = 0.5f;
      gmGmkScroll.minSpeed = 1.0f;
      gmGmkScroll.maxSpeed = 8.0f;
    }
    if (f > 3) speeds.push_back(gmGmkScroll.speed);
  };
  row.expect = [&](GmkWorld&, GM_OBJ_WORK*) {
    ASSERT_EQ(speeds.size(), 17u);
    for (size_t i = 0; i < speeds.size(); ++i) EXPECT_FLOAT_EQ(speeds[i], std::min(1.0f + 0.5f * float(i), 8.0f));
  };
  kill(run(row));
}

// The scroll camera on a 960-wide section: once the view's right edge has
// passed the end, the scroll drops back by 960 - 383 and publishes the
// shift; the bounds follow the scroll.
TEST_F(GmkScrollTest, EndlessSectionJumpsBackAndPublishesTheShift) {
  begin(4);
  GM_CAMERA* c = gmCameraGet(0);
  ASSERT_NE(c, nullptr);
  gmCameraMgr.zoom = 1.0f;
  gmGmkScrollSection = GM_GMK_SCROLL_SECTION{1, 1000.0f, 960.0f};
  gmGmkScroll = GM_GMK_SCROLL{};
  gmGmkScroll.flags = kGmGmkScrollCamera | kGmGmkScrollRunning;
  gmGmkScroll.viewWidth = gmGmkScroll.camWidth = 383.0f;
  gmGmkScroll.viewHeight = gmGmkScroll.camHeight = 215.0f;
  gmGmkScroll.speed = gmGmkScroll.minSpeed = gmGmkScroll.maxSpeed = 4.0f;
  gmGmkScroll.x = 1000.0f + 960.0f - 191.5f - 2.0f;
  gmGmkScrollCamera(c);
  EXPECT_FLOAT_EQ(gmGmkScroll.x, 1000.0f + 960.0f - 191.5f + 2.0f - 577.0f);
  EXPECT_FLOAT_EQ(gmGmkScroll.step, 4.0f - 577.0f);
  EXPECT_FLOAT_EQ(gmGmkScroll.shift, -577.0f);
  EXPECT_FLOAT_EQ(gmGmkScroll.shift64, -576.0f);
  EXPECT_EQ(gmCameraBounds().left, int32_t(1000.0f + 960.0f - 191.5f - 2.0f - 191.5f));
  EXPECT_FLOAT_EQ(c->base.x, 1000.0f + 960.0f - 191.5f - 2.0f + gmGmkScroll.camOffset);
  // The next frame clears the shift.
  gmGmkScrollCamera(c);
  EXPECT_FLOAT_EQ(gmGmkScroll.shift, 0.0f);
  EXPECT_FLOAT_EQ(gmGmkScroll.shift64, 0.0f);
}

// The scroll camera puts the camera at the scroll position; its target
// follows whole, except on stage 16 where only the target's x moves.
TEST_F(GmkScrollTest, Stage16MovesOnlyTheTargetX) {
  for (int stage : {4, 16}) {
    SCOPED_TRACE(stage);
    GM_CAMERA* c = scrollingOn(stage);
    ASSERT_NE(c, nullptr);
    const float scrollX = gmGmkScroll.x;
    c->goal.y = c->base.y + 100.0f;  // a target apart from the camera
    gmGmkScrollCamera(c);
    EXPECT_FLOAT_EQ(c->eye.x, scrollX);
    EXPECT_FLOAT_EQ(c->goal.x, stage == 16 ? scrollX : c->base.x);
    if (stage != 16) {
      EXPECT_FLOAT_EQ(c->goal.y, c->base.y);
    } else {
      EXPECT_NE(c->goal.y, c->base.y);
    }
    c->callback = gmCameraFollow;
    end();
  }
}

// The section started at zoom 1 and the view has zoomed out since: the
// view's centre is still the camera's target, the middle of the view shown.
TEST_F(GmkScrollTest, ViewCentreStaysOnTheTargetAfterTheZoomChanges) {
  for (int stage : {4, 16}) {
    SCOPED_TRACE(stage);
    GM_CAMERA* c = scrollingOn(stage);
    ASSERT_NE(c, nullptr);
    gmCameraMgr.zoom = gmCameraMgr.zoomTarget = 1.5f;
    gmGmkScrollCamera(c);
    EXPECT_FLOAT_EQ(gmCameraViewCenterX(), c->goal.x);
    EXPECT_FLOAT_EQ(gmCameraViewCenterY(), -c->goal.y);
    c->callback = gmCameraFollow;
    end();
  }
}

TEST_F(GmkScrollTest, ShiftWorldMovesPlayersEffectsRingsAndBoundsNotEnemies) {
  begin(4);
  put(0, 900.0f);
  put(1, 880.0f);
  GM_EFF_WORK* eff = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  ASSERT_NE(eff, nullptr);
  eff->obj.pos.x = 950.0f;
  eff->obj.flags |= kGmObjNoCull;
  GM_OBJ_WORK* enemy = gmObjCreate(0x1500, 2, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(enemy, nullptr);
  enemy->kind = kGmObjKindEnemy;
  enemy->pos.x = 970.0f;
  ASSERT_NE(gmRingWork, nullptr);
  GM_RING* ring = gmRingAdd(nullptr, 990.0f, 1100.0f, 0.0f);
  ASSERT_NE(ring, nullptr);
  gmCameraBounds().left = 100;
  gmCameraBounds().right = 2000;
  gmObjSys.scroll.view[0] = 800.5f;
  gmGmkScrollShiftCount = 0;

  gmGmkScroll.shift = 0.0f;
  gmGmkScrollShiftWorld();
  EXPECT_EQ(gmGmkScrollShiftCount, 0) << "a shift of 0 does nothing";
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 900.0f);

  gmGmkScroll.shift = -577.5f;
  gmGmkScrollShiftWorld();
  EXPECT_EQ(gmGmkScrollShiftCount, 1);
  EXPECT_FLOAT_EQ(gmObjSys.scroll.view[0], 800.5f - 577.5f);
  EXPECT_EQ(gmCameraBounds().left, 100 - 577);
  EXPECT_EQ(gmCameraBounds().right, 2000 - 577);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 900.0f - 577.5f);
  EXPECT_FLOAT_EQ(ply[1]->obj.pos.x, 880.0f - 577.5f);
  EXPECT_FLOAT_EQ(eff->obj.pos.x, 950.0f - 577.5f);
  EXPECT_FLOAT_EQ(ring->pos.x, 990.0f - 577.5f);
  EXPECT_FLOAT_EQ(enemy->pos.x, 970.0f) << "enemies are the caller's to move";
  EXPECT_FLOAT_EQ(gmObjSys.scroll.viewPrev[0], 223.0f) << "the spawn view moved with the world, truncated";
  eff->obj.flags |= kGmObjKill;
  enemy->flags |= kGmObjKill;
  gmGmkScroll.shift = 0.0f;
  gmGmkScrollShiftCount = 0;
}

// The camera drifts at most 2 units a frame toward keeping the lead inside
// the window: the base view less half the screen's own width on each side
// (640 pixels: 95.5 units, so the window is 1000 +- 96).
TEST_F(GmkScrollTest, KeepInViewDriftsAtMostTwoUnitsAFrame) {
  begin(4);
  GM_CAMERA cam{};
  gmCameraMgr.zoom = 1.0f;
  gmGameFlags &= ~0x20000u;  // widescreen keeps nothing in view
  const GM_CAMERA_PIXELS saved = gmCameraPixelView;
  gmCameraPixelView.w = 640;
  struct Case {
    const char* name;
    float leadX;
    float want;  // camera x after, from 1000
  };
  const Case cases[] = {
      {"inside the window, one off", 1001.0f, 1001.0f},
      {"inside the window, far off: clamped", 1050.0f, 1002.0f},
      {"right of the window", 1200.0f, 1002.0f},
      {"left of the window", 800.0f, 998.0f},
      {"centre", 1000.0f, 1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cam.base.x = 1000.0f;
    gmGmkScroll.camOffset = 0.0f;
    put(0, c.leadX);
    gmGmkScrollKeepInView(&ply[0]->obj, nullptr, &cam);
    EXPECT_FLOAT_EQ(cam.base.x, c.want);
  }
  // A carried lead and no other player: nothing moves.
  cam.base.x = 1000.0f;
  put(0, 1050.0f);
  ply[0]->status |= kGmPlyStCarried;
  gmGmkScrollKeepInView(&ply[0]->obj, nullptr, &cam);
  EXPECT_FLOAT_EQ(cam.base.x, 1000.0f);
  ply[0]->status &= ~kGmPlyStCarried;
  put(0, 600.0f);
  gmCameraPixelView = saved;
}

TEST_F(GmkScrollTest, CameraSizesFollowTheGameCameraOnStages7And16) {
  struct Case {
    int stage;
    bool wide;
    bool own;
  };
  const Case cases[] = {{4, false, false}, {7, false, true}, {16, false, true}, {7, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    begin(c.stage);
    if (c.wide) gmGameFlags |= 0x20000u;
    ASSERT_NE(spawn(GmkRec{.type = uint16_t(kGmGmkScrollCtrlType)}), nullptr);
    EXPECT_FLOAT_EQ(gmGmkScroll.camWidth, c.own ? gmCameraViewWidth() : 383.0f * gmCameraMgr.zoom);
    EXPECT_FLOAT_EQ(gmGmkScroll.camHeight, c.own ? gmCameraViewHeight() : 215.0f * gmCameraMgr.zoom);
    gmGameFlags &= ~0x20000u;
    end();
  }
}

// World-space particles move with the world: an emitter's state record and
// both lists of a particle group; modifiers hold no positions.
TEST(GmkScrollParticles, ShiftMovesEmitterStatesAndBothParticleLists) {
  KY_EFFECT_NODE emitterNode{}, groupNode{}, modifierNode{};
  emitterNode.kind = 0x100;
  groupNode.kind = 0x200;
  modifierNode.kind = 0x300;
  KY_EFFECT_PARTICLE state{}, live{}, pending{}, modifierState{};
  state.pos[0] = 10.0f;
  live.pos[0] = 20.0f;
  pending.pos[0] = 30.0f;
  modifierState.pos[0] = 40.0f;
  KY_EFFECT_EMITTER emitter{}, group{}, modifier{};
  emitter.node = &emitterNode;
  emitter.state = &state;
  modifier.node = &modifierNode;
  modifier.state = &modifierState;
  group.node = &groupNode;
  auto one = [](KY_EFFECT_PLIST& list, KY_EFFECT_PARTICLE* p) {
    list.headNext = p;
    list.tailPrev = p;
    p->prev = list.head();
    p->next = list.tail();
  };
  one(group.live, &live);
  one(group.pending, &pending);
  KY_EFFECT_LINK links[3] = {};
  KY_EFFECT_EMITTER* records[3] = {&emitter, &group, &modifier};
  for (int i = 0; i < 3; ++i) {
    links[i].record = records[i];
    links[i].next = i < 2 ? &links[i + 1] : nullptr;
  }
  KY_EFFECT effect{};
  effect.firstLink = &links[0];
  effect.lastLink = &links[2];
  GM_EFF_INST inst{};
  inst.effect = &effect;
  gmGmkScrollShiftParticles(&inst, -5.0f);
  EXPECT_FLOAT_EQ(state.pos[0], 5.0f);
  EXPECT_FLOAT_EQ(live.pos[0], 15.0f);
  EXPECT_FLOAT_EQ(pending.pos[0], 25.0f);
  EXPECT_FLOAT_EQ(modifierState.pos[0], 40.0f);
  gmGmkScrollShiftParticles(nullptr, -5.0f);
  inst.effect = nullptr;
  gmGmkScrollShiftParticles(&inst, -5.0f);
}

TEST_F(GmkScrollTest, QueryReportsFlagsAndPendingShift) {
  gmGmkScroll.flags = kGmGmkScrollCamera | kGmGmkScrollGiveBack;
  gmGmkScroll.shift = -64.0f;
  uint32_t flags = 0;
  float shift = 0.0f;
  gmGmkScrollQuery(&flags, &shift);
  EXPECT_EQ(flags, 0x5u);
  EXPECT_FLOAT_EQ(shift, -64.0f);
}

}  // namespace
}  // namespace gmktest
