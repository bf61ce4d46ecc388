/*
 * Runs one special stage as an object that deletes itself and is found through ssMainInst. Update
 * picks the online handshake pass or Frame by startMode; Frame checks for an end, exchanges input
 * online, then runs the main state, the world step, the pause logic and the draw state. An empty
 * main state or a set endRequest ends the loop. A pause is spread over two objects: the run
 * record's paused flag holds the states still, and the pause screen's disappearance tells Frame to
 * act on the choice made there. The free functions let other code steer the loop and give effects
 * the points they follow.
 */
#include "special_stage/loop/ssMain.h"

#include <new>

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "framework/kyTrace.h"
#include "framework/kyWindow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/aoPad.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/draw/ssGfx.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/screens/ssPause.h"
#include "special_stage/loop/ssReady.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/course/ssRingBlast.h"
#include "special_stage/draw/ssRingEffect.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/base/ssUtil.h"
#include "ui/dmLayout.h"

SsMain* ssMainInst = nullptr;
float ssStartLightFactor = 1.0f;
float ssResultFadeFactor = 0.0f;
int32_t ssMainCreateRefused = 0;

namespace {

// The layout player's mode while the loop runs: commands on key 31.
constexpr int32_t kLayoutCommandMode = 1;
constexpr uint32_t kLayoutCommandKey = 31;
// The online popup's message when a pad asks for a pause.
constexpr int32_t kPopupPauseMessage = 34;
// Effect kinds of the loop's own calls.
constexpr int32_t kEffectLocal = 7;
// Effects sit this far up a player's up vector.
constexpr float kEffectLift = 6.0f;
// The damage effect is pulled this far toward the camera.
constexpr float kDamagePull = 8.0f;
constexpr int32_t kDamageKnockLong = 120;

bool loopOnline() {
  return ssCoopMode == kSsCoopOnline;
}

int popupExists() {
  const auto f = gmGameHooks().netPopupExists;
  return f && f() ? 1 : 0;
}

void popupOpenMessage(int32_t message) {
  if (gmGameHooks().netPopupOpenMsg) gmGameHooks().netPopupOpenMsg(message);
}

// Online co-op given up: the program drops to online mode 1 and leaves the
// lobby session.
void onlineGiveUp() {
  if (ssHooks().onlineModeSet) ssHooks().onlineModeSet(1);
  if (gmGameHooks().netLobbyLeave) gmGameHooks().netLobbyLeave();
}

// The pause's switch of the loop's drawing.
void loopDrawEnabled(int32_t on) {
  if (ssMainInst) ssMainInst->drawEnabled = on;
}

// An effect can still hold the pointer after its loop has gone. Comparing it with ssMainInst
// before reading through it lets the anchors answer 1, which ends the effect, and not touch a
// deleted object.
SsMain* loopOf(void* user) {
  SsMain* m = static_cast<SsMain*>(user);
  return m && m == ssMainInst ? m : nullptr;
}

void addScaled(float* pos, const QX_VECTOR& base, const QX_VECTOR& dir, float s) {
  pos[0] = base.x + dir.x * s;
  pos[1] = base.y + dir.y * s;
  pos[2] = base.z + dir.z * s;
}

// With the player at (10, 20, 30) and an up vector of (0, 1, 0), the effect is moved to (10, 26,
// 30).
int32_t anchorAbove(int32_t i, float* pos, void* user) {
  const SsMain* m = loopOf(user);
  if (!m) return 1;
  addScaled(pos, m->world[i], m->up[i], kEffectLift);
  return 0;
}

int32_t anchorStartPlayer(int32_t i, float* pos, void* user) {
  const SsMain* m = loopOf(user);
  if (!m || !ssStartCurve || ssStartCurve->effectEnd) return 1;
  addScaled(pos, m->world[i], ssStartCurve->charOffset[i], 1.0f);
  return 0;
}

// Frame sets the countdown to 0 in every state but Play, so a trigger effect also ends when play
// is left.
int32_t anchorTrigger(int32_t i, float* pos, void* user) {
  const SsMain* m = loopOf(user);
  if (!m || !ssRunInst || ssRunInst->triggerCountdown == 0) return 1;
  pos[0] = m->world[i].x;
  pos[1] = m->world[i].y;
  pos[2] = m->world[i].z;
  return 0;
}

// The effect lasts while the knock timer is 120 or more, so it ends at 119, and sooner if
// keepControl or scatter is set. Its point is lifted 6 units along the up vector and then moved 8
// units toward the eye.
int32_t anchorDamage(int32_t i, float* pos, void* user) {
  const SsMain* m = loopOf(user);
  if (!m || !ssRunInst) return 1;
  const SS_RUN_PLAYER& b = ssRunInst->player[i];
  if (b.keepControl || b.knockTimer < kDamageKnockLong || b.scatter) return 1;
  QX_VECTOR p;
  qxVecScale(&p, &m->up[i], kEffectLift);
  qxVecAdd(&p, &p, &m->world[i]);
  QX_VECTOR toEye;
  qxVecSub(&toEye, &m->eye, &p);
  qxVecNormalize(&toEye, &toEye);
  addScaled(pos, p, toEye, kDamagePull);
  return 0;
}

}  // namespace

