// The homing target search over the object list: the window ahead and
// below, the reach and the vertical weight, and who can be a target.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyChecks.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyTargetTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    plyTestGlobalsReset();
    GM_HIT_BOX& touch = r.p->box[kGmPlyBoxTouch];
    touch.yMin = -19;
    touch.yMax = 13;  // the origin is 3 units above the player's y
    attrs[0].checkMask = 0x10;
    r.p->attrTbl = attrs.data();
  }
  void TearDown() override {
    clear();
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    ObjSysTest::TearDown();
  }
  // A placed object of the kind with its third box 16 x 16 around (x, y).
  GM_STAGE_OBJ_WORK* placed(uint16_t kind, float x, float y, uint16_t type = 0) {
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 2, sizeof(GM_STAGE_OBJ_WORK));
    EXPECT_NE(o, nullptr);
    o->kind = kind;
    GM_STAGE_OBJ_WORK* s = gmStageObj(o);
    gmHitBoxInit(&s->box[2], -8, -16, 8, 0);  // centre 8 above the object's y
    o->pos = GM_VEC3{x, y - 3.0f + 8.0f, 0.0f};  // (x, y) from the search's origin
    recs.push_back(GM_EVT_REC{});
    recs.back().type = type;
    made.push_back(o);
    return s;
  }
  GM_PLY_WORK* player(float x, float y) {
    GM_OBJ_WORK* o = gmObjCreate(0x1100, 4, 2, sizeof(GM_PLY_WORK));
    EXPECT_NE(o, nullptr);
    o->kind = kGmObjKindPlayer;
    o->pos = GM_VEC3{x, y, 0.0f};  // the touch box's centre lies 3 above, as the origin
    GM_PLY_WORK* w = gmPlyWork(o);
    w->box[kGmPlyBoxTouch].yMin = -19;
    w->box[kGmPlyBoxTouch].yMax = 13;
    made.push_back(o);
    return w;
  }
  void clear() {
    for (GM_OBJ_WORK* o : made) o->flags |= kGmObjKill;
    made.clear();
    frame();
    frame();
  }
  const GM_OBJ_WORK* search() {
    gmPlyTargetSearch(r.p);
    return gmObjGet(r.p->target);
  }
  PlyRecord r;
  std::array<GM_PLY_STATE_ATTR, kGmPlyStates> attrs{};
  std::vector<GM_OBJ_WORK*> made;
  std::vector<GM_EVT_REC> recs = std::vector<GM_EVT_REC>();
};

TEST_F(PlyTargetTest, WindowReachAndWeight) {
  struct Case {
    const char* what;
    float x, y;  // from the search origin
    bool left;
    float reach;
    bool found;
  };
  const Case cases[] = {
      {"ahead", 100, 0, false, 0, true},
      {"ahead and below, 79 degrees", 20, 100, false, 0, true},
      {"ahead and below, 81 degrees", 10, 63, false, 0, false},
      {"straight down", 0, 100, false, 0, false},
      {"above", 100, -20, false, 0, false},
      {"behind", -100, 0, false, 0, false},
      {"behind, facing left", -100, 0, true, 0, true},
      {"ahead, facing left", 100, 0, true, 0, false},
      {"beyond 192", 192, 0, false, 0, false},
      {"within 192 + reach", 200, 0, false, 16, true},
  };
  for (const Case& c : cases) {
    if (c.left) r.p->obj.dispFlags |= kGmDispMirrorX;
    else r.p->obj.dispFlags &= ~kGmDispMirrorX;
    r.p->targetReach = c.reach;
    placed(kGmObjKindEnemy, c.x, c.y);
    EXPECT_EQ(search() != nullptr, c.found) << c.what;
    clear();
  }
  // Under gravity turned upside down the offsets turn with it: what is
  // behind and above on screen is ahead and below for the player.
  r.p->obj.dispFlags &= ~kGmDispMirrorX;
  r.p->targetReach = 0.0f;
  for (const bool turned : {false, true}) {
    r.p->obj.moveAngle = turned ? 0x8000 : 0;
    GM_STAGE_OBJ_WORK* behindAbove = placed(kGmObjKindEnemy, -100, -20);
    EXPECT_EQ(search() == &behindAbove->obj, turned) << "behind and above";
    clear();
    GM_STAGE_OBJ_WORK* ahead = placed(kGmObjKindEnemy, 100, 20);
    EXPECT_EQ(search() == &ahead->obj, !turned) << "ahead and below";
    clear();
  }
  r.p->obj.moveAngle = 0;
  // Vertical distance weighs 1.5, or 1.0 while the search timer runs.
  GM_STAGE_OBJ_WORK* flat = placed(kGmObjKindEnemy, 100, 0);
  GM_STAGE_OBJ_WORK* low = placed(kGmObjKindEnemy, 40, 70);
  EXPECT_EQ(search(), &flat->obj);  // 100^2 against 40^2 + 105^2
  r.p->targetSearchTimer = 10.0f;
  EXPECT_EQ(search(), &low->obj);  // 40^2 + 70^2
}

