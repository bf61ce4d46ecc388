// The ambient sound source: the volume curve, the three distance modes, the
// shared slots' reference counts and the lazy sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "game/gimmicks/scenery/gmGmkAmbient.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Tries the volume curve and the distance rule on plain values first, then spawns real sources and
// watches the slots they share. In the world tests the lead is moved with put, the world is
// stepped so the sources measure again, and the result is read from the slot's reference count and
// cue. Slots outlive a single source, so the tests end by killing what they spawned and check that
// the counts return to zero where sharing matters.
constexpr float kSourceX = 1000.0f;

// Full volume holds up to half the range, then falls in a straight line: at 75 of 100 it is (100 -
// 75) / 50 = 0.5. The range's end counts as inside although the volume there is already 0, so the
// flag can't be derived from the volume.
TEST(GmkAmbientRulesTest, VolumeFallsFromHalfTheRange) {
  const struct {
    float d;
    float v;
    bool in;
  } cases[] = {{0, 1, true}, {50, 1, true}, {75, 0.5f, true}, {100, 0, true}, {101, 0, false}};
  for (const auto& c : cases) {
    // Starts false so that a true can come only from the call.
    bool in = false;
    EXPECT_FLOAT_EQ(gmGmkAmbientVolume(c.d, 100.0f, &in), c.v) << c.d;
    EXPECT_EQ(in, c.in) << c.d;
  }
}

// The band is centred on the source, reaching half the width to both sides: 100 with width 40
// gives 80 to 120. Over it the distance is vertical, ends included, so (80, 150) gives 50. Past an
// end it is measured from that end: (124, 203, 12) is 4, 3 and 12 away from (120, 200, 0), which
// makes 13.
TEST(GmkAmbientRulesTest, DistanceModes) {
  GM_GMK_AMBIENT w{};
  w.so.obj.pos = GM_VEC3{100, 200, 0};
  w.width = 40.0f;
  const struct {
    int32_t mode;
    GM_VEC3 lead;
    float d;
  } cases[] = {
      {kGmGmkAmbientHorizontal, {130, 900, 0}, 30},
      {kGmGmkAmbientVertical, {900, 170, 0}, 30},
      {kGmGmkAmbientBand, {115, 260, 0}, 60},   // over the band: vertical
      {kGmGmkAmbientBand, {80, 150, 0}, 50},    // at its left end
      {kGmGmkAmbientBand, {150, 200, 0}, 30},   // beyond its right end
      {kGmGmkAmbientBand, {124, 203, 12}, 13},  // from the end point in three axes
  };
  for (const auto& c : cases) {
    w.mode = c.mode;
    EXPECT_FLOAT_EQ(gmGmkAmbientDistance(&w, c.lead), c.d) << c.mode << " " << c.lead.x;
  }
}

