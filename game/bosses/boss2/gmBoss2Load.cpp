// Boss2's row 1 (load and release), its motion rows and its stage object.
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/machinery/gmGmkLiftBlock.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

// Loads and frees the boss's resources and describes the fight to the shared code for two-piece
// bosses. Loading binds models, then archive entries, then effect bank rows; release undoes these
// in the opposite order. The stage object is made entirely by the shared routine, which gets a
// constant row with the object types, event bits and callbacks. Children are tied to that stage
// object by an owner link and a count that their destroy functions lower again.
GM_MODEL* gmBoss2Models = nullptr;

namespace {

// Kept beside the model pointer because the release needs both.
int32_t gBoss2ModelCount = 0;

constexpr uint32_t kB2lFinalCode = 12;
constexpr int32_t kB2lTexEntry = 14;
constexpr int32_t kB2lBankTexEntry = 15;
constexpr int32_t kB2lBankModelEntry = 5;
constexpr int32_t kB2lTexRows = 5;
// Archive entries in binding order, and their slots.
constexpr int32_t kB2lEntries[8] = {2, 4, 3, 6, 7, 8, 9, 10};
// Paired with the entries above by index: position 2 binds entry 3 to slot 1821. A new slot needs
// a place in both arrays and in the release list.
constexpr int32_t kB2lSlots[8] = {1820, 1822, 1821, 1823, 1824, 1825, 1826, 1827};
// Release order.
constexpr int32_t kB2lReleaseSlots[8] = {1827, 1826, 1825, 1824, 1823, 1822, 1820, 1821};

// Hands over the two handles, body then part, that gmBoss2SetMotion walks through.
GM_OBJ_HANDLE* b2lPair(GM_OBJ_WORK* body) { return gmBoss2Body(body)->motionObj; }

// The body's start function waits on this handle; without it the body would never leave its
// waiting state.
void b2lBodyMade(GM_OBJ_WORK* stage, GM_OBJ_WORK* body) { gmBoss2Body(body)->stage = gmObjHandle(stage); }

void b2lFinalEnd() {
  // An arena without this gate is fine: nothing is found and nothing is lowered.
  if (GM_OBJ_WORK* gate = gmGmkFind(3, kGmBoss2GateDownType)) gmGmkLiftBlockLower(gate);
}

// Row 1: the body and the part, the linked and end events, the final zone's
// camera limits, the links and the end.
constexpr GM_BOSS_PAIR_ROW kB2lRow = {1, kGmBoss2BodyType, kGmBoss2PartType, kGmBoss2Linked, kGmBoss2Over,
                                      kB2lFinalCode, b2lPair, b2lBodyMade, b2lFinalEnd};

// An effect's destroy: the owner's child count - 1, then the object's own.
void b2lEffChildRelease(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  // An owner that is already gone has no count left to lower, so only the object itself is
  // destroyed.
  if (GM_OBJ_WORK* owner = obj ? gmObjGet(obj->owner) : nullptr) --gmBossChildCount(owner);
  if (obj) obj->owner = GM_OBJ_HANDLE{};
  gmObjDestroy(head);
}

}  // namespace

