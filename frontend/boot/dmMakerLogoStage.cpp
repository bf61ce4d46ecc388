/*
 * Builds, drives and tears down a 3D scene held in one heap object, gStage. dmMakerStageLoad is a
 * polled step: each call moves the archive reads on, and once the effect resources settle it
 * starts the trail program. dmMakerActorsStart and dmMakerActorsFrame then create and redress
 * characters whose models, motions, textures and effect data are all borrowed from the stage.
 * dmMakerStageRelease is polled too and goes the other way: objects first, then what they
 * borrowed, then the trail program, and the stage itself last. Characters and effects are reached
 * through handles, so each use looks the object up again and copes with null.
 */
#include "frontend/boot/dmMakerLogoStage.h"

#include <cmath>
#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyEffect.h"
#include "framework/kyFxCamera.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyStreak.h"
#include "framework/kyTask.h"
#include "framework/gsTask.h"
#include "framework/kyThread.h"
#include "framework/kyTrail.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelNode.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxPrim.h"
#include "ui/dmArchivePoll.h"
#include "ui/dmProgram.h"
#include "shell/aoTexList.h"
#include "ui/dmTexHolder.h"

// effectHang picks a row by its index here: 0 for the lead's first run, 1 for its return, 2 for
// the partner's run and jump, 3 for the partner's return. Reordering the rows means changing those
// calls.
const DM_MAKER_EFFECT_ROW dmLogoEffectTable[4] = {
    {55, 1, 0, 0, 55, {0.0f, -1.5625f, 0.0f}, 0x155, 1.0f},
    {56, 1, 1, 0, 55, {0.0f, -1.5625f, 0.0f}, 0xfeab, 1.0f},
    {120, 0, -1, 0, 19, {0.0f, 60.0f, 0.0f}, 0, 0.3125f},
    {130, 2, 2, 0, 55, {0.0f, 3.0f, 0.0f}, 0, 1.0f},
};

// The steps between values shrink by 6 each frame, from -48 to -6, and the last one turns back by
// +6. The table does not end at 0; the landing turn in dmMakerActorsFrame puts y back.
const float dmMakerJumpY[kDmMakerJumpFrames] = {-48, -90, -126, -156, -180, -198, -210, -216, -210};
// actorJump acts only where an entry differs from the one before, so this table gives two blends:
// to 171 at index 3 and back to 170 at index 4.
const uint32_t dmMakerJumpMotion[kDmMakerJumpFrames] = {170, 170, 170, 171, 170, 170, 170, 170, 170};

float dmMakerLogoScaleXyz[3];
float dmMakerLightScaleXyz[3];

