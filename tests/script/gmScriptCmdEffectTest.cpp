// Game-main commands 0x070-0x080 on the started stage: the burner codes and
// the rival's extra effects, the burner slot's follow and parked steps, the
// trail spark, the attached effects and their end rules, and the settings of
// the player's model slots. Spawns are read from the spawn log; callbacks
// run on the effects the commands make, or on effect objects made here and
// put where the command would put them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/bosses/rival/gmRivalCore.h"
#include "framework/kyDraw.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "graphics/qxMath.h"
#include "platform/plCallLog.h"
#include "script/game/gmScriptCmdEffect.h"
#include "tests/script/gmScriptCmdWorld.h"

namespace scripttest {
namespace {

using namespace gm::script;

class ScriptCmdEffectTest : public ScriptCmdWorld {
 protected:
  void SetUp() override {
    ScriptCmdWorld::SetUp();
    ASSERT_NO_FATAL_FAILURE(beginScript());
    ASSERT_TRUE(ply[0] && ply[1]);
    rival = ply[1];
    savedKind = rival->kind;
    rival->kind = 2;
    savedStage = gmStageNo;
  }
  void TearDown() override {
    rival->kind = savedKind;
    gmStageNo = savedStage;
    gmRivalAttached = GM_OBJ_HANDLE{};
    gmWaterLevel = kGmWaterNone;
    ScriptCmdWorld::TearDown();
  }
  // An effect object on the player, as a spawn would make it.
  GM_OBJ_WORK* effectOn(GM_PLY_WORK* p, GM_OBJ_FUNC main2 = nullptr) {
    GM_EFF_WORK* e = gmEffCreate(kGmEffSpawnSize, &p->obj);
    EXPECT_NE(e, nullptr);
    if (!e) return nullptr;
    e->obj.main2 = main2;
    e->obj.flags &= ~kGmObjFollowParent;
    return &e->obj;
  }
  // The spawn lines of the commands run by `run`.
  std::vector<std::string> spawns(const std::function<void()>& run) {
    plCallLogBegin();
    run();
    std::vector<std::string> out;
    for (const std::string& line : plCallLogEnd())
      if (line.rfind("eff ", 0) == 0) out.push_back(line);
    return out;
  }
  ER_VM_RESULT On(GM_PLY_WORK* p, uint32_t n, Words w) {
    w.insert(w.begin(), {uint32_t(p->slot), 0});
    last = w;
    return Cmd(n, last);
  }
  GM_PLY_WORK* rival = nullptr;
  uint8_t savedKind = 0;
  int16_t savedStage = 0;
  Words last;
};

TEST_F(ScriptCmdEffectTest, BurnerCodesAndTheRivalsExtraEffect) {
  using Lines = std::vector<std::string>;
  // Codes 1 and 2 attach the rival's burner (common rows 105 and 106); the
  // lead gets none; codes past 6 do nothing.
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {1, 0}); }), Lines{"eff c 105"});
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {2, 0}); }), Lines{"eff c 106"});
  EXPECT_EQ(spawns([&] { On(ply[0], 0x070, {1, 0}); }), Lines{});
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {7, 0}); }), Lines{});
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {uint32_t(-1), 0}); }), Lines{});

  // Codes 3 and 4: extended effects 265 and 266 for the rival only.
  EXPECT_EQ(spawns([&] { On(ply[0], 0x070, {3, 9}); }), Lines{});
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {3, 9}); }), Lines{"eff x 265"});

  // The same id live in the burner slot keeps the first; another id is
  // told to go next frame and the new one spawns.
  GM_OBJ_WORK* held = effectOn(rival, gmScriptEffFollow);
  held->word[0].i = 265;
  rival->effSlot[kGmPlyEffBurner] = held->handle;
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {3, 9}); }), Lines{});
  EXPECT_FALSE(held->flags & (kGmObjKill | kGmObjKillNext));
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {4, 9}); }), Lines{"eff x 266"});
  EXPECT_TRUE(held->flags & kGmObjKillNext);

  // Code 0 forgets the burner slot's effect and leaves it running.
  GM_OBJ_WORK* kept = effectOn(rival, gmScriptEffFollow);
  rival->effSlot[kGmPlyEffBurner] = kept->handle;
  On(rival, 0x070, {0, 0});
  EXPECT_EQ(gmObjGet(rival->effSlot[kGmPlyEffBurner]), nullptr);
  EXPECT_FALSE(kept->flags & (kGmObjKill | kGmObjKillNext));
  EXPECT_EQ(kept->main2, gmScriptEffFollow);

  // Codes 5 and 6 hand the burner slot's effect to the follow step (here the
  // burner of that mode is already on, so none is spawned).
  GM_OBJ_WORK* burner = effectOn(rival);
  burner->word[0].i = 1;
  rival->effSlot[kGmPlyEffBurner] = burner->handle;
  EXPECT_EQ(spawns([&] { On(rival, 0x070, {6, 30}); }), Lines{});
  EXPECT_EQ(burner->main2, gmScriptEffFollow);
}

