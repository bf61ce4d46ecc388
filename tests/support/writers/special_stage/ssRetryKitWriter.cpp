/*
 * Serialises one flagged sample model and puts the same bytes in both backdrop entries; the
 * texture slot gets a member of four zero bytes.
 */
#include "tests/support/writers/special_stage/ssRetryKitWriter.h"

#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"

void ssRetryKitMembers(SsKitOptions* options) {
  ModelFileDesc desc = modelSampleDesc();
  desc.object->flags |= 0x1;
  const std::vector<uint8_t> model = modelWrite(desc);
  options->members[35] = {{.name = "RETRY_BG0.XNO", .data = model}, {.name = "RETRY_BG1.XNO", .data = model}};
  options->members[36] = {{.name = "EMPTY.TXT", .data = {0, 0, 0, 0}}};
}
