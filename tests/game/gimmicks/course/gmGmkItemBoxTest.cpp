// The item box in the gimmick test world: what each type holds and gives
// (with the super-form and play-mode substitutions) and when, who may open a
// box and from where (rotated boxes included), the bump, the icon, the
// effects, cues and rumble of an opening, and what comes back once a box
// was opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/course/gmGmkItemBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/player/base/gmPlyBoxes.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kBoxX = 1000.0f;
constexpr float kBoxY = kGmkFloorY;

class GmkItemBoxTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin();
    for (int s = 0; s < 2; ++s) home[s] = ply[s] ? ply[s]->obj.pos.x : 0.0f;
  }
  void TearDown() override {
    // The stage ends with the view back where it began.
    calm(0);
    calm(1);
    steps(5);
    gmPlayMode = 0;
    gmWaterLevel = 0xFFFF;
    gmStageFlags &= ~0x20000000u;
    GmkWorld::TearDown();
  }

  // A box of `type` (record flags `flags`) at (x, y); both players far away
  // and at rest.
  GM_GMK_ITEMBOX* place(uint16_t type, uint16_t flags = 0, float x = kBoxX, float y = kBoxY, uint8_t byte6 = 0) {
    calm(0);
    calm(1);
    GmkRec r;
    r.type = type;
    r.x = x;
    r.y = y;
    r.flags = flags;
    r.p[0] = byte6;
    restart();
    GM_OBJ_WORK* o = spawn(r);
    box = gmObjHandle(o);
    created = lines("eff");
    restart();
    return o ? gmGmkWork<GM_GMK_ITEMBOX>(o) : nullptr;
  }
  // A player out of the way, standing, not attacking.
  void calm(int slot) {
    GM_PLY_WORK* p = ply[slot];
    if (!p) return;
    put(slot, home[slot]);
    p->state = 0;
    p->mode = 0;
    p->status &= ~kGmPlyStSuper;
    p->obj.moveDisp = GM_VEC3{};
    p->obj.rideOn = p->obj.rideX = GM_OBJ_HANDLE{};
    p->obj.flags |= kGmObjLayer1;
    p->obj.moveFlags &= ~kGmMoveNoMap;
    gmPlyAttackBoxOff(p);
  }
  // A player at (box + dx, box + dy) in state `state` with its attack box on,
  // moving by (mx, my) this frame. It stays out of the map collision, so
  // the links a row gives it stay as given.
  void strike(int slot, int32_t state, float dx, float dy, float mx = 0.0f, float my = 0.0f, uint32_t mode = 0) {
    GM_PLY_WORK* p = ply[slot];
    put(slot, boxX + dx, kBoxY + dy);
    p->state = state;
    p->mode = mode;
    p->obj.moveDisp = GM_VEC3{mx, my, 0.0f};
    p->obj.moveFlags = (p->obj.moveFlags & ~(kGmMoveGround | 0x10u)) | kGmMoveNoMap;
    gmPlySetAttackBox(p);
  }
  // Frames until the box's record is marked opened, at most n; the frame
  // count, or -1.
  int untilOpened(int n) {
    for (int f = 1; f <= n; ++f) {
      step();
      if (byte11() != 0) return f;
    }
    return -1;
  }
  // The lines of the contents given so far.
  static std::vector<std::string> gives() {
    std::vector<std::string> out;
    for (const std::string& s : lines("ply "))
      if (s.rfind("ply give", 0) == 0 || s == "ply addLife" || s.rfind("ply coopGather", 0) == 0) out.push_back(s);
    return out;
  }
  // The icon: the effect object drawn at one and a half times its size.
  static GM_OBJ_WORK* icon() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmEffKind && o->scale.x == 1.5f) return o;
    return nullptr;
  }
  // Ends the box last placed, if it still lives (an opened box may be gone
  // already), and every effect it left.
  void clear() {
    kill(box);
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmEffKind) o->flags |= kGmObjKill;
    steps(2);
    calm(0);
    calm(1);
    gmPlayMode = 0;
  }
  // The effects the last create spawned.
  std::vector<std::string> created;
  GM_OBJ_HANDLE box{};  // the box last placed or made again
  // Where the players stood at the start.
  float home[2] = {};
  // Where strike() takes the box to be.
  float boxX = kBoxX;
};

