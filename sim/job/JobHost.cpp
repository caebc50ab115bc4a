/*
 * Extends the simulated host with one job's sockets, unit selections, image and failure records.
 * The selection, commit and failure overrides call the base first, then update this class's state
 * under m_jm, which is not held during the base call. Selections collect in m_aLive and reach
 * m_vCommittedProgram at a commit, while reported sockets are flagged in m_abFailed and answered
 * as disabled from then on.
 */
#include "sim/job/JobHost.h"

namespace simjob {

JobHost::JobHost(const JobSpec& spec, JobImage& image) : m_image(image) {
  for (size_t n = 0; n < spec.aSockets.size(); ++n) m_abPopulated[n] = spec.aSockets[n].bPopulated;
  for (auto& kind : m_aLive) kind.assign(kRangeUnits, false);
  // The units index the vectors unchecked, so the spec must hold only values below kRangeUnits
  // (4126).
  for (uint32_t u : spec.vEraseUnits) m_aLive[RANGE_ERASE][u] = true;
  for (uint32_t u : spec.vProgramUnits) m_aLive[RANGE_PROGRAM][u] = true;
  for (uint32_t u : spec.vProtectUnits) m_aLive[RANGE_PROTECT][u] = true;
  // The starting selection counts as committed, so WindowSelected works before the first
  // RangeUnitCommit.
  m_vCommittedProgram = m_aLive[RANGE_PROGRAM];

  for (const ParamSpec& p : spec.vParams) {
    if (p.bHasNumber) ParamSet(p.sName, p.dwNumber);
    if (p.bHasText) ParamTextSet(p.sName, p.sText);
  }
  FailureAnswerSet(spec.bAnswerGoOn ? 1 : 0);
  JobInfoSet(JOB_INFO_IMAGE_SIZE, std::to_string(image.SizeGet()));
}

void JobHost::DuringSet(const std::string& op) {
  std::lock_guard<std::mutex> lk(m_jm);
  m_sDuring = op;
}

std::vector<FailureRecord> JobHost::FailuresGet() const {
  std::lock_guard<std::mutex> lk(m_jm);
  return m_vFailures;
}

bool JobHost::WindowSelected(uint32_t first, uint32_t count) const {
  std::lock_guard<std::mutex> lk(m_jm);
  // The window is clipped at kRangeUnits: first 4120 with count 10 looks at 4120 to 4125.
  for (uint32_t u = first; u < first + count && u < kRangeUnits; ++u)
    if (m_vCommittedProgram[u]) return true;
  return false;
}

bool JobHost::SocketFailedGet(uint32_t socket) const {
  std::lock_guard<std::mutex> lk(m_jm);
  return socket >= 1 && socket <= 4 && m_abFailed[socket - 1];
}

bool JobHost::RangeUnitSelected(uint32_t kind, uint32_t unit) {
  std::lock_guard<std::mutex> lk(m_jm);
  return kind < kRangeKinds && unit < kRangeUnits && m_aLive[kind][unit];
}

void JobHost::RangeUnitSelect(uint32_t kind, uint32_t unit, uint32_t on) {
  SimHost::RangeUnitSelect(kind, unit, on);
  std::lock_guard<std::mutex> lk(m_jm);
  if (kind < kRangeKinds && unit < kRangeUnits) m_aLive[kind][unit] = on != 0;
}

void JobHost::RangeUnitCommit() {
  SimHost::RangeUnitCommit();
  std::lock_guard<std::mutex> lk(m_jm);
  m_vCommittedProgram = m_aLive[RANGE_PROGRAM];
}

uint32_t JobHost::ImageBufGet(uint32_t offset, uint8_t** buf, uint32_t length) {
  if (!buf || !*buf) return 0;
  // Offset 0x21000840 becomes OTP offset 2112, the start of the second OTP page.
  if (offset >= kOtpImageOffset)
    m_image.OtpCopy(offset - kOtpImageOffset, *buf, length);
  else
    m_image.Copy(offset, *buf, length);
  return length;
}

uint8_t JobHost::FailureReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address, uint16_t data) {
  const uint8_t answer = SimHost::FailureReport(op, socketMask, address, data);
  std::lock_guard<std::mutex> lk(m_jm);
  // The record and the socket flags are set whatever the answer, so "go on" does not keep a failed
  // socket alive.
  m_vFailures.push_back({op, socketMask, address, data, answer, m_sDuring});
  for (uint32_t s = 0; s < 4; ++s)
    if (socketMask & (1u << s)) m_abFailed[3 - s] = true;  // index s is host socket 4 - s
  return answer;
}

uint32_t JobHost::SocketStateGet(uint16_t socket) {
  {
    std::lock_guard<std::mutex> lk(m_jm);
    // Numbers outside 1 to 4 skip the job's own state and are left to the base.
    if (socket >= 1 && socket <= 4 && (!m_abPopulated[socket - 1] || m_abFailed[socket - 1])) return SKT_DISABLED;
  }
  return SimHost::SocketStateGet(socket);
}

}  // namespace simjob
