// Sweeps the job parameters of every registered scheme with the values a
// careless or hostile job gives, one parameter at a time: the scheme is
// built, initialised, given a bad-block set and asked for the first
// mappings and pages, straight through the host interface (no devices, so
// a case takes milliseconds). Built with the fuzz targets, under the same
// sanitizers.
//
//   NAND_FUZZ_LIST=1 scheme_params_fuzz > list.txt
//   scheme_sweep [--shared] [--skip=N] list.txt [ID...]
//
// list.txt names each scheme's parameters (a required one as NAME=VALUE,
// the value its job needs). Every case prints one line before it runs
// (a hang shows which) and its outcome after it: "ok", the error's code
// and text, or "OFF THE DEVICE" for a programmed block translated past the
// device; a case slower than a second says so. A case still running
// after 20 s ends the sweep (SIGALRM), as does a sanitizer's report; run
// with ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=512
// so that an allocation sized by a value does too. --skip=N goes on after
// the first N cases; scripts/scheme-sweep runs the sweep to its end so.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "SW/SRC/include/ImagePageInfo.h"
#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BadBlockMgr.h"
#include "sim/SimWorld.h"

namespace {

constexpr unsigned kCaseSeconds = 20;
constexpr uint32_t kDevBlocks = 4096;
constexpr uint32_t kPagesPerBlk = 64;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kWorkSpaceBytes = 4u << 20;
constexpr const char* kSelector = "Bad block handling type";
// Swept with every scheme: the algorithm hands it to the scheme.
const std::string kBadMax = "BB: max allowed";
// Asked for by the algorithm whatever the scheme, and read by some schemes
// as well: swept with every scheme by --shared (and otherwise only where
// a scheme requires it).
const std::set<std::string> kShared = {
    "Bad Block Marker Offset", "BB: mark position", "BB: mark mask", "Required good block area: Start block",
    "Required good block area: Number of blocks", "Spare area", kBadMax};

const std::pair<const char*, uint32_t> kValues[] = {
    {"0", 0},           {"1", 1},       {"-1", 0xFFFFFFFFu}, {"0xFFFFFFFE", 0xFFFFFFFEu}, {"0x7FFFFFFF", 0x7FFFFFFFu},
    {"0x80000000", 0x80000000u}, {"0x10000000", 0x10000000u}, {"0x100000", 0x100000u}, {"4095", 4095},
    {"4096", 4096},     {"4097", 4097}, {"64", 64},          {"2048", 2048},              {"2112", 2112},
};

// Bad blocks per socket: the second block, a pair, one at the top.
const std::vector<std::vector<uint32_t>> kBad = {{1, 300, 4095}, {}, {7, 8, 2047}, {64, 4000, 4094}};

struct Scheme {
  uint32_t id;
  std::vector<std::pair<std::string, std::string>> params;  // name, the job's value ("" = not given)
};

// The value a partition parameter "<family> Partition N Start|End|Length|
// Size" gets in place of the discovered one (which gives no layout the
// partition checks pass): partitions 1 and 2 of 100 data blocks each in
// blocks 0-199 and 200-399, the others unused.
// False for any other name.
bool LayoutValue(const std::string& name, std::string& value) {
  static const std::regex part(".* Partition ([0-9]+) (Start|End|Length|Size)");
  std::smatch m;
  if (!std::regex_match(name, m, part)) return false;
  const int n = std::stoi(m[1].str());
  const std::string field = m[2].str();
  if (n > 2) value = field == "Start" || field == "End" ? "4294967295" : "0";
  else if (field == "Start") value = std::to_string((n - 1) * 200);
  else if (field == "End") value = std::to_string(n * 200 - 1);
  else value = "100";
  return true;
}

std::vector<Scheme> ListRead(const char* path) {
  std::ifstream in(path);
  std::vector<Scheme> list;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string f;
    Scheme s;
    std::getline(fields, f, '\t');
    s.id = static_cast<uint32_t>(std::stoul(f, nullptr, 16));
    std::getline(fields, f, '\t');  // the count
    while (std::getline(fields, f, '\t')) {
      const size_t eq = f.find('=');
      std::string name = eq == std::string::npos ? f : f.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : f.substr(eq + 1);
      if (!value.empty()) LayoutValue(name, value);
      s.params.push_back({name, value});
    }
    list.push_back(s);
  }
  return list;
}

std::string ErrorText(sim::SimHost& host) {
  if (!host.LastError()) return "error";
  return std::to_string(host.LastError()->Code()) + " \"" + host.LastError()->Text() + "\"";
}

