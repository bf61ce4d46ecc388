// A map's cursor layer: the map's 3D scene (its models, markers, lights and
// camera, captured at 920 x 512) and the player's highlight on the map's
// nodes (six zone nodes on the main map, four stage nodes on the earlier
// campaign's), the node scenery shown by availability, the confirm
// animation and the opening effects that announce a newly opened zone.
//
// A six-part scene layer (flags bit 4 busy while a choice or an effect
// runs) with a cursor range and a result word the program reads once busy
// clears: 0 confirm, 1 switch map, -1 cancel.
//
//   released -> Build -> models -> clips, markers, capture -> lights (main)
//   -> idle (ready) -> StartCursor (busy) -> input -> confirm animation or
//   end -> idle; PlayOpening (busy) -> idle.
//
// Every model and marker has a flag word beside its object (bit 2 and bit 3
// hide, bit 3 also freezes, bit 4 plays the confirm motion); the update hands
// the words to the objects. The scene is drawn on the render thread into the
// map layer's texture (Draw there); on the game thread Draw records the
// markers' effects and the highlight's clips under the scene's keys.
#pragma once
#include <cstdint>

#include <atomic>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapNodeDesc.h"
#include "frontend/worldmap/dmMapSceneObjects.h"
#include "game/manager/scenery/gmMapLight.h"
#include "ui/dmScreenCapture.h"

inline constexpr int kDmMapMainNodes = 6;
inline constexpr int kDmMapEarlyNodes = 4;
inline constexpr int kDmMapMainModels = 45;
inline constexpr int kDmMapEarlyModels = 43;
inline constexpr int kDmMapMarkers = 15;
inline constexpr int kDmMapOpeningsMain = 4;
inline constexpr int kDmMapOpeningsEarly = 3;

inline constexpr uint32_t kDmMapHide = 0x4 | 0x8;
inline constexpr uint32_t kDmMapFrozen = 0x8;
inline constexpr uint32_t kDmMapPlaying = 0x10;
inline constexpr uint32_t kDmMapMarkerWait = 0x20;  // a shown marker still plays
// Frames past its white-in an opening waits at most for its markers.
inline constexpr int32_t kDmMapMarkerWaitMax = 600;

inline constexpr int32_t kDmCursorConfirm = 0;
inline constexpr int32_t kDmCursorSwitch = 1;

inline constexpr uint32_t kDmPadLeftShoulder = 0x100;
inline constexpr uint32_t kDmPadRightShoulder = 0x200;

// Neighbours {left, up, right, down} of each node, -1 none.
extern const int8_t dmMapMainNeighbours[kDmMapMainNodes][4];
extern const int8_t dmMapEarlyNeighbours[kDmMapEarlyNodes][4];

// An opening effect's frames (-1: none), from the effect's start.
struct DM_MAP_OPENING {
  int16_t markerFrame;
  int8_t markers[2];  // -1 none
  int16_t outFrame, outLength;
  int16_t inFrame, inLength;
  int16_t nodeFrame;
  int8_t nodes[2];  // -1 none
  int16_t cueFrame[2];
  const char* cue[2];
};
extern const DM_MAP_OPENING dmMapOpeningsMain[kDmMapOpeningsMain];
extern const DM_MAP_OPENING dmMapOpeningsEarly[kDmMapOpeningsEarly];

// The earlier map's plate: the node's screen point less (170, 40).
extern const float dmMapEarlyPlate[kDmMapEarlyNodes][2];

// The capture of the scene, and the camera of lit model 0.
inline constexpr int32_t kDmMapCaptureWidth = 920;
inline constexpr int32_t kDmMapCaptureHeight = 512;
inline constexpr int32_t kDmMapCameraFov = 10558;
inline constexpr float kDmMapCameraNear = 1.0f;
inline constexpr float kDmMapCameraFar = 1000.0f;
inline constexpr int kDmMapLights = 9;

// The main map's nine lights: six from its light table, two point lights
// (slots 6 and 7) and the ambient colour.
extern const GM_MAP_LIGHT dmMapLightTable[kDmMapLights];

// What the cursor tells the menu layer after a move (the program fills it).
struct DM_MAP_CURSOR_LINK {
  void* object = nullptr;
  void (*followNode)(void* object, int32_t node) = nullptr;
};

