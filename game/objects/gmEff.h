// Common effect objects: short-lived effects (explosions, sparks, splashes,
// dust) that are game objects of kind 5 made from rows of four banks of
// effect tables (common, boss, extra and zone effects), and the loading and
// release of those banks with the stage.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmObjWork.h"

struct KY_ARCHIVE;
struct GS_TASK_HEAD;

// One row of an effect table (48 bytes in the program's tables).
struct GM_EFF_DESC {
  int32_t entry;    // effect data entry of the bank's archive; the row's slot offset
  int32_t mode;     // blend mode 0, 1 or 2
  int32_t options;  // option bits of gmEffSetMode
  float offset[3];
  uint16_t angle[3];
  float scale;
  GM_OBJ_FUNC main2;     // gmObjKillAfterMotion or gmEffFollowParent
  int32_t modelEntry;    // -1: the bank's shared textures
  int32_t textureEntry;  // the row's own texture bundle entry (-1 shared)
};

// One row of the extra table (64 bytes in the program's tables): the row
// (its word 40 the archive entry of the row's own model or -1), the archive
// slot its entries are read from (-1: none, the effect is made without a
// visual), the shared texture slots (bundle s, list s + 1), the effect data
// slot e (a row with its own model: model file e + 1, model e + 2, and
// s = e + 3), the archive entry of the texture bundle loaded into s (-1
// none) and the stage sets it is loaded for (bit n: set n, the zone index).
struct GM_EFF_EXT_DESC {
  GM_EFF_DESC row;
  int32_t archiveSlot;
  int32_t sharedSlot;
  int32_t dataSlot;
  int32_t texEntry;
  uint32_t setMask;
};

// The effect object: the object, its inline instance and four words.
struct GM_EFF_WORK {
  GM_OBJ_WORK obj;
  GM_EFF_INST inst;
  int32_t camIndex;
  int32_t camMode;
  int32_t mode;
  int32_t options;
};

inline constexpr uint16_t kGmEffKind = 5;
inline constexpr int32_t kGmEffSpawnSize = 688;

// Bank sizes and slot columns.
inline constexpr int32_t kGmEffCommonRows = 165;
inline constexpr int32_t kGmEffCommonRowsCampaign = 113;
inline constexpr int32_t kGmEffBossRows = 6;
inline constexpr int32_t kGmEffExtRows = 296;
inline constexpr int32_t kGmEffZones = 10;
inline constexpr int32_t kGmEffZoneSlotBase = 877;
// Resource slots of the banks: archives, the common rows' columns (+ id),
// the boss rows' data (+ id) and the shared texture bundle and list slots.
inline constexpr int32_t kGmEffArchiveCommon = 4;
inline constexpr int32_t kGmEffArchiveZone = 5;
inline constexpr int32_t kGmEffArchiveBoss = 14;
inline constexpr int32_t kGmEffCommonData = 45;
inline constexpr int32_t kGmEffCommonModelFile = 211;
inline constexpr int32_t kGmEffCommonModel = 377;
inline constexpr int32_t kGmEffCommonBundle = 543;
inline constexpr int32_t kGmEffCommonList = 709;
inline constexpr int32_t kGmEffCommonSharedBundle = 43;
inline constexpr int32_t kGmEffCommonSharedList = 44;
inline constexpr int32_t kGmEffBossData = 1691;
inline constexpr int32_t kGmEffBossSharedBundle = 1689;
inline constexpr int32_t kGmEffBossSharedList = 1690;
inline constexpr int32_t kGmEffZoneSharedBundle = 875;
inline constexpr int32_t kGmEffZoneSharedList = 876;
// The extra table's rows as shipped (gmEffExtTable.cpp): shared slots and the
// first effect data slot (+ id).
inline constexpr int32_t kGmEffExtSharedBundle = 1221;
inline constexpr int32_t kGmEffExtData = 1300;
inline constexpr uint32_t kGmEffExtAllSets = 0x3FF;
extern const GM_EFF_EXT_DESC gmEffExtTable[kGmEffExtRows];
// Entries of each zone's list, and the counts its slot column is laid out by.
extern const int32_t gmEffZoneRows[kGmEffZones];
extern const int32_t gmEffZoneSlotCounts[kGmEffZones];
int32_t gmEffZoneDataSlot(int32_t zone, int32_t index);

// The zone index the stage's set-up recorded.
extern int32_t gmEffZone;

GM_EFF_WORK* gmEffCreate(uint32_t size, GM_OBJ_WORK* parent);
GM_EFF_WORK* gmEffBuild(uint32_t size, GM_OBJ_WORK* parent, const GM_EFF_DESC* row, KY_ARCHIVE* archive,
                        int32_t dataSlot, int32_t texBundleSlot, int32_t texListSlot, int32_t modelFileSlot,
                        int32_t modelSlot);
