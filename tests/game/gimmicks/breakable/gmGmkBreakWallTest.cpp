// Breakable walls and floors (103-109, 113, 490, 491) and damage walls
// (515-518) in the gimmick world: the contact rules, the box giving way and
// coming back, breaking with mirrored fragments and the shared dust, the
// damage walls' hits, push-back, cool-down and shatter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/breakable/gmGmkBreakWall.h"
#include "game/gimmicks/breakable/gmGmkDamageWall.h"
#include "game/gimmicks/common/gmGmkDebris.h"
#include "game/manager/base/gmMain.h"
#include "game/player/base/gmPlyTables.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Drives breakable walls and damage walls by calling their hit callbacks with a hand-made hit box
// owned by player 0, then lets the world run frames and compares what the walls did with expected
// values. A touch only leaves a code in the wall's work; the wall's own frame function acts on it
// later, so each test sets the player's motion, touches, and then steps. Between touches the
// players are parked away from the wall so that the world's frames bring no contact of their own.
// Sounds, effects and player calls are read back as recorded lines, with a restart before each
// stretch that is compared.
constexpr float kBreakWallX = 640.0f;

// Debris has no type to ask for here, so an object counts as a fragment when its step function is
// the debris one, which is also what makes the cast valid. Those already marked for killing are
// left out. The result keeps the object list's order, and the mirror test relies on that when it
// pairs d[k] with list[k].
std::vector<GM_GMK_DEBRIS*> fragments() {
  std::vector<GM_GMK_DEBRIS*> out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->main2 == gmGmkDebrisStep && !(o->flags & kGmObjKill)) out.push_back(reinterpret_cast<GM_GMK_DEBRIS*>(o));
  return out;
}

TEST(GmkBreakWallRulesTest, VariantsAndFragmentCounts) {
  // Pairs of type and variant: 107 and 490 share variant 4, 109 and 491 share 6, and 110, which is
  // no breakable wall, must give -1.
  const int32_t variants[][2] = {{103, 0}, {104, 1}, {105, 2}, {106, 3}, {107, 4}, {490, 4},
                                 {108, 5}, {109, 6}, {491, 6}, {113, 7}, {110, -1}};
  for (const auto& v : variants) EXPECT_EQ(gmGmkBreakWallVariant(uint32_t(v[0])), v[1]) << v[0];
  // Each entry is row, variant, expected count. A count of 0 means that the row has no list for
  // that variant, as with row 5, variant 0.
  const int32_t counts[][3] = {{0, 0, 12}, {1, 3, 8}, {4, 0, 8}, {4, 1, 12}, {4, 6, 12}, {5, 0, 0},
                               {7, 5, 6},  {8, 6, 0}, {8, 7, 12}, {9, 7, 0}, {9, 6, 8}};
  for (const auto& c : counts) {
    // Reset for each case, so a pointer left by the case before cannot pass for a list when the
    // count is 0.
    const GM_GMK_WALL_FRAGMENT* list = nullptr;
    EXPECT_EQ(gmGmkWallFragments(c[0], c[1], &list), c[2]) << "row " << c[0] << " variant " << c[1];
    EXPECT_EQ(list != nullptr, c[2] != 0);
  }
  const GM_GMK_WALL_FRAGMENT* list = nullptr;
  gmGmkWallFragments(0, 2, &list);
  EXPECT_EQ(list[3].dx, 8);
  EXPECT_EQ(list[3].angle, 0xC00) << "row 0's first list is the example";
}

