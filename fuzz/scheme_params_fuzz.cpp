// A short job of any registered scheme (Initialize, PowerUp, a few image
// operations, PowerDown) with its job parameters set to the values a
// careless or hostile job gives: -1, 0, huge counts, starts and ends past
// the device, offsets past a page, texts for numbers. Whatever the values,
// the job ends with the system's own error or result: never a crash, a
// hang or memory that grows with a value.
//
// The input, byte by byte (missing bytes read as 0):
//   0-1  the scheme's ID, big-endian; an ID not registered picks the
//        registered scheme at (ID modulo their count)
//   2    image size: 1 + (b % 16) blocks
//   3    operations: one of kOperations
//   4    random factory bad blocks per socket: b % 32 (and the job's seed)
//   then, for each job parameter the scheme asks for (its own in the order
//   it first asks for them, then those the algorithm asks for with any
//   scheme; the selector excluded), a value class (ValueDraw) and
//   the bytes that class reads; class 0 (and so an input that ends early)
//   gives what the scheme's job needs, so a short input is a job that runs.
//
// The parameters a scheme asks for are found once per scheme, on first use
// (ParamsOf).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bbm/framework/BadBlockMgr.h"
#include "platform/clock.h"
#include "sim/job/JobFileParser.h"
#include "sim/job/JobRunner.h"
#include "sim/job/JobWorld.h"

namespace {

using nlohmann::json;

constexpr const char* kSelector = "Bad block handling type";
constexpr int kFindRounds = 64;
constexpr uint32_t kPlainId = 0;  // no bad-block handling: what the algorithm asks for itself

const char* const kOperations[] = {
    R"(["program", "verify"])",
    R"(["erase", "program", "verify", "read"])",
    R"(["blank check", "program", "verify"])",
    R"(["id check", "read"])",
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
    return w;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// A value of one of the classes that found faults before; class 0 keeps
// the parameter as the scheme's job needs it (`base`; null = not given).
json ValueDraw(Input& in, const json& base) {
  switch (in.Byte() % 16) {
    case 0: return base;
    case 1: return 0;
    case 2: return 1;
    case 3: return -1;  // 0xFFFFFFFF
    case 4: return 0x7FFFFFFF;
    case 5: return 0x80000000u;
    case 6: return 4095;        // the last block
    case 7: return 4096;        // past the device
    case 8: return 0x10000000;  // a count no table holds
    case 9: return 64;          // pages per block: past the last page
    case 10: return 2048;       // a page's main area: past its last byte
    case 11: return 2112;       // past the raw page
    case 12: return in.Byte();
    case 13: return in.Word();
    case 14: return "abc";
    default: return in.Byte() % 2 ? " 1" : "1.0";
  }
}

std::string JobText(uint32_t id, uint32_t blocks, const char* operations, uint32_t badBlocks, uint32_t seed,
                    const json& params, bool oneSocket = false) {
  json job;
  job["seed"] = seed;
  job["image"] = {{"pattern", {{"blocks", blocks}}}};
  job["ranges"] = {{"erase", {"0-127", "3968-4095"}}};
  for (const char* n : {"1", "2", "3", "4"}) job["sockets"][n] = {{"random_bad_blocks", badBlocks}};
  if (oneSocket)
    for (const char* n : {"2", "3", "4"}) job["sockets"][n] = {{"populated", false}};
  job["params"] = params;
  job["params"][kSelector] = id;
  job["operations"] = json::parse(operations);
  return job.dump();
}

// The host stops a job (as an operator would) once it has kept the devices
// busy this long: a scheme that is meant to program far more than the image
// (a whole file-system partition, say) stops early instead of taking
// minutes, while a scheme that loops without letting the devices work is
// not stopped.
constexpr uint64_t kDeviceBudgetNs = 5'000'000'000;

simjob::JobReport JobRun(const std::string& text) {
  const simjob::JobSpec spec = simjob::JobFileParser::ParseText(text, "scheme-fuzz.json");
  simjob::JobRunner::Options options;
  options.worldReady = [](simjob::JobWorld& world) { world.Host().AbortAtClockSet(vclock::NowNs() + kDeviceBudgetNs); };
  return simjob::JobRunner(spec, options).Run();
}

std::vector<uint32_t> RegisteredIds() {
  BadBlockMgr::ModuleInit();
  std::vector<uint32_t> ids;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    void* id = nullptr;
    if (BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_UNIQUE_ID, &id))
      ids.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)));
  }
  return ids;
}

