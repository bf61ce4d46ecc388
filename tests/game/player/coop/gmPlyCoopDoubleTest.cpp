// The double move on two player records: whole runs as state logs of both
// players in a small walled arena (a test integrator moves them and reports
// the contacts), and the movement laws, the press count and the world hold
// and blast one by one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageObj.h"
#include "game/player/coop/gmPlyCoopDouble.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "game/player/react/gmPlyItems.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "platform/plCallLog.h"
#include "tests/game/player/coop/gmPlyCoopTestFixture.h"

namespace gmtest {
namespace {

// The arena: walls at x 20 and 380, ceiling at y 10, floor at y 190.
constexpr float kArenaLeft = 20.0f, kArenaRight = 380.0f, kArenaTop = 10.0f, kArenaFloor = 190.0f;
constexpr float kPointX = 200.0f, kPointY = 100.0f;

struct LockSpawn {
  int count;
  float x, y;
  uint16_t flags;
  int8_t param[4];
};
LockSpawn gLockSpawn;

GM_OBJ_WORK* recordLock(GM_EVT_REC* rec, float x, float y, int32_t) {
  ++gLockSpawn.count;
  gLockSpawn.x = x;
  gLockSpawn.y = y;
  gLockSpawn.flags = rec->flags;
  for (int i = 0; i < 4; ++i) gLockSpawn.param[i] = int8_t(rec->param[i]);
  return nullptr;
}

class PlyCoopDoubleTest : public PlyCoopTest {
 protected:
  void SetUp() override {
    PlyCoopTest::SetUp();
    gLockSpawn = LockSpawn{};
    const GM_OBJ_TYPE_REG row{kGmPlyDoubleLockType, recordLock, 0};
    gmObjTypeRegister(kGmObjFamilyGimmick, &row, 1);
    GM_PLY_HOOKS hooks{};
    hooks.spawnCameraLimit = [](int32_t code) { plCallLog("camera limit " + std::to_string(code)); };
    gmPlyHooksSet(hooks);
    gmCameraMgr = GM_CAMERA_MGR{};
    gmCameraMgr.zoom = gmCameraMgr.zoomTarget = 1.0f;
    for (GM_PLY_WORK* p : {lead.p, partner.p}) p->obj.gravity = 0.1875f;
    loadMap();
  }
  void TearDown() override {
    gmObjTypeReset();
    gmPlyHooksSet({});
    gmCameraMgr = GM_CAMERA_MGR{};
    gmCameraShakeState = GM_CAMERA_SHAKE{};
    PlyCoopTest::TearDown();
  }

  // The test's movement: speed, gravity and the arena's contacts as the
  // map collision reports them (0x1 floor, 0x2 ceiling, 0x4 the wall in
  // front, 0x8 the wall behind; the players face right in the dash). A
  // motion that does not loop ends after 8 frames.
  void move(GM_PLY_WORK* p, int& motionFrames) {
    GM_OBJ_WORK& o = p->obj;
    if (o.moveFlags & kGmMoveGravity) o.speed.y += o.gravity;
    o.speed.y += o.accel.y;
    o.pos.x += o.speed.x;
    o.pos.y += o.speed.y;
    if (!(o.moveFlags & kGmMoveNoMap)) {
      const bool left = gmPlyFacingLeft(p);
      if (o.pos.y >= kArenaFloor) {
        o.pos.y = kArenaFloor;
        o.moveFlags |= kGmMoveGround;
      }
      if (o.pos.y <= kArenaTop) o.pos.y = kArenaTop, o.moveFlags |= 0x2u;
      if (o.pos.x <= kArenaLeft) o.pos.x = kArenaLeft, o.moveFlags |= left ? 0x4u : 0x8u;
      if (o.pos.x >= kArenaRight) o.pos.x = kArenaRight, o.moveFlags |= left ? 0x8u : 0x4u;
    }
    if (o.dispFlags & kGmDispLoop) {
      motionFrames = 0;
    } else if (++motionFrames >= 8) {
      o.dispFlags |= kGmDispEnded;
    }
  }

  struct Run {
    std::vector<int32_t> lead, partner;
    // Speeds on entering the first states after the move.
    GM_VEC3 leadMiss, partnerMiss, leadEnd, partnerEnd;
    float leadLock = 0.0f, partnerLock = 0.0f;
    bool wholeScreenOneFrame = false;
    float shake = 0.0f;
  };