namespace {

// First index is the set (0 the lead's, 1 the partner's and its companion's). The column order has
// to match MakerSet::file, because setsStep uses the same index for both.
constexpr const char* kMakerSetPaths[2][3] = {
    {"G_COM/PLY/ZEP_MDL.KYB", "G_COM/PLY/ZEP_TEX.KYB", "G_COM/PLY/ZEP_MTN.KYB"},
    {"G_COM/PLY/VNT_MDL.KYB", "G_COM/PLY/VNT_TEX.KYB", "G_COM/PLY/VNT_MTN.KYB"},
};
constexpr const char* kMakerEffPath = "G_COM/EFF/VI2_EFF_CMN.KYB";
// Indexed by a row's texSlot. Entry 0 has two more uses: its nested archive is lent to the effects
// as the bundle, and its texture list also textures the trail.
constexpr int32_t kMakerTexEntries[3] = {165, 183, 185};
// Indexed by a row's modelSlot.
constexpr int32_t kMakerModelEntries[3] = {168, 169, 172};
constexpr uint32_t kMakerSetMode = 12;
constexpr uint16_t kMakerActorPriority = 8192;
constexpr float kMakerActorScale = 2.0f;
// Goes into drawOffset and not into pos, so whatever follows pos (the hung effect, the trail, the
// companion) is not lifted with the character.
constexpr float kMakerDrawLift = 98.0f;
constexpr uint16_t kMakerTrailPriority = 0;

// In and GivenUp are final: archiveStep answers from them without polling again, until archiveFree
// sets the state back to None.
enum : int32_t { kHolderNone = 0, kHolderBusy, kHolderIn, kHolderGivenUp };

struct MakerArchive {
  dmTexArchive* holder = nullptr;
  int32_t state = kHolderNone;
};

// The registered models and the motions slot come from the three archives, so the archives may be
// freed only after the models' release has finished.
struct MakerSet {
  MakerArchive file[3];  // model, texture, motion
  GM_MODEL* models = nullptr;
  int32_t count = 0;  // models the archive holds
  GM_RES_SLOT motions{};  // the motion archive, lent to the characters' models
  int32_t registered = 0;
  int32_t releaseQueued = 0;
};

// A model goes None, Loading, In, Releasing and back to None. GivenUp holds no data, so its
// release only resets the record.
enum : int32_t { kModelNone = 0, kModelLoading, kModelIn, kModelGivenUp, kModelReleasing };

struct MakerEffects {
  MakerArchive archive;
  DM_TEX_HOLDER tex[3]{};
  int32_t texStarted = 0;
  // What the effect objects borrow, each slot holding one reference of the
  // stage's own: the three texture lists, the nested archive of entry 165
  // and the three effect models.
  GM_RES_SLOT texSlot[3]{};
  GM_RES_SLOT bundle{};
  GM_RES_SLOT model[3]{};
  KY_REQUEST_TICKET modelTicket[3] = {-1, -1, -1};
  int32_t modelState[3] = {};
};

class MakerTrailProgram;

// Everything the characters borrow lives here, and the trail reads trailPoint by address. The
// object must therefore outlast the game objects and the trail group.
struct MakerStage {
  uint32_t built = 0;  // the stage flag
  MakerSet sets[2];
  MakerEffects effects;
  int32_t setsBuilt = 0;
  MakerTrailProgram* trail = nullptr;
  GS_TASK_HEAD* effServer = nullptr;
  float trailPoint[3]{};  // the lead's position, which the trail follows
  GM_OBJ_HANDLE lead{}, partner{}, companion{};
};
MakerStage* gStage = nullptr;

// 1 in, 0 still reading, -1 given up (missing or refused: the poll said why).
int archiveStep(MakerArchive& a, const char* path) {
  if (a.state == kHolderIn) return 1;
  if (a.state == kHolderGivenUp) return -1;
  if (a.state == kHolderNone) {
    a.holder = dmTexArchiveNew();
    // A failed allocation reads as "still reading", so the next poll tries again.
    if (!a.holder) return 0;
    a.state = kHolderBusy;
  }
  const int r = dmArchiveHolderPoll(a.holder, path);
  if (r > 0) a.state = kHolderIn;
  if (r < 0) a.state = kHolderGivenUp;
  return r;
}
KY_ARCHIVE* archiveOf(const MakerArchive& a) {
  // Null unless the read has finished, so a busy or given-up archive is never handed out.
  return a.state == kHolderIn && a.holder ? static_cast<KY_ARCHIVE*>(a.holder->buffer) : nullptr;
}
void archiveFree(MakerArchive& a) {
  dmTexArchiveDelete(a.holder);
  a.holder = nullptr;
  a.state = kHolderNone;
}

class MakerTrailProgram final : public dmProgram {
 public:
  // Clears the stage's pointer itself, so the stage holds no stale pointer if the program is ended
  // by something other than dmMakerStageRelease.
  ~MakerTrailProgram() override {
    kyTrailEndGroup(kDmMakerTrailGroup);
    if (gStage && gStage->trail == this) gStage->trail = nullptr;
  }
  void Update(KY_TCB*) override {
    // The trail reads a copy of the lead's position, never the object that
    // may already be gone.
    if (gStage)
      if (GM_OBJ_WORK* lead = gmObjGet(gStage->lead)) {
        // Once the lead is gone the point keeps its last value.
        gStage->trailPoint[0] = lead->pos.x;
        gStage->trailPoint[1] = lead->pos.y;
        gStage->trailPoint[2] = lead->pos.z;
      }
    // While the pause holds, the trail is not stepped but is still drawn below, so it stands still
    // on screen instead of vanishing.
    const bool held = (gmObjSys.sysFlags & kGmSysPaused) && gmObjSys.pauseCur >= 2;
    if (!held) kyTrailUpdate(kDmMakerTrailGroup);
    const GM_CAMERA* c = gmCameraGet(kDmMakerCamera);
    // environmentTearDown sets camIndex to -1, which stops the drawing here even though the
    // program lives on for some release passes.
    if (gmObjSys.camIndex != kDmMakerCamera || !c) return;
    gmDrawSetCameraIdx(kDmMakerCamera, gmObjSys.camMode, 0);
    const float eye[4] = {c->eye.x - c->view.m[12], c->eye.y - c->view.m[13], c->eye.z - c->view.m[14], 1.0f};
    kyEffectSetEye(eye);
    kyFxSetCamera(&c->view, &c->projection);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    qxPrimSetMaterial(white, white, 1.0f);
    kyTrailDraw(kDmMakerTrailGroup, gStage ? gStage->effects.tex[0].list.texList : nullptr, 0);
  }
};

// --- environment ---

void cameraPlace(GM_CAMERA* c) {
  c->eye = GM_VEC3{0.0f, 0.0f, 200.0f};
  c->targetPoint = GM_VEC3{0.0f, 0.0f, 0.0f};
}

// The scales are set before any character exists: effectHang multiplies by the logo scale, so an
// effect made while it is 0 would have no size.
void lightsSet() {
  for (int i = 0; i < 3; ++i) {
    dmMakerLogoScaleXyz[i] = kDmMakerLogoScale;
    dmMakerLightScaleXyz[i] = kDmMakerLightScale;
  }
  gmStageLightsReset();
  const QX_RGBA colour0{0.8f, 0.8f, 0.9f, 1.0f};
  const QX_RGBA colour1{0.9f, 1.2f, 1.2f, 1.0f};
  const QX_VECTOR raw0{1.0f, -1.2f, -0.8f};
  const QX_VECTOR raw1{-1.0f, 0.0f, -3.4f};
  QX_VECTOR dir0, dir1;
  // The raw directions are not unit length. raw0 has length 1.755 and becomes about (0.570,
  // -0.684, -0.456); raw1 has length 3.544 and becomes about (-0.282, 0, -0.959).
  qxVecNormalize(&dir0, &raw0);
  qxVecNormalize(&dir1, &raw1);
  gmLightSetParallel(0, &colour0, 1.0f, &dir0);
  gmLightSetParallel(1, &colour1, 1.0f, &dir1);
  // The mask is changed by a read and a write, so the light lock is held across both. Bits 0 and 1
  // stand for the two lights just set.
  kyCsEnter(gmLightCs());
  gmDrawState.lightMask |= 0x3;
  kyCsLeave(gmLightCs());
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  qxPrimSetMaterial(one, one, 1.0f);
}

void environmentBuild(MakerStage& s, int16_t screenW, int16_t screenH) {
  // The scaled size is cut to a whole number, not rounded: a width of 1000 gives 299.7 and so 299.
  gmObjSysCreate(int16_t(float(screenW) * kDmMakerViewScale), int16_t(float(screenH) * kDmMakerViewScale), 4, 0xEFFB,
                 0.0f, float(screenH));
  gmResTableCreate(kDmMakerResSlots);
  gmObjSys.sysFlags = kDmMakerSysFlags;
  // The scene uses none of the system's hooks; characters and effects are moved by their own main
  // functions.
  gmObjSys.hookPre = nullptr;
  gmObjSys.hookPost = nullptr;
  gmObjSys.hookDrawOrder = nullptr;
  gmObjSys.hookMapCollide = gmObjSys.hookObjPre = gmObjSys.hookObjPost = gmObjSys.hookCollide = nullptr;
  lightsSet();
  const GM_VEC3 start{0.0f, 0.0f, 50.0f};
  // A failed camera does not stop the build. The trail program then finds no camera and draws
  // nothing.
  if (gmCameraCreate(0, &start, kDmMakerCamera, kDmMakerCameraPriority) >= 0) {
    gmCameraSetup(kDmMakerCamera);
    if (GM_CAMERA* c = gmCameraGet(kDmMakerCamera)) {
      c->callback = cameraPlace;
      c->orthoScale = 0.75f;
      c->offset.z = 1000.0f;
      c->nearZ = 1.0f;
      c->farZ = 60000.0f;
      // The start position at z 50 does not last: this moves the eye to z 200 at once, and the
      // callback keeps the same placing afterwards.
      cameraPlace(c);
    }
  }
  gmObjSys.camIndex = kDmMakerCamera;
  gmObjSys.camMode = 0;
  s.effServer = gmEffServerCreate(0);
  kyStreakReset();
  // Set whatever failed above, so the environment is built once and not tried again on the next
  // load step.
  s.built = 1;
}

void environmentTearDown(MakerStage& s) {
  // Release is called pass after pass; the flag lets the teardown run only on the first.
  if (!s.built) return;
  gmObjHandleDrop(s.lead);
  gmObjHandleDrop(s.partner);
  gmObjHandleDrop(s.companion);
  s.lead = s.partner = s.companion = GM_OBJ_HANDLE{};
  gmCameraTaskEnd();
  if (s.effServer) kyTaskEnd(s.effServer->task);
  s.effServer = nullptr;
  gmObjSys.camIndex = -1;
  gmObjSys.sysFlags |= kGmSysKillPaused;
  // Every object in the list is flagged, not only the three characters, so hung effects go as
  // well.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) o->flags |= kGmObjKill;
  gmObjSysKillAll();
  for (int i = 0; i < 3; ++i) dmMakerLogoScaleXyz[i] = dmMakerLightScaleXyz[i] = 0.0f;
  s.built = 0;
}

// --- character sets ---

bool setsStep(MakerStage& s) {
  // All six files are polled on each call, with no early exit, so the reads advance side by side.
  // One file given up is enough to leave both sets unregistered, and setModel then answers null
  // for every model.
  bool all = true;
  bool given = false;
  for (int k = 0; k < 2; ++k)
    for (int f = 0; f < 3; ++f) {
      const int r = archiveStep(s.sets[k].file[f], kMakerSetPaths[k][f]);
      if (r == 0) all = false;
      if (r < 0) given = true;
    }
  if (!all) return false;
  if (given) return true;  // a set without its files: the scene runs without the characters
  for (MakerSet& set : s.sets) {
    if (set.registered) continue;
    set.models = gmModelSetRegister(0, archiveOf(set.file[0]), archiveOf(set.file[1]), 0, kMakerSetMode, nullptr);
    set.count = 0;
    if (KY_ARCHIVE* m = archiveOf(set.file[2])) {
      // The set keeps a reference of its own: the characters' binds come and
      // go with their models without the slot forgetting the archive.
      set.motions = GM_RES_SLOT{m, set.file[2].holder->size, uint16_t(kGmResInArchive | 1)};
    }
    // Registration returns only the model array. Its length is looked up in the set table by
    // matching the pointer, and setModel checks indices against it.
    for (int32_t r = 0; set.models && r < gmModelSetRows(); ++r)
      if (gmModelSetRow(r)->models == set.models) set.count = gmModelSetRow(r)->count;
    set.registered = 1;
  }
  // The build is asked at most twice per call and stops at the first nonzero answer, so a set not
  // yet built costs a bounded amount of work per frame.
  for (int i = 0; i < 2 && !s.setsBuilt; ++i) s.setsBuilt = gmModelSetBuild();
  return s.setsBuilt != 0;
}

// Works over several calls: queue each set's release once, wait until gmModelSetRelease reports
// the end, then clear the records and free the archives. Returns false while waiting, with the
// records still intact.
bool setsReleased(MakerStage& s) {
  bool anyRegistered = false;
  for (MakerSet& set : s.sets) {
    if (!set.registered) continue;
    anyRegistered = true;
    if (set.models && !set.releaseQueued) gmModelSetQueueRelease(set.models, set.count);
    set.releaseQueued = 1;
  }
  if (anyRegistered && !gmModelSetRelease()) return false;
  for (MakerSet& set : s.sets) {
    set.models = nullptr;
    set.motions = GM_RES_SLOT{};
    set.count = 0;
    set.registered = set.releaseQueued = 0;
  }
  for (MakerSet& set : s.sets)
    for (MakerArchive& a : set.file) archiveFree(a);
  s.setsBuilt = 0;
  return true;
}

// --- effect resources ---

// A list whose load never started (no bundle, no memory) is given up.
bool texGivenUp(DM_TEX_HOLDER& h) {
  return h.state == 4 && !h.list.texList && aoTexListIsSettled(&h.list);
}

// The three effect models, each read from its entry into its slot; a
// missing or refused entry is given up (the effect objects go without it).
bool effectModelsStep(MakerEffects& e) {
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    int32_t& st = e.modelState[i];
    if (st == kModelNone) {
      KY_ARCHIVE_ENTRY* entry = nullptr;
      void* data = kyArchiveEntry(archiveOf(e.archive), uint32_t(kMakerModelEntries[i]), &entry);
      const int32_t ticket = data && entry ? gmResLoadEffModel(&e.model[i], data, entry->size) : -1;
      // The slot is emptied on failure, so the later release finds nothing to free. GivenUp also
      // keeps the debug line to one per entry.
      if (ticket < 0 || !e.model[i].data) {
        kyDebugPrintf("%s: entry %d is no model; the effects go without it\n", kMakerEffPath,
                      int(kMakerModelEntries[i]));
        e.model[i] = GM_RES_SLOT{};
        st = kModelGivenUp;
        continue;
      }
      e.modelTicket[i] = ticket;
      st = kModelLoading;
    }
    if (st == kModelLoading) {
      // A ticket taken just above is tested in the same call, so a request that finishes at once
      // costs no extra frame.
      if (!kyRenderRequestDone(e.modelTicket[i])) {
        all = false;
        continue;
      }
      st = kModelIn;
    }
  }
  return all;
}

