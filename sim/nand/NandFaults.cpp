/*
 * Keeps the list of faults to inject into a simulated NAND device and decides, operation by
 * operation, which of them strike. A fault comes in as a struct through Add or as named text
 * fields through AddFromFields, and both ways pass FaultCheck before an entry with zeroed counters
 * is stored. The queries walk the entries in the order they were added, pick those that match in
 * kind and place, and let Strikes advance their counters. Asking therefore changes state:
 * ProgramFails, EraseFails, StuckBusy, IdApply and PageReadApply must be called once per simulated
 * operation, or "after" and "count" run ahead.
 */
#include "sim/nand/NandFaults.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include "sim/nand/NandGeometry.h"
#include "sim/nand/NandPageStore.h"

namespace simnand {

namespace {

struct KindName {
  NandFaults::Kind eKind;
  const char* pName;
};
// Searched in both directions, by KindName and KindFromName. A kind without a row here prints as
// "?" and cannot be given by name.
constexpr KindName kKindNames[] = {
    {NandFaults::Kind::kProgramFail, "program_fail"}, {NandFaults::Kind::kEraseFail, "erase_fail"},
    {NandFaults::Kind::kStuckBusy, "stuck_busy"},     {NandFaults::Kind::kWrongId, "wrong_id"},
    {NandFaults::Kind::kBitFlip, "bit_flip"},         {NandFaults::Kind::kStuckBit, "stuck_bit"},
    {NandFaults::Kind::kOtpLocked, "otp_locked"},
};

struct OperationName {
  NandFaults::Operation eOperation;
  const char* pName;
};
// FaultFromFields offers these names as choices in table order and uses the chosen index to look
// up the value here. The first row is what an absent "operation" means.
constexpr OperationName kOperationNames[] = {
    {NandFaults::Operation::kAny, "any"},       {NandFaults::Operation::kRead, "read"},
    {NandFaults::Operation::kProgram, "program"}, {NandFaults::Operation::kErase, "erase"},
    {NandFaults::Operation::kReset, "reset"},   {NandFaults::Operation::kOtp, "otp"},
};

// Reads the fields of one fault, remembering which were used so that an
// unknown one is an error rather than silently ignored.
class FieldReader {
 public:
  // The fields and the error text are held by reference, so both must outlive the reader.
  FieldReader(const std::string& kind, const NandFaults::Fields& fields, std::string& error)
      : m_sKind(kind), m_fields(fields), m_sError(error) {}

  bool Failed() const { return m_bFailed; }
  bool Has(const char* name) const { return m_fields.count(name) != 0; }

  // An unsigned number up to `max`; absent leaves `out` and fails when required.
  template <typename T>
  void Number(const char* name, T& out, uint64_t max, bool required) {
    const std::string* text = Take(name, required);
    if (!text) return;
    const char* s = text->c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 also takes hex and octal: "0x10" is 16 and "010" is 8. strtoull by itself would
    // accept a sign and turn "-1" into a huge value, hence the look at the first character; errno
    // is cleared beforehand because success leaves it untouched.
    unsigned long long v = std::strtoull(s, &end, 0);
    if (text->empty() || *s == '-' || *s == '+' || *s == ' ' || *end != '\0' || errno == ERANGE || v > max) {
      Fail(std::string("field \"") + name + "\" must be a number from 0 to " + std::to_string(max) + ", not \"" +
           *text + "\"");
      return;
    }
    // The cast cuts silently, so the caller's max has to fit T.
    out = static_cast<T>(v);
  }

  // One of `choices`, as index into it; absent leaves `out`.
  void Choice(const char* name, const std::vector<std::string>& choices, size_t& out) {
    const std::string* text = Take(name, false);
    if (!text) return;
    for (size_t i = 0; i < choices.size(); ++i) {
      if (*text == choices[i]) {
        out = i;
        return;
      }
    }
    std::string all;
    for (const std::string& c : choices) all += (all.empty() ? "\"" : ", \"") + c + "\"";
    Fail(std::string("field \"") + name + "\" must be one of " + all + ", not \"" + *text + "\"");
  }

  void Flag(const char* name, bool& out) {
    // The index doubles as the truth value, so "false" must stay first in the list; an absent
    // field gives back the value passed in.
    size_t i = out ? 1 : 0;
    Choice(name, {"false", "true"}, i);
    out = i == 1;
  }

