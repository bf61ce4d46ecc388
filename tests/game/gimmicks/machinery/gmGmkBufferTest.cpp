// The lorry buffers in the gimmick test world: which contacts go on (by
// the lead on the ground or in the air), the crash of a ridden lorry through
// the hit pass, the front part's push and snap, and the lowered solid.
#include <gtest/gtest.h>

#include <string>

#include "game/gimmicks/machinery/gmGmkBuffer.h"
#include "game/gimmicks/machinery/gmGmkLorry.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkBufferTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  GM_GMK_BUFFER* make(uint16_t type, float x, const uint8_t (&p)[4] = {}) {
    if (!started) begin();
    GmkRec r;
    r.type = type;
    r.x = x;
    for (int i = 0; i < 4; ++i) r.p[i] = p[i];
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr);
    return o ? gmGmkWork<GM_GMK_BUFFER>(o) : nullptr;
  }
  GM_GMK_LORRY* lorry(float x) {
    if (!started) begin();
    GmkRec r;
    r.type = kGmGmkLorryType;
    r.x = x;
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr);
    return o ? gmGmkWork<GM_GMK_LORRY>(o) : nullptr;
  }
  void leadOnGround(bool ground) {
    GM_OBJ_WORK& o = ply[0]->obj;
    o.moveFlags = ground ? (o.moveFlags | kGmMoveGround) : (o.moveFlags & ~kGmMoveGround);
  }
};