// One case: the scheme with `name` = `value` and the others as its job
// needs them. The outcome.
std::string CaseRun(const Scheme& sc, const std::string& name, uint32_t value) {
  sim::SimWorld world;
  sim::SimHost& host = world.Host();
  LM_Phapi::ModuleInit();
  BadBlockMgr::ModuleInit();
  theLM_Phapi.LMRegisterAPI(&host);
  for (int s = 0; s < 4; ++s) host.SocketStateSet(SKT_ACTIVE, static_cast<uint8_t>(sim::SimHost::HostSocketOf(s)));
  for (const auto& p : sc.params)
    if (!p.second.empty()) host.ParamSet(p.first, static_cast<uint32_t>(std::stoll(p.second)));
  host.ParamSet(name, value);
  host.ParamSet(kSelector, sc.id);
  host.WorkSpaceSet(kWorkSpaceBytes);  // the job's database lends the table schemes theirs
  host.Ranges().SelectRange(1, 0, kDevBlocks, true);
  host.Ranges().Commit();

  BadBlockMgr::BB_SCHEME_PARAMS params{};
  params.dev_blocks = kDevBlocks;
  params.img_blocks = 16;
  params.pages_per_blk = kPagesPerBlk;
  // The algorithm takes a maximum below the device's block count only.
  params.blk_bad_max = name == kBadMax && value < kDevBlocks ? value : 40;
  params.page_size = 2048;
  params.spare_sz = 64;
  params.flashapi_p = &host;
  params.dev_word_bits = 8;

  BadBlockMgr* s = nullptr;
  std::string outcome = "ok";
  std::vector<uint8_t> image(static_cast<size_t>(16) * kPagesPerBlk * kPageBytes, 0x5A);
  if (!host.Run([&] { s = BadBlockMgr::Construct(&params, nullptr); }) || !s) {
    outcome = "construct: " + ErrorText(host);
  } else if (!host.Run([&] { s->Initialize(); })) {
    outcome = "initialize: " + ErrorText(host);
  } else {
    int result = 0;
    std::vector<uint8_t> info(kDevBlocks, 0);
    for (size_t k = 0; k < kBad.size(); ++k)
      for (uint32_t b : kBad[k]) info[b] |= static_cast<uint8_t>(1u << k);
    const bool ran = host.Run([&] {
      s->NewDevicesNotify();
      for (uint32_t b = 0; b < kDevBlocks; ++b)
        if (info[b]) s->ReportBadBlock(info[b], b);
      s->ReportBackBadBlock(info.data());
      s->PostBadBlockInfo();
      result = s->BadBlocksReadNotify();
    });
    if (!ran) {
      outcome = "mapping: " + ErrorText(host);
    } else if (result != 0) {
      outcome = "mapping: result " + std::to_string(result);
    } else {
      uint32_t blocks = 0;
      host.Run([&] { blocks = s->NumBlocksProgGet(); });
      for (uint32_t logical = 0; logical < blocks && logical < 16; ++logical) {
        uint32_t phys[4] = {logical, logical, logical, logical};
        if (!host.Run([&] { s->BlockNumTranslate(logical, phys); })) {
          outcome = "translate " + std::to_string(logical) + ": " + ErrorText(host);
          break;
        }
        // A block the job programs must land on the device.
        for (int k = 0; k < 4 && outcome == "ok"; ++k)
          if (host.Ranges().Committed(1, logical) && phys[k] >= kDevBlocks)
            outcome = "OFF THE DEVICE: logical " + std::to_string(logical) + " on socket index " + std::to_string(k) +
                      " at " + std::to_string(phys[k]);
        for (uint32_t page : {0u, 1u, kPagesPerBlk - 1}) {
          ImagePageInfo w{};
          w.beg_data_p = image.data();
          w.end_data_p = image.data() + image.size() - 1;
          w.beg_offset = 0;
          w.beg_sector = 0;
          w.num_sectors = 16;
          BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
          uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
          host.Run([&] { s->PageDataGet(logical, page, mode, data, w); });
        }
      }
      if (outcome == "ok") outcome += ", " + std::to_string(blocks) + " blocks";
    }
  }
  if (s) s->DeleteObj();
  LM_Phapi::ModuleInit();
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  bool shared = false;
  long skip = 0;  // cases already run (by an earlier run that ended in one)
  for (; argc > 1 && argv[1][0] == '-' && argv[1][1] == '-'; --argc, ++argv) {
    const std::string opt = argv[1];
    if (opt == "--shared") shared = true;
    else if (opt.rfind("--skip=", 0) == 0) skip = std::stol(opt.substr(7));
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: scheme_sweep [--shared] LIST [ID...]\n");
    return 2;
  }
  std::set<uint32_t> wanted;
  for (int i = 2; i < argc; ++i) wanted.insert(static_cast<uint32_t>(std::stoul(argv[i], nullptr, 16)));
  const std::vector<Scheme> list = ListRead(argv[1]);
  std::set<std::string> plain;  // what the algorithm asks for whatever the scheme
  for (const Scheme& sc : list)
    if (sc.id == 0)
      for (const auto& p : sc.params) plain.insert(p.first);
  for (const Scheme& sc : list) {
    if (!wanted.empty() && !wanted.count(sc.id)) continue;
    std::vector<std::pair<std::string, std::string>> swept = sc.params;
    if (sc.id != 0) swept.push_back({kBadMax, ""});
    for (const auto& p : swept) {
      const bool common = sc.id != 0 && p.second.empty() && (plain.count(p.first) || p.first == kBadMax);
      if (shared ? !common || !kShared.count(p.first) : common) continue;
      for (const auto& v : kValues) {
        if (skip > 0) {
          --skip;
          continue;
        }
        std::printf("0x%X\t%s\t%s\t", sc.id, p.first.c_str(), v.first);
        std::fflush(stdout);
        const auto t0 = std::chrono::steady_clock::now();
        alarm(kCaseSeconds);  // a case still running then is a hang: the signal ends the sweep
        const std::string outcome = CaseRun(sc, p.first, v.second);
        alarm(0);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%s%s\n", outcome.c_str(), ms >= 1000 ? ("\tSLOW " + std::to_string(ms) + " ms").c_str() : "");
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
