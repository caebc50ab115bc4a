// Whole jobs for schemes that keep tables in the device's last two blocks:
// the image's blocks programmed, then the table blocks' window as the host
// hands over the end of a device image (its bytes 0x77), programmed and
// verified through the algorithm.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/SchemeJob.h"

namespace tabletail {

inline std::string JobError(testjob::StdNandJob& job) {
  return job.Host().LastError() ? job.Host().LastError()->what() : "";
}

// Callers see a fatal failure through HasFatalFailure().
inline void ImageAndTableTailProgram(testjob::StdNandJob& job) {
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0) << JobError(job);
  ImageWindow tail(4094, 2, 0x77);
  ImagePageInfo& w = tail.Info();
  w.stream_offset = STREAM_OFFSET_FROM_WINDOW;
  job.Host().CurrentOperationSet(HOST_OP_PROGRAM);
  ASSERT_EQ(job.Op([&] { return job.Nand().Program(w); }), 0) << JobError(job);
  job.Host().CurrentOperationSet(HOST_OP_VERIFY);
  EXPECT_EQ(job.Op([&] { return job.Nand().Verify(w); }), 0) << JobError(job);
}

}  // namespace tabletail