  // Starts the move from the partner's break of the box and runs it with
  // the lead pressing jump `presses` times in the dash, until both are out.
  Run run(int presses) {
    for (GM_PLY_WORK* p : {lead.p, partner.p}) {
      p->obj.moveFlags = kGmMoveGround;
      p->status = p->mode = 0;
      p->inputLockTimer = 0.0f;
    }
    lead.p->obj.pos = GM_VEC3{150.0f, kArenaFloor, 0.0f};
    partner.p->obj.pos = GM_VEC3{250.0f, kArenaFloor, 0.0f};
    gmPlyStartDoubleMove(partner.p, 0);
    for (GM_PLY_WORK* p : {lead.p, partner.p}) p->doublePoint[0] = kPointX, p->doublePoint[1] = kPointY;
    Run r;
    r.lead = {lead.p->state};
    r.partner = {partner.p->state};
    int motionFrames[2] = {0, 0};
    int pressed = 0;
    int wideFrames = 0;
    for (int frame = 0; frame < 2000; ++frame) {
      if (lead.p->state == 80 && pressed < presses && frame % 4 == 0) {
        lead.p->pressed = 0x1000;
        ++pressed;
      }
      for (int k = 0; k < 2; ++k) {
        GM_PLY_WORK* p = k == 0 ? lead.p : partner.p;
        gmPlyStateControl(p);
        // The other player may have been moved on by this one's frame.
        for (int j = 0; j < 2; ++j) {
          GM_PLY_WORK* q = j == 0 ? lead.p : partner.p;
          std::vector<int32_t>& qlog = j == 0 ? r.lead : r.partner;
          if (qlog.back() == q->state) continue;
          qlog.push_back(q->state);
          if (q->state == 84 || q->state == 95) (j == 0 ? r.leadMiss : r.partnerMiss) = q->obj.speed;
          if (q->state == 16) {
            (j == 0 ? r.leadEnd : r.partnerEnd) = q->obj.speed;
            (j == 0 ? r.leadLock : r.partnerLock) = q->inputLockTimer;
          }
        }
        move(p, motionFrames[k]);
      }
      lead.p->pressed = partner.p->pressed = 0;
      if (lead.p->box[kGmPlyBoxAttack].xMax == 500) ++wideFrames;
      if (lead.p->state == 85 && gmCameraShakeState.disp.y != 0.0f) r.shake = gmCameraShakeState.disp.y;
      const bool done = [&] {
        for (GM_PLY_WORK* p : {lead.p, partner.p})
          if (p->state >= 76 && p->state <= 97) return false;
        return true;
      }();
      if (done) break;
    }
    r.wholeScreenOneFrame = wideFrames == 1;
    return r;
  }
};

// Ten presses by the lead alone succeed offline; nine miss. Whoever breaks
// the box, the lead takes 76 and the partner 87.
TEST_F(PlyCoopDoubleTest, SuccessAndMissAsStateLogs) {
  gmGameFlags |= kGmGfWide;
  gmCameraPixelViewWide = GM_CAMERA_PIXELS{1280, 720};
  EffSpawns spawns;
  Run ok = run(10);
  // The lead's charge bursts once, as its charge turns to the spin.
  const std::vector<int32_t> okRows = spawns.take(lead.p);
  EXPECT_EQ(std::count(okRows.begin(), okRows.end(), 143), 1);
  EXPECT_EQ(ok.lead, (std::vector<int32_t>{76, 77, 78, 79, 80, 81, 82, 83, 85, 86, 16}));
  EXPECT_EQ(ok.partner, (std::vector<int32_t>{87, 88, 89, 90, 91, 92, 93, 94, 96, 97, 16}));
  EXPECT_FLOAT_EQ(ok.leadEnd.x, 4.8f);
  EXPECT_FLOAT_EQ(ok.leadEnd.y, -6.0f);
  EXPECT_FLOAT_EQ(ok.partnerEnd.x, -4.8f);
  EXPECT_FLOAT_EQ(ok.partnerEnd.y, -6.0f);
  EXPECT_FLOAT_EQ(ok.leadLock, 80.0f);
  EXPECT_FLOAT_EQ(ok.partnerLock, 80.0f);
  EXPECT_TRUE(ok.wholeScreenOneFrame);
  EXPECT_FLOAT_EQ(ok.shake, 32.0f);
  const std::vector<std::string> okCues = cues();
  EXPECT_NE(std::find(okCues.begin(), okCues.end(), "Double02"), okCues.end());
  EXPECT_EQ(std::find(okCues.begin(), okCues.end(), "Double03"), okCues.end());
  // The locked area around the point: a quarter of the 1.3 zoomed wide view.
  EXPECT_EQ(gLockSpawn.count, 1);
  EXPECT_FLOAT_EQ(gLockSpawn.x, kPointX);
  EXPECT_FLOAT_EQ(gLockSpawn.y, kPointY);
  EXPECT_EQ(gLockSpawn.flags, 15);
  EXPECT_EQ(gLockSpawn.param[0], -124);
  EXPECT_EQ(gLockSpawn.param[1], -69);
  EXPECT_EQ(uint8_t(gLockSpawn.param[2]), 248);
  EXPECT_EQ(uint8_t(gLockSpawn.param[3]), 139);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);  // the freeze ended with the blast

