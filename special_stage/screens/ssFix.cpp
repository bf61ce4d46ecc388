/*
 * Runs the special stage's fixed display: ring counter, run time, one message at a time, and the
 * ring gate panel with its tally. The work is split over method-state slots: the load slot runs in
 * a bound task, ssFixUpdate runs the counter, time and message slots, and ssFixDraw runs the three
 * draw slots. A state that shows something new builds its layout trees on its first frame and
 * installs the matching draw state, so the start calls set only the update slot. Trees come in
 * pairs, one from the action file and one from the language file, and either may be null.
 */
#include "special_stage/screens/ssFix.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyRender.h"
#include "shell/gsSysSettings.h"
#include "shell/gsTimeDigits.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "ui/dmLayout.h"

ss::CFixDisplay* ssFixInst = nullptr;

namespace {

constexpr int kSlotLoad = 0;
constexpr int kSlotCounter = 1;
constexpr int kSlotTime = 2;
constexpr int kSlotMessage = 3;
constexpr int kSlotCounterDraw = 4;
constexpr int kSlotTimeDraw = 5;
constexpr int kSlotMessageDraw = 6;
constexpr int kSlots = 7;

// Pairs and the layout objects they show.
enum : int32_t {
  kPairFrame = 0,
  kPairDigits = 1,
  kPairTime = 2,
  kPairStart = 3,
  kPairCheckpoint = 4,
  kPairNumberText = 5,
  kPairNumberDigits = 6,
  kPairGate = 10,
  kPairTallyDigits = 11,
  kPairTallyText = 12,
};

constexpr int32_t kRollFrames = 14;      // at rest
constexpr int32_t kRollPerDigit = 15;    // frames of a rolling digit's value
constexpr uint32_t kStartFrames = 120;
constexpr uint32_t kCheckpointFrames = 300;
constexpr uint32_t kNumberFrames = 120;
constexpr uint32_t kGateOpenCap = 100;
constexpr uint32_t kGateCloseFirst = 130;
constexpr uint32_t kGateCloseLast = 149;
constexpr int32_t kGateBlinkAfter = 60;
constexpr uint32_t kTallyStart = 160;
constexpr uint32_t kTallyFrames = 60;
constexpr uint32_t kTallyEnd = 239;
constexpr float kTwoDigitShift = 23.0f;

constexpr uint32_t kCounterNodes[3] = {22, 23, 24};
constexpr uint32_t kPlayerNodes[2][3] = {{26, 27, 28}, {30, 31, 32}};
constexpr uint32_t kNumberNodes[2][6] = {{161, 162, 163, 165, 166, 167}, {172, 173, 174, 176, 177, 178}};
constexpr uint32_t kTallyNodes[6] = {181, 182, 183, 185, 186, 187};

// Clamped to 0..999 so that each result is a single decimal digit: 1234 gives 9, 9, 9 and a
// negative value gives 0, 0, 0.
void digits3(int32_t value, int32_t out[3]) {
  if (value < 0) value = 0;
  if (value > 999) value = 999;
  out[0] = value / 100;
  out[1] = value / 10 % 10;
  out[2] = value % 10;
}

// Languages whose number message is the second pair of objects.
bool numberVariant() {
  return gsLanguage != 0 && gsLanguage != 1 && gsLanguage != 2;
}

DM_LAYOUT_NODE* findNode(DM_LAYOUT_NODE* tree, uint32_t id) {
  return tree ? dmLayoutFindObjNode(tree, id) : nullptr;
}

// The flag stays on the node between frames, so it has to be cleared as well as set: a hundreds
// digit hidden at 85 must come back at 120.
void setSkipped(DM_LAYOUT_NODE* tree, uint32_t id, bool skipped) {
  if (DM_LAYOUT_NODE* n = findNode(tree, id)) {
    if (skipped) {
      n->flags |= kDmNodeSkipped;
    } else {
      n->flags &= ~kDmNodeSkipped;
    }
  }
}

// Moves the tree on by one frame. Callers do this first, then set the digit nodes, and evaluate
// once after both.
void raiseTime(DM_LAYOUT_NODE* tree) {
  if (tree) dmLayoutSetTime(tree, tree->time + 1.0f);
}

// A three-digit number into two sets of three nodes, the hundreds hidden
// below 100, and the tree evaluated shifted left for two digits.
void setNumber(DM_LAYOUT_NODE* tree, const uint32_t nodes[6], int32_t value) {
  if (!tree) return;
  int32_t d[3];
  digits3(value, d);
  for (int set = 0; set < 2; ++set) {
    for (int i = 0; i < 3; ++i) ssFixSetNode(tree, nodes[set * 3 + i], static_cast<float>(d[i]) + 0.5f);
    setSkipped(tree, nodes[set * 3], value < 100);
  }
  // For 85 the digits are 0, 8, 5; the leading 0 of both sets is skipped and the rest moves left
  // by 23 scaled units. The level is popped straight after, so the shift applies to this
  // evaluation alone. A value of 5 still shows as 05.
  if (value < 100) {
    DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
    level->x -= kTwoDigitShift * level->posScaleX;
    dmLayoutEval(tree);
    dmLayoutPopMatrix();
  } else {
    dmLayoutEval(tree);
  }
}

}  // namespace

