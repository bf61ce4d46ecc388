// The per-kind model banks the players copy their models from: built from the
// five resource slots of each character kind, polled, released and freed by
// the stage loader; and the copy into a player at its creation, the look it
// shows and the release at its task's end.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyWork.h"

struct GS_TASK_HEAD;
struct GM_STAGE_HOOKS;

// Five resource slots per kind: look 0 models, their textures, look 1 models,
// their textures, the motion archive. The loader's character files land here
// (row = kind x 5 + slot) with one reference each.
inline constexpr int kGmPlyResSlots = 5;
inline constexpr int kGmPlyResMotion = 4;
extern GM_RES_SLOT gmPlyRes[kGmPlyKinds][kGmPlyResSlots];
// The partner's second motion archive, bound to its tail model's own
// controller; while it holds nothing the tail binds the partner's motion list
// (whose tail clips follow the body's).
extern GM_RES_SLOT gmPlyTailMotionRes;
// The kind whose character files were loaded later (the rival), -1 none.
extern int32_t gmPlyLateKind;

struct GM_PLY_BANK {
  GM_MODEL* models;  // null when none
  int32_t count;
};
// Banks by kind and look.
extern GM_PLY_BANK gmPlyBanks[kGmPlyKinds][2];

// The loader's character file for row kind x 5 + slot: the slot takes the
// buffer (heap) with one reference. A row outside the table frees it.
void gmPlyResStore(int32_t row, void* data, uint32_t size);

// The bank operations in the loader's order: build, poll until 1, (the stage
// runs), release start, free until 1, resources release. The first set acts
// on the kinds of the two slots (gmCampaignValue), the late set on the late
// kind (nothing while it is -1: its poll and free answer 1). A bank whose
// model archive is missing or refused, or whose array cannot be allocated,
// is skipped like an empty one.
void gmPlyBankBuild();
int gmPlyBankPoll();
void gmPlyBankReleaseStart();
int gmPlyBankFree();
void gmPlyResRelease();
void gmPlyBankBuildLate();
int gmPlyBankPollLate();
void gmPlyBankReleaseStartLate();
int gmPlyBankFreeLate();
// Also sets the late kind to -1.
void gmPlyResReleaseLate();

// Copies the bank models into the player (blend step 0.25, draw layer by the
// stage set), binds the kind's motion archive to model 0's controller (or
// queues the bind while model 0 builds) and selects look 0. The partner's
// tail model (model 3) gets a controller of its own, bound the same way to
// the second motion archive, showing the idle tail motion.
inline constexpr int32_t kGmPlyTailIdleMotion = 167;
void gmPlyModelsSetup(GM_PLY_WORK* ply);
// Points the model group pointers at look 0 or 1 and selects the current
// model by the current motion's group.
void gmPlySetLook(GM_PLY_WORK* ply, int look);
// Gives back the motion binds the player holds (model 0's, and the partner's
// tail model's) and clears every model's controller pointer.
void gmPlyModelsRelease(GM_PLY_WORK* ply);
// The player task's end: its cue players freed, its slot emptied (the lead's
// flags cleared), its models released, then the object destroyed.
void gmPlyTaskDestroy(GS_TASK_HEAD* head);

// The partner as a figure of its own (the departure cut-scene's partner,
// which is no player): copies of look 0's body (model 0) and tail (model 3)
// from the partner's bank, each with its own controller, the body's on the
// partner's motion archive and the tail's on its second one. False, with
// both left empty, while the stage holds no partner bank.
bool gmPlyPartnerFigureSetup(GM_MODEL* body, GM_MODEL* tail);
// Gives back the two controllers' motion binds.
void gmPlyPartnerFigureRelease(GM_MODEL* body, GM_MODEL* tail);

// The character and model slots of the stage hooks.
void gmPlyBankStageHooksFill(GM_STAGE_HOOKS* hooks);
