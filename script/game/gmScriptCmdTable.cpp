/*
 * Turns a list of number and handler pairs into a direct lookup by command number. The rows are
 * the single source: buildSlots spreads them into an array indexed by number, gmScriptCmdAt
 * answers from that array, and gmScriptCmdRows hands out the list itself without its end marker.
 * Adding a command means adding a row, and its place in the list does not matter as long as its
 * number is unique and the marker stays last. One handler may fill several numbers, as
 * gmScriptCmdZero does for 0x008 and 0x00A.
 */
#include "script/game/gmScriptCmdTable.h"

#include <array>
#include <iterator>

#include "script/game/gmScriptCmdEffect.h"
#include "script/game/gmScriptCmdEvent.h"
#include "script/game/gmScriptCmdFar.h"
#include "script/game/gmScriptCmdGimmick.h"
#include "script/game/gmScriptCmdPlayer.h"
#include "script/game/gmScriptCmdState.h"
#include "script/game/gmScriptCmdSystem.h"
#include "script/game/gmScriptCmdTornado.h"
#include "script/game/gmScriptServiceGameMain.h"

namespace gm::script {

namespace {

// One row per filled command number, grouped by the number's high digits.
// slot    command
const GM_SCRIPT_CMD_ROW kRows[] = {
    // 0x000-0x02F game state and camera
    {0x000, gmScriptCmdFlagGet},
    {0x001, gmScriptCmdFlagSet},
    {0x002, gmScriptCmdDemoFinishing},
    {0x003, gmScriptCmdDemoHold},
    {0x004, gmScriptCmdScale32},
    {0x005, gmScriptCmdPlayFlagsReset},
    {0x006, gmScriptCmdDemoSignal},
    {0x007, gmScriptCmdDemoRelease},
    {0x008, gmScriptCmdZero},
    {0x009, gmScriptCmdSix},
    {0x00A, gmScriptCmdZero},
    {0x00B, gmScriptCmdObjType},
    {0x00C, gmScriptCmdObjType2},
    {0x00D, gmScriptCmdMapBottom},
    {0x00E, gmScriptCmdSpecialBoth},
    {0x010, gmScriptCmdCameraBase},
    {0x011, gmScriptCmdCameraPlace},
    {0x012, gmScriptCmdOffsetGet},
    {0x013, gmScriptCmdOffsetSet},
    {0x014, gmScriptCmdCameraPos},
    {0x015, gmScriptCmdCameraClamp},
    {0x016, gmScriptCmdCameraClampGet},
    {0x017, gmScriptCmdCameraGame},
    {0x018, gmScriptCmdCameraGameGet},
    {0x019, gmScriptCmdCameraSnap},
    {0x01A, gmScriptCmdCameraSnapGet},
    {0x01B, gmScriptCmdSwayGet},
    {0x01C, gmScriptCmdSwaySet},
    {0x01D, gmScriptCmdZoomGet},
    {0x01E, gmScriptCmdZoomTo},
    {0x01F, gmScriptCmdClipGet},
    {0x020, gmScriptCmdClipSet},
    // 0x030-0x03F script far scenery
    {0x030, gmScriptCmdFarLoad},
    {0x031, gmScriptCmdFarRemove},
    {0x032, gmScriptCmdFarOffsetGet},
    {0x033, gmScriptCmdFarOffsetSet},
    {0x034, gmScriptCmdFarHiddenGet},
    {0x035, gmScriptCmdFarShow},
    {0x036, gmScriptCmdFarFactorGet},
    {0x037, gmScriptCmdFarFactorSet},
    // 0x040-0x04F stage switches and gimmick flags
    {0x040, gmScriptCmdHudShow},
    {0x041, gmScriptCmdMapShow},
    {0x042, gmScriptCmdBossRelease},
    {0x043, gmScriptCmdZero0},
    {0x044, gmScriptCmdMapAnimStop},
    {0x045, gmScriptCmdSteamRun},
    {0x046, gmScriptCmdBreakGroundHold},
    {0x047, gmScriptCmdPistonStop},
    {0x048, gmScriptCmdCogStop},
    {0x049, gmScriptCmdOne1},
    {0x04A, gmScriptCmdSwitchSet},
    {0x04B, gmScriptCmdPistonSpeed},
    {0x04C, gmScriptCmdCogSpeed},
    {0x04D, gmScriptCmdDashFactorGet},
    {0x04E, gmScriptCmdDashFactorSet},
    {0x04F, gmScriptCmdSteamStop},
    // 0x050-0x06F player control
    {0x050, gmScriptCmdPlyNodePos},
    {0x051, gmScriptCmdPlyPosSet},
    {0x052, gmScriptCmdPlySpeedGet},
    {0x053, gmScriptCmdPlySpeedSet},
    {0x054, gmScriptCmdPlyGroundGet},
    {0x055, gmScriptCmdPlyGroundSet},
    {0x056, gmScriptCmdPlyHeldGet},
    {0x057, gmScriptCmdPlyCreate},
    {0x058, gmScriptCmdPlyMotion},
    {0x059, gmScriptCmdOne},
    {0x05A, gmScriptCmdPlyCallbacks},
    {0x05B, gmScriptCmdPlyShownGet},
    {0x05C, gmScriptCmdPlyShow},
    {0x05D, gmScriptCmdPlyGravityGet},
    {0x05E, gmScriptCmdPlyGravity},
    {0x05F, gmScriptCmdPlyNodeScale},
    {0x060, gmScriptCmdPlyScaleSet},
    {0x061, gmScriptCmdPlyNodeRotation},
    {0x062, gmScriptCmdPlyRotationSet},
    {0x063, gmScriptCmdPlyState},
    {0x064, gmScriptCmdPlyDown15},
    {0x065, gmScriptCmdPlyJump},
    {0x066, gmScriptCmdPlyTurn},
    {0x067, gmScriptCmdPlyFacingGet},
    {0x068, gmScriptCmdPlyLockedGet},
    {0x069, gmScriptCmdPlyLock},
    {0x06A, gmScriptCmdPlyHeldGet},
    {0x06B, gmScriptCmdPlyTake},
    {0x06C, gmScriptCmdPlyRunGet},
    {0x06D, gmScriptCmdPlyRun},
    {0x06E, gmScriptCmdPlyAttachClear},
    {0x06F, gmScriptCmdPlyAttachedGet},
    // 0x070-0x08F player effects
    {0x070, gmScriptCmdEffBurner},
    {0x071, gmScriptCmdEffTrail},
    {0x072, gmScriptCmdEffBrakeDust},
    {0x073, gmScriptCmdEffSpark},
    {0x074, gmScriptCmdEffAttached},
    {0x075, gmScriptCmdEffAttached4},
    {0x076, gmScriptCmdEffTakeoff},
    {0x077, gmScriptCmdModelFloatGet},
    {0x078, gmScriptCmdModelFloatSet},
    {0x079, gmScriptCmdModelOverrideAGet},
    {0x07A, gmScriptCmdModelOverrideASet},
    {0x07B, gmScriptCmdModelOverrideBGet},
    {0x07C, gmScriptCmdModelOverrideBSet},
    {0x07D, gmScriptCmdShadowGet},
    {0x07E, gmScriptCmdShadowSet},
    {0x07F, gmScriptCmdOutlineGet},
    {0x080, gmScriptCmdOutlineSet},
    // 0x090-0x0CF event objects, files, particles and lights
    {0x090, gmScriptCmdEvtRotationGet},
    {0x091, gmScriptCmdEvtRotationSet},
    {0x092, gmScriptCmdEvtFind},
    {0x093, gmScriptCmdEvtFind},
    {0x094, gmScriptCmdEvtMotionGet},
    {0x095, gmScriptCmdEvtMotionBlend},
    {0x096, gmScriptCmdEvtMotionBind},
    {0x0A0, gmScriptCmdMapArchive},
    {0x0A1, gmScriptCmdModelGrid},
    {0x0B0, gmScriptCmdBurst},
    {0x0C0, gmScriptCmdAmbientGet},
    {0x0C1, gmScriptCmdAmbientSet},
    {0x0C2, gmScriptCmdLightGet},
    {0x0C3, gmScriptCmdLightSet},
    {0x0C4, gmScriptCmdLightRecordGet},
    {0x0C5, gmScriptCmdLightRecordSet},
    // 0x0D0-0x0EF the tornado object
    {0x0D0, gmScriptCmdTorNodePos},
    {0x0D1, gmScriptCmdTorPosSet},
    {0x0D2, gmScriptCmdTorSpeedGet},
    {0x0D3, gmScriptCmdTorSpeedSet},
    {0x0D4, gmScriptCmdTorShownGet},
    {0x0D5, gmScriptCmdTorShow},
    {0x0D6, gmScriptCmdTorScaleGet},
    {0x0D7, gmScriptCmdTorScaleSet},
    {0x0D8, gmScriptCmdTorNodeRotation},
    {0x0D9, gmScriptCmdTorRotationSet},
    {0x0DA, gmScriptCmdScrollOnGet},
    {0x0DB, gmScriptCmdScrollOn},
    {0x0DC, gmScriptCmdTorMotionGet},
    {0x0DD, gmScriptCmdTorMotion},
    {0x0DE, gmScriptCmdTorHeldGet},
    {0x0DF, gmScriptCmdTorHeld},
    {0x0E0, gmScriptCmdTorLoopGet},
    {0x0E1, gmScriptCmdTorLoop},
    {0x0E2, gmScriptCmdTorCarry},
    {0x0E3, gmScriptCmdTorFloatGet},
    {0x0E4, gmScriptCmdTorFloatSet},
    {0x0E5, gmScriptCmdTorCarryPair},
    // 0x0F0-0x12F script and system, environment, staff roll, messages
    {0x0F0, gmScriptCmdObjCount},
    {0x0F1, gmScriptCmdPause},
    {0x0F2, gmScriptCmdPausedGet},
    {0x100, gmScriptCmdEnvFollow},
    {0x101, gmScriptCmdEnvColorGet},
    {0x102, gmScriptCmdEnvColorSet},
    {0x103, gmScriptCmdEnvLevelsGet},
    {0x104, gmScriptCmdEnvLevelsSet},
    {0x105, gmScriptCmdPfxOnGet},
    {0x106, gmScriptCmdPfxOn},
    {0x110, gmScriptCmdStaffPreload},
    {0x111, gmScriptCmdStaffLoaded},
    {0x112, gmScriptCmdStaffStart},
    {0x113, gmScriptCmdStaffEnded},
    {0x114, gmScriptCmdStaffReset},
    {0x115, gmScriptCmdStaffGone},
    {0x120, gmScriptCmdMsgBuild},
    {0x121, gmScriptCmdMsgBuilt},
    {0x122, gmScriptCmdMsgOpen},
    {0x123, gmScriptCmdMsgClosed},
    {0x124, gmScriptCmdMsgRelease},
    {0x125, gmScriptCmdMsgReleased},
    {0x126, gmScriptCmdStartMsg},
    {0x127, gmScriptCmdStartMsgDue},
    {0xFFFF, nullptr},  // end marker; never a command number
};

using Slots = std::array<GM_SCRIPT_CMD, kServiceGameMainCommands>;

// Value initialisation sets every slot to null first, so a number without a row stays null; 0x00F
// is one, lying between the rows for 0x00E and 0x010. Rows are then applied in list order, so if
// two rows had the same number, the later one would silently replace the earlier.
Slots buildSlots() {
  Slots slots{};
  for (const GM_SCRIPT_CMD_ROW& row : kRows) {
    // The bound test drops the 0xFFFF end marker, and just as quietly any row whose number does
    // not fit the array. kServiceGameMainCommands must therefore be greater than the highest
    // number in use: the last command row is 0x127, or 295, which needs at least 296 slots. Raise
    // that constant along with any higher number, or the new command will look unfilled.
    if (row.slot < slots.size()) slots[row.slot] = row.command;
  }
  return slots;
}

}  // namespace

// std::size counts the end marker too, so one is taken off: three commands plus the marker give a
// size of 4 and a count of 3. A marker moved from the last place would make this count cut off a
// real command. The pointer refers to static storage, so it stays valid and the caller must not
// free it.
GM_SCRIPT_CMD_ROWS gmScriptCmdRows() { return {kRows, static_cast<uint32_t>(std::size(kRows)) - 1}; }

// Null means either a number past the table or one with no row, and the two cannot be told apart
// here, so a caller has to test the result before calling through it.
GM_SCRIPT_CMD gmScriptCmdAt(uint32_t slot) {
  // The array is built on the first call and kept for the rest of the run; later calls only index
  // it. Because it is local to the function, a lookup does not depend on the order in which other
  // source files set up their globals, and the language makes the first build happen once even
  // with several threads.
  static const Slots slots = buildSlots();
  // slot is unsigned, so a negative number converted to it turns very large, -1 becoming
  // 4294967295, and this one comparison rejects it too.
  return slot < slots.size() ? slots[slot] : nullptr;
}

}  // namespace gm::script
