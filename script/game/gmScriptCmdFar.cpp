/*
 * Loads and removes a script's far scenery in steps spread over several frames, and adjusts the
 * stage's own far scenery. Word 0 of the load and remove commands is the step: a finished step
 * writes the next number and returns ER_VM_RETRY, and the last one writes 0 and continues. Loading
 * hides the stage scenery and switches off two screen effects; removal brings them back at its
 * end, so the commands form a pair. Between steps the service holds the scenery, its archives and
 * the loaded and built flags.
 */
#include "script/game/gmScriptCmdFar.h"

#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/effects/gmPfx.h"
#include "game/objects/gmModelSet.h"
#include "framework/kyDebug.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "ui/dmDeferred.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

std::atomic<int32_t> gmMapFarSyncWord{0};

namespace {

// The stage scenery is hidden and shown again at this priority, above the
// script's own show and hide (priority 0).
constexpr int32_t kFarHidePriority = 3;

er::script::CServiceFile* fileService(CServiceGameMain& service) {
  return er::script::CServiceFile::Of(service.Player());
}

// Takes a loaded archive over from the file service; anything that is no
// archive stays out of the far scenery (and is freed with it).
void* takeArchive(er::script::CServiceFile* file, uint32_t handle, KY_ARCHIVE** archive) {
  void* data = file->TakeData(handle);
  *archive = er::script::erIsRelocatedArchive(data) ? static_cast<KY_ARCHIVE*>(data) : nullptr;
  if (data && !*archive) kyDebugPrintf("gmScriptFar: file handle %u is no archive; the far scenery goes without it\n",
                                       unsigned(handle));
  // The raw block is returned even when *archive is null, because the caller has to pass it on to
  // the service for freeing.
  return data;
}

// Saves three flags but switches off only bloom and god rays; tone stays as it is. Without an
// effect manager the saved bytes are not touched.
void pfxColourSave(CServiceGameMain& service) {
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m) return;
  CPfxParam p;
  gmPfxGetParams(&p, m);
  uint8_t* saved = service.SavedPfx();
  saved[0] = p.bloomOn;
  saved[1] = p.godrayOn;
  saved[2] = p.toneOn;
  p.bloomOn = p.godrayOn = 0;
  gmPfxSetParams(m, p);
}

void pfxColourRestore(CServiceGameMain& service) {
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m) return;
  CPfxParam p;
  // Reads the current parameters first, so that changes made to the others since the save survive
  // and just the three flags go back.
  gmPfxGetParams(&p, m);
  const uint8_t* saved = service.SavedPfx();
  p.bloomOn = saved[0];
  p.godrayOn = saved[1];
  p.toneOn = saved[2];
  gmPfxSetParams(m, p);
}

// The tornado's scroll speed, 0 without a tornado.
float tornadoSpeed() {
  const GM_GMK_TORNADO* t = gmGmkTornado();
  return t ? t->scrollSpeed : 0.0f;
}

}  // namespace

// The number is unsigned, so a negative script value also falls outside the table. Number 5 gives
// kind 18, number 16 gives 36.
int32_t gmScriptFarKind(uint32_t number) { return number < 16 ? gmScriptFarKinds[number] : kScriptFarKindOther; }

// Word 1 is the scenery number, words 2 and 3 the file handles of the setup and settings archives.
// They are used in step 2, so they must stay valid until then.
ER_VM_RESULT gmScriptCmdFarLoad(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_MAPFAR* far = service.Far();
  switch (args.U(0)) {
    case 0:
      gmMapFarSetVisible(kFarHidePriority, &gmMapFarStage, 0);
      pfxColourSave(service);
      gmMapFarSyncWord = -1;
      args.Set(0, 1);
      return ER_VM_RETRY;
    case 1:
      if (gmMapFarSyncWord.load() != 0) {
        args.Set(0, 2);
      } else {
        gmDeferredStore(&gmMapFarSyncWord, int32_t{0});
      }
      return ER_VM_RETRY;
    case 2: {
      er::script::CServiceFile* file = fileService(service);
      if (!file) return 0;
      gmModelSetReset();
      // A far scenery still loaded from an earlier load goes first.
      if (service.Flags() & kGameMainFarLoaded) service.ReleaseFar();
      KY_ARCHIVE* setup = nullptr;
      KY_ARCHIVE* settings = nullptr;
      void* setupData = takeArchive(file, args.U(2), &setup);
      void* settingsData = takeArchive(file, args.U(3), &settings);
      gmMapFarInit(far);
      const int32_t kind = gmScriptFarKind(args.U(1));
      gmMapFarSetup(setup, far, kind, &gmMapFarParamTable[gmMapFarZoneKind(kind)]);
      far->settingsArchive = settings;
      // Takes the raw blocks rather than the checked pointers, so a block that turned out to be no
      // archive is handed over too.
      service.SetFarArchives(setupData, settingsData);
      gmMapFarBuild(far);
      // Set as soon as the archives are held, before the build has finished, so that a later load
      // knows there is something to release. kGameMainFarBuilt follows in step 3.
      service.SetFlags(kGameMainFarLoaded, true);
      args.Set(0, 3);
      return ER_VM_RETRY;
    }
    case 3:
      // Word 0 stays 3 while this waits, so each retry comes back here. The scenery is asked only
      // once the model set reports that it is done.
      if (!gmModelSetBuild() || !gmMapFarIsBuilt(far)) return ER_VM_RETRY;
      gmMapFarStartRecord(far);
      service.SetFlags(kGameMainFarBuilt, true);
      args.Set(0, 0);
      return ER_VM_CONTINUE;
    default:
      return ER_VM_CONTINUE;
  }
}