TEST_F(ScriptCmdEffectTest, FollowCountsDownThenParksAndEndsWithItsMotion) {
  GM_PLY_WORK* p = rival;
  p->obj.model = p->group[0];
  // The attach matrix: a quarter turn about z, scaled 6.4 on every axis,
  // at (10, 20, 30).
  QX_MATRIX m;
  qxMatrixRotationZ(&m, 0x4000);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.m[4 * c + r] *= 6.4f;
  m.m[12] = 10.0f;
  m.m[13] = 20.0f;
  m.m[14] = 30.0f;
  p->nodeMatrix = m;

  GM_OBJ_WORK* e = effectOn(p, gmScriptEffFollow);
  e->word[1].i = 2;
  p->effSlot[kGmPlyEffBurner] = e->handle;
  std::vector<std::string> log;
  for (int f = 0; f < 4; ++f) {
    frame();
    log.push_back(std::to_string(e->word[1].i) + (e->main2 == gmScriptEffFollow ? " follow" : " parked"));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"1 follow", "0 parked", "0 parked", "0 parked"}));

  // Placed on the matrix: y into game y, each basis length over 3.2, the
  // rotation without its scale turned a quarter about -y.
  EXPECT_FLOAT_EQ(e->pos.x, 10.0f);
  EXPECT_FLOAT_EQ(e->pos.y, -20.0f);
  EXPECT_FLOAT_EQ(e->pos.z, 30.0f);
  EXPECT_NEAR(e->scale.x, 2.0f, 1e-5f);
  EXPECT_NEAR(e->scale.z, 2.0f, 1e-5f);
  const GM_EFF_INST& inst = reinterpret_cast<GM_EFF_WORK*>(e)->inst;
  EXPECT_TRUE(inst.flags & kGmEffQuat);
  QX_QUATERNION turnZ, turnDown, want;
  qxQuatFromAxisAngle(&turnZ, 0.0f, 0.0f, 1.0f, 0x4000);
  qxQuatFromAxisAngle(&turnDown, 0.0f, -1.0f, 0.0f, 0x4000);
  qxQuatMultiply(&want, &turnZ, &turnDown);
  // Parked, the effect takes a further quarter turn about x.
  QX_QUATERNION turnX, parkedWant;
  qxQuatFromAxisAngle(&turnX, 1.0f, 0.0f, 0.0f, 0x4000);
  qxQuatMultiply(&parkedWant, &want, &turnX);
  const float dot = inst.quat.x * parkedWant.x + inst.quat.y * parkedWant.y + inst.quat.z * parkedWant.z +
                    inst.quat.w * parkedWant.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);

  // A parked effect ends once its motion has.
  const GM_OBJ_HANDLE parked = e->handle;
  e->dispFlags |= kGmDispEnded;
  frame();
  EXPECT_TRUE(gmObjGet(parked) == nullptr || (e->flags & kGmObjKill));

  // Another model slot, or the slot naming another effect, parks at once.
  GM_OBJ_WORK* a = effectOn(p, gmScriptEffFollow);
  a->word[1].i = 50;
  p->effSlot[kGmPlyEffBurner] = a->handle;
  p->obj.model = p->group[1];
  frame();
  EXPECT_EQ(a->main2, gmScriptEffParked);
  p->obj.model = p->group[0];
  GM_OBJ_WORK* b = effectOn(p, gmScriptEffFollow);
  b->word[1].i = 50;
  frame();
  EXPECT_EQ(b->main2, gmScriptEffParked);
}

