// The "ASG" tag: blocks of this kind need no relocation. Their relocation
// function only accepts them, so the dispatcher marks them "!" and leaves
// their bytes as they are.
#pragma once
#include <cstdint>

// 1 when the block (size bytes) begins with a mark byte other than "!" and
// the tag "ASG", after setting the mark to "!"; else 0. Shorter blocks give 0.
int aoAsgCheck(void* block, uint32_t size);