TEST_F(PlyTargetTest, WhoCanBeATarget) {
  struct Case {
    const char* what;
    uint16_t kind, type;
    uint32_t stageFlags, dispFlags, hitCount;
    bool found;
  };
  const Case cases[] = {
      {"enemy", kGmObjKindEnemy, 0, 0, 0, 0, true},
      {"enemy not for lock-on", kGmObjKindEnemy, 0, 0x8000, 0, 0, false},
      {"hidden enemy", kGmObjKindEnemy, 0, 0, kGmDispHidden, 0, false},
      {"placed object of type 70", kGmObjKindOther, 70, 0, 0, 0, true},
      {"placed object of type 474", kGmObjKindOther, 474, 0, 0, 0, true},
      {"placed object of type 5", kGmObjKindOther, 5, 0, 0, 0, false},
      {"placed object marked a target", kGmObjKindOther, 5, 0x2000, 0, 0, true},
      {"type 63 not yet hit", kGmObjKindOther, 63, 0, 0, 0, true},
      {"type 63 hit", kGmObjKindOther, 63, 0, 0, 1, false},
      {"effect", 5, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    GM_STAGE_OBJ_WORK* s = placed(c.kind, 50, 0, c.type);
    s->rec = &recs.back();
    s->rec->last = uint16_t(c.hitCount << 8);
    s->stageFlags = c.stageFlags;
    s->obj.dispFlags |= c.dispFlags;
    EXPECT_EQ(search() != nullptr, c.found) << c.what;
    clear();
  }
  // Players: the rival is a target, the two slot players never are, nor a
  // hurt or untargetable rival.
  GM_PLY_WORK* lead = player(40, 0);
  GM_PLY_WORK* partner = player(60, 0);
  lead->slot = 0;
  partner->slot = 1;
  gmPlySlotSet(0, lead);
  gmPlySlotSet(1, partner);
  EXPECT_EQ(search(), nullptr);
  GM_PLY_WORK* rival = player(80, 0);
  EXPECT_EQ(search(), &rival->obj);
  rival->hurtTimer = 5.0f;
  EXPECT_EQ(search(), nullptr);
  rival->hurtTimer = 0.0f;
  rival->mode |= 0x400000;
  EXPECT_EQ(search(), nullptr);
}

TEST_F(PlyTargetTest, LanesAndThePreviousTarget) {
  GM_STAGE_OBJ_WORK* e = placed(kGmObjKindEnemy, 60, 0);
  e->obj.flags |= kGmObjLayer1;
  EXPECT_EQ(search(), &e->obj);  // one lane only: lanes do not matter
  gmStageFlags = 0x20000000;
  EXPECT_EQ(search(), nullptr);
  r.p->obj.flags |= kGmObjLayer1;
  EXPECT_EQ(search(), &e->obj);
  // The previous target stays while it is still the target and the state
  // allows homing; otherwise it is dropped.
  r.p->prevTarget = r.p->target;
  EXPECT_EQ(search(), &e->obj);
  EXPECT_TRUE(r.p->prevTarget == r.p->target);
  r.p->status |= 0x80;
  search();
  EXPECT_FALSE(r.p->prevTarget);
  r.p->status = 0;
  r.p->prevTarget = r.p->target;
  attrs[0].checkMask = 0;
  search();
  EXPECT_FALSE(r.p->prevTarget);
  // A target being killed is dropped.
  e->obj.flags |= kGmObjKill;
  EXPECT_EQ(search(), nullptr);
}

}  // namespace
