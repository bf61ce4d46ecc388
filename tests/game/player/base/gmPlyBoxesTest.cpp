// The player's hit-box presets and the swept attack test of the co-op states.
#include "game/player/base/gmPlyBoxes.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

using PlyBoxesTest = PlyTest;

// Only the x and y ranges are compared through this type; depth is checked on its own at the end
// of each case.
struct Extent {
  int16_t x0, x1, y0, y1;
};

Extent extentOf(const GM_HIT_BOX& b) { return {b.xMin, b.xMax, b.yMin, b.yMax}; }
bool operator==(const Extent& a, const Extent& b) {
  return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1;
}

TEST_F(PlyBoxesTest, Presets) {
  using Preset = void (*)(GM_PLY_WORK*);
  // kOld is the extent every box is seeded with before the preset runs, so a case that expects
  // kOld expects that box's x and y ranges to be left alone.
  constexpr Extent kStd{-16, 16, -19, 13}, kOld{-1, 1, -1, 1}, kTouch{-8, 8, -19, 13}, kTornado{0, 80, -51, 45};
  struct Case {
    const char* name;
    Preset preset;
    int32_t state;
    uint32_t status;
    Extent attack;
    bool on;
    Extent touch;
    uint16_t strength, resistance;  // the touch box's
    bool tornadoMode;
  };
  // The "elsewhere" rows run a preset in a state it does not serve: the strike box answers to 52
  // and 97 but not 56, the tornado boxes to 154 but not 153. There the seeded extent, the 7s and
  // the cleared active flag must all survive.
  const Case cases[] = {
      {"standard", gmPlySetAttackBox, 0, 0, kStd, true, kOld, 7, 7, false},
      {"wide", gmPlySetAttackBoxWide, 0, 0, kStd, true, kOld, 7, 7, false},
      {"wide super", gmPlySetAttackBoxWide, 0, kGmPlyStSuper, {-32, 32, -51, 13}, true, kOld, 7, 7, false},
      {"strike", gmPlySetCoopStrikeBox, 52, 0, {-20, 20, -27, 13}, true, kOld, 0, 4, false},
      {"strike 97", gmPlySetCoopStrikeBox, 97, 0, {-20, 20, -27, 13}, true, kOld, 0, 4, false},
      {"strike elsewhere", gmPlySetCoopStrikeBox, 56, 0, kOld, false, kOld, 7, 7, false},
      {"co-op reset", gmPlyResetCoopBoxes, 0, 0, kStd, false, kOld, 2, 1, false},
      {"tornado", gmPlySetTornadoBoxes, 154, 0, kTornado, true, kTornado, 0, 4, true},
      {"tornado elsewhere", gmPlySetTornadoBoxes, 153, 0, kOld, false, kOld, 7, 7, false},
      {"tornado end", gmPlyEndTornadoBoxes, 154, 0, kStd, false, kTouch, 2, 1, false},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->state = c.state;
    p->status = c.status;
    // Only the end preset starts with the mode bit set, so its row proves the bit gets cleared,
    // while the tornado row proves it gets set from 0.
    p->mode = c.preset == gmPlyEndTornadoBoxes ? kGmPlyMdTornadoBoxes : 0;
    for (GM_HIT_BOX& b : p->box) {
      gmPlyBoxExtent(&b, kOld.x0, kOld.x1, kOld.y0, kOld.y1);
      // No preset in the table writes 7, so a 7 read back means the value was not touched.
      b.strength = b.resistance = 7;
      b.flags = 0;
    }
    c.preset(p);
    const GM_HIT_BOX& attack = p->box[kGmPlyBoxAttack];
    const GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
    EXPECT_TRUE(extentOf(attack) == c.attack) << c.name;
    EXPECT_EQ((attack.flags & kGmHitActive) != 0, c.on) << c.name;
    EXPECT_TRUE(extentOf(touch) == c.touch) << c.name;
    EXPECT_EQ(touch.strength, c.strength) << c.name;
    EXPECT_EQ(touch.resistance, c.resistance) << c.name;
    EXPECT_EQ((p->mode & kGmPlyMdTornadoBoxes) != 0, c.tornadoMode) << c.name;
    // This holds in the "elsewhere" rows too, where the depth can only come from the setup.
    EXPECT_EQ(attack.zMin, -500);
  }
  // The standard box forgets its earlier hits unless it keeps them.
  PlyRecord r;
  GM_HIT_BOX& attack = r.p->box[kGmPlyBoxAttack];
  attack.flags = kGmHitWasHit | kGmHitHasHit;
  gmPlySetAttackBox(r.p);
  EXPECT_EQ(attack.flags & (kGmHitWasHit | kGmHitHasHit), 0u);
  // The call above cleared both hit bits, so they are set again, this time with kGmHitOnce, which
  // makes the preset keep them.
  attack.flags = kGmHitOnce | kGmHitWasHit | kGmHitHasHit;
  gmPlySetAttackBox(r.p);
  EXPECT_EQ(attack.flags & (kGmHitWasHit | kGmHitHasHit), kGmHitWasHit | kGmHitHasHit);
}

// The sweep meets what the player passed through this frame, in eighths
// from where it is back toward where it was, and leaves the box as it found
// it, switched on.
TEST_F(PlyBoxesTest, SweepMeetsWhatThePlayerPassed) {
  struct Case {
    float otherX;
    int hit;
  };
  // The path from 100 back toward 0 is sampled every 12.5 units. At 37.5 the box spans 35.5 to
  // 39.5 and meets the target at 40, which spans 38 to 42; -30 and 140 lie beyond either end.
  for (const Case c : {Case{40.0f, 1}, Case{-30.0f, 0}, Case{100.0f, 1}, Case{140.0f, 0}}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.prevPos = GM_VEC3{0.0f, 0.0f, 0.0f};
    p->obj.pos = GM_VEC3{100.0f, 0.0f, 0.0f};
    GM_HIT_BOX& box = p->box[kGmPlyBoxAttack];
    gmPlyBoxExtent(&box, -2, 2, -3, 3);
    box.offset[0] = 0.0f;
    box.owner = &p->obj;
    // Starting with the active flag off shows that the sweep itself switches the box on, on a miss
    // as well as on a hit.
    box.flags = 0;
    GM_OBJ_WORK other{};
    other.pos = GM_VEC3{c.otherX, 0.0f, 0.0f};
    GM_HIT_BOX target{};
    gmPlyBoxExtent(&target, -2, 2, -2, 2);
    target.owner = &other;
    EXPECT_EQ(gmPlyAttackSweep(&box, &target), c.hit) << c.otherX;
    EXPECT_TRUE(extentOf(box) == (Extent{-2, 2, -3, 3}));
    EXPECT_NE(box.flags & kGmHitActive, 0u);
  }
}

}  // namespace