class GmkBreakWallTest : public GmkWorld {
 protected:
  // The dust record is a global shared by all walls and outlives a single test. Without this reset
  // a wall broken in an earlier test could hold back the dust expected here.
  void SetUp() override {
    GmkWorld::SetUp();
    gmGmkWallDust = {-1000, 0.0f};
  }
  // Returns null when the spawn fails, so callers assert on it before use.
  GM_OBJ_WORK* wall(uint16_t type, uint16_t flags = 0, float x = kBreakWallX) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = type, .x = x, .y = kGmkFloorY, .flags = flags});
    if (o) o->flags |= kGmObjNoCull;  // the world's camera does not follow the resting players
    return o;
  }
  // The lead's box of 16 x 32 touching the wall from (dx, dy).
  void touch(GM_OBJ_WORK* w, float dx, float dy = 0.0f) {
    // Kept across put() so that the wall sees the speed lead() gave, whatever the placing does to
    // it; the rules for moving up or falling depend on it.
    const GM_VEC3 speed = ply[0]->obj.speed;
    put(0, w->pos.x + dx, w->pos.y + dy);
    ply[0]->obj.speed = speed;
    GM_HIT_BOX a{};
    // The edges are relative to the player's centre: at dx = -40 the right edge lies at -40 + 8 =
    // -32 from the wall's centre, and at dx = -20 it lies at -12.
    gmHitBoxInit(&a, -8, -16, 8, 16);
    a.owner = &ply[0]->obj;
    gmGmkBreakWallTouch(&gmStageObj(w)->box[2], &a);
  }
  // Sets all that the contact rules read about the player. Arguments left out fall back to 0, so a
  // call also undoes the cart, super and co-op bits of the call before; other status and mode bits
  // stay as they were.
  void lead(int32_t motion, float ground = 0.0f, uint32_t status = 0, uint32_t mode = 0, float vy = 0.0f) {
    GM_PLY_WORK* p = ply[0];
    p->motion = motion;
    p->obj.groundSpeed = ground;
    p->obj.speed = GM_VEC3{ground, vy, 0.0f};
    p->status = (p->status & ~(kGmPlyStCart | kGmPlyStSuper)) | status;
    p->mode = (p->mode & ~kGmPlyMdCoopHold) | mode;
  }
  // Clears the motion and bits first, then parks both players at 400 and 376, well short of the
  // walls at 640. Frames stepped after this see no contact.
  void rest() {
    lead(0);
    put(0, 400.0f);
    put(1, 376.0f);
  }
};