// Model release requests, then the records freed; 1 when none is left.
bool effectModelsReleased(MakerEffects& e) {
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    int32_t& st = e.modelState[i];
    if (st == kModelLoading) {
      // A load still under way is waited for before its release is asked, because the request may
      // still be using the record.
      if (!kyRenderRequestDone(e.modelTicket[i])) {
        all = false;
        continue;
      }
      st = kModelIn;
    }
    if (st == kModelIn) {
      e.modelTicket[i] = kyModelReleaseRequest(static_cast<QX_OBJECT*>(e.model[i].data));
      st = kModelReleasing;
    }
    if (st == kModelReleasing) {
      // A negative ticket means there is no request to wait for, so the record is freed straight
      // away.
      if (e.modelTicket[i] >= 0 && !kyRenderRequestDone(e.modelTicket[i])) {
        all = false;
        continue;
      }
      kyHeapFree(e.model[i].data);
    }
    // Also reached for models that were never loaded or were given up. A finished model is back at
    // None, so a repeated call has nothing left to free.
    e.model[i] = GM_RES_SLOT{};
    e.modelTicket[i] = -1;
    st = kModelNone;
  }
  return all;
}

bool effectsStep(MakerStage& s) {
  MakerEffects& e = s.effects;
  const int r = archiveStep(e.archive, kMakerEffPath);
  // A missing effect archive counts as settled, so the trail program is still made; its texture
  // list is then null.
  if (r < 0) return true;
  if (r == 0) return false;
  // The holders are initialised once per load. Doing it on each call would throw away loads in
  // progress.
  if (!e.texStarted) {
    for (DM_TEX_HOLDER& h : e.tex) dmTexHolderInit(&h);
    e.texStarted = 1;
  }
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    DM_TEX_HOLDER& h = e.tex[i];
    if (h.state == 8 || h.state == 1) continue;
    KY_ARCHIVE_ENTRY* texEntry = nullptr;
    const auto* nested =
        static_cast<const KY_ARCHIVE*>(kyArchiveEntry(archiveOf(e.archive), uint32_t(kMakerTexEntries[i]), &texEntry));
    if (!nested || !texEntry || !gmIsKyb(nested, texEntry->size)) {
      if (h.state == 2) {
        kyDebugPrintf("%s: entry %d is no texture archive; the scene goes on without it\n", kMakerEffPath,
                      int(kMakerTexEntries[i]));
        h.state = 1;  // given up: asked no more
      }
      // Leaves all untouched: an entry that cannot be read must not hold up the scene.
      continue;
    }
    if (dmTexHolderLoad(&h, nested) == 8) {
      // The count starts at 1 for the stage's own reference. Each hung effect adds one, so with
      // two effects alive it stands at 3.
      if (!e.texSlot[i].data) e.texSlot[i] = GM_RES_SLOT{h.list.texList, 0, 1};
      if (i == 0 && !e.bundle.data) {
        KY_ARCHIVE_ENTRY* entry = nullptr;
        void* data = kyArchiveEntry(archiveOf(e.archive), uint32_t(kMakerTexEntries[0]), &entry);
        e.bundle = GM_RES_SLOT{data, entry ? entry->size : 0, uint16_t(kGmResInArchive | 1)};
      }
      continue;
    }
    if (texGivenUp(h)) continue;
    all = false;
  }
  // The operand order matters. With all first, the short circuit would keep the models from
  // starting until every texture list was in.
  return effectModelsStep(e) && all;
}

