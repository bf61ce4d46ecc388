// A game object for the object-layer tests: every callback slot and every
// hook of the object system writes one line to the call log
// ("<name> <slot>"), and the kill test and the release callbacks answer what
// the test sets. The object system's later services can be installed as
// recording ones the same way.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "platform/plCallLog.h"

namespace gmtest {

struct TestObj {
  GM_OBJ_WORK work;
  char name[16];
  int killAnswer;       // what killTest returns
  int releaseAnswer;    // what releaseStart returns
  int busyFrames;       // frames releaseBusy answers busy
};

inline TestObj* testObj(GM_OBJ_WORK* obj) {
  return reinterpret_cast<TestObj*>(obj);
}

inline void testLog(GM_OBJ_WORK* obj, const char* slot) {
  plCallLog(std::string(testObj(obj)->name) + " " + slot);
}

inline void testMain(GM_OBJ_WORK* o) { testLog(o, "main"); }
inline void testMain2(GM_OBJ_WORK* o) { testLog(o, "main2"); }
inline void testDraw(GM_OBJ_WORK* o) { testLog(o, "draw"); }
inline void testDraw2(GM_OBJ_WORK* o) { testLog(o, "draw2"); }
inline void testMove(GM_OBJ_WORK* o) { testLog(o, "move"); }
inline void testCollide(GM_OBJ_WORK* o) { testLog(o, "collide"); }
inline void testPost(GM_OBJ_WORK* o) { testLog(o, "post"); }
inline void testMapCollide(GM_OBJ_WORK* o) { testLog(o, "mapCollide"); }
inline int testKillTest(GM_OBJ_WORK* o) {
  testLog(o, "killTest");
  return testObj(o)->killAnswer;
}
inline int testReleaseStart(GM_OBJ_WORK* o) {
  testLog(o, "releaseStart");
  return testObj(o)->releaseAnswer;
}
inline int testReleaseBusy(GM_OBJ_WORK* o) {
  testLog(o, "releaseBusy");
  TestObj* t = testObj(o);
  return t->busyFrames > 0 ? t->busyFrames-- : 0;
}

// A test object with every callback set (the kill test too).
inline GM_OBJ_WORK* testObjCreate(const char* name, uint16_t priority = 0x1500, uint8_t pauseLevel = 0) {
  GM_OBJ_WORK* obj = gmObjCreate(priority, 4, pauseLevel, sizeof(TestObj));
  if (!obj) return nullptr;
  std::snprintf(testObj(obj)->name, sizeof(TestObj::name), "%s", name);
  obj->main = testMain;
  obj->main2 = testMain2;
  obj->draw = testDraw;
  obj->draw2 = testDraw2;
  obj->move = testMove;
  obj->collide = testCollide;
  obj->post = testPost;
  obj->mapCollide = testMapCollide;
  obj->killTest = testKillTest;
  obj->releaseStart = testReleaseStart;
  obj->releaseBusy = testReleaseBusy;
  return obj;
}

inline void testHookObj(GM_OBJ_WORK* o, const char* hook) {
  plCallLog(std::string(hook) + " " + testObj(o)->name);
}

// The system's hooks, each writing its name (per-object hooks with the name).
inline void testHooksInstall() {
  gmObjSys.hookPre = [] { plCallLog("hookPre"); };
  gmObjSys.hookPost = [] { plCallLog("hookPost"); };
  gmObjSys.hookObjPre = [](GM_OBJ_WORK* o) { testHookObj(o, "hookObjPre"); };
  gmObjSys.hookObjPost = [](GM_OBJ_WORK* o) { testHookObj(o, "hookObjPost"); };
  gmObjSys.hookCollide = [](GM_OBJ_WORK* o) { testHookObj(o, "hookCollide"); };
  gmObjSys.hookMapCollide = [](GM_OBJ_WORK* o) { testHookObj(o, "hookMapCollide"); };
}

// Answers of the recording services.
struct TestServiceAnswers {
  int kyaReady = 1;
  int effectWait = 0;
  int effectDone = 1;
  int kyaWait = 0;
  int kyaDone = 1;
};
inline TestServiceAnswers testServiceAnswers;

// Later parts of the object layer as recording stand-ins.
inline void testServicesInstall() {
  testServiceAnswers = {};
  GM_OBJ_SERVICES s{};
  s.drawStateReset = [] { plCallLog("svc drawStateReset"); };
  s.cameraQueue = [](int32_t index, int32_t mode) {
    plCallLog("svc cameraQueue " + std::to_string(index) + " " + std::to_string(mode));
  };
  s.frame2DCommand = [] {
    plCallLog("svc frame2DCommand");
    return 0;
  };
  s.modelDrawTaskPush = [] { plCallLog("svc modelDrawTaskPush"); };
  s.kyaPoll = [](GM_OBJ_WORK*) { return testServiceAnswers.kyaReady; };
  s.effectReleaseStart = [](GM_OBJ_WORK* o) {
    testHookObj(o, "svc effectReleaseStart");
    return testServiceAnswers.effectWait;
  };
  s.effectReleaseDone = [](GM_OBJ_WORK*) { return testServiceAnswers.effectDone; };
  s.kyaReleaseStart = [](GM_OBJ_WORK* o) {
    testHookObj(o, "svc kyaReleaseStart");
    return testServiceAnswers.kyaWait;
  };
  s.kyaReleaseDone = [](GM_OBJ_WORK*) { return testServiceAnswers.kyaDone; };
  s.effectDestroy = [](GM_OBJ_WORK* o) { testHookObj(o, "svc effectDestroy"); };
  s.kyaDestroy = [](GM_OBJ_WORK* o) { testHookObj(o, "svc kyaDestroy"); };
  s.mapCollisionForget = [] { plCallLog("svc mapCollisionForget"); };
  s.solidListsReset = [] { plCallLog("svc solidListsReset"); };
  s.solidListSwap = [] { plCallLog("svc solidListSwap"); };
  s.solidListMergePaused = [] { plCallLog("svc solidListMergePaused"); };
  s.mapCollide = [](GM_OBJ_WORK*) { plCallLog("svc mapCollide"); };
  gmObjServicesSet(s);
}

}  // namespace gmtest
