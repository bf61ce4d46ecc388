/*
 * Turns a reader's reason for refusing data into one debug line that also names the data. Both
 * public forms only collect their arguments and share refuseLine.
 */
#include "game/objects/gmStageRefusal.h"

#include <cstdarg>
#include <cstdio>

#include "framework/kyDebug.h"
#include "framework/kyFileNames.h"

namespace {

void refuseLine(const char* reader, const void* bytes, int64_t size, const char* why, va_list ap) {
  char text[512];
  // A reason longer than 511 characters is cut to fit.
  std::vsnprintf(text, sizeof text, why, ap);
  char what[kKyFileDescribeMax];
  kyDebugPrintf("%s: refused %s: %s\n", reader, kyFileDescribe(bytes, size, what, sizeof what), text);
}

}  // namespace

void gmStageRefuse(const char* reader, const void* bytes, const char* why, ...) {
  va_list ap;
  va_start(ap, why);
  // -1 marks the size as unknown, a value no uint32_t size can turn into.
  refuseLine(reader, bytes, -1, why, ap);
  va_end(ap);
}

void gmStageRefuseSized(const char* reader, const void* bytes, uint32_t size, const char* why, ...) {
  va_list ap;
  va_start(ap, why);
  refuseLine(reader, bytes, size, why, ap);
  va_end(ap);
}
