#include "bbm/framework/SmpPartitionParams.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"

const char* const SmpPartitionParams::m_number_name = "SMP Partition Number";

namespace {

constexpr size_t kNameMax = sizeof "SMP Partition 16 Length";
const char* const kFieldWords[3] = {"Start", "End", "Length"};

// The 48 names, the same text for every reader; formatted once.
char g_names[3][SmpPartitionParams::SMP_MAX_PARTITIONS][kNameMax];
bool g_bNamesMade = false;

void Raise(FlashProgAPI* api, uint16_t line, const char* file, const char* text) {
  if (api) api->ExceptionThrow(ERR_ALG, line, file, text);
  LM_Phapi::ExceptionThrow(ERR_ALG, line, file, text);
}

}  // namespace

void SmpPartitionParams::NameFormat(char* buf, size_t size, uint32_t partition, SMP_FIELD_E field) {
  std::snprintf(buf, size, "SMP Partition %u %s", static_cast<unsigned>(partition),
                kFieldWords[field <= SMP_LENGTH ? field : SMP_LENGTH]);
}

SmpPartitionParams::SmpPartitionParams()
    : m_smp_count(0),
      m_smp_first(),
      m_smp_last(),
      m_smp_data(),
      m_start_names(),
      m_end_names(),
      m_length_names() {}

void SmpPartitionParams::NamesFill() {
  if (!g_bNamesMade) {
    for (uint32_t f = SMP_START; f <= SMP_LENGTH; ++f)
      for (uint32_t i = 0; i < SMP_MAX_PARTITIONS; ++i)
        NameFormat(g_names[f][i], kNameMax, i + 1, static_cast<SMP_FIELD_E>(f));
    g_bNamesMade = true;
  }
  for (uint32_t i = 0; i < SMP_MAX_PARTITIONS; ++i) {
    m_start_names[i] = g_names[SMP_START][i];
    m_end_names[i] = g_names[SMP_END][i];
    m_length_names[i] = g_names[SMP_LENGTH][i];
  }
}

void SmpPartitionParams::Read(BadBlockMgr& scheme, FlashProgAPI* api, uint32_t block_bytes, uint32_t dev_blocks,
                              uint16_t line, const char* file) {
  if (!m_start_names[0]) NamesFill();
  uint32_t count = 0;
  scheme.SFValueGetPrivate(m_number_name, &count, line, file);
  // The name tables end at 16: a larger count would read past them.
  if (count > SMP_MAX_PARTITIONS) {
    char text[64];
    std::snprintf(text, sizeof text, "SMP Partition Number %u exceeds %u.", static_cast<unsigned>(count),
                  static_cast<unsigned>(SMP_MAX_PARTITIONS));
    Raise(api, line, file, text);
    return;
  }
  if (count && !block_bytes) {
    Raise(api, line, file, "SMP partitions need a block size.");
    return;
  }
  m_smp_count = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t start = 0, end = 0, length = 0;
    scheme.SFValueGetPrivate(m_start_names[i], &start, line, file);
    scheme.SFValueGetPrivate(m_end_names[i], &end, line, file);
    scheme.SFValueGetPrivate(m_length_names[i], &length, line, file);
    m_smp_first[i] = start / block_bytes;
    m_smp_last[i] = (end + 1u) / block_bytes - 1u;
    m_smp_data[i] = length / block_bytes + (length % block_bytes ? 1u : 0u);
    if (m_smp_last[i] > dev_blocks && m_smp_last[i] != SMP_OPEN_END) {
      Raise(api, line, file, "Partition End Address exceeds device size.");
      return;
    }
  }
}
