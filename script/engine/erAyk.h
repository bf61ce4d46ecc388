// The compiled cut-scene script ("SCRIPT.AYK") as the bytecode machine sees
// it: a header of nine little-endian words, then the code and constant pool.
// The image is loaded whole into a data-region buffer and run in place: the
// machine reads its code from the pool and scripts may write to the pool
// (an immediate destination rewrites its own code word).
#pragma once
#include <cstdint>

#include "framework/kyRel32.h"

// "AYK" and a zero byte.
inline constexpr uint32_t kErAykMagic = 0x004B5941;

struct ER_AYK_HEADER {
  uint32_t magic;
  uint32_t word1;       // not read by the machine (the script's handshake word 1
  uint32_t word2;       // and 2 start as copies of these: images hold 0)
  uint32_t eventEntry;  // pool word index of the event handler
  uint32_t word4;       // not read
  // Before set-up an offset from the image start; set-up turns it into the
  // data-region position of that byte.
  Rel32<uint8_t> data;
  uint32_t globalSize;  // bytes copied into the globals on reset
  // Written by set-up: the image's own position, where the reset copies from.
  Rel32<uint8_t> globalSource;
  uint32_t zeroSize;    // bytes cleared after the copied data
};
static_assert(sizeof(ER_AYK_HEADER) == 36);

inline constexpr uint32_t kErAykHeaderWords = 9;
inline constexpr uint32_t kErAykHeaderBytes = 4 * kErAykHeaderWords;

// The machine's memory: VM addresses below 0x70000000 are global words,
// 0x70000000 on local words of the running thread, 0x80000000 on pool words
// (the top two bits are ignored there).
inline constexpr uint32_t kErVmGlobalWords = 1024;
inline constexpr uint32_t kErVmGlobalBytes = 4 * kErVmGlobalWords;
inline constexpr uint32_t kErVmLocalWords = 256;
inline constexpr uint32_t kErVmRegisters = 16;
inline constexpr uint32_t kErVmLocalBase = 0x70000000u;
inline constexpr uint32_t kErVmPoolBase = 0x80000000u;
inline constexpr uint32_t kErVmPoolMask = 0x3FFFFFFFu;
// The stack starts empty at the top of the local words.
inline constexpr uint32_t kErVmStackTop = kErVmLocalBase + kErVmLocalWords;

// The magic is "AYK" and a zero byte.
bool erVmIsImage(const void* image);
// Null when the header fits an image of size bytes at its data-region
// address: the header and the global data lie inside the image, the globals
// (copied and cleared bytes) fit their 4096 bytes, the event entry is a pool
// word, and an image that looks set up already names itself as its source.
// Otherwise a short text saying what is wrong.
const char* erVmCheckImage(const void* image, uint32_t size);
