// The block map's drawing: "GM_MAP_MAIN" steps the pieces' animations and,
// each frame, draws the window of cells around each layer's camera: the
// parallax layers, the main grid and the back grid, one model draw per piece
// per run, with the occlusion of back-layer pieces by the main grid.
#pragma once
#include <cstdint>

struct GS_TASK_HEAD;
struct GM_MAP_BYTES;
struct KY_MATRIX;

// A block grid with its anchor grid, checked against their sizes.
struct GM_MAP_GRID {
  const uint8_t* refs;     // w x h references (little-endian)
  const uint8_t* anchors;  // w x h bytes
  int32_t w, h;
};
// False (and nothing to draw) when either is short of its size or their
// sizes differ.
bool gmMapGridOf(const GM_MAP_BYTES& grid, const GM_MAP_BYTES& anchor, GM_MAP_GRID* out);

// Draw key given to the pieces drawn next.
extern int32_t gmMapDrawKey;

// Occlusion modes against the main grid.
inline constexpr int32_t kGmMapOccludeSame = 0;
inline constexpr int32_t kGmMapOccludeAny = 1;
inline constexpr int32_t kGmMapOccludeFront = 2;

// One grid's window around the camera (x, -y): w x h cells, with wrap, and
// optionally against the main grid in an occlusion mode.
void gmMapDrawLayer(const GM_MAP_GRID& grid, float camX, float camNegY, float xOffset, float yOffset, float depth,
                    int32_t w, int32_t h, bool wrap, const GM_MAP_GRID* main, int32_t mode);
// The task's main.
void gmMapMain(GS_TASK_HEAD* head);

// Observes every piece draw (tests): piece id, the matrix it is placed by,
// its draw key and its draw flags A and B for this draw.
using GM_MAP_DRAW_OBSERVER = void (*)(int32_t piece, const KY_MATRIX* matrix, uint32_t key, uint32_t flagsA,
                                      uint32_t flagsB);
extern GM_MAP_DRAW_OBSERVER gmMapDrawObserver;
