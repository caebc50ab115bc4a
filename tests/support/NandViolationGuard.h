// Fails the running test for every NAND-device violation it did not expect.
//
// Watch the devices a test drives; at the end of the test (or at Verify())
// every violation of a kind not expected fails the test with what caused it,
// and so does every expected kind that never occurred. Keep one in the
// fixture: its destructor runs inside the test that caused the violations,
// and the shared log outlives whichever of guard and devices goes first.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "sim/nand/NandDevice.h"

class NandViolationGuard {
 public:
  NandViolationGuard() : m_pLog(std::make_shared<simnand::NandViolationLog>()) {}
  ~NandViolationGuard() { Verify(); }
  NandViolationGuard(const NandViolationGuard&) = delete;
  NandViolationGuard& operator=(const NandViolationGuard&) = delete;

  void Watch(simnand::NandDevice& device) { device.ViolationLogShare(m_pLog); }

  // The test provokes violations of this kind on purpose: at least one must
  // occur before the next Verify(), and none of them fails the test.
  void Expect(simnand::NandViolation::Kind kind) { m_expected.insert(kind); }

  // Violations seen since the last Verify().
  const simnand::NandViolationLog& Seen() const { return *m_pLog; }

  // Reports now and starts afresh, expecting nothing.
  void Verify() {
    std::set<simnand::NandViolation::Kind> seen;
    for (const simnand::NandViolation& v : *m_pLog) {
      seen.insert(v.eKind);
      if (!m_expected.count(v.eKind)) ADD_FAILURE() << "unexpected NAND violation: " << v.ToString();
    }
    for (simnand::NandViolation::Kind kind : m_expected) {
      if (!seen.count(kind)) {
        ADD_FAILURE() << "expected a NAND violation of kind " << simnand::NandViolation::KindName(kind)
                      << " that did not occur";
      }
    }
    m_pLog->clear();
    m_expected.clear();
  }

 private:
  simnand::NandViolationLogPtr m_pLog;
  std::set<simnand::NandViolation::Kind> m_expected;
};