// An id the tree does not have is ignored, so callers can give the same ids to both trees of a
// pair. The first child gets the same time as the node itself.
void ssFixSetNode(DM_LAYOUT_NODE* tree, uint32_t id, float time) {
  DM_LAYOUT_NODE* n = findNode(tree, id);
  if (!n) return;
  n->time = time;
  n->flags |= kDmNodeTimeChanged;
  if (n->child) {
    n->child->time = time;
    n->child->flags |= kDmNodeTimeChanged;
  }
}

namespace ss {

// The constructor registers the object in ssFixInst, which is why ssFixCreate can drop the pointer
// that new returns.
CFixDisplay::CFixDisplay() : aoMethodStateTable(kSlots) {
  ssFixInst = this;
  for (int i = 0; i < 3; ++i) roll[i] = kRollFrames;
  for (AO_TEX_LIST& t : tex) t.job = -1;
}

CFixDisplay::~CFixDisplay() {
  if (ssFixInst == this) ssFixInst = nullptr;
  Unbind();
  for (int32_t p = 0; p < kSsFixPairs; ++p) PairDestroy(p);
}

// Once the load slot has emptied itself, the next call unbinds the task. The built and released
// queries test for both, so they answer 1 only after that further call.
int CFixDisplay::Update(int) {
  if (Record(kSlotLoad) != Method{}) {
    Run(kSlotLoad);
  } else {
    Unbind();
  }
  return 0;
}

// The texture list is a global of the layout code, so it is switched to the tree's own file before
// each create or advance. A list that is not loaded gives null.
void CFixDisplay::UseTexList(int32_t layout) {
  AO_TEX_LIST& t = tex[layout];
  dmLayoutTexList = aoTexListIsLoaded(&t) ? t.texList : nullptr;
}

// Any earlier trees of the pair are destroyed first, so starting the same element again does not
// leak them. A missing layout leaves a null entry, which the other pair methods skip.
void CFixDisplay::PairCreate(int32_t pair, int32_t track) {
  PairDestroy(pair);
  for (int32_t l = 0; l < 2; ++l) {
    UseTexList(l);
    pairs[pair][l] = layouts[l] ? dmLayoutCreateObjEx(layouts[l], track, 0.0f, 0) : nullptr;
  }
}

void CFixDisplay::PairDestroy(int32_t pair) {
  for (DM_LAYOUT_NODE*& n : pairs[pair]) {
    if (n) dmLayoutDestroy(n);
    n = nullptr;
  }
}

void CFixDisplay::PairAdvance(int32_t pair) {
  for (int32_t l = 0; l < 2; ++l) {
    if (!pairs[pair][l]) continue;
    UseTexList(l);
    dmLayoutAdvance(pairs[pair][l], 1.0f);
  }
}

void CFixDisplay::PairCollect(int32_t pair) {
  for (DM_LAYOUT_NODE* n : pairs[pair]) {
    if (n) dmLayoutCollect(n);
  }
}

// Ends whatever message is showing, including the gate panel and tally, and leaves the counter and
// time pairs (0 to 2) alone. It empties the slot of the state that may be calling it, so such
// callers return at once or set a new state.
void CFixDisplay::MessageEnd() {
  SetState(kSlotMessage, Method{});
  SetState(kSlotMessageDraw, Method{});
  for (int32_t p = kPairStart; p < kSsFixPairs; ++p) PairDestroy(p);
}

// Starts at the counter slot, so a load or release in progress carries on.
void CFixDisplay::ClearAll() {
  for (int slot = kSlotCounter; slot < kSlots; ++slot) SetState(slot, Method{});
  for (int32_t p = 0; p < kSsFixPairs; ++p) PairDestroy(p);
}

// --- loading ---------------------------------------------------------------------

void CFixDisplay::Load() {
  if (Frames() == 0) {
    const int32_t slots[2] = {kSsFileAction, kSsFileLanguage};
    for (int32_t l = 0; l < 2; ++l) {
      const auto* file = static_cast<const KY_ARCHIVE*>(ssFileSlot[slots[l]]);
      layouts[l] = file ? static_cast<const DM_LAYOUT_FILE*>(kyArchiveEntry(file, 0, nullptr)) : nullptr;
      tex[l] = AO_TEX_LIST{};
      tex[l].job = -1;
      aoTexListInit(&tex[l], file ? static_cast<const KY_ARCHIVE*>(kyArchiveEntry(file, 1, nullptr)) : nullptr);
      aoTexListLoad(&tex[l]);
    }
    for (int32_t p = 0; p < kSsFixPairs; ++p) pairs[p][0] = pairs[p][1] = nullptr;
  }
  // A file without textures holds nothing up: its elements draw without.
  if (!aoTexListIsSettled(&tex[0]) || !aoTexListIsSettled(&tex[1])) return;
  built = 1;
  EndState();
}

void CFixDisplay::Unload() {
  if (Frames() == 0) {
    // The trees go before the texture lists and layouts they were made from.
    for (int32_t p = 0; p < kSsFixPairs; ++p) PairDestroy(p);
    aoTexListRelease(&tex[0]);
    aoTexListRelease(&tex[1]);
    layouts[0] = layouts[1] = nullptr;
  }
  // Both lists are asked every frame before the test; joining the two calls with || would leave
  // the language list unasked while the common one is still busy.
  const int common = aoTexListIsReleased(&tex[0]);
  const int language = aoTexListIsReleased(&tex[1]);
  if (!common || !language) return;
  built = 0;
  EndState();
}

// --- ring counter and time --------------------------------------------------

void CFixDisplay::RingCounter() {
  if (Frames() == 0) {
    PairCreate(kPairFrame, 0);
    PairCreate(kPairDigits, 1);
    // The rolls start at rest on digit 0, so a non-zero digit of the total rolls in from the first
    // frame.
    for (int i = 0; i < 3; ++i) {
      roll[i] = kRollFrames;
      lastDigit[i] = 0;
    }
    SetState(kSlotCounterDraw, &CFixDisplay::DrawCounter);
  }
  // Rolls advance before the digits are compared, so a digit that changes in this frame starts at
  // its roll frame 0 instead of 1.
  for (int i = 0; i < 3; ++i) {
    if (roll[i] < kRollFrames) ++roll[i];
  }
  int32_t total[3];
  digits3(static_cast<int32_t>(ssRunRingTotal()), total);
  for (int i = 0; i < 3; ++i) {
    if (total[i] == lastDigit[i]) continue;
    roll[i] = 0;
    lastDigit[i] = total[i];
  }
  int32_t own[2][3];
  digits3(static_cast<int32_t>(ssRunPlayerRings(0)), own[0]);
  digits3(static_cast<int32_t>(ssRunPlayerRings(1)), own[1]);
  PairAdvance(kPairFrame);
  for (DM_LAYOUT_NODE* tree : pairs[kPairDigits]) {
    if (!tree) continue;
    raiseTime(tree);
    for (int i = 0; i < 3; ++i) {
      // Each digit value owns 15 frames of the element: digit 3 starts its roll at 45.5 and rests
      // at 59.5 (14 + 45 + 0.5). The players' own counts below do not roll and use one frame per
      // digit.
      ssFixSetNode(tree, kCounterNodes[i], static_cast<float>(roll[i] + kRollPerDigit * total[i]) + 0.5f);
      for (int p = 0; p < 2; ++p) ssFixSetNode(tree, kPlayerNodes[p][i], static_cast<float>(own[p][i]) + 0.5f);
    }
    dmLayoutEval(tree);
  }
}

void CFixDisplay::Time() {
  if (Frames() == 0) {
    PairCreate(kPairTime, 2);
    SetState(kSlotTimeDraw, &CFixDisplay::DrawTime);
  }
  int minutes = 0, seconds = 0, hundredths = 0;
  gsFramesToClock(ssRunInst ? ssRunInst->runFrames : 0, &minutes, &seconds, &hundredths);
  // From 9:50.00 on, the second digit set of the element.
  const bool late = minutes >= 9 && seconds >= 50;
  // The second set lies ten frames after the first: 9:53.27 puts the five digits at 19.5, 15.5,
  // 13.5, 12.5 and 17.5, with both separators at 1.5.
  const float offset = late ? 10.5f : 0.5f;
  const float separator = late ? 1.5f : 0.5f;
  for (DM_LAYOUT_NODE* tree : pairs[kPairTime]) {
    if (!tree) continue;
    raiseTime(tree);
    const int values[5] = {minutes, seconds / 10, seconds % 10, hundredths / 10, hundredths % 10};
    const uint32_t nodes[5] = {35, 37, 38, 40, 41};
    for (int i = 0; i < 5; ++i) ssFixSetNode(tree, nodes[i], static_cast<float>(values[i]) + offset);
    ssFixSetNode(tree, 36, separator);
    ssFixSetNode(tree, 39, separator);
    dmLayoutEval(tree);
  }
}

// --- messages ----------------------------------------------------------------------

void CFixDisplay::MessageStart() {
  if (Frames() == 0) {
    PairCreate(kPairStart, 4);
    SetState(kSlotMessageDraw, &CFixDisplay::DrawStart);
  }
  // Frames 0 to 119 advance the message; frame 120 removes it. The return matters, since
  // MessageEnd has just destroyed the trees.
  if (Frames() >= kStartFrames) {
    MessageEnd();
    return;
  }
  PairAdvance(kPairStart);
}

void CFixDisplay::MessageCheckpoint() {
  if (Frames() == 0) {
    PairCreate(kPairCheckpoint, 5);
    SetState(kSlotMessageDraw, &CFixDisplay::DrawCheckpoint);
  }
  if (Frames() >= kCheckpointFrames) {
    MessageEnd();
    return;
  }
  PairAdvance(kPairCheckpoint);
}

void CFixDisplay::NumberMessage() {
  if (Frames() == 0) {
    // The text track, the digit track and the row of kNumberNodes must be chosen by the same test:
    // track 13 goes with row 0 and track 15 with row 1.
    PairCreate(kPairNumberText, numberVariant() ? 14 : 12);
    PairCreate(kPairNumberDigits, numberVariant() ? 15 : 13);
    SetState(kSlotMessageDraw, &CFixDisplay::DrawNumber);
  }
  if (Frames() >= kNumberFrames) {
    MessageEnd();
    return;
  }
  PairAdvance(kPairNumberText);
  for (DM_LAYOUT_NODE* tree : pairs[kPairNumberDigits]) {
    raiseTime(tree);
    setNumber(tree, kNumberNodes[numberVariant() ? 1 : 0], number);
  }
}

// --- ring gate -----------------------------------------------------------------------

void CFixDisplay::SetGateDigits(float time) {
  for (DM_LAYOUT_NODE* tree : pairs[kPairGate]) {
    if (!tree) continue;
    dmLayoutSetTime(tree, time);
    // Only the last two digits of each count are shown: 7 of 40 becomes 0, 7, 4, 0.
    const int32_t values[4] = {gateCounted / 10 % 10, gateCounted % 10, gateNeeded / 10 % 10, gateNeeded % 10};
    const uint32_t nodes[4] = {240, 241, 243, 244};
    for (int i = 0; i < 4; ++i) ssFixSetNode(tree, nodes[i], static_cast<float>(values[i]) + 0.5f);
    dmLayoutEval(tree);
  }
}

void CFixDisplay::GatePanel() {
  if (Frames() == 0) {
    PairCreate(kPairGate, 18);
    SetState(kSlotMessageDraw, &CFixDisplay::DrawGate);
  }
  // The counts are copied into the object, so the closing states go on showing the last ones read
  // here.
  if (ssRunInst) {
    gateCounted = ssRunInst->gateCounted;
    gateNeeded = ssRunInst->gateNeeded;
  }
  // The panel opens up to time 100 and then stays there until another state takes over the slot.
  const uint32_t t = Frames() < kGateOpenCap ? Frames() : kGateOpenCap;
  SetGateDigits(static_cast<float>(t));
}

// Leaves the panel and its draw state in place until the shown gate time reaches 0, then closes
// it.
void CFixDisplay::GateFailWait() {
  if (ssGateTimeShown() == 0) SetCurrent(&CFixDisplay::GateClose);
}

void CFixDisplay::GateClose() {
  if (Frames() == 0) {
    if (!pairs[kPairGate][0] && !pairs[kPairGate][1]) {
      MessageEnd();
      return;
    }
    SetState(kSlotMessageDraw, &CFixDisplay::DrawGate);
  }
  // The close jumps to time 130 and plays 130 to 149, which is 20 frames; on frame 20 the value is
  // 150 and the message ends.
  const uint32_t f = Frames() + kGateCloseFirst;
  if (f > kGateCloseLast) {
    MessageEnd();
    return;
  }
  SetGateDigits(static_cast<float>(f));
}

void CFixDisplay::GatePass() {
  GateClose();
  // GateClose ends by destroying the panel's trees, so an empty pair is the sign that it has
  // finished. With no panel to begin with, this holds on the first frame and the tally follows at
  // once. MessageEnd has emptied the slot by then, so the tally has to be set after it.
  if (!pairs[kPairGate][0] && !pairs[kPairGate][1]) SetState(kSlotMessage, &CFixDisplay::Tally);
}

void CFixDisplay::Tally() {
  const uint32_t f = Frames();
  if (f == 0) {
    tallyCounted = 0;
    PairCreate(kPairTallyDigits, 16);
    PairCreate(kPairTallyText, 17);
    SetState(kSlotMessageDraw, &CFixDisplay::DrawTally);
  }
  if (f > kTallyStart && ssRunInst) {
    const uint32_t since = f - kTallyStart;
    // The count-down spreads the total over 60 frames after frame 160. With a total of 50, frame
    // 190 gives 30 * 50 / 60 = 25, and from frame 220 on the target is the whole total, so
    // rounding leaves nothing behind.
    const int32_t target =
        since > kTallyFrames - 1 ? tallyTotal : static_cast<int32_t>(since) * tallyTotal / static_cast<int32_t>(kTallyFrames);
    // With 3 rings pending for player 0 and 1 for player 1, the four steps take from 0, 1, 0 and
    // then 0 again, because player 1 has none left at step 3. If both are empty, a step takes
    // nothing.
    for (int32_t step = tallyCounted; step < target; ++step) {
      // Player 1's on odd steps, player 0's on even ones, the other's when
      // that one has none left.
      int32_t who = (step & 1) ? 1 : 0;
      if (ssRunInst->player[who].ringsPending == 0) who = 1 - who;
      if (ssRunInst->player[who].ringsPending != 0) --ssRunInst->player[who].ringsPending;
    }
    if (target > tallyCounted) tallyCounted = target;
  }
  if (f > kTallyEnd) {
    // Whatever is still pending when the tally ends is dropped, so both players leave it at zero.
    if (ssRunInst) ssRunInst->player[0].ringsPending = ssRunInst->player[1].ringsPending = 0;
    MessageEnd();
    return;
  }
  for (DM_LAYOUT_NODE* tree : pairs[kPairTallyDigits]) {
    raiseTime(tree);
    // The number shown is the fixed total; only the players' pending counts run down.
    setNumber(tree, kTallyNodes, tallyTotal);
  }
  PairAdvance(kPairTallyText);
}

// --- draws -----------------------------------------------------------------------------

void CFixDisplay::DrawCounter() {
  PairCollect(kPairFrame);
  PairCollect(kPairDigits);
}
void CFixDisplay::DrawTime() {
  PairCollect(kPairTime);
}
void CFixDisplay::DrawStart() {
  PairCollect(kPairStart);
}
void CFixDisplay::DrawCheckpoint() {
  PairCollect(kPairCheckpoint);
}
void CFixDisplay::DrawNumber() {
  PairCollect(kPairNumberText);
  PairCollect(kPairNumberDigits);
}
void CFixDisplay::DrawGate() {
  const SS_RUN_RECORD* r = ssRunInst;
  // Blinking starts once at least 60 frames of the gate time have gone. The order of the tests
  // matters: ssFixBlink can also play the countdown cue, so it must not be called before then. At
  // a shown time of 0 it answers 1, so the panel stays visible.
  if (r && r->gateTime - r->gateLeft >= kGateBlinkAfter && !ssFixBlink(ssGateTimeShown())) return;
  PairCollect(kPairGate);
}
void CFixDisplay::DrawTally() {
  PairCollect(kPairTallyDigits);
  PairCollect(kPairTallyText);
}

}  // namespace ss

