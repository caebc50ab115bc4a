/*
 * Turns the JSON text of a job into a JobSpec, or throws a JobFileError at the first problem met.
 * Parse loads the file and passes its text to ParseText, where a Reader parses it while JsonPath
 * follows the nesting, and then takes the top-level keys one by one into the same spec. That
 * sequence matters: the image is read before the ranges, because the default program range is
 * built from the image's blocks and OTP pages. The random bad blocks are drawn last, when the seed
 * and the listed bad blocks are known.
 */
#include "sim/job/JobFileParser.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "sim/job/JobFileError.h"
#include "sim/job/UnitList.h"
#include "sim/nand/NandGeometry.h"
#include "sim/nand/NandRandom.h"

namespace simjob {

namespace {

using nlohmann::json;
using simnand::NandGeometry;

constexpr uint32_t kLastBlock = NandGeometry::kBlocks - 1;
constexpr uint32_t kOtpFirstSector = NandGeometry::kBlocks;  // the host numbers OTP sectors from 4096
// With 4096 blocks and 30 OTP pages the last sector is 4096 + 30 - 1 = 4125.
constexpr uint32_t kOtpLastSector = kOtpFirstSector + NandGeometry::kOtpPages - 1;
constexpr uint64_t kMaxImagePages = uint64_t{NandGeometry::kBlocks} * NandGeometry::kPagesPerBlock;
constexpr uint32_t kMaxBusySpread = 20;
// The largest work space a job may ask of the host: room for the biggest
// scheme layouts, bounded so that a typing error cannot take the machine.
constexpr uint32_t kMaxWorkSpaceBytes = 64u << 20;

// The phrases are worded to finish a message of the form "must be ..., not ...". Signed and
// unsigned whole numbers both end in the default case.
const char* TypeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "true or false";
    case json::value_t::string: return "a text";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::number_float:
      // Past 2^64 the library reads digits without a point as a double too.
      return std::fabs(v.get<double>()) < 0x1p64 ? "a fraction" : "a number too large";
    default: return "a number";
  }
}

std::string Quote(const std::string& s) { return JobFileParser::Quote(s); }

// A key in a field name: bare when it is plain ASCII that cannot be read
// as part of the path, otherwise quoted.
std::string KeyShow(const std::string& key) {
  // A byte past ASCII fails this test whether char is signed (negative, so not above ' ') or
  // unsigned (above 0x7F). An empty key is quoted as well, otherwise it would vanish from the
  // path.
  const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return c > ' ' && c < 0x7F && c != '"' && c != '.' && c != '[' && c != ']' && c != '\\';
  });
  return plain ? key : Quote(key);
}

// Follows the parse to name the field it is in, and refuses a key given
// twice in one object (JSON leaves that open; the library keeps the last).
class JsonPath {
 public:
  // Called by the library during the parse, once for each start, key, value and end. It returns
  // true throughout, which tells the library to keep every element; a repeated key leaves by
  // exception, through json::parse, to the handler in Read.
  bool Event(int depth, json::parse_event_t event, const json& parsed) {
    (void)depth;
    switch (event) {
      case json::parse_event_t::object_start: m_vFrames.push_back({true, {}, "", 0}); break;
      case json::parse_event_t::array_start: m_vFrames.push_back({false, {}, "", 0}); break;
      case json::parse_event_t::key: {
        Frame& f = m_vFrames.back();
        f.sKey = parsed.get<std::string>();
        // sKey is set before this test, so Get() names the repeated key itself: {"seed": 1,
        // "seed": 2} is reported as "seed".
        if (!f.keys.insert(f.sKey).second) throw Duplicate{Get()};
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        // The finished container is popped first, so that ElementEnd counts it in the list around
        // it and not in itself.
        m_vFrames.pop_back();
        ElementEnd();
        break;
      case json::parse_event_t::value: ElementEnd(); break;
    }
    return true;
  }

  // The field being read, as the reader names fields.
  std::string Get() const {
    std::string path;
    // Goes from the outermost frame inwards. Objects at the keys "sockets", "2" and "bad_blocks"
    // and then a list with one element done give "sockets.2.bad_blocks[1]", which is the element
    // now being read. An object that has had no key yet adds nothing.
    for (const Frame& f : m_vFrames) {
      if (!f.bObject) {
        path += "[" + std::to_string(f.dwCount) + "]";
      } else if (!f.sKey.empty() || !f.keys.empty()) {
        path += (path.empty() ? "" : ".") + KeyShow(f.sKey);
      }
    }
    return path;
  }

  // Not derived from a standard exception, so the json::exception handler in Read cannot take it
  // for a syntax error.
  struct Duplicate {
    std::string sField;
  };

 private:
  // One object or list that is still open. `keys` and `sKey` serve objects, `dwCount` serves
  // lists.
  struct Frame {
    bool bObject;
    std::set<std::string> keys;
    std::string sKey;
    size_t dwCount;  // elements of a list read so far
  };

  void ElementEnd() {
    // The stack is empty once the root itself has ended. In an object the key already names the
    // place, so nothing is counted there.
    if (!m_vFrames.empty() && !m_vFrames.back().bObject) ++m_vFrames.back().dwCount;
  }

  // Innermost frame last.
  std::vector<Frame> m_vFrames;
};

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + Quote(n);
  return out;
}

