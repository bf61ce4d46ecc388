// The enemies' test frame and table runner: the object system as a stage
// makes it, the enemies' type rows, two player records standing in the
// players' slots (moved by a per-frame script, never by pad physics), and a
// runner that spawns a row's enemy through the run-time spawner and checks
// it at chosen frames.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "game/enemies/gmEne.h"
#include "game/manager/gmMain.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyWork.h"
#include "platform/plCallLog.h"
#include "tests/support/evtLayerWriter.h"
#include "tests/support/gmTestObject.h"
#include "tests/support/uiFrameEnv.h"

namespace enetest {

// A placement record from the layer entry writer's bytes (params 0 and 1
// signed, 2 and 3 unsigned, byte 11 the hit count).
inline GM_EVT_REC evtRec(uint16_t type, uint16_t flags = 0, int8_t p0 = 0, int8_t p1 = 0, uint8_t p2 = 0,
                         uint8_t p3 = 0, uint8_t hits = 0) {
  std::vector<uint8_t> bytes = evtObjEntry(1, 1, type, flags, {uint8_t(p0), uint8_t(p1), p2, p3});
  bytes[11] = hits;
  GM_EVT_REC rec{};
  std::memcpy(&rec, bytes.data(), sizeof(rec));
  return rec;
}

// What a script line sets on a player from its frame on.
struct PlyLine {
  int frame = 0;
  int slot = 0;
  float x = 0, y = 0;
  int32_t state = 0;
  uint32_t status = 0;
  uint32_t mode = 0;
  float hurt = 0, invincible = 0;
  bool rel = false;  // x and y are offsets from the enemy's position
};

struct EneRunTest;
// A check run after the given frame (0: right after the spawn).
struct EneCheck {
  int frame = 0;
  const char* state = nullptr;  // the enemy's state name, unchecked when null
  std::function<void(EneRunTest&, GM_OBJ_WORK*)> more{};
};

struct EneRow {
  const char* name;
  uint16_t type;
  GM_EVT_REC rec;  // type, flags and params; x, y, byte 11 from here when placed
  float x = 1000, y = 1000;
  std::vector<PlyLine> script{};
  std::vector<EneCheck> checks{};
  bool placed = false;  // from a placement record instead of the run-time spawner
};

struct EneRunTest : ::testing::Test {
  GM_PLY_WORK* ply[2] = {};
  GM_HIT_BOX plyBox[2] = {};  // the players' attack boxes for direct hits
  GM_EVT_REC placedRec{};

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(8u << 20, 256));
    gmtest::testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    gmObjSys.timeStep = 1.0f;
    gmObjTypeReset();
    gmEneTypesRegister();
    GM_STAGE_HOOKS h{};
    h.plyStateNo = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->state; };
    h.plyRebound = [](GM_OBJ_WORK* p) { plCallLog("rebound " + std::to_string(gmPlyWork(p)->slot)); };
    gmStageHooksSet(h);
    for (int s = 0; s < 2; ++s) {
      GM_OBJ_WORK* o = gmObjCreate(uint16_t(0x1100 + s), 4, 0, sizeof(GM_PLY_WORK));
      ASSERT_NE(o, nullptr);
      o->kind = kGmObjKindPlayer;
      o->flags |= kGmObjNoCull;
      ply[s] = gmPlyWork(o);
      ply[s]->slot = uint8_t(s);
      o->pos = GM_VEC3{-50000.0f, -50000.0f, 0.0f};  // out of the way until a script moves it
      // The body box detection areas test against.
      gmHitBoxInit(&ply[s]->box[0], -10, -20, 10, 20);
      o->boxes = ply[s]->box;
      o->boxCount = 1;
      plyBox[s].owner = o;
      plyBox[s].attackMask = 2;
      gmPlayerObjects[s] = o;
    }
    plCallLogBegin();
  }
  void TearDown() override {
    plCallLogEnd();
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
    gmStageHooksSet({});
    gmObjTypeReset();
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) kyTaskManagerRun(kyDefaultTaskManager);
    gmObjServicesSet({});
    uitest::heapAndTasksStop();
  }

  void apply(const PlyLine& l, const GM_OBJ_WORK* ene = nullptr) {
    GM_PLY_WORK* p = ply[l.slot];
    p->obj.pos.x = l.x + (l.rel && ene ? ene->pos.x : 0.0f);
    p->obj.pos.y = l.y + (l.rel && ene ? ene->pos.y : 0.0f);
    p->state = l.state;
    p->status = l.status;
    p->mode = l.mode;
    p->hurtTimer = l.hurt;
    p->invincibleTimer = l.invincible;
  }
  static void frame() { kyTaskManagerRun(kyDefaultTaskManager); }

  // The player's attack box hits the enemy's body box.
  void hit(GM_OBJ_WORK* ene, int slot = 0) {
    GM_HIT_BOX* body = &gmStageObj(ene)->box[kGmEneBoxBody];
    body->onDefence(body, &plyBox[slot]);
  }

  GM_OBJ_WORK* spawn(const EneRow& row) {
    if (!row.placed) {
      return gmEvtSpawnObj(row.type, row.x, row.y, row.rec.flags, row.rec.param, 0);
    }
    placedRec = row.rec;
    placedRec.type = row.type;
    return gmObjTypeCreate(row.type)(&placedRec, row.x, row.y, 0);
  }

  // Spawns the row's enemy, runs its frames with the script and its checks.
  // Returns the enemy's handle (none once it has ended).
  GM_OBJ_HANDLE run(const EneRow& row) {
    SCOPED_TRACE(row.name);
    size_t line = 0;
    const std::vector<PlyLine>& script = row.script;
    GM_OBJ_HANDLE h;
    auto applyUpTo = [&](int f) {
      while (line < script.size() && script[line].frame <= f) apply(script[line++], gmObjGet(h));
    };
    while (line < script.size() && script[line].frame <= 0 && !script[line].rel) apply(script[line++]);
    GM_OBJ_WORK* ene = spawn(row);
    EXPECT_NE(ene, nullptr);
    if (!ene) return {};
    h = gmObjHandle(ene);
    applyUpTo(0);
    int last = 0;
    for (const EneCheck& c : row.checks) last = std::max(last, c.frame);
    for (int f = 0; f <= last; ++f) {
      if (f > 0) {
        applyUpTo(f);
        frame();
      }
      for (const EneCheck& c : row.checks) {
        if (c.frame != f) continue;
        SCOPED_TRACE("frame " + std::to_string(f));
        GM_OBJ_WORK* live = gmObjGet(h);
        if (c.state) {
          EXPECT_NE(live, nullptr);
          if (live) {
            EXPECT_STREQ(gmEneStateName(live), c.state);
          }
        }
        if (c.more) c.more(*this, live);
      }
    }
    return h;
  }
};

// A check that ends the enemy's current clip now (where the stage has no
// motions for the kind, nothing else does).
inline void endClip(EneRunTest&, GM_OBJ_WORK* o) { o->dispFlags |= 0x8u; }

}  // namespace enetest
