// The partner's computer controller on two real player records, without the
// object system: the lead in slot 0 and the partner in slot 1, placed and
// flagged by the test (ground or air, speeds, facing, state numbers). A frame
// posts the leader record the escort would post, the scripted messages of
// that frame, runs the controller task's step and hands the pad record to
// the partner as its input hook would; it logs the state stack and the pad.
// Set-up steps assert: build under ASSERT_NO_FATAL_FAILURE.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/gmObjSys.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/ai/gmPlyAiStates.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace gmtest {

// One scripted message: posted before the task step of `frame`.
struct AiScriptMsg {
  int frame;
  uint32_t mode;
  int32_t id;
  int32_t code;
  std::vector<uint8_t> data;  // copied into a pool block when not empty
};

// A leader record with the fields tests set most.
struct AiRecordSpec {
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
  uint32_t flags = 0;
  uint16_t buttons = 0;
  float groundSpeed = 0.0f;
};
inline GM_PLY_AI_RECORD aiRecord(const AiRecordSpec& s) {
  GM_PLY_AI_RECORD r{};
  r.pos = GM_VEC3{s.x, s.y, 0.0f};
  r.vel = GM_VEC3{s.vx, s.vy, 0.0f};
  r.flags = s.flags;
  r.buttons = s.buttons;
  r.groundSpeed = s.groundSpeed;
  return r;
}
// The 16 data bytes of a move-to message.
inline std::vector<uint8_t> aiMoveToData(float x, float y, float z, uint8_t flag) {
  std::vector<uint8_t> d(16, 0);
  std::memcpy(d.data(), &x, 4);
  std::memcpy(d.data() + 4, &y, 4);
  std::memcpy(d.data() + 8, &z, 4);
  d[12] = flag;
  return d;
}

class AiWorld {
 public:
  AiWorld() = default;
  AiWorld(const AiWorld&) = delete;
  AiWorld& operator=(const AiWorld&) = delete;

  // Heap and tasks, the open controller system, both players and the
  // partner's controller (id 0: follows slot 0).
  void start(int partnerKind = 1) {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 64));
    gmObjSys.sysFlags = 0;
    gmObjSys.timeStep = 1.0f;
    sys = gmPlyAiSysGet();
    gmPlyAiSysOpen(sys);
    ASSERT_EQ(sys->active, 1);
    lead = makePlayer(0, 0);
    partner = makePlayer(partnerKind, 1);
    gmPlySlotSet(0, lead);
    gmPlySlotSet(1, partner);
    ai = gmPlyAiCreate(0, partner, sys);
    ASSERT_NE(ai, nullptr);
    started = true;
  }
  void stop() {
    if (!started) return;
    started = false;
    gmPlyAiSysShutdown(sys);
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    uitest::heapAndTasksStop();
  }
  ~AiWorld() { stop(); }

  GM_PLY_WORK* makePlayer(int kind, int slot) {
    players.push_back(std::make_unique<GM_PLY_WORK>());
    GM_PLY_WORK* p = players.back().get();
    p->kind = static_cast<uint8_t>(kind);
    p->slot = static_cast<uint8_t>(slot);
    p->motion = p->prevMotion = -1;
    p->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
    p->obj.mapBox[0] = -6;
    p->obj.mapBox[1] = -12;
    p->obj.mapBox[2] = 6;
    p->obj.mapBox[3] = 13;
    p->stateTbl = gmPlyStateTable(kind, 0);
    p->attrTbl = gmPlyAttrTable(kind, 0);
    gmPlyLoadParams(p);
    ground(p);
    return p;
  }

  // Standing or running on flat ground at ground speed `speed`.
  static void ground(GM_PLY_WORK* p, float speed = 0.0f) {
    p->obj.moveFlags = (p->obj.moveFlags & ~(0x10u | kGmMoveNoGroundXY)) | kGmMoveGround | kGmMoveGroundSpeed;
    p->obj.groundSpeed = speed;
    p->obj.speed = GM_VEC3{};
  }
  // In the air with speed (vx, vy).
  static void air(GM_PLY_WORK* p, float vx, float vy) {
    p->obj.moveFlags = (p->obj.moveFlags & ~kGmMoveGround) | 0x10u | kGmMoveNoGroundXY;
    p->obj.speed = GM_VEC3{vx, vy, 0.0f};
  }
  static void place(GM_PLY_WORK* p, float x, float y) {
    p->obj.pos = GM_VEC3{x, y, 0.0f};
    p->obj.prevPos = p->obj.pos;
  }
  static void face(GM_PLY_WORK* p, bool left) {
    if (left) p->obj.dispFlags |= kGmDispMirrorX;
    else p->obj.dispFlags &= ~kGmDispMirrorX;
  }

  // One frame in the order of the game: the escort's leader record (unless
  // turned off), the script's messages, the controller task, then the
  // partner reads the pad (raw record and held bits).
  void frame() {
    if (postLeader) gmPlyAiPostLeader(lead, 0);
    for (const AiScriptMsg& m : script) {
      if (m.frame != frameNo) continue;
      if (m.data.empty()) {
        gmMessagePost(gmMessageQueueGet(), GM_MESSAGE{m.mode, m.id, m.code, nullptr, nullptr});
        continue;
      }
      void* block = gmMsgPoolAlloc(gmMsgPoolGet(), static_cast<uint32_t>(m.data.size()));
      ASSERT_NE(block, nullptr);
      std::memcpy(block, m.data.data(), m.data.size());
      ASSERT_TRUE(gmPlyAiPostPooled(block, m.mode, m.id, m.code));
    }
    gmPlyAiMain(nullptr);
    partner->raw = ai->pad;
    partner->held = ai->pad.buttons;
    stackLog.push_back(stack());
    padLog.push_back(ai->pad.buttons);
    ++frameNo;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The state stack, bottom first: "AiRoot AiActive AiFollow AiApproach".
  std::string stack() const {
    std::string s;
    for (int i = 0; i <= ai->states.depth; ++i) {
      if (!s.empty()) s += ' ';
      s += gmPlyAiStateName(ai->states.states[i]);
    }
    return s;
  }
  std::string top() const { return gmPlyAiStateName(ai->states.states[ai->states.depth]); }

  GM_PLY_AI_SYS* sys = nullptr;
  GM_PLY_WORK* lead = nullptr;
  GM_PLY_WORK* partner = nullptr;
  GM_PLY_AI* ai = nullptr;
  bool postLeader = true;
  std::vector<AiScriptMsg> script;
  std::vector<std::string> stackLog;
  std::vector<uint16_t> padLog;
  int frameNo = 0;

 private:
  bool started = false;
  std::vector<std::unique_ptr<GM_PLY_WORK>> players;
};

}  // namespace gmtest
