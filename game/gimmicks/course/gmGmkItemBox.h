// The item box: a closed box that holds a power-up, broken by a player's
// homing attack, spin, co-op move or by landing on it from its open side.
// Once broken it shows its content as a rising icon and gives it to the
// player after a short delay; a closed box is a solid block that hops when a
// player knocks into it from below. One create serves all 17 type ids.
#pragma once
#include <cstdint>

#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageObj.h"

struct GM_EVT_REC;
struct QX_DRAW_CONTEXT;

// Contents (the numbers the meshes of the model are tagged with).
enum GM_GMK_ITEM : int32_t {
  kGmGmkItemShield = 1,
  kGmGmkItemSpeedUp = 2,
  kGmGmkItemInvincible = 3,
  kGmGmkItemTenRings = 4,
  kGmGmkItemLife = 5,
  kGmGmkItemDouble = 6,
};

// First general word of the box (and of its icon).
inline constexpr uint32_t kGmGmkItemBoxFresh = 0x1;   // the box was created closed
inline constexpr uint32_t kGmGmkItemBoxOpened = 0x2;  // the content is on its way

// Resource slots of the item-box model set (textures in the next slot).
inline constexpr int32_t kGmGmkItemBoxModelSlot = kGmSlotGmkItemBox;

// The box: its model, the position it was created at (the bob's centre),
// the give delay in frames and the bob counter. The first general word holds
// the kGmGmkItemBox... flags, the second the content number; the stage
// object's linked handle is the player who gets the content.
struct GM_GMK_ITEMBOX {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  float base[3];
  float delay;
  int32_t bob;
};

// The rising icon: an effect object with a model of its own; its first two
// general words are copies of the box's (fresh bit, content).
struct GM_GMK_ITEMBOX_ICON {
  GM_EFF_WORK eff;
  GM_MODEL model;
  float timer;  // frames left once it has stopped
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkItemBoxTypes[] = {{63, 67}, {453, 462}, {566, 567}};

GM_OBJ_WORK* gmGmkItemBoxCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The type table: content code 0..5, model group 0..2, single-use.
int32_t gmGmkItemBoxCode(uint32_t type);
int32_t gmGmkItemBoxGroup(uint32_t type);
bool gmGmkItemBoxIsSingleUse(uint32_t type);
// The content a code gives now: the lead in super form turns invincibility
// into an extra life, play mode 1 then an extra life into ten rings.
int32_t gmGmkItemBoxContent(int32_t code);
// Index in the model set: group x 3 + mode (0 closed, 1 opened, 2 icon).
int32_t gmGmkItemBoxModelIndex(int32_t group, int32_t mode);

// Material callback of the box and its icon. arg: the frame's copy of
// {content, fresh}; null draws nothing.
int32_t gmGmkItemBoxMaterialCb(QX_DRAW_CONTEXT* ctx, void* arg);
