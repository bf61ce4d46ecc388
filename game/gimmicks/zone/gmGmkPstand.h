// Depth stands of the first zone (types 522 to 530), their posts (531 to
// 533) and triggers (521). A stand travels in depth between the players'
// plane and a depth 100 units nearer the viewer: on the stage clock, or from
// one end when pressed. Stands, posts and triggers meet in 64 numbered links:
// pressing a stand or a trigger of a link starts the stands of that link,
// whose post shows where the stand is.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkPstandTriggerType = 521;
inline constexpr uint32_t kGmGmkPstandFirstType = 522;
inline constexpr uint32_t kGmGmkPstandPostType = 531;
inline constexpr int32_t kGmGmkPstandModelSlot = kGmSlotGmkPstand;
inline constexpr int32_t kGmGmkPstandMotionSlot = kGmSlotGmkPstand + 2;
inline constexpr int32_t kGmGmkPstandLinkCount = 64;

// Link commands, carried out (and set back to 0) by the link's post.
enum : int32_t {
  kGmPstandCmdNone = 0,
  kGmPstandCmdWithdraw = 1,  // the stand starts to withdraw
  kGmPstandCmdArrived = 2,   // the stand has arrived in the play depth
  kGmPstandCmdAwayPose = 3,
  kGmPstandCmdArrivedPose = 4,
};
// Link flags.
inline constexpr uint32_t kGmPstandLinkTrigger = 0x1;  // a trigger owns the link
inline constexpr uint32_t kGmPstandLinkPressed = 0x2;

struct GM_GMK_PSTAND_LINK {
  int32_t unused;
  int32_t command;
  uint32_t flags;
};
extern GM_GMK_PSTAND_LINK gmGmkPstandLinks[kGmGmkPstandLinkCount];
// Stage 0's set-up: all links zeroed.
void gmGmkPstandLinksClear();
// The link record of number n; null for no link (any n outside 0 to 63).
GM_GMK_PSTAND_LINK* gmGmkPstandLink(int32_t n);

// Stand flags.
inline constexpr uint32_t kGmPstandSplashOn = 0x1;
inline constexpr uint32_t kGmPstandSplashOut = 0x2;
inline constexpr uint32_t kGmPstandPressed = 0x4;  // stands without a link
inline constexpr uint32_t kGmPstandCuePlayed = 0x8;
// Within 25 units of the play depth: the stand's solid takes part.
inline constexpr uint32_t kGmPstandNear = 0x100;

struct GM_GMK_PSTAND {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_OBJ_HANDLE splash, wake;
  int16_t link;
  uint32_t flags;
  int32_t mode, shape;
  float rectX, rectY, rectW, rectH;
  float outSpeed, inSpeed;
  int32_t outWait, inWait;
  int32_t timer;
  uint16_t solidW, solidH;
  int16_t solidLeft, solidTop;
};

struct GM_GMK_PSTAND_POST {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int16_t link;
  int32_t shape;
};

struct GM_GMK_PSTAND_TRIGGER {
  GM_STAGE_OBJ_WORK so;
  int16_t link;
  float x0, y0, width, height;
};

// The play depth (depth-table entry 2 + 12) and the away depth (+ 100).
float gmGmkPstandPlayDepth();
float gmGmkPstandAwayDepth();

inline constexpr GM_OBJ_TYPE_IDS kGmGmkPstandTypes[] = {{522, 530}};

GM_OBJ_WORK* gmGmkPstandCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkPstandPostTypes[] = {{531, 533}};

GM_OBJ_WORK* gmGmkPstandPostCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPstandTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The states, named for tests that check which one runs.
void gmGmkPstandInMain(GM_OBJ_WORK* obj);
void gmGmkPstandOutMain(GM_OBJ_WORK* obj);
void gmGmkPstandWaitMain(GM_OBJ_WORK* obj);
