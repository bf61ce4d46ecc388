// Boss resources: the boss stage's archive (entry 0 the boss models, entry 1
// their textures, then motions and texture animations) registered as a model
// set and bound into resource slots while the stage holds it, the binding of
// a listed motion or texture animation to a part's model, and the resource
// rows of the boss stages.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_MODEL;

// A resource slot of the stage table and the archive entry bound into it.
struct GM_BOSS_RES_ROW {
  int32_t slot;
  int32_t entry;
};

// The rows of one boss stage and its registration options.
struct GM_BOSS_STAGE_RES {
  int32_t stage;
  const GM_BOSS_RES_ROW* motions;
  int32_t motionCount;
  const GM_BOSS_RES_ROW* textures;
  int32_t textureCount;
  int32_t a, b;       // setting words handed to the model-set registry
  int32_t buildMode;  // the registry's light mask
};

inline constexpr int32_t kGmBossStageResRows = 6;
extern const GM_BOSS_STAGE_RES gmBossStageRes[kGmBossStageResRows];
// The row of a stage; null when it has none.
const GM_BOSS_STAGE_RES* gmBossStageResOf(int32_t stage);

struct KY_ARCHIVE;
// The stage's boss archive, relocated once; null when the stage has none or
// it is not a sound archive.
KY_ARCHIVE* gmBossStageArchive();
// The boss archive of the boss row in place: the row's own when a row's load
// brought one, else the stage's (as gmBossStageArchive).
KY_ARCHIVE* gmBossRowArchive();
// Entry i of an archive as an archive of its own, relocated once; null when
// the entry is missing or not a sound archive.
KY_ARCHIVE* gmBossSubArchive(const KY_ARCHIVE* archive, uint32_t i);

// Registers the held stage's boss models and binds the rows' slots. Nothing
// when resources are already held or the stage has no sound boss archive.
// The rows must stay valid until the release.
void gmBossLoadResources(const GM_BOSS_RES_ROW* motions, int32_t motionCount, const GM_BOSS_RES_ROW* textures,
                         int32_t textureCount, int32_t a, int32_t b, int32_t buildMode);
// gmBossLoadResources with the stage's row; nothing for a stage without one.
void gmBossLoadStageResources(int32_t stage);
// Drops one reference of every row's slot, queues the release of the model
// set and forgets the archive. Nothing when nothing is held.
void gmBossReleaseResources();
// The held model set and its size (null and 0 when nothing is held).
GM_MODEL* gmBossModelSet(int32_t* count = nullptr);
// Model i of the held set; null without a set, beyond it (the first index
// beyond it says one line naming the archive) or for a model whose file was
// refused (it is never built).
GM_MODEL* gmBossModelOf(int32_t i);

// Motion row i into motion bank 0 of the object's model (two play slots);
// 0 without a list, for an index outside it or without a model.
int gmBossAttachMotion(int32_t i, GM_OBJ_WORK* obj);
// Motion row 1 into bank 0 of the model (one play slot); 0 unless the list
// has two rows.
int gmBossAttachSecondMotion(GM_MODEL* model);
// Texture-animation row i into slot 0 of the object's model; 0 as above.
int gmBossAttachMatMotion(int32_t i, GM_OBJ_WORK* obj);
// Texture-animation row i into slot 0 of a model of one's own (a part's
// extra model record); 0 as above.
int gmBossAttachMatMotionTo(int32_t i, GM_MODEL* model);