// The parameters the scheme asks for. A run with none given asks for the
// optional ones and the first required one, whose name its error names
// ("Missing parameter: NAME", "Missed Special Feature 'NAME'"); each such
// one is given, the k-th as k (small, and rising, as starts and ends of
// partitions do), and the job run again (Initialize, PowerUp and an ID
// check, on one socket, for speed) until its errors name none.
struct Param {
  std::string sName;
  json base;  // what a required one was given, null for one the scheme does without
};

const std::vector<Param>& ParamsOf(uint32_t id) {
  static std::map<uint32_t, std::vector<Param>> found;
  auto it = found.find(id);
  if (it != found.end()) return it->second;
  std::vector<std::string> names;
  json required = json::object();
  std::string last;         // the required one given last, as lastK
  json lastK;
  bool zeroTried = false;   // and given 0 instead of k in this round
  for (int round = 0; round < kFindRounds; ++round) {
    const simjob::JobReport r = JobRun(JobText(id, 1, R"(["id check"])", 0, 1, required, true));
    const size_t known = names.size();
    for (const std::string& n : r.vParamsAsked)
      if (n != kSelector && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    bool more = false;
    for (const simjob::ErrorRecord& e : r.vErrors) {
      for (const std::string& n : r.vParamsAsked) {
        if (required.contains(n) || n == kSelector || e.sText.find(n) == std::string::npos) continue;
        required[n] = required.size() + 1;
        last = n;
        lastK = required[n];
        more = true;
      }
    }
    if (more) {
      zeroTried = false;
      continue;
    }
    // A k the scheme refuses (an offset that is no whole block, say) may
    // hide the names it would ask for next: try the last one as 0, and keep
    // k unless 0 gets further.
    if (zeroTried) {
      if (names.size() > known) {
        zeroTried = false;
        continue;
      }
      required[last] = lastK;
      break;
    }
    if (last.empty() || required[last] == 0 || r.vErrors.empty()) break;
    required[last] = 0;
    zeroTried = true;
  }
  std::vector<Param> params;
  for (const std::string& n : names) params.push_back({n, required.contains(n) ? required[n] : json()});
  // The scheme's own (those it requires, and those the scheme without
  // bad-block handling does not ask for) first, then those the algorithm
  // asks for whatever the scheme, so that the first bytes reach the scheme.
  if (id != kPlainId) {
    const std::vector<Param>& plain = ParamsOf(kPlainId);
    std::stable_partition(params.begin(), params.end(), [&](const Param& p) {
      return !p.base.is_null() ||
             std::none_of(plain.begin(), plain.end(), [&](const Param& q) { return q.sName == p.sName; });
    });
  }
  return found.emplace(id, params).first->second;
}

}  // namespace

// NAND_FUZZ_LIST=1: one line per registered scheme, its ID, the number of
// its parameters and their names in input order, a required one as
// NAME=VALUE with what the scheme's job needs (tab-separated), then exit;
// scheme_sweep reads these lines.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::getenv("NAND_FUZZ_LIST")) return 0;
  for (uint32_t id : RegisteredIds()) {
    const std::vector<Param>& params = ParamsOf(id);
    std::printf("0x%X\t%zu", id, params.size());
    for (const Param& p : params)
      std::printf("\t%s%s%s", p.sName.c_str(), p.base.is_null() ? "" : "=", p.base.is_null() ? "" : p.base.dump().c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint32_t> ids = RegisteredIds();
  if (ids.empty()) return 0;
  Input in(data, size);
  uint32_t id = uint32_t{in.Byte()} << 8;
  id |= in.Byte();
  bool registered = false;
  for (uint32_t i : ids) registered |= i == id;
  if (!registered) id = ids[id % ids.size()];
  // NAND_FUZZ_SHOW=1: the scheme, the job before it runs (a hang shows it
  // too) and what it did.
  static const bool show = std::getenv("NAND_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(stderr, "scheme 0x%X\n", id);
  const uint32_t blocks = 1 + in.Byte() % 16;
  const char* operations = kOperations[in.Byte() % (sizeof kOperations / sizeof kOperations[0])];
  const uint8_t bad = in.Byte();
  json params = json::object();
  for (const Param& p : ParamsOf(id)) {
    json v = ValueDraw(in, p.base);
    if (!v.is_null()) params[p.sName] = v;
  }
  const std::string job = JobText(id, blocks, operations, bad % 32, bad, params);
  if (show) {
    std::string names;
    for (const Param& p : ParamsOf(id))
      names += (names.empty() ? "" : ", ") + p.sName + (p.base.is_null() ? "" : " (required)");
    std::fprintf(stderr, "parameters: %s\n%s\n", names.c_str(), job.c_str());
  }
  const simjob::JobReport report = JobRun(job);
  if (show) std::fprintf(stderr, "%s", report.SummaryGet().c_str());
  return 0;
}
