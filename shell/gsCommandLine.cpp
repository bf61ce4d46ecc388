#include "shell/gsCommandLine.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyScreen.h"

namespace {

// The end of the argument that starts at p (the quote included when quoted):
// the closing quote, the next space, or the line's end.
char* argumentEnd(char* p) {
  char close = ' ';
  if (*p == '"') {
    close = '"';
    ++p;
  }
  while (*p && *p != close) ++p;
  return p;
}

// "x=" and "y=" take a whole decimal number in range; the game read them with
// atoi, which took "12abc" as 12 and let an overflowing number wrap.
bool parsePosition(const char* text, int32_t* out) {
  if (!*text) return false;
  int64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > kGsSwitchPositionMax) return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int gsSplitCommandLine(char* line, const char*** vector) {
  int count = 1;
  for (char* p = line; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    ++count;
    p = argumentEnd(p);
    if (*p) ++p;
  }
  const char** v = new const char*[count];
  v[0] = kGsProgramArgName;
  int n = 1;
  for (char* p = line; *p && n < count;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char close = ' ';
    if (*p == '"') {
      close = '"';
      ++p;
    }
    v[n++] = p;
    while (*p && *p != close) ++p;
    if (*p) *p++ = '\0';
  }
  *vector = v;
  return count;
}

void gsCommandLineFree(const char** vector) {
  delete[] vector;
}

void gsParseSwitches(int count, const char* const* vector, int32_t* x, int32_t* y, uint32_t* flags) {
  *x = 0;
  *y = 0;
  for (int i = 0; i < count; ++i) {
    const char* a = vector[i];
    if (!a || a[0] != '/') continue;
    const char* s = a + 1;
    if ((s[0] == 'x' || s[0] == 'y') && s[1] == '=') {
      int32_t* target = s[0] == 'x' ? x : y;
      if (!parsePosition(s + 2, target)) {
        kyDebugPrintf("Switch \"%s\" ignored: the window position must be a whole number from 0 to %d.\n", a,
                      kGsSwitchPositionMax);
      }
    } else if (std::strcmp(s, "window") == 0) {
      *flags &= ~kKyLaunchFullScreen;
    } else if (std::strcmp(s, "full") == 0) {
      *flags |= kKyLaunchFullScreen;
    } else if (std::strcmp(s, "vga") == 0) {
      *flags |= kKyLaunchWide | kKyLaunchNarrow;
    } else if (std::strcmp(s, "wvga") == 0) {
      *flags = (*flags & ~kKyLaunchNarrow) | kKyLaunchWide;
    } else if (std::strcmp(s, "wii") == 0) {
      *flags |= kKyLaunchWide | kKyLaunchReduced;
    } else if (std::strcmp(s, "pal") == 0) {
      *flags |= kKyLaunchReducedTall;
    } else if (std::strcmp(s, "50fps") == 0) {
      *flags |= kKyLaunch50Fps;
    }
  }
}
