// The player start in the gimmick test world: the restart position by
// stage, kept on a restart, and the record without flag 0x8000 consumed.
#include <gtest/gtest.h>

#include "game/gimmicks/gmGmkPlayerStart.h"
#include "game/manager/gmMain.h"
#include "game/player/gmPlyCreate.h"
#include "tests/support/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkPlayerStartTest : public GmkWorld {};

TEST_F(GmkPlayerStartTest, LiftByStage) {
  for (int32_t s : {0, 11, 13, 16, 27}) EXPECT_FLOAT_EQ(gmGmkPlayerStartLift(s), 13.0f) << s;
  for (int32_t s : {12, 14, 15, 28, 33}) EXPECT_FLOAT_EQ(gmGmkPlayerStartLift(s), 1.0f) << s;
}

TEST_F(GmkPlayerStartTest, SetsTheStartUnlessRestartingAndIsConsumed) {
  begin(4);
  const GM_VEC3 kept = gmPlyStartPosition;
  GmkRec r;
  r.type = kGmGmkPlayerStartType;
  r.x = 800.0f;
  r.y = 1000.0f;
  // Without flag 0x8000: consumed, nothing set.
  EXPECT_EQ(spawn(r), nullptr);
  EXPECT_FALSE(recordBack());
  EXPECT_FLOAT_EQ(gmPlyStartPosition.x, kept.x);
  r.flags = 0x8000;
  EXPECT_EQ(spawn(r), nullptr);
  EXPECT_FALSE(recordBack());
  EXPECT_FLOAT_EQ(gmPlyStartPosition.x, 800.0f);
  EXPECT_FLOAT_EQ(gmPlyStartPosition.y, 1000.0f - 13.0f);
  // A restart keeps the checkpoint's position.
  gmGameFlags |= kGmGfContinue;
  r.x = 900.0f;
  spawn(r);
  EXPECT_FLOAT_EQ(gmPlyStartPosition.x, 800.0f);
  gmGameFlags &= ~kGmGfContinue;
  gmPlyStartPosition = kept;
}

}  // namespace
}  // namespace gmktest
