/*
 * Answers script commands on play flags, the start demo, object type numbers, the map's lower edge
 * and the camera. Apart from the clip distances, the camera commands that use a camera object work
 * on camera 0, and those that read its base turn the sign of y for the script. The sway record in
 * the service is shared state: placing the camera or taking it from the game writes its base, and
 * the sway commands read or change its amplitudes and period. Float arguments are checked before
 * the values they feed are written, so a refused one leaves camera, offsets and sway unchanged.
 */
#include "script/game/gmScriptCmdState.h"

#include <cmath>

#include "framework/kyDebug.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

// Turns a script's object number into a type, by position, so the order must not change. Entry 0
// is -1, the same answer as for a number out of range. Some types, such as 47 and 25, appear
// twice, so a type does not lead back to one number.
const int32_t gmScriptObjTypes[kScriptObjTypes] = {
    -1,  96,  98,  220, 221, 249, 250, 251, 107, 150, 108, 262, 263, 223, 224, 225, 226, 227, 228, 229, 270,
    231, 232, 233, 234, 235, 236, 237, 265, 266, 271, 272, 273, 274, 275, 276, 239, 240, 241, 242, 243, 247,
    248, 252, 253, 255, 256, 258, 259, 261, 109, 110, 111, 112, 69,  70,  71,  72,  47,  48,  49,  24,  25,
    26,  35,  36,  47,  28,  29,  268, 269, 264, 238, 244, 245, 267, 257, 260, 254, 277, 278, 279, 280, 281,
    282, 283, 284, 285, 286, 287, 288, 289, 291, 292, 293, 294, 295, 246, 230, 25,  290, 222};
// A second, separate numbering: 1 gives 785 and 2 gives 225.
const int32_t gmScriptObjTypes2[3] = {-1, 785, 225};

namespace {

// Camera 0's flag bits the script reads and writes.
constexpr uint32_t kCamSnap = 0x1;
constexpr uint32_t kCamClamped = 0x20;
constexpr uint32_t kCamScripted = 0x40;
// The map's bottom less these gives the camera's lowest place (the earlier
// campaign's stages are drawn without the lower border).
constexpr int32_t kMapBottomMargin = 528;
constexpr int32_t kMapBottomMarginCampaign = 16;

// The zoom a script asks for, as a scale of the view: 1/64 to 64 (its
// inverse sizes the view in 16-bit world units).
constexpr ER_FLOAT_RANGE kZoomScale{0.015625f, 64.0f};

void setCameraFlag(uint32_t bit, bool on) {
  // Without a camera 0 the request is lost; it is not applied to a camera made later.
  if (GM_CAMERA* c = gmCameraGet(0)) c->flags = on ? c->flags | bit : c->flags & ~bit;
}

// The player whose camera offsets the script reads: held player 0, else the
// stage's first player.
GM_PLY_WORK* offsetPlayer(CServiceGameMain& service) {
  if (GM_OBJ_WORK* held = gmObjGet(service.Held(0).player)) return gmPlyWork(held);
  return gmPlyOfSlot(0);
}

}  // namespace

