// The zone 4 fight's last phase (life 1) and its defeat: the boss carries
// missiles at the right edge and lunges up and down while volleys fly at
// the players; every damage sends the fight back to phase selection. The
// defeat turns the boss over, launches the rider and lets the body fall out
// of the view, then hands the end of the fight to the arena.
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4Missile.h"
#include "game/bosses/zone4/gmBossZone4Rider.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::boss::zone4 {
namespace {

constexpr float kZ4LungeOffset[2] = {-96.0f, 96.0f};
constexpr int32_t kZ4DefeatEffect = 165;
constexpr int32_t kZ4FallEffectRow = 14;
constexpr uint16_t kZ4FallRumble = 0x4000;
constexpr float kZ4FallRumbleFrames = 120.0f;

// A body without a model counts as ended, so the states that wait on this test move on instead of
// holding.
bool z4MotionEnded(const CZone4Body* b) { return !b->object->model || (b->object->dispFlags & kGmDispEnded); }

// The arena's drifters started afresh (the first after `countdown` frames)
// or stopped.
void z4Spawner(bool on, int32_t countdown) {
  // ArenaOf can return null, and then nothing changes. Both uses reset spawnIndex, so a later
  // start begins again at the first entry.
  if (CZone4Arena* a = ArenaOf()) {
    a->spawnerOn = on;
    a->spawnIndex = 0;
    a->spawnCountdown = countdown;
  }
}

// An effect that rides the body `z` in front of it.
void z4Ride(GM_EFF_WORK* e, float z) {
  // Callers pass the result of a spawn straight in, so a null effect is dropped here rather than
  // at each call.
  if (!e) return;
  e->obj.flags |= kGmObjFollowParent;
  e->obj.parentOffset = GM_VEC3{0.0f, 0.0f, z};
}

// The stance of the last phase's entry and of the defeat: rotation preset 1,
// mirrored, the pose forced, hit layout and solid preset 0.
void z4ForcedAtRight(CZone4Body* b, int32_t pose) {
  // The forced flag sends the pose through ForcedPose, which also ends a running override, so a
  // hit reaction does not carry over into the intro or the defeat.
  Stance(b, {.rotation = 1, .mirrored = true, .pose = pose, .forced = true, .layout = 0, .solids = 0});
}

// A lunge for the cursor's item.
void z4Lunge(CZone4Body* b) {
  GM_BOSS_VOLLEY_ITEM item;
  // The item is looked up with the cursor as it stands, so z4CursorOn or the step to the next item
  // has to come before this call.
  gmBossZone4VolleyItem(&item, b->volleyCursor[0], b->volleyCursor[1]);
  // Side 1 takes the offset 96 and each other side -96. The x handed over, 64 inside the right
  // edge, is the column where AtRightEdge puts the body.
  gmBossZone4BodyLungeStart(item.delay, &b->lunge, b, kZ4LungeOffset[item.side == 1 ? 1 : 0],
                            gmBossZone4ViewRight() - 64.0f);
}

// Slot 0 holds the volley, slot 1 the item within it and slot 2 the item count. Volley 2 with five
// items gives {2, 0, 5}.
void z4CursorOn(CZone4Body* b, int32_t volley) {
  b->volleyCursor[0] = volley;
  b->volleyCursor[1] = 0;
  b->volleyCursor[2] = gmBossZone4VolleyLength(volley);
}

// Parent state of the entry. Its children hand over in a fixed chain, Phase3Pose, Phase3Drifters,
// Phase3Catch, Phase3Climb and Phase3Speed, and the last one pops itself. Only then does
// AfterChildren find this state on top and replace it with Phase3.
class CPhase3Intro : public CZ4Parent {
 public:
  CPhase3Intro() : CZ4Parent("CPhase3Intro") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (CZone4Arena* a = ArenaOf()) a->flags |= kGmBossZone4RingsCleared;
    z4ForcedAtRight(b, 15);
    // The skip bit on the rider stays set through the whole entry, until CPhase3 clears it.
    RiderTargetOff(true);
    Stop(b);
    AtRightEdge(b);
    HoldTornado(-128.0f, 64.0f);
    gmBossZone4SetSpeedRow(3, ArenaOf());
    JetGroups(b, 0, 2);
    gmBossZone4BodyBurst(b);
    Cue("k2_Boss4_04");
    gmStateStackPush(StackOf(owner), Phase3Pose());
  }
  void Update(void* owner, int depth) override {
    // Copying the scroll speed on each update keeps the body level with the view while the speed
    // rows set by the children change it.
    FollowScroll(BodyOf(owner));
    AfterChildren(owner, depth, Phase3());
  }
  void Leave(void* owner) override { AtRest(BodyOf(owner)); }
};

