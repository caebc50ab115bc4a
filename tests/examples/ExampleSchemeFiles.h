// The shipped scheme examples, examples/schemes/0xNNN-slug.json (the
// scheme's ID in three lowercase hex digits, a short lowercase name), as the
// release tests over them find them.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testexamples {

const std::string kSchemes = std::string(NANDJOB_EXAMPLES) + "/schemes";
const std::regex kFileName("0x([0-9a-f]{3})-[a-z0-9]+(-[a-z0-9]+)*\\.json");

// The example files, sorted; empty when there is no folder yet.
inline std::vector<std::string> ExampleFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kSchemes, ec))
    if (e.path().extension() == ".json") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A test's name from its example's file name.
inline std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param.substr(0, info.param.rfind('.'));
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

}  // namespace testexamples
