#include "online/net/gmNetCompulsion.h"

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "online/net/aoContext.h"
#include "online/net/aoInviteListener.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "shell/gsSeq.h"
#include "shell/gsUserSetup.h"

namespace {

gmNetCompulsion* gCompulsion = nullptr;

enum : int32_t { kSubLeave = 0, kSubDelete, kSubLobbyFlag, kSubLobbyWait };

// The per-frame order of every online phase. The sync layer's calls take a
// missing manager for a protocol error, so once the teardown has deleted it
// only the session is pumped.
void pumpNetwork() {
  const bool sync = aoSyncGet() != nullptr;
  if (sync) aoSyncSendStep();
  aoSessionStep();
  aoSessionRun();
  if (sync && aoSyncGet()) aoSyncReceive();
}

}  // namespace

void* gmNetCompulsion::operator new(size_t size) noexcept { return kyNew(size); }
void gmNetCompulsion::operator delete(void* p) { kyDelete(p); }

gmNetCompulsion::gmNetCompulsion() {
  gCompulsion = this;
  SetStep(&gmNetCompulsion::StepTeardown);
  Bind(kGmNetCompulsionTask, 0);
}

gmNetCompulsion::~gmNetCompulsion() {
  if (gCompulsion == this) gCompulsion = nullptr;
  Unbind();
}

int gmNetCompulsion::Update(int) {
  if (CurrentStep()) return StepUpdate();
  if (exitCode > 3) {
    // Ended before a step chose where to go: nobody plays on.
    gsMainPadIndex = -1;
    gsSubPadIndex = -1;
    gsUserResetPlayer(0);
    gsUserResetPlayer(1);
    exitCode = 0;
  }
  gsSeqExit(exitCode);
  gsSeqSwitch();
  delete this;
  return 1;
}

void gmNetCompulsion::StepTeardown() {
  pumpNetwork();
  AO_CONTEXT& ctx = aoCtx();
  switch (SubStep()) {
    case kSubLeave:
      ctx.syncIdle = 0;
      aoSyncDropChannels();
      aoSyncManagerDelete();
      if (ctx.session) ctx.session->Leave();
      SetSubStep(kSubDelete);
      break;
    case kSubDelete:
      // A session that has left resets itself and then leaves state 8.
      if (ctx.mode < 2 || !ctx.session || ctx.session->State() != aoLobbySession::kLeft) {
        aoSessionDelete();
        aoNetModeSet(kAoModeOnline);
        SetSubStep(kSubLobbyFlag);
      }
      break;
    case kSubLobbyFlag:
      ctx.lobbyActive = 0;
      SetSubStep(kSubLobbyWait);
      break;
    default:
      if (!ctx.lobbyActive) SetStep(&gmNetCompulsion::StepCheck);
      break;
  }
}

void gmNetCompulsion::StepCheck() {
  if (aoInvitePending()) {
    SetStep(&gmNetCompulsion::StepTakeInvitation);
    return;
  }
  exitCode = 0;
  StepEnd();
}

void gmNetCompulsion::StepTakeInvitation() {
  AO_CONTEXT& ctx = aoCtx();
  gsSubPadIndex = -1;
  gsUserResetPlayer(1);
  if (aoInviteListener* l = ctx.listener) {
    ctx.invitedLobby = l->lobby;
    l->pending = 0;
  }
  ctx.joinInvitation = 1;
  exitCode = 2;
  StepEnd();
}

void gmNetCompulsionCreate(void*) {
  // A full heap leaves the scene at once, to the title.
  if (!new gmNetCompulsion()) {
    gsSeqExit(0);
    gsSeqSwitch();
  }
}

gmNetCompulsion* gmNetCompulsionGet() { return gCompulsion; }