// --- the object -----------------------------------------------------------------

SsMain::SsMain() : aoMethodStateTable(2) {
  aoTaskOwnerSet::Resize(1);
  ssMapMotionInit(&motion[0]);
  ssMapMotionInit(&motion[1]);
  // The layout mode and key must be read before they are overwritten below, because the destructor
  // puts them back for the scenes that follow.
  layoutModeBefore_ = dmLayoutCommandMode;
  layoutKeyBefore_ = dmLayoutCommandKey;
  dmLayoutPoolsReset();
  dmLayoutCommandMode = kLayoutCommandMode;
  dmLayoutCommandKey = kLayoutCommandKey;
  ssInputInit();
  // A clean result is needed before the first frame: Frame tests its recorded flag, and the exit
  // is chosen from it once the loop has gone.
  ssResult = SS_RESULT{};
  // An online run begins with a newly made net instance and start mode 1, in which Update runs the
  // handshake pass and leaves Frame out.
  if (loopOnline()) {
    ssNetInstanceDelete();
    ssNetGetInstance();
    startMode = 1;
    SetState(0, &SsMain::OnlineStart);
  } else {
    startMode = 0;
    SetState(0, &SsMain::Init);
  }
  SetState(1, Method{});
  aoTaskOwnerSet::Bind(0, "SsMain", kSsMainPriority);
  ssMainInst = this;
  ssMainSeamsFill();
  ssCurvesSeamsFill();
}

SsMain::~SsMain() {
  ssNetInstanceDelete();
  ssInputRelease();
  if (ssMainInst == this) ssMainInst = nullptr;
  // The scenes after the special stage draw their layouts as before it.
  dmLayoutCommandMode = layoutModeBefore_;
  dmLayoutCommandKey = layoutKeyBefore_;
  aoTaskOwnerSet::Resize(0);
}

int SsMain::Update(int slot) {
  int end;
  if (slot == 0 && startMode == 0) {
    end = Frame();
  } else if (slot == 0 && startMode == 1) {
    end = FrameOnlineWait();
  } else {
    ssMainRequestEnd();
    return 0;
  }
  if (!end) return 0;
  // Update must return straight after this, since startMode and the state table went with the
  // object.
  delete this;
  return 1;
}

int SsMain::FrameOnlineWait() {
  if (ssNetSessionLost()) {
    ssResultRecordQuit();
    return 1;
  }
  aoStateTable::Run(0);
  return 0;
}

