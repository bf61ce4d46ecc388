// The model controller: one self-contained model (screens, the special
// stage) loaded from an archive, playing skeletal motions or material
// animations with cross-fades, and drawn.
//
// Life: aoModelCtrlInit, aoModelCtrlLoad until aoModelCtrlIsLoaded, then
// motions set, played, stepped and drawn each frame; aoModelCtrlUnload until
// aoModelCtrlIsUnloaded; aoModelCtrlRelease. The caller advances the frame
// itself (aoModelCtrlSetFrame). Game thread only; device work goes through
// render requests.
#pragma once
#include <cstdint>

#include "framework/kyMotion.h"
#include "framework/kyRenderRequest.h"

struct QX_OBJECT;
struct QX_TEXLIST;
struct KY_ARCHIVE;

struct AO_MOTION_PLAY {
  int32_t index;  // -1 none
  float length;   // frames
  float frame;
  int32_t loop;   // 1 loops
};

struct AO_MODEL_CTRL {
  QX_OBJECT* record;      // the model's device record (heap block); null while not loaded
  QX_TEXLIST* texList;
  void* texMemory;        // the texture list's heap block
  KY_MOTION* player;      // null: none
  AO_MOTION_PLAY current;
  AO_MOTION_PLAY previous;
  uint32_t fadeLength;    // cross-fade frames; 0 none
  uint32_t fadeRemaining;
  uint32_t wordA;         // shader option words of the model's creation, the draw's flag words
  uint32_t wordB;
  KY_REQUEST_TICKET request;  // the last request queued, -1 none
  void* model;            // the model file
  uint32_t modelSize;
  const KY_ARCHIVE* archive;  // where its textures come from
  const KY_ARCHIVE* motions;  // skeletal motion files; null when none
  const KY_ARCHIVE* anims;    // material-animation files; null when none (at most one of the two)
};

// A pair of shader option words for an extra permutation request.
struct AO_OPTION_PAIR {
  uint32_t a, b;
};

// Clears the controller (indexes -1, loop flags 1, no request) and keeps the
// model file, the archive and the two words.
void aoModelCtrlInit(AO_MODEL_CTRL* c, void* model, uint32_t modelSize, const KY_ARCHIVE* archive, uint32_t wordA,
                     uint32_t wordB);
// When nothing is loaded and a model is given: loads the model (its textures
// from the archive) and queues the permutation request for the two words and
// one for each extra pair. Returns 1 when queued, 0 when nothing was done or
// the model was refused.
int aoModelCtrlLoad(AO_MODEL_CTRL* c, const AO_OPTION_PAIR* extra, int32_t count);
// 1 when nothing is loaded or the last request has been carried out.
int aoModelCtrlIsLoaded(const AO_MODEL_CTRL* c);
// When loaded: destroys the player and queues the release of the model (and
// of its textures when it has a texture list).
void aoModelCtrlUnload(AO_MODEL_CTRL* c);
// 1 once that release has been carried out.
int aoModelCtrlIsUnloaded(const AO_MODEL_CTRL* c);
// Frees the device record and the texture memory, destroys the player and
// resets every field as aoModelCtrlInit does with nothing given.
void aoModelCtrlRelease(AO_MODEL_CTRL* c);

// Only when loaded: replaces the player by one for the skeletal motions of
// the archive (bank 0, every member in order; null: no player) and plays
// motion 0 without cross-fade when there is one.
void aoModelCtrlSetMotion(AO_MODEL_CTRL* c, const KY_ARCHIVE* motions);
// The same for material animations (entries from 0).
void aoModelCtrlSetAnim(AO_MODEL_CTRL* c, const KY_ARCHIVE* anims);
// Nothing without a player or when the motion is current already; otherwise
// the current motion becomes the previous one, a cross-fade of the given
// frames starts and the motion plays from frame 0.
void aoModelCtrlPlay(uint32_t fadeFrames, AO_MODEL_CTRL* c, int32_t motion);
// Current frame = aoMotionWrapFrame(frame, length, 0, loop).
void aoModelCtrlSetFrame(AO_MODEL_CTRL* c, float frame);
// Applies the motions to the model for this frame (counts the cross-fade down).
void aoModelCtrlStep(AO_MODEL_CTRL* c);
// 1 − remaining / length while a cross-fade runs between two motions, else 1.
float aoModelCtrlBlendWeight(const AO_MODEL_CTRL* c);
// When loaded: records the draw of the model, posed when it has a player.
void aoModelCtrlDraw(AO_MODEL_CTRL* c, uint32_t key);

// 0 when length is 0; else r = frame + delta, wrapped into [0, length) when
// looping (r − length × trunc(r / length)), else at most length − 0.01.
float aoMotionWrapFrame(float frame, float length, float delta, int32_t loop);