// Reads the checked job into `spec`, throwing the first problem found.
class Reader {
 public:
  explicit Reader(const std::string& path) : m_sPath(path) {}

  JobSpec Read(const std::string& text) {
    // The library would stop at a NUL and ignore the rest.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) Fail("", "holds a NUL byte at byte " + std::to_string(nul) + ": not a JSON text");
    json root;
    // Lives outside the try so that the out_of_range handler can still ask which field the parse
    // had reached. That handler must also stand before the one for json::exception, its base
    // class, or it would never run.
    JsonPath path;
    try {
      root = json::parse(text, [&](int depth, json::parse_event_t event, json& parsed) {
        return path.Event(depth, event, parsed);
      });
    } catch (const JsonPath::Duplicate& d) {
      Fail(d.sField, "given twice in one object");
    } catch (const json::out_of_range& e) {
      // A number past what a double holds (1e400).
      const std::string what = e.what();  // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
      const size_t tag = what.find("] ");
      // Cuts the library's tag up to and including "] " and keeps the plain words after it.
      Fail(path.Get(), "a number out of range: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    } catch (const json::exception& e) {
      Fail("", std::string("not JSON: ") + e.what());
    }
    if (!root.is_object()) Fail("", std::string("must be a JSON object, not ") + TypeName(root));
    // Done before any value is read, so a misspelt key is reported and does not quietly leave its
    // default in force.
    Keys(root, "",
         {"seed", "busy_spread", "fpga", "sockets", "image", "ranges", "work_space", "params", "answer", "operations"});

    JobSpec spec;
    spec.sJobFile = m_sPath;
    if (root.contains("seed")) spec.qwSeed = Number(root["seed"], "seed", UINT64_MAX);
    if (root.contains("busy_spread"))
      spec.dwBusySpreadPercent = static_cast<uint32_t>(Number(root["busy_spread"], "busy_spread", kMaxBusySpread));
    if (root.contains("fpga")) FpgaRead(root["fpga"], spec);
    if (root.contains("sockets")) SocketsRead(root["sockets"], spec);
    // A job on no device would pass without having done anything.
    if (std::none_of(spec.aSockets.begin(), spec.aSockets.end(), [](const SocketSpec& s) { return s.bPopulated; }))
      Fail("sockets", "no socket is populated: a job needs a device in at least one of sockets 1 to 4");
    if (!root.contains("image")) Fail("image", "missing: a job needs an image (\"file\" or \"pattern\")");
    ImageRead(root["image"], spec);
    // A missing "ranges" is read as an empty object, because RangesRead is also what fills in the
    // default selections.
    RangesRead(root.contains("ranges") ? root["ranges"] : json::object(), spec);
    if (root.contains("work_space"))
      spec.dwWorkSpaceBytes = static_cast<uint32_t>(Number(root["work_space"], "work_space", kMaxWorkSpaceBytes));
    if (root.contains("params")) ParamsRead(root["params"], spec);
    if (root.contains("answer")) {
      const std::string a = Text(root["answer"], "answer");
      if (a != "go on" && a != "stop") Fail("answer", "must be \"go on\" or \"stop\", not " + Quote(a));
      spec.bAnswerGoOn = a == "go on";
    }
    if (!root.contains("operations")) Fail("operations", "missing: a job needs its list of operations");
    OperationsRead(root["operations"], spec);
    RandomBadBlocksDraw(spec);
    return spec;
  }

 private:
  // Being noreturn, it lets callers such as Number end without a return value and lets code after
  // a failed check rely on the check having passed.
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw JobFileError(m_sPath, field, problem);
  }

