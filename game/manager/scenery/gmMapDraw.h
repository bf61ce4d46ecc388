// The block map's drawing: "GM_MAP_MAIN" steps the pieces' animations and,
// each frame, draws the window of cells around each layer's camera: the
// parallax layers, the main grid and the back grid, one model draw per piece
// per run, with the occlusion of back-layer pieces by the main grid.
#pragma once
#include <cstdint>

struct GS_TASK_HEAD;
struct GM_MAP_BYTES;
struct KY_MATRIX;

// A block grid with its anchor grid, each checked against its own size.
struct GM_MAP_GRID {
  const uint8_t* refs;     // w x h references (little-endian)
  const uint8_t* anchors;  // aw x ah bytes, or null
  int32_t w, h;
  int32_t aw, ah;
};
// False (and nothing to draw) when the grid is missing or short of its size.
// An anchor grid that is missing or short of its size is none; one whose
// size differs from the grid's is kept: a cell outside it reads no anchor
// byte and is skipped, as a cell whose anchor leads out of the grid is.
bool gmMapGridOf(const GM_MAP_BYTES& grid, const GM_MAP_BYTES& anchor, GM_MAP_GRID* out);
// The anchor byte of a cell; 0 (none) outside the anchor grid.
uint8_t gmMapAnchorAt(const GM_MAP_GRID& g, int32_t col, int32_t row);

// Draw key given to the pieces drawn next.
extern int32_t gmMapDrawKey;
// Set while the playfield's grids (and parallax layer 1 below stage 28) are
// drawn: only there do water pieces keep their water pass.
extern int32_t gmMapPlayfieldLayer;
// The material-animation frame a gimmick of stages 34 and 42 sets for the
// pieces drawn with key 7; the task clamps it into each such piece's
// animation and shows that frame.
extern float gmMapSharedFrame;

// Occlusion modes against the main grid.
inline constexpr int32_t kGmMapOccludeSame = 0;
inline constexpr int32_t kGmMapOccludeAny = 1;
inline constexpr int32_t kGmMapOccludeFront = 2;

// One grid's window around the camera (x, -y): w x h cells, with wrap, and
// optionally against the main grid in an occlusion mode.
void gmMapDrawLayer(const GM_MAP_GRID& grid, float camX, float camNegY, float xOffset, float yOffset, float depth,
                    int32_t w, int32_t h, bool wrap, const GM_MAP_GRID* main, int32_t mode);
struct GM_MODEL;
struct QX_OBJECT;
// Whether a water piece placed by matrix keeps its water pass this frame:
// on the playfield with a ripple target, and, when the piece's top lies
// above the water level, only while the ripple target marks that level wet.
bool gmMapWaterPieceVisible(const GM_MODEL* model, const KY_MATRIX* matrix);
// Render thread: the water piece's node callback; arg is the ripple
// target's draw data of the frame (GM_RIPPLE_DRAW_DATA).
void gmMapWaterNodeCb(KY_MATRIX* palette, const QX_OBJECT* object, void* arg);
// The task's main.
void gmMapMain(GS_TASK_HEAD* head);

// Observes every piece draw (tests): piece id, the matrix it is placed by,
// its draw key and its draw flags A and B for this draw.
using GM_MAP_DRAW_OBSERVER = void (*)(int32_t piece, const KY_MATRIX* matrix, uint32_t key, uint32_t flagsA,
                                      uint32_t flagsB);
extern GM_MAP_DRAW_OBSERVER gmMapDrawObserver;
