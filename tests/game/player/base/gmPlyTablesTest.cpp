/*
 * Compares the player's parameter, attribute and motion tables with literal values, and checks how
 * loading turns a parameter set into live fields. Building a PlyRecord already loads the set for
 * its kind and form; a test that changes the status, the speed-up timer or the game flags has to
 * load again before the fields follow. Table lookups by kind and form are checked for sharing and
 * for null results as well.
 */
#include <bit>

#include "tests/game/player/gmPlyTestFixture.h"

namespace {

// Gives the stored pattern, so a table value is compared exactly and not through a rounded
// decimal. For example, 0x3e2a0000 is 0.166015625.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

using PlyTablesTest = PlyTest;

// One spot per value set: the run top speed and jump speed as stored.
TEST_F(PlyTablesTest, ParameterSetsByKindAndForm) {
  struct Case {
    int kind, form;
    float runTop;
    uint32_t jumpBits;
  };
  // For kind 0, forms 7 and 8 hold forms 0 and 1 scaled down: 9 / 40 = 0.225 and 15 / 40 = 0.375,
  // with half the jump speed. The kind matters too: form 8 of kind 1 has the values that kind 0
  // keeps under form 7.
  const Case cases[] = {
      {0, 0, 9.0f, 0x40b4b400},  {0, 1, 15.0f, 0x40ff7e00},   {0, 2, 9.0f, 0x40b4b400},
      {0, 4, 15.0f, 0x40ff7e00}, {0, 5, 10.0f, 0x40969600},   {0, 6, 11.0f, 0x40d4e900},
      {0, 7, 0.225f, 0x4034b400}, {0, 8, 0.375f, 0x407f7e00}, {1, 2, 9.0f, 0x40b4b400},
      {1, 8, 0.225f, 0x4034b400}, {2, 9, 9.0f, 0x40b4b400},   {2, 10, 9.0f, 0x40b4b400},
  };
  for (const Case& c : cases) {
    PlyRecord r(c.kind, c.form);
    EXPECT_EQ(r.p->runTop, c.runTop) << c.kind << "/" << c.form;
    EXPECT_EQ(bits(r.p->jumpSpeed), c.jumpBits) << c.kind << "/" << c.form;
  }
  const GM_PLY_PARAM& r0 = gmPlyParam(0, 0);
  EXPECT_EQ(bits(r0.runAccel), 0x3d110000u);
  EXPECT_EQ(bits(gmPlyParam(0, 1).runAccel), 0x3dd98000u);
  EXPECT_EQ(bits(r0.gravity), 0x3e2a0000u);
  EXPECT_EQ(bits(gmPlyParam(0, 7).runAccel), 0x3ae80000u);
  EXPECT_EQ(bits(gmPlyParam(0, 8).runAccel), 0x3bae0000u);
  EXPECT_EQ(gmPlyParam(0, 1).boardTop, 61440.0f);
  EXPECT_EQ(gmPlyParam(2, 9).airDrag, 0.5f);
  EXPECT_EQ(gmPlyParam(0, 5).dropOffTime, 120);
}

TEST_F(PlyTablesTest, LoadingFillsRecordAndObject) {
  PlyRecord r(0, 0);
  GM_PLY_WORK* p = r.p;
  EXPECT_EQ(p->airLimit, 1800.0f);
  EXPECT_EQ(p->hurtTime, 180.0f);
  EXPECT_EQ(p->dropOffTimer, 24.0f);
  EXPECT_EQ(p->obj.gravity, std::bit_cast<float>(0x3e2a0000u));
  EXPECT_EQ(p->obj.fallSpeedMax, 15.0f);
  EXPECT_EQ(p->obj.rideLimit, 1.75f);
  EXPECT_EQ(p->obj.slopeAccelWith, 0.0625f);
  EXPECT_EQ(p->obj.slopeAccelAgainst, 0.0625f);
  EXPECT_EQ(p->obj.slopeDeadZone, 0x2000);
  // The thresholds are fractions of the run top speed of 9: 0.15 of it for the first and half of
  // it for the last one checked.
  EXPECT_EQ(p->runThreshold[0], 9.0f * 0.15f);
  EXPECT_EQ(p->runThreshold[4], 4.5f);
  gmGameFlags = kGmGfSpecial;
  // The dead zone depends on the game flags at load time, so the set is loaded again once the flag
  // is up.
  gmPlyLoadParams(p);
  EXPECT_EQ(p->obj.slopeDeadZone, 1);
}

TEST_F(PlyTablesTest, WaterAndSpeedUp) {
  PlyRecord r(0, 1);
  GM_PLY_WORK* p = r.p;
  // Both conditions are set before loading, because the load reads them and works their factors
  // into the fields.
  p->status |= kGmPlyStUnderWater;
  p->speedUpTimer = 900.0f;
  gmPlyLoadParams(p);
  const float j = std::bit_cast<float>(0x40ff7e00u);
  // Three quarters of the stored jump speed, about 5.99 from 7.98, while gravity is halved.
  EXPECT_EQ(p->jumpSpeed, j * 0.5f + j * 0.25f);
  EXPECT_EQ(p->obj.gravity, std::bit_cast<float>(0x3e2a0000u) * 0.5f);
  EXPECT_EQ(p->runTop, 15.0f);  // capped, not 30
  EXPECT_EQ(p->airTop, 15.0f);
  EXPECT_EQ(p->runDecel, 1.0f);
  EXPECT_EQ(p->runThreshold[4], 7.5f);  // from the unscaled top speed
  PlyRecord s(0, 0);
  // A timer of 1 is enough to count as running; the boost does not scale with the time left.
  s.p->speedUpTimer = 1.0f;
  gmPlyLoadParams(s.p);
  EXPECT_EQ(s.p->runTop, 15.0f);  // 9 doubled is 18, capped
  EXPECT_EQ(s.p->slopeBonus, 4.0f);
  // With 0, jump speed and gravity are the plain stored values of form 0.
  gmPlySetWaterParams(s.p, 0);
  EXPECT_EQ(s.p->jumpSpeed, std::bit_cast<float>(0x40b4b400u));
  EXPECT_EQ(s.p->obj.gravity, std::bit_cast<float>(0x3e2a0000u));
}

TEST_F(PlyTablesTest, AttributeWordsAndSelection) {
  const GM_PLY_STATE_ATTR* a2 = gmPlyAttrTableAt(2);
  EXPECT_EQ(a2[0].flags, 0x80009u);
  EXPECT_EQ(a2[0].checkMask, 0x454CAu);
  EXPECT_EQ(a2[17].flags, 0x51000002u);
  EXPECT_EQ(a2[17].checkMask, 0xC4010u);
  // Tables 9 and 7 differ in this row by the single bit 0x800000, so they cannot be merged.
  EXPECT_EQ(gmPlyAttrTableAt(9)[106].flags, 0x8800008u);
  EXPECT_EQ(gmPlyAttrTableAt(7)[106].flags, 0x8000008u);
  EXPECT_EQ(gmPlyAttrTableAt(1)[154].checkMask, 0x44000u);
  EXPECT_EQ(gmPlyAttrTableAt(0)[67].flags, 0x81E000u);
  EXPECT_EQ(gmPlyAttrTableAt(4)[101].flags, 0u);
  EXPECT_EQ(gmPlyAttrTableAt(2)[73].flags, 0u);
  // Compares addresses: kind 0 in form 9 uses table 2 itself, not an equal copy, while kind 1 gets
  // table 1.
  EXPECT_EQ(gmPlyAttrTable(0, 9), a2);
  EXPECT_EQ(gmPlyAttrTable(1, 9), gmPlyAttrTableAt(1));
  // Form 10 has no table for these kinds, only for kind 2, so a caller must be ready for null.
  EXPECT_EQ(gmPlyAttrTable(0, 10), nullptr);
  EXPECT_EQ(gmPlyStateTable(1, 10), nullptr);
  EXPECT_NE(gmPlyStateTable(2, 10), nullptr);
  // Telling rows of the motion tables.
  const GM_PLY_MOTION_TBL* lead = gmPlyMotionTable(0, 0);
  EXPECT_EQ(lead->idRight[0], 12);
  EXPECT_EQ(lead->idLeft[0], 72);
  EXPECT_EQ(lead->group[28], 1);
  EXPECT_EQ(lead->group[67], 2);
  EXPECT_EQ(lead->blend[9], 0);
  EXPECT_EQ(gmPlyMotionTable(1, 0)->idLeft[22], 18);
  EXPECT_EQ(gmPlyMotionTable(2, 0)->idRight[41], 20);
}

}  // namespace
