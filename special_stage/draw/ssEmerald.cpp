/*
 * Loads and animates the end-of-stage emerald as two controllers over one model. The build starts
 * both loads, and the built query is what attaches the motion and the material animation once the
 * two have settled, so it has to be polled until it answers 1. After that each step advances the
 * frames and the draw records both controllers on the caller's key. The release only starts the
 * unloading; its own query tells when that is over, and the delete comes last.
 */
#include "special_stage/draw/ssEmerald.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/draw/ssModelCtrl.h"

SS_EMERALD* ssEmeraldInst = nullptr;

namespace {

const KY_ARCHIVE* emeraldFile() {
  return static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileEmerald]);
}

void* emeraldEntry(int32_t index, uint32_t* size) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  const KY_ARCHIVE* file = emeraldFile();
  void* data = file ? kyArchiveEntry(file, uint32_t(index), &entry) : nullptr;
  // A missing file or entry reports size 0, so the caller's size never stays unset.
  if (size) *size = data && entry ? entry->size : 0;
  return data;
}

}  // namespace

void ssEmeraldCreate() {
  if (ssEmeraldInst) return;
  void* block = kyHeapAlloc(sizeof(SS_EMERALD), 0);
  if (!block) return;
  ssEmeraldInst = new (block) SS_EMERALD{};
  // Gives the controllers a defined empty state, because the build releases each one before it
  // sets it up.
  for (AO_MODEL_CTRL& c : ssEmeraldInst->ctrl) aoModelCtrlInit(&c, nullptr, 0, nullptr, 0, 0);
}

void ssEmeraldDelete() {
  SS_EMERALD* e = ssEmeraldInst;
  if (!e) return;
  for (AO_MODEL_CTRL& c : e->ctrl) aoModelCtrlRelease(&c);
  ssEmeraldInst = nullptr;
  kyHeapFree(e);
}

void ssEmeraldBuild() {
  SS_EMERALD* e = ssEmeraldInst;
  if (!e) return;
  // The file holds the seven stages' models, the motion, the textures and
  // the material animation (entries 0 to 9); a shorter one leaves the
  // emerald without the entries it lacks.
  if (const KY_ARCHIVE* file = emeraldFile(); file && file->count <= uint32_t(kSsEmeraldAnimEntry)) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("ssEmerald: refused %s: %u entries, fewer than the %d the emerald needs; it is drawn without "
                  "the missing ones\n", kyFileDescribe(file, 0, what, sizeof what), unsigned(file->count),
                  int(kSsEmeraldAnimEntry + 1));
  }
  // A stage index out of range falls back to stage 0, which uses entry 5; stage 2, for example,
  // uses entry 0.
  const int32_t stage = ssStageIndex >= 0 && ssStageIndex < kSsStageCount ? ssStageIndex : 0;
  uint32_t size = 0;
  void* model = emeraldEntry(kSsEmeraldEntries[stage], &size);
  const auto* tex = static_cast<const KY_ARCHIVE*>(emeraldEntry(kSsEmeraldTexEntry, nullptr));
  for (AO_MODEL_CTRL& c : e->ctrl) {
    // Lets go of whatever an earlier build left in the controller before the init writes over it.
    aoModelCtrlRelease(&c);
    aoModelCtrlInit(&c, model, size, tex, kSsStateOpaque, 0);
    aoModelCtrlLoad(&c, nullptr, 0);
  }
  // Makes the built query do its attaching work again for the newly loaded models.
  e->built = 0;
}

int ssEmeraldIsBuilt() {
  SS_EMERALD* e = ssEmeraldInst;
  // After the first success the query answers at once, so repeated polling does not restart the
  // animations.
  if (!e || e->built) return 1;
  const int first = ssCtrlSettled(&e->ctrl[0]);
  const int second = ssCtrlSettled(&e->ctrl[1]);
  if (!first || !second) return 0;
  // Only done once both models have settled; the loop flags then keep the motion and the material
  // animation repeating.
  aoModelCtrlSetMotion(&e->ctrl[0], static_cast<const KY_ARCHIVE*>(emeraldEntry(kSsEmeraldMotionEntry, nullptr)));
  aoModelCtrlPlay(0, &e->ctrl[0], 0);
  e->ctrl[0].current.loop = 1;
  aoModelCtrlSetAnim(&e->ctrl[1], static_cast<const KY_ARCHIVE*>(emeraldEntry(kSsEmeraldAnimEntry, nullptr)));
  aoModelCtrlPlay(0, &e->ctrl[1], 0);
  e->ctrl[1].current.loop = 1;
  e->built = 1;
  return 1;
}

void ssEmeraldRelease() {
  SS_EMERALD* e = ssEmeraldInst;
  if (!e) return;
  for (AO_MODEL_CTRL& c : e->ctrl)
    if (c.record) aoModelCtrlUnload(&c);
  // A release that comes before the build has finished also ends here, with the attaching step
  // still to be done by a later build.
  e->built = 0;
}

int ssEmeraldIsReleased() {
  SS_EMERALD* e = ssEmeraldInst;
  if (!e) return 1;
  const int first = ssCtrlSettled(&e->ctrl[0]);
  const int second = ssCtrlSettled(&e->ctrl[1]);
  return first && second ? 1 : 0;
}

void ssEmeraldStep(int32_t freeze) {
  SS_EMERALD* e = ssEmeraldInst;
  if (!e) return;
  // While frozen, the first controller is still stepped below, but with its frame unchanged, so
  // the pose holds as the material goes on.
  if (!freeze) aoModelCtrlSetFrame(&e->ctrl[0], e->ctrl[0].current.frame + 1.0f);
  aoModelCtrlSetFrame(&e->ctrl[1], e->ctrl[1].current.frame + 1.0f);
  for (AO_MODEL_CTRL& c : e->ctrl) aoModelCtrlStep(&c);
}

void ssEmeraldDraw(uint32_t key) {
  SS_EMERALD* e = ssEmeraldInst;
  if (!e) return;
  for (const AO_MODEL_CTRL& c : e->ctrl) ssDrawPushCtrl(key, &c, c.wordA, c.wordB, nullptr);
}
