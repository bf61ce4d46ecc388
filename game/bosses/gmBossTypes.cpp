/*
 * Holds the table that ties each boss object type id to the function that creates it, and hands it
 * to the object type registry under the boss family. Nothing is created here: gmBossTypesRegister
 * passes the rows on, and a create function runs only when something later asks for its type. The
 * rows cover the numbered bosses, the zone bosses, the rival fights and two separate sets for the
 * final boss, one of them in the namespace gm::row4. The two sets have functions of the same name,
 * such as gmBossFinalBodyCreate, so the namespace on a row decides which one is meant.
 */
#include "game/bosses/gmBossTypes.h"

#include <array>

#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/gmBoss1.h"
#include "game/bosses/gmBoss2.h"
#include "game/bosses/gmBoss3.h"
#include "game/bosses/gmBoss4.h"
#include "game/bosses/gmBossRow4.h"
#include "game/bosses/gmBossZone1.h"
#include "game/bosses/gmBossZone3.h"
#include "game/bosses/gmBossZone4.h"
#include "game/bosses/gmBossZone4Body.h"
#include "game/bosses/gmBossZone4Laser.h"
#include "game/bosses/gmBossZone4Mine.h"
#include "game/bosses/gmBossZone4Missile.h"
#include "game/bosses/gmBossZone4Rider.h"
#include "game/bosses/rival/gmBossCarrier.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/bosses/rival/gmRivalProps.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create function, view size (0 keeps the table's).
constexpr std::array<GM_OBJ_TYPE_REG, 65> kBossTypeRows{{
    {kGmBoss1StageType, gmBoss1StageObjCreate, 0},
    {kGmBoss1BodyType, gmBoss1BodyCreate, 0},
    {kGmBoss1StrikerType, gmBoss1StrikerCreate, 0},
    {kGmBoss1ReactorType, gmBoss1ReactorCreate, 0},
    {kGmBoss2StageType, gmBoss2StageCreate, 0},
    {kGmBoss2BodyType, gmBoss2BodyCreate, 0},
    {kGmBoss2PartType, gmBoss2PartCreate, 0},
    {kGmBoss2BombType, gmBoss2BombCreate, 0},
    {kGmBoss3StageType, gmBoss3StageCreate, 0},
    {kGmBoss3BodyType, gmBoss3BodyCreate, 0},
    {kGmBoss3PartType, gmBoss3PartCreate, 0},
    {kGmBoss4StageType, gmBoss4StageCreate, 0},
    {kGmBoss4BodyType, gmBoss4BodyCreate, 0},
    {kGmBoss4ArmType, gmBoss4ArmCreate, 0},
    {kGmBoss4OrbitType, gmBoss4OrbitCreate, 0},
    {kGmBoss4ThrownType, gmBoss4ThrownCreate, 0},
    {kGmBoss4DropType, gmBoss4DropCreate, 0},
    {kGmBoss4DropType + 1, gmBoss4DropCreate, 0},
    {kGmBoss4DropType + 2, gmBoss4DropCreate, 0},
    {kGmBoss4DropType + 3, gmBoss4DropCreate, 0},
    {kGmBoss4DropType + 4, gmBoss4DropCreate, 0},
    {kGmBossZone1ArenaType, gmBossZone1ArenaCreate, 0},
    {kGmBossZone1BackdropType, gmBossZone1BackdropCreate, 0},
    {kGmBossZone1CoreType, gmBossZone1CoreCreate, 0},
    {kGmBossZone1CapType, gmBossZone1CapCreate, 0},
    {kGmBossZone1ArmType, gmBossZone1ArmCreate, 0},
    {kGmBossZone1BodyType, gmBossZone1BodyCreate, 0},
    {kGmBossZone1PillarType, gmBossZone1PillarCreate, 0},
    {kGmBossZone3ArenaType, gmBossZone3ArenaCreate, 0},
    {kGmBossZone3GridType, gmBossZone3GridCreate, 0},
    {kGmBossZone3GateType, gmBossZone3GateCreate, 0},
    {kGmBossZone3CapType, gmBossZone3CapCreate, 0},
    {kGmBossZone3BlockType, gmBossZone3BlockCreate, 0},
    {kGmBossZone3SpikeType, gmBossZone3SpikeCreate, 0},
    {kGmBossZone3CoreType, gmBossZone3CoreCreate, 0},
    {kGmBossZone3ShardType, gmBossZone3ShardCreate, 0},
    {kGmBossZone3BackdropType, gmBossZone3BackdropCreate, 0},
    {kGmBossZone3BodyType, gmBossZone3BodyCreate, 0},
    {kGmBossZone3BaseType, gmBossZone3BaseCreate, 0},
    {kGmBossZone4ArenaType, gmBossZone4ArenaCreate, 0},
    {kGmBossChaseType, gmBossChaseCreate, 0},
    {kGmBossCarrierType, gmBossCarrierCreate, 0},
    {kGmRaceCtrlRaceType, gmRaceCtrlCreateRace, 0},
    {kGmRaceCtrlFightType, gmRaceCtrlCreateFight, 0},
    {kGmRivalMachineType, gmRivalMachineCreate, 0},
    {kGmRivalPropAType, gmRivalPropACreate, 0},
    {kGmRivalPropBType, gmRivalPropBCreate, 0},
    {kGmBossZone4BodyType, gmBossZone4BodyCreate, 0},
    {kGmBossZone4RiderType, gmBossZone4RiderCreate, 0},
    {kGmBossZone4LaserType, gmBossZone4LaserCreate, 0},
    {kGmBossZone4MineType, gmBossZone4MineCreate, 0},
    {kGmBossZone4MissileType, gmBossZone4MissileCreate, 0},
    {kGmBossFinalType, gmBossFinalCreate, 0},
    {kGmBossFinalFigureType, gmBossFinalFigureCreate, 0},
    {kGmBossFinalCoreType, gmBossFinalCoreCreate, 0},
    {kGmBossFinalBodyType, gmBossFinalBodyCreate, 0},
    {kGmBossFinalRingType, gmBossFinalRingCreate, 0},
    {gm::row4::kStageType, gm::row4::gmBossFinalStageCreate, 0},
    {gm::row4::kBodyType, gm::row4::gmBossFinalBodyCreate, 0},
    {gm::row4::kCoreType, gm::row4::gmBossFinalCoreCreate, 0},
    {gm::row4::kPropType, gm::row4::gmBossFinalPropCreate, 0},
    {gm::row4::kArmType, gm::row4::gmBossFinalArmCreate, 0},
    {gm::row4::kTurretType, gm::row4::gmBossFinalTurretCreate, 0},
    {gm::row4::kBoarderType, gm::row4::gmBossFinalBoarderCreate, 0},
    {gm::row4::kFloorType, gm::row4::gmBossFinalFloorCreate, 0},
}};

}  // namespace

// The array's length is written out as 65, so a new type needs both its row and a higher number.
// One row too many does not compile, while a number too high compiles and leaves zeroed rows with
// a null create function at the end, which the count below would include. The count pointer is
// written without a test and must not be null.
const GM_OBJ_TYPE_REG* gmBossTypeRows(int32_t* count) {
  *count = int32_t(kBossTypeRows.size());
  // The table is a constant with static storage, so the pointer stays valid for the whole run and
  // the caller must not free it.
  return kBossTypeRows.data();
}

// Goes through gmBossTypeRows so that the registry and any other reader of the rows get the same
// table and count. The five ids from kGmBoss4DropType to kGmBoss4DropType + 4 share one create
// function, yet each has its own row.
void gmBossTypesRegister() {
  int32_t n = 0;
  const GM_OBJ_TYPE_REG* rows = gmBossTypeRows(&n);
  gmObjTypeRegister(kGmObjFamilyBoss, rows, n);
}