TEST_F(GmkBufferTest, ContactsGoOnOnlyForALorryAndTheLeadsFooting) {
  begin();
  put(0, 400.0f);
  put(1, 360.0f);
  GM_GMK_BUFFER* buffer = make(kGmGmkLorryStopType, 1400.0f);
  GM_GMK_BUFFER* zone = make(kGmGmkLorryDropType, 1600.0f);
  GM_GMK_LORRY* cart = lorry(1000.0f);
  GM_EVT_REC& otherRec = keptRec();
  otherRec.type = 111;
  GM_STAGE_OBJ_WORK* other = gmStageObjCreate(&otherRec, 1200.0f, kGmkStandY, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  ASSERT_TRUE(buffer && zone && cart && other);
  struct Case {
    const char* name;
    GM_GMK_BUFFER* by;
    GM_HIT_BOX* touched;
    bool ground;
    bool cancelled;
    bool records;
  };
  const Case cases[] = {
      {"buffer, lorry, lead on the ground", buffer, &cart->so.box[0], true, false, true},
      {"buffer, lorry, lead airborne", buffer, &cart->so.box[0], false, true, false},
      {"zone, lorry, lead airborne", zone, &cart->so.box[0], false, false, false},
      {"zone, lorry, lead on the ground", zone, &cart->so.box[0], true, true, false},
      {"buffer, another placed object", buffer, &other->box[0], true, true, false},
      {"zone, another placed object", zone, &other->box[0], false, true, false},
      {"buffer, a player", buffer, &ply[1]->box[0], true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer->lorry = {};
    buffer->state = nullptr;
    gmEvtFlags[kGmEvtHitCancel] = 0;
    leadOnGround(c.ground);
    gmGmkBufferHit(&c.by->so.box[1], c.touched);
    EXPECT_EQ(gmEvtFlags[kGmEvtHitCancel] != 0, c.cancelled);
    EXPECT_EQ(gmObjGet(buffer->lorry) == &cart->so.obj, c.records);
    if (c.records) {
      EXPECT_EQ(buffer->state, gmGmkBufferPushStep);
      EXPECT_EQ(buffer->counter, 8);
      EXPECT_EQ(buffer->so.solid.height, 8u);
      EXPECT_EQ(buffer->so.solid.boxTop, -8);
    }
  }
  gmEvtFlags[kGmEvtHitCancel] = 0;
  leadOnGround(true);
  other->obj.flags |= kGmObjKill;
}

TEST_F(GmkBufferTest, ZoneBoxFromTheParameters) {
  GM_GMK_BUFFER* zone = make(kGmGmkLorryDropType, 1600.0f, {0xF6, 0xEC, 30, 200});
  ASSERT_NE(zone, nullptr);
  const GM_HIT_BOX& b = zone->so.box[1];
  EXPECT_EQ(b.xMin, -10);
  EXPECT_EQ(b.yMin, -20);
  EXPECT_EQ(b.xMax, 20);
  EXPECT_EQ(b.yMax, 180);
  EXPECT_EQ(b.attackMask, 0x8);
  EXPECT_NE(b.flags & kGmHitActive, 0u);
  EXPECT_EQ(zone->so.box[0].flags & kGmHitActive, 0u);
  EXPECT_EQ(zone->so.solid.owner, nullptr) << "the zone is no ground";
}

// A lead riding into the buffer on the ground: the hit pass crashes the
// lorry (the rider is thrown), the buffer takes the push, and its front part
// follows the sliding wreck until it snaps back by 5 with a shake.
TEST_F(GmkBufferTest, RiddenLorryCrashesAndPushesTheFrontPart) {
  begin();
  put(1, 360.0f);
  GM_GMK_LORRY* cart = lorry(1000.0f);
  ASSERT_NE(cart, nullptr);
  GM_PLY_WORK* p = ply[0];
  put(0, 1000.0f, kGmkStandY);
  gmGmkLorryBoardHit(&cart->so.box[2], &p->box[0]);
  p->status |= kGmPlyStCart;
  p->motion = 143;
  gmGmkLorryBoardMain(cart);
  gmGmkLorryBoardMain(cart);
  ASSERT_EQ(cart->state, gmGmkLorryRideMain);
  leadOnGround(true);
  GM_GMK_BUFFER* w = make(kGmGmkLorryStopType, 1060.0f);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->so.solid.height, 32u);
  restart();
  for (int i = 0; i < 4 && lines("ply cartThrow").empty(); ++i) step();
  ASSERT_EQ(lines("ply cartThrow"), (std::vector<std::string>{"ply cartThrow 0 8 -8 8"}));
  EXPECT_EQ(cart->state, gmGmkLorryCrashMain);
  EXPECT_EQ(gmObjGet(w->lorry), &cart->so.obj);
  EXPECT_EQ(w->so.solid.height, 8u);

  // The wreck is 60 off: the front part has not moved yet. Closer, it
  // follows; 3 back or more, it snaps to 5 and lets go.
  GM_OBJ_WORK* c = &cart->so.obj;
  c->moveFlags |= kGmMoveNoMoveCb;  // the wreck stands where the test puts it
  gmCameraShakeState = GM_CAMERA_SHAKE{};
  const int32_t counter = w->counter;
  ASSERT_GT(counter, 3);
  c->pos.x = 1000.0f;
  gmGmkBufferPushStep(w);
  EXPECT_EQ(w->frontOff[0], 0.0f);
  c->pos.x = 1004.5f;
  gmGmkBufferPushStep(w);
  EXPECT_FLOAT_EQ(w->frontOff[0], 1.5f);
  EXPECT_TRUE(lines("eff z 8").empty());
  c->pos.x = 1006.0f;
  gmGmkBufferPushStep(w);
  EXPECT_FLOAT_EQ(w->frontOff[0], 5.0f);
  EXPECT_EQ(gmObjGet(w->lorry), nullptr);
  EXPECT_EQ(w->state, gmGmkBufferRestoreStep);
  EXPECT_EQ(lines("eff z 8").size(), 1u);
  EXPECT_FLOAT_EQ(gmCameraShakeState.disp.x, 16.0f);
  EXPECT_FLOAT_EQ(gmCameraShakeState.disp.y, 16.0f);
  EXPECT_FLOAT_EQ(gmCameraShakeState.disp.z, 0.0f);
  EXPECT_FLOAT_EQ(gmCameraShakeState.step.x, 1.0f);
  // The solid stands again once the 8 frames from the contact have run.
  EXPECT_EQ(w->counter, counter - 3);
  int restores = 0;
  while (w->state && restores < 10) {
    EXPECT_EQ(w->so.solid.height, 8u);
    gmGmkBufferRestoreStep(w);
    ++restores;
  }
  EXPECT_EQ(restores, counter - 3);
  EXPECT_EQ(w->so.solid.height, 32u);
  EXPECT_EQ(w->so.solid.boxTop, -32);
  EXPECT_EQ(w->state, nullptr);
}

TEST_F(GmkBufferTest, LorryGoneBeforeTheSnap) {
  begin();
  put(0, 400.0f);
  GM_GMK_BUFFER* w = make(kGmGmkLorryStopType, 1400.0f);
  GM_GMK_LORRY* cart = lorry(1000.0f);
  ASSERT_TRUE(w && cart);
  leadOnGround(true);
  gmGmkBufferHit(&w->so.box[1], &cart->so.box[0]);
  gmEvtFlags[kGmEvtHitCancel] = 0;
  cart->so.obj.flags |= kGmObjKillNext;
  gmGmkBufferPushStep(w);
  EXPECT_EQ(gmObjGet(w->lorry), nullptr);
  EXPECT_EQ(w->state, gmGmkBufferRestoreStep);
  EXPECT_EQ(w->frontOff[0], 0.0f);
  // With the counter run out it rests at once.
  w->lorry = gmObjHandle(&cart->so.obj);
  w->state = gmGmkBufferPushStep;
  w->counter = 0;
  gmGmkBufferPushStep(w);
  EXPECT_EQ(w->state, nullptr);
}

}  // namespace
}  // namespace gmktest
