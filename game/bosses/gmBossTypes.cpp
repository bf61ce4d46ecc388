#include "game/bosses/gmBossTypes.h"

#include <array>

#include "game/bosses/gmBoss1.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create function, view size (0 keeps the table's).
constexpr std::array<GM_OBJ_TYPE_REG, 4> kBossTypeRows{{
    {kGmBoss1StageType, gmBoss1StageObjCreate, 0},
    {kGmBoss1BodyType, gmBoss1BodyCreate, 0},
    {kGmBoss1StrikerType, gmBoss1StrikerCreate, 0},
    {kGmBoss1ReactorType, gmBoss1ReactorCreate, 0},
}};

}  // namespace

const GM_OBJ_TYPE_REG* gmBossTypeRows(int32_t* count) {
  *count = int32_t(kBossTypeRows.size());
  return kBossTypeRows.data();
}

void gmBossTypesRegister() {
  int32_t n = 0;
  const GM_OBJ_TYPE_REG* rows = gmBossTypeRows(&n);
  gmObjTypeRegister(kGmObjFamilyBoss, rows, n);
}
