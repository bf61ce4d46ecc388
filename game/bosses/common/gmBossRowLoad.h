// What the numbered boss rows share: the load of a row's models from the
// boss archive (entry 0 the models, entry 1 their textures) and their queued
// release, and the stage object that places a row: its creation, the wait
// for the row's turn in the final zone (where the rows come one after
// another), the body's end and the object's own end once its children are
// gone.
//
// The rows made of a body and one part (Boss2, Boss3) share the whole stage
// object: the spawn of the two, the wait for both, the wait for the body's
// end and, in the final zone, the release of the row. Each gives its own
// values and links in a GM_BOSS_PAIR_ROW.
#pragma once
#include <cstdint>

#include "game/objects/gmStageObj.h"

struct GM_EVT_REC;
struct GM_MODEL;
struct KY_ARCHIVE;

// The final zone (stages 16 and 17).
bool gmBossFinalZone();

// Registers the boss archive's models with their textures (settings 0 and 4)
// into *set, with its size in *count (0 when no set was made). The set is
// registered, as none, without an archive too.
void gmBossRowLoadModels(KY_ARCHIVE* archive, GM_MODEL** set, int32_t* count);
// Queues the release of a set from gmBossRowLoadModels (when it has models)
// and forgets it.
void gmBossRowReleaseModels(GM_MODEL** set, int32_t* count);

// A row's stage object: priority 0x1500, never culled, hidden, second flag
// word 0x2100, the stage flags given, `first` as its main. Null when none
// could be made.
GM_STAGE_OBJ_WORK* gmBossRowStageCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, uint32_t stageFlags,
                                        GM_OBJ_FUNC first);
// Whether a row's spawn waits: in the final zone, until the row is the
// current one and no row is being released.
bool gmBossRowWaits(int32_t row);
// The body's end: once the stage object has the event, the body gets a kill
// request for its next frame and the handle is cleared. True then.
bool gmBossRowBodyEnds(GM_OBJ_WORK* stage, GM_OBJ_HANDLE* body, uint32_t event);
// The stage object's end, once none of its children lives: gone, killed, no
// main, the row's resources released. True then.
bool gmBossRowEnds(GM_OBJ_WORK* stage, int32_t row);

// ---- a row of a body and one part ----

struct GM_BOSS_PAIR_ROW {
  int32_t row;
  uint16_t bodyType, partType;
  uint32_t linkedEvent;  // the stage event set once both live
  uint32_t endEvent;     // the stage event on which the body goes
  uint32_t limitCode;    // the camera limits of the final zone's end
  // The body's handles of itself and of the part.
  GM_OBJ_HANDLE* (*pair)(GM_OBJ_WORK* body);
  // The row's own links of a new body (null: none).
  void (*bodyMade)(GM_OBJ_WORK* stage, GM_OBJ_WORK* body);
  // The row's own end in the final zone, after the camera limits.
  void (*finalEnd)();
};

struct GM_BOSS_PAIR_STAGE_WORK {
  GM_STAGE_OBJ_WORK so;
  int32_t hitPoints;  // 4 in the final zone, else 8
  GM_OBJ_HANDLE body;
  const GM_BOSS_PAIR_ROW* row;
};
inline GM_BOSS_PAIR_STAGE_WORK* gmBossPairStage(GM_OBJ_WORK* obj) {
  return reinterpret_cast<GM_BOSS_PAIR_STAGE_WORK*>(obj);
}

// The stage object of a body-and-part row (stage flag 0x8000: never a
// target). Its first frame in its turn spawns the body (parent and owner the
// stage object) and the part (parent the body, owner the stage object), each
// counted as a child; then it waits for both, sets the linked event, waits
// for the end event and drops the body; in the final zone it ends once no
// child lives, with the camera limits and the row's own end.
GM_OBJ_WORK* gmBossPairStageCreate(GM_EVT_REC* rec, float x, float y, const GM_BOSS_PAIR_ROW* row);