class CPhase3Pose : public CZ4State {
 public:
  CPhase3Pose() : CZ4State("CPhase3Pose") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!z4MotionEnded(b)) return;
    Pose(b, 16);
    // TimerDone in the next state counts this down, so the drifters start on its 20th update.
    b->timer = 20;
    Change(StackOf(owner), Phase3Drifters());
  }
};

class CPhase3Drifters : public CZ4State {
 public:
  CPhase3Drifters() : CZ4State("CPhase3Drifters") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!TimerDone(b)) return;
    z4Spawner(true, 60);
    // The timer is shared by the states, so each one loads it for its successor before the change.
    // Here it holds Phase3Catch back for at least 120 updates.
    b->timer = 120;
    Change(StackOf(owner), Phase3Catch());
  }
};

class CPhase3Catch : public CZ4State {
 public:
  CPhase3Catch() : CZ4State("CPhase3Catch") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // TimerDone stands first so that the count runs on whether or not the tornado is ready. Once
    // at zero it stays true, and the state then waits for the tornado alone.
    if (!TimerDone(b) || !TornadoReady()) return;
    gmBossZone4SetScrollRow(3, ArenaOf());
    TornadoRequest(kGmTornadoReqCatch);
    JetGroups(b, 0, 3);
    Cue("k2_Boss4_01");
    Change(StackOf(owner), Phase3Climb());
  }
};

class CPhase3Climb : public CZ4State {
 public:
  CPhase3Climb() : CZ4State("CPhase3Climb") {}
  void Update(void* owner, int) override {
    // Waits for the scroll row that Phase3Catch started, so the next speed row is not set before
    // the climb is over.
    if (!gmBossZone4ScrollRowDone()) return;
    gmBossZone4SetSpeedRow(4, ArenaOf());
    Change(StackOf(owner), Phase3Speed());
  }
};

class CPhase3Speed : public CZ4State {
 public:
  CPhase3Speed() : CZ4State("CPhase3Speed") {}
  void Update(void* owner, int depth) override {
    const CZone4Arena* a = ArenaOf();
    // Without an arena there is no speed to wait for, and the state passes on at once.
    if (a && !a->SpeedReached()) return;
    gmBossZone4SetSpeedRow(0, ArenaOf());
    TornadoRequest(kGmTornadoReqFree);
    // Popping rather than changing puts CPhase3Intro back on top, which is its signal to go on to
    // Phase3.
    PopSelf(StackOf(owner), depth);
  }
};

// The phase proper. CVolleys runs as its child without an end of its own, so the usual way out is
// the hit event. What Enter switches on, the progress bit and the rider as a target, Leave takes
// back.
class CPhase3 : public CZ4Parent {
 public:
  CPhase3() : CZ4Parent("CPhase3") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (CZone4Arena* a = ArenaOf()) a->flags |= kGmBossZone4RingsCleared;
    b->progress |= kGmZ4BodyLastPhase;
    RiderTargetOff(false);
    JetGroups(b, 0, 3);
    gmStateStackPush(StackOf(owner), Volleys());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth, PhaseSelect()); }
  void Leave(void* owner) override {
    CZone4Body* b = BodyOf(owner);
    JetsOff(b);
    // Missiles still about are set off here, so none outlasts the phase that launched it.
    gmBossZone4DetonateMissiles();
    RiderTargetOff(true);
    b->progress &= ~kGmZ4BodyLastPhase;
  }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    if (EventId(event) != kGmZ4EventHit) return false;
    // The children go first, which leaves this state on top for PopSelf. With the phase gone,
    // CBattle finds itself current on its next update and pushes PhaseSelect.
    PopTo(StackOf(owner), depth);
    PopSelf(StackOf(owner), depth);
    return true;
  }
};