// Takes the scenery down in dependency order: parts, then models, then archives, and last the
// stage's own view. Steps 1 and 2 repeat until their condition holds, because word 0 changes only
// then.
ER_VM_RESULT gmScriptCmdFarRemove(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_MAPFAR* far = service.Far();
  switch (args.U(0)) {
    case 0:
      gmMapFarKillParts(far);
      service.SetFlags(kGameMainFarBuilt, false);
      args.Set(0, 1);
      return ER_VM_RETRY;
    case 1:
      if (gmMapFarPartsGone(far)) {
        gmMapFarEndTasksRecord(far);
        gmMapFarReleaseModels(far);
        args.Set(0, 2);
      }
      return ER_VM_RETRY;
    case 2:
      if (gmModelSetRelease()) {
        // The archives go only after the model set reports its release, since models built from
        // them must be gone first.
        service.ReleaseFar();
        service.SetFlags(kGameMainFarLoaded, false);
        args.Set(0, 3);
      }
      return ER_VM_RETRY;
    case 3:
      pfxColourRestore(service);
      // Uses the same priority as the hide in the load's first step, so that it undoes that one
      // and not a hide made by gmScriptCmdFarShow.
      gmMapFarSetVisible(kFarHidePriority, &gmMapFarStage, 1);
      args.Set(0, 0);
      return ER_VM_CONTINUE;
    default:
      return ER_VM_CONTINUE;
  }
}

ER_VM_RESULT gmScriptCmdFarOffsetGet(CServiceGameMain&, ER_VM_ARGS& args) {
  for (uint32_t i = 0; i < 3; ++i) args.SetF(i, gmMapFarStage.camera.offset[i]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdFarOffsetSet(CServiceGameMain&, ER_VM_ARGS& args) {
  float offset[3];
  if (!erArgFloats(args, 0, 3, kErFloatWorld, "0x033 far scenery offset", offset)) return ER_VM_CONTINUE;
  for (uint32_t i = 0; i < 3; ++i) gmMapFarStage.camera.offset[i] = offset[i];
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdFarHiddenGet(CServiceGameMain&, ER_VM_ARGS& args) {
  // Scenery that is not active counts as hidden as well.
  args.Set(0, gmMapFarStage.active && !gmMapFarStage.hidden ? 0 : 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdFarShow(CServiceGameMain&, ER_VM_ARGS& args) {
  gmMapFarSetVisible(0, &gmMapFarStage, args.U(0) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdFarFactorGet(CServiceGameMain&, ER_VM_ARGS& args) {
  // Without a tornado, or one standing still, there is no speed to divide by.
  const float speed = tornadoSpeed();
  // Undoes the multiplication in gmScriptCmdFarFactorSet: a part factor of 6 at speed 3 reads as
  // 2.
  args.SetF(0, speed != 0.0f ? gmMapFarStage.partFactor / speed : 0.0f);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdFarFactorSet(CServiceGameMain&, ER_VM_ARGS& args) {
  float factor;
  if (!erArgFloat(args, 0, kErFloatFactor, "0x037 far scenery factor", &factor)) return ER_VM_CONTINUE;
  // The script's factor is relative to the tornado's speed at this moment: 2 at speed 3 passes on
  // 6. Without a tornado the product is 0, whatever the factor.
  gmMapFarSetPartFactor(&gmMapFarStage, factor * tornadoSpeed());
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
