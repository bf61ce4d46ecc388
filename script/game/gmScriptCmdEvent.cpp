/*
 * Carries out script commands on objects, models and lights that belong to the rest of the game,
 * and keeps no state of its own between calls. The object commands go from the script player to a
 * service by name and from there to the object; a missing link ends the command without effect.
 * Floats taken through erArgFloats are checked before game state is changed, so a refused value
 * leaves the old state whole. Stage lights exist twice: the light table holds the script's own
 * values, which the query reads back, while gmLightSetParallel gets the light prepared for
 * drawing.
 */
#include "script/game/gmScriptCmdEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/kyStreak.h"
#include "framework/kyThread.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/manager/scenery/gmLight.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmStageLoad.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxLight.h"
#include "graphics/qxMath.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"
#include "script/game/erCharacterObject.h"
#include "script/game/gmScriptCmdPlayer.h"
#include "script/game/gmScriptObjWords.h"
#include "script/game/gmScriptServiceEvent.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/game/gmScriptServiceModel.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

namespace {

// Bounds the index into gmScriptBurstMap, so it has to match that table's length;
// kScriptBurstStreak is the next code after it.
constexpr uint32_t kBurstCodes = 6;
constexpr int kLightParams = 8;       // colour (4), intensity, direction (3)
constexpr int kLightParamWord = 2;    // where a light slot of the table keeps them
constexpr int kLightKindWord = 0;
constexpr int kLightRecordParts = 2;

// The cast is unchecked: the name passed in must be the one under which a service of exactly this
// type is registered. Gives null without a script player.
template <class Service>
Service* findService(CServiceGameMain& service, const char* name) {
  er::script::CScriptPlayer* player = service.Player();
  return player ? static_cast<Service*>(player->FindService(name)) : nullptr;
}

GM_OBJ_WORK* eventObject(CServiceGameMain& service, uint32_t id) {
  auto* events = findService<CServiceEvent>(service, er::script::kGameServiceEventName);
  return events ? events->FindObject(id) : nullptr;
}

// Takes the event id from word 0. Null stands both for a missing object and for an object without
// a model, so callers need one test.
GM_MODEL* eventModel(CServiceGameMain& service, const ER_VM_ARGS& args) {
  GM_OBJ_WORK* o = eventObject(service, args.U(0));
  return o ? o->model : nullptr;
}

// Holds the light critical section for the length of a scope, so an early return inside it still
// leaves the section. Copying is disabled because a copy would leave the section a second time.
class LightLock {
 public:
  LightLock() { kyCsEnter(gmLightCs()); }
  ~LightLock() { kyCsLeave(gmLightCs()); }
  LightLock(const LightLock&) = delete;
  LightLock& operator=(const LightLock&) = delete;
};

// Slot n starts after four leading words and n whole slots, so word 2 of slot 1 is at 4 +
// kGmLightSlotWords + 2. The index is not checked here; callers first test n against
// kGmStageLights.
uint32_t& lightTableWord(uint32_t n, int word) { return gmLightTable[4 + kGmLightSlotWords * n + word]; }

}  // namespace

// The display bit decides, not the matrix: gmScriptRotationSet clears the bit and leaves the old
// matrix in the model, so the matrix may be read only while the bit is set. Otherwise the script
// gets 0, 0, 0, 1.
void gmScriptRotationGet(const GM_OBJ_WORK* o, const GM_MODEL* model, const ER_VM_ARGS& args, uint32_t first) {
  QX_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
  if (o->dispFlags & kGmDispPostMatrix) {
    QX_MATRIX m;
    std::memcpy(&m, &model->postMatrix, sizeof m);
    qxQuatFromMatrix(&q, &m);
  }
  args.SetF(first, q.x);
  args.SetF(first + 1, q.y);
  args.SetF(first + 2, q.z);
  args.SetF(first + 3, q.w);
}

void gmScriptRotationSet(GM_OBJ_WORK* o, GM_MODEL* model, const ER_VM_ARGS& args, uint32_t first,
                         const char* command) {
  QX_QUATERNION q;
  // A quaternion that is not accepted leaves both the matrix and the display bit as they were.
  if (!gmScriptTakeQuat(args, first, command, &q)) return;
  if (gmScriptIsIdentity(q)) {
    // Back to the object's own rotation.
    o->dispFlags &= ~kGmDispPostMatrix;
    return;
  }
  QX_MATRIX m;
  qxMatrixRotationQuat(&m, &q);
  // The two matrix types differ and are copied as raw bytes, so a change in the size of either has
  // to stop the build.
  static_assert(sizeof(m) == sizeof(model->postMatrix));
  std::memcpy(&model->postMatrix, &m, sizeof m);
  // Set after the matrix is written, so the bit does not announce a matrix from an earlier
  // command.
  o->dispFlags |= kGmDispPostMatrix;
}