// Call only when the object list is empty, as dmMakerStageRelease does: the slots are wiped here
// without looking at their counts.
bool effectsReleased(MakerStage& s) {
  MakerEffects& e = s.effects;
  // The effect objects gave their references back when they went.
  for (GM_RES_SLOT& slot : e.texSlot) slot = GM_RES_SLOT{};
  e.bundle = GM_RES_SLOT{};
  bool all = effectModelsReleased(e);
  if (e.texStarted)
    for (DM_TEX_HOLDER& h : e.tex) {
      // A holder that never got a list is reset first, so that the release does not wait for a
      // load that will not finish.
      if (texGivenUp(h) || h.state == 1) dmTexHolderInit(&h);
      const int32_t st = dmTexHolderRelease(&h);
      if (st == 4 || st == 8 || st == 16) all = false;
    }
  if (!all) return false;
  e.texStarted = 0;
  // Last, because the textures and models were loaded from entries inside this archive.
  archiveFree(e.archive);
  return true;
}

}  // namespace

int dmMakerStageBuilt() {
  return gStage && gStage->built ? 1 : 0;
}

int dmMakerTrailProgramExists() {
  return gStage && gStage->trail ? 1 : 0;
}

// --- kind 14's steps -----------------------------------------------------------

void dmMakerStageLoad() {
  if (!gStage) {
    void* mem = kyNew(sizeof(MakerStage));
    if (!mem) return;
    // Placement new into kyNew memory, which is why dmMakerStageRelease calls the destructor by
    // hand before kyDelete.
    gStage = new (mem) MakerStage();
  }
  MakerStage& s = *gStage;
  if (!s.built) {
    const GM_CAMERA_PIXELS& v = (gmGameFlags & kGmGfWide) ? gmCameraPixelViewWide : gmCameraPixelView;
    environmentBuild(s, int16_t(v.w), int16_t(v.h));
  }
  setsStep(s);
  // The trail depends on the effects alone; the character sets may still be loading when it
  // starts.
  if (effectsStep(s) && !s.trail) {
    kyTrailReset();
    s.trail = new (kMakerTrailPriority) MakerTrailProgram();
  }
}

