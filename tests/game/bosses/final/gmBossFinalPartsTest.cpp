// The final boss's parts: the core's contact handler and shield, the figure's
// and the body's events and states, the rings' events, orbit, fly-in and
// patterns, and the segments' states.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bosses/final/gmBossFinalSteps.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "framework/kyStreak.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageObj.h"
#include "platform/plAudio.h"
#include "tests/support/worlds/gmBossFinalFixture.h"

namespace {

using namespace bosstest;
using gm::boss::CFinalBoss;
using gm::boss::CFinalBody;
using gm::boss::CFinalCore;
using gm::boss::CFinalFigure;
using gm::boss::CFinalRing;
using gm::boss::CFinalSegment;

// Cues started since the audio record began, by name.
int cueCount(const std::string& name) {
  int n = 0;
  for (const std::string& l : plAudioRecordSnapshot())
    if (l.rfind("playerStart ", 0) == 0 && l.size() > name.size() &&
        l.compare(l.size() - name.size(), name.size(), name) == 0)
      ++n;
  return n;
}

// Boss effects asked for (the extra bank: none is made on these stages).
std::vector<int> gSpawns;
int spawned(int id) {
  int n = 0;
  for (int v : gSpawns) n += v == id ? 1 : 0;
  return n;
}

class FinalParts : public FinalWorld {
 protected:
  void SetUp() override {
    FinalWorld::SetUp();
    gSpawns.clear();
    gmEffSpawnNoteSet([](char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) {
      if (bank == 'x') gSpawns.push_back(id);
    });
  }
  void TearDown() override {
    gmEffSpawnNoteSet(nullptr);
    FinalWorld::TearDown();
  }
  CFinalBoss* b = nullptr;
  // The boss built, its parts' requests cleared, nothing ticked.
  void build() {
    startStage();
    b = spawn();
    ASSERT_NE(b, nullptr);
    deliver(b);
    for (int k = 1; k <= 6; ++k)
      if (gm::boss::CFinalPart* p = b->FindPart(k)) p->object->word[0].u &= 0x400u;  // ring 4's bounce stays
    b->step = nullptr;  // the controller stands still: the parts are driven by hand
  }
  GM_HIT_BOX* coreBox() { return &gmStageObj(b->Core()->object)->box[0]; }
  GM_HIT_BOX* plyBox(int s) { return &ply[s]->box[kGmPlyBoxBody]; }
  // Player s placed at the core's hit centre plus (dx, dy).
  void at(int s, float dx, float dy) {
    const GM_VEC3 k = gmBossFinalCorePlace(*b);
    ply[s]->obj.pos = GM_VEC3{k.x + dx, k.y + dy, k.z};
  }
};

TEST_F(FinalParts, CoreHitCountsOnlyWhatTheContactAllows) {
  build();
  CFinalCore* core = b->Core();
  struct Case {
    const char* what;
    PlyForm form;
    uint32_t coreBits;
    bool shielded;
    float dx, dy;
    bool counts;
    bool sparks;
  };
  const Case cases[] = {
      {"bare, inside 96", {.state = 0}, 0, false, 90.0f, 0.0f, true, false},
      {"bare, outside 96", {.state = 0}, 0, false, 100.0f, 0.0f, false, false},
      {"bare, too far below", {.state = 0}, 0, false, 0.0f, 70.0f, false, false},
      {"bare, above", {.state = 0}, 0, false, 0.0f, -70.0f, true, false},
      {"carried", {.state = 0, .carried = true}, 0, false, 0.0f, 0.0f, false, false},
      {"state 33", {.state = 33}, 0, false, 0.0f, 0.0f, false, false},
      {"state 31", {.state = 31}, 0, false, 0.0f, 0.0f, false, false},
      {"flashing", {.state = 0}, 0x8, false, 0.0f, 0.0f, false, false},
      {"in a sequence", {.state = 0}, 0x10, false, 0.0f, 0.0f, false, false},
      {"shielded, inside 144", {.state = 0}, 0, true, 140.0f, 0.0f, false, true},
      {"shielded, outside 144", {.state = 0}, 0, true, 150.0f, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    form(0, c.form);
    form(1, {.state = 0});
    core->object->word[0].u = c.coreBits | (c.shielded ? 0x4u : 0u);
    b->hitsLeft = 5;
    at(0, c.dx, c.dy);
    const int sparks = cueCount("k2_BossF_16");
    gmBossFinalCoreHit(coreBox(), plyBox(0));
    EXPECT_EQ(b->hitsLeft, c.counts ? 4 : 5) << c.what;
    EXPECT_EQ((core->Requests() & 0x1u) != 0, c.counts) << c.what;
    EXPECT_EQ(cueCount("k2_BossF_16") - sparks, c.sparks ? 1 : 0) << c.what;
  }
  // Something other than a player is never counted.
  core->object->word[0].u = 0;
  b->hitsLeft = 5;
  gmBossFinalCoreHit(coreBox(), &gmStageObj(b->Body()->object)->box[0]);
  EXPECT_EQ(b->hitsLeft, 5);

  // Offline, a hit while player 1 is carried does not count (player 2 hits).
  form(0, {.state = 0, .carried = true});
  form(1, {.state = 0});
  at(1, 0.0f, 0.0f);
  gmBossFinalCoreHit(coreBox(), plyBox(1));
  EXPECT_EQ(b->hitsLeft, 5);
  // The counted hit bounces the player off the core.
  form(0, {.state = 0});
  at(0, 50.0f, 0.0f);
  gmBossFinalCoreHit(coreBox(), plyBox(0));
  EXPECT_EQ(b->hitsLeft, 4);
  EXPECT_EQ(spawned(207), 3) << "a hit glow for each counted hit";
  EXPECT_NEAR(ply[0]->obj.speed.x, 5.0f, 1e-4);
  EXPECT_TRUE(ply[0]->status & 0x20u);
  EXPECT_EQ(ply[0]->springTimer, 10.0f);
  // A player whose up direction is turned (on a wall) takes the knock-back
  // in its own frame, turned back by its gravity angle, whatever the slope
  // of the floor it stands on.
  form(0, {.state = 0});
  at(0, 50.0f, 0.0f);
  ply[0]->obj.moveAngle = 0x4000;
  ply[0]->obj.angle[2] = 0x2000;
  gmBossFinalCoreHit(coreBox(), plyBox(0));
  EXPECT_NEAR(ply[0]->obj.speed.x, 0.0f, 1e-4);  // 5 away from the core, a quarter turn back
  EXPECT_NEAR(ply[0]->obj.speed.y, -5.0f, 1e-4);
  ply[0]->obj.moveAngle = 0;
  ply[0]->obj.angle[2] = 0;
}

TEST_F(FinalParts, TheLastHitBeatsTheBossEvenFromOneInTheSuperForm) {
  build();
  for (const bool super : {false, true}) {
    form(0, {.state = 0, .super = super});
    b->Core()->object->word[0].u = 0;
    b->hitsLeft = super ? 1 : 2;
    gmStageStatus = 0xC00;
    at(0, 0.0f, 0.0f);
    gmBossFinalCoreHit(coreBox(), plyBox(0));
    EXPECT_EQ(b->hitsLeft, super ? -1 : 1);
    EXPECT_EQ(gmStageStatus, super ? 0x100000u : 0xC00u);
  }
  tick();
  EXPECT_EQ(eventCount("trophy 2"), 1);
  gmStageStatus = 0;
}

TEST_F(FinalParts, APairedPlayerBreaksTheShieldAnotherOnlySparks) {
  build();
  CFinalCore* core = b->Core();
  core->SetRequests(0x2, true);
  gmBossFinalShieldOn(core);
  EXPECT_EQ(core->shieldAlpha, -2.0f);
  EXPECT_FALSE(core->shield.drawFlags & 0x20u);
  EXPECT_EQ(cueCount("k2_BossF_10"), 1);
  // Without the forming effect the core forms the shield itself: seen from
  // frame 40, full at 60, when it is up.
  for (int f = 1; f <= 60; ++f) {
    core->Update();
    if (f == 40) { EXPECT_NEAR(core->shieldAlpha, 0.0f, 1e-4); }
    if (f < 60) { EXPECT_FALSE(core->Requests() & 0x4u) << f; }
  }
  EXPECT_NEAR(core->shieldAlpha, 1.0f, 1e-4);
  EXPECT_TRUE(core->Requests() & 0x4u);

  form(0, {.state = 0});
  at(0, 100.0f, 0.0f);
  b->hitsLeft = 5;
  gmBossFinalCoreHit(coreBox(), plyBox(0));
  EXPECT_EQ(b->hitsLeft, 5);
  EXPECT_TRUE(core->Requests() & 0x4u);
  EXPECT_EQ(cueCount("k2_BossF_16"), 1);

  const int objects = [] {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++n;
    return n;
  }();
  form(0, {.state = 0, .coop = true});
  gmBossFinalCoreHit(coreBox(), plyBox(0));
  EXPECT_EQ(b->hitsLeft, 5);
  EXPECT_FALSE(core->Requests() & 0x6u);
  EXPECT_TRUE(core->shield.drawFlags & 0x20u);
  EXPECT_TRUE(ply[1]->mode & 0x40000u);
  EXPECT_EQ(cueCount("k2_BossF_11"), 1);
  EXPECT_EQ(spawned(200), 1);
  int now = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++now;
  EXPECT_EQ(now - objects, 10) << "ten debris pieces";
  // The pieces end when the view test culls them.
  int pieces = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (!dynamic_cast<gm::boss::CFinalDebris*>(gmBossClassEffectOf(o))) continue;
    ++pieces;
    EXPECT_FALSE(o->flags & kGmObjNoCull);
    EXPECT_EQ(o->killTest, gmObjOutOfView);
  }
  EXPECT_EQ(pieces, 10);
  // A flash (event 1) drops a shield too.
  core->SetRequests(0x6, true);
  core->OnEvent(1);
  core->Update();
  EXPECT_EQ(core->state, 1);
  EXPECT_FALSE(core->Requests() & 0x6u);
  core->OnEvent(0);
  core->Update();
  EXPECT_EQ(core->state, 0);
}

TEST_F(FinalParts, FigureTurnsEventsIntoBitsAndPlaysItsStates) {
  build();
  CFinalFigure* f = b->Figure();
  const uint32_t bits[10] = {0x1, 0, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};
  for (int e = 0; e < 10; ++e) {
    f->object->word[0].u = 0x1FF;
    f->OnEvent(e);
    EXPECT_EQ(f->Requests(), bits[e]) << e;
  }
  f->object->word[0].u = 0;
  f->Enter(1);
  GM_OBJ_WORK* o = f->object;
  auto endMotion = [&] { o->dispFlags |= kGmDispEnded; };
  // 6 and 7 end after three motion ends, 8 after two, 9 stays.
  struct Case {
    int e, state, ends;
  };
  for (const Case& c : {Case{6, 6, 3}, Case{7, 7, 3}, Case{8, 8, 2}}) {
    f->OnEvent(c.e);
    f->Update();
    EXPECT_EQ(f->state, c.state);
    for (int i = 0; i < c.ends; ++i) {
      EXPECT_EQ(f->state, c.state) << c.e << " end " << i;
      endMotion();
      f->Update();
    }
    EXPECT_EQ(f->state, 1) << c.e;
    EXPECT_EQ(f->Requests(), 0u);
  }
  f->OnEvent(2);
  f->Update();
  EXPECT_EQ(f->state, 2);
  f->OnEvent(3);
  f->Update();
  EXPECT_EQ(f->state, 3);
  endMotion();
  f->Update();
  EXPECT_EQ(f->state, 1);
  f->OnEvent(9);
  f->Update();
  for (int i = 0; i < 5; ++i) {
    endMotion();
    f->Update();
  }
  EXPECT_EQ(f->state, 9);
}

TEST_F(FinalParts, BodyEventsTurnMoveAndExplode) {
  build();
  CFinalBody* body = b->Body();
  GM_OBJ_WORK* o = body->object;
  const uint32_t bits[10] = {0, 0, 0x1, 0x100, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40};
  for (int e = 0; e < 10; ++e) {
    o->word[0].u = 0x3FF;
    body->OnEvent(e);
    EXPECT_EQ(o->word[0].u, bits[e] | 0x280u) << e;
  }
  o->word[0].u = 0;
  body->Enter(0);

  // Facing the camera: within 255 it snaps, else 256 a frame, the shorter
  // way; exactly half a turn goes down.
  GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  struct Turn {
    uint16_t from;
    int32_t roll;
    uint16_t to;
  };
  for (const Turn& t : {Turn{0, -200, 200}, Turn{0, -1000, 256}, Turn{0, 1000, uint16_t(-256)},
                        Turn{0, 0x8000, uint16_t(-256)}}) {
    o->angle[2] = t.from;
    cam->roll = t.roll;
    body->SetRequests(0x80, true);
    body->Update();
    EXPECT_EQ(o->angle[2], t.to) << t.roll;
  }
  cam->roll = 0;
  body->SetRequests(0x80, false);
  o->angle[2] = 0;

  // A move of one frame lands on the next.
  body->moveTarget = GM_VEC3{o->pos.x + 300.0f, o->pos.y, o->pos.z};
  body->moveTime = 1;
  body->OnEvent(6);
  body->Update();
  EXPECT_EQ(body->state, 5);
  body->Update();
  EXPECT_EQ(o->pos.x, body->moveTarget.x);
  EXPECT_EQ(body->state, 0);

  // An attack interrupted by event 4 flinches; the attack box goes off.
  body->attackTime = 100;
  body->OnEvent(7);
  body->Update();
  EXPECT_EQ(body->state, 6);
  EXPECT_TRUE(gmStageObj(o)->box[1].flags & kGmHitActive);
  body->OnEvent(4);
  body->Update();
  EXPECT_EQ(body->state, 3);
  EXPECT_FALSE(gmStageObj(o)->box[1].flags & kGmHitActive);
  EXPECT_FALSE(body->Requests() & 0x10u);

  // Explosions every 60 frames from 300 down to 0, then the last one.
  body->OnEvent(9);
  body->Update();  // the flinch ends into the explosion
  body->explosionTime = 300;
  body->Enter(8);
  const int before = cueCount("Boss0_02");
  for (int i = 0; i < 400; ++i) body->Update();
  EXPECT_EQ(cueCount("Boss0_02") - before, 6);
  EXPECT_EQ(cueCount("Boss0_03"), 1);
  EXPECT_EQ(spawned(205), 6);
  EXPECT_EQ(spawned(206), 1);
  // The beams come only with the shield cycle.
  EXPECT_EQ(spawned(210) + spawned(211), 0);
  body->SetRequests(0x200, true);
  body->Enter(6);
  EXPECT_EQ(spawned(210), 1);
  EXPECT_EQ(spawned(211), 1);
  EXPECT_EQ(spawned(212), 2);
}

TEST_F(FinalParts, StreakBurstFillsItsDescriptorInOrder) {
  build();
  gmBossFinalStreak(GM_VEC3{10.0f, 20.0f, 30.0f});
  const KY_STREAK* found = nullptr;
  for (int n = 0; n < kKyStreakSlots; ++n) {
    const KY_STREAK* st = kyStreakSlot(n);
    if (st && st->desc.kind == 1 && st->desc.life == 100.0f && st->desc.position[0] == 10.0f) found = st;
  }
  ASSERT_NE(found, nullptr);
  const KY_STREAK_DESC& d = found->desc;
  EXPECT_EQ(d.source, nullptr);
  EXPECT_EQ(d.position[1], -20.0f);
  EXPECT_EQ(d.position[2], 30.0f);
  EXPECT_EQ(d.color[3][0][0], 1.0f);
  EXPECT_EQ(d.color[3][1][3], 0.5f);
  EXPECT_EQ(d.color[3][2][3], 0.0f);
  EXPECT_EQ(d.sourceKind, 0);
  EXPECT_EQ(d.growth, 10.0f);
  EXPECT_EQ(d.width[0], 8.0f);
  EXPECT_EQ(d.width[1], 16.0f);
  EXPECT_EQ(d.width[2], 8.0f);
  EXPECT_EQ(d.displacement[0], 10.0f);
  EXPECT_EQ(d.displacement[1], -10.0f);
  EXPECT_EQ(d.blending, 1u);
  EXPECT_EQ(d.noDepthWrite, 1);
  EXPECT_EQ(d.depthTest, 0);
}

TEST_F(FinalParts, RingGathersSpreadsUntiltsAndTumbles) {
  build();
  CFinalRing* r4 = b->Ring(4);
  GM_OBJ_WORK* o = r4->object;
  GM_OBJ_WORK* body = b->PartObject(3);
  body->prevPos = body->pos;  // the body stands still
  // Gather in 10 frames onto the body, then a spread with no direction
  // stays there (only the depth comes back).
  r4->gatherTime = 10;
  r4->OnEvent(5);
  r4->Update();
  for (int i = 0; i < 12; ++i) r4->Update();
  EXPECT_EQ(r4->state, 4);
  EXPECT_NEAR(o->pos.x, body->pos.x, 1e-3);
  EXPECT_NEAR(o->pos.y, body->pos.y, 1e-3);
  r4->spread = QX_VECTOR{0, 0, 0};
  r4->OnEvent(6);
  for (int i = 0; i < 11; ++i) r4->Update();
  EXPECT_EQ(r4->state, 1);  // (the spread bit stays until the next event)
  EXPECT_NEAR(o->pos.x, body->pos.x, 1e-3);
  EXPECT_NEAR(o->pos.y, body->pos.y, 1e-3);
  EXPECT_NEAR(o->pos.z - body->pos.z, 32.0f, 1e-3);

  // The fly-in tilts by -10240 about x; the untilt takes it back over 60.
  r4->flyInSpeed = 65535;
  r4->OnEvent(1);
  r4->Update();
  ASSERT_EQ(r4->state, 2);
  QX_QUATERNION tilted;
  qxQuatRotationXYZ(&tilted, -10240, 0, 0);
  EXPECT_NEAR(r4->tilt.x, tilted.x, 1e-5);
  r4->OnEvent(3);
  r4->Update();
  ASSERT_EQ(r4->state, 3);
  for (int i = 0; i < 59; ++i) r4->Update();
  EXPECT_NE(r4->tilt.x, 0.0f);
  r4->Update();
  EXPECT_EQ(r4->state, 1);
  EXPECT_NEAR(r4->tilt.x, 0.0f, 1e-6);

  // The tumble: gathered, two turns about its axis with the rims at 144.
  r4->gatherTime = 1;
  r4->OnEvent(5);
  for (int i = 0; i < 3; ++i) r4->Update();
  r4->tumbleAxis = QX_VECTOR{0.0f, 0.0f, 1.0f};
  r4->tumbleDelay = 90;
  r4->tumbleTime = 120;
  r4->OnEvent(7);
  r4->Update();
  ASSERT_EQ(r4->state, 6);
  EXPECT_EQ(r4->rimDistance, 144.0f);
  for (int i = 0; i < 60; ++i) r4->Update();
  EXPECT_TRUE(r4->Requests() & 0x80u);
  EXPECT_EQ(spawned(217), 2);
  for (int i = 0; i < 30 + 120; ++i) r4->Update();
  EXPECT_FALSE(r4->Requests() & 0x80u);
  EXPECT_EQ(r4->stage, 3);
  // Within a few units of two full turns: the quaternion is back near +-1.
  EXPECT_NEAR(std::fabs(r4->tilt.w), 1.0f, 1e-3);
  EXPECT_TRUE(r4->rims[0].drawFlags & 0x20u || !(r4->rims[0].enable & 0x1u));
  r4->OnEvent(6);
  r4->Update();
  EXPECT_EQ(r4->state, 5);
}

TEST_F(FinalParts, BodyAttackBoxTakesOnlyPlayersJustBelowTheCore) {
  build();
  GM_HIT_BOX* box = &gmStageObj(b->Body()->object)->box[1];
  form(0, {.state = 0});
  struct Case {
    float dx, dy;
    int accept;
  };
  for (const Case& c : {Case{0, 64, 1}, Case{75, 112, 1}, Case{-75, 90, 1}, Case{76, 90, 0}, Case{0, 63, 0},
                        Case{0, 113, 0}}) {
    at(0, c.dx, c.dy);
    EXPECT_EQ(gmBossFinalBodyAccept(box, plyBox(0)), c.accept) << c.dx << " " << c.dy;
  }
  form(0, {.state = 33});
  at(0, 0.0f, 90.0f);
  EXPECT_EQ(gmBossFinalBodyAccept(box, plyBox(0)), 0);
}

TEST_F(FinalParts, RingEventsSizesAndOrbit) {
  build();
  CFinalRing* r4 = b->Ring(4);
  const uint32_t sets[11] = {0x3, 0x102, 0x202, 0x2, 0x1, 0x4, 0x8, 0x10, 0x22, 0, 0x43};
  for (int e = 0; e < 11; ++e) {
    if (e == 9) continue;
    r4->object->word[0].u = 0x7FF;
    r4->OnEvent(e);
    EXPECT_EQ(r4->Requests(), sets[e] | 0x480u) << e;
  }
  const int32_t step = r4->orbitStep;
  r4->OnEvent(9);
  EXPECT_EQ(r4->orbitStep, -step);
  EXPECT_EQ(b->Ring(4)->Segment(0)->size, 132.0f);
  EXPECT_EQ(b->Ring(5)->Segment(0)->size, 133.0f);
  EXPECT_EQ(b->Ring(6)->Segment(0)->size, 135.0f);
  EXPECT_EQ(b->Ring(4)->segmentCount, 12);
  EXPECT_EQ(b->Ring(6)->segmentCount, 30);

  // The centre circles its parent at sqrt(d^2 - 32^2), 32 in front, one
  // turn in about 1820 frames.
  r4->object->word[0].u = 0;
  r4->Enter(1);
  const GM_VEC3 p = b->Body()->object->pos;
  b->Body()->object->prevPos = p;
  for (int i = 0; i < 20; ++i) r4->Move(r4->orbitDistance);  // settles from its start
  const float d = std::hypot(r4->object->pos.x - p.x, r4->object->pos.y - p.y);
  EXPECT_NEAR(d, std::sqrt(105.0f * 105.0f - 32.0f * 32.0f), 0.05f);
  EXPECT_NEAR(r4->object->pos.z - p.z, 32.0f, 1e-4);
  const float a0 = std::atan2(r4->object->pos.y - p.y, r4->object->pos.x - p.x);
  for (int i = 0; i < 910; ++i) r4->Move(r4->orbitDistance);
  const float a1 = std::atan2(r4->object->pos.y - p.y, r4->object->pos.x - p.x);
  EXPECT_NEAR(std::fabs(std::remainder(a1 - a0, 2.0 * M_PI)), M_PI, 0.01);
}

TEST_F(FinalParts, RingFlyInPutsSegmentsInPlaceInTheirTime) {
  build();
  CFinalRing* r4 = b->Ring(4);
  r4->flyInSpeed = 25;
  r4->OnEvent(1);
  r4->Update();  // normal -> fly-in
  ASSERT_EQ(r4->state, 2);
  CFinalSegment* first = r4->Segment(0);
  CFinalSegment* last = r4->Segment(11);
  EXPECT_EQ(last->distance, r4->radius + 800.0f);
  EXPECT_EQ(first->distance, r4->radius + 6300.0f);
  EXPECT_TRUE(last->Requests() & 0x8u) << "ring 4 bounces";
  int lastIn = 0, firstIn = 0;
  for (int f = 1; f <= 300; ++f) {
    for (CFinalSegment* s : {first, last}) {
      if (s->state == 0 && s->Requests() & 0x4u) s->Update();  // idle -> fly-in
      if (s->state == 1 && s->stage == 0) {
        s->Update();
        if (s->stage == 1) (s == first ? firstIn : lastIn) = f;
      }
    }
  }
  EXPECT_EQ(lastIn, 32);
  EXPECT_EQ(firstIn, 252);
  // Ring 4's landing bounces back 20 at speed 5.
  EXPECT_EQ(last->flyInSpeed, 5);
  EXPECT_EQ(last->distance, r4->radius + 20.0f);
  for (int i = 0; i < 5; ++i) last->Update();
  EXPECT_EQ(last->state, 0);
  EXPECT_FALSE(last->Requests() & 0x4u);

  // At 65535 every segment is in place after its first approach frame.
  CFinalRing* r6 = b->Ring(6);
  r6->flyInSpeed = 65535;
  r6->OnEvent(1);
  r6->Update();
  for (int i = 0; i < r6->segmentCount; ++i) {
    CFinalSegment* s = r6->Segment(i);
    s->Update();
    s->Update();
    EXPECT_EQ(s->distance, r6->radius) << i;
  }
}

TEST_F(FinalParts, PatternsLightSegmentsWarnThenActivate) {
  build();
  CFinalRing* r4 = b->Ring(4);
  r4->pattern = gm::boss::CFinalPattern{};
  r4->pattern.rowCount = 1;
  r4->pattern.rows[0][0] = 1;
  r4->warningTime = 5;
  r4->activeTime = 20;
  r4->OnEvent(8);
  r4->Update();
  ASSERT_EQ(r4->state, 7);
  CFinalSegment* s = r4->Segment(0);
  EXPECT_TRUE(s->Requests() & 0x1u);
  EXPECT_FALSE(r4->Segment(1)->Requests() & 0x1u);
  EXPECT_EQ(s->activeTime, 65535) << "one row stays active";
  s->Update();
  EXPECT_EQ(s->state, 2);
  EXPECT_NE(b->warningCue, nullptr);
  EXPECT_EQ(cueCount("k2_BossF_02"), 1);
  // Another segment's warning shares the cue player.
  r4->Segment(5)->SetRequests(0x1, true);
  r4->Segment(5)->Update();
  EXPECT_EQ(r4->Segment(5)->state, 2);
  EXPECT_EQ(cueCount("k2_BossF_02"), 1);
  r4->Segment(5)->SetRequests(0x1, false);
  for (int i = 0; i < 5; ++i) s->Update();
  EXPECT_EQ(s->stage, 1) << "active";
  EXPECT_TRUE(s->object->boxes[1].flags & kGmHitActive);
  EXPECT_EQ(cueCount("k2_BossF_03"), 1);
  // The pattern's end takes it back to idle and stops the cue.
  r4->OnEvent(3);
  s->Update();
  EXPECT_EQ(s->state, 0);
  EXPECT_EQ(b->warningCue, nullptr);
  EXPECT_FALSE(s->object->boxes[1].flags & kGmHitActive);

  // A pattern bit cleared during the warning: back to idle, never active.
  s->SetRequests(0x1, true);
  r4->SetRequests(0x20, true);
  s->Update();
  ASSERT_EQ(s->state, 2);
  s->SetRequests(0x1, false);
  s->Update();
  EXPECT_EQ(s->state, 0);
  EXPECT_EQ(b->warningCue, nullptr);

  // No rows: each period clears the bits.
  r4->pattern.rowCount = 0;
  s->SetRequests(0x1, true);
  r4->ApplyPattern();
  EXPECT_FALSE(s->Requests() & 0x1u);
}

TEST_F(FinalParts, SegmentsCarryOnlyWhileTheRingIsSolidAndBreakForGood) {
  build();
  CFinalRing* r5 = b->Ring(5);
  CFinalSegment* s = r5->Segment(3);
  EXPECT_EQ(gmBossFinalSegmentCode(s->object) & 0xFFFFu, 0x103u);
  r5->SetRequests(0x2, false);
  s->Update();
  EXPECT_TRUE(s->solid->flags & kGmSolidDisabled);
  r5->SetRequests(0x2, true);
  s->Update();
  EXPECT_FALSE(s->solid->flags & kGmSolidDisabled);
  EXPECT_EQ(s->solid->owner, s->object);
  EXPECT_EQ(s->solid->width, 133);

  r5->breakList[3] = 1;
  r5->MarkBreaking();
  s->Update();
  ASSERT_EQ(s->state, 3);
  s->Update();  // no cracked look to wait for
  EXPECT_EQ(s->stage, 1);
  EXPECT_EQ(cueCount("k2_BossF_04"), 1);
  for (int i = 0; i < 60; ++i) s->Update();
  EXPECT_EQ(s->stage, 2);
  EXPECT_TRUE(s->solid->flags & kGmSolidDisabled);
  EXPECT_TRUE(s->object->moveFlags & kGmMoveGravity);
  const GM_VEC3 p = s->object->pos;
  s->Update();
  EXPECT_EQ(s->object->pos.x, p.x) << "never placed again";
}

TEST_F(FinalParts, SegmentAcceptsAStandingPlayerAndStopsALanding) {
  build();
  CFinalRing* r6 = b->Ring(6);
  CFinalSegment* s = r6->Segment(0);
  s->object->angle[2] = 0;
  form(0, {.state = 0});
  struct Case {
    float dx, dy;
    int accept;
  };
  // Segment 0 turned by 0 lies below the ring's centre, its top facing up
  // (-y): a player stands above it; one beneath it (on the next ring out as
  // the rings pass) is out of its reach.
  for (const Case& c : {Case{0, -24, 1}, Case{67, -72, 1}, Case{-67, 24, 1}, Case{68, -24, 0}, Case{0, 25, 0},
                        Case{0, -73, 0}, Case{0, 59, 0}}) {
    ply[0]->obj.pos = GM_VEC3{s->object->pos.x + c.dx, s->object->pos.y + c.dy, s->object->pos.z};
    EXPECT_EQ(gmBossFinalSegmentAccept(&s->object->boxes[1], plyBox(0)), c.accept) << c.dx << " " << c.dy;
  }
  // Lit, the segment hurts a player standing on it unless a boss scene holds
  // that player, which can do nothing about it; a held player still lands.
  ply[0]->obj.pos = GM_VEC3{s->object->pos.x, s->object->pos.y - 24.0f, s->object->pos.z};
  for (const bool lit : {false, true}) {
    s->SetRequests(kGmBossFinalSegPattern, lit);
    ply[0]->status &= ~kGmPlyStInputLocked;
    EXPECT_EQ(gmBossFinalSegmentAccept(&s->object->boxes[1], plyBox(0)), 1) << lit;
    ply[0]->status |= kGmPlyStInputLocked;
    EXPECT_EQ(gmBossFinalSegmentAccept(&s->object->boxes[1], plyBox(0)), lit ? 0 : 1) << lit;
  }
  // A lit segment's contact is an attack (the player's defence hurts it); a
  // landing is not: it stops the player and cancels the hit, so a player the
  // time-out throws back onto ring 6 lands unhurt.
  s->SetRequests(kGmBossFinalSegPattern, true);
  gmEvtFlags[kGmEvtHitCancel] = 0;
  gmBossFinalSegmentContact(&s->object->boxes[1], plyBox(0));
  EXPECT_EQ(gmEvtFlags[kGmEvtHitCancel], 0);
  s->SetRequests(kGmBossFinalSegPattern, false);
  ply[0]->status &= ~kGmPlyStInputLocked;
  if (gmRingWork) gmRingWork->flags |= 0x1;
  ply[0]->obj.speed = GM_VEC3{3.0f, 4.0f, 5.0f};
  gmBossFinalSegmentContact(&s->object->boxes[1], plyBox(0));
  EXPECT_NE(gmEvtFlags[kGmEvtHitCancel], 0) << "a landing is no hit";
  gmEvtFlags[kGmEvtHitCancel] = 0;
  if (gmRingWork) { EXPECT_FALSE(gmRingWork->flags & 0x1u); }
  EXPECT_EQ(ply[0]->obj.speed.x, 0.0f);
  EXPECT_EQ(ply[0]->obj.speed.y, 0.0f);
}

// Reached the way the program reaches it: stage 17's own load binds the
// boss data, the parts take their models, motions and looks from it.
TEST_F(FinalParts, PartsTakeTheirDataFromTheStageLoad) {
  startStage(false, true);
  b = spawn();
  ASSERT_NE(b, nullptr);
  ticks(3);
  for (int k = 1; k <= 3; ++k) EXPECT_NE(b->PartObject(k)->model, nullptr) << k;
  EXPECT_TRUE(b->Core()->shield.enable & 0x1u);
  EXPECT_TRUE(b->Ring(6)->rims[0].enable & 0x1u);
  CFinalSegment* s = b->Ring(4)->Segment(0);
  EXPECT_NE(s->object->model, nullptr);
  EXPECT_TRUE(s->overlay[1].enable & 0x2u) << "the active look";
  // The core sits on the body's node, not on the body's own place.
  const GM_OBJ_WORK* core = b->PartObject(2);
  const GM_OBJ_WORK* body = b->PartObject(3);
  EXPECT_GT(std::fabs(core->pos.y - body->pos.y), 1.0f);

  // The opening waits while the intro holds the motion, then cues at 90,
  // 200 and 460.
  CFinalBody* bd = b->Body();
  ASSERT_EQ(bd->state, 1);
  ticks(5);
  EXPECT_EQ(cueCount("k2_BossF_12"), 0);
  bd->object->model->motionSpeed[0] = 1.0f;
  tick();
  EXPECT_EQ(cueCount("k2_BossF_12"), 1);
  ticks(90);
  EXPECT_EQ(cueCount("k2_BossF_12"), 2);
  ticks(110);
  EXPECT_EQ(cueCount("k2_BossF_13"), 1);
  ticks(260);
  EXPECT_EQ(cueCount("k2_BossF_14"), 1);

  // The body's material animation loops over frames 1 to 101 and sounds at 40.
  bd->object->model->texAnimSpeed = 0.0f;
  bd->object->model->texAnimFrame = 101.0f;
  bd->Update();
  EXPECT_EQ(bd->object->model->texAnimFrame, 1.0f);
  bd->object->model->texAnimFrame = 40.0f;
  bd->Update();
  EXPECT_EQ(cueCount("k2_BossF_06"), 1);
}

// A whole fight with the real parts, offline, from the first attack cycle:
// the players strike the core through its contact handler (breaking the
// shield first where it is up), a super-form hit from 7 skips the 6-hit
// special, and the defeat clears the act.
TEST_F(FinalParts, AWholeFightEndsWithTheActCleared) {
  startStage();
  b = spawn();
  ASSERT_NE(b, nullptr);
  b->hitsLeft = 8;
  b->StartFight();
  std::vector<int> specials;
  int hits = 0;
  while (b->phase != gm::boss::kFinalPhaseDefeat && hits < 10) {
    // Wait for the cycle with the core open to contacts.
    ASSERT_TRUE(runUntil(
        [&] {
          for (int s = 0; s < 2; ++s)
            if (ply[s]->state == 201) form(s, {.state = 0});
          if (b->phase == gm::boss::kFinalPhaseSpecial && (specials.empty() || specials.back() != b->hitsLeft))
            specials.push_back(b->hitsLeft);
          return b->phase == gm::boss::kFinalPhaseAttack && !(b->Requests(2) & 0x18u);
        },
        6000, "the attack cycle"));
    if (b->Requests(2) & 0x4u) {
      form(0, {.state = 0, .coop = true});
      at(0, 0.0f, 0.0f);
      gmBossFinalCoreHit(coreBox(), plyBox(0));
      ASSERT_FALSE(b->Requests(2) & 0x4u) << "the shield breaks";
    }
    form(0, {.state = 0, .super = b->hitsLeft == 7});
    form(1, {.state = 0});
    at(0, 0.0f, 0.0f);
    gmBossFinalCoreHit(coreBox(), plyBox(0));
    ASSERT_TRUE(b->Requests(2) & 0x1u) << "hit " << hits;
    ++hits;
    ASSERT_TRUE(runUntil([&] { return b->phase == gm::boss::kFinalPhaseCoreHit; }, 10, "the core hit"));
    ASSERT_TRUE(runUntil(
        [&] {
          for (int s = 0; s < 2; ++s)
            if (ply[s]->state == 201) form(s, {.state = 0});
          return b->phase != gm::boss::kFinalPhaseCoreHit;
        },
        3000, "the core hit's end"));
    form(0, {.state = 0});
  }
  EXPECT_EQ(hits, 7);
  EXPECT_EQ(b->hitsLeft, 0);
  EXPECT_EQ(specials, (std::vector<int>{3, 1}));
  ASSERT_TRUE(runUntil([&] { return (gmStageStatus & kGmStCleared) != 0; }, 1200, "act clear"));
  EXPECT_EQ(cueCount("Boss0_03"), 1);
  gmStageStatus &= ~kGmStCleared;
  settlePlayers();
}

}  // namespace
