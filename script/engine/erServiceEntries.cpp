/*
 * Moves the freeze word between its states: Request leaves one request pending and cancels the
 * opposite one, and Settle turns it into the frozen bit.
 */
#include "script/engine/erServiceEntries.h"

namespace er::script {

void ER_FREEZE::Settle() {
  if (flags & kModelFreezeRequest)
    flags = (flags | kModelFrozen) & ~kModelFreezeRequest;
  else if (flags & kModelUnfreezeRequest)
    flags &= ~(kModelFrozen | kModelUnfreezeRequest);
}

void ER_FREEZE::Request(bool freeze) {
  if (freeze)
    flags = (flags & ~kModelUnfreezeRequest) | kModelFreezeRequest;
  else
    flags = (flags | kModelUnfreezeRequest) & ~kModelFreezeRequest;
}

}  // namespace er::script