// Not a plain query: it advances the loads as well. The effects are reached only once the sets
// have settled.
int dmMakerStageReady() {
  if (!gStage) return 0;
  MakerStage& s = *gStage;
  return s.built && setsStep(s) && effectsStep(s) && s.trail ? 1 : 0;
}

// Call on each pass until dmMakerStageGone answers 1. Every early return means "not finished yet",
// and the next call picks up at the same step.
void dmMakerStageRelease() {
  if (!gStage) return;
  MakerStage& s = *gStage;
  environmentTearDown(s);
  if (!setsReleased(s)) return;
  // The effect objects borrow the effect resources until they are gone.
  if (gmObjList() || !effectsReleased(s)) return;
  // Deleting the program ends the trail group, whose source points into the stage. It has to come
  // before the stage is freed.
  if (s.trail) delete s.trail;
  s.trail = nullptr;
  if (gmObjSysTask()) return;  // the object system ends at its next pass
  s.~MakerStage();
  kyDelete(gStage);
  gStage = nullptr;
}

int dmMakerStageGone() {
  return gStage ? 0 : 1;
}

// --- the characters --------------------------------------------------------------

namespace {

// obj must stay the first member: the code casts between GM_OBJ_WORK and MakerActor, and
// gmObjCreate is given the size of the whole struct.
struct MakerActor {
  GM_OBJ_WORK obj;
  GM_MODEL model;
  float step;      // x per frame
  int32_t jump;    // next frame of the jump, -1 none
  GM_OBJ_HANDLE effect;  // the effect object hung on it
  KY_MATRIX node2;       // the partner's node 2 as last posed
  int32_t node2Set;
};

// An effect object hung on a character: the effect work and its owner.
struct MakerEffect {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE owner;
  int32_t row;
};

constexpr uint16_t kMakerEffectPriority = 0x3000;

// Only for handles made by actorCreate. The cast is unchecked, so any other object would be read
// as a character.
MakerActor* actorOf(GM_OBJ_HANDLE h) {
  return reinterpret_cast<MakerActor*>(gmObjGet(h));
}

GM_MODEL* setModel(int set, int i) {
  // A set of fewer models than the scene asks for goes without the missing ones.
  if (!gStage || !gStage->setsBuilt || !gStage->sets[set].models || i >= gStage->sets[set].count) return nullptr;
  return &gStage->sets[set].models[i];
}

// Each frame the effect stands where its owner stands and is hidden with it;
// it goes with its owner.
void effectFollow(GM_OBJ_WORK* o) {
  auto* e = reinterpret_cast<MakerEffect*>(o);
  const GM_OBJ_WORK* owner = gmObjGet(e->owner);
  if (!owner || (owner->flags & (kGmObjKill | kGmObjKillNext))) {
    o->flags |= kGmObjKillNext;
    return;
  }
  o->pos = owner->pos;
  // Clears the hidden bit and copies the owner's, leaving the effect's other display flags alone.
  o->dispFlags = (o->dispFlags & ~kGmDispHidden) | (owner->dispFlags & kGmDispHidden);
}

void effectDrop(MakerActor* a) {
  if (GM_OBJ_WORK* e = gmObjGet(a->effect)) e->flags |= kGmObjKillNext;
  a->effect = GM_OBJ_HANDLE{};
}

// Hangs row r of the effect table on the character, in place of the effect
// it had.
void effectHang(MakerActor* a, int32_t r) {
  // The old effect goes before the row is checked, so a row out of range leaves the character with
  // no effect.
  effectDrop(a);
  if (!gStage || r < 0 || r >= 4) return;
  MakerEffects& res = gStage->effects;
  const DM_MAKER_EFFECT_ROW& row = dmLogoEffectTable[r];
  GM_OBJ_WORK* o = gmObjCreate(kMakerEffectPriority, 0, 0, sizeof(MakerEffect));
  if (!o) return;
  auto* e = reinterpret_cast<MakerEffect*>(o);
  GM_EFF_INST* inst = &e->eff.inst;
  e->owner = gmObjHandle(&a->obj);
  e->row = r;
  o->kind = kGmEffKind;
  o->flags |= kGmObjDefeated | kGmObjNoCull | kGmObjNoWait;
  o->moveFlags |= kGmMoveNoMap;
  o->pos = a->obj.pos;
  o->draw = gmObjDraw;
  // The effect data from the effect archive; the textures, the nested
  // archive and the model are the stage's, lent through its slots.
  gmObjAttachEffect(inst, o, nullptr, row.entry, archiveOf(res.archive));
  if (res.bundle.data) {
    res.bundle.refs = uint16_t(res.bundle.refs + 1);
    inst->texArchive = res.bundle.data;
    inst->texArchiveSlot = &res.bundle;
    inst->flags |= kGmEffTexArchiveInArchive;
  }
  if (row.texSlot >= 0 && res.texSlot[row.texSlot].data) {
    GM_RES_SLOT& t = res.texSlot[row.texSlot];
    t.refs = uint16_t(t.refs + 1);
    inst->texList = static_cast<QX_TEXLIST*>(t.data);
    inst->texSlot = &t;
  }
  // A model given up or still loading is skipped, and the effect is hung without it.
  if (row.modelSlot >= 0 && res.modelState[row.modelSlot] == kModelIn) {
    // Lent without a reference: the object never releases the model.
    inst->effModel = static_cast<QX_OBJECT*>(res.model[row.modelSlot].data);
    if (inst->effect) kyEffectSetDraw(inst->effect, inst->effModel, inst->drawKey);
  }
  gmEffSetMode(&e->eff, row.drawType, int32_t(row.drawFlags));
  o->main = effectFollow;  // in place of the mode's end after the motion
  gmEffSetOffset(&e->eff, row.offset[0], row.offset[1], row.offset[2]);
  inst->angle[2] = row.angle;
  const float* logo = dmMakerLogoScaleXyz;
  // For the partner's run (row 2) each axis is 2.0 * 8.5333 * 0.3125, about 5.33. Rows with scale
  // 1 come to about 17.07.
  o->scale = GM_VEC3{a->obj.scale.x * logo[0] * row.scale, a->obj.scale.y * logo[1] * row.scale,
                     a->obj.scale.z * logo[2] * row.scale};
  e->eff.camIndex = inst->camIndex = gmObjSys.camIndex;
  e->eff.camMode = inst->camMode = gmObjSys.camMode;
  a->effect = gmObjHandle(o);
}

// The partner's node hook from its reversal on: node 2's matrix from the
// posed array, on top of the model's placement.
void partnerNodeHook(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  auto* a = static_cast<MakerActor*>(arg);
  // Node 2 is the third node, so the model needs at least three.
  if (!obj || obj->nodeCount <= 2) return;
  if (gmModelNodePosed(&a->node2, motion, obj, 2)) a->node2Set = 1;
}

void actorRun(GM_OBJ_WORK* o) {
  auto* a = reinterpret_cast<MakerActor*>(o);
  o->pos.x += a->step;
  o->drawOffset.y = kMakerDrawLift;
}

void actorJump(GM_OBJ_WORK* o) {
  auto* a = reinterpret_cast<MakerActor*>(o);
  o->pos.x += a->step;
  // With the index out of range only x moves; y stays at the table's last value until the landing
  // turn resets it.
  if (a->jump < 0 || a->jump >= kDmMakerJumpFrames) return;
  const int32_t k = a->jump++;
  o->pos.y = dmMakerJumpY[k];
  if (k > 0 && dmMakerJumpMotion[k] != dmMakerJumpMotion[k - 1] && o->model) gmModelBlendMotion(o->model, dmMakerJumpMotion[k]);
}

void companionFollow(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* p = gStage ? gmObjGet(gStage->partner) : nullptr;
  // Without a partner the companion stays where it last stood.
  if (!p) return;
  o->pos = GM_VEC3{p->pos.x + 40.0f, p->pos.y - 50.0f, p->pos.z};
}

// Replaces the object's model and motion. The old model is detached before the new one is looked
// up, so when the set has no such model the object ends up with none. Anything set on the old
// model, such as a draw hook, has to be set again afterwards.
void actorDress(GM_OBJ_WORK* o, int set, int model, uint32_t motion) {
  auto* a = reinterpret_cast<MakerActor*>(o);
  if (o->model) {
    gmModelReleaseAnims(o->model);
    gmObjDetachModel(o);
  }
  const GM_MODEL* src = setModel(set, model);
  if (!src) return;
  gmObjAttachModel(&a->model, o, src);
  // The whole motion archive is bound as the model's motion list.
  GM_RES_SLOT& motions = gStage->sets[set].motions;
  if (motions.data) gmModelLoadMotionSized(nullptr, o->model, 0, 1, &motions, nullptr, 0, 384, 16);
  gmObjSetMotion(o, motion);
}

GM_OBJ_HANDLE actorCreate(int set, int model, uint32_t motion, float x, GM_OBJ_FUNC main, float step) {
  GM_OBJ_WORK* o = gmObjCreate(kMakerActorPriority, 0, 0, sizeof(MakerActor));
  if (!o) return GM_OBJ_HANDLE{};
  auto* a = reinterpret_cast<MakerActor*>(o);
  a->jump = -1;
  a->step = step;
  o->flags |= kGmObjDefeated | kGmObjNoCull | kGmObjNoWait;
  o->moveFlags |= kGmMoveNoMap;
  o->scale = GM_VEC3{kMakerActorScale, kMakerActorScale, kMakerActorScale};
  o->pos = GM_VEC3{x, 0.0f, 0.0f};
  o->main = main;
  o->draw = gmObjDraw;
  actorDress(o, set, model, motion);
  // The handle is taken here and given back with gmObjHandleDrop, in actorFlag or in
  // environmentTearDown.
  return gmObjHandleTake(o);
}

void actorFlag(GM_OBJ_HANDLE& h) {
  // The effect is dropped while the character can still be looked up. The handle is cleared at the
  // end, so a second call does nothing.
  if (MakerActor* a = actorOf(h)) effectDrop(a);
  if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKillNext;
  gmObjHandleDrop(h);
  h = GM_OBJ_HANDLE{};
}

// Used for the start and for the landing. The companion is made only if there is none, so landing
// keeps the one already running. Callers must have checked gStage.
void partnerRunning() {
  MakerActor* p = actorOf(gStage->partner);
  if (!p) return;
  actorDress(&p->obj, 1, 1, 2);
  effectHang(p, 2);
  p->obj.main = actorRun;
  p->step = kDmMakerRunStep;
  p->jump = -1;
  if (!gmObjGet(gStage->companion))
    gStage->companion = actorCreate(1, 3, 169, p->obj.pos.x + 40.0f, companionFollow, 0.0f);
}

}  // namespace

