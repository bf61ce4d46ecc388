// Decorations: the stage's set dressing, spawned by placement from the
// decoration layer through gmDecoTypeTable. Each type has a descriptor row
// (models, motions, callbacks, offsets, box size, draw key); the shared
// record "GM DECO POST" holds the counters switches drive and the frame's
// environment textures. The behaviours (main, hit and draw callbacks) are in
// gmDecoBehave.cpp, the 280 rows in gmDecoTable.cpp.
#pragma once

struct QX_DRAW_CONTEXT;
#include <atomic>
#include <cstdint>

#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"

struct GS_TASK_HEAD;
struct KY_ARCHIVE;
struct PlTexture;
struct PlBaseTexture;

inline constexpr int32_t kGmDecoTypes = 280;
inline constexpr int32_t kGmDecoSavedCounters = 12;

// Descriptor flag word.
inline constexpr uint32_t kGmDecoWide = 0x1;         // only with game flag 0x20
inline constexpr uint32_t kGmDecoNoMain = 0x2;       // main model not drawn
inline constexpr uint32_t kGmDecoSecond = 0x4;       // second model
inline constexpr uint32_t kGmDecoAnimByFrame = 0x8;  // material frame from the stage frame counter
inline constexpr uint32_t kGmDecoShared1 = 0x20;     // reads shared counter 1
inline constexpr uint32_t kGmDecoShared2 = 0x40;     // reads the third shared word
inline constexpr uint32_t kGmDecoSecondWord4 = 0x80;
inline constexpr uint32_t kGmDecoEffOffset = 0x100;
inline constexpr uint32_t kGmDecoNoCull = 0x200;
inline constexpr uint32_t kGmDecoBlend = 0x400;
inline constexpr uint32_t kGmDecoQuarter = 0x800;
inline constexpr uint32_t kGmDecoTranslucent = 0x1000;

// Create functions by what they add to the common create.
enum GM_DECO_KIND : uint8_t {
  kGmDecoNone,
  kGmDecoPlain,
  kGmDecoAnim2,
  kGmDecoMotionAnim,
  kGmDecoMotionBox,
  kGmDecoZoneEffect,
  kGmDecoAnim,
  kGmDecoBox,
  kGmDecoBare,
  kGmDecoCentredBox,
  kGmDecoMotion,
  kGmDecoGridEffect,
  kGmDecoGridEffect2,
  kGmDecoEffect,
  kGmDecoCounter,
};

struct GM_DECO_DESC {
  int32_t model;   // index in the model set, -1 none; effect column for effects
  int32_t model2;  // second model (flag 4), or effect parameter
  uint32_t disp;   // display flags; bits 0 and 1 mirror
  int32_t objByte;
  int32_t motion, motion2;
  int32_t anim, anim2;
  int32_t userA, userB;
  uint32_t flags;  // kGmDeco...
  GM_OBJ_FUNC main;
  GM_OBJ_FUNC move;
  GM_HIT_FUNC hit;
  GM_OBJ_FUNC draw;
  void (*destroy)(GS_TASK_HEAD* head);
  float dx, dy, depth;
  int16_t angle, boxW, boxH;
  int32_t key;
  int32_t modelSet;   // 1 main, 2 screen copy, 3 a shared set, 0 none
  int32_t motionArc;  // 1 decoration archive entry 2, 2 resource slot 1990
  int32_t animArc;    // 1 decoration archive entry 3, 2 resource slot 1991
  GM_DECO_KIND kind;
  uint16_t view;  // gmDecoViewTable's value
};

extern const GM_DECO_DESC gmDecoDescTable[kGmDecoTypes];
// The row a type is created from: the table's, or one installed in its place
// (null puts the table's back).
const GM_DECO_DESC* gmDecoDescOf(int32_t type);
void gmDecoDescSet(int32_t type, const GM_DECO_DESC* row);

struct GM_DECO_WORK {
  GM_OBJ_WORK obj;
  GM_MODEL model;
  GM_MODEL model2;
  GM_VEC3 model2Offset;
  GM_HIT_BOX boxes[2];
  GM_DECO_REC* rec;
  uint8_t recX;
  GM_VEC3 layoutPos;
  const GM_DECO_DESC* desc;
  uint16_t type;
  uint32_t flags;  // the descriptor's flag word
  int32_t userA, userB;
  int32_t counter;  // the decoration's own counter (counter modes, shutters)
  int32_t timer;
  float walked;       // walkers: distance walked from the start
  float modelOffset;  // fixed model offset (type 245)
  int32_t reachedOnce;
  int32_t restTimer;
};

struct GM_DECO_POST {
  GS_TASK_HEAD* task;
  int32_t shared[3];  // shared counters 0 and 1, the third word
  // The frame's environment textures: chosen, drawn and forgotten on the
  // render thread (bind callbacks, the clear at key 8); the game thread only
  // resets them at stage start, hence atomic.
  std::atomic<int32_t> envDrawn[2];
  std::atomic<PlTexture*> envTex[2];
  int32_t saved[kGmDecoSavedCounters];
  int32_t counterMode;  // 0, 1 or 2
  GS_SND_CUE* shutterCue;
};
extern GM_DECO_POST gmDecoPost;

// The decoration archive and its model sets.
struct GM_DECO_ARCHIVE {
  KY_ARCHIVE* archive;
  GM_MODEL* mainSet;
  int32_t mainCount;
  GM_MODEL* copySet;
  int32_t copyCount;
};
extern GM_DECO_ARCHIVE gmDecoArchive;

