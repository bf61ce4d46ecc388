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
      {kGmEneBukuType, gmEneBukuCreate, 0, "enemy Buku"},
      {kGmEneGabuType, gmEneGabuCreate, 0, "enemy Gabu"},
      {kGmEneGardonType, gmEneGardonCreate, 0, "enemy Gardon"},
      {0, gmEneHariCreate, 0, "enemy Hari"},
      {15, gmEneHariCreate, 0, "enemy Hari"},
      {380, gmEneHariCreate, 0, "enemy Hari"},
      {381, gmEneHariCreate, 0, "enemy Hari"},
      {382, gmEneHariCreate, 0, "enemy Hari"},
      {383, gmEneHariCreate, 0, "enemy Hari"},
      {397, gmEneHariCreate, 0, "enemy Hari"},
      {398, gmEneHariCreate, 0, "enemy Hari"},
      {399, gmEneHariCreate, 0, "enemy Hari"},
      {400, gmEneHariCreate, 0, "enemy Hari"},
      {401, gmEneHariCreate, 0, "enemy Hari"},
      {402, gmEneHariCreate, 0, "enemy Hari"},
      {kGmEneKaniType, gmEneKaniCreate, 0, "enemy Kani"},
      {kGmEneKokekkoType, gmEneKokekkoCreate, 0, "enemy Kokekko"},
      {kGmEneKokekkoHolderType, gmEneKokekkoHolderCreate, 0, "enemy KokekkoHolder"},
      {kGmEneMoguType, gmEneMoguCreate, 0, "enemy Mogu"},
      {kGmEneMotoraType, gmEneMotoraCreate, 0, "enemy Motora"},
      {kGmEneHalogenType, gmEneHalogenCreate, 0, "enemy Halogen"},
      {kGmEneHopperType, gmEneHopperCreate, 0, "enemy Hopper"},
      {kGmEneKamaType, gmEneKamaCreate, 0, "enemy Kama"},
      {kGmEneKamaBladeRight, gmEneKamaBladeCreate, 0, "enemy KamaBlade"},
      {kGmEneKamaBladeLeft, gmEneKamaBladeCreate, 0, "enemy KamaBlade"},
      {kGmEneStingType, gmEneStingCreate, 0, "enemy Sting"},
      {kGmEneAbryType, gmEneAbryCreate, 0, "enemy Abry"},
      {kGmEneAbryVerticalType, gmEneAbryCreate, 0, "enemy Abry"},
      {kGmEneAbryArmType, gmEneAbryArmCreate, 0, "enemy AbryArm"},
      {kGmEneAzaraType, gmEneAzaraCreate, 0, "enemy Azara"},
      {kGmEneDawsonType, gmEneDawsonCreate, 0, "enemy Dawson"},
      {kGmEneDawsonPartType, gmEneDawsonPartCreate, 0, "enemy DawsonPart"},
      {kGmEnePiranaType, gmEnePiranaCreate, 0, "enemy Pirana"},
      {kGmEneMetalUnitType, gmEneMetalUnitCreate, 0, "enemy MetalUnit"},
      {kGmEneAzaraTriggerType, gmEneAzaraTriggerCreate, 0, "enemy AzaraTrigger"},
      {kGmEneMereonType, gmEneMereonCreate, 0, "enemy Mereon"},
      {kGmEneMereonRunnerType, gmEneMereonCreate, 0, "enemy Mereon"},
      {kGmEneSandWormType, gmEneSandWormCreate, 0, "enemy SandWorm"},
      {kGmEneScaraNestType, gmEneScaraNestCreate, 0, "enemy ScaraNest"},
      {kGmEneScaraType, gmEneScaraCreate, 0, "enemy Scara"},
      {kGmEneShuneType, gmEneShuneCreate, 0, "enemy Shune"},
      {kGmEneShyType, gmEneShyCreate, 0, "enemy Shy"},
      {kGmEneSnowType, gmEneSnowCreate, 0, "enemy Snow"},
      {kGmEneSnowTriggerType, gmEneSnowTriggerCreate, 0, "enemy SnowTrigger"},
      {kGmEneSnowDebrisType, gmEneSnowDebrisCreate, 0, "enemy SnowDebris"},
      {kGmEneTStarType, gmEneTStarCreate, 0, "enemy TStar"},
      {kGmEneTStarShardType, gmEneTStarShardCreate, 0, "enemy TStarShard"},
      {kGmEneUnidesType, gmEneUnidesCreate, 0, "enemy Unides"},
      {kGmEneUnidesSatType, gmEneUnidesSatCreate, 0, "enemy UnidesSat"},
      {kGmEneUniuniType, gmEneUniuniCreate, 0, "enemy Uniuni"},
      {kGmEneUniuniSatType, gmEneUniuniSatCreate, 0, "enemy UniuniSat"},
      {kGmEneUriType, gmEneUriCreate, 0, "enemy Uri"},
      {kGmEneUriChargeType, gmEneUriCreate, 0, "enemy Uri"},
      {kGmEneUriTriggerType, gmEneUriTriggerCreate, 0, "enemy UriTrigger"},
  };
  gmObjTypeRegister(kGmObjFamilyEnemy, kRows, int32_t(sizeof(kRows) / sizeof(kRows[0])));
}
