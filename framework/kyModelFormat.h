// The model container and the texture-name lists, as stored in files.
//
// A model file (little-endian) is a 32-byte "QZIF" header, a chunk list that
// starts at the data base, and a relocation chunk. Chunks are {4-byte magic,
// 32-bit payload size, payload}; the next one begins 8 + payload size bytes
// further on. Offsets stored inside the chunks count from the data base; the
// relocation chunk lists the slots that hold them, and relocation turns those
// into data-region positions (framework/kyRel32.h). Motion files use the same
// container.
//
// The texture-name list is shared by the "QZTL" chunk of a model file and by
// "TXB" texture bundles, whose numbers are big-endian in the file and whose
// offsets count from the bundle's first byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/kyRel32.h"

// --- container ---------------------------------------------------------------

inline constexpr char kQzifMagic[4] = {'Q', 'Z', 'I', 'F'};

// Chunk magics of the chunk list.
inline constexpr char kQzChunkObject[4] = {'Q', 'Z', 'O', 'B'};     // the model object
inline constexpr char kQzChunkTexNames[4] = {'Q', 'Z', 'T', 'L'};   // the texture-name list
inline constexpr char kQzChunkNodeNames[4] = {'Q', 'Z', 'Q', 'X'};  // the node-name table
inline constexpr char kQzChunkMotion[4] = {'Q', 'Z', 'M', 'O'};     // motion records (motion files)
inline constexpr char kQzChunkMotionA[4] = {'Q', 'Z', 'M', 'A'};
inline constexpr char kQzChunkMotionC[4] = {'Q', 'Z', 'M', 'C'};
inline constexpr char kQzChunkEnd[4] = {'Q', 'E', 'N', 'D'};

// Header at the file start (32 bytes).
struct QZ_FILE_HEADER {
  char magic[4];          // "QZIF"; not checked by the reader
  uint32_t headerSize;    // 32; not read
  int32_t chunkCount;     // chunks in the list (the walk also stops at "QEND")
  uint32_t dataBase;      // offset of the chunk list from the file start
  uint32_t reserved0;     // not read
  uint32_t relocOffset;   // offset of the relocation chunk from the file start
  uint32_t reserved1[2];  // not read
};
static_assert(sizeof(QZ_FILE_HEADER) == 32);
static_assert(offsetof(QZ_FILE_HEADER, chunkCount) == 8);
static_assert(offsetof(QZ_FILE_HEADER, dataBase) == 12);
static_assert(offsetof(QZ_FILE_HEADER, relocOffset) == 20);

// Head of every chunk of the list (8 bytes).
struct QZ_CHUNK_HEAD {
  char magic[4];
  uint32_t payloadSize;  // bytes after this head
};
static_assert(sizeof(QZ_CHUNK_HEAD) == 8);
// The first payload word of a "QZOB", "QZTL" or "QZQX" chunk: the record's
// offset from the data base.
inline constexpr uint32_t kQzRecordWordBytes = 4;
// The motion record of a "QZMA", "QZMC" or "QZMO" chunk is 20 bytes; its
// second and third words are the start and end frame (floats).
inline constexpr uint32_t kQzMotionRecordBytes = 20;
inline constexpr uint32_t kQzMotionStartOffset = 4;
inline constexpr uint32_t kQzMotionEndOffset = 8;

// The relocation chunk: slot offsets from the data base (their two low bits
// are cleared before use) follow a 16-byte head. Relocation sets the count to
// 0, so a relocated file is never relocated again.
struct QZ_RELOC_HEAD {
  char magic[4];     // not read
  uint32_t size;     // not read
  int32_t count;     // slots still to relocate
  uint32_t reserved;  // not read
};
static_assert(sizeof(QZ_RELOC_HEAD) == 16);
static_assert(offsetof(QZ_RELOC_HEAD, count) == 8);

// The node-name table of a "QZQX" chunk, once relocated: scene objects look
// nodes up by these names.
struct QZ_NODE_NAME {
  int32_t node;
  Rel32<const char> name;  // zero-terminated
};
struct QZ_NODE_NAMES {
  uint32_t reserved;
  int32_t count;
  Rel32<QZ_NODE_NAME> entries;
};
static_assert(sizeof(QZ_NODE_NAME) == 8 && sizeof(QZ_NODE_NAMES) == 12);

// --- texture-name lists ------------------------------------------------------

// Entry flags.
inline constexpr uint32_t kKyTexNameDefaultFilter = 0x200;  // filter kind 0 and mag kind 0
inline constexpr uint32_t kKyTexNameHasCreate1 = 0x400;     // create1 is valid
inline constexpr uint32_t kKyTexNameHasCreate2 = 0x800;     // create2 is valid

// One texture of a list (20 bytes), once relocated.
struct KY_TEX_NAME {
  uint32_t flags;
  Rel32<char> name;     // the texture's file or member name, upper case; none when 0
  uint16_t filterKind;  // the texture code's filter kind
  uint16_t magKind;     // the texture code's magnification kind
  int32_t create1;      // kept in the texture entry (with kKyTexNameHasCreate1)
  int32_t create2;      // kept in the texture entry (with kKyTexNameHasCreate2)
};
static_assert(sizeof(KY_TEX_NAME) == 20);
static_assert(offsetof(KY_TEX_NAME, filterKind) == 8);
static_assert(offsetof(KY_TEX_NAME, create1) == 12);

// The list head (8 bytes), once relocated.
struct KY_TEX_NAMES {
  int32_t count;
  Rel32<KY_TEX_NAME> entries;
};
static_assert(sizeof(KY_TEX_NAMES) == 8);

// --- "TXB" texture bundles -------------------------------------------------------

// Bundle head (8 bytes). In the file: mark byte, "TXB", then the big-endian
// offset of the texture-name list from the bundle start. Relocation marks it
// "!" and stores the list's position, sealed.
struct KY_TXB {
  uint8_t mark;  // '!' once relocated
  char tag[3];   // "TXB"
  // In the file: the big-endian offset of the list. Once relocated: the
  // list's position mixed with the bundle's seal (framework/kyTxb.cpp);
  // read it with kyTexBundleList.
  uint32_t list;
};
static_assert(sizeof(KY_TXB) == 8);

// Bundles map filter kind 15 and mag kind 3 to 0; the others stay.
inline constexpr uint16_t kKyTxbFilterKinds = 16;
inline constexpr uint16_t kKyTxbMagKinds = 4;
