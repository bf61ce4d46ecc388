// Players as bare objects of the object system beside the stage's loaded
// effect banks, for the tests of the effects that follow them: the players
// run no callbacks of their own, so each frame only their effects move.
#pragma once
#include <gtest/gtest.h>

#include "framework/gsTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageRes.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/game/objects/gmStageTestFixture.h"

namespace plyeff {

class PlyEffTest : public gmtest::StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    gmObjSys.timeStep = 1.0f;
    gmGameFlags = 0;
    gmWaterLevel = kGmWaterNone;
  }
  void TearDown() override {
    for (int s = 0; s < 3; ++s) gmPlySlotSet(s, nullptr);
    killObjects();
    // The banks go back before the stage's resources end.
    EXPECT_TRUE(until([] {
      return gmEffCommonReleaseStep() == 1 && gmEffZoneReleaseStep() == 1 && gmEffBossReleasePoll() == 1;
    }));
    gmWaterLevel = kGmWaterNone;
    gmStageNo = 0;
    StageDeviceTest::TearDown();
  }
  // The common bank and the zone bank of the stage's zone, loaded.
  void loadBanks(int16_t stage) {
    gmStageNo = stage;
    gmResStage = stage;
    place(4, stageEffectBank(stage >= 28 ? 113 : 165, stage >= 28 ? 5 : 17));
    gmEffCommonLoadStart();
    ASSERT_TRUE(until([] { return gmEffCommonLoadStep() == 1; }));
    const int32_t zone = gmStageZone(stage);
    place(5, stageEffectBank(gmEffZoneRows[zone]));
    gmEffStageSetup(zone);
    ASSERT_TRUE(until([] { return gmEffZoneLoadStep() == 1 && gmEffBossLoadPoll() == 1; }));
  }
  // A player of a kind in a slot, standing still at (x, y).
  static GM_PLY_WORK* player(int kind, int slot, float x = 200, float y = 300) {
    GM_OBJ_WORK* o = gmObjCreate(uint16_t(0x1100 + slot), 1, 2, sizeof(GM_PLY_WORK));
    GM_PLY_WORK* p = gmPlyWork(o);
    o->kind = 1;
    // As a player's own destroy does, the slot is cleared with the player.
    o->task->destroy = [](GS_TASK_HEAD* head) {
      GM_PLY_WORK* q = gmPlyWork(static_cast<GM_OBJ_WORK*>(head->extra));
      if (gmPlyOfSlot(q->slot) == q) gmPlySlotSet(q->slot, nullptr);
      gmObjDestroy(head);
    };
    o->flags |= kGmObjNoCull;
    o->pos = GM_VEC3{x, y, 0};
    o->scale = GM_VEC3{1, 1, 1};
    p->kind = uint8_t(kind);
    p->slot = uint8_t(slot);
    for (int g = 0; g < 4; ++g) p->group[g] = &p->models[g];
    for (GM_MODEL& m : p->models) m.colorMul[3] = 1.0f;
    o->model = p->group[0];
    gmPlySlotSet(slot, p);
    return p;
  }
  // A player as above with its kind's state tables and parameters, so its
  // state callbacks and checks run.
  static GM_PLY_WORK* runner(int kind, int slot, float x = 200, float y = 300) {
    GM_PLY_WORK* p = player(kind, slot, x, y);
    p->motion = p->prevMotion = -1;
    p->stateTbl = gmPlyStateTable(kind, p->form);
    p->attrTbl = gmPlyAttrTable(kind, p->form);
    gmPlyLoadParams(p);
    return p;
  }
  // Whether the effect is the common bank's row id, or row column of the
  // current stage's zone bank.
  static bool common(const GM_EFF_WORK* e, int32_t id) {
    return e && e->inst.effDataSlot == gmResSlot(id + kGmEffCommonData);
  }
  static bool zone(const GM_EFF_WORK* e, int32_t column) {
    return e && e->inst.effDataSlot == gmResSlot(gmEffZoneDataSlot(gmStageZone(gmStageNo), column));
  }
  // Live effects of a common row.
  static int countCommon(int32_t id) {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmEffKind && !(o->flags & kGmObjKill) && common(reinterpret_cast<GM_EFF_WORK*>(o), id)) ++n;
    return n;
  }
  // Live effects of a common row on one player.
  static int countOn(int32_t id, const GM_PLY_WORK* p) {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      n += o->kind == kGmEffKind && !(o->flags & kGmObjKill) && common(reinterpret_cast<GM_EFF_WORK*>(o), id) &&
           gmObjGet(o->parent) == &p->obj;
    return n;
  }
  static GM_EFF_WORK* findCommon(int32_t id) {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmEffKind && !(o->flags & kGmObjKill) && common(reinterpret_cast<GM_EFF_WORK*>(o), id))
        return reinterpret_cast<GM_EFF_WORK*>(o);
    return nullptr;
  }
  static bool fading(const GM_EFF_WORK* e) { return e->obj.main2 == gmEffFollowParent; }
};

}  // namespace plyeff
