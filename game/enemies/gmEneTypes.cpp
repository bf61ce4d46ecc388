// The enemies' rows of the object type table. View sizes keep the table's
// default.
#include "game/enemies/gmEne.h"
#include "game/enemies/gmEneAbry.h"
#include "game/enemies/gmEneAzara.h"
#include "game/enemies/gmEneBuku.h"
#include "game/enemies/gmEneDawson.h"
#include "game/enemies/gmEneGabu.h"
#include "game/enemies/gmEneGardon.h"
#include "game/enemies/gmEneHalogen.h"
#include "game/enemies/gmEneHari.h"
#include "game/enemies/gmEneHopper.h"
#include "game/enemies/gmEneKama.h"
#include "game/enemies/gmEneKani.h"
#include "game/enemies/gmEneKokekko.h"
#include "game/enemies/gmEneMereon.h"
#include "game/enemies/gmEneMetalUnit.h"
#include "game/enemies/gmEneMogu.h"
#include "game/enemies/gmEneMotora.h"
#include "game/enemies/gmEnePirana.h"
#include "game/enemies/gmEneSting.h"
#include "game/enemies/gmEneSandWorm.h"
#include "game/enemies/gmEneScara.h"
#include "game/enemies/gmEneShune.h"
#include "game/enemies/gmEneShy.h"
#include "game/enemies/gmEneSnow.h"
#include "game/enemies/gmEneTStar.h"
#include "game/enemies/gmEneUnides.h"
#include "game/enemies/gmEneUri.h"
#include "game/objects/gmObjTypeTable.h"

void gmEneTypesRegister() {
  static const GM_OBJ_TYPE_REG kRows[] = {
      {kGmEneBukuType, gmEneBukuCreate, 0},
      {kGmEneGabuType, gmEneGabuCreate, 0},
      {kGmEneGardonType, gmEneGardonCreate, 0},
      {0, gmEneHariCreate, 0},
      {15, gmEneHariCreate, 0},
      {380, gmEneHariCreate, 0},
      {381, gmEneHariCreate, 0},
      {382, gmEneHariCreate, 0},
      {383, gmEneHariCreate, 0},
      {397, gmEneHariCreate, 0},
      {398, gmEneHariCreate, 0},
      {399, gmEneHariCreate, 0},
      {400, gmEneHariCreate, 0},
      {401, gmEneHariCreate, 0},
      {402, gmEneHariCreate, 0},
      {kGmEneKaniType, gmEneKaniCreate, 0},
      {kGmEneKokekkoType, gmEneKokekkoCreate, 0},
      {kGmEneKokekkoHolderType, gmEneKokekkoHolderCreate, 0},
      {kGmEneMoguType, gmEneMoguCreate, 0},
      {kGmEneMotoraType, gmEneMotoraCreate, 0},
      {kGmEneHalogenType, gmEneHalogenCreate, 0},
      {kGmEneHopperType, gmEneHopperCreate, 0},
      {kGmEneKamaType, gmEneKamaCreate, 0},
      {kGmEneKamaBladeRight, gmEneKamaBladeCreate, 0},
      {kGmEneKamaBladeLeft, gmEneKamaBladeCreate, 0},
      {kGmEneStingType, gmEneStingCreate, 0},
      {kGmEneAbryType, gmEneAbryCreate, 0},
      {kGmEneAbryVerticalType, gmEneAbryCreate, 0},
      {kGmEneAbryArmType, gmEneAbryArmCreate, 0},
      {kGmEneAzaraType, gmEneAzaraCreate, 0},
      {kGmEneDawsonType, gmEneDawsonCreate, 0},
      {kGmEneDawsonPartType, gmEneDawsonPartCreate, 0},
      {kGmEnePiranaType, gmEnePiranaCreate, 0},
      {kGmEneMetalUnitType, gmEneMetalUnitCreate, 0},
      {kGmEneAzaraTriggerType, gmEneAzaraTriggerCreate, 0},
      {kGmEneMereonType, gmEneMereonCreate, 0},
      {kGmEneMereonRunnerType, gmEneMereonCreate, 0},
      {kGmEneSandWormType, gmEneSandWormCreate, 0},
      {kGmEneScaraNestType, gmEneScaraNestCreate, 0},
      {kGmEneScaraType, gmEneScaraCreate, 0},
      {kGmEneShuneType, gmEneShuneCreate, 0},
      {kGmEneShyType, gmEneShyCreate, 0},
      {kGmEneSnowType, gmEneSnowCreate, 0},
      {kGmEneSnowTriggerType, gmEneSnowTriggerCreate, 0},
      {kGmEneSnowDebrisType, gmEneSnowDebrisCreate, 0},
      {kGmEneTStarType, gmEneTStarCreate, 0},
      {kGmEneTStarShardType, gmEneTStarShardCreate, 0},
      {kGmEneUnidesType, gmEneUnidesCreate, 0},
      {kGmEneUnidesSatType, gmEneUnidesSatCreate, 0},
      {kGmEneUniuniType, gmEneUniuniCreate, 0},
      {kGmEneUniuniSatType, gmEneUniuniSatCreate, 0},
      {kGmEneUriType, gmEneUriCreate, 0},
      {kGmEneUriChargeType, gmEneUriCreate, 0},
      {kGmEneUriTriggerType, gmEneUriTriggerCreate, 0},
  };
  gmObjTypeRegister(kGmObjFamilyEnemy, kRows, int32_t(sizeof(kRows) / sizeof(kRows[0])));
}