// Told of every spawn asked of the spawners below, loaded or not: the bank
// ('c' common, 'b' boss, 'x' extra, 'z' zone), the id (the zone's column),
// the parent and, for the spawners that place the effect, the point. Null
// (the default) tells nobody; tests install a recorder.
using GM_EFF_SPAWN_NOTE = void (*)(char bank, int32_t id, GM_OBJ_WORK* parent, const GM_VEC3* at);
void gmEffSpawnNoteSet(GM_EFF_SPAWN_NOTE note);
// Null for an id outside the bank or a bank that is not loaded. The extra
// spawner makes its object whenever a stage runs and the id is in range;
// without its bank's data the object has no visual but takes everything its
// caller gives it.
GM_EFF_WORK* gmEffSpawn(int32_t id, GM_OBJ_WORK* parent);
GM_EFF_WORK* gmEffSpawnBoss(int32_t id, GM_OBJ_WORK* parent);
GM_EFF_WORK* gmEffSpawnExt(int32_t id, GM_OBJ_WORK* parent);
GM_EFF_WORK* gmEffSpawnZone(int32_t column, GM_OBJ_WORK* parent, int32_t zone);
GM_EFF_WORK* gmEffSpawn53At(float x, float y);
GM_EFF_WORK* gmEffSpawn53AtXYZ(float x, float y, float z);
GM_EFF_WORK* gmEffSpawn41On(GM_OBJ_WORK* obj, float dx, float dy);
GM_EFF_WORK* gmEffSpawnDefeat(GM_OBJ_WORK* obj, float dx, float dy);
GM_EFF_WORK* gmEffSpawnOn80(GM_OBJ_WORK* obj, float dx, float dy, float dz);

void gmEffSetOffset(GM_EFF_WORK* eff, float x, float y, float z);
void gmEffAddOffset(GM_EFF_WORK* eff, float x, float y, float z);
void gmEffSetMode(GM_EFF_WORK* eff, int32_t mode, int32_t options);
void gmEffResetColor(GM_EFF_WORK* eff);
// Ends the effect as gmObjKillAfterMotion does; until then it takes its
// parent's z angle and move angle.
void gmEffFollowParent(GM_OBJ_WORK* obj);
void gmEffSetFromMatrix(GM_EFF_WORK* eff, int withRotation, const KY_MATRIX* matrix, const KY_MATRIX* parent);
GM_EFF_WORK* gmEffWaterLine(const GM_VEC3* point);
// The stage's water-line model (its set-up sets it).
extern GM_MODEL* gmEffWaterLineModel;

// Sets up the object's first two hit boxes (boxes: the object's own inline
// pair, null for two from the heap): group 2, the given hit groups, strength
// 2, resistance 1, owned by the object, inactive until the caller sizes and
// enables them; the first box takes attack[0] and guard[0], the second the
// second values; the first box's defence and the second box's attack do
// nothing.
struct GM_HIT_BOX;
void gmObjSetHitMasks(GM_OBJ_WORK* obj, const uint16_t attack[2], const uint16_t guard[2], uint8_t hitGroups,
                      GM_HIT_BOX* boxes = nullptr);

// Ends an object whose motion has ended (display flag 0x8). An effect object
// with nothing to play (gmEffNothingToPlay) has its motion ended after
// kGmEffIdleFrames game frames; whatever its callbacks, one with nothing to
// play and no parent left ends after kGmEffOrphanFrames.
void gmObjKillAfterMotion(GM_OBJ_WORK* obj);
// True for an object whose effect instance holds no effect (a missing or
// refused bank entry) or an effect without a single record (no node of a
// known kind), and that has no model or layout of its own: nothing of it can
// ever report its end.
bool gmEffNothingToPlay(const GM_OBJ_WORK* obj);
// The time-out of such an object: the water line's six seconds, counted in
// game frames (held and undrawn frames count; paused ones do not).
inline constexpr int32_t kGmEffIdleFrames = 360;
// The last bound of one whose caller steps it: a minute.
inline constexpr int32_t kGmEffOrphanFrames = 3600;
// Aliases the gimmicks install: they behave exactly as gmObjDestroy and
// gmObjDraw.
void gmGmkEffectDestroy(GS_TASK_HEAD* head);
void gmGmkDefaultDraw(GM_OBJ_WORK* obj);

// The bank tables: a row by id, null outside the bank.
const GM_EFF_DESC* gmEffCommonRow(int32_t id);
const GM_EFF_DESC* gmEffBossRow(int32_t id);
const GM_EFF_DESC* gmEffZoneRow(int32_t zone, int32_t index);
const GM_EFF_EXT_DESC* gmEffExtRow(int32_t id);
// 1 while the bank's data is loaded (spawners make nothing otherwise).
int gmEffCommonLoaded();
int gmEffZoneLoaded();
int gmEffBossLoaded();
int gmEffExtLoaded();

// --- banks ---
// The stage's set-up and release of the zone's banks (records the zone).
void gmEffStageSetup(int32_t zone);
void gmEffStageRelease(int32_t zone);
// Load steps and polls: 1 when done (or idle).
int gmEffCommonLoadStep();
int gmEffCommonReleaseStep();
int gmEffZoneLoadStep();
int gmEffZoneReleaseStep();
int gmEffBossLoadPoll();
int gmEffBossReleasePoll();
// The extra bank: the rows whose set mask has the set's bit (the stage's
// set-up loads and releases it with the zone index).
int gmEffExtLoadPoll();
int gmEffExtReleasePoll();
int32_t gmEffBankRegister(KY_ARCHIVE* archive, int32_t texEntry, int32_t texBundleSlot, int32_t texListSlot,
                          int32_t modelEntry, int32_t modelFileSlot, int32_t modelSlot);
int gmEffBankLoadPoll();
void gmEffBankRelease();
int gmEffBankReleasePoll();
// Arms the common bank's load (the stage's subsystem start does).
void gmEffCommonLoadStart();
// In-flight limits of the load and release steps.
inline constexpr uint32_t kGmEffCommonLimit = 384;
inline constexpr uint32_t kGmEffZoneLimit = 504;
inline constexpr uint32_t kGmEffExtLimit = 448;
inline constexpr uint32_t kGmEffExtReleaseLimit = 496;
