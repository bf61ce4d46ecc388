// The Sting's aim cone, shot sequence and patrol, and its shot routine.
#include <gtest/gtest.h>

#include "game/enemies/gmEneSting.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmStageRes.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

using EneStingTest = EneRunTest;

// The player's body box centre lies at its position; the aim point is
// (x + 5, y + 40).
void touchSight(EneRunTest& t, GM_OBJ_WORK* o, float dx, float dy) {
  // The offsets are added to the aim point, so (dx, dy) is exactly the direction of the shot. For
  // a Sting at (500, 500), the offset (50, 50) puts the player at (555, 590), below it because y
  // grows downward.
  t.apply({0, 0, o->pos.x + 5.0f + dx, o->pos.y + 40.0f + dy});
  GM_ENE_STING* s = reinterpret_cast<GM_ENE_STING*>(o);
  // The box is handed over directly, without a collision pass, so its owner is filled in first.
  t.ply[0]->box[0].owner = &t.ply[0]->obj;
  s->sightBox.onDefence(&s->sightBox, &t.ply[0]->box[0]);
}

TEST_F(EneStingTest, ShootsOnlyInTheConeAheadAndBelow) {
  // The cases lie on both sides of the cone's edges: 61 down over 100 across is about 31 degrees
  // and shoots, 64 over 30 is about 65 degrees and does not. Facing left mirrors the cone, so 135
  // degrees is accepted there and 45 is refused.
  struct Case {
    const char* name;
    uint16_t flags;  // 0x01 faces right
    float dx, dy;
    bool shoots;
  } cases[] = {
      {"right, 45 degrees", 0x1, 50, 50, true},
      {"right, 31 degrees", 0x1, 100, 61, true},
      {"right, straight below", 0x1, 0, 80, false},
      {"right, level", 0x1, 80, 0, false},
      {"right, 65 degrees", 0x1, 30, 64, false},
      {"right, behind", 0x1, -50, 50, false},
      {"left, 135 degrees", 0, -50, 50, true},
      {"left, ahead of the right cone", 0, 50, 50, false},
      {"right, above", 0x1, 50, -50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneStingType, 500, 500, c.flags, evtRec(0, 0, -50, 0, 100).param, 0);
    ASSERT_NE(o, nullptr);
    // A speed other than 0 is set beforehand, so the check for 0 below proves that the shot stops
    // the Sting.
    o->speed.x = 0.7f;
    touchSight(*this, o, c.dx, c.dy);
    GM_ENE_STING* s = reinterpret_cast<GM_ENE_STING*>(o);
    if (c.shoots) {
      EXPECT_STREQ(gmEneStateName(o), "StingShoot");
      EXPECT_EQ(o->speed.x, 0.0f);
      // Sight goes off with the first sighting, so further contacts cannot restart the sequence.
      EXPECT_FALSE(s->sightBox.flags & kGmHitActive);
      const float len = std::sqrt(s->shotSpeed[0] * s->shotSpeed[0] + s->shotSpeed[1] * s->shotSpeed[1]);
      // The aim changes only the direction, the length stays 2.25: at 45 degrees each part is
      // about 1.59. The tolerance allows for rounding.
      EXPECT_NEAR(len, 2.25f, 1e-3f);
      EXPECT_GT(s->shotSpeed[1], 0.0f);  // downward
      EXPECT_EQ(s->shotSpeed[0] > 0.0f, (c.flags & 0x1) != 0);
    } else {
      EXPECT_STREQ(gmEneStateName(o), "StingPatrol");
      EXPECT_TRUE(s->sightBox.flags & kGmHitActive);
    }
    o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneStingTest, ShotSequenceWaitsThenReturnsToPatrolBlind) {
  // The clips from index 4 on last only 5 frames, so the waits make up most of the sequence's
  // length.
  kindClips(kGmEneStingMotionSlot, {40, 40, 30, 30, 5, 5, 5, 5, 5, 5});
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneStingType, 500, 500, 0x1, evtRec(0, 0, -50, 0, 100).param, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->model, nullptr);
  touchSight(*this, o, 50, 50);
  GM_ENE_STING* s = reinterpret_cast<GM_ENE_STING*>(o);
  EXPECT_EQ(gmEneMotion(o), 4);
  int f = 0;
  // The limit of 100 frames ends the loop if the motion never changes, and the check after it then
  // fails instead of the test hanging.
  while (gmEneMotion(o) == 4 && f < 100) {
    frame();
    ++f;
  }
  // The aim clip, then a pause of 15 before the shot.
  EXPECT_EQ(gmEneMotion(o), 5);
  EXPECT_GE(f, 15);
  // The name is wrapped in a string because comparing two C strings with == would compare their
  // addresses. The count runs on from the first loop, so it covers the whole sequence.
  while (std::string(gmEneStateName(o)) == "StingShoot" && f < 200) {
    frame();
    ++f;
  }
  EXPECT_STREQ(gmEneStateName(o), "StingPatrol");
  EXPECT_FALSE(s->sightBox.flags & kGmHitActive);  // on again only after the next turn
  // At least 55 frames in all, counted from the sighting.
  EXPECT_GE(f, 15 + 30 + 5 + 5);
}

