// The type contexts that show a model: each loads its type's model from the
// type's file of the file set, animates it once a frame for all instances
// and draws the instances its objects hand it, by the type's draw style.
// Rings, damage objects and obstacles that are fully opaque are batched:
// their instances are collected during the objects' draws and recorded
// together at the end of the frame, one command each from a palette
// computed once.
//
// A model that did not load (no file, an entry that is not a model) counts
// as loaded: its context is ready and draws nothing.
#pragma once
#include <cstdint>

#include "shell/aoModelCtrl.h"
#include "special_stage/course/ssTypeContext.h"

enum : int32_t {
  kSsStyleFadedOrOpaque = 0,  // alpha below 1 blended with the alpha, else opaque
  kSsStyleOpaque = 1,         // always opaque, the alpha unused
  kSsStyleFaded = 2,          // always with the controller's own states and the alpha
  kSsStyleBatched = 3,        // opaque instances batched, fading ones drawn at once
};

enum : int32_t {
  kSsTurnNone = 0,
  kSsTurnSpin = 1,      // the whole model about y
  kSsTurnNodeSpin = 2,  // every node but node 1 about y
};

// Where a type's model comes from and how it is drawn.
struct SS_TYPE_MODEL_ROW {
  int32_t file;        // file slot of the model
  int32_t modelEntry;
  int32_t texFile;     // file slot of the textures
  int32_t texEntry;    // -1: that file is the texture archive
  int32_t animEntry;   // material-animation archive in the model file; -1 none
  uint32_t state;      // the first pass's draw state
  float scale;
  int32_t style;
  int32_t turn;
  int32_t batchKind;   // the draw kind of a batched instance
  int32_t farFile;     // the second model's file (used beyond 100 units); -1 none
  int32_t bonusOnly;   // drawn only while the bonus rings are active
};

class ssModelContext : public ssTypeContext {
 public:
  explicit ssModelContext(const SS_TYPE_MODEL_ROW* row);
  ~ssModelContext() override;

  void DrawInstance(uint32_t key, float alpha, int32_t side) override;
  void EndFrame() override;
  void StartLoad() override;
  int IsLoaded() override;
  void StartRelease() override;
  int IsReleased() override;
  void Update() override;

  const SS_TYPE_MODEL_ROW* row;
  AO_MODEL_CTRL ctrl[2];  // the second: the far model
  QX_ANGLE spin = 0;
  // Node spin: one matrix per model node, made when loading has finished.
  QX_MATRIX* nodeTurns = nullptr;
  int32_t nodeTurnCount = 0;

 private:
  void FlushList(int32_t list);
};

inline constexpr int32_t kSsEmeraldCount = 7;

// The emerald: the seven stages' stones, each a pair of controllers (the
// skeletal motion and the material animation), drawn by the index the
// emerald object hands over.
class ssEmeraldContext : public ssTypeContext {
 public:
  ssEmeraldContext();
  ~ssEmeraldContext() override;

  void DrawInstance(uint32_t key, float alpha, int32_t side) override;
  void StartLoad() override;
  int IsLoaded() override;
  void StartRelease() override;
  int IsReleased() override;
  void Update() override;

  AO_MODEL_CTRL pairs[kSsEmeraldCount][2];
};