  Run miss = run(9);
  const std::vector<int32_t> missRows = spawns.take(lead.p);
  EXPECT_EQ(std::count(missRows.begin(), missRows.end(), 143), 0);
  // Both land on the ground states (the drift of the drop walks them on).
  EXPECT_EQ(miss.lead, (std::vector<int32_t>{76, 77, 78, 79, 80, 81, 82, 84, 1}));
  EXPECT_EQ(miss.partner, (std::vector<int32_t>{87, 88, 89, 90, 91, 92, 93, 95, 1}));
  EXPECT_FLOAT_EQ(miss.leadMiss.x, -2.0f);
  EXPECT_FLOAT_EQ(miss.leadMiss.y, -3.6f);
  EXPECT_FLOAT_EQ(miss.partnerMiss.x, 2.0f);
  EXPECT_FLOAT_EQ(miss.partnerMiss.y, -3.6f);
  const std::vector<std::string> missCues = cues();
  EXPECT_NE(std::find(missCues.begin(), missCues.end(), "Double03"), missCues.end());
  EXPECT_EQ(gmObjSys.pauseDepth, 0);
}

// A pair in the co-op ball first ends it (the lead's ball end, the
// partner's pop-out) and gathers once each has fallen free.
TEST_F(PlyCoopDoubleTest, BallEndsBeforeTheGather) {
  for (GM_PLY_WORK* p : {lead.p, partner.p}) p->mode |= kGmPlyMdCoopHold | kGmPlyMdCoopPaired;
  gmPlyStartDoubleMove(lead.p, 0);
  EXPECT_EQ(lead.p->state, 76);
  EXPECT_EQ(partner.p->state, 87);
  EXPECT_EQ(lead.p->motion, 68);
  EXPECT_EQ(partner.p->motion, 68);
  gmPlyStateControl(lead.p);
  gmPlyStateControl(partner.p);
  EXPECT_EQ(lead.p->state, 76);  // the end motion still plays
  EXPECT_EQ(partner.p->state, 87);
  for (GM_PLY_WORK* p : {lead.p, partner.p}) p->obj.dispFlags |= kGmDispEnded;
  gmPlyStateControl(lead.p);
  gmPlyStateControl(partner.p);
  EXPECT_EQ(lead.p->state, 77);
  EXPECT_EQ(partner.p->state, 88);
  EXPECT_EQ(lead.p->mode & kGmPlyMdCoopHold, 0u);
  EXPECT_EQ(lead.p->motion, 39);
}

// The partner locks on only once it has arrived and the camera has come to
// rest: no vertical or depth speed and no position change.
TEST_F(PlyCoopDoubleTest, PartnerWaitsForTheCameraToSettle) {
  const GM_VEC3 at{0.0f, 0.0f, 0.0f};
  ASSERT_EQ(gmCameraCreate(0, &at, 0, 0x1000), 0);
  const int32_t savedIndex = gmObjSys.camIndex;
  gmObjSys.camIndex = 0;
  GM_CAMERA* c = gmCameraGet(0);
  lead.p->state = 77;
  partner.p->obj.pos = GM_VEC3{kPointX, kPointY, 0.0f};
  partner.p->doublePoint[0] = kPointX;
  partner.p->doublePoint[1] = kPointY;
  gmCameraMgr.zoom = 1.3f;  // keeps the partner in view where it is
  gmPlyChangeState(partner.p, 88);
  partner.p->obj.pos = GM_VEC3{kPointX, kPointY, 0.0f};
  struct Row {
    const char* name;
    float speedY, speedZ;
    bool moved, locks;
  } const rows[] = {{"falling", 0.5f, 0.0f, false, false},
                    {"zooming", 0.0f, -1e-6f, false, false},
                    {"panning", 0.0f, 0.0f, true, false},
                    {"at rest", 1e-7f, -1e-7f, false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    c->followSpeed = GM_VEC3{3.0f, r.speedY, r.speedZ};
    c->prevBase = c->base;
    c->prevEye = c->eye;
    c->prevViewCentre = c->viewCentre;
    if (r.moved) c->prevEye.x += 1.0f;
    gmPlyStateControl(partner.p);
    EXPECT_EQ(partner.p->state, r.locks ? 89 : 88);
  }
  gmObjSys.camIndex = savedIndex;
  gmCameraTaskEnd();
}

// A partner that cannot reach the point ends the lead's gather or lock:
// the world runs again, the camera opens and zooms back, the lead stands.
TEST_F(PlyCoopDoubleTest, PartnerLostEndsTheMove) {
  struct Case {
    int32_t leadState;
    uint32_t partnerStatus;
    int32_t partnerState;
  } const cases[] = {{77, kGmPlyStCarried, 88}, {78, 0, 0}, {78, kGmPlyStActDone, 89}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leadState);
    GM_OBJ_WORK* enemy = gmObjCreate(0x1500, 2, 0, sizeof(GM_STAGE_OBJ_WORK));
    enemy->kind = kGmObjKindEnemy;
    gmPlyChangeState(lead.p, 76);
    gmPlyChangeState(lead.p, c.leadState);
    if (c.leadState == 77) {
      EXPECT_NE(enemy->flags & kGmObjCollidePaused, 0u);
    }
    enemy->flags |= kGmObjCollidePaused;
    gmCameraMgr.zoomTarget = 1.3f;
    partner.p->state = c.partnerState;
    partner.p->status = c.partnerStatus;
    plCallLogBegin();
    gmPlyStateControl(lead.p);
    const std::vector<std::string> log = plCallLogEnd();
    EXPECT_EQ(lead.p->state, 0);
    EXPECT_EQ(enemy->flags & kGmObjCollidePaused, 0u);
    EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);
    EXPECT_NE(std::find(log.begin(), log.end(), "camera limit 15"), log.end());
    EXPECT_EQ(lead.p->obj.flags & kGmObjDefeated, 0u);
    enemy->flags |= kGmObjKill;
    partner.p->status = 0;
  }
}