void ssFixCreate() {
  if (!ssFixInst) new (std::nothrow) ss::CFixDisplay();
}

void ssFixDelete() {
  delete ssFixInst;
  ssFixInst = nullptr;
}

void ssFixBuild() {
  ss::CFixDisplay* f = ssFixInst;
  if (!f) return;
  f->Unbind();
  f->Bind("SsFixBuild", 0);
  f->SetState(kSlotLoad, &ss::CFixDisplay::Load);
}

// A load that is still running fails the slot or task test, and an object never built fails the
// last one. Without an object the answer is 1, so nobody waits for it.
int ssFixIsBuilt() {
  const ss::CFixDisplay* f = ssFixInst;
  return !f || (f->Record(kSlotLoad) == aoMethodStateTable::Method{} && !f->Task() && f->built) ? 1 : 0;
}

void ssFixRelease() {
  ss::CFixDisplay* f = ssFixInst;
  if (!f) return;
  f->Bind("SsFixRelease", 0);
  f->SetState(kSlotLoad, &ss::CFixDisplay::Unload);
  // Emptying the update and draw slots keeps them from using the trees that Unload destroys, or
  // from making new ones during the release.
  for (int slot = kSlotCounter; slot < kSlots; ++slot) f->SetState(slot, aoMethodStateTable::Method{});
}