TEST_F(GmkBreakWallTest, WhichContactsCount) {
  begin(28);
  rest();
  const GM_PLY_PARAM& prm = gmPlyParam(ply[0]->kind, ply[0]->form);
  // The rolling threshold is a quarter of the top dash speed and is inclusive: a roll at exactly
  // this speed counts, one 0.25 slower does not.
  const float roll = prm.dashMax / 4.0f;
  struct Case {
    const char* name;
    uint16_t type, flags;
    int32_t motion;
    float ground;
    uint32_t status, mode;
    float dx, dy, vy;
    bool counts;
  };
  // Flag bits switch off single ways of breaking: 0x1 the roll, 0x2 dash motion 39, 0x4 motion 22,
  // while motions 31 and 147 and the co-op link work with all three set. For the dash, dx = -20
  // puts the player's edge at -12, within 16 of the centre, but dx = -40 leaves it at -32. On
  // floors a positive dy is below and a negative vy is upward, so the 0x1 floor takes motion 133
  // only while rising.
  const Case cases[] = {
      {"standing", 103, 0, 0, 0, 0, 0, -40, 0, 0, false},
      {"slow roll", 103, 0, 26, roll - 0.25f, 0, 0, -40, 0, 0, false},
      {"fast roll", 103, 0, 27, roll, 0, 0, -40, 0, 0, true},
      {"fast roll, bit 0x1", 103, 0x1, 26, roll + 1, 0, 0, -40, 0, 0, false},
      {"motion 31", 103, 0x7, 31, 0, 0, 0, -40, 0, 0, true},
      {"motion 147", 103, 0x7, 147, 0, 0, 0, -40, 0, 0, true},
      {"co-op linked", 103, 0x7, 0, 0, 0, kGmPlyMdCoopHold, -40, 0, 0, true},
      {"dash 39, reaching within 16", 103, 0, 39, 2, 0, 0, -20, 0, 0, true},
      {"dash 39, short of it", 103, 0, 39, 2, 0, 0, -40, 0, 0, false},
      {"dash 39, bit 0x2", 103, 0x2, 39, 2, 0, 0, -20, 0, 0, false},
      {"motion 21", 103, 0, 21, 0, 0, 0, -40, 0, 0, true},
      {"motion 22, bit 0x4", 103, 0x4, 22, 0, 0, 0, -40, 0, 0, false},
      {"cart at board speed", 103, 0, 0, prm.boardTop, kGmPlyStCart, 0, -40, 0, 0, true},
      {"cart below it", 103, 0, 0, prm.boardTop - 1, kGmPlyStCart, 0, -40, 0, 0, false},
      {"floor 0x1: 133 moving up", 109, 0x1, 133, 0, 0, 0, 0, 40, -2, true},
      {"floor 0x1: 133 falling", 109, 0x1, 133, 0, 0, 0, 0, 40, 2, false},
      {"floor 0x1: motion 31", 109, 0x1, 31, 0, 0, 0, 0, 40, 0, false},
      {"floor: spring 101 below", 491, 0, 101, 0, 0, 0, 0, 40, 0, true},
      {"floor: spring 101 above", 491, 0, 101, 0, 0, 0, 0, -40, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new wall for each case, as a code left by a counted contact would make the next case look
    // counted too.
    GM_OBJ_WORK* w = wall(c.type, c.flags);
    ASSERT_NE(w, nullptr);
    lead(c.motion, c.ground, c.status, c.mode, c.vy);
    touch(w, c.dx, c.dy);
    EXPECT_EQ(gmGmkWork<GM_GMK_BREAK_WALL>(w)->code != 0, c.counts);
    rest();
    kill(gmObjHandle(w));
  }
}

// A counted touch trims the wall's box to the player's edge and drops its solid owner, so that the
// player can press in. Both are restored by the wall's own frames once no contact renews them.
TEST_F(GmkBreakWallTest, BoxGivesWayAndComesBackWithoutContact) {
  begin(28);
  rest();
  GM_OBJ_WORK* o = wall(103);
  ASSERT_NE(o, nullptr);
  auto* w = gmGmkWork<GM_GMK_BREAK_WALL>(o);
  GM_HIT_BOX& b = w->so.box[2];
  lead(31);
  touch(o, -40.0f);
  EXPECT_EQ(b.xMin, -32) << "cut to the player's right edge";
  EXPECT_EQ(w->code, 1);
  EXPECT_EQ(w->so.solid.owner, nullptr);
  rest();
  // The touch is not repeated, so these frames find no contact and undo the cut: xMin returns from
  // -32 to its full -48.
  steps(2);
  EXPECT_EQ(b.xMin, -48);
  EXPECT_EQ(w->code, 0);
  EXPECT_EQ(w->so.solid.owner, o);
  // The floor from below.
  GM_OBJ_WORK* f = wall(109);
  lead(31, 0, 0, kGmPlyMdCoopHold);
  touch(f, 0.0f, 50.0f);
  // The player's top edge is at 50 - 16 = 34, so a floor is cut from its lower side as a wall is
  // from its left.
  EXPECT_EQ(gmStageObj(f)->box[2].yMax, 34);
  EXPECT_EQ(gmGmkWork<GM_GMK_BREAK_WALL>(f)->code, 4);
  rest();
}

// Replays the wall's random draws from a known seed and checks each fragment against the table,
// mirrored because the player stands on the right.
TEST_F(GmkBreakWallTest, BreakingFromTheRightMirrorsTheFragmentsAndDustsOncePerEightFrames) {
  begin(4);  // zone row 1: 8 fragments, dust columns by side
  rest();
  water(kGmNoWater);
  GM_OBJ_WORK* o = wall(104);
  GM_OBJ_WORK* o2 = wall(104, 0, kBreakWallX + 200.0f);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o2, nullptr);
  restart();
  lead(31);
  // Set just before the break, since the expected values below come from the same draws in the
  // same order; one more or one fewer draw in the wall shifts every later value.
  gmRandSeed = 777;
  // The player's left edge is at 20 - 8 = 12 from the centre, inside the 16 that turns a contact
  // into a break.
  touch(o, 20.0f);
  EXPECT_EQ(gmGmkWork<GM_GMK_BREAK_WALL>(o)->code, -2) << "within 16 of the centre: to break";
  o->main2(o);  // the wall's frame, run alone so the fragments have not moved yet
  EXPECT_EQ(cues(), std::vector<std::string>{"BreakWall"});
  const std::vector<GM_GMK_DEBRIS*> d = fragments();
  ASSERT_EQ(d.size(), 8u);
  const GM_GMK_WALL_FRAGMENT* list = nullptr;
  gmGmkWallFragments(1, 1, &list);
  // Below stage 28: the random spread s of gmRand, then each fragment's
  // speed factor and spin start.
  uint32_t seed = 777;
  // One spread, 0 to 0x1FFF, is shared by the whole wall and drawn before any fragment's own
  // numbers.
  const uint16_t s = uint16_t(gmRandStep(seed) & 0x1FFF);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // The factor runs from 0.80 to 0.99 of the speed in the table.
    const float v = float(list[k].speed) * float(gmRandStep(seed) % 20 + 80) / 100.0f;
    // The spread is subtracted from angles in the lower half turn and added to the others.
    uint16_t a = list[k].angle < 0x8000 ? uint16_t(list[k].angle - s) : uint16_t(list[k].angle + s);
    // Half a turn minus the angle flips it left to right and keeps its sine, so the vertical speed
    // is unchanged: 0xC00 becomes 0x7400.
    a = uint16_t(-0x8000 - int32_t(a));
    EXPECT_FLOAT_EQ(d[k]->obj.pos.x, kBreakWallX - float(list[k].dx)) << "mirrored";
    EXPECT_EQ(d[k]->tumble, a);
    (void)gmRandStep(seed);  // the spin's start angle
    EXPECT_FLOAT_EQ(d[k]->obj.speed.y, qxSinAngle(a) * v);
    // Fragments starting upward live 90 x 2 = 180 frames, level or falling ones 120 x 2 = 240.
    EXPECT_EQ(d[k]->life, (d[k]->obj.speed.y >= 0.0f ? 120 : 90) * 2);
  }
  rest();
  steps(2);
  EXPECT_NE(motors(0).low, 0) << "the breaker's pad";
  // Row 1: a dust on every fifth fragment, the wall's dust for a player on
  // its right, and the dust on the breaking player.
  EXPECT_EQ(lines("eff z"), (std::vector<std::string>{"eff z 59", "eff z 59", "eff z 51", "eff z 58"}));
  // A second wall broken within 8 frames makes no dust.
  restart();
  lead(31);
  // The other wall still breaks and plays its cue; only its dust is withheld, because the dust
  // record is shared between walls.
  touch(o2, -20.0f);
  rest();
  step();
  EXPECT_EQ(cues(), std::vector<std::string>{"BreakWall"});
  EXPECT_TRUE(lines("eff z").empty());
}