// Keeps two volleys in hand, the one being played and the one after it. Enter spawns both, and
// CVolleysLunge refills the second whenever the first is used up.
class CVolleys : public CZ4Parent {
 public:
  CVolleys() : CZ4Parent("CVolleys") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    Stance(b, {.rotation = 1, .mirrored = true, .pose = 17, .layout = 4, .solids = 3});
    // Counted down by ScrollWait in CVolleysStart, so the first lunge starts after 60 updates.
    b->timer = 60;
    Stop(b);
    AtRightEdge(b);
    b->volley = gmBossZone4PickVolley();
    // The first argument is the volley that comes before the spawned one, with -1 for none. If the
    // picks are 2 and then 5, the calls are (-1, 2) and (2, 5).
    gmBossZone4SpawnVolley(-1, b, b->volley, 60);
    b->nextVolley = gmBossZone4PickVolley();
    gmBossZone4SpawnVolley(b->volley, b, b->nextVolley, 60);
    JetGroups(b, 0, 3);
    gmStateStackPush(StackOf(owner), VolleysStart());
  }
  void Update(void* owner, int depth) override {
    CZone4Body* b = BodyOf(owner);
    const GM_PLY_WORK* partner = gmPlyOfSlot(1);
    // Chosen anew on each update because the partner's mode can change during the phase. An empty
    // slot 1 gives preset 3.
    gmBossZone4BodySetSolids(b, partner && (partner->mode & kGmPlyMdTornadoBoxes) ? 4 : 3);
    AfterChildren(owner, depth);
  }
  void Leave(void* owner) override { JetsOff(BodyOf(owner)); }
};

class CVolleysStart : public CZ4State {
 public:
  CVolleysStart() : CZ4State("CVolleysStart") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!ScrollWait(b)) return;
    Stance(b, {.rotation = 1, .mirrored = true, .pose = 18});
    Stop(b);
    JetsOff(b);
    // The cursor must be set before z4Lunge, which reads its item through it.
    z4CursorOn(b, b->volley);
    z4Lunge(b);
    Change(StackOf(owner), VolleysLunge());
  }
};

class CVolleysLunge : public CZ4State {
 public:
  CVolleysLunge() : CZ4State("CVolleysLunge") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // Taken before the step so that the update on which the second leg begins can be told from the
    // later ones.
    const bool wasSecond = b->lunge.secondLeg != 0;
    // A true result means the lunge is over, so the cursor moves to the next item and a new lunge
    // starts in the same update.
    if (gmBossZone4BodyLungeStep(b, &b->lunge)) {
      ++b->volleyCursor[1];
      if (b->volleyCursor[1] >= b->volleyCursor[2]) {
        // While the next volley is spawned the index rests on the last valid item: with three
        // items, 3 goes back to 2. An empty volley gives 0.
        b->volleyCursor[1] = b->volleyCursor[2] > 0 ? b->volleyCursor[2] - 1 : 0;
        // The waiting volley becomes the current one before a new one is picked, so the spawn call
        // again gets the pair in playing order.
        b->volley = b->nextVolley;
        b->nextVolley = gmBossZone4PickVolley();
        gmBossZone4SpawnVolley(b->volley, b, b->nextVolley, 0);
        z4CursorOn(b, b->volley);
      }
      z4Lunge(b);
      return;
    }
    // Passes only on the single update where the second leg switches on, so the pose and the cue
    // come once per lunge.
    if (wasSecond || !b->lunge.secondLeg) return;
    GM_BOSS_VOLLEY_ITEM item;
    gmBossZone4VolleyItem(&item, b->volleyCursor[0], b->volleyCursor[1]);
    // Override gives way to an override already running, so a hit pose is not cut off by the lunge
    // pose. The cue plays either way.
    Override(b, item.side == 1 ? 20 : 19, 0);
    Cue("k2_Boss4_05");
  }
};

// Parent of the defeat, whose children run DefeatTurn, DefeatFall, DefeatCrash and then Idle. As
// Idle does not pop, this state stays on the stack, and CBattle uses that to ignore a repeated
// defeat event.
class CDefeat : public CZ4Parent {
 public:
  CDefeat() : CZ4Parent("CDefeat") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    z4ForcedAtRight(b, 23);
    RiderTargetOff(true);
    FollowScroll(b);
    QX_QUATERNION to;
    qxQuatRotationZXY(&to, 0, -0x3FFF, 0);
    // Copied after the stance above has applied its rotation preset, so the turn starts from that
    // preset and not from the attitude of the interrupted phase.
    const QX_QUATERNION from = b->rotation;
    gmBossZone4TurnStart(&from, &to, b, &b->turn, 1, 60, 0);
    z4Ride(gmEffSpawnExt(kZ4DefeatEffect, b->object), 64.0f);
    HoldTornado(-128.0f, 64.0f);
    TornadoRequest(kGmTornadoReqCatch);
    gmBossZone4SetSpeedRow(3, ArenaOf());
    z4Spawner(false, 0);
    JetGroups(b, 0, 3);
    gmStateStackPush(StackOf(owner), DefeatTurn());
  }
  void Leave(void* owner) override {
    CZone4Body* b = BodyOf(owner);
    b->flags &= ~kGmZ4BodyEmitting;
    RiderTargetOff(true);
    AtRest(b);
    z4Spawner(false, 0);
  }
};