// The kind's model here has none of the jet and body nodes: each reads as
// the Sting's own place, before and after the model is posed, so nothing
// placed at them lands at the world origin.
TEST_F(EneStingTest, NodesItsModelLacksReadAsItsOwnPlace) {
  kindClips(kGmEneStingMotionSlot, {40, 40, 30, 30, 5, 5, 5, 5, 5, 5});
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneStingType, 500, 500, 0x1, evtRec(0, 0, -50, 0, 100).param, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->model, nullptr);
  for (int f = 0; f < 2; ++f) {
    for (int32_t node : {7, 8, 4}) {
      const GM_VEC3 p = gmEneNodePos(o, node);
      // The Sting stands near (500, 500), so a node that fell back to the world origin would read
      // 0 and fail. The position is read afresh in each pass, so a patrol step in between does not
      // matter.
      EXPECT_EQ(p.x, o->pos.x) << node;
      EXPECT_EQ(p.y, o->pos.y) << node;
      EXPECT_EQ(p.z, o->pos.z) << node;
    }
    frame();
  }
}

TEST_F(EneStingTest, ZeroRangeTurnsContinually) {
  // With offset and width both 0, the two bounds fall on the Sting's own x, so it meets one on
  // each return to patrol: it turns in frame 1, patrols facing left in frame 2 and turns again in
  // frame 3.
  EneRow row{"zero range", kGmEneStingType, evtRec(kGmEneStingType, 0x1, 0, 0, 0)};
  row.checks = {{1, "StingTurn", endClip}, {2, "StingPatrol", [](EneRunTest&, GM_OBJ_WORK* o) {
                   EXPECT_TRUE(gmEneFacesLeft(o));
                   EXPECT_TRUE(reinterpret_cast<GM_ENE_STING*>(o)->sightBox.flags & kGmHitActive);
                 }},
                {3, "StingTurn"}};
  run(row);
}

