// The enemies' rows of the object type table against the stage lists: the
// steps easiest to get wrong when an enemy is added are its type id (inside
// the enemies' runs), its model set in a stage's model list and the set's
// slots (inside the enemies' range).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/enemies/gmEne.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"

namespace {

// Every enemy row the program registers names the model set its objects
// draw (or that they draw none), and some stage's model list loads that set.
TEST(EneTypes, EveryEnemyTypesModelSetIsInSomeStagesModelList) {
  std::set<int32_t> listed;
  for (int32_t stage = 0; stage < kGmStageCount; ++stage) {
    const GM_LOAD_LIST& models = gmStageLists(stage).models;
    for (int32_t i = 0; i < models.count; ++i) {
      if (models.desc[i].onLoaded == gmLoadOnEnemyModel) listed.insert(models.desc[i].param);
    }
  }
  gmObjTypeReset();
  gmEneTypesRegister();
  // A row the table did not take is a kind that never spawns, and the walk
  // below, over the enemies' ids, would not see it.
  EXPECT_EQ(gmObjTypeFaults(), "");
  int32_t rows = 0;
  std::string unnamed, unlisted, outside;
  for (uint32_t id = 0; id < uint32_t(kGmObjTypeCount); ++id) {
    if (gmObjTypeTable[id].family != kGmObjFamilyEnemy || !gmObjTypeCreate(id)) continue;
    ++rows;
    const int32_t slot = gmObjTypeModelSlot(id);
    const std::string row = "type " + std::to_string(id) + " (" + gmObjTypeName(id) + ")";
    if (slot == 0) {
      unnamed += row + "\n";
    } else if (slot != kGmObjTypeNoModel && !listed.count(slot)) {
      unlisted += row + ", slot " + std::to_string(slot) + "\n";
    }
    // The set's model, texture and motion slots lie where the stage loader
    // frees them and the resource sequence registers them.
    if (slot != 0 && slot != kGmObjTypeNoModel && (slot < kGmResSlotEneFirst || slot + 2 > kGmResSlotEneLast)) {
      outside += row + ", slots " + std::to_string(slot) + " to " + std::to_string(slot + 2) + "\n";
    }
  }
  gmObjTypeReset();
  EXPECT_GT(rows, 0) << "the enemies registered no row";
  EXPECT_EQ(unnamed, "") << "enemy types that name no model set:\n" << unnamed;
  EXPECT_EQ(unlisted, "") << "enemy types whose model set no stage's model list loads:\n" << unlisted;
  EXPECT_EQ(outside, "") << "enemy types whose model set lies outside the enemies' slots " << kGmResSlotEneFirst
                         << " to " << kGmResSlotEneLast << ":\n" << outside;
}

}  // namespace