int ssFixIsReleased() {
  const ss::CFixDisplay* f = ssFixInst;
  return !f || (f->Record(kSlotLoad) == aoMethodStateTable::Method{} && !f->Task() && !f->built) ? 1 : 0;
}

void ssFixUpdate() {
  ss::CFixDisplay* f = ssFixInst;
  if (!f) return;
  // Stops at the message slot: the load slot belongs to the task and the draw slots to ssFixDraw.
  for (int slot = kSlotCounter; slot <= kSlotMessage; ++slot) f->Run(slot);
}

void ssFixDraw() {
  ss::CFixDisplay* f = ssFixInst;
  if (!f) return;
  const int32_t mode = dmLayoutCommandMode;
  const uint32_t key = dmLayoutCommandKey;
  QX_TEXLIST* const texList = dmLayoutTexList;
  DM_LAYOUT_LEVEL* level = dmLayoutCurrentLevel();
  const uint32_t colourMul = level->colourMul;
  const uint32_t tintAdd = level->tintAdd;
  // The counter and time share one pass and the message has its own, because each pass submits
  // under a different draw key and needs its own projection call there.
  const struct {
    uint32_t key;
    int first, last;
  } passes[2] = {{kSsFixKeyCounter, kSlotCounterDraw, kSlotTimeDraw}, {kSsFixKeyMessage, kSlotMessageDraw, kSlotMessageDraw}};
  for (const auto& pass : passes) {
    dmLayoutDrawCount = 0;
    level->colourMul = 0xFFFFFFFFu;
    level->tintAdd = 0;
    dmLayoutTexList = nullptr;
    dmLayoutCommandMode = 1;
    dmLayoutCommandKey = pass.key;
    kyDrawPushCall(pass.key, dmLayoutSetOrthoCb, nullptr, 0);
    for (int slot = pass.first; slot <= pass.last; ++slot) f->Run(slot);
    dmLayoutSortDrawList();
    dmLayoutSubmit();
  }
  // The shared layout state goes back to what the caller had; only the level's two colour fields
  // were changed, so only those are restored.
  dmLayoutDrawCount = 0;
  dmLayoutCommandMode = mode;
  dmLayoutCommandKey = key;
  dmLayoutTexList = texList;
  level->colourMul = colourMul;
  level->tintAdd = tintAdd;
}

