// The per-kind model banks the players copy their models from: built from the
// five resource slots of each character kind, polled, released and freed by
// the stage loader; and the copy into a player at its creation.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/player/gmPlyWork.h"

struct GM_RES_SLOT;

// Five resource slots per kind: look 0 models, their textures, look 1 models,
// their textures, the motion archive.
inline constexpr int kGmPlyResSlots = 5;
extern GM_RES_SLOT* gmPlyRes[kGmPlyKinds][kGmPlyResSlots];

struct GM_PLY_BANK {
  GM_MODEL* models;  // null when none
  int32_t count;
};
// Banks by kind and look.
extern GM_PLY_BANK gmPlyBanks[kGmPlyKinds][2];

// Copies the bank models into the player (blend step 0.25, draw layer by the
// stage set), binds the kind's motion archive to model 0's controller (or
// queues the bind while model 0 builds) and selects look 0.
void gmPlyModelsSetup(GM_PLY_WORK* ply);