// Body, part.
const GM_BOSS2_MOTION gmBoss2Motions[kGmBoss2MotionRows][2] = {
    {{11, 0, 1, 1.0f, 1, 0.125f, 0}, {10, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{1, 0, 1, 1.0f, 1, 0.125f, 0}, {1, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{4, 0, 0, 1.0f, 1, 0.125f, 0}, {4, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{5, 0, 0, 1.0f, 0, 0.125f, 0}, {5, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{6, 0, 1, 1.0f, 0, 0.125f, 0}, {6, 0, 1, 1.0f, 0, 0.125f, 0}},
    {{7, 0, 0, 1.0f, 0, 0.125f, 0}, {7, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{10, 0, 1, 1.0f, 1, 0.125f, 0}, {6, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{8, 0, 1, 1.0f, 1, 0.125f, 0}, {8, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{9, 0, 1, 1.0f, 1, 0.125f, 0}, {9, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{12, 0, 1, 1.0f, 1, 0.125f, 0}, {12, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{13, 0, 0, 1.0f, 1, 0.125f, 0}, {13, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{15, 0, 0, 1.0f, 1, 0.125f, 0}, {15, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{16, 0, 0, 1.0f, 1, 0.125f, 0}, {16, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{17, 0, 1, 1.0f, 1, 0.125f, 0}, {17, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{18, 0, 1, 1.0f, 1, 0.125f, 0}, {17, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{21, 0, 1, 1.0f, 1, 0.125f, 0}, {20, 0, 1, 1.0f, 1, 0.125f, 0}},
    {{19, 0, 0, 1.0f, 1, 0.125f, 0}, {19, 0, 0, 1.0f, 1, 0.125f, 0}},
    {{0, 0, 0, 1.0f, 0, 0.125f, 0}, {0, 0, 0, 1.0f, 0, 0.125f, 0}},
    {{22, 0, 1, 1.0f, 1, 0.125f, 0}, {22, 0, 1, 1.0f, 1, 0.125f, 0}},
};

// Indexed by the part's reaction row. None of them loops, unlike motion 10 in row 0 of the table
// above, where the part repeats it.
const GM_BOSS2_MOTION gmBoss2PartMotions[3] = {
    {10, 0, 0, 1.0f, 1, 0.125f, 0},
    {11, 0, 0, 1.0f, 1, 0.125f, 0},
    {21, 0, 0, 1.0f, 1, 0.125f, 0},
};

bool gmBoss2FinalZone() { return gmBossFinalZone(); }

void gmBoss2Load() {
  KY_ARCHIVE* archive = gmBossRowArchive();
  gmBossRowLoadModels(archive, &gmBoss2Models, &gBoss2ModelCount);
  for (int i = 0; i < 8; ++i) gmResArchiveEntry(gmResSlot(kB2lSlots[i]), archive, kB2lEntries[i]);
  // Without an archive no effect bank row is registered.
  if (!archive) return;
  // Five texture rows, the bank model, one more texture row, the model again.
  auto texRow = [archive] {
    // The -1 takes the place of a model entry and both model slots are 0, so this row brings
    // textures alone.
    gmEffBankRegister(archive, kB2lTexEntry, kGmBoss2TexBundleSlot, kGmBoss2TexListSlot, -1, 0, 0);
  };
  auto modelRow = [archive] {
    gmEffBankRegister(archive, kB2lBankTexEntry, kGmBoss2BankTexBundleSlot, kGmBoss2BankTexListSlot,
                      kB2lBankModelEntry, kGmBoss2BankModelFileSlot, kGmBoss2BankModelSlot);
  };
  for (int i = 0; i < kB2lTexRows; ++i) texRow();
  modelRow();
  texRow();
  modelRow();
}

void gmBoss2Release() {
  // The effect bank goes first because it was registered last, on top of the slots and models
  // released below.
  gmEffBankRelease();
  for (int32_t slot : kB2lReleaseSlots) gmResRelease(gmResSlot(slot));
  gmBossRowReleaseModels(&gmBoss2Models, &gBoss2ModelCount);
}

// Relies on the owner link, so it gives null for an object that was never tied to a stage object.
GM_OBJ_WORK* gmBoss2StageOf(GM_OBJ_WORK* obj) { return obj ? gmObjGet(obj->owner) : nullptr; }

int32_t gmBoss2HitPoints(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* s = gmBoss2StageOf(body);
  // A missing stage object reads as 0, the same as a beaten boss.
  return s ? gmBoss2Stage(s)->hitPoints : 0;
}

// Call it once per child: a second call would add 2 in total while the destroy takes off only 1.
void gmBoss2Count(GM_OBJ_WORK* child, GM_OBJ_WORK* stage) {
  if (!child || !stage) return;
  child->owner = gmObjHandle(stage);
  ++gmBossChildCount(stage);
  // Replaces whatever destroy function the child had, so cleanup of its own must be installed
  // afterwards and still lower the count. Effects get the variant that ends in the plain object
  // destroy.
  child->task->destroy = child->kind == kGmEffKind ? b2lEffChildRelease : gmBossChildRelease;
}

// The shared code receives the address of the row, which is constant and lives as long as the
// program.
GM_OBJ_WORK* gmBoss2StageCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return gmBossPairStageCreate(rec, x, y, &kB2lRow);
}