// Fills placement's gmDecoTypeTable and gmDecoViewTable from the rows.
void gmDecoTablesInstall();
// The common create through gmDecoObjNew; null when nothing is created.
GM_OBJ_WORK* gmDecoCreate(GM_DECO_REC* rec, float x, float y, int32_t extra);
void gmDecoDestroy(GS_TASK_HEAD* head);

// Stage life: the shared record's task, its end, the counters before a restart.
void gmDecoPostCreate();
void gmDecoPostEnd();
void gmDecoTeardown();
void gmDecoCountersRestore();
// Render-thread callback queued at key 8 each frame: the frame's environment
// textures are forgotten.
void gmDecoPostClearCb(void* payload);
// The record's words cleared (stage start).
void gmDecoPostReset();

// Stage loading: the main model set (entries 0 and 1) and, on zone kinds 6
// and 8, the screen-copy set (entries 4 and 5); their release; the stage
// client that runs them.
void gmDecoLoadModels();
void gmDecoReleaseModels();
void gmDecoStageClientInstall();

// Render thread: the frame's first and second environment texture for the
// draw callbacks, null when there is none. Zone kinds 0 and 8 take the
// snapshot's picture while there is one (gmSnapTexture), zone kind 6 the frame's chosen texture or the
// screen copy; otherwise the screen copy that is not current, drawn over the
// screen as a full-screen quad the first time in a frame.
PlTexture* gmDecoEnvTexture();
PlTexture* gmDecoEnvTexture2();
// Render thread: the frame's first environment texture for a zone kind and
// snapshot picture the game thread recorded with its command
// (gmDecoEnvTexture reads the current stage instead).
PlBaseTexture* gmDecoEnvTextureOfZone(int32_t zone, PlTexture* snapshot);
// Render thread: bind the first (second) environment texture; below stage
// 28 to global texture slot 1 with user uniform 0 = (0.1, 0, 0, 0), from 28
// to slot 0 with the projection rows as user uniforms 0 to 3. arg is the
// stage as the frame recorded it (gmDecoEnvStageRecord); null reads the
// current stage.
void gmDecoEnvBindCb(void* arg);
void gmDecoEnvBindCb2(void* arg);
// Game thread: the stage recorded in the frame's draw data for
// gmDecoEnvBindCb (null when the draw data is full), and gmDecoEnvBindCb2
// queued at a key with the stage recorded in its command.
void* gmDecoEnvStageRecord();
void gmDecoEnvQueueBind2(uint32_t key);

// The decoration light: live slot 5.
void gmDecoSetLight();

// The shared word a decoration reads by its flag word.
int32_t& gmDecoShared(const GM_DECO_WORK* d);
inline GM_DECO_WORK* gmDecoWork(GM_OBJ_WORK* obj) {
  return reinterpret_cast<GM_DECO_WORK*>(obj);
}

// --- behaviours (gmDecoBehave.cpp) ---
void gmDecoPuff(GM_OBJ_WORK* obj);
void gmDecoSpinAnim(GM_OBJ_WORK* obj);
void gmDecoSpinTurn(GM_OBJ_WORK* obj);
void gmDecoBob(GM_OBJ_WORK* obj);
void gmDecoCounterFollow(GM_OBJ_WORK* obj);
void gmDecoCounterOwn(GM_OBJ_WORK* obj);
void gmDecoShutter(GM_OBJ_WORK* obj);
void gmDecoSwitchVisible(GM_OBJ_WORK* obj);
void gmDecoRandomStart(GM_OBJ_WORK* obj);
void gmDecoWalkerStart(GM_OBJ_WORK* obj);
void gmDecoWalk(GM_OBJ_WORK* obj);
void gmDecoWalkTurn(GM_OBJ_WORK* obj);
void gmDecoWalkRest(GM_OBJ_WORK* obj);
void gmDecoEnv02Start(GM_OBJ_WORK* obj);
void gmDecoOffsetOnce(GM_OBJ_WORK* obj);
void gmDecoSwingBack(GM_OBJ_WORK* obj);
void gmDecoHitTimer(GM_OBJ_WORK* obj);

void gmDecoHitSwing(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmDecoHitSwing2(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmDecoHitPlay(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmDecoHitCounter(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmDecoHitSpin(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmDecoHitSpin2(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmDecoHitWalker(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmDecoHitEnv02(GM_HIT_BOX* self, GM_HIT_BOX* other);

void gmDecoDraw(GM_OBJ_WORK* obj);
void gmDecoDrawGhost(GM_OBJ_WORK* obj);
void gmDecoDrawMirror(GM_OBJ_WORK* obj);
void gmDecoDrawEnv(GM_OBJ_WORK* obj);
void gmDecoDrawEnv2(GM_OBJ_WORK* obj);
void gmDecoDrawNodeSel(GM_OBJ_WORK* obj);
// The node filter of gmDecoDrawNodeSel (material callback, render thread):
// a mesh whose material entry flags are 0, 0x10000000 or 0x20000000 and
// whose first texture is not texture (int)arg is skipped (0); every other
// mesh gets the library's own material set-up.
int32_t gmDecoDrawNodeCb(QX_DRAW_CONTEXT* ctx, void* arg);
void gmFlareDrawDeco(GM_OBJ_WORK* obj);

// The decoration module's flag word: the row-4 boss sets it to 1 at its
// change into phase two; nothing reads it yet.
extern uint32_t gmDecoFlags;
