// The enemies' test frame and table runner: the object system as a stage
// makes it on a headless device, the stage resource table with the kinds'
// archives placed in their slots (a model archive, an empty texture archive
// and a motion archive whose clips have the lengths a test chooses, so clip
// ends drive the states as in a stage), the enemies' type rows, two player
// records standing in the players' slots (moved by a per-frame script, never
// by pad physics), and a runner that spawns a row's enemy through the
// run-time spawner or from a placement record and checks it at chosen
// frames.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyTask.h"
#include "game/enemies/gmEne.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plCallLog.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/worlds/gmTestObject.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/matAnimWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageFixture.h"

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

struct EneRunTest : uitest::ResourceHarness {
  GM_PLY_WORK* ply[2] = {};
  GM_HIT_BOX plyBox[2] = {};  // the players' attack boxes for direct hits
  GM_EVT_REC placedRec{};
  std::vector<std::unique_ptr<RegionBytes>> blocks;
  std::vector<int32_t> keptSlots;

  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    gmtest::testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    ASSERT_NE(gmResTableCreate(kGmResSlotLoadedMax), nullptr);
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
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) o->flags |= kGmObjKill;
    for (int i = 0; i < 10 && gmObjList(); ++i) fullFrame();
    for (int32_t slot : keptSlots) gmModelSetReleaseSlot(slot);
    for (int i = 0; i < 40 && gmModelSetRelease() != 1; ++i) fullFrame();
    gmModelSetReset();
    gmResTableEnd(false);
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) fullFrame();
    gmObjServicesSet({});
    blocks.clear();
    ResourceHarness::TearDown();
  }

  // The stage generator's part for one kind: its model archive (models
  // models) two slots below the motion slot, an empty texture archive, and
  // a motion archive of one clip per length (motion i lasts lengths[i]
  // frames); the model set registered and built as the stage set-up does.
  void kindClips(int32_t motionSlot, const std::vector<float>& lengths, int models = 3) {
    place(motionSlot - 1, kybWrite({}));
    place(motionSlot - 2, stageModelArchive(std::vector<uint16_t>(size_t(models), 0)));
    KybArchive motions;
    for (size_t i = 0; i < lengths.size(); ++i) {
      motions.members.push_back(
          {.name = kybMemberName("CLIP", i), .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = lengths[i]})}})});
    }
    place(motionSlot, kybWrite(motions));
    ASSERT_NE(gmModelSetRegisterSlot(motionSlot - 2, 0), nullptr);
    keptSlots.push_back(motionSlot - 2);
    for (int i = 0; i < 400 && gmModelSetBuild() != 1; ++i) fullFrame();
    ASSERT_EQ(gmModelSetBuild(), 1);
  }
  // Clips too long to end within a test, so the clip ends a test chooses
  // (endClip) are the only ones (a kind with no model at all ends each
  // motion at once).
  void kindLongClips(int32_t motionSlot) { kindClips(motionSlot, std::vector<float>(16, 100000.0f)); }
  // The kind's material animations: one per length (tests/support/writers/graphics/matAnimWriter.h).
  void kindMats(int32_t matSlot, const std::vector<float>& lengths) { place(matSlot, matAnimArchive(lengths)); }
  // The material animation an enemy shows, -1 for none.
  static int32_t matShown(const GM_OBJ_WORK* o) {
    const KY_MOTION* mo = o && o->model ? o->model->motion : nullptr;
    return kyMatAnimRecord(mo) ? mo->materialSelected : -1;
  }
  // A block in a resource slot, borrowed with one reference.
  void place(int32_t slot, const std::vector<uint8_t>& bytes) {
    blocks.push_back(std::make_unique<RegionBytes>(bytes));
    GM_RES_SLOT* s = gmResSlot(slot);
    s->data = blocks.back()->data();
    s->size = uint32_t(bytes.size());
    s->refs = kGmResInArchive | 1;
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
  static void frame() { fullFrame(); }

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
    const GM_OBJ_CREATE create = gmObjTypeCreate(row.type);
    if (!create) {
      ADD_FAILURE() << "type " << row.type << " has no create function to place it with";
      return nullptr;
    }
    return create(&placedRec, row.x, row.y, 0);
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
    EXPECT_NE(ene, nullptr) << "type " << row.type << " made no object";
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

// A check that ends the enemy's current clip now (with kindLongClips,
// nothing else does).
inline void endClip(EneRunTest&, GM_OBJ_WORK* o) { o->dispFlags |= 0x8u; }

}  // namespace enetest
