// Online camera-direction areas: in online play below stage 28 the manager
// (type 660) holds the stage's default camera limit mode; direction areas
// (661 to 668, mode = type - 661) and course-order areas (711 to 718, mode =
// type - 711, naming the player ahead) report the players touching them,
// and every frame the manager picks one of the two players' areas and
// publishes its mode (gmCameraMgr.limitMode) and the leading slot
// (gmCameraLeadSlot). Elsewhere their records are switched off.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkNetCamMgrType = 660;
inline constexpr uint32_t kGmGmkNetCamDirType = 661;    // 661..668
inline constexpr uint32_t kGmGmkNetCamOrderType = 711;  // 711..718
inline constexpr int32_t kGmGmkNetCamNoOrder = 31;

// Area flags: 0x1 chosen only together, 0x4 plane bit clear only, 0x8 plane
// bit set only; 0x2 marks the record chosen this frame.
inline constexpr int32_t kGmGmkNetCamAlone = 0x1, kGmGmkNetCamChosen = 0x2;

struct GM_GMK_NET_CAM_AREA {
  GM_STAGE_OBJ_WORK so;
  int32_t kind;  // 0 direction, 1 course order
  int32_t mode;
  int32_t group;
  int32_t priority;
  int32_t order;
  int32_t flags;
};

// A player's record in the manager: the area it stands in (none: empty).
struct GM_GMK_NET_CAM_REC {
  GM_OBJ_HANDLE area;
  int32_t kind;
  int32_t mode;  // -1 empty
  int32_t group;
  int32_t priority;
  int32_t order;
  int32_t flags;
  int32_t entry;  // the manager's frame count at entry, -1 empty
};

struct GM_GMK_NET_CAM_MGR {
  GM_STAGE_OBJ_WORK so;
  int32_t frames;
  int32_t defaultMode;
  GM_GMK_NET_CAM_REC rec[2];
};

GM_OBJ_WORK* gmGmkNetCamMgrCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkNetCamAreaTypes[] = {{661, 668}, {711, 718}};

GM_OBJ_WORK* gmGmkNetCamAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The live manager, or null.
GM_GMK_NET_CAM_MGR* gmGmkNetCamMgr();
void gmGmkNetCamMgrMain(GM_OBJ_WORK* mgr);
void gmGmkNetCamAreaMain(GM_OBJ_WORK* area);
void gmGmkNetCamAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkNetCamAreaEnter(int32_t slot, GM_GMK_NET_CAM_AREA* area);
// The choice of one frame over the two records: the chosen record's index
// (0, 1) or -1, and the leading slot.
int32_t gmGmkNetCamChoose(GM_GMK_NET_CAM_REC rec[2], int32_t* lead);
