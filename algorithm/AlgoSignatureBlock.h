// The algorithm signature block the host reads (section .algo_sig): a header
// text and the build information ending in the signature value.
#pragma once

struct AlgoSignatureBlock {
  char header[40];       // NUL-padded
  char build_info[1012];  // five lines, NUL-padded
};
static_assert(sizeof(AlgoSignatureBlock) == 1052, "the host reads 1052 bytes");

// The section is named here too: the definition must not be the first to say it.
extern const AlgoSignatureBlock theAlgoSignatureBlock __attribute__((section(".algo_sig")));