class GmkAmbientTest : public GmkWorld {
 protected:
  // The range byte counts in tens, so 10 gives a range of 100.
  GM_OBJ_WORK* source(uint16_t flags, uint8_t range, uint8_t slot, uint8_t cue, float x = kSourceX) {
    if (!started) begin(4);
    GmkRec r;
    r.type = uint16_t(kGmGmkAmbientType);
    r.x = x;
    r.flags = flags;
    r.p[0] = range;
    r.p[1] = slot;
    r.p[2] = cue;
    return spawn(r);
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
};

TEST_F(GmkAmbientTest, SharedSlotRunsFromFirstHolderToLast) {
  begin(4);
  put(0, kSourceX);
  // Compared against a baseline, because the world may hold cue players of its own.
  const int base = cuePlayersInUse();
  restart();
  GM_OBJ_WORK* a = source(0x1, 10, 2, 2);
  GM_OBJ_WORK* b = source(0x1, 10, 2, 2, kSourceX + 50.0f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  steps(2);
  EXPECT_EQ(count(cues(), "Env05"), 1);
  EXPECT_EQ(gmGmkAmbientSlotRefs(2), 2);
  EXPECT_EQ(cuePlayersInUse(), base + 1);
  // The source made first goes first: the cue must survive on the second one's reference.
  kill(gmObjHandle(a));
  EXPECT_NE(gmGmkAmbientSlotCue(2), nullptr);
  kill(gmObjHandle(b));
  EXPECT_EQ(gmGmkAmbientSlotCue(2), nullptr);
  EXPECT_EQ(gmGmkAmbientSlotRefs(2), 0);
  EXPECT_EQ(cuePlayersInUse(), base);
}

TEST_F(GmkAmbientTest, VolumeFollowsTheLeadAndFarSourcesBecomeCullable) {
  begin(4);
  GM_OBJ_WORK* o = source(0x1, 10, 0, 0);  // range 100, horizontal
  ASSERT_NE(o, nullptr);
  const struct {
    float dx;
    float volume;
    bool noCull;
  } cases[] = {{0, 1, true}, {75, 0.5f, true}, {150, 0, false}, {20, 1, true}};
  // One source goes through the rows in order, so the last row shows that it regains both its
  // volume and its no-cull flag after being out of range.
  for (const auto& c : cases) {
    put(0, kSourceX + c.dx);
    steps(1);
    ASSERT_NE(gmGmkAmbientSlotCue(0), nullptr);
    EXPECT_FLOAT_EQ(gmGmkAmbientSlotCue(0)->fade.baseVolume, c.volume) << c.dx;
    EXPECT_EQ((o->flags & kGmObjNoCull) != 0, c.noCull) << c.dx;
  }
  // A range byte of 0 is a range of 1.
  GM_OBJ_WORK* tiny = source(0x1, 0, 1, 1);
  ASSERT_NE(tiny, nullptr);
  EXPECT_FLOAT_EQ(gmGmkWork<GM_GMK_AMBIENT>(tiny)->range, 1.0f);
  kill(gmObjHandle(tiny));
  kill(gmObjHandle(o));
}

TEST_F(GmkAmbientTest, LazySourceHoldsItsSlotOnlyInRange) {
  begin(4);
  put(0, kSourceX + 400.0f);
  GM_OBJ_WORK* o = source(0x1 | 0x4, 10, 3, 3);
  ASSERT_NE(o, nullptr);
  steps(2);
  EXPECT_EQ(gmGmkAmbientSlotRefs(3), 0);
  put(0, kSourceX + 30.0f);
  steps(2);
  EXPECT_EQ(gmGmkAmbientSlotRefs(3), 1);
  EXPECT_EQ(count(cues(), "Sand02"), 1);
  put(0, kSourceX + 400.0f);
  steps(2);
  EXPECT_EQ(gmGmkAmbientSlotCue(3), nullptr);
  EXPECT_TRUE(o->flags & kGmObjNoCull) << "a lazy source is not culled for leaving its range";
  kill(gmObjHandle(o));
  // The slot was given back when the lead left, so the destroy must not count it down a second
  // time.
  EXPECT_EQ(gmGmkAmbientSlotRefs(3), 0);
}

TEST_F(GmkAmbientTest, OutOfTableSlotsAndCuesPlayNothing) {
  begin(4);
  put(0, kSourceX);
  // A slot outside the table refuses the whole object, unlike a bad cue below.
  EXPECT_EQ(source(0x1, 10, 8, 0), nullptr);
  // A cue index above 3 makes a silent source, which never takes another
  // source's reference away.
  GM_OBJ_WORK* holder = source(0x1, 10, 4, 1);
  GM_OBJ_WORK* silent = source(0x1, 10, 4, 7);
  ASSERT_NE(silent, nullptr);
  steps(2);
  EXPECT_EQ(gmGmkAmbientSlotRefs(4), 1);
  kill(gmObjHandle(silent));
  EXPECT_EQ(gmGmkAmbientSlotRefs(4), 1);
  EXPECT_NE(gmGmkAmbientSlotCue(4), nullptr);
  kill(gmObjHandle(holder));
  EXPECT_EQ(gmGmkAmbientSlotRefs(4), 0);
}

}  // namespace
}  // namespace gmktest
