/*
 * Keeps the pointer to the current online context, the game's own by default, and switches the
 * service client and task pool with it; also reads the cancel button and prints debug lines.
 */
#include "online/net/aoContext.h"

#include <cstdarg>
#include <cstdio>

#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plDebug.h"

namespace {

AO_CONTEXT gGameContext;
AO_CONTEXT* gCurrent = &gGameContext;

constexpr uint16_t kAoCancelButton = 0x2000;

}  // namespace

AO_CONTEXT& aoCtx() { return *gCurrent; }

void aoContextUse(AO_CONTEXT* ctx) {
  gCurrent = ctx ? ctx : &gGameContext;
  plOnlineUseClient(gCurrent->client);
  if (gCurrent->pool) kyDefaultTaskManager = gCurrent->pool;
}

bool aoCancelHeld() {
  const int pad = gsMainPadIndex;
  if (pad < 0 || pad >= kKyPadCount) return false;
  return (kyPads[pad].held & kAoCancelButton) != 0;
}

void aoDebugPrint(const char* format, ...) {
  // Longer lines are cut to 255 characters and still end in a zero.
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  plDebugOutput(line);
}