  // The first failure wins. Parsing goes on after it, and later complaints, which may only follow
  // from the first, do not overwrite the message.
  void Fail(const std::string& why) {
    if (m_bFailed) return;
    m_bFailed = true;
    m_sError = m_sKind + ": " + why;
  }

  // Every field given must have been read.
  void CheckAllUsed() {
    for (const auto& f : m_fields) {
      if (!m_used.count(f.first)) {
        Fail("unknown field \"" + f.first + "\"");
        return;
      }
    }
  }

 private:
  // Null means the field is absent, with the failure already recorded if it was required. Only
  // this marks a field as used; Has does not.
  const std::string* Take(const char* name, bool required) {
    auto it = m_fields.find(name);
    if (it == m_fields.end()) {
      if (required) Fail(std::string("missing field \"") + name + "\"");
      return nullptr;
    }
    m_used.insert(name);
    return &it->second;
  }

  std::string m_sKind;
  const NandFaults::Fields& m_fields;
  std::string& m_sError;
  std::set<std::string> m_used;
  bool m_bFailed = false;
};

constexpr uint64_t kMaxWord = 0xFFFFFFFFull;

// "after" and "mode" of the kinds that strike once or for good.
void ReadAfterAndMode(FieldReader& r, NandFaults::Fault& f) {
  r.Number("after", f.dwAfter, kMaxWord, false);
  size_t mode = 0;
  r.Choice("mode", {"sticky", "once"}, mode);
  // A count of 0 means no limit in Strikes, so "sticky", the default, goes on striking and "once"
  // stops after one.
  f.dwCount = mode == 1 ? 1 : 0;
}

void ReadPlace(FieldReader& r, NandFaults::Fault& f, bool withPage, bool required) {
  r.Number("block", f.lBlock, NandGeometry::kBlocks - 1, required);
  if (withPage) r.Number("page", f.lPage, NandGeometry::kPagesPerBlock - 1, required);
}

// A negative wanted value is a wildcard that matches any block or page.
bool Matches(int32_t want, uint32_t got) { return want < 0 || static_cast<uint32_t>(want) == got; }

}  // namespace

NandFaults::NandFaults(uint64_t seed) : m_rng(seed ^ 0x6E616E64666C7473ull) {}

const char* NandFaults::KindName(Kind kind) {
  for (const auto& k : kKindNames) {
    if (k.eKind == kind) return k.pName;
  }
  return "?";
}

bool NandFaults::KindFromName(const std::string& name, Kind& kind) {
  for (const auto& k : kKindNames) {
    if (name == k.pName) {
      kind = k.eKind;
      return true;
    }
  }
  return false;
}

bool NandFaults::FaultFromFields(const std::string& name, const Fields& fields, Fault& fault, std::string& error) {
  Fault f;
  if (!KindFromName(name, f.eKind)) {
    error = "unknown fault kind \"" + name + "\"";
    return false;
  }
  FieldReader r(name, fields, error);
  switch (f.eKind) {
    case Kind::kProgramFail:
      ReadPlace(r, f, true, false);
      ReadAfterAndMode(r, f);
      break;
    case Kind::kEraseFail:
      ReadPlace(r, f, false, false);
      ReadAfterAndMode(r, f);
      break;
    case Kind::kStuckBusy: {
      std::vector<std::string> ops;
      for (const auto& o : kOperationNames) ops.push_back(o.pName);
      size_t op = 0;
      r.Choice("operation", ops, op);
      f.eOperation = kOperationNames[op].eOperation;
      uint64_t us = 0;
      r.Number("duration_us", us, kMaxWord, false);
      // Cannot overflow: the largest duration, 0xFFFFFFFF us, is about 4.3e12 ns.
      f.qwDurationNs = us * 1000;
      r.Flag("forever", f.bForever);
      // Has is asked rather than the value, so an explicit duration of 0 counts as given.
      if (!r.Has("duration_us") && !f.bForever) r.Fail("needs \"duration_us\" or \"forever\" true");
      if (r.Has("duration_us") && f.bForever) r.Fail("takes \"duration_us\" or \"forever\", not both");
      ReadAfterAndMode(r, f);
      break;
    }
    case Kind::kWrongId:
      r.Number("byte", f.dwByte, 255, true);
      r.Number("value", f.ucValue, 0xFF, true);
      r.Number("after", f.dwAfter, kMaxWord, false);
      r.Number("count", f.dwCount, kMaxWord, false);
      break;
    case Kind::kBitFlip: {
      ReadPlace(r, f, true, true);
      r.Number("byte", f.dwByte, NandGeometry::kPageBytes - 1, true);
      r.Number("mask", f.ucMask, 0xFF, true);
      size_t mode = 0;
      r.Choice("mode", {"transient", "stored"}, mode);
      f.bStored = mode == 1;
      r.Number("after", f.dwAfter, kMaxWord, false);
      if (f.bStored && (r.Has("count") || r.Has("percent"))) {
        r.Fail("\"count\" and \"percent\" apply to transient flips only");
      }
      r.Number("count", f.dwCount, kMaxWord, false);
      r.Number("percent", f.dwPercent, 100, false);
      // FaultCheck insists on this count for stored flips, since a second strike would XOR the
      // same mask again and undo the first.
      if (f.bStored) f.dwCount = 1;
      break;
    }
    case Kind::kStuckBit:
      ReadPlace(r, f, true, true);
      r.Number("byte", f.dwByte, NandGeometry::kPageBytes - 1, true);
      r.Number("bit", f.ucBit, 7, true);
      r.Number("value", f.ucValue, 1, true);
      break;
    // Takes no fields, so CheckAllUsed refuses whatever is given. No query here applies this kind;
    // it shows only through Has.
    case Kind::kOtpLocked:
      break;
  }
  r.CheckAllUsed();
  // FaultCheck runs only after clean parsing, so it cannot replace the reader's message. The
  // caller's fault is written only on success.
  if (r.Failed() || !FaultCheck(f, error)) return false;
  fault = f;
  return true;
}

bool NandFaults::FaultCheck(const Fault& f, std::string& error) {
  std::string why;
  // Bit flips and stuck bits change one byte of one page, so they need a definite block and page;
  // for the other kinds a negative value passes as a wildcard.
  bool located = f.eKind == Kind::kBitFlip || f.eKind == Kind::kStuckBit;
  if (f.lBlock >= static_cast<int32_t>(NandGeometry::kBlocks) || (located && f.lBlock < 0)) {
    why = "block out of range";
  } else if (f.lPage >= static_cast<int32_t>(NandGeometry::kPagesPerBlock) || (located && f.lPage < 0)) {
    why = "page out of range";
  } else if (located && f.dwByte >= NandGeometry::kPageBytes) {
    why = "byte out of range";
  } else if (f.eKind == Kind::kBitFlip && f.ucMask == 0) {
    why = "mask flips no bit";
  } else if (f.eKind == Kind::kBitFlip && (f.dwPercent == 0 || f.dwPercent > 100)) {
    why = "percent must be 1 to 100";
  } else if (f.eKind == Kind::kBitFlip && f.bStored && f.dwCount != 1) {
    why = "a stored flip strikes once";
  } else if (f.eKind == Kind::kStuckBit && (f.ucBit > 7 || f.ucValue > 1)) {
    why = "bit must be 0-7 and value 0 or 1";
  } else if (f.eKind == Kind::kWrongId && f.dwByte > 255) {
    why = "byte out of range";
  }
  if (why.empty()) return true;
  error = std::string(KindName(f.eKind)) + ": " + why;
  return false;
}

// Checks again even after FaultFromFields, because callers may also pass a struct they filled
// themselves. The error pointer may be null.
bool NandFaults::Add(const Fault& fault, std::string* error) {
  std::string why;
  if (!FaultCheck(fault, why)) {
    if (error) *error = why;
    return false;
  }
  m_vEntries.push_back(Entry{fault, 0, 0});
  return true;
}

bool NandFaults::AddFromFields(const std::string& name, const Fields& fields, std::string& error) {
  Fault f;
  return FaultFromFields(name, fields, f, error) && Add(f, &error);
}

// Looks at the kind alone: a fault still waiting out its "after", or with its strikes used up,
// counts too.
bool NandFaults::Has(Kind kind) const {
  for (const Entry& e : m_vEntries) {
    if (e.fault.eKind == kind) return true;
  }
  return false;
}

// Call only for an entry that matches the operation, as each call counts as one occurrence. With
// dwAfter 2 and dwCount 1, the first two calls return false, the third strikes, and the fourth is
// refused because dwStruck has reached 1.
bool NandFaults::Strikes(Entry& e) {
  ++e.dwSeen;
  if (e.dwSeen <= e.fault.dwAfter) return false;
  if (e.fault.dwCount != 0 && e.dwStruck >= e.fault.dwCount) return false;
  ++e.dwStruck;
  return true;
}

bool NandFaults::ProgramFails(uint32_t block, uint32_t page) {
  bool fails = false;
  for (Entry& e : m_vEntries) {
    if (e.fault.eKind == Kind::kProgramFail && Matches(e.fault.lBlock, block) && Matches(e.fault.lPage, page)) {
      // The |= evaluates Strikes even when an earlier entry has already failed the program; a
      // short-circuiting || or an early return would leave later entries' counters behind.
      fails |= Strikes(e);
    }
  }
  return fails;
}

bool NandFaults::EraseFails(uint32_t block) {
  bool fails = false;
  for (Entry& e : m_vEntries) {
    if (e.fault.eKind == Kind::kEraseFail && Matches(e.fault.lBlock, block)) fails |= Strikes(e);
  }
  return fails;
}

// Faults striking together add up their durations, and one with bForever makes the whole result
// endless. Both outputs are reset first, so they are valid on false too.
bool NandFaults::StuckBusy(Operation op, uint64_t& extraNs, bool& forever) {
  bool stuck = false;
  extraNs = 0;
  forever = false;
  for (Entry& e : m_vEntries) {
    if (e.fault.eKind != Kind::kStuckBusy) continue;
    if (e.fault.eOperation != Operation::kAny && e.fault.eOperation != op) continue;
    if (!Strikes(e)) continue;
    stuck = true;
    extraNs += e.fault.qwDurationNs;
    forever |= e.fault.bForever;
  }
  return stuck;
}

void NandFaults::IdApply(std::vector<uint8_t>& idBytes) {
  for (Entry& e : m_vEntries) {
    if (e.fault.eKind != Kind::kWrongId || !Strikes(e)) continue;
    // A fault may name a byte past the configured ID: with 5 ID bytes and dwByte 7 the list grows
    // to 8, with bytes 5 and 6 reading 00. If two faults name the same byte, the later added one
    // wins.
    if (idBytes.size() <= e.fault.dwByte) idBytes.resize(e.fault.dwByte + 1, 0x00);
    idBytes[e.fault.dwByte] = e.fault.ucValue;
  }
}

// The order matters: stored flips change the page itself, the page is then copied to the register,
// and transient flips and stuck bits alter only that copy. The index must denote the same page as
// block and page, which serve for matching only.
void NandFaults::PageReadApply(uint32_t block, uint32_t page, NandPageStore& store, uint32_t index, uint8_t* reg) {
  std::vector<Entry*> transient;
  for (Entry& e : m_vEntries) {
    const Fault& f = e.fault;
    if (f.eKind != Kind::kBitFlip || !Matches(f.lBlock, block) || !Matches(f.lPage, page)) continue;
    if (!Strikes(e)) continue;
    if (f.bStored) {
      store.PageWritable(index)[f.dwByte] ^= f.ucMask;
    } else {
      transient.push_back(&e);
    }
  }
  store.PageCopy(index, reg);
  for (Entry* e : transient) {
    // The strike was already counted in the first loop, so a flip whose percent roll misses still
    // uses up one of its count. At 100 percent no random number is drawn.
    if (e->fault.dwPercent >= 100 || m_rng.Below(100) < e->fault.dwPercent) reg[e->fault.dwByte] ^= e->fault.ucMask;
  }
  // Stuck bits come last so that no flip can override them, and they bypass Strikes, applying on
  // every read of the page. Bit 3 stuck at 0 gives the mask 0x08 and turns FF into F7.
  for (const Entry& e : m_vEntries) {
    const Fault& f = e.fault;
    if (f.eKind != Kind::kStuckBit || !Matches(f.lBlock, block) || !Matches(f.lPage, page)) continue;
    uint8_t bit = static_cast<uint8_t>(1u << f.ucBit);
    reg[f.dwByte] = static_cast<uint8_t>(f.ucValue ? (reg[f.dwByte] | bit) : (reg[f.dwByte] & ~bit));
  }
}

}  // namespace simnand