// ---- damage walls ----

TEST(GmkDamageWallRulesTest, HitsAndPieceSpeeds) {
  // Only 1 and 2 are taken as given; 0, 4 and -1 fall back to three hits.
  const int32_t hits[][2] = {{0, 3}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {-1, 3}};
  for (const auto& h : hits) EXPECT_EQ(gmGmkDamageWallHits(int8_t(h[0])), h[1]) << h[0];
  // Outside stage 12 the speed runs in a straight line from 4 at 0 to 10 at 15, so 7.5 gives 4 + 6
  // x 0.5 = 7, and a negative input is held at 4.
  const GM_GMK_DAMAGE_PIECE p{12, 0, 0, 0, 0, 9, 10, 4};
  EXPECT_FLOAT_EQ(gmGmkDamageWallSpeed(p, 20.0f, 12), 9.0f) << "stage 12 takes its own";
  EXPECT_FLOAT_EQ(gmGmkDamageWallSpeed(p, 15.0f, 4), 10.0f);
  EXPECT_FLOAT_EQ(gmGmkDamageWallSpeed(p, 7.5f, 4), 7.0f);
  EXPECT_FLOAT_EQ(gmGmkDamageWallSpeed(p, -1.0f, 4), 4.0f);
  const int32_t counts[4] = {12, 18, 20, 30};
  for (int v = 0; v < 4; ++v) {
    const GM_GMK_DAMAGE_PIECE* list = nullptr;
    EXPECT_EQ(gmGmkDamageWallPieces(0, v, &list), counts[v]);
  }
}

class GmkDamageWallTest : public GmkBreakWallTest {
 protected:
  // The hit count travels in the record's first parameter byte, so a negative one is stored as its
  // unsigned pattern.
  GM_OBJ_WORK* dwall(uint16_t type, int8_t hits, uint16_t flags = 0) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = type, .x = kBreakWallX, .y = kGmkFloorY, .flags = flags, .p = {uint8_t(hits)}});
    return o;
  }
  // Unlike touch(), this does not restore the speed after placing the player; the tests read the
  // speed the hit itself gives.
  void hit(GM_OBJ_WORK* w, float dx) {
    put(0, w->pos.x + dx, w->pos.y);
    GM_HIT_BOX a{};
    gmHitBoxInit(&a, -8, -16, 8, 16);
    a.owner = &ply[0]->obj;
    gmGmkDamageWallHit(&gmStageObj(w)->box[2], &a);
  }
};

