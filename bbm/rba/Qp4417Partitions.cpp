#include "bbm/rba/Qp4417Partitions.h"

#include <cstdio>
#include <cstring>

namespace {
struct KindRange {
  uint32_t first, last;
};
const KindRange kKinds[Qp4417Partitions::KINDS] = {
    {0x20, 0x2F}, {0x30, 0x30}, {0x40, 0x6F}, {0x70, 0x9F}, {0xA0, 0xAF}, {0xB0, 0xBF},
};
}  // namespace

Qp4417Partitions::~Qp4417Partitions() {
  for (Partition*& p : m_pPart) {
    if (p && m_api) m_api->MemFree(p);
    p = nullptr;
  }
}

bool Qp4417Partitions::KindOf(uint32_t attribute, KIND_E* kind, uint32_t* instance) {
  const uint32_t k = attribute >> 24;
  for (uint32_t i = 0; i < KINDS; ++i)
    if (kKinds[i].first <= k && k <= kKinds[i].last) {
      *kind = static_cast<KIND_E>(i);
      *instance = k - kKinds[i].first;
      return true;
    }
  return false;
}

void Qp4417Partitions::Refuse(uint16_t line, const char* text) { m_api->ExceptionThrow(ERR_ALG, line, __FILE__, text); }

uint32_t Qp4417Partitions::Value(const char* what, uint32_t partition) {
  char name[64];
  std::snprintf(name, sizeof name, "QP4417 Partition %u %s", partition, what);
  uint32_t v = 0;
  if (!m_api->SFValueGet(name, &v)) {
    char text[96];
    std::snprintf(text, sizeof text, "Missing parameter: %s", name);
    Refuse(__LINE__, text);
    return 0;
  }
  return v;
}

void Qp4417Partitions::Read(uint32_t dev_blocks, uint32_t main_bytes, uint32_t pages_per_blk) {
  // Every attribute is required; the kinds are counted over all of them.
  uint32_t attributes[PARTITIONS_MAX];
  uint32_t ends = PARTITIONS_MAX;  // partitions configured: up to the first end attribute
  for (uint32_t i = 0; i < PARTITIONS_MAX; ++i) {
    attributes[i] = Value("Attribute", i + 1);
    if (attributes[i] == END_ATTRIBUTE && ends == PARTITIONS_MAX) ends = i + 1;
  }
  uint32_t count[KINDS] = {};
  for (uint32_t i = 0; i < PARTITIONS_MAX; ++i) {
    KIND_E kind;
    uint32_t instance;
    if (!KindOf(attributes[i], &kind, &instance)) continue;
    if (i >= ends) return Refuse(__LINE__, "QP4417 partitions after the end of the list\n");
    ++count[kind];
  }
  if (count[KIND_BOOT] > BOOT_COPIES_MAX) return Refuse(__LINE__, "Too many bootloader partitions\n");
  if (count[KIND_RAW] != 1) return Refuse(__LINE__, "Exactly one RAW Persistence Partition needed\n");
  if (count[KIND_ARMDSP] > ARMDSP_MAX || count[KIND_COMPANION] > ARMDSP_MAX)
    return Refuse(__LINE__, "Too many ARM DSP instances for the system page\n");
  if (count[KIND_COMPANION] != count[KIND_ARMDSP]) return Refuse(__LINE__, "ARM DSP instance without its companion\n");
  if (count[KIND_RSC_INFO] < count[KIND_RSC]) return Refuse(__LINE__, "RSC Partition without its information\n");

  for (uint32_t k = 0; k < KINDS; ++k) {
    m_dwCount[k] = count[k];
    if (!count[k]) continue;
    m_pPart[k] = static_cast<Partition*>(m_api->MemAlloc(count[k] * static_cast<uint32_t>(sizeof(Partition))));
    if (!m_pPart[k]) return Refuse(__LINE__, "No Enough memory allocated\n");
    std::memset(m_pPart[k], 0, count[k] * sizeof(Partition));
  }
  bool seen[KINDS][PARTITIONS_MAX] = {};
  for (uint32_t i = 0; i < ends && attributes[i] != END_ATTRIBUTE; ++i) {
    KIND_E kind;
    uint32_t instance;
    if (!KindOf(attributes[i], &kind, &instance)) continue;
    if (instance >= count[kind] || seen[kind][instance])
      return Refuse(__LINE__, "QP4417 partition instances must run from 0 without gaps\n");
    seen[kind][instance] = true;
    Partition& p = m_pPart[kind][instance];
    p.dwAttribute = attributes[i];
    p.dwStartBlk = Value("StartBlk", i + 1);
    const uint64_t start = p.dwStartBlk;
    switch (kind) {
      case KIND_RAW:
        // The whole three-block window lies on the device.
        if (start + RAW_WINDOW_BLOCKS > dev_blocks)
          return Refuse(__LINE__, "Partition RAW start block over the device size\n");
        continue;
      case KIND_RSC:
        if (start > dev_blocks || (start < dev_blocks && start + RSC_REGION_BLOCKS > dev_blocks))
          return Refuse(__LINE__, "Partition RSC start block over the device size\n");
        break;
      case KIND_RSC_INFO:
        break;
      default: {
        const uint64_t region = kind == KIND_ARMDSP ? ARMDSP_REGION_BLOCKS : 0;
        if (start > dev_blocks || (region && start < dev_blocks && start + region > dev_blocks))
          return Refuse(__LINE__, "Partition start block over the device size\n");
        break;
      }
    }
    p.dwStartPage = Value("StartPage", i + 1);
    p.dwSizeByte = Value("SizeByte", i + 1);
    p.dwPages = p.dwSizeByte / main_bytes + (p.dwSizeByte % main_bytes ? 1 : 0);
    p.qwEndBlk = start + p.dwPages / pages_per_blk + (p.dwPages % pages_per_blk ? 1 : 0);
  }
}
