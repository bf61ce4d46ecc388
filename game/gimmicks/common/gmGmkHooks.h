// What the gimmicks need of the folders above them: the bosses, the special
// stage, cut-scene scripting and online play. Those folders fill their slots
// of one table at start-up (…GmkHooksFill) and the program installs it with
// gmGmkHooksSet. A null slot answers neutrally (as noted), so the gimmicks
// run on their own in tests. Later kinds add the slots they need here.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

// One node matrix of a model posed by a gimmick: the matrix replaces the
// node's own (in world space, under the view matrix) while active.
struct GM_GMK_NODE {
  KY_MATRIX matrix;
  int32_t node;
  int32_t active;
};

struct GM_GMK_HOOKS {
  // --- online play ---
  // aoTrophyEvent: raises achievement event n (0-6). Null: nothing.
  void (*trophyEvent)(int32_t n);
  // gmNetProgressRingAllowed: 1 when the giant ring may show on stage n.
  // Null: 0.
  int32_t (*netProgressRingAllowed)(int32_t stage);

  // --- cut-scene scripting ---
  // The in-stage ending control's step word while "ENDING_CTRL" exists, or
  // -1 without it. Null: -1.
  int32_t (*endingStep)();
  // Moves the ending control from step `from` to `to`; 1 if it was at
  // `from`. Null: 0.
  int32_t (*endingAdvance)(int32_t from, int32_t to);
  // The ending control's second work word (0 without the control). Null: 0.
  int32_t (*endingWord2)();

  // --- the special stage ---
  // The course controller's status word (0 without one). Null: 0.
  uint32_t (*ssCourseStatus)();
  // Sets bits of the course controller's status word. Null: nothing.
  void (*ssCourseSetBits)(uint32_t bits);

  // --- the bosses ---
  // 1 with the hit points of the zone boss's part `id` in *hitPoints, or 0
  // when no such part lives (any count, negative ones too, is a real
  // answer). Null: 0.
  int32_t (*bossPartHitPoints)(int32_t id, int32_t* hitPoints);
  // The zone-2 rival fight controller (type 437) while it exists. Null: none.
  GM_OBJ_WORK* (*rivalFightObj)();
  // Sets bits of the own flag word of the boss of type 55 (`boss`, an enemy
  // whose record has type 55). Null: nothing.
  void (*bossFinalSetFlags)(GM_OBJ_WORK* boss, uint32_t bits);
  // That controller's rival player. Null: none.
  GM_PLY_WORK* (*rivalFightRival)();
  // The bosses' node overrides for a gimmick's model posed by node
  // matrices: installs the model's node hook; copies `count` nodes into
  // this frame's draw data (called from the draw callback). Null: the model
  // draws in its own pose.
  void (*nodeHookInstall)(GM_OBJ_WORK* obj);
  void (*nodeTableToModel)(GM_OBJ_WORK* obj, const GM_GMK_NODE* nodes, uint16_t count);
};

void gmGmkHooksSet(const GM_GMK_HOOKS& hooks);
const GM_GMK_HOOKS& gmGmkHooks();

// The calls through the table; null slots answer neutrally.
void gmGmkHookTrophyEvent(int32_t n);
int32_t gmGmkHookNetProgressRingAllowed(int32_t stage);
int32_t gmGmkHookEndingStep();
int32_t gmGmkHookEndingAdvance(int32_t from, int32_t to);
int32_t gmGmkHookEndingWord2();
uint32_t gmGmkHookSsCourseStatus();
void gmGmkHookSsCourseSetBits(uint32_t bits);
int32_t gmGmkHookBossPartHitPoints(int32_t id, int32_t* hitPoints);
GM_OBJ_WORK* gmGmkHookRivalFightObj();
void gmGmkHookBossFinalSetFlags(GM_OBJ_WORK* boss, uint32_t bits);
GM_PLY_WORK* gmGmkHookRivalFightRival();
void gmGmkHookNodeInstall(GM_OBJ_WORK* obj);
void gmGmkHookNodeTableToModel(GM_OBJ_WORK* obj, const GM_GMK_NODE* nodes, uint16_t count);
