// The block map's pieces: the stage's piece models built from the "_M"
// archive while the stage loads (spread over frames by the render-request
// throttle), their draw flags and piece sets from the archive's entry flags,
// their motions and material animations, and their release.
#pragma once
#include <cstdint>

struct GM_MODEL;
struct KY_ARCHIVE;

inline constexpr int32_t kGmMapPieceMax = 300;
inline constexpr int32_t kGmMapPieceBits = 320;
// Render requests in flight at which building and releasing wait a frame.
inline constexpr uint32_t kGmMapRequestLimit = 448;

// entry flags of the piece-model archive
inline constexpr uint16_t kGmPieceScreenCopy = 0x0001;
inline constexpr uint16_t kGmPieceNearer = 0x0004;
inline constexpr uint16_t kGmPieceNoMaterialTest = 0x0008;
inline constexpr uint16_t kGmPiecePrepared = 0x0010;
inline constexpr uint16_t kGmPieceOccluder = 0x0020;
inline constexpr uint16_t kGmPieceWater = 0x0040;
inline constexpr uint16_t kGmPieceDefaults = 0x0080;
inline constexpr uint16_t kGmPieceFogged = 0x0100;
inline constexpr uint16_t kGmPieceBackOccluder = 0x0200;

enum GM_MAP_PIECE_SET : int32_t { kGmSetNearer, kGmSetOccluder, kGmSetBackOccluder, kGmSetFogged, kGmSetCount };

struct GM_MAP_PIECES {
  GM_MODEL* models;  // kGmMapPieceMax records, or null
  int32_t built;     // pieces 1..built-1 are started; piece 0 is never a piece
  int32_t releaseCursor;
  uint8_t sets[kGmSetCount][kGmMapPieceBits / 8];
  int32_t screenCopy;  // a screen-copy piece exists
};
extern GM_MAP_PIECES gmMapPieces;
// Draw key of the screen-copy draw (5 or 14).
extern int32_t gmMapCaptureKey;

bool gmMapPieceIn(GM_MAP_PIECE_SET set, int32_t piece);

void gmMapAlloc();
// The block map's load start: gmMapAlloc, then gmMapSetupInfo.
void gmMapStart();
// 1 when every piece is built and bound; 0: call again next frame.
int gmMapBuildPieces();
// Starts the release from piece 1.
void gmMapReleaseStart();
// 1 when every piece and the tables are released; 0: call again.
int gmMapReleasePieces();
// Forgets the collision record's tables (stage loading frees the archives).
void gmMapFreeTables();
// Whether entry i's model file has a material of one of the shading kinds.
int gmMapModelHasWaterMaterial(KY_ARCHIVE* archive, int32_t i, const uint32_t* kinds, int32_t count);
// The block map's entry in the stage-client table.
void gmMapStageClientInstall();