// Follows one wall from three hits to none, checking the player's push-back and the wall's model
// on the way.
TEST_F(GmkDamageWallTest, ThreeHitsWithPushBackCoolDownAndShatter) {
  begin(4);
  rest();
  modelSet(kGmGmkDamageWallModelSlot, 15);
  GM_OBJ_WORK* o = dwall(515, 0);
  ASSERT_NE(o, nullptr);
  auto* w = gmGmkWork<GM_GMK_DAMAGE_WALL>(o);
  EXPECT_EQ(w->hits, 3);
  restart();
  lead(0);
  hit(o, 20.0f);
  EXPECT_EQ(w->hits, 3) << "a plain touch costs nothing";
  lead(27);
  hit(o, 20.0f);
  EXPECT_EQ(w->hits, 2);
  EXPECT_EQ(w->coolDown, 4);
  EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, 6.0f) << "pushed right, to the side it came from";
  EXPECT_TRUE(ply[0]->obj.moveFlags & 0x10);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply rebound 0"});
  // Right after the hit the model is still the one for a full wall; the change comes with the
  // wall's next frames.
  const GM_MODEL* before = o->model;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkDamageWallModelSlot, &count);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->modelObj, set[0].modelObj);
  rest();
  // One frame takes one off the cool-down, so four bring it from 4 to 0.
  steps(4);
  EXPECT_EQ(w->coolDown, 0);
  ASSERT_NE(o->model, nullptr);
  EXPECT_EQ(o->model->modelObj, set[1].modelObj) << "the model of two hits left";
  lead(31);
  hit(o, -20.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, -2.0f) << "2 in motion 31";
  // No frame runs between this hit and the one in motion 31, and each costs one: 2, 1, 0.
  lead(39);
  hit(o, -20.0f);
  EXPECT_EQ(w->hits, 0);
  EXPECT_EQ(cues(), (std::vector<std::string>{"D_wall01", "D_wall01", "D_wall01", "D_wall02"}));
  // The broken wall is hidden and no longer solid, but its object is still there to be read.
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_EQ(w->so.solid.owner, nullptr);
  const std::vector<GM_GMK_DEBRIS*> d = fragments();
  ASSERT_EQ(d.size(), 12u);
  // Life follows the vertical speed: a piece starting at 0 gets 5 / 0.1640625 + 40, cut to 70
  // frames; one falling at 5 or faster gets 40, and fast rising ones stop at 140.
  for (GM_GMK_DEBRIS* p : d) EXPECT_EQ(p->life, std::min(int32_t(std::max(5.0f - p->obj.speed.y, 0.0f) / 0.1640625f + 40.0f), 140));
  rest();
}

TEST_F(GmkDamageWallTest, OneHitWallAndPowerOnlyWall) {
  begin(4);
  rest();
  GM_OBJ_WORK* o = dwall(518, 1);
  ASSERT_NE(o, nullptr);
  restart();
  lead(26);
  hit(o, -30.0f);
  EXPECT_EQ(cues(), (std::vector<std::string>{"D_wall01", "D_wall02"}));
  EXPECT_EQ(fragments().size(), 30u);
  kill(gmObjHandle(o));
  // Flag 0x1 makes a wall that only a powered player can break. Its three hits do not matter then:
  // the single super hit below plays both the hit and the shatter cue.
  GM_OBJ_WORK* p = dwall(516, 3, 0x1);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(gmStageObj(p)->stageFlags & 0x2000) << "no homing target";
  restart();
  lead(27);
  hit(p, 20.0f);
  EXPECT_TRUE(cues().empty()) << "rolling does nothing to it";
  lead(0, 0, kGmPlyStSuper);
  GM_HIT_BOX a{};
  a.owner = &ply[0]->obj;
  // The body contact comes before the attack, and it is what removes the solid owner for a super
  // player.
  gmGmkDamageWallBodyTouch(&gmStageObj(p)->box[0], &a);
  EXPECT_EQ(gmStageObj(p)->solid.owner, nullptr) << "a super player passes";
  hit(p, 20.0f);
  EXPECT_EQ(cues(), (std::vector<std::string>{"D_wall01", "D_wall02"}));
  EXPECT_TRUE(lines("ply ").empty()) << "no push-back for a powered player";
  rest();
}

}  // namespace
}  // namespace gmktest
