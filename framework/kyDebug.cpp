/*
 * Formats into a fixed stack buffer, so text beyond 1023 characters is cut off.
 */
#include "framework/kyDebug.h"

#include <cstdarg>
#include <cstdio>

#include "platform/plDebug.h"

void kyDebugPrintf(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  plDebugOutput(text);
}