TEST_F(ScriptCmdEffectTest, TheTrailSparkAndItsStop) {
  using Lines = std::vector<std::string>;
  // Zone kind 1 (this stage) spawns zone effect 68, elsewhere effect 15;
  // riding or under water none.
  EXPECT_EQ(spawns([&] { On(ply[0], 0x073, {2}); }), Lines{"eff z 68"});
  gmStageNo = 0;
  EXPECT_EQ(spawns([&] { On(ply[0], 0x073, {2}); }), Lines{"eff c 15"});
  for (uint32_t blocked : {kGmPlyStRidingA, kGmPlyStUnderWater}) {
    ply[0]->status |= blocked;
    EXPECT_EQ(spawns([&] { On(ply[0], 0x073, {2}); }), Lines{}) << std::hex << blocked;
    ply[0]->status &= ~blocked;
  }

  // Sparks the stage's loaded banks made go first.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->main2 == gmScriptSparkMain) {
      o->main2 = nullptr;
      o->flags |= kGmObjKill;
    }
  // The spark's step takes its parent's angle and ends with its motion.
  GM_OBJ_WORK* spark = effectOn(ply[0], gmScriptSparkMain);
  ply[0]->obj.angle[2] = 0x1234;
  ply[0]->obj.moveAngle = 0x2345;
  gmScriptSparkMain(spark);
  EXPECT_EQ(spark->angle[2], 0x1234);
  EXPECT_EQ(spark->moveAngle, 0x2345);
  // Action 0 stops the player's spark: it fades out following its parent.
  GM_OBJ_WORK* other = effectOn(ply[1], gmScriptSparkMain);
  On(ply[0], 0x073, {0});
  EXPECT_EQ(spark->main2, gmEffFollowParent);
  EXPECT_EQ(other->main2, gmScriptSparkMain);
  const GM_OBJ_HANDLE otherHandle = other->handle;
  other->dispFlags |= kGmDispEnded;
  frame();
  EXPECT_TRUE(gmObjGet(otherHandle) == nullptr || (other->flags & kGmObjKill));

  // Action 1 is the fifth effect entry (the rival's effect 5).
  gmStageNo = 0;
  EXPECT_EQ(spawns([&] { On(rival, 0x073, {1}); }), Lines{"eff x 172"});
}

TEST_F(ScriptCmdEffectTest, BrakeDustAndTakeoffNeedAPlayer) {
  for (uint32_t n : {0x072u, 0x076u}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(spawns([&] { On(ply[0], n, {}); }).empty());
    Words w{2, 0};
    EXPECT_TRUE(spawns([&] { Cmd(n, w); }).empty());
  }
}

