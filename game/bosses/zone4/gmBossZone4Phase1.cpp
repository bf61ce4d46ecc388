// The zone 4 fight's first phase (life 8 to 5): a sweep then a laser run
// along the top of the view, or a fly-by then a low laser attack, each
// ending while the boss drifts out to the left.
#include "game/bosses/zone4/gmBossZone4Data.h"
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmRand.h"

namespace gm::boss::zone4 {
namespace {

// Runs one attack pattern as states on a stack: the phase picks a data row and pushes an entry,
// sweep or fly-by, and the entry hands over to its laser attack. Inside each of these parents,
// small states replace one another and the last one pops, which lets the parent go on. The states
// carry no running data of their own; the timer, move, turn, chosen row, hit mark and timed events
// live on the body, so each state sets what the next one reads. Both laser attacks share the arm,
// start and drift classes, built with different follow-up states.
constexpr uint32_t kZ4PatternRan = 0x2;
constexpr int32_t kZ4LeaveFrame = 60;
constexpr int32_t kZ4ClimbFrames = 120;

// Word 0 is the wait before the lasers start; word 16 chooses the entry, 0 for the sweep and
// anything else for the fly-by.
int32_t z4Row4Word(int32_t row, uint32_t at) { return gmBossZone4RowInt(gmBossZone4Row4(row), at); }

// The rider can be targeted only from the moment the lasers are armed until the body has drifted
// out; entering and leaving switch that off for the rest.
class CPhase1 : public CZ4Parent {
 public:
  CPhase1() : CZ4Parent("CPhase1") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // A roll of 0 to 99 picks the row, which stays in patternRow for the whole pattern.
    const int32_t r = int32_t(gmRand() % 100u);
    b->patternRow = gmBossZone4PickRowA(r, gmBossZone4PhaseOfFour());
    b->hitByte = 0;
    RiderTargetOff(true);
    gmStateStackPush(StackOf(owner), z4Row4Word(b->patternRow, 16) == 0 ? Sweep() : FlyBy());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth, PhaseSelect()); }
  void Leave(void* owner) override {
    CZone4Body* b = BodyOf(owner);
    RiderTargetOff(true);
    // Makes the next sweep fly in instead of rising from below. The override stop set here also
    // ends a temporary pose that is still running.
    b->progress |= kZ4PatternRan;
    b->hitByte = 0;
    b->overrideStop = 1;
  }
};

// The first sweep of the fight parks the body at a fixed point for a 30-frame timer and then
// rises; later ones fly in. Layout 0 keeps all hit boxes off meanwhile.
class CSweep : public CZ4Parent {
 public:
  CSweep() : CZ4Parent("CSweep") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    Stance(b, {.rotation = 0, .pose = 3, .layout = 0, .solids = 0});
    Stop(b);
    if (b->progress & kZ4PatternRan) {
      FlyInStart(b);
      gmStateStackPush(StackOf(owner), SweepArrive());
      return;
    }
    b->object->pos = GM_VEC3{0.0f, -128.0f, 0.0f};
    b->timer = 30;
    JetGroups(b, 1, 0);
    gmStateStackPush(StackOf(owner), SweepRise());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth, LaserRun()); }
  void Leave(void* owner) override { AtRest(BodyOf(owner)); }
};

class CSweepRise : public CZ4State {
 public:
  CSweepRise() : CZ4State("CSweepRise") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!TimerDone(b)) return;
    const float centre = gmBossZone4ViewRef();
    const float from[3] = {centre + 256.0f, Bottom() + 128.0f, kFar};
    const float to[3] = {centre + 128.0f, gmBossZone4ViewMiddleY(), kFar};
    // The 180-frame rise starts 128 below the view with a tilt of 15 degrees (2730 units). The
    // timer of 70 set below decides when SweepTurn begins to level it.
    PlaceAndMove(b, from, to, 180, 4, 2);
    qxQuatRotationZXY(&b->rotation, 0, 0x3FFF, 2730);
    b->timer = 70;
    Cue("k2_Boss4_01");
    Change(StackOf(owner), SweepTurn());
  }
};

