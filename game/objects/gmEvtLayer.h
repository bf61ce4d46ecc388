// Placement layer files: W x H blocks of 256 x 256 world units, each with its
// entries (12 bytes in object layers, 4 in the decoration layer, 2 in the
// ring layer). Layer files come from the stage's map archive and are checked
// whole before anything reads them.
#pragma once
#include <cstdint>

inline constexpr uint32_t kGmEvtObjEntryBytes = 12;
inline constexpr uint32_t kGmEvtDecoEntryBytes = 4;
inline constexpr uint32_t kGmEvtRingEntryBytes = 2;

// Placement record: a layer entry of an object layer, or a run-time record.
// Byte 0 is 255 while the entry's object lives (or when it must never spawn).
struct GM_EVT_REC {
  uint8_t x;  // within the block, 0..254; 255 consumed
  uint8_t y;
  uint16_t type;
  uint16_t flags;  // bit 15 start spawn, bit 11 never culled, bits 12..15 variants
  uint8_t param[4];
  uint16_t last;  // 0 in run-time records; byte 11 counts absorbed hits
};
static_assert(sizeof(GM_EVT_REC) == kGmEvtObjEntryBytes);

// Decoration entry: x, y (255 consumed), decoration type.
struct GM_DECO_REC {
  uint8_t x;
  uint8_t y;
  uint16_t type;
};
static_assert(sizeof(GM_DECO_REC) == kGmEvtDecoEntryBytes);

// A checked layer in place: the file's bytes, which stay where they are.
struct GM_EVT_LAYER {
  uint8_t* bytes;
  uint32_t size;
  uint16_t w, h;
  uint32_t entryBytes;
};

// Checks a layer file of size bytes: the block table fits, every block's
// count and entries lie inside the file behind the table, no block's count
// lies inside any block's entries (entries are marked in place while the
// stage runs), and blocks of entries with 16-bit fields start at even
// offsets. Returns 1 and fills layer, or 0 (layer
// cleared) for a file that fails any check or is shorter than its header,
// with *why (when given) saying which.
int gmEvtLayerCheck(uint8_t* bytes, uint32_t size, uint32_t entryBytes, GM_EVT_LAYER* layer,
                    const char** why = nullptr);

// Block (bx, by) of a checked layer: its entry count and first entry, or 0
// entries outside the layer's own W x H.
uint32_t gmEvtLayerBlock(const GM_EVT_LAYER& layer, int32_t bx, int32_t by, uint8_t** entries);

// The player start's type ids (a gimmick's marker): a record of either type
// with flag 0x8000 puts the players where an act starts; without the flag it
// is only consumed.
inline constexpr uint16_t kGmEvtPlayerStartType = 80;
inline constexpr uint16_t kGmEvtPlayerStartType2 = 443;
inline constexpr uint16_t kGmEvtPlayerStartActive = 0x8000;
// Whether a checked object layer holds an active player start that is not
// marked consumed.
bool gmEvtLayerHasPlayerStart(const GM_EVT_LAYER& layer);
