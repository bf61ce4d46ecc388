// The special stage's heads-up display ("ss::CFixDisplay"): the ring counter
// (the players' combined rings on rolling digits and each player's own
// count), the run time, the messages of the start and of checkpoints, the
// ring gate panel with its blinking countdown and beeps, and the tally that
// counts a passed gate's rings into the counter.
//
// It plays two "KYA" layouts side by side, the common one (file slot 32) and
// the one of the language (slot 33): every element is made once from each
// with the same object number, and both copies are advanced and drawn
// together. Seven state slots: 0 loading or unloading (run by the object's
// own task "SsFixBuild" / "SsFixRelease"), 1 ring counter, 2 time, 3 message,
// gate or tally (run by the loop's update), 4 to 6 their draws (ssFixDraw:
// 4 and 5 on key 30, 6 on key 31). A node id a layout lacks is skipped.
// Game thread only.
#pragma once
#include <cstdint>

#include "shell/aoMethodStateTable.h"
#include "shell/aoTaskOwner.h"
#include "shell/aoTexList.h"

struct DM_LAYOUT_FILE;
struct DM_LAYOUT_NODE;

inline constexpr int32_t kSsFileAction = 32;  // the common layout file
inline constexpr int32_t kSsFixPairs = 13;
inline constexpr uint32_t kSsFixKeyCounter = 30;
inline constexpr uint32_t kSsFixKeyMessage = 31;

namespace ss {

class CFixDisplay final : public aoMethodStateTable, public aoTaskOwner {
 public:
  CFixDisplay();
  ~CFixDisplay() override;
  int Update(int index) override;

  // Slot 0.
  void Load();
  void Unload();
  // Slots 1 and 2.
  void RingCounter();
  void Time();
  // Slot 3.
  void MessageStart();
  void MessageCheckpoint();
  void NumberMessage();
  void GatePanel();
  void GateFailWait();
  void GateClose();
  void GatePass();
  void Tally();
  // Slots 4 to 6.
  void DrawCounter();
  void DrawTime();
  void DrawStart();
  void DrawCheckpoint();
  void DrawNumber();
  void DrawGate();
  void DrawTally();

  void PairCreate(int32_t pair, int32_t track);
  void PairDestroy(int32_t pair);
  void PairAdvance(int32_t pair);
  void PairCollect(int32_t pair);
  // Points the layout player at the layout's texture list (none while it is
  // not loaded).
  void UseTexList(int32_t layout);
  void MessageEnd();
  void ClearAll();
  void SetGateDigits(float time);

  const DM_LAYOUT_FILE* layouts[2]{};
  AO_TEX_LIST tex[2]{};
  DM_LAYOUT_NODE* pairs[kSsFixPairs][2]{};
  int32_t built = 0;
  int32_t roll[3]{};
  int32_t lastDigit[3]{};
  int32_t number = 0;
  int32_t gateCounted = 0;
  int32_t gateNeeded = 0;
  int32_t tallyTotal = 0;
  int32_t tallyCounted = 0;
};

}  // namespace ss

// The display while the special stage is built; null otherwise.
extern ss::CFixDisplay* ssFixInst;

void ssFixCreate();
void ssFixDelete();
// Module operations.
void ssFixBuild();
int ssFixIsBuilt();
void ssFixRelease();
int ssFixIsReleased();

// The loop's update (slots 1 to 3) and draw pass (keys 30 and 31).
void ssFixUpdate();
void ssFixDraw();

// What the loop starts: the ring counter, the time, the start message (then
// the number message), the checkpoint message, the number message with a
// number; the gate object's panel.
void ssFixStartCounter();
void ssFixStartTime();
void ssFixStartMessage();
void ssFixStartCheckpointMessage();
void ssFixStartNumber(int32_t number);
void ssFixStartGate();
// Slots 3 and 6 emptied and pairs 3 to 12 destroyed.
void ssFixMessageEnd();
// Slots 1 to 6 emptied and every pair destroyed (a retry).
void ssFixClearAll();
// The gate passed: the tally of both players' pending rings after the
// panel closed. The gate failed: the panel closes once its countdown is over.
void ssFixShowGateResult();
void ssFixShowGateFail();

// Whether an element blinking with remaining value b shows (1) or hides (0);
// at the last hidden value of each period "Countdown2" plays (at most once
// in 10 frames).
int32_t ssFixBlink(int32_t b);
void ssFixCountdownCue();

// A node's time set to a digit (digit + 0.5 + offset), its first child's
// with it; nothing for a node the tree lacks.
void ssFixSetNode(DM_LAYOUT_NODE* tree, uint32_t id, float time);
