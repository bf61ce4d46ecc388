// The objects of a map's 3D scene and its highlight: the model rows of both
// maps, the markers (an effect, optionally a model, placed at a fixed point
// or on a node of a lit model), the earlier map's two effects, and the clip
// sets of the highlight (nine clips sharing one clip time) and of the
// earlier map's plate (four clips).
//
// Every object is built from a catalogue row of the world map's data; a row
// whose resource did not load builds nothing and counts as settled, so a
// missing archive leaves the map without that object.
#pragma once
#include <cstdint>

#include "ui/erEffectObject.h"
#include "ui/erLayoutObject.h"
#include "ui/erModelObject.h"

class dmWorldMapAssets;
class dmWorldMapTexLists;
struct dmMapTexViews;

inline constexpr uint8_t kDmMapNoRes = 240;
inline constexpr uint8_t kDmMapNoModel = 46;

// Draw keys of the main map's scene: the commands run between the model
// groups and after the scene (the highlight's clips). The earlier map's
// scene has keys of its own, so that neither scene runs the other's
// commands while both are drawn.
inline constexpr uint32_t kDmMapSceneKeyA = 0x10002101u;
inline constexpr uint32_t kDmMapSceneKeyB = 0x10002102u;
inline constexpr uint32_t kDmMapSceneKeyTop = 0x10002103u;
inline constexpr uint32_t kDmMapEarlySceneKeyA = 0x10002111u;
inline constexpr uint32_t kDmMapEarlySceneKeyB = 0x10002112u;
inline constexpr uint32_t kDmMapEarlySceneKeyTop = 0x10002113u;

// A model row: resource ids of the model, its texture archive and its two
// motions (kDmMapNoRes none) and the light slots the model is lit by.
struct DM_MAP_MODEL_ROW {
  uint8_t model;
  uint8_t texArchive;
  uint8_t motion;
  uint8_t motion2;
  uint8_t lightMask;
};
inline constexpr int kDmMapLitRows = 45;
inline constexpr int kDmMapEarlyRows = 43;
inline constexpr int kDmMapEarlyGroups = 4;
extern const DM_MAP_MODEL_ROW dmMapLitModelRows[kDmMapLitRows];
extern const DM_MAP_MODEL_ROW dmMapEarlyModelRows[kDmMapEarlyRows];
// Rows built by each build state of the earlier map: 9, 16, 12, 6.
extern const int8_t dmMapEarlyGroupSize[kDmMapEarlyGroups];

// A marker row: the effect and its texture list, the lit model and node it
// follows (kDmMapNoModel / -1 none), its point and scale, and a model.
struct DM_MAP_MARKER_ROW {
  uint8_t effect;
  uint8_t texList;
  uint8_t follow;
  int8_t node;
  float position[3];
  float scale;
  uint8_t model;
};
inline constexpr int kDmMapMarkerRows = 15;
extern const DM_MAP_MARKER_ROW dmMapMarkerRows[kDmMapMarkerRows];
// The earlier map's two effects (texture list 12, scale 1).
extern const DM_MAP_MARKER_ROW dmMapEarlyEffectRows[2];

// A model of a map and the light slots switched on before it is drawn.
struct dmMapLitModel {
  // Starts the model's load from its row; false when nothing was started.
  bool Build(const DM_MAP_MODEL_ROW& row, const dmWorldMapAssets* assets);
  // Loaded, or settled without a load.
  bool Settled() const { return object.IsReady() || object.IsReleased(); }

  er::script::CModelObject object;
  uint8_t lightMask = 0;
};

// A marker: its effect (and model) at its point or on its followed node.
struct dmMapMarker {
  bool Build(const DM_MAP_MARKER_ROW& row, const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists,
             uint32_t drawKey);
  bool Settled() const {
    return (effect.IsReady() || effect.IsReleased()) && (model.IsReady() || model.IsReleased());
  }
  void Release();
  bool IsReleased() const { return effect.IsReleased() && model.IsReleased(); }
  // Puts effect and model at p.
  void Place(const QX_VECTOR& p);

  er::script::CEffectObject effect;
  er::script::CModelObject model;
  DM_MAP_MARKER_ROW row{};
};

// The highlight: nine clips of resource 26 with one clip time 0..16 and a
// lit bit, drawn under the scene's top key.
inline constexpr int kDmMapClipSet9 = 9;
extern const int16_t dmMapHighlightClips[kDmMapClipSet9];

class dmMapClipSet9 {
 public:
  // Builds the nine clips; ready at once (clips that could not be made are
  // left out).
  void Build(const dmWorldMapAssets* assets, dmMapTexViews* views, uint32_t key = kDmMapSceneKeyTop);
  void Release();
  bool IsReady() const { return (flags & 0x1) != 0; }
  bool IsReleased() const { return !IsReady(); }
  // When ready: the lit bit, and the time 15 (lit) or 0 applied to all nine.
  void SetLit(bool on);
  // The time one step toward 16 (lit) or 0, applied when it changed.
  void Update();
  void Draw();
  bool Lit() const { return (flags & 0x2) != 0; }

  er::script::CLayoutObject clips[kDmMapClipSet9];
  int32_t time = 0;
  uint32_t flags = 0;  // bit 0 ready, bit 1 lit

 private:
  void Apply();
};

// The earlier map's plate: four clips of resource 26 at a screen point; a
// show request plays the opening clips and sets shown when all four end.
inline constexpr int kDmMapClipSet4 = 4;
inline constexpr uint32_t kDmPlateShowRequest = 0x4;
inline constexpr uint32_t kDmPlateShown = 0x8;

class dmMapClipSet4 {
 public:
  void Build(const dmWorldMapAssets* assets, dmMapTexViews* views);
  void Release();
  bool IsReady() const { return (flags & 0x1) != 0; }
  // Request (flags bit 2): clips 61, 62, 63 on the last three.
  void Show();
  void Update();
  void Draw();

  er::script::CLayoutObject clips[kDmMapClipSet4];
  float position[2] = {0.0f, 0.0f};
  uint32_t flags = 0;  // bit 0 ready, bit 1 in view, bit 2 show request, bit 3 shown
};
