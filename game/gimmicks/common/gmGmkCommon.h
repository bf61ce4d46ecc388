// What every gimmick kind shares: the work layout and its create, the state
// chain runner, the finder, pad rumble, cue players, the kinds' own draw
// commands, angles from the trigonometric functions, the one-per-stage
// pointer and the seam through which gimmicks reach the player's entries.
//
// A kind's work is a struct of its own whose first member is the placed
// object's work (`so`); a kind with a model of its own keeps it next
// (`model`), then its own fields. The state word is a typed member holding
// the current state function; a state stored there runs from the next frame.
// Links to other objects that outlive a frame are GM_OBJ_HANDLEs, so a
// released object reads as none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "framework/kyRender.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

struct GM_EVT_REC;
struct GS_SND_CUE;
struct GS_TASK_HEAD;
struct GM_PLY_WORK;
struct GM_WATER_CONSTS;
struct PlBaseTexture;

// ---- work layout and create ----

// The standard priority of gimmicks (after the players, 0x1100 + slot) and
// that of carriers, which move before the players that ride them.
inline constexpr uint16_t kGmGmkPriority = 0x1500;
inline constexpr uint16_t kGmGmkCarrierPriority = 0x10F6;

// The kind's work from the object (the kind's struct starts with `so`).
template <class W>
W* gmGmkWork(GM_OBJ_WORK* obj) {
  static_assert(std::is_standard_layout_v<W> && offsetof(W, so) == 0, "a gimmick work starts with its placed object");
  return reinterpret_cast<W*>(obj);
}
template <class W>
GM_OBJ_WORK* gmGmkObj(W* work) {
  return work ? &work->so.obj : nullptr;
}

// The flag words a create sets. Defaults: the standard priority, gravity
// off, no move step and no map collision. Draw flag 0x20 hides the model;
// kinds that draw nothing set it.
struct GM_GMK_CREATE {
  uint16_t priority = kGmGmkPriority;
  uint32_t objSet = 0;
  uint32_t moveSet = kGmMoveNoMoveCb | kGmMoveNoMap;
  uint32_t moveClear = kGmMoveGravity;
  uint32_t dispSet = 0;
};
// The destroy of kinds with two extra models (the sand branch, the co-op
// boards): their animations released, then the placed object's release.
void gmGmkSandBranchDestroy(GS_TASK_HEAD* head, GM_MODEL& second, GM_MODEL& third);
// gmStageObjCreate with the work size, then the flag words. Null (nothing
// set) when no object could be made.
GM_STAGE_OBJ_WORK* gmGmkCreateObj(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_GMK_CREATE& create);
template <class W>
W* gmGmkCreate(GM_EVT_REC* rec, float x, float y, const GM_GMK_CREATE& create = {}) {
  static_assert(std::is_trivially_destructible_v<W>, "a gimmick work is freed without its destructor");
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(W), create);
  return so ? gmGmkWork<W>(&so->obj) : nullptr;
}

// The kind's own model from element n of its model set (null set, n
// beyond count or a model that was never built: no model), at z from
// depth-table entry `depthEntry` (-1 keeps z). Returns the instance or null.
GM_MODEL* gmGmkAttachModel(GM_OBJ_WORK* obj, GM_MODEL* own, const GM_MODEL* set, int32_t count, int32_t n,
                           int32_t depthEntry);
// Motion of play slot 0 from its start: draw flags 0x4 and 0x8 cleared
// first, 0x4 set again for a looping motion. Nothing without a model.
void gmGmkSetMotion(GM_OBJ_WORK* obj, int32_t motion, bool loop);
// Standard box i (0 body, 1 attack, 2 third) switched off.
void gmGmkBoxOff(GM_OBJ_WORK* obj, int i);

// ---- state chains ----

// Runs the state function the work keeps in its member M (by default
// `state`): installed as the second main callback. Nothing while it is null.
// Where the state lives in the work is the kind's own struct's business, so
// one runner serves the first, second and last own word alike.
template <class W, auto M = &W::state>
void gmGmkRunState(GM_OBJ_WORK* obj) {
  W* w = gmGmkWork<W>(obj);
  if (auto fn = w->*M) fn(w);
}
template <class W, auto M = &W::state>
inline constexpr GM_OBJ_FUNC gmGmkRunState2 = gmGmkRunState<W, M>;
template <class W, auto M = &W::state>
inline constexpr GM_OBJ_FUNC gmGmkRunState3 = gmGmkRunState<W, M>;

// ---- hit boxes ----

// Accept callback of boxes that only players may touch: 1 when both boxes
// have owners and the other owner is a player.
int gmGmkAcceptPlayer(GM_HIT_BOX* self, GM_HIT_BOX* other);

// ---- finding objects ----

// The first object after `after` (null: from the list's start) of object
// kind `kind` whose placement record has type `type`; null when none.
GM_OBJ_WORK* gmGmkFind(uint16_t kind, uint32_t type, GM_OBJ_WORK* after = nullptr);
// The placement record's type of an object, or -1 without one.
int32_t gmGmkType(const GM_OBJ_WORK* obj);
// The lead a kind keeps in `target`: the object it names while that lives,
// else player slot 0's, which `target` keeps from then on (null: none).
GM_OBJ_WORK* gmGmkKeptLead(GM_OBJ_HANDLE* target);
// The player a handle names, or null (gone, or not a player).
GM_PLY_WORK* gmGmkPlayerOf(GM_OBJ_HANDLE h);