TEST_F(ScriptCmdEffectTest, AttachedEffectsAndTheirEndRules) {
  using Lines = std::vector<std::string>;
  gmStageNo = 0;
  // Actions 1-3 start attached effects one to three, 0x075 the fourth.
  EXPECT_EQ(spawns([&] { On(rival, 0x074, {1}); }), Lines{"eff x 168"});
  EXPECT_EQ(spawns([&] { On(rival, 0x074, {3}); }), Lines{"eff x 170"});
  EXPECT_EQ(spawns([&] { On(rival, 0x075, {}); }), Lines{"eff x 171"});
  EXPECT_EQ(spawns([&] { On(rival, 0x074, {4}); }), Lines{});
  // An effect in the attached slot gets the step; action 0 empties the slot.
  GM_OBJ_WORK* e = effectOn(rival);
  gmRivalAttached = e->handle;
  On(rival, 0x074, {0});
  EXPECT_EQ(gmObjGet(gmRivalAttached), nullptr);

  // The end rules on the effects the command starts, with the ids play
  // spawns: zone 2 (zone kind 1) starts 107-113, the other zones 167-172.
  struct Case {
    const char* name;
    int16_t stage;  // zone kinds: 0 stage 0, 1 stage 4, 8 stage 30
    int32_t action;
    const char* spawn;
    bool underWater, deep;
    bool ends;
  };
  const Case cases[] = {
      {"109 in zone 1", 4, 2, "eff x 109", false, false, true},
      {"108 in zone 1", 4, 1, "eff x 108", false, false, false},
      {"168 in zone 0", 0, 1, "eff x 168", false, false, true},
      {"170 in zone 0", 0, 3, "eff x 170", false, false, false},
      {"170 in zone 8", 30, 3, "eff x 170", false, false, true},
      {"169 deep in zone 8", 30, 2, "eff x 169", true, true, true},
      {"169 deep in zone 0", 0, 2, "eff x 169", true, true, true},
      {"169 near the top", 0, 2, "eff x 169", true, false, false},
      {"169 in the air", 0, 2, "eff x 169", false, false, false},
      {"168 deep under water", 0, 1, "eff x 168", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmStageNo = c.stage;
    EXPECT_EQ(spawns([&] { On(rival, 0x074, {uint32_t(c.action)}); }), Lines{c.spawn});
    GM_OBJ_WORK* a = gmObjGet(gmRivalAttached);
    ASSERT_NE(a, nullptr) << "the extended effect is made";
    EXPECT_EQ(a->main2, gmScriptAttachedMain);
    gmScriptSetBits(rival->status, kGmPlyStUnderWater, c.underWater);
    gmWaterLevel = uint16_t(c.deep ? int32_t(rival->obj.pos.y) - 100 : int32_t(rival->obj.pos.y) + 100);
    const std::vector<std::string> lines = spawns([&] { frame(); });
    EXPECT_EQ(a->main2 == gmEffFollowParent, c.ends);
    // Ending runs the first attached entry again, which takes the slot.
    EXPECT_EQ(!lines.empty(), c.ends);
    if (c.ends) { EXPECT_NE(gmObjGet(gmRivalAttached), a); }
    rival->status &= ~kGmPlyStUnderWater;
    a->flags |= kGmObjKill;
    if (GM_OBJ_WORK* next = gmObjGet(gmRivalAttached)) next->flags |= kGmObjKill;
    gmRivalAttached = GM_OBJ_HANDLE{};
    frame();
  }
  // No longer the attached effect: it lets go.
  GM_OBJ_WORK* b = effectOn(rival, gmScriptAttachedMain);
  gmRivalAttached = GM_OBJ_HANDLE{};
  frame();
  EXPECT_EQ(b->main2, gmEffFollowParent);
}

// With its shadow switched on the player casts a shadow: its model is drawn
// once more in the stage's shadow pass, at the key between the pass's begin
// and end.
TEST_F(ScriptCmdEffectTest, TheShadowSwitchMakesThePlayerCastInTheShadowPass) {
  GM_SHADOW_TARGET* t = gmShadowTarget();
  ASSERT_NE(t, nullptr);
  // The player's look: a built sample model in place of its bank's.
  GM_MODEL* set = modelSet(1300, 1);
  ASSERT_NE(set, nullptr);
  GM_PLY_WORK* p = ply[0];
  gmModelCopy(&set[0], &p->models[0]);
  p->obj.model = &p->models[0];
  for (int i = 0; i < 60 && !gmShadowTargetCasting(t); ++i) frame();
  ASSERT_TRUE(gmShadowTargetCasting(t)) << "the stage's shadow pass runs";
  const uint32_t key = gmShadowCasterKey(t);
  auto cast = [&] {
    frame();
    frame();
    renderSync();
    return kyDrawHasKey(key) == 1;
  };
  EXPECT_FALSE(cast()) << "off when the player is made";
  On(p, 0x07E, {1});
  EXPECT_TRUE(cast()) << "drawn between the pass's begin and end";
  p->obj.dispFlags |= kGmDispHidden;
  EXPECT_FALSE(cast()) << "a hidden player casts nothing";
  p->obj.dispFlags &= ~kGmDispHidden;
  On(p, 0x07E, {0});
  EXPECT_FALSE(cast());
  p->obj.model = nullptr;
  p->models[0] = GM_MODEL{};
}

TEST_F(ScriptCmdEffectTest, ModelSlotSettingsShadowAndOutline) {
  GM_PLY_WORK* p = ply[0];
  // The float goes to every model slot; the query reads the first.
  On(p, 0x078, {W(0.5f)});
  for (GM_MODEL* m : p->group)
    if (m) { EXPECT_FLOAT_EQ(m->blendStep, 0.5f); }
  On(p, 0x077, {0});
  EXPECT_FLOAT_EQ(F(last[2]), 0.5f);

  // Override sets: modes 1-3 keep the values and switch the draw flags on,
  // others keep the mode with zeros and switch them off.
  struct Case {
    uint32_t set, get, drawBit;
    int32_t mode;
    bool on;
  };
  const Case cases[] = {{0x07A, 0x079, 0x100000, 2, true}, {0x07A, 0x079, 0x100000, 4, false},
                        {0x07C, 0x07B, 0x200000, 3, true}, {0x07C, 0x07B, 0x200000, 0, false}};
  GM_MODEL* first = p->group[0];
  ASSERT_NE(first, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    On(p, c.set, {uint32_t(c.mode), W(0.25f), W(0.5f), W(0.75f)});
    On(p, c.get, {0, 0, 0, 0});
    EXPECT_EQ(int32_t(last[2]), c.mode);
    EXPECT_FLOAT_EQ(F(last[4]), c.on ? 0.5f : 0.0f);
    EXPECT_EQ((first->drawFlagsA & c.drawBit) != 0, c.on);
    EXPECT_EQ((p->obj.dispFlags & kGmDispRenderState) != 0, c.on);
    if (p->group[1]) { EXPECT_FALSE(p->group[1]->drawFlagsA & c.drawBit); }
  }

  // Shadow: the word and its draw bit.
  On(p, 0x07E, {0});
  EXPECT_TRUE(p->shadowDraw & 0x20);
  On(p, 0x07D, {7});
  EXPECT_EQ(last[2], 0u);
  On(p, 0x07E, {1});
  EXPECT_FALSE(p->shadowDraw & 0x20);
  On(p, 0x07D, {0});
  EXPECT_EQ(last[2], 1u);

  // Outline: 0x07F reports what 0x080 set.
  for (uint32_t on : {1u, 0u}) {
    On(p, 0x080, {on});
    On(p, 0x07F, {9});
    EXPECT_EQ(last[2], on);
    for (GM_MODEL* m : p->group)
      if (m) { EXPECT_EQ((m->flags & kGmModelOutline) != 0, on != 0); }
  }

  // No player (slot 2 without a held record): queries answer 0.
  Words w{2, 0, 77};
  Cmd(0x07F, w);
  EXPECT_EQ(w[2], 0u);
  w = {2, 0, W(3.0f)};
  Cmd(0x077, w);
  EXPECT_FLOAT_EQ(F(w[2]), 0.0f);
}

}  // namespace
}  // namespace scripttest
