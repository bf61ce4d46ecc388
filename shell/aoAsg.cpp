/*
 * Recognises a relocation-free block by bytes 1 to 3 and claims it once: a second call returns 0.
 */
#include "shell/aoAsg.h"

#include "framework/kyArchiveFormat.h"

int aoAsgCheck(void* block, uint32_t size) {
  if (!block || size < kKyDataTagBytes) return 0;
  uint8_t* b = static_cast<uint8_t*>(block);
  if (b[1] != 'A' || b[2] != 'S' || b[3] != 'G' || b[0] == kKyRelocatedMark) return 0;
  b[0] = kKyRelocatedMark;
  return 1;
}
