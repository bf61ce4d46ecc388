#include "game/player/draw/gmPlyBanks.h"

#include <cstring>
#include <string>

#include "framework/kyArchive.h"
#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/gsTask.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/draw/gmPlyNodes.h"
#include "platform/plCallLog.h"
#include "platform/plDebug.h"

GM_RES_SLOT gmPlyRes[kGmPlyKinds][kGmPlyResSlots];
GM_RES_SLOT gmPlyTailMotionRes;
int32_t gmPlyLateKind = -1;
GM_PLY_BANK gmPlyBanks[kGmPlyKinds][2];

namespace {

// The second request of the models below stage 28.
constexpr uint32_t kPlyBankSecondA = 2208;
constexpr uint32_t kPlyBankSecondB = 22;

// A stored file's block, freed with its name (the loader names what it
// stores).
void plyResFree(void* data) {
  kyFileNoteGone(data);
  kyHeapFree(data);
}

bool plyBankKindValid(int32_t kind) { return kind >= 0 && kind < kGmPlyKinds; }

// An archive of a resource slot, relocated once with the size the slot keeps;
// null when the slot is empty or its data is refused.
KY_ARCHIVE* plyBankArchive(GM_RES_SLOT& slot) {
  if (!gmIsKyb(slot.data, slot.size)) return nullptr;
  if (kyArchiveRelocateAll(slot.data, slot.size) < 0) return nullptr;
  return static_cast<KY_ARCHIVE*>(slot.data);
}

void plyBankBuildOne(int32_t kind, int look) {
  GM_PLY_BANK& bank = gmPlyBanks[kind][look];
  bank = GM_PLY_BANK{};
  KY_ARCHIVE* archive = plyBankArchive(gmPlyRes[kind][look * 2]);
  if (!archive || archive->count == 0) return;
  KY_ARCHIVE* tex = plyBankArchive(gmPlyRes[kind][look * 2 + 1]);
  const uint32_t count = archive->count;
  if (count > 0xFFFFFFFFu / sizeof(GM_MODEL)) return;
  auto* models = static_cast<GM_MODEL*>(kyHeapAlloc(count * uint32_t(sizeof(GM_MODEL)), 0));
  if (!models) {
    plDebugOutput(("player: no room for the model bank of kind " + std::to_string(kind) + "\n").c_str());
    return;
  }
  std::memset(static_cast<void*>(models), 0, count * sizeof(GM_MODEL));
  const bool campaign = gmStageIsCampaign(gmStageNo);
  const uint32_t mode = look == 1 && campaign ? 4u : 12u;
  for (uint32_t i = 0; i < count; ++i) {
    GM_MODEL* m = &models[i];
    gmModelInit(m, nullptr, int32_t(i), archive, tex, 0, mode, 0);
    if (!m->modelObj) continue;
    // Requests run in order: once the last is done, so is the build.
    m->buildHandle = kyModelRequest(m->modelObj, gmModelDefaults.buildFlagsA, gmModelDefaults.buildFlagsB | 8u);
    if (!campaign) {
      m->buildHandle = kyModelRequest(m->modelObj, kPlyBankSecondA, kPlyBankSecondB);
      m->flags |= kGmModelOutlinePass;
    }
  }
  bank.models = models;
  bank.count = int32_t(count);
}

// A model whose build never started (no file, a refused file) is finished.
bool plyBankModelDone(GM_MODEL* m) { return !(m->flags & kGmModelBuilding) || gmModelPoll(m) != 0; }

int plyBankPollOne(int32_t kind) {
  int ready = 1;
  for (GM_PLY_BANK& bank : gmPlyBanks[kind]) {
    for (int32_t i = 0; i < bank.count; ++i) ready &= plyBankModelDone(&bank.models[i]) ? 1 : 0;
  }
  return ready;
}

void plyBankReleaseStartOne(int32_t kind) {
  for (GM_PLY_BANK& bank : gmPlyBanks[kind]) {
    for (int32_t i = 0; i < bank.count; ++i) gmModelReleaseStart(&bank.models[i]);
  }
}

int plyBankFreeOne(int32_t kind) {
  for (GM_PLY_BANK& bank : gmPlyBanks[kind]) {
    for (int32_t i = 0; i < bank.count; ++i) {
      if (!gmModelReleaseData(&bank.models[i])) return 0;
    }
    kyHeapFree(bank.models);
    bank = GM_PLY_BANK{};
  }
  return 1;
}

void plyResReleaseOne(int32_t kind) {
  for (GM_RES_SLOT& slot : gmPlyRes[kind]) gmResRelease(&slot);
}

// The partner's tail model: its own controller on the second motion archive
// (the partner's list while there is none), the idle tail motion shown; a
// bind queued while the model builds applies when the partner draw polls it.
void plyTailSetup(GM_MODEL& tail) {
  tail.motion = nullptr;
  tail.motionId[0] = uint32_t(kGmPlyTailIdleMotion);
  GM_RES_SLOT* res = gmPlyTailMotionRes.data ? &gmPlyTailMotionRes : &gmPlyRes[1][kGmPlyResMotion];
  if (res->data && tail.modelObj) gmModelLoadMotionSized(nullptr, &tail, 0, 1, res, nullptr, 0, 384, 16);
  if (tail.motion) kyMotionSet(tail.motion, 0, kGmPlyTailIdleMotion);
}
void plyTailModelSetup(GM_PLY_WORK* p) { plyTailSetup(p->models[3]); }

// The kinds of the two slots, each once; the late kind is left to the late
// operations.
template <typename F>
int plyBankEachStageKind(F f) {
  int result = 1;
  for (int slot = 0; slot < 2; ++slot) {
    const int32_t kind = gmCampaignValue[slot];
    if (!plyBankKindValid(kind) || kind == gmPlyLateKind) continue;
    if (slot == 1 && kind == gmCampaignValue[0]) continue;
    result &= f(kind);
  }
  return result;
}

template <typename F>
int plyBankLate(F f) {
  return plyBankKindValid(gmPlyLateKind) ? f(gmPlyLateKind) : 1;
}

int plyBankBuildKind(int32_t kind) {
  plyBankBuildOne(kind, 0);
  plyBankBuildOne(kind, 1);
  return 1;
}
int plyBankReleaseKind(int32_t kind) {
  plyBankReleaseStartOne(kind);
  return 1;
}
int plyResReleaseKind(int32_t kind) {
  plyResReleaseOne(kind);
  return 1;
}

void plyBankRivalSet(int32_t list) {
  gmPlyLateKind = plyBankKindValid(list) ? list : -1;
  plCallLog("gmCharRivalSet " + std::to_string(list));
}

// Set by the build, cleared once the resources are dropped: the free is
// polled again after it answered 1 and must not drop them twice.
bool gPlyBankResHeld = false;

void plyBankStageBuild() {
  gPlyBankResHeld = true;
  gmPlyBankBuild();
  gmPlyBankBuildLate();
}
int plyBankStagePoll() { return gmPlyBankPoll() & gmPlyBankPollLate(); }
void plyBankStageReleaseStart() {
  gmPlyBankReleaseStart();
  gmPlyBankReleaseStartLate();
}
// Frees the banks, then drops the resources once both are done.
int plyBankStageFree() {
  if (!(gmPlyBankFree() & gmPlyBankFreeLate())) return 0;
  if (gPlyBankResHeld) {
    gPlyBankResHeld = false;
    gmPlyResRelease();
    gmPlyResReleaseLate();
  }
  return 1;
}

// Drops every character file the loader stored (stage end or a failed load).
void plyBankResAllRelease() {
  auto drop = [](GM_RES_SLOT& slot) {
    if (slot.data && !(slot.refs & kGmResInArchive)) plyResFree(slot.data);
    slot = GM_RES_SLOT{};
  };
  for (auto& kind : gmPlyRes) {
    for (GM_RES_SLOT& slot : kind) drop(slot);
  }
  drop(gmPlyTailMotionRes);
  gmPlyLateKind = -1;
  plCallLog("gmCharArchiveRelease");
}

// Drops the files of one character list (what a boss row brought).
void plyBankResListRelease(int32_t list) {
  if (list < 0 || list >= kGmPlyKinds) return;
  for (GM_RES_SLOT& slot : gmPlyRes[list]) {
    if (slot.data && !(slot.refs & kGmResInArchive)) plyResFree(slot.data);
    slot = GM_RES_SLOT{};
  }
  if (gmPlyLateKind == list) gmPlyLateKind = -1;
  plCallLog("gmCharArchiveRelease " + std::to_string(list));
}

}  // namespace

