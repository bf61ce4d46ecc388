// The game-side event service: objects placed by type id in both forms, a
// placement that makes nothing, the destroy steps, an object the game ends
// first, and the object fields scripts set.
#include <gtest/gtest.h>

#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageObj.h"
#include "script/game/gmScriptServiceEvent.h"
#include "tests/script/erGameServiceFixture.h"

namespace {

using namespace svctest;
using gm::script::CServiceEvent;
// Two gimmick types made up for these tests stand in the object type table, and the service's
// commands place, change and destroy objects through them. createProp notes what reached it in
// gPlaced, so a test can compare the words a script passed with what the create function received.
// As with other services, word 0 is 0 before a create and the handle after it, RETRY asks for
// another call, and 0 means the handle is not known. The type table is global, so it is reset
// before and after each test.
constexpr uint32_t kEvt = gm::script::kGameServiceEventNumber;
constexpr uint16_t kProp = 100;     // a gimmick whose create makes a placed object
constexpr uint16_t kNothing = 101;  // one whose create makes nothing

// Copies of the record's fields, so the tests can look at them without holding on to the record
// itself.
struct Placed {
  float x, y;
  int32_t extra;
  uint16_t flags;
  uint8_t param[4];
};
std::vector<Placed> gPlaced;

// Notes the call before making the object, so gPlaced counts the calls even if no object comes of
// one.
GM_OBJ_WORK* createProp(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  gPlaced.push_back({x, y, extra, rec->flags, {rec->param[0], rec->param[1], rec->param[2], rec->param[3]}});
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, 0, 0x1500);
  return so ? &so->obj : nullptr;
}

GM_OBJ_WORK* createNothing(GM_EVT_REC*, float, float, int32_t) { return nullptr; }

class EventServiceTest : public GameServiceTest {
 protected:
  void SetUp() override {
    GameServiceTest::SetUp();
    gPlaced.clear();
    gmObjTypeReset();
    const GM_OBJ_TYPE_REG rows[] = {{kProp, createProp, 0}, {kNothing, createNothing, 0}};
    gmObjTypeRegister(kGmObjFamilyGimmick, rows, 2);
    ASSERT_TRUE(events.Register(player.get()));
  }
  void TearDown() override {
    events.Release();
    // The release is finished by the frames that follow it, and the types stay registered until it
    // is done.
    for (int i = 0; i < 20 && !events.IsReleased(); ++i) Frame();
    EXPECT_TRUE(events.IsReleased());
    gmObjTypeReset();
    GameServiceTest::TearDown();
  }
  std::vector<uint32_t> Ask(uint32_t command, std::vector<uint32_t> w) {
    CallGame(kEvt, command, w);
    return w;
  }

  CServiceEvent events;
};

TEST_F(EventServiceTest, BothFormsPlaceAtTheOriginAndReportReady) {
  // After the handle and the type come the flags, four parameters and the extra value: 0x800, then
  // 1 to 4, then 5. The short form has the extra value right after the type, and its flags and
  // parameters arrive as 0.
  std::vector<uint32_t> full{0, kProp, 0x800, 1, 2, 3, 4, 5};
  EXPECT_EQ(CallGame(kEvt, 0, full), ER_VM_RETRY);
  EXPECT_EQ(CallGame(kEvt, 0, full), ER_VM_CONTINUE);
  std::vector<uint32_t> bare{0, kProp, 77};
  EXPECT_EQ(CallGame(kEvt, 0x15, bare), ER_VM_RETRY);
  // Three calls but two placements: the second call with the full form found its object ready and
  // placed nothing more.
  ASSERT_EQ(gPlaced.size(), 2u);
  EXPECT_EQ(gPlaced[0].x, 0.0f);
  EXPECT_EQ(gPlaced[0].y, 0.0f);
  EXPECT_EQ(gPlaced[0].flags, 0x800);
  EXPECT_EQ(gPlaced[0].param[3], 4);
  EXPECT_EQ(gPlaced[0].extra, 5);
  EXPECT_EQ(gPlaced[1].flags, 0);
  EXPECT_EQ(gPlaced[1].param[0], 0);
  EXPECT_EQ(gPlaced[1].extra, 77);
  GM_OBJ_WORK* o = events.FindObject(full[0]);
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->flags & kGmObjNoCull, 0u);
}

