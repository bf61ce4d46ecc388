// What the object core calls of the rest of the object layer: the camera
// and frame draw commands, effect and layout instances, the map collision and
// the solid lists. Each part fills its slots at start-up (by
// gmObjServicesSet with the table it got from gmObjServices, changed); a null
// slot does nothing, or answers as noted, so the core runs on its own, and
// tests install recording ones.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_SOLID;

// The draw key of the object system's 2D frame: its orthographic set-up and,
// on a stage, the layout items the frame collected.
inline constexpr uint32_t kGmFrame2DKey = 6;

struct GM_OBJ_SERVICES {
  // --- drawing ---
  // Resets the system draw state (defaults, lights, draw-key order) at
  // object-system creation. Null: nothing.
  void (*drawStateReset)();
  // Queues the active object camera's command for this frame when the camera
  // table holds a camera at camIndex (>= 0). Null: nothing.
  void (*cameraQueue)(int32_t camIndex, int32_t camMode);
  // Records the 2D frame command (kGmFrame2DKey, the layout projection)
  // before the layout draws are submitted; 1 when the draw-key order runs
  // that key after the frame's 3D (a stage), so the frame's layout items are
  // recorded under it and drawn on top. Null: 0.
  int (*frame2DCommand)();
  // Queues the frame's model-drawing DRAW task (priority 0x1000) after the
  // layout draws. Null: nothing.
  void (*modelDrawTaskPush)();
  // --- effect and layout instances ---
  // Readiness of the object's layout instance; 1 when ready. Null: 1.
  int (*kyaPoll)(GM_OBJ_WORK* obj);
  // Starts the release of the object's effect instance (texture list, effect
  // model); 1 when it must be waited for. Null: 0.
  int (*effectReleaseStart)(GM_OBJ_WORK* obj);
  // 1 once the effect instance's releases are done (the framework effect is
  // released and forgotten on the way). Null: 1.
  int (*effectReleaseDone)(GM_OBJ_WORK* obj);
  // Starts the release of the texture list of the object's layout instance;
  // 1 when it must be waited for. Null: 0.
  int (*kyaReleaseStart)(GM_OBJ_WORK* obj);
  // 1 once the layout instance's texture list is released. Null: 1.
  int (*kyaReleaseDone)(GM_OBJ_WORK* obj);
  // At destroy: gives back the effect instance's data and its framework
  // effect. Null: nothing.
  void (*effectDestroy)(GM_OBJ_WORK* obj);
  // At destroy: destroys the layout instance's player instance. Null: nothing.
  void (*kyaDestroy)(GM_OBJ_WORK* obj);
  // At destroy, for owned instances: frees the record. Null: kyHeapFree.
  void (*effectFree)(GM_OBJ_WORK* obj);
  void (*kyaFree)(GM_OBJ_WORK* obj);
  // --- map collision and solids ---
  // Forgets the collision-map pointer (the object task ends). Null: nothing.
  void (*mapCollisionForget)();
  // Empties the solid lists (object-system creation). Null: nothing.
  void (*solidListsReset)();
  // Frame end without pause: the registered solids become the active ones.
  // Null: nothing.
  void (*solidListSwap)();
  // Frame end while the object pause is on. Null: nothing.
  void (*solidListMergePaused)();
  // The map collision at the object's position (gmMapCollide): corrects pos,
  // sets the contact bits 0x1..0x8 of moveFlags and ORs its hit bits into
  // mapHits. Null: nothing moves and nothing is hit.
  void (*mapCollide)(GM_OBJ_WORK* obj);
  // Lends a solid to the collision world for this frame (gmSolidRegister).
  // Null: nothing.
  void (*solidRegister)(GM_SOLID* solid);
};

void gmObjServicesSet(const GM_OBJ_SERVICES& services);
const GM_OBJ_SERVICES& gmObjServices();