ER_VM_RESULT gmScriptCmdEvtRotationGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_OBJ_WORK* o = eventObject(service, args.U(0));
  if (o && o->model) gmScriptRotationGet(o, o->model, args, 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEvtRotationSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_OBJ_WORK* o = eventObject(service, args.U(0));
  if (o && o->model) gmScriptRotationSet(o, o->model, args, 1, "0x091 event object rotation");
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEvtFind(CServiceGameMain& service, ER_VM_ARGS& args) {
  eventObject(service, args.U(0));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEvtMotionGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (const GM_MODEL* m = eventModel(service, args)) args.Set(1, m->motionId[0]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEvtMotionBlend(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_MODEL* m = eventModel(service, args);
  // The motion id carries the script bank in its upper 16 bits and the script's number in the
  // lower 16, so the number has to stay below 0x10000 to leave the bank intact.
  if (m && m->motion) gmModelBlendMotion(m, args.U(1) | uint32_t(kScriptMotionBank) << 16);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEvtMotionBind(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_MODEL* m = eventModel(service, args)) gmScriptBindMotionFile(service, m->motion, args.U(1));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMapArchive(CServiceGameMain& service, ER_VM_ARGS& args) {
  auto* files = findService<er::script::CServiceFile>(service, er::script::kServiceFileName);
  // Word 0 becomes 0 when either the file service or the map archive is missing, which a script
  // can test.
  void* archive = gmStageArchives().map[0].data;
  // The file service only lends the archive: it stays the stage's.
  args.Set(0, files && archive ? files->AdoptData(archive) : 0);
  return ER_VM_CONTINUE;
}

// Words 0-2 hold the origin, 3 and 4 the handle list and its count, 5-7 the columns, rows and
// blocks, 8 and 9 the steps, 10 and 11 the depth offsets and their count. Columns run along x and
// rows along y, while a block shares one z offset. A column, row or block count of zero or less
// places nothing.
ER_VM_RESULT gmScriptCmdModelGrid(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_SCRIPT_ADDRESS handles = gmScriptArgAddress(args.machine, args.U(3));
  const GM_SCRIPT_ADDRESS offsets = gmScriptArgAddress(args.machine, args.U(10));
  const int32_t handleCount = args.I(4), offsetCount = args.I(11);
  auto* models = findService<CServiceModel>(service, er::script::kGameServiceModelName);
  if (!handles.words || !offsets.words || handleCount <= 0 || offsetCount <= 0 || !models) return ER_VM_CONTINUE;
  const int64_t columns = args.I(5), rows = args.I(6), blocks = args.I(7);
  float origin[3], steps[2];
  if (!erArgFloats(args, 0, 3, kErFloatWorld, "0x0A1 model grid", origin) ||
      !erArgFloats(args, 8, 2, kErFloatWorld, "0x0A1 model grid", steps))
    return ER_VM_CONTINUE;
  const float columnStep = steps[0], rowStep = steps[1];
  // Words past the script's area read as 0: an empty cell, a zero offset.
  auto word = [](const GM_SCRIPT_ADDRESS& a, int64_t i) { return i < int64_t(a.count) ? a.words[i] : 0u; };
  // k grows with every cell, so the walk ends at the last handle.
  for (int64_t i = 0; i < blocks; ++i) {
    // Two limits apply: the count the script gave, tested here, and the words really available,
    // tested in the lambda. Blocks beyond either one stay at the origin's z.
    uint32_t zWord = i < offsetCount ? word(offsets, i) : 0u;
    float z;
    std::memcpy(&z, &zWord, 4);
    // The offsets are script words too: one that is no finite number reads 0.
    z = std::isfinite(z) ? std::clamp(z, kErFloatWorld.low, kErFloatWorld.high) : 0.0f;
    for (int64_t j = 0; j < rows; ++j) {
      for (int64_t l = 0; l < columns; ++l) {
        // Columns vary fastest, then rows, then blocks. With 3 columns and 2 rows, handle 7 is 3 *
        // (0 + 2 * 1) + 1: block 1, row 0, column 1.
        const int64_t k = columns * (j + rows * i) + l;
        if (k >= handleCount) return ER_VM_CONTINUE;
        const uint32_t handle = word(handles, k);
        // An empty handle still uses up its cell, so a script can leave gaps without shifting the
        // models after it.
        if (!handle) continue;
        er::script::CCharacterObject* model = models->FindObject(handle);
        // A model that is not ready yet is passed over and its place is not remembered; placing it
        // later takes another command.
        GM_OBJ_WORK* o = model && model->IsReady() ? model->Object() : nullptr;
        if (!o) continue;
        o->pos = GM_VEC3{origin[0] + float(l) * columnStep, origin[1] + float(j) * rowStep, origin[2] + z};
      }
    }
  }
  return ER_VM_CONTINUE;
}

// Codes 0 to 5 go through the burst table with a zeroed description. Code 6 needs a player in slot
// 0, and higher codes do nothing.
ER_VM_RESULT gmScriptCmdBurst(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t code = args.U(0);
  if (code < kBurstCodes) {
    KY_STREAK_DESC desc{};
    gmPlyParticleBurst(gmScriptBurstMap[code], &desc);
  } else if (code == kScriptBurstStreak) {
    if (GM_PLY_WORK* p = gmPlyOfSlot(0)) {
      KY_STREAK_DESC desc;
      gmRivalStreakDesc(&desc, &p->obj);
      gmStreakFollowCreate(&desc, 0, &p->obj);
    }
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdAmbientGet(CServiceGameMain&, ER_VM_ARGS& args) {
  float ambient[3];
  {
    // The copy is made under the lock so that the three components belong together; the script's
    // words are written after the lock is released.
    LightLock lock;
    std::memcpy(ambient, gmDrawState.ambient, sizeof ambient);
  }
  for (uint32_t i = 0; i < 3; ++i) args.SetF(i, ambient[i]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdAmbientSet(CServiceGameMain&, ER_VM_ARGS& args) {
  float ambient[3];
  if (!erArgFloats(args, 0, 3, kErFloatColour, "0x0C1 ambient", ambient)) return ER_VM_CONTINUE;
  LightLock lock;
  for (uint32_t i = 0; i < 3; ++i) gmDrawState.ambient[i] = ambient[i];
  return ER_VM_CONTINUE;
}

// Gives the table's words, not the values in use: the script gets back the direction as it gave
// it, before normalizing. The words are copied as raw bits into words 1 to 8. A slot whose kind is
// 0 in the draw state is refused with result 0, like an index out of range.
ER_VM_RESULT gmScriptCmdLightGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t n = args.U(0);
  if (n >= uint32_t(kGmStageLights)) return ER_VM_RESULT(0);
  {
    LightLock lock;
    if (gmDrawState.lights[n].kind == 0) return ER_VM_RESULT(0);
  }
  for (int i = 0; i < kLightParams; ++i) args.Set(1 + i, lightTableWord(n, kLightParamWord + i));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdLightSet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t n = args.U(0);
  if (n >= uint32_t(kGmStageLights)) return ER_VM_RESULT(0);
  float colour[5], axis[3];
  // Words 1-5 are colour and intensity, words 6-8 the direction; they are checked against
  // different ranges, and both groups must pass before the table is touched.
  if (!erArgFloats(args, 1, 5, kErFloatColour, "0x0C3 light", colour) ||
      !erArgFloats(args, 6, 3, kErFloatWorld, "0x0C3 light", axis))
    return ER_VM_CONTINUE;
  // The table keeps what the script gave (as held), as a parallel light, so
  // the stage's intensity scaling starts from it.
  lightTableWord(n, kLightKindWord) = QX_LIGHT_PARALLEL;
  // The table is made of 32-bit integers, so the floats go in bit by bit: colour and intensity
  // into slot words 2 to 6, the direction into 7 to 9.
  for (int i = 0; i < 5; ++i) std::memcpy(&lightTableWord(n, kLightParamWord + i), &colour[i], 4);
  for (int i = 0; i < 3; ++i) std::memcpy(&lightTableWord(n, kLightParamWord + 5 + i), &axis[i], 4);
  const QX_RGBA color{colour[0], colour[1], colour[2], colour[3]};
  const QX_VECTOR raw{axis[0], axis[1], axis[2]};
  QX_VECTOR direction;
  // Only the light in use gets the unit vector. A direction of 0, -2, 0 stays so in the table and
  // is passed on as 0, -1, 0.
  qxVecNormalize(&direction, &raw);
  gmLightSetParallel(int(n), &color, colour[4], &direction);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdLightRecordGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t part = args.U(0);
  if (part >= uint32_t(kLightRecordParts)) return ER_VM_RESULT(0);
  GM_LIGHT_RECORD record;
  gmLightRecordDefault(&record);
  const QX_RGBA& c = record.color[part];
  args.SetF(1, c.r);
  args.SetF(2, c.g);
  args.SetF(3, c.b);
  args.SetF(4, c.a);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdLightRecordSet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t part = args.U(0);
  if (part >= uint32_t(kLightRecordParts)) return ER_VM_RESULT(0);
  GM_LIGHT_RECORD record;
  // Starts from the full default record, so that replacing one colour hands the other one back as
  // it came. If the new colour is refused, nothing is stored.
  gmLightRecordDefault(&record);
  float c[4];
  if (!erArgFloats(args, 1, 4, kErFloatColour, "0x0C5 light record", c)) return ER_VM_CONTINUE;
  record.color[part] = QX_RGBA{c[0], c[1], c[2], c[3]};
  gmLightSetDefaultRecord(&record);
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
