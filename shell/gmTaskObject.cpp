#include "shell/gmTaskObject.h"

namespace gm {

CTaskObject::~CTaskObject() = default;

}  // namespace gm