ER_VM_RESULT gmScriptCmdFlagGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t index = args.U(1);
  // The index test comes first and guards the two-entry bit table; any other index answers 0.
  args.Set(0, index < 2 && (gmPlayFlags & gmScriptFlagBits[index]) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdFlagSet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t index = args.U(1);
  if (index < 2) gmPlayFlags = args.U(0) ? gmPlayFlags | gmScriptFlagBits[index] : gmPlayFlags & ~gmScriptFlagBits[index];
  // Word 0 carries the new value in and 0 out, so it must be read before this line. It is
  // overwritten even when the index was out of range.
  args.Set(0, 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdDemoFinishing(CServiceGameMain&, ER_VM_ARGS& args) {
  const start_demo::CStartDemo* demo = gmStartDemoHeld();
  args.Set(0, demo && demo->IsFinishPending() ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdDemoHold(CServiceGameMain&, ER_VM_ARGS& args) {
  const bool on = args.U(0) != 0;
  if (start_demo::CStartDemo* demo = gmStartDemoHeld()) demo->Hold(on);
  // Set whether or not a start demo exists, so the global follows the script even with nothing to
  // hold.
  gmDemoPlay = on ? 1 : 0;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdScale32(CServiceGameMain&, ER_VM_ARGS& args) {
  for (uint32_t i = 0; i < 3; ++i) args.SetF(i, 3.2f);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlayFlagsReset(CServiceGameMain&, ER_VM_ARGS&) {
  // Replaces the whole word: bits 0x4 and 0x10 are on afterwards and the rest are off, including
  // any that gmScriptCmdFlagSet had set outside these two.
  gmPlayFlags = 0x14;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdDemoSignal(CServiceGameMain&, ER_VM_ARGS& args) {
  if (start_demo::CStartDemo* demo = gmStartDemoHeld()) demo->SetSignalStart(args.U(0) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdDemoRelease(CServiceGameMain&, ER_VM_ARGS& args) {
  if (start_demo::CStartDemo* demo = gmStartDemoHeld()) demo->SetReleasePlayers(args.U(0) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdZero(CServiceGameMain&, ER_VM_ARGS& args) {
  args.Set(0, 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdSix(CServiceGameMain&, ER_VM_ARGS& args) {
  args.Set(0, 6);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdObjType(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t n = args.U(1);  // unsigned: negative numbers give -1 too
  // Number 0 passes the range test and gets its -1 from the table.
  args.SetI(0, n < kScriptObjTypes ? gmScriptObjTypes[n] : -1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdObjType2(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t n = args.U(1);
  args.SetI(0, n < 3 ? gmScriptObjTypes2[n] : -1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMapBottom(CServiceGameMain&, ER_VM_ARGS& args) {
  const int32_t margin = gmStageNo >= 28 ? kMapBottomMarginCampaign : kMapBottomMargin;
  // With a map bottom of 2000 the result is 1472 before stage 28 and 1984 from it on.
  args.SetF(0, float(gmMapBounds().bottom - margin));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdSpecialBoth(CServiceGameMain&, ER_VM_ARGS& args) {
  uint32_t bits = 0;
  // The hook may be absent, and the answer is then 0.
  if (const auto both = gmGameHooks().netSpecialClearBoth) {
    for (int32_t i = 0; i < 7; ++i)
      if (both(i)) bits |= 1u << i;
  }
  args.Set(0, bits);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraBase(CServiceGameMain&, ER_VM_ARGS& args) {
  if (const GM_CAMERA* c = gmCameraGet(0)) {
    args.SetF(0, c->base.x);
    args.SetF(1, -c->base.y);
    // The 50 taken off z sets this apart from gmScriptCmdCameraPos: a base of 10, 20, 100 reads as
    // 10, -20, 50 here and as 10, -20, 100 there.
    args.SetF(2, c->base.z - 50.0f);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraPlace(CServiceGameMain& service, ER_VM_ARGS& args) {
  float at[3];
  if (!erArgFloats(args, 0, 3, kErFloatWorld, "0x011 camera place", at)) return ER_VM_CONTINUE;
  const float x = at[0], y = at[1], z = at[2];
  gmCameraSetPosition(x, y, z);
  // The base has to follow the placement: while the camera is scripted the service puts it at this
  // base, and an old one would pull it back.
  GM_SCRIPT_SWAY& sway = service.Sway();
  sway.base[0] = x;
  sway.base[1] = y;
  sway.base[2] = z;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdOffsetGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (const GM_PLY_WORK* p = offsetPlayer(service)) {
    // Nonzero in word 0 selects the target offset, 0 the current one; gmScriptCmdOffsetSet uses
    // the same choice.
    const float* pair = args.U(0) ? p->cameraTargetOffset : p->cameraOffset;
    args.SetF(1, pair[0]);
    args.SetF(2, pair[1]);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdOffsetSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  float offset[2];
  if (!erArgFloats(args, 1, 2, kErFloatWorld, "0x013 camera offset", offset)) return ER_VM_CONTINUE;
  if (GM_PLY_WORK* p = offsetPlayer(service)) {
    float* pair = args.U(0) ? p->cameraTargetOffset : p->cameraOffset;
    pair[0] = offset[0];
    pair[1] = offset[1];
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraPos(CServiceGameMain&, ER_VM_ARGS& args) {
  if (const GM_CAMERA* c = gmCameraGet(0)) {
    args.SetF(0, c->base.x);
    args.SetF(1, -c->base.y);
    args.SetF(2, c->base.z);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraClamp(CServiceGameMain&, ER_VM_ARGS& args) {
  // The argument is inverted: 0 sets the bit and nonzero clears it. The query below inverts it
  // again, so it returns what was set.
  setCameraFlag(kCamClamped, args.U(0) == 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraClampGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const GM_CAMERA* c = gmCameraGet(0);
  // Without a camera the answer is 0, and it goes to word 1. The game and snap queries answer 1 in
  // that case and use word 0.
  args.Set(1, c && !(c->flags & kCamClamped) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraGame(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_CAMERA* c = gmCameraGet(0);
  if (!c) return ER_VM_CONTINUE;
  if (args.U(0)) {
    // Giving the camera back clears the bit alone; the sway keeps its base for the next time.
    c->flags &= ~kCamScripted;
    return ER_VM_CONTINUE;
  }
  // The service places the camera at the sway's base from now on: the base
  // starts where the camera is, so the camera stays put.
  c->flags |= kCamScripted;
  GM_SCRIPT_SWAY& sway = service.Sway();
  // The same conversion as in gmScriptCmdCameraBase, with y negated and 50 taken off z.
  sway.base[0] = c->base.x;
  sway.base[1] = -c->base.y;
  sway.base[2] = c->base.z - 50.0f;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraGameGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const GM_CAMERA* c = gmCameraGet(0);
  args.Set(0, !c || !(c->flags & kCamScripted) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraSnap(CServiceGameMain&, ER_VM_ARGS& args) {
  setCameraFlag(kCamSnap, args.U(0) == 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCameraSnapGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const GM_CAMERA* c = gmCameraGet(0);
  args.Set(0, !c || !(c->flags & kCamSnap) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdSwayGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  float offset[3];
  // The script receives the offset worked out from the sway, not the amplitudes it set; only the
  // period comes back as stored.
  gmScriptSwayOffset(&service.Sway(), offset);
  for (uint32_t i = 0; i < 3; ++i) args.SetF(i, offset[i]);
  args.SetI(3, service.Sway().period);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdSwaySet(CServiceGameMain& service, ER_VM_ARGS& args) {
  float amplitude[3];
  if (!erArgFloats(args, 0, 3, kErFloatWorld, "0x01C camera sway", amplitude)) return ER_VM_CONTINUE;
  GM_SCRIPT_SWAY& sway = service.Sway();
  // Amplitudes and period change while the base stays, so the sway goes on around the same place.
  for (uint32_t i = 0; i < 3; ++i) sway.amplitude[i] = amplitude[i];
  sway.period = args.I(3);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdZoomGet(CServiceGameMain&, ER_VM_ARGS& args) {
  // The manager stores the inverse of the script's scale: a zoom of 0.5 reads as 2. The test keeps
  // a zoom of 0 from being divided by.
  args.SetF(0, gmCameraMgr.zoom != 0.0f ? 1.0f / gmCameraMgr.zoom : 0.0f);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdZoomTo(CServiceGameMain&, ER_VM_ARGS& args) {
  // A scale of 0 leaves the target as it is (only the step is set).
  float scale = 0.0f;
  // Zero is let past the range check on purpose: it lies below the 1/64 minimum and would
  // otherwise be refused.
  if (args.F(0) != 0.0f && !erArgFloat(args, 0, kZoomScale, "0x01E camera zoom", &scale)) return ER_VM_CONTINUE;
  // A frame count of 0 reaches the target in one step.
  const uint32_t frames = args.U(1) ? args.U(1) : 1;
  // Stored as the inverse, as the getter expects: a scale of 2 gives a target of 0.5.
  if (scale != 0.0f) gmCameraMgr.zoomTarget = 1.0f / scale;
  gmCameraMgr.zoomStep = std::fabs(gmCameraMgr.zoom - scale) / float(frames);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdClipGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t n = args.U(0);
  // The bound is tested on the unsigned number before the lookup, so a negative one counts as no
  // camera and both distances read 0.
  const GM_CAMERA* c = n < kGmCameraMax ? gmCameraGet(int32_t(n)) : nullptr;
  args.SetF(1, c ? c->nearZ : 0.0f);
  args.SetF(2, c ? c->farZ : 0.0f);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdClipSet(CServiceGameMain&, ER_VM_ARGS& args) {
  float clip[2];
  if (!erArgFloats(args, 1, 2, kErFloatWorld, "0x020 camera clip", clip)) return ER_VM_CONTINUE;
  const uint32_t n = args.U(0);
  // Unlike the other camera commands this one can address any camera below kGmCameraMax; a number
  // with no camera behind it changes nothing.
  if (GM_CAMERA* c = n < kGmCameraMax ? gmCameraGet(int32_t(n)) : nullptr) {
    c->nearZ = clip[0];
    c->farZ = clip[1];
  }
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