TEST_F(EventServiceTest, APlacementThatMakesNothingKeepsTheScriptWaiting) {
  std::vector<uint32_t> w{0, kNothing};
  EXPECT_EQ(CallGame(kEvt, 0, w), ER_VM_RETRY);
  Frame();
  Frame();
  // A create function that returns null is not reported as a failure, so the script would wait for
  // as long as it keeps asking.
  EXPECT_EQ(CallGame(kEvt, 0, w), ER_VM_RETRY);
  // The script may give up: its destroy ends the entry at once.
  std::vector<uint32_t> d{w[0]};
  EXPECT_EQ(CallGame(kEvt, 1, d), ER_VM_CONTINUE);
  EXPECT_EQ(events.EntryCount(), 0u);
}

TEST_F(EventServiceTest, DestroyReleasesThenErasesThenKnowsNothing) {
  std::vector<uint32_t> w{0, kProp};
  CallGame(kEvt, 0, w);
  std::vector<uint32_t> d{w[0]};
  EXPECT_EQ(CallGame(kEvt, 1, d), ER_VM_RETRY);
  // Frame() also steps the service, which is why the entry has gone by the next call. The second
  // half of the test runs the task manager alone to keep that step away.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(gmObjList(), nullptr);
  // The running step already erased the released entry.
  EXPECT_EQ(CallGame(kEvt, 1, d), 0);
  // When the call comes before the service's step: 5, then 1 (erased), then 0.
  std::vector<uint32_t> w2{0, kProp};
  CallGame(kEvt, 0, w2);
  d[0] = w2[0];
  EXPECT_EQ(CallGame(kEvt, 1, d), ER_VM_RETRY);
  for (int i = 0; i < 3; ++i) kyTaskManagerRun(kyDefaultTaskManager);
  ASSERT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(CallGame(kEvt, 1, d), ER_VM_CONTINUE);
  EXPECT_EQ(CallGame(kEvt, 1, d), 0);
}

TEST_F(EventServiceTest, AnObjectTheGameEndsLeavesAnEntryTheStepErases) {
  std::vector<uint32_t> w{0, kProp};
  CallGame(kEvt, 0, w);
  GM_OBJ_WORK* o = events.FindObject(w[0]);
  o->flags |= kGmObjKill;
  kyTaskManagerRun(kyDefaultTaskManager);  // the object goes; the service has not stepped
  ASSERT_EQ(gmObjList(), nullptr);
  ASSERT_NE(events.FindEntry(w[0]), nullptr);
  EXPECT_TRUE(events.FindEntry(w[0])->IsReleased());
  // The entry is still there, so the command answers, and it overwrites the 9s with zeros.
  EXPECT_EQ(Ask(7, {w[0], 9, 9, 9})[1], 0u);  // zeros without the object
  // The service takes its step within the player's update, and that step erases the released
  // entry.
  player->Update();
  EXPECT_EQ(events.FindEntry(w[0]), nullptr);
}

TEST_F(EventServiceTest, FieldsScriptsSet) {
  std::vector<uint32_t> w{0, kProp};
  CallGame(kEvt, 0, w);
  const uint32_t h = w[0];
  GM_OBJ_WORK* o = events.FindObject(h);
  // Angles are cut to their low 16 bits: 0x12345 is stored as 0x2345 and 0xFFFF0001 as 1. The
  // getter returns the stored value, not the word that was passed.
  std::vector<uint32_t> angles{h, 0x12345, 0xFFFF0001, 7};
  CallGame(kEvt, 0x0E, angles);
  EXPECT_EQ(o->angle[0], 0x2345);
  EXPECT_EQ(o->angle[1], 0x0001);
  EXPECT_EQ(Ask(0x0D, {h})[1], 0x2345u);
  std::vector<uint32_t> hide{h, 0};
  CallGame(kEvt, 6, hide);
  EXPECT_NE(o->dispFlags & kGmDispHidden, 0u);
  EXPECT_EQ(Ask(5, {h})[1], 0u);
  std::vector<uint32_t> pos{h, W(3), W(4), W(5)};
  CallGame(kEvt, 8, pos);
  EXPECT_EQ(o->pos.y, 4.0f);
  std::vector<uint32_t> mode{h, 1};
  CallGame(kEvt, 0x0A, mode);
  EXPECT_EQ(Ask(9, {h})[1], 1u);
  events.StartRelease();
  std::vector<uint32_t> again{h, W(9), W(9), W(9)};
  // The command lets the script go on but changes nothing once the release has begun: x stays 3,
  // not 9.
  EXPECT_EQ(CallGame(kEvt, 8, again), ER_VM_CONTINUE);
  EXPECT_EQ(o->pos.x, 3.0f);
}

}  // namespace
