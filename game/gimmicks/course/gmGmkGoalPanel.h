// The goal panel (types 97 and 520): the sign at the end of an action act.
// A player whose x passes the panel's ends the act: power-ups cleared, the
// clock stopped, the scroll bounds closed around the panel, the camera
// handed to the panel, a spin, the players' goal run, and 120 frames after
// the spin the act-cleared flag that starts the results.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkGoalPanelType = 97;
inline constexpr uint16_t kGmGmkGoalPanelType2 = 520;
// Resource slots: the model set (model and textures) and the faces' material
// animation (below stage 28).
inline constexpr int32_t kGmGmkGoalPanelModelSlot = kGmSlotGmkGoalPanel;
inline constexpr int32_t kGmGmkGoalPanelFaceSlot = kGmSlotGmkGoalPanel + 2;
// The object the panel spawns beside itself below stage 28.
inline constexpr uint16_t kGmGmkGoalPanelSideType = 776;

// General words: 0 the zone-1 shade (float), 1 the spin step, 2 the phase's
// frame timer. The phase is the second main callback.
struct GM_GMK_GOAL_PANEL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// The goal effect (effect 35, spawned at the touch); none once stopped.
extern GM_OBJ_HANDLE gmGmkGoalPanelEffect;

GM_OBJ_WORK* gmGmkGoalPanelCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// What every end of an act by reaching its goal marks (the panel's touch,
// the metal unit's act end): stage flag 0x2000000 set when the lead is in
// super form, else cleared; both players' power-ups cleared; the clock
// stopped (0x400 cleared) and the goal reached (0x100000).
void gmGmkGoalReached();

// The phases.
void gmGmkGoalPanelWatch(GM_OBJ_WORK* obj);
void gmGmkGoalPanelSpin(GM_OBJ_WORK* obj);
void gmGmkGoalPanelHold(GM_OBJ_WORK* obj);
void gmGmkGoalPanelDone(GM_OBJ_WORK* obj);
// Eases camera 0 toward the panel: x one eighth a frame but never past the
// panel, y one thirty-second.
void gmGmkGoalPanelCamera(GM_OBJ_WORK* obj);
// The zone-1 draw and its material callback (arg: the shade as a float, or
// null for the plain set-up).
void gmGmkGoalPanelDraw(GM_OBJ_WORK* obj);
int32_t gmGmkGoalPanelMaterialCb(QX_DRAW_CONTEXT* ctx, void* arg);