void gmPlyResStore(int32_t row, void* data, uint32_t size) {
  if (row < 0 || row >= kGmPlyKinds * kGmPlyResSlots) {
    plyResFree(data);
    return;
  }
  GM_RES_SLOT& slot = gmPlyRes[row / kGmPlyResSlots][row % kGmPlyResSlots];
  if (slot.data == data) {
    slot.refs = uint16_t(slot.refs + 1);
  } else {
    if (slot.data && !(slot.refs & kGmResInArchive)) plyResFree(slot.data);
    slot = GM_RES_SLOT{data, size, 1};
  }
  plCallLog("gmCharArchiveStore " + std::to_string(row));
}

void gmPlyBankBuild() { plyBankEachStageKind(plyBankBuildKind); }
int gmPlyBankPoll() { return plyBankEachStageKind(plyBankPollOne); }
void gmPlyBankReleaseStart() { plyBankEachStageKind(plyBankReleaseKind); }
int gmPlyBankFree() { return plyBankEachStageKind(plyBankFreeOne); }
void gmPlyResRelease() { plyBankEachStageKind(plyResReleaseKind); }
void gmPlyBankBuildLate() { plyBankLate(plyBankBuildKind); }
int gmPlyBankPollLate() { return plyBankLate(plyBankPollOne); }
void gmPlyBankReleaseStartLate() { plyBankLate(plyBankReleaseKind); }
int gmPlyBankFreeLate() { return plyBankLate(plyBankFreeOne); }
void gmPlyResReleaseLate() {
  plyBankLate(plyResReleaseKind);
  gmPlyLateKind = -1;
}