int SsMain::Frame() {
  // Online checks: the local player leaving, the peer gone, the session lost.
  if (loopOnline()) {
    // The choice to leave is only noted here and the end phase started; leftByChoice is kept until
    // the result is recorded below. The ssNetEnding test keeps the phase from being started again
    // on later frames.
    if (!ssNetEnding() && popupExists() && ssHooks().popupLeaveChosen && ssHooks().popupLeaveChosen() &&
        !ssResult.recorded) {
      leftByChoice = 1;
      ssNetStartEndPhase();
    }
    if (ssNetSawEnd()) {
      // The popup is asked to close on each frame until ssIsPopupBusy answers nonzero; then the
      // result is recorded and the loop told to end.
      if (!ssIsPopupBusy()) {
        ssPopupCloseRequest();
      } else if (!ssResult.recorded) {
        ssResultRecordPeerLeft(leftByChoice);
        endRequest = 1;
      }
    } else if (ssNetSessionLost() && !ssNetValuesAgreed()) {
      ssResultRecordQuit();
      endRequest = 1;
    }
  }

  // The pause screen has to go before the loop does. While it exists each frame asks it to close
  // and returns, with no state run, and the first frame without it returns 1.
  if (!Record(0) || endRequest) {
    if (ssPauseInst) {
      ssPauseRequestClose();
      return 0;
    }
    return 1;
  }

  bool runMain = true;
  if (loopOnline()) {
    // Without confirmed input from both players the main state must not advance, or the two peers
    // would drift apart. Only the draw state below still runs on such a frame.
    if (ssNetEnding() || ssNetSawEnd() || !ssNetInputReady()) {
      ssSoundSuppress();
      runMain = false;
    } else {
      SS_NET_INPUT own{};
      if (ssIsPopupBusy()) ssInputMakeRecord(&own);
      // The low byte of the path number travels with the input as a sign that both peers are in
      // the same place; path 300 is sent as 44.
      own.check = static_cast<uint8_t>(path & 0xFF);
      ssNetInputPut(own);
      const SS_NET_INPUT mine = ssNetInputConfirmed(0);
      const SS_NET_INPUT peer = ssNetInputConfirmed(1);
      ssInputStoreRecord(mine, 0);
      ssInputStoreRecord(peer, 1);
      // One matching frame resets the count, so only an unbroken row of differences counts. With a
      // limit of 30, co-op is given up on the 31st. Frames without confirmed input are not
      // counted.
      if (mine.check == peer.check) {
        desync = 0;
      } else if (++desync > kSsDesyncLimit) {
        onlineGiveUp();
      }
    }
  }

  if (runMain) {
    if (!ssRunInst || !ssRunInst->paused) {
      if (!IsRecord(&SsMain::Play)) {
        if (ssRunInst) ssRunInst->triggerFirst = ssRunInst->triggerCountdown = 0;
        if (ssRingBlastInst && !ssRingBlastInst->Running() && ssRingBlastAnyLive()) ssRingBlastClear();
      }
      aoStateTable::Run(0);
      TraceState();
      ssMainWorldStep(this);
      const int32_t request = ssMainPauseRequest();
      // Offline a request halts the run and opens the pause screen, which can switch the loop's
      // drawing through the function passed. Online the run is not halted, as the peer goes on
      // stepping; the request stops the vibration and opens a popup message.
      if (!loopOnline()) {
        if (request) {
          ssMainPauseOn();
          ssPauseCreate(loopDrawEnabled);
        }
      } else if (ssResult.recorded && !ssIsPopupBusy()) {
        ssPopupCloseRequest();
      } else if (request && ssIsPopupBusy()) {
        ssPadStopAll();
        popupOpenMessage(kPopupPauseMessage);
      }
    } else if (!ssPauseInst) {
      // The run is still paused but its screen has gone, so the choice is carried out. Restart and
      // quit return at once and skip the draw state; the default lifts the pause, this frame is
      // still drawn, and the main state runs again on the next one.
      switch (ssPauseResult) {
        case kSsPauseRestart:
          ssMainRestart();
          return 0;
        case kSsPauseQuit:
          ssResultRecord(0, 0, 0, 0);
          return 1;
        default:
          ssMainPauseOff();
          break;
      }
    }
  }

  if (drawEnabled) aoStateTable::Run(1);
  return 0;
}

// Writes one line per change of state, not per frame. A state that is not in the table is traced
// as "?", an empty slot as "none".
void SsMain::TraceState() {
  const Method now = Record(0);
  if (now == tracedState) return;
  tracedState = now;
  struct Name {
    void (SsMain::*state)();
    const char* name;
  };
  static const Name kNames[] = {
      {&SsMain::OnlineStart, "online start"},
      {&SsMain::Init, "init"},
      {&SsMain::StartSequence, "start sequence"},
      {&SsMain::StartMessage, "start message"},
      {&SsMain::StartWait, "start wait"},
      {&SsMain::Play, "play"},
      {&SsMain::PathSwitch, "path switch"},
      {&SsMain::CheckpointPass, "checkpoint passed"},
      {&SsMain::CheckpointFail, "checkpoint failed"},
      {&SsMain::EmeraldFail, "emerald failed"},
      {&SsMain::EmeraldClear, "emerald cleared"},
      {&SsMain::ResultFail, "result: failed"},
      {&SsMain::ResultEmeraldFail, "result: emerald failed"},
      {&SsMain::ResultClear, "result: cleared"},
  };
  const char* name = now ? "?" : "none";
  for (const Name& n : kNames) {
    if (State(n.state) == now) name = n.name;
  }
  kyTrace("special stage %d state %s", int{gmStageNo}, name);
}

// The pause is lifted first, so that the music stop below comes after the resume in
// ssMainPauseOff. Drawing is switched on again because the pause screen may have left it off.
void SsMain::Restart() {
  if (ssRunInst && ssRunInst->paused) {
    ssPauseRequestClose();
    ssMainPauseOff();
  }
  ssCurvesDeleteAll();
  ssFixClearAll();
  ssSoundResetLoops();
  ssSoundStopMusic(0);
  drawEnabled = 1;
  ssRingEffectEnd();
  if (loopOnline()) {
    ssNetInstanceDelete();
    ssNetGetInstance();
    startMode = 1;
    SetState(0, &SsMain::OnlineStart);
    SetState(1, Method{});
  } else {
    startMode = 0;
    SetState(0, &SsMain::Init);
  }
  SetFrameCounter(0, 0);
  SetFrameCounter(1, 0);
}

QX_VECTOR SsMain::EffectPoint(int32_t player) const {
  QX_VECTOR p;
  qxVecScale(&p, &up[player], kEffectLift);
  qxVecAdd(&p, &p, &world[player]);
  return p;
}

