#include "game/bosses/gmBossTypes.h"

#include <array>

#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create function, view size (0 keeps the table's). No boss object is
// placed by type yet.
constexpr std::array<GM_OBJ_TYPE_REG, 0> kBossTypeRows{};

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