class CSweepTurn : public CZ4State {
 public:
  CSweepTurn() : CZ4State("CSweepTurn") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // Called for its step alone; the result is ignored because the turn has to start before the
    // rise ends.
    MoveDone(b);
    if (!TimerDone(b)) return;
    QX_QUATERNION to;
    qxQuatRotationZXY(&to, 0, 0x3FFF, 0);
    const QX_QUATERNION from = b->rotation;
    // The turn gets the frames the move has left, about 110 of the 180, so the body comes level as
    // it arrives.
    gmBossZone4TurnStart(&from, &to, b, &b->turn, 1, b->move.framesLeft, 0);
    Change(StackOf(owner), SweepTurnDone());
  }
};

class CSweepTurnDone : public CZ4State {
 public:
  CSweepTurnDone() : CZ4State("CSweepTurnDone") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // Both steps run before either result is tested, so neither the move nor the turn stalls while
    // waiting for the other.
    const bool moved = MoveDone(b);
    const bool turned = gmBossZone4TurnStep(&b->turn, b);
    if (!moved || !turned) return;
    Pose(b, 5);
    Change(StackOf(owner), SweepLeave());
  }
};

// The entry for later sweeps: it waits for the move begun by FlyInStart and joins the first
// sweep's path at SweepLeave.
class CSweepArrive : public CZ4State {
 public:
  CSweepArrive() : CZ4State("CSweepArrive") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!MoveDone(b)) return;
    JetGroups(b, 1, 0);
    Pose(b, 5);
    Change(StackOf(owner), SweepLeave());
  }
};

class CSweepLeave : public CZ4State {
 public:
  CSweepLeave() : CZ4State("CSweepLeave") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    FollowScroll(b);
    // Without a model no motion runs: the boss leaves at once. A motion from
    // the data that ends before frame 60 lets it leave as it ends.
    const GM_MODEL* m = b->object->model;
    if (m && m->motionFrame[0] < float(kZ4LeaveFrame) && !(b->object->dispFlags & kGmDispEnded)) return;
    AdvanceOnce(b);
    const float to[3] = {b->object->pos.x, Top() - 192.0f, PlaneZ()};
    MoveTo(b, to, 120, 1, 0);
    Cue("k2_Boss4_11");
    // Once the body is 192 above the view this pops, and CSweep goes on to the laser run.
    Change(StackOf(owner), MoveThenPop(0));
  }
};

// Finishes a move that the state before it has started; that state must have set up the body's
// move.
class CMoveThenPop : public CZ4State {
 public:
  CMoveThenPop() : CZ4State("CMoveThenPop") {}
  void Update(void* owner, int depth) override {
    if (MoveDone(BodyOf(owner))) PopSelf(StackOf(owner), depth);
  }
};

class CWaitThenPop : public CZ4State {
 public:
  CWaitThenPop() : CZ4State("CWaitThenPop") {}
  void Update(void* owner, int depth) override {
    if (TimerDone(BodyOf(owner))) PopSelf(StackOf(owner), depth);
  }
};

// The laser attacks: the run along the top after a sweep, the low attack
// after a fly-by. They differ in their entry, their override pattern and
// the mode of their lasers.
class CLaserAttack : public CZ4Parent {
 public:
  CLaserAttack(const char* n, int32_t pattern) : CZ4Parent(n), overridePattern(pattern) {}
  void Update(void* owner, int depth) override {
    CZone4Body* b = BodyOf(owner);
    // Being on top means the child states are gone. Until then a recorded hit puts layout 2 on,
    // which sets the no-life flag and leaves one box on.
    if (IsTop(StackOf(owner), depth))
      PopSelf(StackOf(owner), depth);
    else if (b->hitByte)
      gmBossZone4BodySetHitLayout(2, b);
  }
  // Ends the timed events here as well, for the case that the attack is left while lasers are
  // still listed.
  void Leave(void* owner) override {
    CZone4Body* b = BodyOf(owner);
    ListEnd(b);
    AtRest(b);
  }
  bool HandleEvent(void* owner, const void* event, int) override {
    CZone4Body* b = BodyOf(owner);
    switch (EventId(event)) {
      // The hit is just recorded; Update and CLaserDrift react to it when they next run.
      case kGmZ4EventHit: b->hitByte = 1; return false;
      case kGmZ4EventLaserCharge: Override(b, overridePattern, 1); return true;
      default: return false;
    }
  }
  const int32_t overridePattern;
};

