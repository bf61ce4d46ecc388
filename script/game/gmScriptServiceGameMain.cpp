/*
 * Carries the state behind a cut-scene script's game commands and runs it frame by frame. Call
 * matches an id to this service, looks its low half up in the command table and runs the function
 * found there. Update does the base step, steers the held players, then turns the sway into a
 * camera position or a shake. Release is spread over calls: StartRelease blocks further commands,
 * and SweepItems then takes down one resource at a time, answering false until nothing is left.
 */
#include "script/game/gmScriptServiceGameMain.h"

#include <cmath>
#include <new>

#include "framework/gsTask.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "framework/kyMalloc.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/base/gmPlyDirection.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "script/engine/erServiceNames.h"
#include "script/game/gmScriptCmdTable.h"
#include "script/erScriptHooks.h"
#include "script/gmScriptManager.h"
#include "ui/dmMsgBox.h"
#include "game/player/draw/gmPlyBanks.h"

namespace gm::script {

namespace {

// Camera 0's flag: the script places the camera itself.
constexpr uint32_t kGameMainCameraScripted = 0x40;

// One random angle step: three draws, the first discarded.
int32_t swayDraw() {
  gmRand();
  const uint32_t second = gmRand();
  const uint32_t third = gmRand();
  // After the mask only bits 6-11 of the second draw survive, as bits 10-15; the third fills in
  // from its bit 6 up. Second 0x0FC0 and third 0xFFC0 give 0xFC00 | 0x3FF = 0xFFFF.
  return static_cast<int32_t>((((second & 0xFFC0u) << 4) | (third >> 6)) & 0xFFFFu);
}

}  // namespace

void gmScriptSwayStep(GM_SCRIPT_SWAY* sway) {
  // With period 3 the angles move on every third call; a zeroed record, period 0, moves them on
  // each call.
  if (++sway->counter < sway->period) return;
  sway->counter = 0;
  // The mask wraps the angle at a full turn: 0xFFF0 + 0x20 becomes 0x10.
  for (int32_t& angle : sway->angle) angle = (angle + swayDraw()) & 0xFFFF;
}

void gmScriptSwayOffset(const GM_SCRIPT_SWAY* sway, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = sway->amplitude[i] * qxSinAngle(static_cast<QX_ANGLE>(sway->angle[i]));
}

void gmScriptSteer(GM_PLY_WORK* player) {
  float dx = player->facingPoint.x - player->obj.pos.x;
  float dy = -player->facingPoint.y + player->obj.pos.y;
  float length = std::sqrt(dx * dx + dy * dy);
  // An offset of (30, 40) has length 50 and shrinks to (5.4, 7.2), giving z -2.25 and magnitude
  // 8.1. Shorter offsets pass unscaled, so the division never sees a zero length.
  if (length > 9.0f) {
    dx *= 9.0f / length;
    dy *= 9.0f / length;
    length = 9.0f;
  }
  const GM_VEC3 vec{dx, dy, -0.25f * length};
  gmPlySetDirection(player, &vec, 0.9f * length);
}

void gmScriptHeldEndHook(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head ? head->extra : nullptr);
  // Without a manager or an object only the record is skipped; the destroy below still runs.
  if (gmScriptManager && obj) {
    // Only the record that still holds this very player: one let go by the
    // script may hold another player by now.
    const uint8_t slot = gmPlyWork(obj)->slot;
    if (slot < kScriptHeldPlayers) {
      GM_SCRIPT_HELD& held = gmScriptManager->GameMain()->Held(slot);
      if (held.player == obj->handle) held = GM_SCRIPT_HELD{};
    }
  }
  // The player's own destroy: it gives back its slot, cues and models.
  gmPlyTaskDestroy(head);
}

// The base gets an empty table because Call finds its commands through gmScriptCmdAt.
CServiceGameMain::CServiceGameMain()
    : CService(er::script::kNativeFamilyGame, kServiceGameMainNumber, er::script::kGameServiceGameMainName,
               Table{nullptr, 0}) {
  idleBits_ = kGameMainReleasing;
}

ER_VM_RESULT CServiceGameMain::Call(uint32_t id, ER_VM_ARGS& args) {
  constexpr uint32_t prefix = er::script::kNativeFamilyGame << 8 | kServiceGameMainNumber;
  if (!IsReady() || (id >> 16) != prefix) return ER_VM_NOT_MINE;
  const GM_SCRIPT_CMD command = gmScriptCmdAt(id & 0xFFFF);
  if (!command) return ER_VM_NOT_MINE;
  // Tested after the lookup, so an unfilled number is still refused as not ours during release.
  if (flags_ & idleBits_) return ER_VM_CONTINUE;
  return command(*this, args);
}

CServiceGameMain::~CServiceGameMain() {
  if (flags_ & kGameMainFarLoaded) ReleaseFar();
  delete box_;
}

dmMsgBox* CServiceGameMain::MakeBox() {
  // A refused allocation leaves box_ null, so the next call tries again.
  if (!box_) box_ = new (std::nothrow) dmMsgBox();
  return box_;
}