namespace {

void startMessage(aoMethodStateTable::Method method) {
  ss::CFixDisplay* f = ssFixInst;
  if (!f) return;
  // One message shows at a time, so the old one and its trees go before the new state is set.
  f->MessageEnd();
  f->SetState(kSlotMessage, method);
}

}  // namespace

void ssFixStartCounter() {
  if (ssFixInst) ssFixInst->SetState(kSlotCounter, &ss::CFixDisplay::RingCounter);
}

void ssFixStartTime() {
  if (ssFixInst) ssFixInst->SetState(kSlotTime, &ss::CFixDisplay::Time);
}

void ssFixStartMessage() {
  startMessage(aoMethodStateTable::State(&ss::CFixDisplay::MessageStart));
}

void ssFixStartCheckpointMessage() {
  startMessage(aoMethodStateTable::State(&ss::CFixDisplay::MessageCheckpoint));
}

void ssFixStartNumber(int32_t number) {
  if (ssFixInst) ssFixInst->number = number;
  startMessage(aoMethodStateTable::State(&ss::CFixDisplay::NumberMessage));
}

void ssFixStartGate() {
  startMessage(aoMethodStateTable::State(&ss::CFixDisplay::GatePanel));
}

void ssFixMessageEnd() {
  if (ssFixInst) ssFixInst->MessageEnd();
}

