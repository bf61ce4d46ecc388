// The frame status's checks in a real stage on the synthetic stage: the
// lead held under a water line drowns after 1800 frames while the computer
// partner beside it does not; the super form drains one ring every 60
// frames and ends at 0; the target search follows test enemies ahead and
// below. Two runs give the same digest.
#include <string>
#include <vector>

#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/react/gmPlyItems.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

struct ChecksRun {
  uint64_t digest = 0;
  std::vector<uint64_t> trace;
  int leadDrownedAtAir = -1;
  bool partnerDrowned = false;
  float partnerAir = -1.0f;
  bool transformAllowed = false;
  std::vector<int16_t> ringsEverySixty;
  bool superAfter = true;
  int32_t formAfter = -1;
  bool targetNear = false, targetFar = false, targetNoneBehind = false;
};

bool logHas(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log) {
    if (l == line) return true;
  }
  return false;
}

class PlyStageChecksTest : public PlyStageTest {
 protected:
  void TearDown() override {
    gmWaterLevel = 0xFFFF;
    PlyStageTest::TearDown();
  }

  // A test enemy whose third box is 16 x 16 around (x, y).
  static GM_OBJ_WORK* enemy(float x, float y) {
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 2, sizeof(GM_STAGE_OBJ_WORK));
    if (!o) return nullptr;
    o->kind = kGmObjKindEnemy;
    o->flags |= kGmObjNoCull;
    o->moveFlags |= kGmMoveNoMap;
    o->pos = GM_VEC3{x, y, 0.0f};
    gmHitBoxInit(&gmStageObj(o)->box[2], -8, -8, 8, 8);
    return o;
  }

  // A frame with pad 0 at rest (a missing pad would pause).
  static void step(ChecksRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1) {
    padFrame(PlPadState{});
    r.digest = plytest::plyFrameDigest(r.digest, p0, p1);
    r.trace.push_back(r.digest);
  }

  ChecksRun run() {
    ChecksRun r;
    stageStart(700.0f, 540.0f);
    // Bounds 512 .. 1024 both ways; the fall-out line 1008 lies under the floor.
    collfix::Course c(24, 24);
    c.floorAt(0, 576).flatTo(1536);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = gmPlyOfSlot(0);
    GM_PLY_WORK* p1 = gmPlyOfSlot(1);
    EXPECT_NE(p0, nullptr);
    EXPECT_NE(p1, nullptr);
    if (!p0 || !p1) return r;
    EXPECT_EQ(p1->mode & kGmPlyMdComputer, kGmPlyMdComputer);
    for (int f = 0; f < 30; ++f) step(r, p0, p1);  // down onto the floor
    EXPECT_TRUE(gmPlyOnGround(p0));

    // Under a water line well above both heads.
    gmWaterLevel = 400;
    for (int f = 0; f < 1900 && r.leadDrownedAtAir < 0; ++f) {
      const int air = int(p0->airTimer);  // the death zeroes it
      plCallLogBegin();
      step(r, p0, p1);
      const std::vector<std::string> log = plCallLogEnd();
      if (logHas(log, "gmPlyKill 0")) r.leadDrownedAtAir = air + 1;
      r.partnerDrowned = r.partnerDrowned || logHas(log, "gmPlyKill 1");
    }
    r.partnerAir = p1->airTimer;
    gmWaterLevel = 0xFFFF;
    step(r, p0, p1);
    // The drowned lead is out of play: back on the floor for the rest.
    EXPECT_EQ(p0->state, 23);
    revive(p0, p1->obj.pos.x + 24.0f, 540.0f);
    for (int f = 0; f < 30; ++f) step(r, p0, p1);
    EXPECT_TRUE(gmPlyOnGround(p0));

    // 50 rings, the super form, then the drain.
    gmRingCount = 50;
    gmGameFlags |= kGmPlyGameSuperAllowed;
    r.transformAllowed = gmPlyCanTransform(p0) == 1;
    gmPlyTransformSuper(p0);
    p0->superDrainTimer = kGmPlySuperDrainFrames;  // as the transformation's end leaves it
    for (int f = 1; f <= 50 * 60 + 5; ++f) {
      step(r, p0, p1);
      if (f % 60 == 0 && f <= 180) r.ringsEverySixty.push_back(gmRingCount);
    }
    r.superAfter = (p0->status & kGmPlyStSuper) != 0;
    r.formAfter = p0->form;
    gmGameFlags &= ~kGmPlyGameSuperAllowed;

    // Enemies ahead and below: the nearer one in the window is the target.
    p0->obj.dispFlags &= ~kGmDispMirrorX;
    const float x = p0->obj.pos.x, y = p0->obj.pos.y;
    GM_OBJ_WORK* near = enemy(x + 60.0f, y + 20.0f);
    GM_OBJ_WORK* far = enemy(x + 150.0f, y + 10.0f);
    GM_OBJ_WORK* behind = enemy(x - 30.0f, y + 10.0f);
    step(r, p0, p1);
    r.targetNear = near && gmObjGet(p0->target) == near;
    if (near) near->flags |= kGmObjKill;
    step(r, p0, p1);
    r.targetFar = far && gmObjGet(p0->target) == far;
    if (far) far->flags |= kGmObjKill;
    step(r, p0, p1);
    r.targetNoneBehind = !gmObjGet(p0->target);
    if (behind) behind->flags |= kGmObjKill;
    step(r, p0, p1);

    stageEnd();
    return r;
  }
};

TEST_F(PlyStageChecksTest, DrowningSuperDrainAndTargetTheSameWayTwice) {
  const ChecksRun a = run();
  EXPECT_EQ(a.leadDrownedAtAir, 1801);
  EXPECT_FALSE(a.partnerDrowned);
  EXPECT_EQ(a.partnerAir, 0.0f);
  EXPECT_TRUE(a.transformAllowed);
  EXPECT_EQ(a.ringsEverySixty, (std::vector<int16_t>{49, 48, 47}));
  EXPECT_FALSE(a.superAfter);
  EXPECT_EQ(a.formAfter, 0);
  EXPECT_TRUE(a.targetNear);
  EXPECT_TRUE(a.targetFar);
  EXPECT_TRUE(a.targetNoneBehind);
  const ChecksRun b = run();
  EXPECT_EQ(a.digest, b.digest);
  for (size_t i = 0; i < a.trace.size() && i < b.trace.size(); ++i) {
    if (a.trace[i] != b.trace[i]) {
      ADD_FAILURE() << "the runs split at frame " << i;
      break;
    }
  }
  // The golden digest: a change of a check's float step or order changes it.
  EXPECT_EQ(a.digest, 0xddef1b9a793845ebull);
}

}  // namespace
}  // namespace gmtest