class CDefeatTurn : public CZ4State {
 public:
  CDefeatTurn() : CZ4State("CDefeatTurn") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // The turn runs on while the motion plays. Its result is not needed here, because DefeatFall
    // keeps stepping the same turn and waits for its end.
    gmBossZone4TurnStep(&b->turn, b);
    if (!z4MotionEnded(b)) return;
    Pose(b, 24);
    b->timer = 30;
    Change(StackOf(owner), DefeatFall());
  }
};

class CDefeatFall : public CZ4State {
 public:
  CDefeatFall() : CZ4State("CDefeatFall") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // Stepped before any test so that the turn advances on each update, even while the timer or
    // the rider holds the fall back.
    const bool turned = gmBossZone4TurnStep(&b->turn, b);
    CZone4Rider* rider = gmBossZone4Rider();
    // TimerDone stays true once it reaches zero, so the defeat bit is what limits the launch
    // request to one.
    if (TimerDone(b) && !(b->flags & kGmZ4BodyDefeat)) {
      b->flags |= kGmZ4BodyDefeat;
      if (rider) rider->stateFlags |= kGmZ4RiderLaunch;
    }
    // The fall needs both the finished turn and a rider that has taken off, which CZone4Rider
    // reports with its flying bit. Without a rider the turn alone decides.
    if (!turned || (rider && !(rider->stateFlags & kGmZ4RiderFlying))) return;
    // MoveTo samples the position as its start, so this frame's share of the speed is added first:
    // at speed 12 the fall starts 12 further right.
    AdvanceOnce(b);
    const float to[3] = {gmBossZone4ViewRight() - 256.0f, Bottom() + 256.0f, b->object->pos.z};
    MoveTo(b, to, 300, 5, 2);
    b->flags |= kGmZ4BodyFalling;
    z4Ride(gmBossZone4SpawnEffect(b, kZ4FallEffectRow), 96.0f);
    gmBossZone4BodyStartDebris(b, 128.0f, 128.0f);
    JetGroups(b, 0, 2);
    Cue("k2_Boss4_06");
    // Sets the pace for the cue that DefeatCrash asks for on each update, so it has to come before
    // the change.
    CueEvery(b, -1, 30);
    gmBossZone4Rumble(kZ4FallRumble, kZ4FallRumbleFrames);
    Change(StackOf(owner), DefeatCrash());
  }
};

class CDefeatCrash : public CZ4State {
 public:
  CDefeatCrash() : CZ4State("CDefeatCrash") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    b->cues.Play("Boss0_02");
    if (!MoveDone(b)) return;
    Cue("Boss0_03");
    b->flags = (b->flags & ~kGmZ4BodyEmitting) | kGmZ4BodyDefeatDone;
    if (CZone4Arena* a = ArenaOf()) a->flags |= kGmBossZone4FightOver;
    // Idle keeps the stack above CBattle, which would otherwise become current and push
    // PhaseSelect again.
    Change(StackOf(owner), Idle());
  }
};

}  // namespace

// Each accessor returns one shared instance, built on first use. The states therefore keep nothing
// of their own, and what they need between updates lives in the body.
gm::CState* Phase3Intro() {
  static CPhase3Intro s;
  return &s;
}
gm::CState* Phase3Pose() {
  static CPhase3Pose s;
  return &s;
}
gm::CState* Phase3Drifters() {
  static CPhase3Drifters s;
  return &s;
}
gm::CState* Phase3Catch() {
  static CPhase3Catch s;
  return &s;
}
gm::CState* Phase3Climb() {
  static CPhase3Climb s;
  return &s;
}
gm::CState* Phase3Speed() {
  static CPhase3Speed s;
  return &s;
}
gm::CState* Phase3() {
  static CPhase3 s;
  return &s;
}
gm::CState* Volleys() {
  static CVolleys s;
  return &s;
}
gm::CState* VolleysStart() {
  static CVolleysStart s;
  return &s;
}
gm::CState* VolleysLunge() {
  static CVolleysLunge s;
  return &s;
}
// CBattle compares stack entries with this pointer to see whether the defeat is already running,
// so it must return the same instance on each call.
gm::CState* Defeat() {
  static CDefeat s;
  return &s;
}
gm::CState* DefeatTurn() {
  static CDefeatTurn s;
  return &s;
}
gm::CState* DefeatFall() {
  static CDefeatFall s;
  return &s;
}
gm::CState* DefeatCrash() {
  static CDefeatCrash s;
  return &s;
}

}  // namespace gm::boss::zone4
