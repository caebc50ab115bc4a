// A whole job of a remapping scheme: the image programmed and verified
// through the scheme, and each image block found on the block it was
// relocated to.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeImageJob.h"

namespace relocationjob {

// home[s][v] = the block of socket index s that holds image block v; pages
// `pages` of each are compared with the image. `tables` looks at the
// devices after the program pass (the scheme's own blocks).
inline void ExpectImageAtHomes(const sim::SimWorldConfig& config, const std::vector<uint8_t>& image,
                               const std::vector<std::vector<uint32_t>>& home, const std::vector<uint32_t>& pages,
                               const std::function<void(testjob::StdNandJob&)>& tables = nullptr) {
  testjob::StdNandJob job(config);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  using Op = sim::SimHost::ImageOperation;
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0)
      << (job.Host().RaisedErrors().empty() ? std::string() : std::string(job.Host().RaisedErrors().back().what()));
  for (size_t s = 0; s < home.size(); ++s)
    for (size_t v = 0; v < home[s].size(); ++v)
      for (uint32_t page : pages)
        EXPECT_EQ(job.Dev(static_cast<int>(s)).PageGet(home[s][v], page),
                  schemejob::ImagePage(image, static_cast<uint32_t>(v), page))
            << "socket index " << s << " image block " << v << " page " << page;
  if (tables) tables(job);
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace relocationjob
