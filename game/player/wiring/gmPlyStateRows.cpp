// The entry rows of the players' state tables: every state's entry is a
// family's (the moves, the co-op moves), so the rows are written here, above
// the families, and the state machine fills its tables from them.
#include "game/player/base/gmPlyTables.h"
#include "game/player/coop/gmPlyCoopBall.h"
#include "game/player/coop/gmPlyCoopDouble.h"
#include "game/player/coop/gmPlyCoopFlight.h"
#include "game/player/coop/gmPlyCoopPair.h"
#include "game/player/coop/gmPlyCoopSwim.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyFlight.h"
#include "game/player/moves/gmPlyGroundStates.h"
#include "game/player/moves/gmPlyRoll.h"
#include "game/player/moves/gmPlyScripted.h"

#include <iterator>

namespace {

// Tables T0..T5: bit t for Tt.
constexpr uint8_t kPlyAllTables = 0x3F;
constexpr uint8_t kPlyFlightTables = 0x39;  // lead, partner, partner variant, rival
constexpr uint8_t kPlyCartTable = 0x04;
constexpr uint8_t kPlyLeadTables = 0x21;     // lead, rival
constexpr uint8_t kPlyPartnerTables = 0x18;  // partner, partner variant
constexpr uint8_t kPlyCoopTables = kPlyLeadTables | kPlyPartnerTables;
constexpr uint8_t kPlyDoubleTables = 0x19;  // lead, partner, partner variant

}  // namespace