// Homing: the start acceleration falls to 2.0 on the first step and climbs
// by 0.001; the speed grows by it up to 10; arrival when the rest is short.
TEST_F(PlyCoopDoubleTest, HomingToThePoint) {
  GM_PLY_WORK* p = lead.p;
  p->obj.pos = GM_VEC3{0.0f, 0.0f, 0.0f};
  p->reaction[0] = 8.0f;
  gmPlyCoopMode(p) = 0;
  EXPECT_EQ(gmPlyHomeToPoint(p, 300.0f, 400.0f), 0);
  EXPECT_FLOAT_EQ(p->reaction[0], 2.0f);
  EXPECT_NEAR(p->obj.speed.x, 2.0f * 0.6f, 1e-3f);
  EXPECT_NEAR(p->obj.speed.y, 2.0f * 0.8f, 1e-3f);
  p->obj.word[1].f = 9.999f;
  gmPlyHomeToPoint(p, 300.0f, 400.0f);
  EXPECT_FLOAT_EQ(p->obj.word[1].f, 10.0f);
  // 5 units away at speed 10: the last step is the rest.
  p->obj.pos = GM_VEC3{297.0f, 396.0f, 0.0f};
  EXPECT_EQ(gmPlyHomeToPoint(p, 300.0f, 400.0f), 1);
  EXPECT_NEAR(p->obj.speed.x, 3.0f, 1e-3f);
  EXPECT_NEAR(p->obj.speed.y, 4.0f, 1e-3f);
  p->obj.pos = GM_VEC3{300.0f, 400.0f, 0.0f};
  EXPECT_EQ(gmPlyHomeToPoint(p, 300.0f, 400.0f), 1);
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  EXPECT_EQ(p->obj.speed.y, 0.0f);
}

