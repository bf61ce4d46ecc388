// The game-side effect service over the synthetic stage's effect banks:
// spawns by kind with ids and zone columns checked against the banks, the
// detaching of an effect without a parent, the getters and setters, the
// release of gentle and plain effects, and the service let go by its owner.
#include <gtest/gtest.h>

#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/objects/gmStageRes.h"
#include "script/game/gmScriptServiceEffect.h"
#include "tests/script/erGameServiceFixture.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"

namespace {

using namespace svctest;
using GameEffects = gm::script::CServiceEffect;
// Drives the effect service by command number and checks the words it writes back, its entry count
// and the effect objects behind the handles. Creating an effect needs 0 in word 0 and leaves the
// handle there, which the later commands then take as their first word. ER_VM_RETRY means the
// script has to call again with the same words, ER_VM_CONTINUE that it may go on, and 0 that the
// command was refused. The banks are loaded before the service is registered, and are given back
// after it has been released and the objects are gone.
constexpr uint32_t kEff = gm::script::kGameServiceEffectNumber;

// Parents as they were at the moment of the spawn. A detached effect no longer shows its first
// parent, so this list is the one place a test can see it.
std::vector<GM_OBJ_WORK*> gSpawnParents;

class GameEffectTest : public GameServiceTest {
 protected:
  void SetUp() override {
    GameServiceTest::SetUp();
    gmStageNo = 0;
    gmResStage = 0;
    place(4, stageEffectBank(165, 17, 30));  // effects that play: a gentle stop lets them fade
    gmEffCommonLoadStart();
    ASSERT_TRUE(until([] { return gmEffCommonLoadStep() == 1; }));
    place(5, stageEffectBank(gmEffZoneRows[0]));
    gmEffStageSetup(0);
    // The boss poll is not asked until the zone step answers 1, since the && stops at the first
    // failing half.
    ASSERT_TRUE(until([] { return gmEffZoneLoadStep() == 1 && gmEffBossLoadPoll() == 1; }));
    gSpawnParents.clear();
    gmEffSpawnNoteSet([](char, int32_t, GM_OBJ_WORK* parent, const GM_VEC3*) { gSpawnParents.push_back(parent); });
    ASSERT_TRUE(effects.Register(player.get()));
  }
  // The effect archive and its texture archive, opened.
  void FileEffectFiles(uint32_t* fx, uint32_t* tex) {
    // This script does nothing but end. It is there to carry the two path strings, whose values
    // OpenFile takes.
    ayk::Asm a;
    const uint32_t fxPath = a.str("SCENE/FX.KYB"), texPath = a.str("SCENE/FXTEX.KYB");
    a.L("main").END();
    write("SCENE/FX.KYB",
          kybWrite({.members = {{.name = "FX.KYE", .data = kyeWrite({kyeEmitter(0, {.rate = 1})
                                                                          .child(kyeBillboardGroup(3.0f))})}}}));
    // The texture list refers to its picture by name, so A.DDS has to be a member of the same
    // archive under exactly that name.
    write("SCENE/FXTEX.KYB",
          kybWrite({.members = {{.name = "FX.TXB", .data = txbWrite({.textures = {{.name = "A.DDS"}}})},
                                {.name = "A.DDS", .data = ddsWrite({})}}}));
    // The service is registered with the fixture's first player. It has to be let go there, over
    // several frames, before that player is replaced by one that runs the new script, and then
    // registered again.
    effects.Release();
    for (int i = 0; i < 10 && !effects.IsReleased(); ++i) Frame();
    ReleaseAll();
    player.reset();
    ASSERT_NO_FATAL_FAILURE(Play(a));
    ASSERT_TRUE(effects.Register(player.get()));
    *fx = OpenFile(fxPath);
    *tex = OpenFile(texPath);
  }
  void TearDown() override {
    gmEffSpawnNoteSet(nullptr);
    effects.Release();
    for (int i = 0; i < 20 && !effects.IsReleased(); ++i) Frame();
    EXPECT_TRUE(effects.IsReleased());
    // An effect that stops gently outlives its service entry, so objects can remain after the
    // service is released. They are killed before the banks are given back.
    killObjects();
    until([] { return gmEffCommonReleaseStep() == 1 && gmEffZoneReleaseStep() == 1 && gmEffBossReleasePoll() == 1; });
    gmStageNo = 0;
    GameServiceTest::TearDown();
  }
  // Command 1 takes the handle slot, the kind and the id. A refused spawn leaves the slot at 0, so
  // the return value also tells whether an effect was made.
  uint32_t Spawn(uint32_t kind, uint32_t id, ER_VM_RESULT expect = ER_VM_CONTINUE) {
    std::vector<uint32_t> w{0, kind, id};
    EXPECT_EQ(CallGame(kEff, 1, w), expect) << kind << " " << id;
    return w[0];
  }
  // Works on its own copy of the words and hands it back, answers included. The command's result
  // is dropped, so a test that cares about it uses CallGame instead.
  std::vector<uint32_t> Ask(uint32_t command, std::vector<uint32_t> w) {
    CallGame(kEff, command, w);
    return w;
  }
  // For handles with a live entry: the result of FindEntry is used without a check.
  GM_OBJ_WORK* Obj(uint32_t h) { return effects.FindEntry(h)->actor.Object(); }