// --- the loop's calls -----------------------------------------------------------

SsMain* ssMainCreate() {
  if (ssMainInst || ssMainCreateRefused) return nullptr;
  return new (std::nothrow) SsMain();
}

int ssMainExists() {
  return ssMainInst ? 1 : 0;
}

void ssMainRequestEnd() {
  ssResultRecordEmpty();
  if (ssMainInst) ssMainInst->endRequest = 1;
}

// Setting the paused flag is what makes Frame skip the main state and the world step; drawing is
// not stopped here.
void ssMainPauseOn() {
  if (ssRunInst) ssRunInst->paused = 1;
  if (ssGfxPasses().postEffectPaused) ssGfxPasses().postEffectPaused(1);
  gsSndPauseCues();
  ssSoundSetPaused(1);
  ssSoundPauseMusicMenu();
  ssPadStopAll();
}

void ssMainPauseOff() {
  if (ssGfxPasses().postEffectPaused) ssGfxPasses().postEffectPaused(0);
  if (ssRunInst) ssRunInst->paused = 0;
  gsSndResumeCues();
  ssSoundSetPaused(0);
  // Resumes the music only when the menu pause paused it.
  ssSoundResumeMusicMenu();
}

void ssMainRestart() {
  if (ssMainInst) ssMainInst->Restart();
}

// The first cause found wins: a press, then the main pad missing, then the sub pad in local co-op,
// then the window. With both pads pulled out the answer is 1.
int32_t ssMainPauseRequest() {
  if (!ssRunInst || !ssRunInst->pauseAllowed) return 0;
  const int32_t pressed = ssInputPausePressed();
  if (pressed) return pressed;
  if (!aoPadMainConnected()) return 1;
  if (ssCoopMode == kSsCoopLocal && !aoPadSubConnected()) return 2;
  if (kyWindowIsInactive()) return 1;
  return 0;
}

// The start point and the anchor use the same lift, so the effect does not jump on its first move.
// The loop is passed as the user pointer, which the anchor checks on each call. Player numbers
// other than 0 and 1 are ignored.
void ssMainPlayerEffect(int32_t player, int32_t kind) {
  SsMain* m = ssMainInst;
  if (!m || player < 0 || player > 1) return;
  const QX_VECTOR p = m->EffectPoint(player);
  ssEffectSpawn(&p.x, kind, player == 0 ? ssAnchorAbovePlayer1 : ssAnchorAbovePlayer2, m);
}

void ssMainPlayerEffectLocal(int32_t player) {
  SsMain* m = ssMainInst;
  if (!m || player < 0 || player > 1) return;
  const QX_VECTOR p = m->EffectPoint(player);
  ssEffectSpawnLocal(&p.x, kEffectLocal, player == 0 ? ssAnchorAbovePlayer1 : ssAnchorAbovePlayer2, m);
}

// The effect pool's callback carries no player number, so each player has a function of its own
// that fixes the index.
int32_t ssAnchorAbovePlayer1(float* pos, void* user) {
  return anchorAbove(0, pos, user);
}
int32_t ssAnchorAbovePlayer2(float* pos, void* user) {
  return anchorAbove(1, pos, user);
}
int32_t ssAnchorStartPlayer1(float* pos, void* user) {
  return anchorStartPlayer(0, pos, user);
}
int32_t ssAnchorStartPlayer2(float* pos, void* user) {
  return anchorStartPlayer(1, pos, user);
}
// The course effect is placed relative to player 1's position, whichever player leads.
int32_t ssAnchorStartCourse(float* pos, void* user) {
  const SsMain* m = loopOf(user);
  if (!m || !ssStartCurve || ssStartCurve->effectEnd) return 1;
  addScaled(pos, m->world[0], ssStartCurve->ringPoint, 1.0f);
  return 0;
}
int32_t ssAnchorTrigger1(float* pos, void* user) {
  return anchorTrigger(0, pos, user);
}
int32_t ssAnchorTrigger2(float* pos, void* user) {
  return anchorTrigger(1, pos, user);
}
int32_t ssAnchorDamage1(float* pos, void* user) {
  return anchorDamage(0, pos, user);
}
int32_t ssAnchorDamage2(float* pos, void* user) {
  return anchorDamage(1, pos, user);
}

// The constructor calls this for every loop; filling the slots again writes the same functions.
void ssMainSeamsFill() {
  ssMapSeams.mainExists = ssMainExists;
  ssMapSeams.playerEffect = ssMainPlayerEffect;
  // The course objects name kind 7, the only kind the local variant starts.
  ssMapSeams.playerEffectLocal = [](int32_t player, int32_t) { ssMainPlayerEffectLocal(player); };
}