TEST_F(EneStingTest, ShotRoutineMirrorsOffsetsWhenFacingLeft) {
  // Without effect banks the routine makes the shot object and no flash.
  for (bool left : {false, true}) {
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneStingType, 500, 500, left ? 0 : 0x1, evtRec(0).param, 0);
    ASSERT_NE(o, nullptr);
    GM_OBJ_WORK* before = gmObjList();
    int n0 = 0;
    for (GM_OBJ_WORK* i = before; i; i = i->next) ++n0;
    // The offsets 8 and 36 place the flash, 20 and 28 the shot; then come the shot's speed and its
    // angle.
    EXPECT_EQ(gmEneStingShot(o, 8, 36, 0, 20, 28, 0, 1.5f, 1.7f, 0x2000), nullptr);
    GM_OBJ_WORK* shot = nullptr;
    // New objects are added at the end of the list, so the last one reached is the shot.
    for (GM_OBJ_WORK* i = gmObjList(); i; i = i->next) shot = i;  // the newest
    ASSERT_NE(shot, o);
    EXPECT_EQ(shot->pos.x, 500.0f + (left ? -20.0f : 20.0f));
    EXPECT_EQ(shot->pos.y, 528.0f);
    // Only the x offset is mirrored. The speed is used as passed for both facings, so the caller
    // has to give it the right sign.
    EXPECT_EQ(shot->speed.x, 1.5f);
    EXPECT_EQ(shot->speed.y, 1.7f);
    EXPECT_TRUE(shot->moveFlags & kGmMoveNoMap);
    // The shot has no parent, so it is not tied to the Sting that fired it.
    EXPECT_FALSE(gmObjGet(shot->parent));
    ASSERT_GE(shot->boxCount, 2u);
    EXPECT_TRUE(shot->boxes[1].flags & kGmHitActive);
    EXPECT_EQ(shot->boxes[1].attackMask, 6);
    const float x0 = shot->pos.x;
    frame();
    frame();
    // Two frames at 1.5 make 3.
    EXPECT_FLOAT_EQ(shot->pos.x, x0 + 3.0f);  // straight on at its speed
    o->flags |= kGmObjKill;
    shot->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneStingTest, ShotRoutineTurnsItsTrailAndReturnsTheFlash) {
  // Effect instances are released through the object services.
  GM_OBJ_SERVICES services = gmObjServices();
  gmEffInstServicesFill(&services);
  gmObjServicesSet(services);
  gmResStage = 4;
  place(kGmEffArchiveCommon, stageEffectBank(165, 17));
  gmEffCommonLoadStart();
  // Loading advances step by step with full frames in between until it reports 1. The limit keeps
  // a stalled load from looping forever, and the assertion below then stops the test.
  for (int i = 0; i < 100 && gmEffCommonLoadStep() != 1; ++i) fullFrame();
  ASSERT_EQ(gmEffCommonLoaded(), 1);
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneStingType, 500, 500, 0, evtRec(0).param, 0);  // faces left
  ASSERT_NE(o, nullptr);
  GM_EFF_WORK* flash = gmEneStingShot(o, 8, 36, 0, 0, 28, 0, -1.5f, 1.7f, 0x6000);
  ASSERT_NE(flash, nullptr);
  // Facing left, the flash lies at 500 - 8 = 492, while its height, 500 + 36 = 536, is not
  // mirrored.
  EXPECT_EQ(flash->obj.pos.x, 492.0f);
  EXPECT_EQ(flash->obj.pos.y, 536.0f);
  EXPECT_FALSE(gmObjGet(flash->obj.parent));
  // The turn is kept in one of two places: in angle[2] when this display bit is set, otherwise
  // negated in angle[0]. Negating it again makes both cases comparable.
  const uint16_t flashTurn = (flash->obj.dispFlags & 0x400000) ? flash->inst.angle[2] : uint16_t(-flash->inst.angle[0]);
  // Facing left adds a half turn to the flash: 0x6000 - 0x8000 wraps round to 0xE000 in 16 bits.
  EXPECT_EQ(flashTurn, uint16_t(0x6000 - 0x8000));
  // The shot's trail follows the shot, turned by the shot angle.
  GM_EFF_WORK* trail = nullptr;
  for (GM_OBJ_WORK* i = gmObjList(); i; i = i->next) {
    GM_OBJ_WORK* p = gmObjGet(i->parent);
    // The trail is found through its parent, which must be alive, not the Sting, without a parent
    // of its own and moving at -1.5; that describes the shot.
    if (p && p != o && i->kind == kGmEffKind && gmObjGet(p->parent) == nullptr && p->speed.x == -1.5f) {
      trail = reinterpret_cast<GM_EFF_WORK*>(i);
    }
  }
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(trail->obj.flags & kGmObjFollowParent);
  const uint16_t trailTurn = (trail->obj.dispFlags & 0x400000) ? trail->inst.angle[2] : uint16_t(-trail->inst.angle[0]);
  // Unlike the flash, the trail takes the angle as passed, without the half turn.
  EXPECT_EQ(trailTurn, 0x6000);
  for (GM_OBJ_WORK* i = gmObjList(); i; i = i->next) {
    // The player belongs to the fixture and must stay, so everything else is flagged.
    if (i->kind != kGmObjKindPlayer) i->flags |= kGmObjKill;
  }
  // The effect instances get ten frames to go away before the bank they were made from is
  // released.
  for (int i = 0; i < 10; ++i) fullFrame();
  for (int i = 0; i < 100 && gmEffCommonReleaseStep() != 1; ++i) fullFrame();
}

}  // namespace
}  // namespace enetest