  // An empty `field` stands for the top level; otherwise the unknown key is shown below it, as in
  // "fpga.speed".
  void Keys(const json& obj, const std::string& field, const std::vector<std::string>& allowed) const {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        Fail(field.empty() ? KeyShow(it.key()) : field + "." + KeyShow(it.key()),
             "unknown key; known here: " + Join(allowed));
    }
  }

  void Object(const json& v, const std::string& field) const {
    if (!v.is_object()) Fail(field, std::string("must be an object, not ") + TypeName(v));
  }

  std::string Text(const json& v, const std::string& field) const {
    if (!v.is_string()) Fail(field, std::string("must be a text, not ") + TypeName(v));
    return v.get<std::string>();
  }

  bool Flag(const json& v, const std::string& field) const {
    if (!v.is_boolean()) Fail(field, std::string("must be true or false, not ") + TypeName(v));
    return v.get<bool>();
  }

  // A whole number from min to max; with `hexText` also a decimal or "0x" text.
  uint64_t Number(const json& v, const std::string& field, uint64_t max, bool hexText = false,
                  uint64_t min = 0) const {
    const std::string want = "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (hexText && v.is_string()) {
      uint64_t n = 0;
      // NumberParse is given only the upper limit, so the lower one is tested here.
      if (!UnitList::NumberParse(v.get<std::string>(), max, n) || n < min)
        Fail(field, want + ", not " + Quote(v.get<std::string>()));
      return n;
    }
    // is_number_integer holds for unsigned values too. The unsigned test comes first so that a
    // number above INT64_MAX, such as a seed of 2^64 - 1, is not taken for a negative one by
    // get<int64_t>.
    if (v.is_number_integer() && (v.is_number_unsigned() || v.get<int64_t>() >= 0)) {  // -0 is 0
      const uint64_t n = v.get<uint64_t>();
      if (n > max || n < min) Fail(field, want + ", not " + std::to_string(n));
      return n;
    }
    if (v.is_number_integer()) Fail(field, want + ", not " + std::to_string(v.get<int64_t>()));
    // Reached by everything that is not a whole number, including 3.0, which the library holds as
    // a double.
    Fail(field, want + std::string(", not ") + TypeName(v));
  }

  // A list of units and "A-B" ranges within [min, max], sorted, no repeats.
  std::vector<uint32_t> Units(const json& v, const std::string& field, uint32_t min, uint32_t max) const {
    if (!v.is_array()) Fail(field, std::string("must be a list of numbers and \"A-B\" ranges, not ") + TypeName(v));
    // The set does both the sorting and the dropping of repeats: [5, "3-5"] comes back as 3, 4, 5.
    std::set<uint32_t> units;
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string at = field + "[" + std::to_string(i) + "]";
      const json& item = v[i];
      uint32_t first = 0;
      uint32_t last = 0;
      if (item.is_string()) {
        std::string error;
        if (!UnitList::RangeParse(item.get<std::string>(), min, max, first, last, error)) Fail(at, error);
      } else if (item.is_number_integer() && (item.is_number_unsigned() || item.get<int64_t>() >= 0) &&
                 item.get<uint64_t>() >= min && item.get<uint64_t>() <= max) {
        first = last = static_cast<uint32_t>(item.get<uint64_t>());
      } else if (item.is_number_integer()) {
        Fail(at, std::to_string(item.get<int64_t>()) + " is outside " + std::to_string(min) + " to " +
                     std::to_string(max));
      } else {
        Fail(at, std::string("must be a number or an \"A-B\" range, not ") + TypeName(item));
      }
      // Inserts both ends of the range and stops on equality, so it needs first <= last. A single
      // number has first == last and goes round once.
      for (uint32_t u = first;; ++u) {
        units.insert(u);
        if (u == last) break;
      }
    }
    return {units.begin(), units.end()};
  }

  // A key that is absent leaves the value the spec was created with.
  void FpgaRead(const json& v, JobSpec& spec) const {
    Object(v, "fpga");
    Keys(v, "fpga", {"version", "revision"});
    if (v.contains("version"))
      spec.usFpgaVersion = static_cast<uint16_t>(Number(v["version"], "fpga.version", 0xFFFF, true));
    if (v.contains("revision"))
      spec.ucFpgaRevision = static_cast<uint8_t>(Number(v["revision"], "fpga.revision", 0xFF, true));
  }

  void SocketsRead(const json& v, JobSpec& spec) const {
    Object(v, "sockets");
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string field = "sockets." + KeyShow(it.key());
      // Exactly one character from '1' to '4' passes, which keeps the index below within the
      // array: "2" fills aSockets[1]. A socket cannot be read twice, since the parse has already
      // refused repeated keys.
      if (it.key().size() != 1 || it.key()[0] < '1' || it.key()[0] > '4')
        Fail(field, "socket keys are \"1\" to \"4\" (the host's numbering)");
      SocketRead(it.value(), field, spec.aSockets[it.key()[0] - '1']);
    }
  }

  void SocketRead(const json& v, const std::string& field, SocketSpec& s) const {
    Object(v, field);
    Keys(v, field, {"populated", "bad_blocks", "random_bad_blocks", "faults"});
    if (v.contains("populated")) s.bPopulated = Flag(v["populated"], field + ".populated");
    if (v.contains("bad_blocks")) s.vBadBlocks = Units(v["bad_blocks"], field + ".bad_blocks", 0, kLastBlock);
    if (v.contains("random_bad_blocks")) {
      // Drawn from 1 to 4095, apart from the listed ones.
      const auto listed = static_cast<uint32_t>(
          std::count_if(s.vBadBlocks.begin(), s.vBadBlocks.end(), [](uint32_t b) { return b != 0; }));
      // The limit is what makes the later draw able to finish. With bad_blocks [0, 7] one listed
      // block lies in 1 to 4095, so at most 4094 may be drawn. Block 0 is left out of the count
      // because it is never drawn, and "bad_blocks" has to be read before this point.
      s.dwRandomBadBlocks =
          static_cast<uint32_t>(Number(v["random_bad_blocks"], field + ".random_bad_blocks", kLastBlock - listed));
    }
    if (v.contains("faults")) {
      const json& faults = v["faults"];
      if (!faults.is_array()) Fail(field + ".faults", std::string("must be a list, not ") + TypeName(faults));
      for (size_t i = 0; i < faults.size(); ++i)
        s.vFaults.push_back(FaultRead(faults[i], field + ".faults[" + std::to_string(i) + "]"));
    }
  }

  FaultSpec FaultRead(const json& v, const std::string& field) const {
    Object(v, field);
    if (!v.contains("kind")) Fail(field + ".kind", "missing: every fault names its kind");
    FaultSpec f;
    f.sKind = Text(v["kind"], field + ".kind");
    simnand::NandFaults::Kind kind;
    if (!simnand::NandFaults::KindFromName(f.sKind, kind)) {
      std::vector<std::string> names;
      // Runs over the enum's values from 0 to kOtpLocked; a kind added behind kOtpLocked would be
      // missing from the message.
      for (int k = 0; k <= static_cast<int>(simnand::NandFaults::Kind::kOtpLocked); ++k)
        names.emplace_back(simnand::NandFaults::KindName(static_cast<simnand::NandFaults::Kind>(k)));
      Fail(field + ".kind", "unknown fault kind " + Quote(f.sKind) + "; known: " + Join(names));
    }
    // Every other key is turned into text for FaultFromFields: 5 becomes "5" and true becomes
    // "true". Fractions, null, lists and objects are refused here.
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it.key() == "kind") continue;
      const json& x = it.value();
      if (x.is_string())
        f.fields[it.key()] = x.get<std::string>();
      else if (x.is_boolean())
        f.fields[it.key()] = x.get<bool>() ? "true" : "false";
      else if (x.is_number_integer())
        f.fields[it.key()] = x.dump();
      else
        Fail(field + "." + KeyShow(it.key()),
             std::string("must be a number, a text or true/false, not ") + TypeName(x));
    }
    simnand::NandFaults::Fault fault;
    std::string error;
    // Called for its check alone. The built fault is dropped, and the spec keeps the kind's name
    // and the fields as text.
    if (!simnand::NandFaults::FaultFromFields(f.sKind, f.fields, fault, error)) Fail(field, error);
    return f;
  }

  // Paths are relative to the job file's folder: "img.bin" named in "jobs/a.json" becomes
  // "jobs/img.bin". When the job's path has no slash the name stays as it is, relative to the
  // working directory.
  std::string Resolve(const std::string& file) const {
    if (!file.empty() && file[0] == '/') return file;
    const size_t slash = m_sPath.rfind('/');
    return slash == std::string::npos ? file : m_sPath.substr(0, slash + 1) + file;
  }

  // Size of a file of whole raw pages, from 1 page to maxPages.
  uint64_t PagesFileCheck(const std::string& path, const std::string& field, uint64_t maxPages) const {
    struct stat st {};
    // The type is checked before anything is opened, because opening a FIFO could block.
    if (::stat(path.c_str(), &st) != 0) Fail(field, "cannot open " + Quote(path));
    if (!S_ISREG(st.st_mode)) Fail(field, Quote(path) + " is not a file");
    // stat succeeds on a file that may not be read, so a trial open is needed to find that out
    // now.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) Fail(field, "cannot open " + Quote(path));
    const auto size = static_cast<uint64_t>(st.st_size);
    const uint64_t page = NandGeometry::kPageBytes;
    // A page is 2048 + 64 = 2112 bytes, so 4224 bytes are two pages and 4000 bytes are refused.
    // Zero needs its own test because it divides evenly.
    if (size == 0 || size % page != 0)
      Fail(field, Quote(path) + " holds " + std::to_string(size) + " bytes, not whole raw pages of " +
                      std::to_string(page) + " bytes (2048 + 64)");
    if (size / page > maxPages)
      Fail(field, Quote(path) + " holds " + std::to_string(size / page) + " pages; at most " +
                      std::to_string(maxPages) + " fit");
    return size / page;
  }

  void ImageRead(const json& v, JobSpec& spec) const {
    Object(v, "image");
    Keys(v, "image", {"file", "pattern", "otp", "parts"});
    // The two tests are equal when both keys are there and when neither is; both cases are
    // refused.
    if (v.contains("file") == v.contains("pattern")) Fail("image", "needs one of \"file\" and \"pattern\"");
    if (v.contains("file")) {
      spec.sImageFile = Resolve(Text(v["file"], "image.file"));
      spec.qwImageBytes = PagesFileCheck(spec.sImageFile, "image.file", kMaxImagePages) * NandGeometry::kPageBytes;
    } else {
      const json& p = v["pattern"];
      Object(p, "image.pattern");
      Keys(p, "image.pattern", {"blocks"});
      if (!p.contains("blocks")) Fail("image.pattern.blocks", "missing: the pattern's size in blocks");
      spec.dwPatternBlocks =
          static_cast<uint32_t>(Number(p["blocks"], "image.pattern.blocks", NandGeometry::kBlocks, false, 1));
      spec.qwImageBytes = uint64_t{spec.dwPatternBlocks} * NandGeometry::kPagesPerBlock * NandGeometry::kPageBytes;
    }
    if (v.contains("otp")) {
      spec.sOtpFile = Resolve(Text(v["otp"], "image.otp"));
      spec.dwOtpPages = static_cast<uint32_t>(PagesFileCheck(spec.sOtpFile, "image.otp", NandGeometry::kOtpPages));
    }
    if (v.contains("parts")) PartsRead(v["parts"], spec);
  }

  // Each part: whole raw pages from a block on, inside the device, apart
  // from the image and from the other parts.
  void PartsRead(const json& v, JobSpec& spec) const {
    if (!v.is_array()) Fail("image.parts", std::string("must be a list of {\"block\", \"file\"}, not ") + TypeName(v));
    // Taken block ranges [first, end) by first block: the image's from 0.
    std::map<uint32_t, uint32_t> taken = {{0, spec.ImageBlocksGet()}};
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string field = "image.parts[" + std::to_string(i) + "]";
      const json& p = v[i];
      Object(p, field);
      Keys(p, field, {"block", "file"});
      if (!p.contains("block")) Fail(field + ".block", "missing: the block the part starts at");
      if (!p.contains("file")) Fail(field + ".file", "missing: a file of raw pages");
      ImagePartSpec part;
      part.dwBlock = static_cast<uint32_t>(Number(p["block"], field + ".block", kLastBlock, true));
      part.sFile = Resolve(Text(p["file"], field + ".file"));
      // Pages from the part's first block to the end of the device; a part at block 4095 has room
      // for one block.
      const uint64_t room = uint64_t{NandGeometry::kBlocks - part.dwBlock} * NandGeometry::kPagesPerBlock;
      part.qwBytes = PagesFileCheck(part.sFile, field + ".file", room) * NandGeometry::kPageBytes;
      const uint64_t blockBytes = uint64_t{NandGeometry::kPageBytes} * NandGeometry::kPagesPerBlock;
      // Rounds up, so a block filled only in part is taken whole: one block and one page from
      // block 10 on give the end 12, that is blocks 10 and 11.
      const auto end = static_cast<uint32_t>(part.dwBlock + (part.qwBytes + blockBytes - 1) / blockBytes);
      // Both ranges are half open, so neighbours may touch: [5, 10) and [10, 12) pass, while [5,
      // 11) and [10, 12) overlap in block 10.
      for (const auto& t : taken)
        if (part.dwBlock < t.second && t.first < end)
          Fail(field, "blocks " + std::to_string(part.dwBlock) + "-" + std::to_string(end - 1) +
                          " overlap blocks " + std::to_string(t.first) + "-" + std::to_string(t.second - 1) +
                          (t.first == 0 ? " of the image" : " of another part"));
      // Two parts with the same first block have already failed the overlap test, as a file holds
      // at least one page, so no earlier part's entry is overwritten.
      taken[part.dwBlock] = end;
      spec.vImageParts.push_back(part);
    }
    // The job may list its parts in any order; the spec holds them by rising block.
    std::sort(spec.vImageParts.begin(), spec.vImageParts.end(),
              [](const ImagePartSpec& a, const ImagePartSpec& b) { return a.dwBlock < b.dwBlock; });
  }

  void RangesRead(const json& v, JobSpec& spec) const {
    Object(v, "ranges");
    Keys(v, "ranges", {"erase", "program", "protect", "window_blocks"});
    if (v.contains("erase")) {
      spec.vEraseUnits = Units(v["erase"], "ranges.erase", 0, kLastBlock);
    } else {
      // Leaving the key out selects every block, whereas an empty list selects none.
      for (uint32_t b = 0; b <= kLastBlock; ++b) spec.vEraseUnits.push_back(b);
    }
    if (v.contains("program")) {
      spec.vProgramUnits = Units(v["program"], "ranges.program", 0, kOtpLastSector);
    } else {
      // The default follows the image: its data blocks, then one sector for each page of the OTP
      // file, so three pages add 4096, 4097 and 4098. ImageRead must have run, or there would be
      // nothing to follow.
      spec.vProgramUnits = spec.DataBlocksGet();
      for (uint32_t k = 0; k < spec.dwOtpPages; ++k) spec.vProgramUnits.push_back(kOtpFirstSector + k);
    }
    // Nothing is added to the protect selection when the key is absent; unlike erase and program
    // it has to be asked for.
    if (v.contains("protect")) {
      const json& p = v["protect"];
      if (p.is_string()) {
        if (p.get<std::string>() != "otp")
          Fail("ranges.protect", "must be \"otp\" or a list of OTP sectors, not " + Quote(p.get<std::string>()));
        for (uint32_t k = kOtpFirstSector; k <= kOtpLastSector; ++k) spec.vProtectUnits.push_back(k);
      } else {
        spec.vProtectUnits = Units(p, "ranges.protect", kOtpFirstSector, kOtpLastSector);
      }
    }
    if (v.contains("window_blocks")) {
      spec.dwWindowBlocks = static_cast<uint32_t>(
          Number(v["window_blocks"], "ranges.window_blocks", NandGeometry::kBlocks, false, 1));
    }
  }

  void ParamsRead(const json& v, JobSpec& spec) const {
    Object(v, "params");
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string field = "params." + Quote(it.key());
      const json& x = it.value();
      ParamSpec p;
      p.sName = it.key();
      if (x.is_string()) {
        p.bHasText = true;
        p.sText = x.get<std::string>();
        uint64_t n = 0;
        // A text that reads as a number is kept in both forms: "0x10" has its text and the number
        // 16. One that does not is still accepted, as text only.
        if (UnitList::NumberParse(p.sText, UINT32_MAX, n)) {
          p.bHasNumber = true;
          p.dwNumber = static_cast<uint32_t>(n);
        }
      } else if (x.is_number_unsigned() && x.get<uint64_t>() <= UINT32_MAX) {
        p.bHasNumber = true;
        p.dwNumber = static_cast<uint32_t>(x.get<uint64_t>());
      } else if (x.is_number_integer() && !x.is_number_unsigned() && x.get<int64_t>() >= INT32_MIN) {
        // The board's words are 32 bits: -1 is 0xFFFFFFFF.
        p.bHasNumber = true;
        // Goes through int32_t so that the sign is carried into the 32-bit word; the smallest
        // value let in, -2147483648, becomes 0x80000000.
        p.dwNumber = static_cast<uint32_t>(static_cast<int32_t>(x.get<int64_t>()));
      } else if (x.is_number_integer()) {
        // Left over are whole numbers above 4294967295, which the unsigned branch turned down, and
        // those below -2147483648.
        Fail(field, x.dump() + " does not fit in a 32-bit word");
      } else {
        Fail(field, std::string("must be a whole number or a text, not ") + TypeName(x));
      }
      spec.vParams.push_back(p);
    }
  }

  void OperationsRead(const json& v, JobSpec& spec) const {
    if (!v.is_array()) Fail("operations", std::string("must be a list of operation names, not ") + TypeName(v));
    static const std::map<std::string, JobOperation> kNames = {
        {"id check", JobOperation::kIdCheck}, {"blank check", JobOperation::kBlankCheck},
        {"erase", JobOperation::kErase},      {"program", JobOperation::kProgram},
        {"verify", JobOperation::kVerify},    {"read", JobOperation::kRead},
        {"protect", JobOperation::kProtect},
    };
    // Used for messages only and written out apart from kNames, so a new operation has to be
    // entered in both.
    static const char kKnown[] =
        "\"id check\", \"blank check\", \"erase\", \"program\", \"verify\", \"read\", \"protect\"";
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string field = "operations[" + std::to_string(i) + "]";
      const std::string name = Text(v[i], field);
      auto it = kNames.find(name);
      if (it == kNames.end()) Fail(field, "unknown operation " + Quote(name) + "; known: " + kKnown);
      // Order and repeats are kept as written: "erase", "program", "erase" gives three entries.
      spec.vOperations.push_back(it->second);
    }
    if (spec.vOperations.empty()) Fail("operations", std::string("empty: a job needs at least one of ") + kKnown);
  }

  // The random bad blocks join the listed ones: distinct, from 1 to 4095,
  // drawn from the job's seed and the socket's number.
  static void RandomBadBlocksDraw(JobSpec& spec) {
    for (uint32_t n = 1; n <= spec.aSockets.size(); ++n) {
      SocketSpec& s = spec.aSockets[n - 1];
      if (s.dwRandomBadBlocks == 0) continue;
      // The socket number is added so that each socket starts from a different value under the
      // same seed. The product is unsigned and wraps modulo 2^64, which is harmless to the draw.
      simnand::NandRandom rng(spec.qwSeed * 0x100000001B3ull + n);
      // Starting from the listed blocks means a draw that hits one of them counts as a repeat.
      std::set<uint32_t> bad(s.vBadBlocks.begin(), s.vBadBlocks.end());
      for (uint32_t drawn = 0; drawn < s.dwRandomBadBlocks;) {
        const auto b = static_cast<uint32_t>(1 + rng.Below(kLastBlock));
        // Only a block not yet in the set counts, so repeats are drawn again. The limit set in
        // SocketRead leaves enough free blocks for the loop to end.
        if (bad.insert(b).second) ++drawn;
      }
      // The set hands the blocks back in rising order, listed and drawn ones mixed.
      s.vBadBlocks.assign(bad.begin(), bad.end());
    }
  }

  std::string m_sPath;
};

}  // namespace

JobSpec JobFileParser::Parse(const std::string& path) {
  // A folder, a FIFO or a device would read as nothing, block or never end.
  struct stat st {};
  // A failed stat is passed over here, and a path that does not exist is then reported by the open
  // below.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw JobFileError(path, "", "is not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw JobFileError(path, "", "cannot open the job file");
  std::stringstream text;
  text << in.rdbuf();
  // An empty file gets past this test; its empty text is then refused by ParseText as not JSON.
  if (in.bad()) throw JobFileError(path, "", "cannot read the job file");
  return ParseText(text.str(), path);
}

JobSpec JobFileParser::ParseText(const std::string& text, const std::string& path) { return Reader(path).Read(text); }

std::string JobFileParser::Quote(const std::string& text) {
  // -1 keeps the output on one line and `true` escapes everything past ASCII. With `replace`,
  // invalid UTF-8 becomes U+FFFD, where the default handler would throw while a message is being
  // built.
  return json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

}  // namespace simjob