// Starts where the sweep left off, above the view, and crosses to 256 beyond the right edge in 240
// frames, while its height settles within the first 120.
class CLaserRun : public CLaserAttack {
 public:
  CLaserRun() : CLaserAttack("CLaserRun", 7) {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    Stance(b, {.rotation = 6, .pose = 6, .layout = 1, .solids = 1});
    const float to[3] = {gmBossZone4ViewRight() + 256.0f, Top() + 32.0f, b->object->pos.z};
    MoveTo(b, to, 240, 1, 0);
    // LaserRunClimb measures its curve from this height, so it has to be stored before that state
    // runs.
    b->savedY = b->object->pos.y;
    b->timer = kZ4ClimbFrames;
    JetGroups(b, 2, 0);
    Cue("k2_Boss4_01");
    gmStateStackPush(StackOf(owner), LaserRunClimb());
  }
};

// Places the body directly, 512 beyond the right edge and 32 above the bottom, so there is no
// climb and arming follows after a timer of 15.
class CLaserLow : public CLaserAttack {
 public:
  CLaserLow() : CLaserAttack("CLaserLow", 9) {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    Stance(b, {.rotation = 0, .pose = 8, .layout = 1, .solids = 1});
    b->timer = 15;
    Stop(b);
    b->object->pos = GM_VEC3{gmBossZone4ViewRight() + 512.0f, Bottom() - 32.0f, PlaneZ()};
    JetsOff(b);
    gmStateStackPush(StackOf(owner), LaserLowArm());
  }
};

class CLaserRunClimb : public CZ4State {
 public:
  CLaserRunClimb() : CZ4State("CLaserRunClimb") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    const bool done = TimerDone(b);
    const float target = Top() + 32.0f;
    float y = b->savedY;
    if (done) {
      y = target;
    } else {
      const float t = float(kZ4ClimbFrames - b->timer) / float(kZ4ClimbFrames);
      // Three passes leave (1 - t) cubed of the gap: halfway, a gap of 224 shrinks to 112, 56 and
      // then 28.
      for (int i = 0; i < 3; ++i) y += t * (target - y);
    }
    // Rewriting the start height of the running move bends its path: x keeps its own easing, and
    // once start and end heights agree the body flies level.
    b->move.start[1] = y;
    if (!MoveDone(b)) return;
    JetGroups(b, 1, 0);
    b->timer = 15;
    Change(StackOf(owner), LaserRunArm());
  }
};

class CLaserArm : public CZ4State {
 public:
  CLaserArm(const char* n, gm::CState* (*following)()) : CZ4State(n), next(following) {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    FollowScroll(b);
    if (!TimerDone(b)) return;
    // Cleared before the layout is restored, otherwise the parent would see the old hit and put
    // layout 2 back.
    b->hitByte = 0;
    gmBossZone4BodySetHitLayout(1, b);
    RiderTargetOff(false);
    b->timer = z4Row4Word(b->patternRow, 0);
    b->object->speed = GM_VEC3{gmGmkScroll.speed, 0.0f, 0.0f};
    // Begins at scroll speed, so the body stands still in the view and then slips left as this
    // builds up.
    b->object->accel = GM_VEC3{-0.1f, 0.0f, 0.0f};
    JetGroups(b, 1, 1);
    Cue("k2_Boss4_01");
    Change(StackOf(owner), next());
  }
  // A function rather than a state pointer, so the following state is not constructed until it is
  // needed.
  gm::CState* (*const next)();
};

class CLaserStart : public CZ4State {
 public:
  CLaserStart(const char* n, int32_t laserMode, gm::CState* (*following)())
      : CZ4State(n), mode(laserMode), next(following) {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    gmBossZone4BodyDriftLeft(b, b->patternRow, false);
    if (!TimerDone(b)) return;
    // If the list cannot be started no lasers are loaded, and the drift state follows all the
    // same.
    if (ListStart(b)) gmBossZone4EventsLoadLasers(&b->timedEvents, b->patternRow, mode);
    Change(StackOf(owner), next());
  }
  const int32_t mode;
  gm::CState* (*const next)();
};

// A row whose own drift does not carry the body left against the scroll
// (a speed of 0 or more, or no row at all) would hold the body on screen
// until a hit: once its lasers are over, it drifts out fast.
bool z4DriftHolds(int32_t row) { return !(gmBossZone4RowFloat(gmBossZone4Row4(row), 20) < 0.0f); }