class dmMapCursor final : public dmSceneLayer6<dmMapCursor> {
 public:
  // early: the earlier campaign's cursor.
  explicit dmMapCursor(bool early);

  // The world map's data the build reads (not owned; null: nothing loads).
  void SetSets(const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists) {
    assets_ = assets;
    lists_ = lists;
  }
  void SetLink(const DM_MAP_CURSOR_LINK& link) { link_ = link; }
  // 0 unless released; else the build starts (objects, then the scenery
  // set by availability), 1.
  int Build();
  void StartCursor();
  void SetIdleLook();
  // The earlier map: from node k (6..9) the first selectable one up to 9;
  // the main map takes k as it is.
  void PlaceCursorOnStage(int32_t k);
  void PlayOpening(int32_t n);
  void SetLit(bool on) { highlight.SetLit(on); }
  // Shows node k's open scenery (or its closed one).
  void ShowNode(int32_t k, bool open);

  void Update() override;
  // Render thread: the 3D scene into the current target. Game thread: the
  // markers' effects and the highlight's clips recorded under their keys.
  void Draw() override;

  bool IsBusy() const { return (flags & kDmLayerBusy) != 0; }
  bool InInput() const { return state.Is(&dmMapCursor::StateInput); }
  bool Early() const { return early_; }
  int32_t Result() const { return result_; }
  int32_t Node() const { return range_.current; }
  // The node's index in the map node table (main 0..5, earlier 6..9).
  int32_t TableNode(int32_t k) const { return early_ ? k + 6 : k; }
  int32_t Count() const { return early_ ? kDmMapEarlyNodes : kDmMapMainNodes; }
  // The model marking node k and its confirm pair.
  int32_t MarkerModel(int32_t k) const { return (early_ ? 25 : 27) + 3 * k; }

  // The scene's keys: between the model groups, then the top one.
  uint32_t KeyA() const { return early_ ? kDmMapEarlySceneKeyA : kDmMapSceneKeyA; }
  uint32_t KeyB() const { return early_ ? kDmMapEarlySceneKeyB : kDmMapSceneKeyB; }
  uint32_t KeyTop() const { return early_ ? kDmMapEarlySceneKeyTop : kDmMapSceneKeyTop; }
  int ModelCount() const { return early_ ? kDmMapEarlyModels : kDmMapMainModels; }
  int MarkerCount() const { return early_ ? 2 : kDmMapMarkers; }

  uint32_t models[kDmMapMainModels] = {};
  uint32_t markers[kDmMapMarkers] = {};
  dmMapLitModel lit[kDmMapMainModels];
  dmMapMarker marks[kDmMapMarkers];
  dmMapClipSet9 highlight;
  dmMapClipSet4 plateClips;
  float plate[2] = {0.0f, 0.0f};
  bool plateShown = false;
  int32_t opening = -1;
  // The scene's capture and the value it is drawn with (the highlight's
  // clip time / 16; drawn above 0.5).
  dmRenderPass capture;
  dmScreenQuad captureQuad;
  float blend = 0.0f;
  GM_MAP_LIGHT lights[kDmMapLights] = {};
  // Set by the render thread once it has applied the lights.
  std::atomic<int32_t> lightsSeen{0};

 protected:
  void ReleaseExtra() override;
  bool ExtraReleased() const override;

 private:
  void StateBuildModels();
  void StateBuildObjects();
  void StateLights();
  void StateStart();
  void StateInput();
  void StateConfirm();
  void StateEnd();
  void StateOpening();
  bool Move(uint32_t repeat, int32_t* to) const;
  void MoveTo(int32_t k);
  void Finish(int32_t result);

  bool early_;
  DM_CURSOR_RANGE range_;
  int32_t result_ = kDmLayerResultCancel;
  DM_MAP_CURSOR_LINK link_;
  bool whiteInStarted_ = false;
  const dmWorldMapAssets* assets_ = nullptr;
  const dmWorldMapTexLists* lists_ = nullptr;
  dmMapTexViews views_;

  // Render thread.
  void DrawScene();
  void DrawGroup(int first, int last);
  void ApplyLights() const;
  bool ModelShown(int m) const { return !(models[m] & kDmMapHide); }
};
