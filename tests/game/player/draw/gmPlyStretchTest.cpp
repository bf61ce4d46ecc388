// The stretch of the player's eight models along the trail vector.
#include "game/player/draw/gmPlyStretch.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/objects/gmModel.h"
#include "game/player/base/gmPlyWork.h"

namespace {

TEST(PlyStretch, EveryModelTakesTheDirectionAndTheLengthOnlyWithAVector) {
  auto p = std::make_unique<GM_PLY_WORK>();
  struct Case {
    float vec[3];
    float length;
    int made;
    float dir[3];
    float stored;
  };
  const Case cases[] = {
      {{3.0f, -4.0f, 0.0f}, 12.0f, 1, {0.6f, -0.8f, 0.0f}, 12.0f},
      {{0.0f, 0.0f, -2.0f}, 5.0f, 1, {0.0f, 0.0f, -1.0f}, 5.0f},
      // No vector: no direction, and the length passed is not kept.
      {{0.0f, 0.0f, 0.0f}, 7.0f, 0, {0.0f, 0.0f, 0.0f}, 0.0f},
      {{1.0f, 0.0f, 0.0f}, 0.0f, 1, {1.0f, 0.0f, 0.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    for (GM_MODEL& m : p->models) m.stretchLength = -1.0f;  // stale from an earlier frame
    EXPECT_EQ(gmPlyMotionStretch(p.get(), c.vec, c.length), c.made);
    for (const GM_MODEL& m : p->models) {
      EXPECT_FLOAT_EQ(m.stretchDir[0], c.dir[0]);
      EXPECT_FLOAT_EQ(m.stretchDir[1], c.dir[1]);
      EXPECT_FLOAT_EQ(m.stretchDir[2], c.dir[2]);
      EXPECT_EQ(m.stretchLength, c.stored);
    }
  }
}

}  // namespace