  GameEffects effects;
};

TEST_F(GameEffectTest, IdsKindsAndStagesOutsideTheirTablesSpawnNothing) {
  struct Case {
    uint32_t kind, id;
    int16_t stage;
    bool made;
  } cases[] = {
      {0, 29, 0, true},   {0, 165, 0, false}, {0, 0xFFFFFFFF, 0, false}, {1, 0, 0, true},
      {1, 0, 40, false},  {1, 0, -1, false},  {1, 5000, 0, false},       {2, 0, 0, true},
      {2, 296, 0, false},
      {4, 0, 0, false},   {9, 0, 0, false},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    // Effects made by earlier rows stay alive, so the count is compared with its value just before
    // the spawn and not with a fixed number.
    const size_t before = effects.EntryCount();
    const uint32_t h = Spawn(c.kind, c.id, c.made ? ER_VM_CONTINUE : 0);
    EXPECT_EQ(h != 0, c.made) << c.kind << " " << c.id << " stage " << c.stage;
    EXPECT_EQ(effects.EntryCount(), before + (c.made ? 1 : 0));
  }
  gmStageNo = 0;
  // A handle that is not 0 is refused too.
  std::vector<uint32_t> w{5, 0, 29};
  EXPECT_EQ(CallGame(kEff, 1, w), 0);
}

TEST_F(GameEffectTest, AnEffectWithoutParentStartsOnThePlayerThenIsDetached) {
  // The service has to find this object by its kind, as the script passes no parent.
  GM_STAGE_OBJ_WORK* ply = gmStageObjCreate(nullptr, 10, 20, 0, 0x1000);
  ply->obj.kind = kGmObjKindPlayer;
  const uint32_t h = Spawn(0, 0);  // row 0 follows its parent
  ASSERT_EQ(gSpawnParents.size(), 1u);
  EXPECT_EQ(gSpawnParents[0], &ply->obj);
  GM_OBJ_WORK* o = Obj(h);
  // All ties are cut by the time the spawn returns: the effect neither follows the player nor
  // copies its display state, and it stays when the player is killed.
  EXPECT_EQ(o->flags & (kGmObjFollowParent | kGmObjCopyParentDisp), 0u);
  EXPECT_NE(o->flags & kGmObjKeepOnParentKill, 0u);
  EXPECT_FALSE(o->parent);
  EXPECT_NE(o->flags & kGmObjNoCull, 0u);
}

TEST_F(GameEffectTest, GettersAndSettersReachTheObject) {
  const uint32_t h = Spawn(0, 29);
  GM_OBJ_WORK* o = Obj(h);
  o->accel = GM_VEC3{1, 2, 3};
  // Both commands give the same answer. Word 0 is the handle, so x, y and z are words 1 to 3 and
  // the 2.0 below is accel.y.
  EXPECT_EQ(Ask(22, {h}), Ask(23, {h}));
  EXPECT_EQ(F(Ask(23, {h})[2]), 2.0f);
  auto* eff = reinterpret_cast<GM_EFF_WORK*>(o);
  // The rotation follows the handle as x, y, z, w, so the 1 in word 2 becomes quat.y. The identity
  // 0, 0, 0, 1 further down switches the quaternion off instead of being kept as one.
  std::vector<uint32_t> turn{h, 0, W(1), 0, 0};
  CallGame(kEff, 17, turn);
  EXPECT_NE(eff->inst.flags & kGmEffQuat, 0u);
  EXPECT_EQ(eff->inst.quat.y, 1.0f);
  std::vector<uint32_t> identity{h, 0, 0, 0, W(1)};
  CallGame(kEff, 17, identity);
  EXPECT_EQ(eff->inst.flags & kGmEffQuat, 0u);
  // All three bits start set, so the setter has to clear as well as set: mode 1 leaves 0x80 alone,
  // mode 0 turns that into 0x300.
  o->envFlags |= 0x380;
  std::vector<uint32_t> mode{h, 1};
  CallGame(kEff, 13, mode);
  EXPECT_EQ(o->envFlags & 0x380u, 0x80u);
  EXPECT_EQ(Ask(12, {h})[1], 1u);
  mode[1] = 0;
  CallGame(kEff, 13, mode);
  EXPECT_EQ(o->envFlags & 0x380u, 0x300u);
  std::vector<uint32_t> hide{h, 0};
  CallGame(kEff, 7, hide);
  EXPECT_NE(o->dispFlags & kGmDispHidden, 0u);
  EXPECT_EQ(Ask(6, {h})[1], 0u);
  // Command 27 takes no handle. Its first word is the visibility itself, and the effect hidden
  // just before is shown again.
  std::vector<uint32_t> all{1};
  CallGame(kEff, 27, all);
  EXPECT_EQ(o->dispFlags & kGmDispHidden, 0u);
}

TEST_F(GameEffectTest, AGentleEffectFinishesAnotherGoesAtOnce) {
  const uint32_t gentle = Spawn(0, 29), plain = Spawn(0, 29);
  EXPECT_EQ(Ask(25, {gentle})[1], 0u);  // started effects stop gently
  // Command 26 with 1 turns the effect into one that goes at once, and command 25 reads that
  // setting back.
  std::vector<uint32_t> kill{plain, 1};
  CallGame(kEff, 26, kill);
  EXPECT_EQ(Ask(25, {plain})[1], 1u);
  GM_OBJ_WORK* g = Obj(gentle);
  GM_OBJ_WORK* p = Obj(plain);
  // Handles are taken while both objects exist. After the frames below the raw pointer p may no
  // longer be used, while gmObjGet answers null for an object that is gone.
  const GM_OBJ_HANDLE gh = gmObjHandle(g), ph = gmObjHandle(p);
  for (uint32_t h : {gentle, plain}) {
    std::vector<uint32_t> d{h};
    EXPECT_EQ(CallGame(kEff, 2, d), ER_VM_RETRY);
  }
  EXPECT_EQ(g->flags & (kGmObjKill | kGmObjKillNext), 0u);
  EXPECT_NE(p->flags & kGmObjKillNext, 0u);
  Frame();
  Frame();
  EXPECT_EQ(gmObjGet(ph), nullptr);
  EXPECT_NE(gmObjGet(gh), nullptr);  // still finishing
  // Both entries are gone although the gentle object still plays, so an entry does not wait for
  // its effect to fade.
  EXPECT_EQ(effects.EntryCount(), 0u);
}

TEST_F(GameEffectTest, AnEffectTheGameEndsReadsAsZeros) {
  const uint32_t h = Spawn(0, 29);
  std::vector<uint32_t> pos{h, W(4), W(5), W(6)};
  CallGame(kEff, 11, pos);
  EXPECT_EQ(F(Ask(10, {h})[2]), 5.0f);
  Obj(h)->flags |= kGmObjKill;
  for (int i = 0; i < 3; ++i) kyTaskManagerRun(kyDefaultTaskManager);
  // The 9s show that the zeros are really written. For command 16 the fourth rotation word is 0
  // too, so a lost object reads as four zeros and not as the identity.
  EXPECT_EQ(Ask(10, {h, 9, 9, 9})[1], 0u);
  EXPECT_EQ(Ask(16, {h, 9, 9, 9, 9})[4], 0u);
}

TEST_F(GameEffectTest, ReleaseAllKeepsTheThreadUntilEveryEntryIsGone) {
  Spawn(0, 29);
  Spawn(1, 0);
  std::vector<uint32_t> none;
  EXPECT_EQ(CallGame(kEff, 28, none), ER_VM_RETRY);
  // No Frame() separates the two calls: the first starts the release and holds the script, the
  // second finds nothing left.
  EXPECT_EQ(CallGame(kEff, 28, none), ER_VM_CONTINUE);
  EXPECT_EQ(effects.EntryCount(), 0u);
}

TEST_F(GameEffectTest, AfterStartReleaseEveryCommandAnswersOne) {
  const uint32_t h = Spawn(0, 29);
  effects.StartRelease();
  std::vector<uint32_t> w{0, 0, 29};
  EXPECT_EQ(CallGame(kEff, 1, w), ER_VM_CONTINUE);
  EXPECT_EQ(w[0], 0u);
  std::vector<uint32_t> pos{h, 9, 9, 9};
  EXPECT_EQ(CallGame(kEff, 10, pos), ER_VM_CONTINUE);
  // The position words keep their 9s. Once the release has begun the command does no work, unlike
  // the zeros written for an object that is gone.
  EXPECT_EQ(pos[1], 9u);
  // Registering again takes commands again.
  ASSERT_TRUE(effects.Register(player.get()));
  EXPECT_NE(Spawn(0, 29), 0u);
}

TEST_F(GameEffectTest, AnEffectOfTheScriptsArchivesWaitsForItsTextures) {
  uint32_t fx = 0, tex = 0;
  ASSERT_NO_FATAL_FAILURE(FileEffectFiles(&fx, &tex));
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  std::vector<uint32_t> w{0, fx, tex, 3, 4};
  EXPECT_EQ(CallGame(kEff, 0, w), ER_VM_RETRY);
  // The first call stored the handle in word 0, so passing the same list again continues that load
  // instead of beginning another.
  EXPECT_EQ(CallGame(kEff, 0, w), ER_VM_RETRY);  // the textures are loading
  ER_VM_RESULT r = 0;
  EXPECT_GE(CallUntilDone(kEff, 0, w, &r, 12, 0xEF), 1);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  auto* e = reinterpret_cast<GM_EFF_WORK*>(Obj(w[0]));
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->inst.effect, nullptr);
  EXPECT_NE(e->inst.texList, nullptr);
  EXPECT_EQ(e->inst.flags & 0x3u, 0x3u);  // blend mode 2
  // The texture archive holds a single picture, hence one more live texture than before.
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore + 1);
  // Destroyed as a plain effect: the object goes and gives the textures back.
  std::vector<uint32_t> kill{w[0], 1};
  CallGame(kEff, 26, kill);
  std::vector<uint32_t> d{w[0]};
  EXPECT_EQ(CallGame(kEff, 2, d), ER_VM_RETRY);
  EXPECT_GE(FramesUntil([] { return gmObjList() == nullptr; }, 8), 1);
  // Even with the object list empty, the textures are given two more frames before the count is
  // compared.
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore);
  EXPECT_EQ(effects.EntryCount(), 0u);
  // An effect file that is no effect archive ends the wait.
  std::vector<uint32_t> bad{0, tex, 0};
  EXPECT_EQ(CallGame(kEff, 0, bad), ER_VM_RETRY);
  EXPECT_EQ(CallGame(kEff, 0, bad), 0);
}

TEST_F(GameEffectTest, ReleasedWhileItsTexturesLoadTheyAreGivenBack) {
  uint32_t fx = 0, tex = 0;
  ASSERT_NO_FATAL_FAILURE(FileEffectFiles(&fx, &tex));
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  std::vector<uint32_t> w{0, fx, tex};
  EXPECT_EQ(CallGame(kEff, 0, w), ER_VM_RETRY);
  std::vector<uint32_t> d{w[0]};
  // The entry is released from outside while its load is pending. Command 2 then has to hold the
  // script until the load has been undone, leaving no texture and no object.
  effects.FindEntry(w[0])->Release();
  ER_VM_RESULT r = 0;
  EXPECT_GE(CallUntilDone(kEff, 2, d, &r, 12, 0xEF), 1);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore);
  EXPECT_EQ(gmObjList(), nullptr);
}

}  // namespace
