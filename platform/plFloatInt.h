// Float to integer conversion defined for every input. A plain cast of NaN,
// or of a value outside the integer's range, is undefined behaviour, and data
// from files (angles, widths, colour factors of effects) can hold either.
#pragma once
#include <cstdint>

// Toward zero. NaN gives 0; values beyond the 32-bit range give the nearer
// end of it. Callers that keep only the low bits (angles, colour channels)
// wrap the result as before.
inline int32_t plTruncInt32(float x) {
  if (x != x) return 0;
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(x);
}