void dmMakerActorsStart() {
  if (!gStage || !gStage->built) return;
  MakerStage& s = *gStage;
  // The lead steps from 480 by -106 and passes x 0 on its fifth step (-50); the partner, starting
  // at 1160, passes it on its eleventh (-6).
  s.lead = actorCreate(0, 0, 9, 480.0f, actorRun, kDmMakerRunStep);
  if (MakerActor* l = actorOf(s.lead)) effectHang(l, 0);
  s.partner = actorCreate(1, 1, 2, 1160.0f, actorRun, kDmMakerRunStep);
  partnerRunning();
}

// The turns are matched by equality, so the counter has to pass through each value: a skipped
// number loses that turn altogether.
void dmMakerActorsFrame(int32_t counter) {
  if (!gStage || !gStage->built) return;
  MakerStage& s = *gStage;
  if (counter == kDmMakerJumpAt) {
    if (MakerActor* p = actorOf(s.partner)) {
      actorDress(&p->obj, 1, 1, 2);
      effectHang(p, 2);
      p->obj.main = actorJump;
      p->jump = 0;
    }
  } else if (counter == kDmMakerLandAt) {
    partnerRunning();
    // After a full jump y stands at -210, and actorRun never touches y, so it is put back to 0
    // here.
    if (MakerActor* p = actorOf(s.partner)) p->obj.pos.y = 0.0f;
  } else if (counter == 33) {
    if (MakerActor* l = actorOf(s.lead)) {
      // The return starts as far left as the run started right, keeping the 680 units between the
      // two. At 120 per step the lead reaches x 0 after four steps; the partner passes it on its
      // tenth (40).
      l->obj.pos = GM_VEC3{-480.0f, 0.0f, 0.0f};
      actorDress(&l->obj, 0, 0, 9);
      effectHang(l, 1);
      l->step = kDmMakerReturnStep;
      l->obj.main = actorRun;
      KY_TRAIL_DESC d{};
      const float on[4] = {0.6f, 0.6f, 0.0f, 1.0f};
      const float off[4] = {0.6f, 0.6f, 0.0f, 0.0f};
      for (int i = 0; i < 4; ++i) {
        d.colorNew[i] = on[i];
        d.colorOld[i] = off[i];
      }
      d.widthNew = d.widthOld = 88.0f;
      // Set before the trail is created, so it begins at the lead's new place and not at the last
      // point of the first run.
      s.trailPoint[0] = l->obj.pos.x;
      s.trailPoint[1] = l->obj.pos.y;
      s.trailPoint[2] = l->obj.pos.z;
      d.source = s.trailPoint;
      const QX_TEXLIST* list = s.effects.tex[0].list.texList;
      // The last texture of the list, or -1 when there is no list.
      d.texIndex = list ? list->count - 1 : -1;
      d.emitTime = 35.0f;
      d.fadeTime = 10.0f;
      d.viewFactor = -4.0f;
      d.pointLimit = 63;
      d.blendPreset = 2;
      d.headTexIndex = -1;
      d.headOn = d.depthTest = d.noDepthWrite = 1;
      kyTrailCreate(&d, kDmMakerTrailGroup, 0, 0);
    }
    if (MakerActor* p = actorOf(s.partner)) {
      p->obj.pos = GM_VEC3{-1160.0f, 0.0f, 0.0f};
      actorDress(&p->obj, 1, 0, 17);
      effectHang(p, 3);
      if (p->obj.model) {
        // Installed after actorDress, which has just attached a new model. The model is part of
        // the actor, so the pointer passed as argument lives as long as the hook's owner.
        p->obj.model->preDrawCb = partnerNodeHook;
        p->obj.model->preDrawArg = p;
      }
      p->step = kDmMakerReturnStep;
      p->jump = -1;
      p->obj.main = actorRun;
    }
    actorFlag(s.companion);
  }
}