void ssFixClearAll() {
  if (ssFixInst) ssFixInst->ClearAll();
}

void ssFixShowGateResult() {
  ss::CFixDisplay* f = ssFixInst;
  if (!f) return;
  // A showing gate panel is kept so that GatePass can play its close; any other message is cleared
  // at once.
  if (f->Record(kSlotMessage) != aoMethodStateTable::State(&ss::CFixDisplay::GatePanel)) f->MessageEnd();
  // The total is fixed here, before the tally starts taking from the pending counts.
  f->tallyTotal = ssRunInst ? static_cast<int32_t>(ssRunInst->player[0].ringsPending + ssRunInst->player[1].ringsPending) : 0;
  f->tallyCounted = 0;
  f->SetState(kSlotMessage, &ss::CFixDisplay::GatePass);
}

void ssFixShowGateFail() {
  ss::CFixDisplay* f = ssFixInst;
  // Ignored unless the open gate panel is showing, so a late call cannot disturb another message
  // or a close already under way.
  if (!f || f->Record(kSlotMessage) != aoMethodStateTable::State(&ss::CFixDisplay::GatePanel)) return;
  f->SetState(kSlotMessage, &ss::CFixDisplay::GateFailWait);
}

int32_t ssFixBlink(int32_t b) {
  // Outside 0 to 359 the element stays on, without a cue.
  if (b < 0 || b >= 360) return 1;
  int32_t period = 10;
  if (b >= 180) {
    period = 45;
  } else if (b >= 60) {
    period = 20;
  }
  const int32_t half = period / 2;  // 22, 10, 5
  const int32_t phase = b % period;
  // This is more than a test: each call that lands on the half point plays the cue. At 202 the
  // period is 45 and the phase 22, so the cue sounds and the element is off; at 201 the phase is
  // 21 and it is on.
  if (phase == half) ssFixCountdownCue();
  return phase >= half ? 0 : 1;
}

void ssFixCountdownCue() {
  ssSoundPlayCountdown();
}