// The entries every table shares first, then those only some tables hold.
const GM_PLY_STATE_ROW gmPlyStateRows[] = {
    {0, kPlyAllTables, gmPlyEnterStand}, {1, kPlyAllTables, gmPlyEnterWalk}, {2, kPlyAllTables, gmPlyEnterTurn},
    {3, kPlyAllTables, gmPlyEnterLookUp}, {4, kPlyAllTables, gmPlyEnterLookUpHold},
    {5, kPlyAllTables, gmPlyEnterLookUpEnd}, {6, kPlyAllTables, gmPlyEnterCrouch},
    {7, kPlyAllTables, gmPlyEnterCrouchHold}, {8, kPlyAllTables, gmPlyEnterCrouchEnd},
    {9, kPlyAllTables, gmPlyEnterBrake}, {10, kPlyAllTables, gmPlyEnterRoll},
    {11, kPlyAllTables, gmPlyEnterDashCharge}, {12, kPlyAllTables, gmPlyEnterDashHold},
    {13, kPlyAllTables, gmPlyEnterBalance}, {14, kPlyAllTables, gmPlyEnterBalance},
    {15, kPlyAllTables, gmPlyEnterBalance}, {16, kPlyAllTables, gmPlyEnterFall},
    {17, kPlyAllTables, gmPlyEnterJump}, {18, kPlyAllTables, gmPlyEnterPush},
    {19, kPlyAllTables, gmPlyEnterHoming}, {20, kPlyAllTables, gmPlyEnterRebound},
    {21, kPlyAllTables, gmPlyEnterAirDash}, {22, kPlyAllTables, gmPlyEnterHurt},
    {23, kPlyAllTables, gmPlyEnterDeath}, {24, kPlyAllTables, gmPlyEnterTransform},
    {25, kPlyAllTables, gmPlyEnterCelebrate}, {26, kPlyAllTables, gmPlyEnterStandLocked},
    {27, kPlyAllTables, gmPlyEnterResultPose}, {28, kPlyAllTables, gmPlyEnterStartRun},
    {29, kPlyAllTables, gmPlyEnterWaterRun}, {30, kPlyAllTables, gmPlyEnterDeathFlung},
    {31, kPlyAllTables, gmPlyEnterRespawn}, {32, kPlyAllTables, gmPlyEnterFlyToOther},
    {33, kPlyAllTables, gmPlyEnterBeside}, {162, kPlyAllTables, gmPlyEnterWalk},
    {34, kPlyFlightTables, gmPlyEnterFly},      {35, kPlyFlightTables, gmPlyEnterFlyTired},
    {36, kPlyFlightTables, gmPlyEnterSwim},     {37, kPlyFlightTables, gmPlyEnterFlyTurn},
    {38, kPlyFlightTables, gmPlyEnterFlyTurn},  {39, kPlyFlightTables, gmPlyEnterFlyTurn},
    {44, 0x08, gmPlyEnterReentry},              {45, 0x08, gmPlyEnterReentryTurn},
    {73, 0x19, gmPlyEnterWarp},
    {0, kPlyCartTable, gmPlyEnterCartStand},    {1, kPlyCartTable, gmPlyEnterCartRide},
    {6, kPlyCartTable, gmPlyEnterCartCrouch},   {7, kPlyCartTable, gmPlyEnterCartCrouchHold},
    {13, kPlyCartTable, gmPlyEnterCartLean},    {14, kPlyCartTable, gmPlyEnterCartLean},
    {16, kPlyCartTable, gmPlyEnterCartFall},    {17, kPlyCartTable, gmPlyEnterCartJump},
    // The pairing: the lead's and the rival's side, the partner's side.
    {46, kPlyLeadTables, gmPlyEnterCoopCall},   {47, kPlyLeadTables, gmPlyEnterCoopWaitLead},
    {48, kPlyLeadTables, gmPlyEnterCoopLiftLead}, {50, kPlyLeadTables, gmPlyEnterCoopLeapLead},
    {51, kPlyLeadTables, gmPlyEnterCoopCallWaitLead},
    {46, kPlyPartnerTables, gmPlyEnterCoopLeap}, {47, kPlyPartnerTables, gmPlyEnterCoopWaitPartner},
    {48, kPlyPartnerTables, gmPlyEnterCoopLiftPartner},
    {50, 0x10, gmPlyEnterCoopPartnerCall},      {51, 0x10, gmPlyEnterCoopCallWaitPartner},
    {49, kPlyCoopTables, gmPlyEnterCoopCancel},
    {99, 0x01, gmPlyEnterTornadoRejoin},        {100, 0x01, gmPlyEnterTornadoRejoin},
    // The spin ball: the lead rolls, the partner rides inside.
    {52, kPlyLeadTables, gmPlyEnterCoopSpinLaunch}, {53, kPlyLeadTables, gmPlyEnterCoopSpinRoll},
    {54, kPlyLeadTables, gmPlyEnterCoopSpinJump},   {55, kPlyLeadTables, gmPlyEnterCoopSpinDrop},
    {56, kPlyLeadTables, gmPlyEnterCoopSpinSkim},   {57, kPlyLeadTables, gmPlyEnterCoopSpinEnd},
    {52, kPlyPartnerTables, gmPlyEnterCoopRideInside}, {53, kPlyPartnerTables, gmPlyEnterCoopRideInside},
    {54, kPlyPartnerTables, gmPlyEnterCoopRideInside}, {55, kPlyPartnerTables, gmPlyEnterCoopRideInside},
    {56, kPlyPartnerTables, gmPlyEnterCoopRideInside}, {57, kPlyPartnerTables, gmPlyEnterCoopPopOut},
    // The carried flight: the partner flies, the lead hangs.
    {58, kPlyPartnerTables, gmPlyEnterCarryFly},    {59, kPlyPartnerTables, gmPlyEnterCarryFlyTurn},
    {60, kPlyPartnerTables, gmPlyEnterCarryTired},  {61, kPlyPartnerTables, gmPlyEnterCarryTiredTurn},
    {58, kPlyLeadTables, gmPlyEnterHang},           {59, kPlyLeadTables, gmPlyEnterHangTurn},
    {60, kPlyLeadTables, gmPlyEnterHang},           {61, kPlyLeadTables, gmPlyEnterHangTurn},
    // The carried swim and the breath in the pair.
    {62, kPlyPartnerTables, gmPlyEnterCarrySwim},   {63, kPlyPartnerTables, gmPlyEnterCarrySwimTurn},
    {64, kPlyPartnerTables, gmPlyEnterCoopBreathe},
    {62, kPlyLeadTables, gmPlyEnterHangSwim},       {63, kPlyLeadTables, gmPlyEnterHangSwimTurn},
    {64, kPlyLeadTables, gmPlyEnterHangBreathe},
    // The double move: the lead's side 76..86, the partner's 87..97; the
    // blast and the end states are the table's own kind's in both numbers.
    {76, kPlyDoubleTables, gmPlyEnterDoubleStartLead},  {77, kPlyDoubleTables, gmPlyEnterDoubleGatherLead},
    {78, kPlyDoubleTables, gmPlyEnterDoubleLockLead},   {79, kPlyDoubleTables, gmPlyEnterDoubleArc},
    {80, kPlyDoubleTables, gmPlyEnterDoubleDash},       {81, kPlyDoubleTables, gmPlyEnterDoubleRegroup},
    {82, kPlyDoubleTables, gmPlyEnterDoubleSpiral},     {83, kPlyDoubleTables, gmPlyEnterDoubleCharge},
    {84, kPlyDoubleTables, gmPlyEnterDoubleMissLead},
    {87, kPlyDoubleTables, gmPlyEnterDoubleStartPartner}, {88, kPlyDoubleTables, gmPlyEnterDoubleGatherPartner},
    {89, kPlyDoubleTables, gmPlyEnterDoubleLockPartner},  {90, kPlyDoubleTables, gmPlyEnterDoubleArc},
    {91, kPlyDoubleTables, gmPlyEnterDoubleDash},         {92, kPlyDoubleTables, gmPlyEnterDoubleRegroup},
    {93, kPlyDoubleTables, gmPlyEnterDoubleSpiral},       {94, kPlyDoubleTables, gmPlyEnterDoubleCharge},
    {95, kPlyDoubleTables, gmPlyEnterDoubleMissPartner},
    {85, 0x01, gmPlyEnterDoubleBlastLead},  {96, 0x01, gmPlyEnterDoubleBlastLead},
    {86, 0x01, gmPlyEnterDoubleEndLead},    {97, 0x01, gmPlyEnterDoubleEndLead},
    {85, kPlyPartnerTables, gmPlyEnterDoubleBlastPartner}, {96, kPlyPartnerTables, gmPlyEnterDoubleBlastPartner},
    {86, kPlyPartnerTables, gmPlyEnterDoubleEndPartner},   {97, kPlyPartnerTables, gmPlyEnterDoubleEndPartner},
};
const int gmPlyStateRowCount = int(std::size(gmPlyStateRows));
