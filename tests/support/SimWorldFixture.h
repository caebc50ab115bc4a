// A test fixture around a four-socket simulated world: the world the
// config describes, with every device's violations failing the test unless
// expected (m_guard.Expect). Derive and pass a config to the constructor:
//
//   struct ProgramTest : SimWorldFixture {
//     ProgramTest() : SimWorldFixture(sim::SimWorldConfig().FactoryBad(2, {9})) {}
//   };
#pragma once

#include <gtest/gtest.h>

#include "sim/SimWorld.h"
#include "tests/support/NandViolationGuard.h"

class SimWorldFixture : public ::testing::Test {
 protected:
  explicit SimWorldFixture(const sim::SimWorldConfig& config = sim::SimWorldConfig()) : m_world(config) {
    for (int s = 0; s < sim::SimWorldConfig::kSockets; ++s)
      if (m_world.Device(s)) m_guard.Watch(*m_world.Device(s));
  }

  sim::SimHost& Host() { return m_world.Host(); }
  sim::NandFpga& Fpga() { return m_world.Fpga(); }
  simnand::NandDevice& Device(int socket) { return *m_world.Device(socket); }

  // Declared first: its check runs after the world is gone.
  NandViolationGuard m_guard;
  sim::SimWorld m_world;
};