TEST_F(GmkItemBoxTest, EachTypeGivesItsContentAfterItsDelay) {
  struct Case {
    const char* name;
    uint16_t type;
    bool super;
    int32_t playMode;
    int32_t content;
    const char* give;
    int delay;  // frames from the opening to the gift
  };
  const Case cases[] = {
      {"speed-up", 63, false, 0, 2, "ply giveSpeedUp 0", 61},
      {"invincibility", 64, false, 0, 3, "ply giveInvincible 0", 2},
      {"ten rings", 455, false, 0, 4, "ply giveRings10 0", 61},
      {"shield", 461, false, 0, 1, "ply giveShield 0", 61},
      {"extra life", 67, false, 0, 5, "ply addLife", 2},
      {"double box, target -2", 566, false, 0, 6, "ply coopGather 0 -2", 2},
      {"super lead: invincibility gives a life", 459, true, 0, 5, "ply addLife", 2},
      {"play mode 1: a life gives ten rings", 457, false, 1, 4, "ply giveRings10 0", 61},
      {"both: invincibility gives ten rings", 64, true, 1, 4, "ply giveRings10 0", 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_ITEMBOX* w = place(c.type, 0, kBoxX, kBoxY, 0xFE);
    ASSERT_NE(w, nullptr);
    if (c.super) ply[0]->status |= kGmPlyStSuper;
    gmPlayMode = c.playMode;
    step();
    EXPECT_EQ(gmGmkObj(w)->word[1].i, c.content);
    strike(0, 10, -40.0f, -13.0f);
    const int opened = untilOpened(3);
    ASSERT_GT(opened, 0);
    int given = -1;
    for (int f = 1; f <= 70 && given < 0; ++f) {
      step();
      if (!gives().empty()) given = f;
    }
    EXPECT_EQ(given, c.delay);
    EXPECT_EQ(gives(), std::vector<std::string>{c.give});
    clear();
  }
}

TEST_F(GmkItemBoxTest, BoxShellAndIconTakeTheirModelsFromTheSet) {
  GM_MODEL* set = modelSet(kGmGmkItemBoxModelSlot, 6);
  ASSERT_NE(set, nullptr);
  struct Case {
    uint16_t type;
    int closed, shell, icon;  // model indexes
  };
  for (const Case& c : {Case{63, 0, 1, 2}, Case{456, 0, 1, 2}, Case{566, 3, 4, 5}}) {
    SCOPED_TRACE(c.type);
    GM_GMK_ITEMBOX* w = place(c.type);
    GM_OBJ_WORK* o = gmGmkObj(w);
    ASSERT_EQ(o->model, &w->model);
    EXPECT_EQ(o->model->modelObj, set[c.closed].modelObj);
    // Drawn with its own matrix, one drawing unit up.
    EXPECT_TRUE(o->dispFlags & kGmDispPostMatrix);
    EXPECT_FLOAT_EQ(o->model->postMatrix.m[13], -1.0f / gmObjSys.axisScale[1]);
    EXPECT_EQ(o->model->matCb, gmGmkItemBoxMaterialCb);
    step();
    lastRec().last |= 1u << 8;  // opened in this frame's hit pass
    step();
    EXPECT_EQ(o->model->modelObj, set[c.shell].modelObj);
    EXPECT_FLOAT_EQ(o->model->postMatrix.m[13], -1.0f / gmObjSys.axisScale[1]);
    ASSERT_NE(icon(), nullptr);
    ASSERT_NE(icon()->model, nullptr);
    EXPECT_EQ(icon()->model->modelObj, set[c.icon].modelObj);
    EXPECT_EQ(icon()->model->matCb, gmGmkItemBoxMaterialCb);
    clear();
  }
}

TEST_F(GmkItemBoxTest, AClosedBoxFollowsTheLeadsForm) {
  GM_GMK_ITEMBOX* w = place(64);
  step();
  EXPECT_EQ(gmGmkObj(w)->word[1].i, 3);
  ply[0]->status |= kGmPlyStSuper;
  step();
  EXPECT_EQ(gmGmkObj(w)->word[1].i, 5);
  ply[0]->status &= ~kGmPlyStSuper;
  step();
  EXPECT_EQ(gmGmkObj(w)->word[1].i, 3);
  clear();
}

TEST_F(GmkItemBoxTest, WhoOpensABoxFromWhere) {
  struct Case {
    const char* name;
    uint16_t type;
    uint16_t flags;  // record flags (rotation in bits 0x2-0x4)
    int32_t state;
    uint32_t mode;
    float dx, dy;  // player at the box + (dx, dy)
    float mx, my;  // its movement this frame
    bool standing;
    bool opens;
    int receiver;       // slot that gets the content
    int32_t leadAfter;  // the opener's state after the hit
  };
  const Case cases[] = {
      {"spin from the side", 63, 0, 10, 0, -40, -13, 0, 0, false, true, 0, 10},
      {"homing: bounces off", 63, 0, 19, 0, 0, -60, 2, 2, false, true, 0, 20},
      {"dash panel run", 63, 0, 106, 0, 40, -13, 0, 0, false, true, 0, 106},
      {"co-op move from below", 63, 0, 17, 0x400, 0, -13, 0, -3, false, true, 0, 17},
      {"acting for the partner: no rebound", 63, 0, 19, 0x80000, -40, -13, 0, 0, false, true, 1, 19},
      {"landing on top", 63, 0, 17, 0, 0, -60, 0, 4, false, true, 0, 17},
      {"jumping up past its side", 63, 0, 17, 0, -30, -13, 0, -4, false, false, -1, 17},
      {"walking against its side", 63, 0, 17, 0, -30, -13, 3, 0, false, false, -1, 17},
      {"standing on it", 63, 0, 17, 0, 0, -45, 0, 0.5f, true, false, -1, 17},
      {"standing on a single-use box", 458, 0, 17, 0, 0, -45, 0, 0.5f, true, true, 0, 17},
      {"past its edge, falling away", 63, 0, 17, 0, 27, -60, 1, 4, false, false, -1, 17},
      {"past its edge, falling in", 63, 0, 17, 0, 27, -60, -1, 4, false, true, 0, 17},
      {"outside the narrowed box", 63, 0, 17, 0, 34, -60, -1, 4, false, false, -1, 17},
      {"upside down: from below, rising", 63, 4, 17, 0, 0, 40, 0, -4, false, true, 0, 17},
      {"upside down: from below, sinking", 63, 4, 17, 0, 0, 40, 0, 4, false, false, -1, 17},
      {"turned right: from its right, moving left", 63, 2, 17, 0, 40, -24, -4, 0, false, true, 0, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_ITEMBOX* w = place(c.type, c.flags, kBoxX, kBoxY - 100.0f);
    ASSERT_NE(w, nullptr);
    step();
    strike(0, c.state, c.dx, c.dy - 100.0f, c.mx, c.my, c.mode);
    if (c.standing) {
      ply[0]->obj.rideOn = gmObjHandle(gmGmkObj(w));
      ply[0]->obj.moveFlags |= kGmMoveGround;
    }
    const bool opened = untilOpened(3) > 0;
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(ply[0]->state, c.leadAfter);
    const GM_OBJ_WORK* r = gmObjGet(w->so.linked);
    EXPECT_EQ(r ? int(gmPlyWork(const_cast<GM_OBJ_WORK*>(r))->slot) : -1, c.receiver);
    if (opened) {
      EXPECT_EQ(w->so.solid.owner, nullptr);
      EXPECT_TRUE(gmGmkObj(w)->moveFlags & kGmMoveGravity);
    }
    clear();
  }
}

TEST_F(GmkItemBoxTest, FromStage28ADashDoesNotOpenABox) {
  end();
  begin(28);
  home[0] = ply[0]->obj.pos.x;
  // The campaign's narrower view would cull a box as far out as the others.
  boxX = home[0] + 150.0f;
  for (const int32_t state : {106, 10}) {
    SCOPED_TRACE(state);
    place(63, 0, boxX);
    step();
    strike(0, state, -40, -13);
    EXPECT_EQ(untilOpened(3) > 0, state == 10);
    clear();
  }
}

TEST_F(GmkItemBoxTest, ABoxInTheOtherDepthPlaneIsNotOpened) {
  gmStageFlags |= 0x20000000u;
  GM_GMK_ITEMBOX* w = place(63);
  step();
  strike(0, 10, -40, -13);
  ply[0]->obj.flags ^= gmGmkObj(w)->flags & kGmObjLayer1 ? kGmObjLayer1 : 0;
  if ((ply[0]->obj.flags ^ gmGmkObj(w)->flags) & kGmObjLayer1) {
    EXPECT_EQ(untilOpened(3), -1);
  } else {
    ADD_FAILURE() << "the planes should differ";
  }
  ply[0]->obj.flags ^= kGmObjLayer1;
  EXPECT_GT(untilOpened(3), 0);
  clear();
}

TEST_F(GmkItemBoxTest, AnOpeningSoundsSparksAndRumblesThePadsOfTheOpeners) {
  struct Case {
    const char* name;
    uint16_t type;
    int slot;
    uint32_t mode;
    bool underWater;
    std::vector<std::string> effects;
    std::vector<std::string> cues;
    bool pad[2];
  };
  ASSERT_NE(gmPadVibWork, nullptr);
  const Case cases[] = {
      {"lead", 63, 0, 0, false, {"eff c 42"}, {"Enemy"}, {true, false}},
      {"co-op: both pads", 63, 0, 0x400, false, {"eff c 42"}, {"Enemy"}, {true, true}},
      {"double box", 566, 0, 0, false, {"eff c 42"}, {"ItemBox_Dbl", "Enemy"}, {true, false}},
      {"under water in zone 1", 63, 0, 0, true, {"eff z 29"}, {"Enemy"}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmWaterLevel = c.underWater ? uint16_t(kBoxY - 100.0f) : 0xFFFF;
    place(c.type);
    EXPECT_EQ(created, std::vector<std::string>{"eff c 43"});  // the sparkle
    gmGmkRumbleStop(0);
    gmGmkRumbleStop(1);
    restart();
    strike(c.slot, 10, -40, -13, 0, 0, c.mode);
    ASSERT_GT(untilOpened(3), 0);
    step();
    EXPECT_EQ(lines("eff"), c.effects);
    std::vector<std::string> got = cues();
    got.erase(
        std::remove_if(got.begin(), got.end(), [](const std::string& s) { return s != "Enemy" && s != "ItemBox_Dbl"; }),
        got.end());
    EXPECT_EQ(got, c.cues);
    for (int slot = 0; slot < 2; ++slot) {
      const GM_PAD_VIB& v = gmPadVibWork->rec[slot];
      const bool on = v.kind == kGmPadVibConstant && v.duration == 30.0f && v.priority == 0x2000 &&
                      v.strength[0] == 0x2000 && v.strength[1] == 0x2000;
      EXPECT_EQ(on, c.pad[slot]) << "slot " << slot;
    }
    clear();
  }
  gmWaterLevel = 0xFFFF;
}

TEST_F(GmkItemBoxTest, AStrongerRumbleKeepsRunning) {
  place(63);
  step();
  gmGmkRumble(0, 0x4000, -1.0f);
  strike(0, 10, -40, -13);
  ASSERT_GT(untilOpened(3), 0);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0x4000);
  EXPECT_EQ(gmPadVibWork->rec[0].duration, -1.0f);
  gmGmkRumbleStop(0);
  clear();
}

TEST_F(GmkItemBoxTest, TheBoxHopsWhenKnockedFromBelowAndSettlesAgain) {
  struct Case {
    const char* name;
    float dy;  // player below the box by dy
    float my;
    bool touching;
    bool hops;
  };
  const Case cases[] = {
      {"rising into it", 20, -3, true, true},
      {"sinking below it", 20, 3, true, false},
      {"not touching its solid", 20, -3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_ITEMBOX* w = place(63, 0, kBoxX, kBoxY - 100.0f);
    GM_OBJ_WORK* o = gmGmkObj(w);
    step();
    put(0, kBoxX, kBoxY - 100.0f + c.dy);
    ply[0]->obj.moveDisp = GM_VEC3{0.0f, c.my, 0.0f};
    ply[0]->obj.moveFlags |= kGmMoveNoMap;
    if (c.touching) ply[0]->obj.rideX = gmObjHandle(o);
    bool hopped = false;
    for (int f = 0; f < 3 && !hopped; ++f) {
      step();
      hopped = (o->flags & kGmObjDefeated) != 0;
    }
    calm(0);
    EXPECT_EQ(hopped, c.hops);
    if (c.hops) {
      EXPECT_FLOAT_EQ(o->speed.y, -2.0f);
      EXPECT_TRUE(o->moveFlags & kGmMoveGravity);
      // It falls to the floor and takes hits again there.
      steps(120);
      EXPECT_NEAR(o->pos.y, kBoxY, 1.0f);
      EXPECT_FALSE(o->moveFlags & kGmMoveGravity);
      EXPECT_FALSE(o->flags & kGmObjDefeated);
      EXPECT_EQ(o->speed.y, 0.0f);
    }
    EXPECT_EQ(byte11(), 0);
    clear();
  }
}

TEST_F(GmkItemBoxTest, WithItsOwnStepAPlayerStandsOnABoxAndBumpsItFromBelow) {
  playerSteps(true);
  const float x = home[0] + 60.0f;
  // Standing on it: the box is a block and stays shut.
  GM_GMK_ITEMBOX* w = place(63, 0, x, kBoxY);
  put(0, x, kBoxY - 32.0f - 20.0f);
  steps(30);
  EXPECT_NEAR(ply[0]->obj.pos.y, gmGmkObj(w)->pos.y - 32.0f - 13.0f, 1.5f) << "on the box's top, not the floor";
  EXPECT_TRUE(ply[0]->obj.moveFlags & kGmMoveGround);
  EXPECT_EQ(byte11(), 0);
  clear();
  // Jumping into it from below: the player's head stops at its underside
  // and the box hops.
  w = place(63, 0, x, kBoxY - 60.0f);
  GM_OBJ_WORK* o = gmGmkObj(w);
  put(0, x);
  step();
  ply[0]->obj.speed.y = -6.0f;
  ply[0]->obj.moveFlags &= ~kGmMoveGround;
  float highest = ply[0]->obj.pos.y, hop = 0.0f;
  for (int f = 0; f < 30; ++f) {
    step();
    highest = std::min(highest, ply[0]->obj.pos.y);
    if (hop == 0.0f) hop = o->speed.y;
  }
  EXPECT_GE(highest, kBoxY - 60.0f + 8.0f);
  EXPECT_FLOAT_EQ(hop, -2.0f);
  EXPECT_EQ(byte11(), 0);
  playerSteps(false);
  clear();
}

TEST_F(GmkItemBoxTest, TheIconRisesOutOfTheOpenSideStopsAndGoes) {
  struct Case {
    uint16_t flags;
    float dx, dy;  // where the icon starts, from the box
    float sx, sy;  // the sign of its rise
    float strikeDx, strikeDy;
  };
  const Case cases[] = {
      {0, 0, -21, 0, -1, -40, -13},
      {2, 21, 0, 1, 0, 24, 13},
      {4, 0, 21, 0, 1, -40, 30},
      {6, -21, 0, -1, 0, -24, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    place(63, c.flags, kBoxX, kBoxY - 100.0f);
    step();
    strike(0, 10, c.strikeDx, c.strikeDy - 100.0f);
    ASSERT_GT(untilOpened(3), 0);
    calm(0);
    step();
    GM_OBJ_WORK* i = icon();
    ASSERT_NE(i, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(i);
    EXPECT_EQ(i->word[1].i, 2);
    EXPECT_EQ(i->word[0].u, kGmGmkItemBoxFresh);
    EXPECT_FLOAT_EQ(i->pos.z, gmDepthEntry(22) + 2.0f);
    const float x0 = kBoxX + c.dx, y0 = kBoxY - 100.0f + c.dy;
    int moving = 0;
    while (gmObjGet(h) && i->speed.y != 0.0f && moving < 100) {
      step();
      ++moving;
    }
    EXPECT_EQ(moving + 1, 32);  // its first frame ran with the box's
    EXPECT_GT((i->pos.x - x0) * c.sx + (i->pos.y - y0) * c.sy, 30.0f);
    EXPECT_NEAR((i->pos.y - y0) * c.sx - (i->pos.x - x0) * c.sy, 0.0f, 0.01f);
    int stopped = 0;
    while (gmObjGet(h) && stopped < 100) {
      step();
      ++stopped;
    }
    EXPECT_EQ(stopped, 31);  // 30 frames, then the release at its next main
    clear();
  }
}

TEST_F(GmkItemBoxTest, WithTheDepthPlanesSwitchedTheIconTakesTheDepthOfItsLayer) {
  gmStageFlags |= 0x20000000u;
  GM_GMK_ITEMBOX* w = place(63);
  EXPECT_FLOAT_EQ(gmGmkObj(w)->pos.z, gmDepthEntry(23));
  step();
  strike(0, 10, -40, -13);
  ply[0]->obj.flags = (ply[0]->obj.flags & ~kGmObjLayer1) | (gmGmkObj(w)->flags & kGmObjLayer1);
  ASSERT_GT(untilOpened(3), 0);
  step();
  ASSERT_NE(icon(), nullptr);
  // The box keeps its own depth; the icon gets the one meant for it.
  EXPECT_FLOAT_EQ(gmGmkObj(w)->pos.z, gmDepthEntry(23));
  EXPECT_FLOAT_EQ(icon()->pos.z, gmDepthEntry(25) + 2.0f);
  clear();
}

TEST_F(GmkItemBoxTest, AnOpenedBoxComesBackAsAShellUnlessItIsSingleUse) {
  struct Case {
    uint16_t type;
    bool back;
  };
  const Case cases[] = {{63, true}, {458, false}, {462, false}, {566, true}, {567, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    place(c.type);
    step();
    strike(0, 10, -40, -13);
    ASSERT_GT(untilOpened(3), 0);
    calm(0);
    steps(70);
    clear();
    EXPECT_EQ(byte11(), 1);
    // Placement tries the record again.
    EXPECT_TRUE(recordBack());
    restart();
    GM_OBJ_WORK* again = respawn();
    EXPECT_EQ(again != nullptr, c.back);
    EXPECT_EQ(lines("eff"), std::vector<std::string>{}) << "a shell has no sparkle";
    if (!again) continue;
    box = gmObjHandle(again);
    const GM_GMK_ITEMBOX* s = gmGmkWork<GM_GMK_ITEMBOX>(again);
    EXPECT_EQ(s->so.solid.owner, nullptr);
    EXPECT_FALSE(s->so.stageFlags & 0x2000u);
    EXPECT_TRUE(again->flags & kGmObjDefeated);
    EXPECT_EQ(again->word[0].u & kGmGmkItemBoxFresh, 0u);
    // Nothing left to break or give.
    step();
    strike(0, 10, -40, -13);
    steps(70);
    EXPECT_EQ(gives(), std::vector<std::string>{});
    clear();
  }
}

}  // namespace
}  // namespace gmktest
