/*
 * Drives the object system one frame at a time and checks what each pass leaves behind. Objects
 * are tasks of their own: a frame runs them in priority order, then the object task does the
 * system's share, such as hooks, camera, drawing and solid lists. Tests either read fields of an
 * object or of the shared global gmObjSys, or compare the lines that recording callbacks and
 * services wrote during a frame, whose order is part of the check. Flags set between frames take
 * effect at fixed points of the next one, so the number of frame() calls in a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmSolid.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace gmtest {
namespace {

using Lines = std::vector<std::string>;

TEST_F(ObjSysTest, CreateSetsUpTheSystemAndItsTask) {
  KY_TCB* task = uitest::findTask("object");
  ASSERT_NE(task, nullptr);
  // These values come from the fixture's gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f): the
  // priority is passed through and group 4 becomes the bit 1 << 4 in userA.
  EXPECT_EQ(task->priority, 0xEFFB);
  EXPECT_EQ(task->userA, 1u << 4);
  EXPECT_EQ(gmObjSys.timeStep, 1.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gmObjSys.viewScale[i], 1.0f);
    EXPECT_EQ(gmObjSys.axisScale[i], 1.0f);
  }
  EXPECT_EQ(gmObjSys.camIndex, -1);
  EXPECT_EQ(gmObjSys.viewW, 960);
  EXPECT_EQ(gmObjSys.screenH, 720);
  EXPECT_EQ(gmObjSys.orthoHeight, 100.0f);
  EXPECT_EQ(gmObjSys.footLift, 6);
  EXPECT_EQ(gmHitListFilled(), 0);
}

TEST_F(ObjSysTest, CreateClearsTheRecordResetsTheListsAndTakesGroupFourteenAtMost) {
  gmObjSysKillAll();
  // Kill-all only marks the system for shutdown; the object task ends during a later frame. The
  // bound of four makes a task that never ends fail the assert below instead of hanging the test.
  for (int i = 0; i < 4 && gmObjSysTask(); ++i) frame();
  ASSERT_EQ(gmObjSysTask(), nullptr);
  // A stale value, planted so that the check for 0 below shows that creation clears the record.
  gmObjSys.wind[0] = 5.0f;
  plCallLogBegin();
  gmObjSysCreate(320, 240, 20, 0x100, 0.0f, 1.0f);
  EXPECT_EQ(plCallLogEnd(), (Lines{"svc solidListsReset", "svc solidListsReset", "svc drawStateReset"}));
  EXPECT_EQ(gmObjSys.wind[0], 0.0f);
  // Group 20 was asked for; it is capped at 14 before being turned into a bit.
  EXPECT_EQ(uitest::findTask("object")->userA, 1u << 14);
}

TEST_F(ObjSysTest, ObjectCreateDefaults) {
  // The size covers the work record plus 64 bytes of the caller's own data behind it, and the
  // third argument comes back as pauseLevel 3.
  GM_OBJ_WORK* a = gmObjCreate(0x1500, 4, 3, sizeof(GM_OBJ_WORK) + 64);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->scale.x, 1.0f);
  EXPECT_EQ(a->scale.z, 1.0f);
  EXPECT_EQ(a->pauseLevel, 3);
  EXPECT_EQ(a->killTest, gmObjOutOfView);
  EXPECT_EQ(a->flags, 0u);
  EXPECT_EQ(a->task->extra, a);
  EXPECT_EQ(gmObjGet(a->handle), a);
  const uint8_t probes[16] = {2, 4, 2, 4, 2, 4, 2, 4, 1, 1, 1, 1, 1, 1, 2, 2};
  EXPECT_EQ(std::memcmp(a->mapProbe, probes, 16), 0);
  // Set between the two creations: a keeps flags 0, while b is born with kGmObjNoCull. The system
  // flag is read at creation.
  gmObjSys.sysFlags |= kGmSysNoCull;
  GM_OBJ_WORK* b = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  EXPECT_EQ(b->flags, kGmObjNoCull);
  // New objects are appended at the tail, so the list keeps creation order: a, then b.
  EXPECT_EQ(gmObjList(), a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(gmObjSys.objTail, b);
}

TEST_F(ObjSysTest, ObjectCreateGivesNullWhenThePoolIsFull) {
  int made = 0;
  while (gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK))) ++made;
  EXPECT_GT(made, 0);
  // The failed last call must leave nothing linked, so the list holds exactly the successful
  // creations.
  EXPECT_EQ(listLength(), made);
}

TEST_F(ObjSysTest, AFrameRunsTheStepsInOrder) {
  gmObjSys.sysFlags = kGmSysHitPass | kGmSysMapCollide;
  testHooksInstall();
  GM_OBJ_WORK* a = testObjCreate("A");
  a->timer = 3.0f;
  a->freezeTimer = 2.0f;
  a->shakeTimer = 4.0f;
  gmObjSys.camIndex = 2;
  gmObjSys.camMode = 1;
  // The object's own callbacks run inside its task, between the pre and post hooks. Everything
  // from hookPre on belongs to the object task, which runs later, so an object is drawn after its
  // moving and colliding are done. The 2 and 1 on the camera line are the camIndex and camMode set
  // above.
  EXPECT_EQ(logFrame(), (Lines{"A killTest", "hookObjPre A", "A main", "A main2", "A move", "A mapCollide",
                               "A collide", "hookCollide A", "A post", "hookObjPost A", "hookPre",
                               "svc cameraQueue 2 1", "A draw", "A draw2", "svc frame2DCommand",
                               "svc modelDrawTaskPush", "svc solidListSwap", "hookPost"}));
  // Each timer loses one timeStep, 1.0 here, per frame: 3 becomes 2.
  EXPECT_EQ(a->timer, 2.0f);
  EXPECT_EQ(a->freezeTimer, 1.0f);
  EXPECT_EQ(a->shakeTimer, 3.0f);
  // Without its own map collision the system's hook runs; without the two
  // system flags neither map collision nor collide runs.
  a->mapCollide = nullptr;
  Lines lines = logFrame();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "hookMapCollide A"), lines.end());
  gmObjSys.sysFlags = 0;
  lines = logFrame();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "A collide"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "hookMapCollide A"), lines.end());
}

TEST_F(ObjSysTest, DisplacementIsAddedAfterTheMoveAndTakenOffBeforeTheNextMain) {
  GM_OBJ_WORK* a = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  a->flags |= kGmObjNoCull;
  a->disp = {2.0f, 3.0f, 0.0f};
  frame();
  EXPECT_EQ(a->pos.x, 2.0f);
  // Clearing disp before the second frame shows what is taken off: the amount remembered in
  // dispLast, 2, and not the current disp. Position x goes 0, 2, then back to 0.
  a->disp = {};
  frame();
  EXPECT_EQ(a->pos.x, 0.0f);
  EXPECT_EQ(a->dispLast.x, 0.0f);
}

TEST_F(ObjSysTest, WhilePausedOnlyTheFlaggedCallbacksRunAndTheDrawOffsetIsKept) {
  gmObjSys.sysFlags = kGmSysHitPass;
  testHooksInstall();
  struct Case {
    uint32_t flags;
    Lines objectLines;
  } cases[] = {
      {kGmObjNoCull, {"hookObjPre A", "hookObjPost A"}},
      {kGmObjNoCull | kGmObjMainPaused, {"hookObjPre A", "A main", "hookObjPost A"}},
      {kGmObjNoCull | kGmObjCollidePaused, {"hookObjPre A", "A collide", "hookCollide A", "hookObjPost A"}},
      {kGmObjNoCull | kGmObjPostPaused, {"hookObjPre A", "A post", "hookObjPost A"}},
  };
  GM_OBJ_WORK* a = testObjCreate("A");
  // Without draw callbacks the object's lines are all at the front of the log, before those of the
  // object task.
  a->draw = a->draw2 = nullptr;
  // This form of push takes effect at once, so the first logged frame is already paused.
  gmObjPausePush7();
  for (const Case& c : cases) {
    a->flags = c.flags;
    a->drawOffset = {1.0f, 2.0f, 3.0f};
    a->drawOffsetPrev = {};
    a->timer = 5.0f;
    Lines lines = logFrame();
    // Cuts off the system's lines that follow the object's. An extra callback would still be
    // noticed, since it would push the closing hookObjPost line out of place.
    lines.resize(c.objectLines.size());
    EXPECT_EQ(lines, c.objectLines) << "flags " << c.flags;
    EXPECT_EQ(a->drawOffset.y, 2.0f);
    // A paused object neither hands its draw offset on to drawOffsetPrev nor counts its timers
    // down.
    EXPECT_EQ(a->drawOffsetPrev.y, 0.0f);
    EXPECT_EQ(a->timer, 5.0f);
  }
  // An object above the pause level, or exempt, runs as usual.
  a->flags = kGmObjNoCull | kGmObjNoPause;
  Lines lines = logFrame();
  EXPECT_EQ(lines[1], "A main");
  // Once the object runs again, the frame uses up the offset and leaves 0 for the next one to
  // fill.
  EXPECT_EQ(a->drawOffset.y, 0.0f);
  EXPECT_EQ(gmObjPausePop7(), 1);
}

TEST_F(ObjSysTest, KillNextRunsNothingAndTheReleaseBeginsAFrameLater) {
  testHooksInstall();
  GM_OBJ_WORK* a = testObjCreate("A");
  // The handle is copied first because the work record is gone by the time it is looked up.
  const GM_OBJ_HANDLE h = a->handle;
  a->flags |= kGmObjKillNext;
  Lines lines = logFrame();
  EXPECT_EQ(lines[0], "hookPre");  // the object ran nothing
  // The first frame only trades kGmObjKillNext for kGmObjKill; the second one sees kGmObjKill and
  // starts the release.
  EXPECT_EQ(a->flags & (kGmObjKill | kGmObjKillNext), kGmObjKill);
  lines = logFrame();
  EXPECT_EQ(lines[0], "A releaseStart");
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "A draw"), lines.end());
}

TEST_F(ObjSysTest, AKillTestThatAnswersSetsTheKillFlag) {
  GM_OBJ_WORK* a = testObjCreate("A");
  testObj(a)->killAnswer = 1;
  EXPECT_EQ(logFrame()[0], "A killTest");
  EXPECT_TRUE(a->flags & kGmObjKill);
  // The plain assignment also drops the kGmObjKill set by the last frame; with it still there, the
  // next frame would start the release instead of running main.
  a->flags = kGmObjNoCull;  // never asked
  EXPECT_EQ(logFrame()[0], "A main");
}

TEST_F(ObjSysTest, TheReleaseWaitsUntilNothingIsBusy) {
  GM_OBJ_WORK* a = testObjCreate("A");
  testObj(a)->releaseAnswer = 1;
  // Frame one starts the release and, as that answers 1, swaps the task's main for the waiting
  // one. Frames two and three find it busy, and frame four destroys the object, which stays in the
  // list until then.
  testObj(a)->busyFrames = 2;
  a->flags |= kGmObjKill;
  EXPECT_EQ(logFrame()[0], "A releaseStart");
  EXPECT_EQ(a->task->main, gmObjReleaseWait);
  EXPECT_EQ(logFrame()[0], "A releaseBusy");
  EXPECT_EQ(listLength(), 1);
  frame();
  EXPECT_EQ(listLength(), 1);
  frame();
  EXPECT_EQ(listLength(), 0);
}

TEST_F(ObjSysTest, EffectAndLayoutReleasesAreWaitedFor) {
  // Made without the test callbacks so that the log begins with the service lines. The size is
  // still that of TestObj because the services print the name stored there.
  GM_OBJ_WORK* a = gmObjCreate(0x1500, 4, 0, sizeof(TestObj));
  std::strcpy(testObj(a)->name, "A");
  GM_OBJ_WORK* effectRecord = reinterpret_cast<GM_OBJ_WORK*>(kyHeapAlloc(64, 0));
  a->effect = reinterpret_cast<GM_EFF_INST*>(effectRecord);
  a->kya = reinterpret_cast<GM_KYA_INST*>(&testServiceAnswers);  // not owned: never freed
  a->flags |= kGmObjOwnsEffect | kGmObjKill;
  // The effect's start asks for a wait, and effectDone decides when it is over. Both releases
  // start in the same frame, and neither record is destroyed until the wait ends.
  testServiceAnswers.effectWait = 1;
  testServiceAnswers.effectDone = 0;
  Lines lines = logFrame();
  EXPECT_EQ(lines[0], "svc effectReleaseStart A");
  EXPECT_EQ(lines[1], "svc kyaReleaseStart A");
  frame();
  EXPECT_EQ(listLength(), 1);
  testServiceAnswers.effectDone = 1;
  lines = logFrame();
  EXPECT_EQ(lines[0], "svc effectDestroy A");
  EXPECT_EQ(lines[1], "svc kyaDestroy A");
  EXPECT_EQ(listLength(), 0);
}

TEST_F(ObjSysTest, DestroyUnlinksFromAnyPlaceOfTheList) {
  GM_OBJ_WORK* o[4];
  for (auto& p : o) p = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  // A middle object goes first; then head and tail go in one frame, which leaves o[2] as both ends
  // of the list. With nothing to wait for, each object ends in the frame that sees its kill flag.
  o[1]->flags |= kGmObjKill;
  frame();
  EXPECT_EQ(o[0]->next, o[2]);
  EXPECT_EQ(o[2]->prev, o[0]);
  o[0]->flags |= kGmObjKill;
  o[3]->flags |= kGmObjKill;
  frame();
  EXPECT_EQ(gmObjList(), o[2]);
  EXPECT_EQ(gmObjSys.objTail, o[2]);
  EXPECT_EQ(o[2]->prev, nullptr);
  EXPECT_EQ(o[2]->next, nullptr);
}

TEST_F(ObjSysTest, ParentKillReachesTheChildAsTheFlagsSay) {
  struct Case {
    const char* what;
    uint32_t childFlags;
    bool childPaused;
    bool parentDestroyed;
    uint32_t wantKill;
    bool mainRuns;
  } cases[] = {
      {"killed parent", 0, false, false, kGmObjKill, false},
      {"paused child", 0, true, false, kGmObjKillNext, false},
      {"survivor", kGmObjKeepOnParentKill, false, false, 0, true},
      {"destroyed parent", 0, false, true, kGmObjKill, false},
      {"destroyed parent, survivor", kGmObjKeepOnParentKill, false, true, 0, true},
  };
  for (const Case& c : cases) {
    // The parent runs after the child, so its kill is seen before its release.
    GM_OBJ_WORK* parent = gmObjCreate(0x1600, 4, 9, sizeof(GM_OBJ_WORK));
    // The child's 0x1500 runs before the parent's 0x1600. The parent's pause level 9 lies above
    // the 7 pushed below, so pausing holds the child but not the parent.
    GM_OBJ_WORK* child = testObjCreate("C", 0x1500);
    // kGmObjMainPaused would let the child's main run even during the pause, so its absence from
    // the log is due to the parent's kill alone.
    child->flags |= kGmObjNoCull | c.childFlags | (c.childPaused ? kGmObjMainPaused : 0);
    const GM_OBJ_HANDLE parentHandle = parent->handle;
    parent->flags |= kGmObjNoCull | kGmObjKill;
    // Here the parent is gone before the child is linked to it, so the child finds a handle that
    // names nobody rather than a parent with the kill flag.
    if (c.parentDestroyed) frame();  // the parent's release ends it in this frame
    child->parent = parentHandle;
    if (c.childPaused) gmObjPausePush7();
    Lines lines = logFrame();
    const bool ran = std::find(lines.begin(), lines.end(), "C main") != lines.end();
    EXPECT_EQ(child->flags & (kGmObjKill | kGmObjKillNext), c.wantKill) << c.what;
    EXPECT_EQ(ran, c.mainRuns) << c.what;
    // The link is dropped in every case, even when the child survives.
    EXPECT_FALSE(child->parent) << c.what;
    if (c.childPaused) gmObjPausePop7();
    // Ends the child before the next row; a leftover object would spoil the counts and logs of the
    // rows after it, hence the assert.
    child->flags |= kGmObjKill;
    frame();
    frame();
    ASSERT_EQ(listLength(), 0) << c.what;
  }
}

TEST_F(ObjSysTest, AFollowingChildTakesItsParentsPlaceMirroredOffsetAndFreeze) {
  // The parent runs after the child, so in each frame the child copies the parent's values before
  // the parent's own frame changes them.
  GM_OBJ_WORK* parent = gmObjCreate(0x1600, 4, 0, sizeof(GM_OBJ_WORK));
  GM_OBJ_WORK* child = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  parent->flags = child->flags = kGmObjNoCull;
  child->flags |= kGmObjFollowParent;
  child->parent = parent->handle;
  child->parentOffset = {10.0f, 5.0f, 1.0f};
  parent->pos = {100.0f, 50.0f, 0.0f};
  parent->dispFlags = kGmDispMirrorX | kGmDispHidden;
  parent->drawOffsetPrev = {0.5f, 0.25f, 0.0f};
  parent->freezeTimer = 3.0f;
  frame();
  // The mirror turns the x offset round: 100 - 10 = 90. The others are added as they are: 50 + 5 =
  // 55 and 0 + 1 = 1.
  EXPECT_EQ(child->pos.x, 90.0f);
  EXPECT_EQ(child->pos.y, 55.0f);
  EXPECT_EQ(child->pos.z, 1.0f);
  EXPECT_EQ(child->dispFlags & (kGmDispMirrorX | kGmDispHidden), kGmDispMirrorX | kGmDispHidden);
  EXPECT_EQ(child->freezeTimer, 3.0f);  // parent's + 1, then counted down with it
  EXPECT_EQ(child->drawOffsetPrev.x, 0.5f);
  // Without mirror copying the child's own bits stay.
  child->flags |= kGmObjNoParentMirror | kGmObjNoParentHide;
  child->dispFlags = kGmDispMirrorY;
  frame();
  EXPECT_EQ(child->dispFlags & (kGmDispMirrorX | kGmDispMirrorY | kGmDispHidden), kGmDispMirrorY);
  // The offset follows the child's own mirror bits after any copying. With only MirrorY left, x is
  // 100 + 10 = 110 and y is 50 - 5 = 45.
  EXPECT_EQ(child->pos.x, 110.0f);
  EXPECT_EQ(child->pos.y, 45.0f);
}

TEST_F(ObjSysTest, KillAllEndsEveryObjectThenTheTaskAndCanKeepTheResourceTable) {
  for (int i = 0; i < 3; ++i) gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK))->flags |= kGmObjNoCull;
  GM_RES_SLOT* table = gmResTableCreate(10);
  ASSERT_NE(table, nullptr);
  gmObjSys.sysFlags |= kGmSysKeepResTable;
  gmObjSysKillAll();
  EXPECT_TRUE(gmObjSys.sysFlags & kGmSysShutdown);
  // Kill-all itself destroys nothing: the objects are still linked and merely flagged.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) EXPECT_TRUE(o->flags & kGmObjKill);
  frame();  // the objects end before the object task finds the list empty
  EXPECT_EQ(listLength(), 0);
  EXPECT_EQ(gmObjSysTask(), nullptr);
  EXPECT_EQ(gmObjSys.resTable, nullptr);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  // The kept table is handed back with its old size: the 2287 asked for is ignored and resCount
  // stays 10.
  EXPECT_EQ(gmResTableCreate(2287), table);
  EXPECT_EQ(gmObjSys.resCount, 10);
}

TEST_F(ObjSysTest, PauseStack) {
  GM_OBJ_WORK* a = testObjCreate("A");
  a->flags |= kGmObjNoCull;
  // The first argument is the level, the second an owner number that the matching pop must give.
  gmObjPausePush(3, 0);
  EXPECT_EQ(gmObjSys.pauseReq, 3);
  EXPECT_FALSE(gmObjIsPaused(a));  // effective at the frame's end
  frame();
  EXPECT_TRUE(gmObjSys.sysFlags & kGmSysPaused);
  // The frame's end moves the requested level from pauseReq to pauseCur, and gmObjIsPaused goes by
  // the latter.
  EXPECT_EQ(gmObjSys.pauseCur, 3);
  EXPECT_TRUE(gmObjIsPaused(a));
  // An object is held when its pauseLevel is not above the current level: 4 is above 3, so it
  // runs.
  a->pauseLevel = 4;
  EXPECT_FALSE(gmObjIsPaused(a));
  EXPECT_EQ(gmObjPausePop(2), 0);  // not the top's owner
  EXPECT_EQ(gmObjSys.pauseDepth, 1);
  EXPECT_EQ(gmObjPausePop(0), 1);
  EXPECT_EQ(gmObjSys.pauseReq, -1);
  EXPECT_TRUE(gmObjSys.sysFlags & kGmSysPaused);  // until the frame's end
  frame();
  EXPECT_FALSE(gmObjSys.sysFlags & kGmSysPaused);
  EXPECT_EQ(gmObjPausePop(5), 1);  // empty
  // Unlike a plain push, this sets the current level and the paused flag without waiting for a
  // frame's end.
  gmObjPausePush7();
  EXPECT_EQ(gmObjSys.pauseCur, 7);
  EXPECT_TRUE(gmObjSys.sysFlags & kGmSysPaused);
  // The 7 already fills one of sixteen places, so levels 1 to 15 fit and 16 finds the stack full.
  for (int i = 1; i < 17; ++i) gmObjPausePush(i, 9);
  EXPECT_EQ(gmObjSys.pauseDepth, 16);
  EXPECT_EQ(gmObjSys.pauseReq, 15);  // the 17th push was ignored
  // Fifteen pops take off levels 15 down to 1 and uncover the 7 at the bottom.
  for (int i = 1; i < 16; ++i) EXPECT_EQ(gmObjPausePop(9), 1);
  EXPECT_EQ(gmObjSys.pauseReq, 7);
  EXPECT_EQ(gmObjPausePop7(), 1);
  EXPECT_FALSE(gmObjSys.sysFlags & (kGmSysPaused | kGmSysPauseRequested));
  EXPECT_EQ(gmObjSys.pauseCur, -1);
}

TEST_F(ObjSysTest, KillRectangle) {
  gmObjSys.sysFlags |= kGmSysCulling;
  gmObjSys.viewW = 100;
  gmObjSys.viewH = 50;
  gmScrollOriginX() = 10.7f;
  gmScrollOriginY() = 20.0f;
  // Position and origin are cut to whole numbers: origin 10.7 counts as 10, so x is inside from 10
  // to 10 + 100 = 110, and 110.9 still passes while 111 does not. The margin widens the rectangle
  // (10 - 5 = 5), the "In" values move the left and top edges inwards (10 + 6 = 16 shuts out 15),
  // and the "Out" values move the right and bottom edges outwards (110 + 3 = 113).
  struct Case {
    float x, y;
    int16_t margin, leftIn, topIn, rightOut, bottomOut;
    int outside;
  } cases[] = {
      {10.0f, 20.0f, 0, 0, 0, 0, 0, 0},   {110.9f, 70.9f, 0, 0, 0, 0, 0, 0},  // edges are inside
      {9.0f, 20.0f, 0, 0, 0, 0, 0, 1},    {111.0f, 20.0f, 0, 0, 0, 0, 0, 1},
      {10.0f, 19.0f, 0, 0, 0, 0, 0, 1},   {10.0f, 71.0f, 0, 0, 0, 0, 0, 1},
      {5.0f, 20.0f, 5, 0, 0, 0, 0, 0},    {15.0f, 20.0f, 0, 6, 0, 0, 0, 1},
      {10.0f, 24.0f, 0, 0, 5, 0, 0, 1},   {113.0f, 20.0f, 0, 0, 0, 3, 0, 0},
      {10.0f, 72.0f, 0, 0, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gmViewIsOutside(c.x, c.y, c.margin, c.leftIn, c.topIn, c.rightOut, c.bottomOut), c.outside)
        << c.x << "," << c.y;
  }
  gmObjSys.viewScale[0] = 1.5f;  // the width is halved
  // The right edge is now 10 + 50 = 60. Dividing the width by the scale would give 66 instead and
  // leave 61 inside.
  EXPECT_EQ(gmViewIsOutside(60.0f, 20.0f, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(gmViewIsOutside(61.0f, 20.0f, 0, 0, 0, 0, 0), 1);
  // With culling off, no position counts as outside, however far away.
  gmObjSys.sysFlags &= ~kGmSysCulling;
  EXPECT_EQ(gmViewIsOutside(-1000.0f, 20.0f, 0, 0, 0, 0, 0), 0);
}

TEST_F(ObjSysTest, ShakeTimerFiveAddsMinusOneToBoth) {
  GM_OBJ_WORK* a = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  a->flags = kGmObjNoCull;
  a->shakeTimer = 6.0f;  // counted down to 5 before the shake
  frame();
  // The shake lands in drawOffsetPrev, while drawOffset is back at 0 after the frame.
  EXPECT_EQ(a->drawOffsetPrev.x, -1.0f);
  EXPECT_EQ(a->drawOffsetPrev.y, -1.0f);
  EXPECT_EQ(a->drawOffset.x, 0.0f);
  a->shakeTimer = 6.0f;
  a->flags |= kGmObjNoShake;
  frame();
  // The shake of the earlier frame does not linger: the value is written anew each time the object
  // runs.
  EXPECT_EQ(a->drawOffsetPrev.x, 0.0f);
}

// Holds what the draw callback saw. The callback is a plain function pointer, so its lambda cannot
// capture a local variable.
uint32_t gDispSeenInDraw;

TEST_F(ObjSysTest, StopRunsNoMainsAndHoldsAnimationWhileDrawing) {
  testHooksInstall();
  GM_OBJ_WORK* a = testObjCreate("A");
  a->flags |= kGmObjNoCull;
  a->draw = [](GM_OBJ_WORK* o) { gDispSeenInDraw = o->dispFlags; };
  // Leaves a pause request pending, to show that a stopped frame does not make it effective
  // either.
  gmObjPausePush(2, 0);
  gmObjSys.sysFlags |= kGmSysStop;
  Lines lines = logFrame();
  // Objects are still drawn, though their mains, hooks and the solid list swap are left out. "A
  // draw" is missing because the lambda above took its place and logs nothing.
  EXPECT_EQ(lines, (Lines{"hookPre", "A draw2", "svc frame2DCommand", "svc modelDrawTaskPush", "hookPost"}));
  // The held bit is there only around the draw callback, so it has to be read from inside it;
  // after the frame it is gone again.
  EXPECT_TRUE(gDispSeenInDraw & kGmDispHeld);
  EXPECT_FALSE(a->dispFlags & kGmDispHeld);
  EXPECT_FALSE(gmObjSys.sysFlags & kGmSysPaused);  // no promotion
  gmObjSys.sysFlags &= ~kGmSysStop;
  gmObjPausePop(0);
  // A frozen object is held too; one without freeze is not.
  a->freezeTimer = 2.0f;
  frame();
  EXPECT_TRUE(gDispSeenInDraw & kGmDispHeld);
  a->flags |= kGmObjNoFreeze;
  a->freezeTimer = 2.0f;
  frame();
  EXPECT_FALSE(gDispSeenInDraw & kGmDispHeld);
}

TEST_F(ObjSysTest, WhilePausedTheSolidListsMerge) {
  gmObjPausePush7();
  Lines lines = logFrame();
  // A paused frame merges the solid lists in place of the swap that ends a running one.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "svc solidListMergePaused"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "svc solidListSwap"), lines.end());
  gmObjPausePop7();
}

TEST_F(ObjSysTest, ADrawOrderHookReplacesTheListWalk) {
  GM_OBJ_WORK* a = testObjCreate("A");
  GM_OBJ_WORK* b = testObjCreate("B");
  a->flags |= kGmObjNoCull;
  b->flags |= kGmObjNoCull;
  a->draw2 = b->draw2 = nullptr;
  // The hook must set drawHead and link the objects through drawNext, ending with null. Two
  // objects exist, so the tail is B and the one before it A, and the chain reverses the creation
  // order.
  gmObjSys.hookDrawOrder = [] {
    GM_OBJ_WORK* first = gmObjSys.objTail;
    gmObjSys.drawHead = first;
    first->drawNext = first->prev;
    first->prev->drawNext = nullptr;
  };
  Lines lines = logFrame();
  auto drawB = std::find(lines.begin(), lines.end(), "B draw");
  auto drawA = std::find(lines.begin(), lines.end(), "A draw");
  ASSERT_NE(drawA, lines.end());
  // If B was not drawn at all, drawB is the end of the log and this fails as well.
  EXPECT_LT(drawB, drawA);
}

TEST_F(ObjSysTest, HitBoxArraysAreSetOnlyForSoundCounts) {
  GM_OBJ_WORK* a = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  // Counts from 1 to 32 are accepted; 0 and 33 lie just outside and leave the object without
  // boxes.
  gmObjSetHitBoxes(a, nullptr, 0);
  gmObjSetHitBoxes(a, nullptr, 33);
  EXPECT_EQ(a->boxes, nullptr);
  gmObjSetHitBoxes(a, nullptr, 32);
  ASSERT_NE(a->boxes, nullptr);
  EXPECT_EQ(a->boxCount, 32u);
  EXPECT_TRUE(a->flags & kGmObjOwnsBoxes);
  GM_HIT_BOX own[2] = {};
  gmObjSetHitBoxes(a, own, 2);  // the owned array is freed first
  EXPECT_EQ(a->boxes, own);
  EXPECT_FALSE(a->flags & kGmObjOwnsBoxes);
  gmObjSetHitBoxes(a, nullptr, 3);  // never replaces boxes it does not own
  EXPECT_EQ(a->boxes, own);
  // Boxes freed by a replacement leave the hit lists.
  gmObjSetHitBoxes(a, nullptr, 0);
  GM_OBJ_WORK* b = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  gmObjSetHitBoxes(b, nullptr, 1);
  b->boxes[0].flags = kGmHitActive;
  // The hit list now points into b's owned array, which the next call frees to make room for two
  // boxes.
  gmHitBoxRegister(&b->boxes[0]);
  gmObjSetHitBoxes(b, nullptr, 2);
  // The swap turns the list being filled into the one tested. A count of 0 shows that the freed
  // box was taken out before that.
  gmHitListSwap();
  EXPECT_EQ(gmHitListTested(), 0);
  gmObjSetMapBox(a, 1, 2, 3, 4);
  EXPECT_EQ(a->mapBox[3], 4);
  EXPECT_FALSE(a->moveFlags & kGmMoveNoMap);
}

TEST_F(ObjSysTest, DestroyGivesTheSolidsProfilesBack) {
  GM_RES_SLOT* table = gmResTableCreate(2);
  ASSERT_NE(table, nullptr);
  GM_OBJ_WORK* a = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  auto* solid = static_cast<GM_SOLID*>(kyHeapAlloc(sizeof(GM_SOLID), 0));
  *solid = GM_SOLID{};
  a->mapColl = solid;
  a->flags |= kGmObjOwnsSolid | kGmObjOwnsUserBuf | kGmObjKill;
  a->userBuf = kyHeapAlloc(16, 0);
  // Not a heap block: the borrowed flag keeps the destroy from freeing it.
  static uint8_t borrowedAngles[4];
  // One reference, so giving it back once empties the slot.
  table[0] = {kyHeapAlloc(64, 0), 64, 1};  // the heights live in a slot
  solid->heights = static_cast<uint16_t*>(table[0].data);
  // Names the slot to which the heights are given back, in place of freeing the pointer directly.
  solid->heightsSlot = &table[0];
  solid->angles = borrowedAngles;
  solid->flags = kGmSolidAnglesBorrowed;
  solid->attrs = static_cast<uint8_t*>(kyHeapAlloc(8, 0));  // owned: freed
  frame();
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(table[0].data, nullptr);  // the last reference went
  gmResTableEnd(false);
}

TEST_F(ObjSysTest, TimersNeverGoBelowZero) {
  gmObjSys.timeStep = 2.0f;
  // With a step of 2, 3 goes to 1, while 1 would reach -1 and stops at 0. Counting up has the same
  // floor: -5 + 2 = -3 gives 0.
  EXPECT_EQ(gmTimerDec(3.0f), 1.0f);
  EXPECT_EQ(gmTimerDec(1.0f), 0.0f);
  EXPECT_EQ(gmTimerInc(1.0f), 3.0f);
  EXPECT_EQ(gmTimerInc(-5.0f), 0.0f);
}

// Links to destroyed objects: the handles read as none, and nothing reads
// the freed work blocks (the sanitizer build checks the latter).
TEST_F(ObjSysTest, LinksToDestroyedObjectsReadAsNone) {
  GM_OBJ_WORK* carrier = gmObjCreate(0x1400, 4, 0, sizeof(GM_OBJ_WORK));
  GM_OBJ_WORK* rider = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  carrier->flags = rider->flags = kGmObjNoCull;
  rider->rideOn = rider->rideX = carrier->handle;
  gmObjSetHitBoxes(carrier, nullptr, 1);
  carrier->boxes[0].flags = kGmHitActive;
  carrier->boxes[0].owner = carrier;
  gmHitBoxRegister(&carrier->boxes[0]);
  carrier->flags |= kGmObjKill;
  frame();  // the carrier ends before the rider runs
  EXPECT_EQ(gmObjGet(rider->rideOn), nullptr);
  // Stronger than the lookup above: the rider's own frame has cleared the stored handles, not just
  // found them to name nobody.
  EXPECT_FALSE(rider->rideOn);
  EXPECT_FALSE(rider->rideX);
  EXPECT_EQ(gmHitListTested(), 0);
  // With the hit pass on, two more frames go through the hit lists after the carrier and its boxes
  // are gone.
  gmObjSys.sysFlags |= kGmSysHitPass;
  frame();
  frame();
}

TEST_F(ObjSysTest, AHandleOfADestroyedObjectNeverNamesItsSuccessor) {
  GM_OBJ_WORK* a = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  const GM_OBJ_HANDLE h = a->handle;
  a->flags |= kGmObjKill;
  frame();
  // Of the same size and made right after the first one ended, so it may well be given the same
  // memory. The old handle must still name nobody, which is why the ids have to differ.
  GM_OBJ_WORK* b = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(gmObjGet(b->handle), b);
  EXPECT_NE(b->handle.id, h.id);
  EXPECT_EQ(gmObjGet(GM_OBJ_HANDLE{}), nullptr);
}

}  // namespace
}  // namespace gmtest
