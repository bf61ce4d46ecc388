// The stage sound object: one object and one cue for all its records, the
// table index checked, the stage start's clearing and the fade steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/scenery/gmGmkStageSound.h"
#include "game/manager/flow/gmGameFlow.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkStageSoundTest : public GmkWorld {
 protected:
  GM_OBJ_WORK* record(float x, uint8_t index = 0) {
    GmkRec r;
    r.type = uint16_t(kGmGmkStageSoundType);
    r.x = x;
    r.p[0] = index;
    return spawn(r);
  }
  static int sand() {
    const auto c = cues();
    return int(std::count(c.begin(), c.end(), std::string("Sand02")));
  }
};

TEST_F(GmkStageSoundTest, ManyRecordsOneObjectOneCue) {
  begin(4);
  EXPECT_EQ(gmStageSoundSlots[0].count, 0);
  GM_OBJ_WORK* o = record(900.0f);
  ASSERT_NE(o, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  EXPECT_EQ(record(1400.0f), nullptr);
  EXPECT_EQ(record(2000.0f), nullptr);
  steps(3);
  EXPECT_EQ(sand(), 1);
  EXPECT_EQ(gmStageSoundSlots[0].count, 3);
  // A record coming back into range neither stops nor restarts the cue.
  EXPECT_EQ(respawn(), nullptr);
  steps(3);
  EXPECT_EQ(sand(), 1);
  EXPECT_EQ(gmObjGet(h), o);
  EXPECT_NE(o->cue, nullptr);
  EXPECT_TRUE(o->flags & kGmObjNoCull);
  // Only the table's one sound.
  EXPECT_EQ(record(900.0f, 1), nullptr);
  EXPECT_EQ(record(900.0f, 0xFF), nullptr);
  EXPECT_EQ(gmStageSoundSlots[0].count, 4);
  // A new stage starts without it.
  end();
  begin(5);
  EXPECT_EQ(gmStageSoundSlots[0].count, 0);
  EXPECT_EQ(gmObjGet(gmStageSoundSlots[0].obj), nullptr);
}

TEST_F(GmkStageSoundTest, FadeOutEndsItAndANewRecordFadesItBackIn) {
  begin(4);
  GM_OBJ_WORK* o = record(900.0f);
  ASSERT_NE(o, nullptr);
  o->word[2].f = 4.0f;
  o->main2 = gmGmkStageSoundFadeOut;
  steps(2);
  EXPECT_FLOAT_EQ(o->cue->fade.volume, 0.5f);
  EXPECT_EQ(record(1400.0f), nullptr);
  EXPECT_EQ(o->main2, gmGmkStageSoundFadeIn);
  steps(4);
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_FLOAT_EQ(o->cue->fade.volume, 1.0f);
  // Faded out to the end: stopped, ended and forgotten.
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  o->word[2].f = 2.0f;
  o->main2 = gmGmkStageSoundFadeOut;
  steps(4);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(gmStageSoundSlots[0].count, 0);
  EXPECT_NE(record(900.0f), nullptr) << "the next record starts it again";
}

}  // namespace
}  // namespace gmktest
