// The figure that rides on the core: it only plays the reaction motions the
// controller's events ask for.
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalPartFx.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageObj.h"

namespace gm::boss {

namespace {

using namespace final_fx;

constexpr int32_t kFigureModel = 16;
constexpr uint32_t kFigureMoveFlags = 0x2100;
constexpr uint32_t kFigureDispFlags = 0x8410100;
constexpr uint32_t kFigureStageFlags = 0x8000;
constexpr float kFigureScriptRate = 0.15f;
constexpr float kFigureFlash = 100.0f;
constexpr int32_t kFigureIdle = 1;

// Request bits of events 0 and 2 to 9 (event 1 sets none).
constexpr uint32_t kFigureEventBits[10] = {0x1, 0, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};
// Covers the nine request bits 0x1 to 0x100, so OnEvent can drop whatever request was there before
// it sets a new one.
constexpr uint32_t kAllBits = 0x1FF;

// The idle step's order: the first request set picks the state.
struct FigurePick {
  uint32_t bit;
  int32_t state;
};
// Bit 0x4 is left out because only state 2 tests it: event 3 arriving while idle sets 0x4, matches
// nothing here and leaves the figure idle.
constexpr FigurePick kFigurePicks[] = {{0x1, 0}, {0x2, 2}, {0x8, 4}, {0x10, 5}, {0x20, 6}, {0x40, 7}, {0x80, 8}, {0x100, 9}};

// States 6 to 8: a looped motion that ends after so many ends.
struct Repeat {
  int32_t state;
  uint32_t bit;
  int32_t ends;
};
constexpr Repeat kRepeats[] = {{6, 0x20, 3}, {7, 0x40, 3}, {8, 0x80, 2}};

}  // namespace

void CFinalFigure::Init() {
  GM_OBJ_WORK* o = object;
  if (GM_BOSS_CLASS_WORK* w = gmBossClassWork(o); w && model(kFigureModel))
    gmObjAttachModel(&w->modelBuf, o, model(kFigureModel));
  // The motion table goes on before Enter below, which already selects motion 1 from it.
  gmBossAttachMotion(kMotionsFigure, o);
  o->flags |= kGmObjNoCull;
  o->moveFlags |= kFigureMoveFlags;
  o->dispFlags |= kFigureDispFlags;
  gmStageObj(o)->stageFlags |= kFigureStageFlags;
  o->scriptRate = kFigureScriptRate;
  o->word[0].u = 0;
  colour.on = true;
  eventsOn = true;
  Enter(kFigureIdle);
}

void CFinalFigure::OnEvent(int32_t e) {
  CFinalPart::OnEvent(e);
  // Each event replaces the previous request. Event 1 maps to 0, so it only clears, which lets
  // held states such as 0 and 2 fall back to idle on the next Update.
  SetRequests(kAllBits, false);
  if (e >= 0 && e < 10) SetRequests(kFigureEventBits[e], true);
}

// Switches state and starts its motion. The end counter restarts at 0 here, so states 6 to 8 count
// afresh on each entry. State and motion numbers differ: state 2 plays motion 10, state 3 plays
// motion 9.
void CFinalFigure::Enter(int32_t s) {
  state = s;
  counter = 0;
  GM_OBJ_WORK* o = object;
  switch (s) {
    case 0: gmBossSetMotion(0, o, 0, 1); break;
    case kFigureIdle: gmBossSetMotion(1, o, 1, 1); break;
    case 2: gmBossSetMotion(10, o, 1, 1); break;
    case 3: gmBossSetMotion(9, o, 0, 1); break;
    case 4: gmBossSetMotion(3, o, 1, 1); break;
    case 5:
      gmBossSetMotion(4, o, 0, 1);
      StartFlash(kFigureFlash);
      break;
    case 6: gmBossSetMotion(5, o, 1, 1); break;
    case 7: gmBossSetMotion(6, o, 1, 1); break;
    case 8: gmBossSetMotion(7, o, 1, 1); break;
    case 9: gmBossSetMotion(8, o, 1, 1); break;
    default: break;
  }
}

void CFinalFigure::Update() {
  GM_OBJ_WORK* o = object;
  const CFinalCore* core = controller ? controller->Core() : nullptr;
  if (core) {
    QX_VECTOR at{};
    core->GetNodeWorld(0, &at, &rotation, nullptr);
    // The node's y has the opposite sign to an object's y, hence the negation. Without a core the
    // figure keeps its last position.
    o->pos = GM_VEC3{at.x, -at.y, at.z};
  }
  const uint32_t r = Requests();
  const bool ended = motionEnded(o);
  switch (state) {
    case kFigureIdle:
      for (const FigurePick& p : kFigurePicks) {
        if (r & p.bit) {
          Enter(p.state);
          break;
        }
      }
      break;
    case 0:
      if (!(r & 0x1)) Enter(kFigureIdle);
      break;
    case 2:
      // Tested before the 0x2 check because event 3 clears 0x2 as it sets 0x4; the other order
      // would go to idle and skip state 3.
      if (r & 0x4) {
        Enter(3);
      } else if (!(r & 0x2)) {
        Enter(kFigureIdle);
      }
      break;
    case 3:
      if (ended) {
        // The request is dropped before leaving, since nothing else in this state clears it.
        SetRequests(0x4, false);
        Enter(kFigureIdle);
      }
      break;
    case 4:
      if (r & 0x10) {
        Enter(4);
      } else if (!(r & 0x8)) {
        Enter(kFigureIdle);
      }
      break;
    case 5:
      // Once the one-shot motion has ended, the idle motion plays, but the state stays 5 until
      // 0x10 is cleared.
      if (ended && !(o->dispFlags & kGmDispLoop)) gmBossSetMotion(1, o, 1, 1);
      if (!(r & 0x10)) Enter(kFigureIdle);
      break;
    case 6:
    case 7:
    case 8:
      for (const Repeat& rp : kRepeats) {
        if (rp.state != state) continue;
        if (ended) {
          // Clearing the flag makes each end count once. In state 6 the third end brings the
          // counter to 3, clears 0x20 and returns to idle; a different request that arrived
          // meanwhile is kept and picked up there.
          o->dispFlags &= ~kGmDispEnded;
          ++counter;
        }
        if (counter >= rp.ends) {
          SetRequests(rp.bit, false);
          Enter(kFigureIdle);
        }
      }
      break;
    default: break;  // 9 stays for good
  }
}

}  // namespace gm::boss
