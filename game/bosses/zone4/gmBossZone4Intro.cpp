// The zone 4 fight's opening and its phase selection: the body waits for
// the arena's fight section, three lasers sweep the view while the tornado
// takes player 1, the boss flies in, falls behind the scroll and flies out
// while the tornado is brought to speed; then each phase is picked from the
// arena's life.
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/objects/gmDraw.h"

namespace gm::boss::zone4 {
namespace {

// Bits in the body's progress that let each tornado request go out once, though its condition can
// hold on many frames.
constexpr uint32_t kZ4IntroSentIn = 0x10;
constexpr uint32_t kZ4IntroSentOut = 0x20;
// Mode 3, kind 0, then lane, charge and firing. All three spawn on one frame, and the charges of
// 50, 110 and 190 spread the beams out in time.
constexpr GM_BOSS_LASER_ENTRY kZ4IntroLasers[3] = {{3, 0, 1, 50, 60}, {3, 0, 4, 110, 60}, {3, 0, 2, 190, 60}};
// By phase, for gmBossZone4PhaseOf: life 8 to 5 gives 1, 4 to 2 gives 2, 1 gives 3 and 0 gives 4.
// Life above 8 gives 0, for which CPhaseSelect has no state.
constexpr int32_t kZ4PhaseThresholds[5] = {-1, 8, 4, 1, 0};


bool z4RiderMotionEnded() {
  // A rider that is gone counts as ended, so the intro can't wait on it forever.
  const CPart* rider = CPartList::Get()->Find(2);
  return !rider || !rider->object || (rider->object->dispFlags & kGmDispEnded);
}

class CWaitArena : public CZ4State {
 public:
  CWaitArena() : CZ4State("CWaitArena") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    Stance(b, {.rotation = 0, .pose = 0, .layout = 0, .solids = 0});
    RiderTargetOff(true);
    JetsOff(b);
    b->object->pos = GM_VEC3{0.0f, -128.0f, 0.0f};
  }
  void Update(void* owner, int) override {
    const CZone4Arena* a = ArenaOf();
    if (a && (a->flags & kGmBossZone4FightOn)) Change(StackOf(owner), Intro());
  }
  void Leave(void* owner) override {
    RiderTargetOff(true);
    AtRest(BodyOf(owner));
  }
};

// Stays on the stack under its child. CIntroLasers and the steps after it replace one another with
// Change, until CIntroSettle pops itself and AfterChildren can bring in IntroEnd.
class CIntro : public CZ4Parent {
 public:
  CIntro() : CZ4Parent("CIntro") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    qxQuatRotationZXY(&b->rotation, 0, 0x3FFF, 2730);
    Stance(b, {.pose = 1, .layout = 0, .solids = 0});
    HoldTornado(-128.0f, 96.0f);
    // Set before the push: CIntroLasers counts this timer down and doesn't set it.
    b->timer = 30;
    JetsOff(b);
    gmStateStackPush(StackOf(owner), IntroLasers());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth, IntroEnd()); }
  void Leave(void* owner) override {
    JetsOff(BodyOf(owner));
    if (CZone4Arena* a = ArenaOf()) a->flags |= kGmBossZone4EndSection;
  }
};

class CIntroLasers : public CZ4State {
 public:
  CIntroLasers() : CZ4State("CIntroLasers") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // The 30 frames count only while the tornado is ready.
    if (TornadoReady()) TimerDone(b);
    if (b->timer != 0) return;
    for (const GM_BOSS_LASER_ENTRY& e : kZ4IntroLasers) gmBossZone4SpawnLaser(b, &e);
    gmGmkTornadoCatchLead();
    Change(StackOf(owner), IntroEnter());
  }
};

class CIntroEnter : public CZ4State {
 public:
  CIntroEnter() : CZ4State("CIntroEnter") {}
  void Update(void* owner, int) override {
    if (!TornadoReady()) return;
    CZone4Body* b = BodyOf(owner);
    FlyInStart(b);
    b->timer = 10;
    Change(StackOf(owner), IntroFlyIn());
  }
};

class CIntroFlyIn : public CZ4State {
 public:
  CIntroFlyIn() : CZ4State("CIntroFlyIn") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (TimerDone(b)) Pose(b, 2);
    if (gmBossZone4ViewLeft() < b->object->pos.x && !(b->progress & kZ4IntroSentIn)) {
      b->progress |= kZ4IntroSentIn;
      TornadoRequest(kGmTornadoReqMotion157);
    }
    // The share of the move already flown, 0 to 1: with 60 of 100 frames left it is 0.4, past the
    // 0.3 where the jets come on. A move of no frames counts as finished.
    const GM_BOSS_MOVE& m = b->move;
    float p = m.frames > 0 ? 1.0f - float(m.framesLeft) / float(m.frames) : 1.0f;
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    if (p >= 0.3f) JetGroups(b, 1, 1);
    if (!MoveDone(b)) return;
    // CIntroSlowDown works its speed out from a timer that starts at 60.
    b->timer = 60;
    JetGroups(b, 1, 0);
    Change(StackOf(owner), IntroSlowDown());
  }
};