// The arc's frame count rounds up by eights, is at least one (a player
// already at the target gets a finite rise) and flattens beyond 32 frames.
TEST_F(PlyCoopDoubleTest, ArcPlan) {
  struct Row {
    float dx, dy;
    int32_t frames;
    float rise;
  } const rows[] = {{0.0f, 0.0f, 1, 32.0f},  {0.5f, 0.0f, 1, 32.0f},   {16.0f, 0.0f, 2, 16.0f},
                    {17.0f, 0.0f, 3, 32.0f / 3.0f}, {0.0f, 400.0f, 50, 16.0f / 50.0f}};
  GM_PLY_WORK* p = lead.p;
  p->doublePoint[0] = 100.0f;
  p->doublePoint[1] = 100.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dx + r.dy);
    // The target is 64 below the point and the offset away from it.
    p->obj.pos = GM_VEC3{100.0f - 64.0f - r.dx, 164.0f - r.dy, 0.0f};
    gmPlyDoubleArcPlan(p, -64.0f);
    EXPECT_EQ(p->ringFrames, r.frames);
    EXPECT_FLOAT_EQ(p->ringLift, r.rise);
    EXPECT_TRUE(std::isfinite(p->obj.speed.y));
    int frames = 1;
    while (!gmPlyDoubleArcStep(p)) ++frames;
    EXPECT_EQ(frames, r.frames + 1);
    EXPECT_EQ(p->obj.speed.y, 0.0f);
  }
}

// Three bounces: the fall speeds up by 0.4 x (bounces + 1) within 24, each
// landing relaunches at -6 x bounces once motion 70 has played.
TEST_F(PlyCoopDoubleTest, BouncesRelaunchHigherEachTime) {
  GM_PLY_WORK* p = lead.p;
  GM_OBJ_WORK& o = p->obj;
  o.speed.y = 8.0f;
  gmPlyDoubleBounceStep(p);
  EXPECT_FLOAT_EQ(o.speed.y, 8.4f);
  o.speed.y = -1.0f;
  gmPlyDoubleBounceStep(p);
  EXPECT_FLOAT_EQ(o.speed.y, -0.9f);
  o.speed.y = 23.9f;
  gmPlyDoubleBounceStep(p);
  EXPECT_FLOAT_EQ(o.speed.y, 24.0f);
  for (int b = 1; b <= 3; ++b) {
    o.moveFlags |= kGmMoveGround;
    gmPlyDoubleBounceStep(p);
    EXPECT_FLOAT_EQ(p->reaction[1], float(b));
    EXPECT_FLOAT_EQ(p->reaction[3], -6.0f * float(b));
    EXPECT_EQ(o.speed.y, 0.0f);
    EXPECT_EQ(p->motion, 70);
    EXPECT_EQ(o.moveFlags & kGmMoveGround, 0u);
    gmPlyDoubleBounceStep(p);  // the motion still plays
    EXPECT_EQ(o.speed.y, 0.0f);
    o.dispFlags |= kGmDispEnded;
    gmPlyDoubleBounceStep(p);
    EXPECT_FLOAT_EQ(o.speed.y, -6.0f * float(b));
    EXPECT_EQ(p->motion, 39);
  }
  const std::vector<std::string> c = cues();
  EXPECT_EQ(std::count(c.begin(), c.end(), "Double01"), 3);
}

