// The zone 4 fight's second phase (life 4 to 2): the boss crosses the view
// once, then keeps to the right edge firing barrages of lasers and mines; a
// damage in the same phase pushes it back for a moment, one that changes
// the phase ends the barrage.
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/objects/gmRand.h"

namespace gm::boss::zone4 {
namespace {


// Drives the boss through an intro and then single barrages, as states on a stack. The intro
// crosses the view, waits and comes back in from the right before the phase proper starts. There a
// random row is picked and the barrage waits, plays its timed events and waits again, with both
// waits read from that row. A hit cuts the barrage off, either replacing it with the push-back or
// removing it, and afterwards control returns to the phase, which leads on to the phase choice.
// Timer, move and event list are on the body, set by one state for the next.
int32_t z4Row5Word(int32_t row, uint32_t at) { return gmBossZone4RowInt(gmBossZone4Row5(row), at); }

// Hit boxes and rider target stay off during the crossing, since layout 0 switches every box off.
class CPhase2Intro : public CZ4Parent {
 public:
  CPhase2Intro() : CZ4Parent("CPhase2Intro") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    Stance(b, {.rotation = 0, .pose = 10, .layout = 0, .solids = 0});
    RiderTargetOff(true);
    FlyAcrossStart(b);
    gmStateStackPush(StackOf(owner), Phase2Cross());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth, Phase2()); }
  void Leave(void* owner) override {
    RiderTargetOff(true);
    AtRest(BodyOf(owner));
  }
};

class CPhase2Cross : public CZ4State {
 public:
  CPhase2Cross() : CZ4State("CPhase2Cross") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (gmBossZone4ViewLeft() <= b->object->pos.x) b->cues.Play("k2_Boss4_12");
    if (!MoveDone(b)) return;
    JetsOff(b);
    // Not used here: it is the wait that Phase2Return sits out before bringing the body back.
    b->timer = 90;
    Change(StackOf(owner), Phase2Return());
  }
};

class CPhase2Return : public CZ4State {
 public:
  CPhase2Return() : CZ4State("CPhase2Return") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!ScrollWait(b)) return;
    Stance(b, {.rotation = 1, .mirrored = true, .pose = 11});
    Stop(b);
    JetsOff(b);
    InFromRight(b, 128.0f, 4, 2);
    JetGroups(b, 0, 2);
    Cue("k2_Boss4_01");
    // Finishes the move that InFromRight has just set up, then uncovers the intro, which goes on
    // to CPhase2.
    Change(StackOf(owner), MoveThenPop(1));
  }
};

// Covers one barrage: when it is over the phase choice runs again, so a new row is rolled whenever
// this state is entered anew.
class CPhase2 : public CZ4Parent {
 public:
  CPhase2() : CZ4Parent("CPhase2") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    const int32_t r = int32_t(gmRand() % 100u);
    b->patternRow = gmBossZone4PickRowB(r, gmBossZone4PhaseOfThree());
    // The rider can be targeted during the whole phase, except while CPushBack has switched it
    // off.
    RiderTargetOff(false);
    JetGroups(b, 0, 2);
    gmStateStackPush(StackOf(owner), Barrage());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth, PhaseSelect()); }
  void Leave(void* owner) override {
    JetsOff(BodyOf(owner));
    RiderTargetOff(true);
  }
};

class CBarrage : public CZ4Parent {
 public:
  CBarrage() : CZ4Parent("CBarrage") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // Layout 3 is the one that also turns on a box of the body's own set, box 1, beside two of the
    // stage object's.
    Stance(b, {.rotation = 1, .mirrored = true, .pose = 12, .layout = 3, .solids = 2});
    b->timer = z4Row5Word(b->patternRow, 12);
    Stop(b);
    AtRightEdge(b);
    JetGroups(b, 0, 2);
    gmStateStackPush(StackOf(owner), BarrageStart());
  }
  void Update(void* owner, int depth) override {
    // The body stands at the right edge without a move of its own, so it has to be carried with
    // the scroll on each frame.
    FollowScroll(BodyOf(owner));
    AfterChildren(owner, depth);
  }
  void Leave(void* owner) override {
    CZone4Body* b = BodyOf(owner);
    ListEnd(b);
    AtRest(b);
  }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    CZone4Body* b = BodyOf(owner);
    GM_STATE_STACK* s = StackOf(owner);
    switch (EventId(event)) {
      case kGmZ4EventHit: {
        const CZone4Arena* a = ArenaOf();
        // PhaseNow is compared with the phase stored in the arena. If they are equal the barrage
        // gives way to the push-back.
        if (a && PhaseNow() == a->phase) {
          PopAndChange(s, PushBack(), depth);
        } else {
          // The phase has changed, or there is no arena: the states above must go first, then the
          // barrage itself, which leaves CPhase2 on top to move on.
          PopTo(s, depth);
          PopSelf(s, depth);
        }
        return true;
      }
      case kGmZ4EventLaserCharge: Override(b, 13, 1); return true;
      default: return false;
    }
  }
};

