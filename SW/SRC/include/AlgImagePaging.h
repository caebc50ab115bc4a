// The image-paging interface: Program, Verify and Read over a window of the
// image the host describes, and the capability query.
#pragma once

#include "SW/SRC/include/AlgorithmTypes.h"
#include "SW/SRC/include/ImagePageInfo.h"

class AlgImagePaging : public AlgorithmTypes {
 public:
  virtual ~AlgImagePaging() = default;
  virtual int Program(ImagePageInfo& info) = 0;
  virtual int Verify(ImagePageInfo& info) = 0;
  virtual int VerifySecProt() = 0;
  virtual int Read(ImagePageInfo& info) = 0;
  // Clears *out when given; image paging is all this interface promises.
  virtual bool IsSupported(ALG_SUPPORT_QUERY_E query, void** out) {
    if (out) *out = nullptr;
    return query == IMAGE_PAGING;
  }
  virtual int ReadSecProt() = 0;
};