// The ricochet by the contact of the last move: the new angle's speed waits
// behind motion 70 and the pair moves on when it ends.
TEST_F(PlyCoopDoubleTest, DashRicochets) {
  struct Row {
    const char* name;
    uint16_t angle;
    float vy;
    uint32_t contact;
    uint16_t want, ground;
  } const rows[] = {
      {"floor going down-right", 0x3000, 1.0f, 0x1, 0xD000, 0},
      {"ceiling going up-right", 0xD000, -1.0f, 0x2, 0x3000, 0x8000},
      {"wall behind, falling", 0x5000, 1.0f, 0x8, 0x1000, 0x4000},
      {"wall in front, rising", 0xD000, -1.0f, 0x4, 0x9000, 0xC000},
      {"floor wins over a wall", 0x3000, 1.0f, 0x5, 0xD000, 0},
  };
  GM_PLY_WORK* p = lead.p;
  GM_OBJ_WORK& o = p->obj;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    gmPlyCoopMode(p) = r.angle;
    p->reaction[2] = p->reaction[3] = 0.0f;
    o.speed = GM_VEC3{1.0f, r.vy, 0.0f};
    o.moveFlags = r.contact | kGmMoveGravity;
    o.dispFlags |= kGmDispMirrorX;
    gmPlyDoubleDashStep(p);
    EXPECT_FALSE(gmPlyFacingLeft(p));
    EXPECT_EQ(uint16_t(gmPlyCoopMode(p)), r.want);
    EXPECT_EQ(o.angle[2], r.ground);
    EXPECT_EQ(o.speed.x, 0.0f);
    EXPECT_EQ(p->motion, 70);
    EXPECT_EQ(o.moveFlags & (kGmMoveContacts | kGmMoveGravity), 0u);
    gmPlyDoubleDashStep(p);
    EXPECT_EQ(o.speed.x, 0.0f);  // waiting for the motion
    o.dispFlags |= kGmDispEnded;
    gmPlyDoubleDashStep(p);
    EXPECT_FLOAT_EQ(o.speed.x, 32.0f * qxCosAngle(r.want));
    EXPECT_FLOAT_EQ(o.speed.y, 32.0f * qxSinAngle(r.want));
    EXPECT_EQ(p->motion, 39);
  }
  // No contact: the dash flies on.
  o.speed = GM_VEC3{3.0f, 4.0f, 0.0f};
  o.moveFlags = 0;
  gmPlyDoubleDashStep(p);
  EXPECT_EQ(o.speed.x, 3.0f);
}

// The dash lasts 180 frames after its first; the lead's pad pulses at 180,
// 160, ..., 20 and 0.
TEST_F(PlyCoopDoubleTest, DashTimerAndPulses) {
  gmPlyChangeState(lead.p, 80);
  partner.p->state = 91;
  std::vector<int32_t> pulses;
  int frames = 0;
  while (lead.p->state == 80 && frames < 400) {
    const int32_t t = gmPlyCoopTimer(lead.p).i;
    rumblesOff();
    lead.p->obj.moveFlags = 0;
    gmPlyStateControl(lead.p);
    if (rumbling(0)) pulses.push_back(t);
    ++frames;
  }
  EXPECT_EQ(frames, 181);
  EXPECT_EQ(lead.p->state, 81);
  std::vector<int32_t> want;
  for (int32_t t = 180; t >= 0; t -= 20) want.push_back(t);
  EXPECT_EQ(pulses, want);
}

TEST_F(PlyCoopDoubleTest, PressesAndSuccess) {
  struct Row {
    bool online;
    uint32_t leadPresses, partnerPresses;
    bool success;
  } const rows[] = {{false, 10, 0, true}, {false, 9, 30, false}, {true, 10, 10, true}, {true, 15, 4, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.leadPresses) + (r.online ? " online" : ""));
    gmGameFlags = r.online ? kGmGfOnline : 0;
    lead.p->doubleCount = partner.p->doubleCount = 0;
    for (uint32_t i = 0; i < std::max(r.leadPresses, r.partnerPresses); ++i) {
      lead.p->pressed = i < r.leadPresses ? 0x1000 : 0;
      partner.p->pressed = i < r.partnerPresses ? 0x2000 : 0;
      gmPlyDoubleCountPress(lead.p);
      gmPlyDoubleCountPress(partner.p);
    }
    EXPECT_EQ(lead.p->doubleCount, r.leadPresses);
    EXPECT_EQ(partner.p->doubleCount, r.online ? r.partnerPresses : 0u);  // offline the partner's are not counted
    EXPECT_EQ(gmPlyDoubleIsSuccess(lead.p) != 0, r.success);
    EXPECT_EQ(gmPlyDoubleIsSuccess(partner.p) != 0, r.success);
  }
}