// Drifts out to the left while the lasers play. A hit, coming within 128 of the left edge, or a
// finished list on a row that does not carry the body left, makes the drift fast.
class CLaserDrift : public CZ4State {
 public:
  CLaserDrift(const char* n, int32_t waitInstance) : CZ4State(n), wait(waitInstance) {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    GM_BOSS_TIMED_EVENTS& list = b->timedEvents;
    bool fast = false;
    if (b->hitByte) {
      // The list is not ended here: after this cancel it is still ticked below until it reports
      // that it is over.
      if (list.active) gmBossZone4EventsCancel(&list, false);
      fast = true;
    }
    if (b->object->pos.x <= gmBossZone4ViewLeft() + 128.0f) fast = true;
    if (list.active && gmBossZone4EventsTick(&list)) ListEnd(b);
    if (!list.active && z4DriftHolds(b->patternRow)) fast = true;
    if (!gmBossZone4BodyDriftLeft(b, b->patternRow, fast)) return;
    // The body is out of view with lasers still listed, so they are cancelled the other way and
    // the list is closed at once.
    if (list.active) {
      gmBossZone4EventsCancel(&list, true);
      ListEnd(b);
    }
    RiderTargetOff(true);
    FollowScroll(b);
    b->timer = 60;
    Change(StackOf(owner), WaitThenPop(wait));
  }
  const int32_t wait;
};

class CFlyBy : public CZ4Parent {
 public:
  CFlyBy() : CZ4Parent("CFlyBy") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    Stance(b, {.rotation = 0, .pose = 4, .layout = 0, .solids = 0});
    FlyAcrossStart(b);
    gmStateStackPush(StackOf(owner), FlyByCross());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth, LaserLow()); }
  void Leave(void* owner) override { AtRest(BodyOf(owner)); }
};

class CFlyByCross : public CZ4State {
 public:
  CFlyByCross() : CZ4State("CFlyByCross") {}
  void Update(void* owner, int depth) override {
    CZone4Body* b = BodyOf(owner);
    // Asked for on each frame until the body passes the left edge of the view.
    if (gmBossZone4ViewLeft() <= b->object->pos.x) b->cues.Play("k2_Boss4_12");
    if (MoveDone(b)) PopSelf(StackOf(owner), depth);
  }
};

}  // namespace

// Function statics are built on the first call and shared from then on, so a state must not keep
// data of one fight in its members.
gm::CState* Phase1() {
  static CPhase1 s;
  return &s;
}
gm::CState* Sweep() {
  static CSweep s;
  return &s;
}
gm::CState* SweepRise() {
  static CSweepRise s;
  return &s;
}
gm::CState* SweepTurn() {
  static CSweepTurn s;
  return &s;
}
gm::CState* SweepTurnDone() {
  static CSweepTurnDone s;
  return &s;
}
gm::CState* SweepArrive() {
  static CSweepArrive s;
  return &s;
}
gm::CState* SweepLeave() {
  static CSweepLeave s;
  return &s;
}
// Instance 0 serves the sweep and 1 the second phase's intro; other numbers give 0.
gm::CState* MoveThenPop(int32_t instance) {
  static CMoveThenPop s[2];
  return &s[instance == 1 ? 1 : 0];
}
// The laser run uses 0, the low attack 1 and the barrage 2; a number out of range gives 0.
gm::CState* WaitThenPop(int32_t instance) {
  static CWaitThenPop s[3];
  return &s[instance >= 0 && instance < 3 ? instance : 0];
}
gm::CState* LaserRun() {
  static CLaserRun s;
  return &s;
}
gm::CState* LaserRunClimb() {
  static CLaserRunClimb s;
  return &s;
}
gm::CState* LaserRunArm() {
  static CLaserArm s("CLaserRunArm", LaserRunStart);
  return &s;
}
gm::CState* LaserRunStart() {
  static CLaserStart s("CLaserRunStart", 0, LaserRunDrift);
  return &s;
}
gm::CState* LaserRunDrift() {
  static CLaserDrift s("CLaserRunDrift", 0);
  return &s;
}
gm::CState* FlyBy() {
  static CFlyBy s;
  return &s;
}
gm::CState* FlyByCross() {
  static CFlyByCross s;
  return &s;
}
gm::CState* LaserLow() {
  static CLaserLow s;
  return &s;
}
gm::CState* LaserLowArm() {
  static CLaserArm s("CLaserLowArm", LaserLowStart);
  return &s;
}
gm::CState* LaserLowStart() {
  static CLaserStart s("CLaserLowStart", 1, LaserLowDrift);
  return &s;
}
gm::CState* LaserLowDrift() {
  static CLaserDrift s("CLaserLowDrift", 1);
  return &s;
}

}  // namespace gm::boss::zone4
