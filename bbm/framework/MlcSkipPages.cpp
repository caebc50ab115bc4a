#include "bbm/framework/MlcSkipPages.h"

namespace {
const uint32_t kMlc[] = {2, 3, 4, 5, 126, 127};
const uint32_t kMlc2[] = {4, 5, 6, 7, 8, 9, 126, 127};
}  // namespace

const MlcSkipPages kMlcSkipPages = {kMlc, sizeof kMlc / sizeof kMlc[0]};
const MlcSkipPages kMlc2SkipPages = {kMlc2, sizeof kMlc2 / sizeof kMlc2[0]};