// The spiral closes 1.2 a frame from 64 while turning 20 degrees; the lead
// starts at 0 degrees, the partner opposite.
TEST_F(PlyCoopDoubleTest, SpiralClosesOnThePoint) {
  GM_PLY_WORK* p = lead.p;
  p->doublePoint[0] = 100.0f;
  p->doublePoint[1] = 50.0f;
  p->reaction[0] = 64.0f;
  p->reaction[1] = 180.0f;
  EXPECT_EQ(gmPlySpiralToPoint(p), 0);
  const uint16_t a = uint16_t(qxDegToAngle(200.0f));
  EXPECT_FLOAT_EQ(p->obj.pos.x, 100.0f + 62.8f * qxCosAngle(a));
  EXPECT_FLOAT_EQ(p->obj.pos.y, 50.0f + 62.8f * qxSinAngle(a));
  int frames = 1;
  while (!gmPlySpiralToPoint(p)) ++frames;
  EXPECT_EQ(frames + 1, 54);
  EXPECT_EQ(p->obj.pos.x, 100.0f);
  EXPECT_EQ(p->obj.pos.y, 50.0f);
  EXPECT_LE(p->reaction[1], 360.0f);
}

struct FakeObj {
  GM_OBJ_WORK* obj;
  GM_EVT_REC rec;
};

void logBox(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  plCallLog(std::to_string(gmStageObj(self->owner)->rec->type) + " box " +
            std::to_string(self - gmStageObj(self->owner)->box) + " by " +
            std::to_string(other - gmPlyWork(other->owner)->box));
}

// Enemies keep colliding through the freeze (all but type 389); the blast
// calls the gimmicks' boxes by type and ends the loose effects.
TEST_F(PlyCoopDoubleTest, WorldHoldAndBlast) {
  std::vector<FakeObj> objs;
  auto make = [&](uint16_t kind, uint16_t type) {
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 2, 0, sizeof(GM_STAGE_OBJ_WORK));
    auto* so = gmStageObj(o);
    o->kind = kind;
    auto rec = std::make_unique<GM_EVT_REC>();
    rec->type = type;
    so->rec = rec.release();
    o->boxes = so->box;
    o->boxCount = 3;
    for (GM_HIT_BOX& b : so->box) b.owner = o, b.onDefence = logBox;
    o->flags |= kGmObjNoPause;
    return o;
  };
  GM_OBJ_WORK* enemy = make(kGmObjKindEnemy, 100);
  GM_OBJ_WORK* exempt = make(kGmObjKindEnemy, 389);
  GM_OBJ_WORK* rock = make(kGmObjKindOther, 465);
  GM_OBJ_WORK* sign = make(kGmObjKindOther, 455);
  GM_OBJ_WORK* other = make(kGmObjKindOther, 300);
  GM_EFF_WORK* loose = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  GM_EFF_INST inst{};
  inst.flags = kGmEffFacingZ;
  loose->obj.effect = &inst;
  for (GM_PLY_WORK* p : {lead.p, partner.p})
    for (GM_HIT_BOX& b : p->box) b.owner = &p->obj;

  gmPlyDoubleHoldEnemies(lead.p);
  EXPECT_NE(enemy->flags & kGmObjCollidePaused, 0u);
  EXPECT_EQ(exempt->flags & kGmObjCollidePaused, 0u);
  EXPECT_EQ(rock->flags & kGmObjCollidePaused, 0u);

  lead.p->state = 85;
  plCallLogBegin();
  gmPlyDoubleBlastGimmicks(lead.p);
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"465 box 0 by 1", "455 box 2 by 2"}));
  EXPECT_NE(loose->obj.flags & kGmObjKill, 0u);
  EXPECT_NE(loose->obj.dispFlags & kGmDispHidden, 0u);
  lead.p->state = 80;
  plCallLogBegin();
  gmPlyDoubleBlastGimmicks(lead.p);
  EXPECT_TRUE(plCallLogEnd().empty());

  gmPlyDoubleReleaseEnemies(lead.p);
  EXPECT_EQ(enemy->flags & (kGmObjCollidePaused | kGmObjNoPause), 0u);
  EXPECT_EQ(other->flags & kGmObjNoPause, 0u);
  loose->obj.effect = nullptr;
  for (GM_OBJ_WORK* o : {enemy, exempt, rock, sign, other}) {
    delete gmStageObj(o)->rec;
    gmStageObj(o)->rec = nullptr;
    o->flags |= kGmObjKill;
  }
}

}  // namespace
}  // namespace gmtest
