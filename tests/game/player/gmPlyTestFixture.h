// A player record on its own, outside the object system, for the tests of
// the tables, the state machine, motion setting and input.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"

struct PlyRecord {
  std::unique_ptr<GM_PLY_WORK> owner = std::make_unique<GM_PLY_WORK>();
  GM_PLY_WORK* p = owner.get();

  explicit PlyRecord(int kind = 0, int form = 0) {
    p->kind = static_cast<uint8_t>(kind);
    p->form = form;
    p->motion = p->prevMotion = -1;
    for (int g = 0; g < 4; ++g) p->group[g] = &p->models[g];
    p->obj.model = p->group[0];
    p->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
    p->stateTbl = gmPlyStateTable(kind, form);
    p->attrTbl = gmPlyAttrTable(kind, form);
    gmPlyLoadParams(p);
  }
};

// Stage globals every player test starts from: stage 0, offline, time step 1.
inline void plyTestGlobalsReset() {
  gmObjSys.timeStep = 1.0f;
  gmStageNo = 0;
  gmGameFlags = 0;
  gmPlayMode = 0;
  gmMainState = GM_MAIN_STATE{};
}

class PlyTest : public ::testing::Test {
 protected:
  void SetUp() override { plyTestGlobalsReset(); }
  // Left as found, for tests on other fixtures that share the process.
  void TearDown() override { plyTestGlobalsReset(); }
};