void gmPlyModelsSetup(GM_PLY_WORK* p) {
  const uint32_t layer = gmStageIsCampaign(gmStageNo) ? 64u : 12u;
  for (int look = 0; look < 2; ++look) {
    const GM_PLY_BANK& bank = gmPlyBanks[p->kind][look];
    for (int m = 0; m < 4; ++m) {
      GM_MODEL& dst = p->models[look * 4 + m];
      if (bank.models && m < bank.count) gmModelCopy(&bank.models[m], &dst);
      dst.blendStep = 0.25f;
      dst.drawKey = layer;
      // The partner's tail model (group 3) runs without one.
      if (!(p->kind == 1 && m == 3)) {
        gmPlyNodesInstall(&dst, p, gmStageIsCampaign(gmStageNo));
      }
    }
  }
  p->obj.flags |= kGmObjModelCopy;
  // Without a bank the models never build: the player runs without waiting
  // for them (and is not drawn).
  if (!gmPlyBanks[p->kind][0].models) p->obj.flags |= kGmObjNoWait;
  p->obj.model = &p->models[0];
  // The motion archive: bound to model 0's controller now, or queued while
  // model 0 still builds. The slot gains the reference the bind holds.
  GM_RES_SLOT& motion = gmPlyRes[p->kind][kGmPlyResMotion];
  if (motion.data && p->models[0].modelObj) {
    gmModelLoadMotionSized(nullptr, &p->models[0], 0, 1, &motion, nullptr, 0, 384, 16);
  }
  p->obj.dispFlags |= 0x1000200;
  const bool partner = p->kind == 1;
  for (int i = 1; i < 8; ++i) {
    if (!(partner && i == 3)) p->models[i].motion = p->models[0].motion;
  }
  if (partner) plyTailModelSetup(p);
  gmPlySetLook(p, 0);
}

void gmPlyModelsRelease(GM_PLY_WORK* p) {
  gmModelReleaseAnims(&p->models[0]);
  if (p->kind == 1) gmModelReleaseAnims(&p->models[3]);
  for (GM_MODEL& m : p->models) m.motion = nullptr;
}

bool gmPlyPartnerFigureSetup(GM_MODEL* body, GM_MODEL* tail) {
  constexpr int kPartner = 1;
  const GM_PLY_BANK& bank = gmPlyBanks[kPartner][0];
  *body = GM_MODEL{};
  *tail = GM_MODEL{};
  if (!bank.models || bank.count < 1) return false;
  const uint32_t layer = gmStageIsCampaign(gmStageNo) ? 64u : 12u;
  gmModelCopy(&bank.models[0], body);
  body->blendStep = 0.25f;
  body->drawKey = layer;
  body->motion = nullptr;
  GM_RES_SLOT& motion = gmPlyRes[kPartner][kGmPlyResMotion];
  if (motion.data && body->modelObj) gmModelLoadMotionSized(nullptr, body, 0, 1, &motion, nullptr, 0, 384, 16);
  if (bank.count > 3) {
    gmModelCopy(&bank.models[3], tail);
    tail->drawKey = layer;
    plyTailSetup(*tail);
  }
  return true;
}

void gmPlyPartnerFigureRelease(GM_MODEL* body, GM_MODEL* tail) {
  gmModelReleaseAnims(body);
  gmModelReleaseAnims(tail);
  body->motion = nullptr;
  tail->motion = nullptr;
}

void gmPlyBankStageHooksFill(GM_STAGE_HOOKS* h) {
  h->charStore = gmPlyResStore;
  h->charRivalSet = plyBankRivalSet;
  h->charRelease = plyBankResAllRelease;
  h->charReleaseList = plyBankResListRelease;
  h->plyModelStart = plyBankStageBuild;
  h->plyModelReady = plyBankStagePoll;
  h->plyRelease = plyBankStageReleaseStart;
  h->plyReleased = plyBankStageFree;
}

void gmPlySetLook(GM_PLY_WORK* p, int look) {
  GM_MODEL* m = &p->models[(look & 1) * 4];
  p->group[0] = &m[0];
  p->group[1] = &m[1];
  p->group[2] = p->kind <= 1 ? &m[2] : nullptr;
  p->group[3] = p->kind == 1 ? &m[3] : nullptr;
  const GM_PLY_MOTION_TBL* t = gmPlyMotionTable(p->kind, p->form);
  int g = 0;
  if (t && p->motion >= 0 && p->motion < kGmPlyMotions) g = t->group[p->motion];
  p->obj.model = p->group[g] ? p->group[g] : p->group[0];
}

void gmPlyTaskDestroy(GS_TASK_HEAD* head) {
  GM_OBJ_WORK* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_PLY_WORK* p = gmPlyWork(obj);
    gmPlyFreeCuePlayers(p);
    if (gmPlyOfSlot(p->slot) == p) gmPlySlotSet(p->slot, nullptr);
    if (p->slot == 0) gmLeadPlayerFlags = 0;
    // The controllers and motion binds are the player's own; the binds'
    // references go back to their slots.
    gmPlyModelsRelease(p);
  }
  gmObjDestroy(head);
}
