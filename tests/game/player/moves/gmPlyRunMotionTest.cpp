/*
 * Checks that the run motion is first picked from ground speed and boost timer, then moves between
 * neighbouring motions on later updates.
 */
#include "game/objects/gmDraw.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/moves/gmPlyRunMotion.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

using PlyRunMotionTest = PlyTest;

TEST_F(PlyRunMotionTest, RunMotions) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  struct Case {
    float factor;
    float boost;
    int motion;
  };
  // At factor 0.42, a ground speed of 3.78, the boost timer alone decides between 21 and 22.
  const Case cases[] = {{0.1f, 0, 19}, {0.2f, 0, 20}, {0.35f, 0, 21}, {0.42f, 0, 21},
                        {0.42f, 5, 22}, {0.45f, 5, 21}, {0.6f, 5, 21}};
  for (const Case& c : cases) {
    p->obj.groundSpeed = 9.0f * c.factor;
    p->runBoostTimer = c.boost;
    p->obj.angle[2] = 0;
    gmPlySetRunMotion(p);
    EXPECT_EQ(p->motion, c.motion) << c.factor;
  }
  // From 21 at half the top speed the run reaches 22 once the clip has ended.
  p->obj.groundSpeed = 4.5f;
  // The last table case left motion 21 set, which the next two updates start from.
  p->runBoostTimer = 5.0f;
  gmPlyUpdateRunMotion(p);
  EXPECT_EQ(p->motion, 21);
  p->obj.dispFlags |= kGmDispEnded;
  gmPlyUpdateRunMotion(p);
  EXPECT_EQ(p->motion, 22);
  p->obj.groundSpeed = 1.0f;
  p->obj.dispFlags |= kGmDispEnded;
  p->runBoostTimer = 0.0f;
  p->obj.angle[2] = 0x100;
  gmPlyUpdateRunMotion(p);
  EXPECT_EQ(p->motion, 21);
  // A nonzero frame would expose a clip restart on the change from 21 to 20.
  p->models[0].motionFrame[0] = 3.0f;
  gmPlyUpdateRunMotion(p);
  EXPECT_EQ(p->motion, 20);
  EXPECT_EQ(p->models[0].motionFrame[0], 3.0f);  // frame kept
}

}  // namespace
