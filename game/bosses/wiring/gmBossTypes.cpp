/*
 * Ties each boss object's type id to the function that creates it, so that objects can be spawned
 * by type without their callers knowing the boss code. The rows sit in one constant table covering
 * the numbered bosses, the zone bosses, the rival and race objects, the final boss and row 4.
 * gmBossTypeRows hands the table out, and gmBossTypesRegister passes it on to the object type
 * table under the boss family. Registration has to happen before an object of one of these types
 * is spawned by its id, as row 4's body does for its turret and boarder.
 */
#include "game/bosses/wiring/gmBossTypes.h"

#include <array>

#include "game/bosses/boss1/gmBoss1.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/boss3/gmBoss3.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/rival/gmBossCarrier.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/bosses/rival/gmRivalProps.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/bosses/zone4/gmBossZone4Laser.h"
#include "game/bosses/zone4/gmBossZone4Mine.h"
#include "game/bosses/zone4/gmBossZone4Missile.h"
#include "game/bosses/zone4/gmBossZone4Rider.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create function, view size (0 keeps the table's).
constexpr std::array<GM_OBJ_TYPE_REG, 61> kBossTypeRows{{
    {kGmBoss1StageType, gmBoss1StageObjCreate, 0, "boss Boss1Stage"},
    {kGmBoss1BodyType, gmBoss1BodyCreate, 0, "boss Boss1Body"},
    {kGmBoss1StrikerType, gmBoss1StrikerCreate, 0, "boss Boss1Striker"},
    {kGmBoss1ReactorType, gmBoss1ReactorCreate, 0, "boss Boss1Reactor"},
    {kGmBoss2StageType, gmBoss2StageCreate, 0, "boss Boss2Stage"},
    {kGmBoss2BodyType, gmBoss2BodyCreate, 0, "boss Boss2Body"},
    {kGmBoss2PartType, gmBoss2PartCreate, 0, "boss Boss2Part"},
    {kGmBoss2BombType, gmBoss2BombCreate, 0, "boss Boss2Bomb"},
    {kGmBoss3StageType, gmBoss3StageCreate, 0, "boss Boss3Stage"},
    {kGmBoss3BodyType, gmBoss3BodyCreate, 0, "boss Boss3Body"},
    {kGmBoss3PartType, gmBoss3PartCreate, 0, "boss Boss3Part"},
    {kGmBoss4StageType, gmBoss4StageCreate, 0, "boss Boss4Stage"},
    {kGmBoss4BodyType, gmBoss4BodyCreate, 0, "boss Boss4Body"},
    {kGmBoss4ArmType, gmBoss4ArmCreate, 0, "boss Boss4Arm"},
    {kGmBoss4OrbitType, gmBoss4OrbitCreate, 0, "boss Boss4Orbit"},
    {kGmBoss4ThrownType, gmBoss4ThrownCreate, 0, "boss Boss4Thrown"},
    gmObjTypeRange(kGmBoss4DropTypes, gmBoss4DropCreate, "boss Boss4Drop"),
    {kGmBossZone1ArenaType, gmBossZone1ArenaCreate, 0, "boss Zone1Arena"},
    {kGmBossZone1BackdropType, gmBossZone1BackdropCreate, 0, "boss Zone1Backdrop"},
    {kGmBossZone1CoreType, gmBossZone1CoreCreate, 0, "boss Zone1Core"},
    {kGmBossZone1CapType, gmBossZone1CapCreate, 0, "boss Zone1Cap"},
    {kGmBossZone1ArmType, gmBossZone1ArmCreate, 0, "boss Zone1Arm"},
    {kGmBossZone1BodyType, gmBossZone1BodyCreate, 0, "boss Zone1Body"},
    {kGmBossZone1PillarType, gmBossZone1PillarCreate, 0, "boss Zone1Pillar"},
    {kGmBossZone3ArenaType, gmBossZone3ArenaCreate, 0, "boss Zone3Arena"},
    {kGmBossZone3GridType, gmBossZone3GridCreate, 0, "boss Zone3Grid"},
    {kGmBossZone3GateType, gmBossZone3GateCreate, 0, "boss Zone3Gate"},
    {kGmBossZone3CapType, gmBossZone3CapCreate, 0, "boss Zone3Cap"},
    {kGmBossZone3BlockType, gmBossZone3BlockCreate, 0, "boss Zone3Block"},
    {kGmBossZone3SpikeType, gmBossZone3SpikeCreate, 0, "boss Zone3Spike"},
    {kGmBossZone3CoreType, gmBossZone3CoreCreate, 0, "boss Zone3Core"},
    {kGmBossZone3ShardType, gmBossZone3ShardCreate, 0, "boss Zone3Shard"},
    {kGmBossZone3BackdropType, gmBossZone3BackdropCreate, 0, "boss Zone3Backdrop"},
    {kGmBossZone3BodyType, gmBossZone3BodyCreate, 0, "boss Zone3Body"},
    {kGmBossZone3BaseType, gmBossZone3BaseCreate, 0, "boss Zone3Base"},
    {kGmBossZone4ArenaType, gmBossZone4ArenaCreate, 0, "boss Zone4Arena"},
    {kGmBossChaseType, gmBossChaseCreate, 0, "boss Chase"},
    {kGmBossCarrierType, gmBossCarrierCreate, 0, "boss Carrier"},
    {kGmRaceCtrlRaceType, gmRaceCtrlCreateRace, 0, "boss RaceCtrl"},
    {kGmRaceCtrlFightType, gmRaceCtrlCreateFight, 0, "boss RaceCtrl"},
    {kGmRivalMachineType, gmRivalMachineCreate, 0, "boss RivalMachine"},
    {kGmRivalPropAType, gmRivalPropACreate, 0, "boss RivalPropA"},
    {kGmRivalPropBType, gmRivalPropBCreate, 0, "boss RivalPropB"},
    {kGmBossZone4BodyType, gmBossZone4BodyCreate, 0, "boss Zone4Body"},
    {kGmBossZone4RiderType, gmBossZone4RiderCreate, 0, "boss Zone4Rider"},
    {kGmBossZone4LaserType, gmBossZone4LaserCreate, 0, "boss Zone4Laser"},
    {kGmBossZone4MineType, gmBossZone4MineCreate, 0, "boss Zone4Mine"},
    {kGmBossZone4MissileType, gmBossZone4MissileCreate, 0, "boss Zone4Missile"},
    {kGmBossFinalType, gmBossFinalCreate, 0, "boss Final"},
    {kGmBossFinalFigureType, gmBossFinalFigureCreate, 0, "boss FinalFigure"},
    {kGmBossFinalCoreType, gmBossFinalCoreCreate, 0, "boss FinalCore"},
    {kGmBossFinalBodyType, gmBossFinalBodyCreate, 0, "boss FinalBody"},
    {kGmBossFinalRingType, gmBossFinalRingCreate, 0, "boss FinalRing"},
    {gm::row4::kStageType, gm::row4::gmBossFinalStageCreate, 0, "boss Row4Stage"},
    {gm::row4::kBodyType, gm::row4::gmBossFinalBodyCreate, 0, "boss Row4Body"},
    {gm::row4::kCoreType, gm::row4::gmBossFinalCoreCreate, 0, "boss Row4Core"},
    {gm::row4::kPropType, gm::row4::gmBossFinalPropCreate, 0, "boss Row4Prop"},
    {gm::row4::kArmType, gm::row4::gmBossFinalArmCreate, 0, "boss Row4Arm"},
    {gm::row4::kTurretType, gm::row4::gmBossFinalTurretCreate, 0, "boss Row4Turret"},
    {gm::row4::kBoarderType, gm::row4::gmBossFinalBoarderCreate, 0, "boss Row4Boarder"},
    {gm::row4::kFloorType, gm::row4::gmBossFinalFloorCreate, 0, "boss Row4Floor"},
}};

}  // namespace

// Gives the address of the first row and writes the number of rows to *count, which must not be
// null. The count is of rows and not of types, since the Boss4Drop row is built from a range of
// types. The table's size of 61 is written out by hand: a row added without raising it does not
// compile, but a row removed without lowering it leaves an empty row at the end that would still
// be counted here.
const GM_OBJ_TYPE_REG* gmBossTypeRows(int32_t* count) {
  *count = int32_t(kBossTypeRows.size());
  // The rows are constant and live as long as the program, so the pointer may be kept and must not
  // be freed.
  return kBossTypeRows.data();
}

// Registers through gmBossTypeRows instead of reading the table directly, so the rows that other
// callers see are the same ones that get registered. A new boss type therefore needs a row in the
// table and no change here.
void gmBossTypesRegister() {
  int32_t n = 0;
  const GM_OBJ_TYPE_REG* rows = gmBossTypeRows(&n);
  // The family, the rows and their count go over in a single call, with n already filled in by
  // gmBossTypeRows above.
  gmObjTypeRegister(kGmObjFamilyBoss, rows, n);
}