class CIntroSlowDown : public CZ4State {
 public:
  CIntroSlowDown() : CZ4State("CIntroSlowDown") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    TimerDone(b);
    // Eases from scroll speed to 1 below it over 60 frames: at timer 30 the body flies 0.5 slower
    // than the scroll. The rider's motion, not this timer, decides when the intro moves on.
    const float t = float(60 - b->timer) / 60.0f;
    b->object->speed = GM_VEC3{gmGmkScroll.speed - t, 0.0f, 0.0f};
    if (!z4RiderMotionEnded()) return;
    Pose(b, 1);
    b->timer = 50;
    JetGroups(b, 2, 0);
    Cue("k2_Boss4_01");
    Change(StackOf(owner), IntroSpeedUp());
  }
};

class CIntroSpeedUp : public CZ4State {
 public:
  CIntroSpeedUp() : CZ4State("CIntroSpeedUp") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    const bool done = TimerDone(b);
    // The reverse ramp, from 1 below the scroll speed back up to it in 50 frames, taking over
    // where CIntroSlowDown levels off.
    const float t = float(50 - b->timer) / 50.0f;
    b->object->speed = GM_VEC3{gmGmkScroll.speed - 1.0f + t, 0.0f, 0.0f};
    if (!done) return;
    AdvanceOnce(b);
    const GM_VEC3& p = b->object->pos;
    const float to[3] = {gmBossZone4ViewRight() + 512.0f, p.y, p.z};
    MoveTo(b, to, 120, 5, 3);
    b->timer = 60;
    JetGroups(b, 2, 0);
    Change(StackOf(owner), IntroFlyOut());
  }
};

class CIntroFlyOut : public CZ4State {
 public:
  CIntroFlyOut() : CZ4State("CIntroFlyOut") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (TimerDone(b) && !(b->progress & kZ4IntroSentOut)) {
      b->progress |= kZ4IntroSentOut;
      TornadoRequest(kGmTornadoReqMotionEnd);
    }
    if (!MoveDone(b)) return;
    JetsOff(b);
    TornadoRequest(kGmTornadoReqRelease);
    // Speed row 2 holds until CIntroEnd selects row 0; CIntroSettle waits for the arena to reach
    // the speed.
    gmBossZone4SetSpeedRow(2, ArenaOf());
    b->timer = 90;
    Change(StackOf(owner), IntroSettle());
  }
};

class CIntroSettle : public CZ4State {
 public:
  CIntroSettle() : CZ4State("CIntroSettle") {}
  void Update(void* owner, int depth) override {
    CZone4Body* b = BodyOf(owner);
    const bool done = TimerDone(b);
    FollowScroll(b);
    const CZone4Arena* a = ArenaOf();
    // Both the 90 frames and the scroll speed must be in; without an arena the timer alone
    // decides.
    if (done && (!a || a->SpeedReached())) PopSelf(StackOf(owner), depth);
  }
};

class CIntroEnd : public CZ4State {
 public:
  CIntroEnd() : CZ4State("CIntroEnd") {}
  void Enter(void* owner, int) override {
    gmBossZone4SetSpeedRow(0, ArenaOf());
    Change(StackOf(owner), PhaseSelect());
  }
};

class CPhaseSelect : public CZ4State {
 public:
  CPhaseSelect() : CZ4State("CPhaseSelect") {}
  void Enter(void* owner, int) override {
    CZone4Arena* a = ArenaOf();
    const int32_t stored = a ? a->phase : 0;
    const int32_t now = PhaseNow();
    GM_STATE_STACK* s = StackOf(owner);
    // An unchanged phase goes back to its own state, a new one through its intro: stored 1 with
    // life 4 gives phase 2, so Phase2Intro is entered and 2 is stored; the next pass at life 3
    // goes straight to Phase2.
    if (stored == now) {
      gm::CState* next[5] = {nullptr, Phase1(), Phase2(), Phase3(), Defeat()};
      if (next[now]) Change(s, next[now]);
      return;
    }
    gm::CState* next[5] = {nullptr, Phase1(), Phase2Intro(), Phase3Intro(), Defeat()};
    if (next[now]) Change(s, next[now]);
    if (CZone4Arena* again = ArenaOf()) again->phase = PhaseNow();
  }
};

}  // namespace

int32_t PhaseNow() { return gmBossZone4PhaseOf(kZ4PhaseThresholds, 5); }

// Each state is one static object handed out on every call, so what must last between frames, such
// as timer and progress, is kept on the body.
gm::CState* WaitArena() {
  static CWaitArena s;
  return &s;
}
gm::CState* Intro() {
  static CIntro s;
  return &s;
}
gm::CState* IntroLasers() {
  static CIntroLasers s;
  return &s;
}
gm::CState* IntroEnter() {
  static CIntroEnter s;
  return &s;
}
gm::CState* IntroFlyIn() {
  static CIntroFlyIn s;
  return &s;
}
gm::CState* IntroSlowDown() {
  static CIntroSlowDown s;
  return &s;
}
gm::CState* IntroSpeedUp() {
  static CIntroSpeedUp s;
  return &s;
}
gm::CState* IntroFlyOut() {
  static CIntroFlyOut s;
  return &s;
}
gm::CState* IntroSettle() {
  static CIntroSettle s;
  return &s;
}
gm::CState* IntroEnd() {
  static CIntroEnd s;
  return &s;
}
gm::CState* PhaseSelect() {
  static CPhaseSelect s;
  return &s;
}

}  // namespace gm::boss::zone4