class CBarrageStart : public CZ4State {
 public:
  CBarrageStart() : CZ4State("CBarrageStart") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!TimerDone(b)) return;
    // The events are loaded only into a list that could be started.
    if (ListStart(b)) gmBossZone4EventsLoadMixed(&b->timedEvents, b->patternRow);
    Change(StackOf(owner), BarrageRun());
  }
};

class CBarrageRun : public CZ4State {
 public:
  CBarrageRun() : CZ4State("CBarrageRun") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // True when the list has run out; word 16 of the row then gives the pause before the barrage
    // pops.
    if (!gmBossZone4EventsTick(&b->timedEvents)) return;
    ListEnd(b);
    b->timer = z4Row5Word(b->patternRow, 16);
    Change(StackOf(owner), WaitThenPop(2));
  }
};

// Pushes the boss back to the edge and returns it, changing the scroll row along the way. It has
// taken the barrage's place on the stack, so its end also leads back to CPhase2.
class CPushBack : public CZ4Parent {
 public:
  CPushBack() : CZ4Parent("CPushBack") {}
  void Enter(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    // The hit pose goes over the pose the stance asks for.
    HitOverride(b, kHitPattern);
    // Layout 2 sets the no-life flag and leaves a single box on while the boss is pushed back.
    Stance(b, {.rotation = 1, .mirrored = true, .pose = 14, .layout = 2, .solids = 1});
    RiderTargetOff(true);
    Stop(b);
    AtRightEdge(b);
    b->timer = 1;
    JetGroups(b, 0, 2);
    Cue("k2_Boss4_01");
    gmStateStackPush(StackOf(owner), PushBackOut());
  }
  void Update(void* owner, int depth) override { AfterChildren(owner, depth); }
  void Leave(void* owner) override {
    // PushBackEnd does this as well; here it covers leaving the state before that point, so the
    // scroll row is not left at 1 or 2.
    gmBossZone4SetScrollRow(0, ArenaOf());
    RiderTargetOff(true);
    AtRest(BodyOf(owner));
  }
};

class CPushBackOut : public CZ4State {
 public:
  CPushBackOut() : CZ4State("CPushBackOut") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    FollowScroll(b);
    if (!TimerDone(b)) return;
    AdvanceOnce(b);
    // Only x changes: y and z are taken from the body, which slides to the view's right edge in 60
    // frames.
    const float to[3] = {gmBossZone4ViewRight(), b->object->pos.y, b->object->pos.z};
    MoveTo(b, to, 60, 1, 0);
    gmBossZone4SetScrollRow(1, ArenaOf());
    JetGroups(b, 0, 3);
    Change(StackOf(owner), PushBackHold());
  }
};

// Nothing but the slide is awaited here; the timer of 1 then holds the body briefly before it
// returns.
class CPushBackHold : public CZ4State {
 public:
  CPushBackHold() : CZ4State("CPushBackHold") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    if (!MoveDone(b)) return;
    b->timer = 1;
    Change(StackOf(owner), PushBackReturn());
  }
};

class CPushBackReturn : public CZ4State {
 public:
  CPushBackReturn() : CZ4State("CPushBackReturn") {}
  void Update(void* owner, int) override {
    CZone4Body* b = BodyOf(owner);
    FollowScroll(b);
    if (!TimerDone(b)) return;
    // The body is stopped before the new move takes over its position.
    Stop(b);
    InFromRight(b, 0.0f, 1, 0);
    gmBossZone4SetScrollRow(2, ArenaOf());
    JetGroups(b, 0, 2);
    Change(StackOf(owner), PushBackEnd());
  }
};

class CPushBackEnd : public CZ4State {
 public:
  CPushBackEnd() : CZ4State("CPushBackEnd") {}
  void Update(void* owner, int depth) override {
    // Stepped first on each frame, so the body keeps its place in the view even when the scroll
    // row takes longer than the move.
    const bool moved = MoveDone(BodyOf(owner));
    if (!moved || !gmBossZone4ScrollRowDone()) return;
    // Reset only when both have finished, because the return ends with the slower of the two.
    gmBossZone4SetScrollRow(0, ArenaOf());
    PopSelf(StackOf(owner), depth);
  }
};

}  // namespace

gm::CState* Phase2Intro() {
  static CPhase2Intro s;
  return &s;
}
gm::CState* Phase2Cross() {
  static CPhase2Cross s;
  return &s;
}
gm::CState* Phase2Return() {
  static CPhase2Return s;
  return &s;
}
gm::CState* Phase2() {
  static CPhase2 s;
  return &s;
}
gm::CState* Barrage() {
  static CBarrage s;
  return &s;
}
gm::CState* BarrageStart() {
  static CBarrageStart s;
  return &s;
}
gm::CState* BarrageRun() {
  static CBarrageRun s;
  return &s;
}
gm::CState* PushBack() {
  static CPushBack s;
  return &s;
}
gm::CState* PushBackOut() {
  static CPushBackOut s;
  return &s;
}
gm::CState* PushBackHold() {
  static CPushBackHold s;
  return &s;
}
gm::CState* PushBackReturn() {
  static CPushBackReturn s;
  return &s;
}
gm::CState* PushBackEnd() {
  static CPushBackEnd s;
  return &s;
}

}  // namespace gm::boss::zone4