// Only marks the characters and their effects to go. The borrowed resources stay until
// dmMakerStageRelease sees the object list empty.
void dmMakerActorsEnd() {
  if (!gStage) return;
  actorFlag(gStage->lead);
  actorFlag(gStage->partner);
  actorFlag(gStage->companion);
}

GM_OBJ_WORK* dmMakerLead() {
  return gStage ? gmObjGet(gStage->lead) : nullptr;
}
GM_OBJ_WORK* dmMakerPartner() {
  return gStage ? gmObjGet(gStage->partner) : nullptr;
}
GM_OBJ_WORK* dmMakerCompanion() {
  return gStage ? gmObjGet(gStage->companion) : nullptr;
}

GM_OBJ_WORK* dmMakerEffectOf(const GM_OBJ_WORK* character) {
  // The null test matters: an absent character also looks up as null, would match a null argument,
  // and would then be dereferenced below.
  if (!character || !gStage) return nullptr;
  for (GM_OBJ_HANDLE h : {gStage->lead, gStage->partner})
    if (gmObjGet(h) == character) return gmObjGet(actorOf(h)->effect);
  return nullptr;
}

int32_t dmMakerEffectRow(const GM_OBJ_WORK* effect) {
  // An effect is recognised by its main function, which only effectHang installs; that makes the
  // cast to MakerEffect valid.
  if (!effect || effect->main != effectFollow) return -1;
  return reinterpret_cast<const MakerEffect*>(effect)->row;
}

int dmMakerPartnerNode2(KY_MATRIX* out) {
  const MakerActor* p = gStage ? actorOf(gStage->partner) : nullptr;
  if (!p || !p->node2Set) return 0;
  *out = p->node2;
  return 1;
}