// A kind that exists once per stage keeps its live object here. The pointer
// is a handle, so a released object reads as none, and a destroy forgets it
// only when it names the object being destroyed: a second object of the
// kind made while the first lives does not clear the first's entry.
template <class W>
struct GM_GMK_ONE {
  GM_OBJ_HANDLE handle;
  W* get() const {
    GM_OBJ_WORK* o = gmObjGet(handle);
    return o ? gmGmkWork<W>(o) : nullptr;
  }
  void set(W* w) { handle = gmObjHandle(gmGmkObj(w)); }
  void forget(const GM_OBJ_WORK* dying) {
    if (dying && handle == dying->handle) handle = {};
  }
};

// ---- pad rumble ----

// Both motors of slot 0 or 1 at `strength` for `frames` (-1: until
// stopped), through the game's rumble record: only with game flag 0x40, a
// pad 0 to 3 in the slot and a running strength not above this one.
void gmGmkRumble(int32_t slot, uint16_t strength, float frames);
// The same as pulses: `on` frames on, `off` frames off, for `frames` (-1:
// until stopped).
void gmGmkRumblePulse(int32_t slot, uint16_t strength, float on, float off, float frames);
void gmGmkRumbleStop(int32_t slot);
// The standard gimmick rumble strength.
inline constexpr uint16_t kGmGmkRumbleStrength = 8192;

// ---- sound ----

// Plays `name` on a cue player of the kind's own, taken on first use. The
// object's own slot (obj->cue) is freed by the object layer's destroy; a
// kind that keeps a second one frees it with gmGmkCueRelease in its destroy.
void gmGmkCuePlay(GS_SND_CUE** cue, const char* name);
inline void gmGmkCuePlay(GM_OBJ_WORK* obj, const char* name) { gmGmkCuePlay(&obj->cue, name); }
// 1 while the cue player's sound is preparing or playing.
int gmGmkCueBusy(const GS_SND_CUE* cue);
// The named float control of the cue player's sound ("Speed", 0 to 1).
void gmGmkCueSetControl(GS_SND_CUE* cue, const char* name, float value);
// Stops the sound at once and frees the cue player: the destroy's call.
void gmGmkCueRelease(GS_SND_CUE** cue);

// ---- draw commands of the kinds' own ----

// A callback command (framework command -5) whose handler Fn gets a copy of
// `data`, made now on the game thread: the render thread reads only that
// copy, never the live work. Primitives of a kind's own go out with
// kyDrawPushMatrixBlock and a KY_PRIM_BATCH in draw memory.
template <class T, void (*Fn)(const T* copy)>
KY_DRAW_CMD* gmGmkDrawCall(uint32_t key, const T& data) {
  static_assert(std::is_trivially_copyable_v<T>, "a draw copy is copied as bytes");
  return kyDrawPushCall(key, [](void* copy, uint32_t, uint32_t) { Fn(static_cast<const T*>(copy)); }, &data,
                        sizeof(T));
}

// The water look of the kinds drawn as water (the jet segments, the frozen
// water), set on the render thread from a copy: the six global texture
// slots reset, slot 1 = texture, clamped, linear filtering, no mip, and the
// water constants in user uniforms 0-3.
void gmGmkWaterBind(PlBaseTexture* texture, const GM_WATER_CONSTS& consts);

// ---- screen corners on a world plane ----

// The world point (drawing axes, y up) on the plane z = `z` that the screen
// point (sx, sy) (0..1 from the left and from the top) shows through a
// camera's view and projection: the point is unprojected on the near plane
// (depth 0) and the far plane (depth 1), as gmScreenToWorld does, and t =
// (z - near z) / (far z - near z) places it between them; when the two z
// are equal, or t is 1, it is the far point. The snowfall and the
// far-scenery mask lay out their cells this way. A caller unprojecting many
// points keeps the inverted matrix once (GM_GMK_UNPROJECT).
struct GM_GMK_UNPROJECT {
  QX_MATRIX inverse;  // of projection x view
};
void gmGmkUnprojectInit(GM_GMK_UNPROJECT* u, const QX_MATRIX* view, const QX_MATRIX* projection);
GM_VEC3 gmGmkUnprojectToPlane(const GM_GMK_UNPROJECT* u, float sx, float sy, float z);
GM_VEC3 gmGmkScreenToPlane(const QX_MATRIX* view, const QX_MATRIX* projection, float sx, float sy, float z);
// The view's rectangle on the plane z = depth: the four screen corners met
// with the plane as above; out = x min, x max, y min, y max.
void gmGmkScreenCornersToWorld(const QX_MATRIX* view, const QX_MATRIX* projection, float depth, float out[4]);
// The width of the view where the plane z = depth cuts it: x max - x min of
// the rectangle above, through the current object camera; without one, the
// object system's view width (the width at the play plane).
float gmGmkViewWidthAt(float depth);

// ---- matrices ----

// The rotation of a matrix: each axis of unit length (an axis of length 0
// stays 0), no translation.
QX_MATRIX gmGmkMatrixRotation(const QX_MATRIX& m);

// ---- angles ----

// Radians from the trigonometric functions to QX_ANGLE, truncated.
inline QX_ANGLE gmGmkAtan2Angle(float y, float x) { return qxRadToAngle(qxAtan2(y, x)); }
inline QX_ANGLE gmGmkAtanAngle(float x) { return qxRadToAngle(qxAtan(x)); }
inline QX_ANGLE gmGmkAsinAngle(float x) { return qxRadToAngle(qxAsin(x)); }
