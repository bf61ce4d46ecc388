// The class-based parts on their own: the id map, the part list's free-id
// searches, events, the flash and the colour record, the easings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/common/parts/gmBossClassPart.h"
#include "game/bosses/common/parts/gmBossIdMap.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/objects/gmObjWork.h"

namespace bosstest {
namespace {

// Runs the class-based parts' pieces with no stage loaded. LogPart stands in for a boss part: its
// hooks are empty and its event handler logs what DeliverEvents hands it, posting a further event
// when it sees 7. The tests drive the containers to their limits, then step the flash and colour
// record by hand and check the numbers left in the part and in a local model. The part list comes
// from Get() and not from a local, so its test takes its parts out again.
class LogPart : public gm::boss::CPart {
 public:
  // PostEvent refuses while eventsOn is false, so the constructor turns it on.
  explicit LogPart(int32_t partId = -1) : CPart(partId) { eventsOn = true; }
  void Init() override {}
  void Update() override {}
  void Release() override {}
  void OnEvent(int32_t e) override {
    seen.push_back(e);
    if (e == 7) PostEvent(8);  // posted during delivery
  }
  std::vector<int32_t> seen;
};

TEST(BossIdMap, InsertsInFrontRefusesWhenFullAndErasesBySwap) {
  gm::boss::CIdMap map;
  for (int32_t id = 1; id <= 3; ++id) map.Insert(id, id * 10);
  EXPECT_EQ(map.first()->id, 3) << "the newest pair is first";
  EXPECT_EQ(map.Insert(2, 99)->value, 20) << "a present id keeps its pair";
  EXPECT_EQ(map.Erase(1), 1);
  EXPECT_EQ(map.Erase(1), 0);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.Lookup(2)->value, 20);
  EXPECT_EQ(map.Lookup(3)->value, 30);
  map.Clear();
  for (int32_t id = 0; id < 64; ++id) ASSERT_NE(map.Insert(id, id), map.end());
  EXPECT_EQ(map.Insert(64, 1), map.end()) << "the 65th pair";
  EXPECT_EQ(map.Lookup(64), map.end());
  // EraseAt of a later pair swaps it with the first.
  auto* p = map.Lookup(10);
  // The newest pair, id 63, is first here. Erasing id 10 moves that pair into p's place, so p
  // stays readable but now names id 63.
  const int32_t firstId = map.first()->id;
  map.EraseAt(p);
  EXPECT_EQ(p->id, firstId);
  EXPECT_EQ(map.Count(), 63);
}

TEST(BossPartList, FreeIdsPerPoolAndRegistration) {
  gm::boss::CPartList* list = gm::boss::CPartList::Get();
  std::vector<LogPart*> parts;
  // Parts are kept even when Register refuses them, so the index used below counts the refused 3
  // and -1 too, and the last loop deletes them all.
  auto add = [&](int32_t id) {
    parts.push_back(new LogPart(id));
    return list->Register(parts.back());
  };
  EXPECT_EQ(list->FreeIdA(), 3);
  EXPECT_FALSE(list->HasIdA());
  add(3);
  add(5);
  EXPECT_EQ(list->FreeIdA(), 4);
  EXPECT_TRUE(list->HasIdA());
  EXPECT_FALSE(add(3)) << "an id present";
  EXPECT_FALSE(add(-1)) << "id -1 is never registered";
  // With 19 to 23 taken FreeIdB has no id left and gives -1, while FreeIdC still starts at 24.
  for (int32_t id = 19; id <= 23; ++id) add(id);
  EXPECT_EQ(list->FreeIdB(), -1);
  EXPECT_EQ(list->FreeIdC(), 24);
  for (int32_t id = 56; id <= 63; ++id) add(id);
  EXPECT_EQ(list->FreeIdD(), -1);
  EXPECT_EQ(list->Find(56), parts[size_t(4 + 5)]);
  // The ids leave the list before the deletes, so it never points at a freed part.
  for (LogPart* p : parts) list->Unregister(p->id);
  EXPECT_EQ(list->Find(56), nullptr);
  EXPECT_EQ(list->Unregister(56), 0);
  for (LogPart* p : parts) delete p;
}

TEST(BossClassPart, EventsQueueOnceAndDeliverInOnePass) {
  LogPart p;
  EXPECT_TRUE(p.PostEvent(1));
  EXPECT_TRUE(p.PostEvent(1)) << "a duplicate is accepted";
  EXPECT_TRUE(p.PostEvent(7));
  p.DeliverEvents();
  EXPECT_EQ(p.seen, (std::vector<int32_t>{1, 7, 8})) << "8 was posted during the delivery";
  EXPECT_EQ(p.eventCount, 0u);
  for (int32_t i = 0; i < 16; ++i) ASSERT_TRUE(p.PostEvent(100 + i));
  EXPECT_FALSE(p.PostEvent(200)) << "the 17th";
  // Emptying the queue leaves eventsOn as the only reason for the refusal.
  p.eventsOn = false;
  p.eventCount = 0;
  EXPECT_FALSE(p.PostEvent(1));
}

TEST(BossClassPart, FlashGivesFivePulsesOfNineFramesThenStops) {
  LogPart p;
  p.StartFlash(100.0f);
  EXPECT_FLOAT_EQ(p.colour.offset, 100.0f);
  EXPECT_FLOAT_EQ(p.colour.pulse[0], 1.0f);
  std::vector<int32_t> pulsesAt;
  for (int f = 1; f <= 45; ++f) {
    p.StepFlash();
    pulsesAt.push_back(p.flash.pulses);
  }
  // Frames 1 to 8 show 5 pulses, frame 9 shows 4, and frame 45 shows 0 with the flash still
  // active. Only the 46th step switches it off and clears the colour.
  for (int f = 0; f < 45; ++f) EXPECT_EQ(pulsesAt[size_t(f)], 5 - (f + 1) / 9) << "frame " << f + 1;
  EXPECT_TRUE(p.flash.active);
  p.StepFlash();
  EXPECT_FALSE(p.flash.active);
  EXPECT_FLOAT_EQ(p.colour.strength, 0.0f);
  EXPECT_FLOAT_EQ(p.colour.offset, 0.0f);
  EXPECT_FLOAT_EQ(p.colour.pulse[0], 0.0f);
}

// The colour record into a model's flash values: off without a pulse and
// keep base, the base values kept, the base band pulled toward the object,
// and the pulse's own band.
TEST(BossClassPart, ApplyColourBranches) {
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  obj.model = &model;
  obj.pos.z = -500.0f;  // 500 from a camera at z 0
  LogPart p;
  p.object = &obj;
  p.colour.on = true;
  p.colour.base[0] = 0.2f;
  p.colour.baseNear = 100.0f;
  p.colour.baseFar = 900.0f;
  model.flashOn = 1;
  p.ApplyColour();
  EXPECT_EQ(model.flashOn, 0) << "no pulse, keep base off";
  p.colour.keepBase = true;
  p.ApplyColour();
  EXPECT_EQ(model.flashOn, 1);
  EXPECT_FLOAT_EQ(model.flashFar, 900.0f) << "keep base shows the base values";
  p.colour.strength = 0.5f;
  p.colour.pulse[0] = 1.0f;
  p.ApplyColour();
  // Halfway from base 0.2 to pulse 1.0 is 0.6; the far value goes halfway from 900 to 500, giving
  // 700.
  EXPECT_FLOAT_EQ(model.flashColor[0], 0.6f);
  EXPECT_FLOAT_EQ(model.flashNear, 100.0f);
  EXPECT_FLOAT_EQ(model.flashFar, 900.0f + 0.5f * (500.0f - 900.0f));
  // A base far of 400 is already nearer than the object at 500, so it stays; the same pull would
  // have pushed it out to 450.
  p.colour.baseFar = 400.0f;
  p.ApplyColour();
  EXPECT_FLOAT_EQ(model.flashFar, 400.0f) << "the object beyond the base band";
  p.colour.keepBase = false;
  p.colour.farLimit = 10000.0f;
  p.ApplyColour();
  EXPECT_FLOAT_EQ(model.flashColor[0], 1.0f) << "the pulse alone";
  // 500 / 0.5 gives 1000, under the limit of 10000 set above; the tiny addend is lost in float
  // rounding.
  EXPECT_FLOAT_EQ(model.flashFar, 500.0f / 0.5f + 1.17549435e-38f);
  p.object = nullptr;
}

TEST(BossEase, ApproachAndPowerCurves) {
  EXPECT_FLOAT_EQ(gmBossApproachRepeat(0, 0.0f, 10.0f, 0.5f), 5.0f);
  // A count of 2 makes three half steps: 4, 6, 7. The power curve also adds one, as 8 * 0.5^3 is
  // 1.
  EXPECT_FLOAT_EQ(gmBossApproachRepeat(2, 0.0f, 8.0f, 0.5f), 7.0f);
  EXPECT_FLOAT_EQ(gmBossPowerEaseIn(2, 0.0f, 8.0f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(gmBossPowerEaseIn(2, 2.0f, 2.0f, 0.3f), 2.0f);
}

}  // namespace
}  // namespace bosstest
