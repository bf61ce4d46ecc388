#include "tests/support/byteWriter.h"
