#include "tests/support/writers/common/byteWriter.h"