void CServiceGameMain::CloseBox() {
  if (box_ && box_->IsShowing()) box_->Close();
}

void CServiceGameMain::ReleaseFar() {
  gmMapFarRelease(&far_);
  for (void*& archive : farArchive_) {
    kyHeapFree(archive);
    archive = nullptr;
  }
}

void CServiceGameMain::StartRelease() {
  if (!IsReady()) return;
  flags_ |= kGameMainReleasing;
  if (flags_ & kGameMainFarLoaded) gmMapFarEndTasksRecord(&far_);
  if (flags_ & kGameMainStaffRoll) {
    const ER_SCRIPT_HOOKS& h = erScriptHooks();
    if (h.staffRollResetStage) h.staffRollResetStage();
    // Clearing kGameMainMenuReady keeps SweepItems from resetting the stage a second time;
    // kGameMainStaffRoll stays, as the sweep must still wait for the menu.
    flags_ &= ~(kGameMainMenuReady | kGameMainStaffProgram);
  }
  CloseBox();
}

bool CServiceGameMain::Register(er::script::CScriptPlayer* player) {
  // A failed registration leaves the held records as they were.
  if (!CService::Register(player)) return false;
  for (GM_SCRIPT_HELD& h : held_) h = GM_SCRIPT_HELD{};
  return true;
}

void CServiceGameMain::Update() {
  if (IsReleased()) return;
  CService::Update();
  for (const GM_SCRIPT_HELD& h : held_) {
    GM_OBJ_WORK* obj = gmObjGet(h.player);
    // A held player with its own main2 is not steered.
    if (obj && !obj->main2) gmScriptSteer(gmPlyWork(obj));
  }
  gmScriptSwayStep(&sway_);
  GM_CAMERA* camera = gmCameraGet(0);
  if (!camera) return;
  float offset[3];
  gmScriptSwayOffset(&sway_, offset);
  if (camera->flags & kGameMainCameraScripted) {
    gmCameraSetPosition(sway_.base[0] + offset[0], sway_.base[1] + offset[1], sway_.base[2] + offset[2]);
    gmCameraUpdateScroll(camera);
  } else {
    gmCameraShakeState.disp = GM_VEC3{offset[0], offset[1], offset[2]};
    gmCameraShakeState.step = GM_VEC3{1.0f, 1.0f, 1.0f};
  }
}

void CServiceGameMain::ReleaseItems() {
  if (flags_ & kGameMainFarBuilt) gmMapFarEndTasksRecord(&far_);
  CloseBox();
}

bool CServiceGameMain::SweepItems() {
  if (flags_ & kGameMainFarBuilt) {
    // The models are let go once, while the poll below may need many calls; farLetGo_ remembers
    // that across them.
    if (!farLetGo_) {
      if (far_.active) gmMapFarReleaseModels(&far_);
      farLetGo_ = true;
    }
    // Its background effect is released before the scenery goes.
    if (far_.active && far_.effectOn && !gmMapFarReleasePoll(&far_)) return false;
    farLetGo_ = false;
    flags_ &= ~kGameMainFarBuilt;
    return false;
  }
  if (flags_ & kGameMainFarLoaded) {
    // The archives stay allocated until the model set reports its release done.
    if (!gmModelSetRelease()) return false;
    ReleaseFar();
    flags_ &= ~kGameMainFarLoaded;
    return false;
  }
  if (flags_ & kGameMainStaffRoll) {
    const ER_SCRIPT_HOOKS& h = erScriptHooks();
    if (flags_ & kGameMainMenuReady) {
      if (h.staffRollResetStage) h.staffRollResetStage();
      flags_ &= ~(kGameMainMenuReady | kGameMainStaffProgram);
    }
    // A hook that is not installed counts as a menu already gone.
    if (h.staffRollMenuGone && !h.staffRollMenuGone()) return false;
    flags_ &= ~kGameMainStaffRoll;
    gmDemoPlay = 0;
    return false;
  }
  if (box_) {
    if (!box_->IsClosed()) {
      CloseBox();
      return false;
    }
    // Release is asked for once; later calls only wait for it to finish before the delete.
    if (!box_->InReleaseState() && !box_->IsReleased()) box_->Release();
    if (!box_->IsReleased()) return false;
    delete box_;
    box_ = nullptr;
    return false;
  }
  return true;
}

GM_SCRIPT_ADDRESS gmScriptArgAddress(ER_VM_CONTEXT* machine, uint32_t value) {
  // Zero is refused here although it lies below the global limit, so a script cannot name global
  // word 0 by address.
  if (!machine || value == 0 || (value >= kErVmGlobalWords && value < kErVmPoolBase)) return {nullptr, 0};
  uint32_t count = 0;
  uint32_t* words = erVmAddress(machine, nullptr, value, &count);
  return words ? GM_SCRIPT_ADDRESS{words, count} : GM_SCRIPT_ADDRESS{nullptr, 0};
}

}  // namespace gm::script
