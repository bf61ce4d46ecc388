// The enemies' rows of the object type table: each names the model set its
// objects draw (the stage lists load it), or that it draws none. View sizes
// keep the table's default.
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
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

// Hands the object type table one block of rows, tying a type number to its create function, a
// display name and a model slot. Types that share a model set repeat its slot: the Kokekko's
// holder, the Kama's blades, the Abry's arm and the TStar's shards draw from their enemy's slot.
// Some types also share a create function. The Uri's two types both lead to gmEneUriCreate, which
// reads the type from the placement record to choose its variant, so such a row must keep its own
// type number.
void gmEneTypesRegister() {
  // The rows are static, so a pointer to them stays good after this function returns. A new enemy
  // type needs its row here, even one that is only spawned by another enemy: the Unides spawns its
  // satellites through gmEvtSpawnObj by type number 331, and this table is what ties that number
  // to gmEneUnidesSatCreate. The trigger types name kGmObjTypeNoModel in place of a slot. The Hari
  // is the exception in form: gmObjTypeRange builds its row from kGmEneHariTypes.
  static const GM_OBJ_TYPE_REG kRows[] = {
      {kGmEneBukuType, gmEneBukuCreate, 0, "enemy Buku", kGmSlotEneBuku},
      {kGmEneGabuType, gmEneGabuCreate, 0, "enemy Gabu", kGmSlotEneGabu},
      {kGmEneGardonType, gmEneGardonCreate, 0, "enemy Gardon", kGmSlotEneGardon},
      gmObjTypeRange(kGmEneHariTypes, gmEneHariCreate, "enemy Hari", kGmSlotEneHari),
      {kGmEneKaniType, gmEneKaniCreate, 0, "enemy Kani", kGmSlotEneKani},
      {kGmEneKokekkoType, gmEneKokekkoCreate, 0, "enemy Kokekko", kGmSlotEneKokekko},
      {kGmEneKokekkoHolderType, gmEneKokekkoHolderCreate, 0, "enemy KokekkoHolder", kGmSlotEneKokekko},
      {kGmEneMoguType, gmEneMoguCreate, 0, "enemy Mogu", kGmSlotEneMogu},
      {kGmEneMotoraType, gmEneMotoraCreate, 0, "enemy Motora", kGmSlotEneMotora},
      {kGmEneHalogenType, gmEneHalogenCreate, 0, "enemy Halogen", kGmSlotEneHalogen},
      {kGmEneHopperType, gmEneHopperCreate, 0, "enemy Hopper", kGmSlotEneHopper},
      {kGmEneKamaType, gmEneKamaCreate, 0, "enemy Kama", kGmSlotEneKama},
      {kGmEneKamaBladeRight, gmEneKamaBladeCreate, 0, "enemy KamaBlade", kGmSlotEneKama},
      {kGmEneKamaBladeLeft, gmEneKamaBladeCreate, 0, "enemy KamaBlade", kGmSlotEneKama},
      {kGmEneStingType, gmEneStingCreate, 0, "enemy Sting", kGmSlotEneSting},
      {kGmEneAbryType, gmEneAbryCreate, 0, "enemy Abry", kGmSlotEneAbry},
      {kGmEneAbryVerticalType, gmEneAbryCreate, 0, "enemy Abry", kGmSlotEneAbry},
      {kGmEneAbryArmType, gmEneAbryArmCreate, 0, "enemy AbryArm", kGmSlotEneAbry},
      {kGmEneAzaraType, gmEneAzaraCreate, 0, "enemy Azara", kGmSlotEneAzara},
      {kGmEneDawsonType, gmEneDawsonCreate, 0, "enemy Dawson", kGmSlotEneDawson},
      {kGmEneDawsonPartType, gmEneDawsonPartCreate, 0, "enemy DawsonPart", kGmSlotEneDawson},
      {kGmEnePiranaType, gmEnePiranaCreate, 0, "enemy Pirana", kGmSlotEnePirana},
      {kGmEneMetalUnitType, gmEneMetalUnitCreate, 0, "enemy MetalUnit", kGmSlotEneMetalUnit},
      {kGmEneAzaraTriggerType, gmEneAzaraTriggerCreate, 0, "enemy AzaraTrigger", kGmObjTypeNoModel},
      {kGmEneMereonType, gmEneMereonCreate, 0, "enemy Mereon", kGmSlotEneMereon},
      {kGmEneMereonRunnerType, gmEneMereonCreate, 0, "enemy Mereon", kGmSlotEneMereon},
      {kGmEneSandWormType, gmEneSandWormCreate, 0, "enemy SandWorm", kGmSlotEneSandWorm},
      {kGmEneScaraNestType, gmEneScaraNestCreate, 0, "enemy ScaraNest", kGmSlotEneScara},
      {kGmEneScaraType, gmEneScaraCreate, 0, "enemy Scara", kGmSlotEneScara},
      {kGmEneShuneType, gmEneShuneCreate, 0, "enemy Shune", kGmSlotEneShune},
      {kGmEneShyType, gmEneShyCreate, 0, "enemy Shy", kGmSlotEneShy},
      {kGmEneSnowType, gmEneSnowCreate, 0, "enemy Snow", kGmSlotEneSnow},
      {kGmEneSnowTriggerType, gmEneSnowTriggerCreate, 0, "enemy SnowTrigger", kGmObjTypeNoModel},
      {kGmEneSnowDebrisType, gmEneSnowDebrisCreate, 0, "enemy SnowDebris", kGmSlotEneSnow},
      {kGmEneTStarType, gmEneTStarCreate, 0, "enemy TStar", kGmSlotEneTStar},
      {kGmEneTStarShardType, gmEneTStarShardCreate, 0, "enemy TStarShard", kGmSlotEneTStar},
      {kGmEneUnidesType, gmEneUnidesCreate, 0, "enemy Unides", kGmSlotEneUnides},
      {kGmEneUnidesSatType, gmEneUnidesSatCreate, 0, "enemy UnidesSat", kGmSlotEneUnides},
      {kGmEneUniuniType, gmEneUniuniCreate, 0, "enemy Uniuni", kGmSlotEneUniuni},
      {kGmEneUniuniSatType, gmEneUniuniSatCreate, 0, "enemy UniuniSat", kGmSlotEneUniuni},
      {kGmEneUriType, gmEneUriCreate, 0, "enemy Uri", kGmSlotEneUri},
      {kGmEneUriChargeType, gmEneUriCreate, 0, "enemy Uri", kGmSlotEneUri},
      {kGmEneUriTriggerType, gmEneUriTriggerCreate, 0, "enemy UriTrigger", kGmObjTypeNoModel},
  };
  // The row count comes from the array's own size, so adding or removing a row needs no change
  // here. The division holds only while kRows is a true array; with a pointer, sizeof would give
  // the pointer's size and a wrong count. All the rows go in under the enemy family.
  gmObjTypeRegister(kGmObjFamilyEnemy, kRows, int32_t(sizeof(kRows) / sizeof(kRows[0])));
}
