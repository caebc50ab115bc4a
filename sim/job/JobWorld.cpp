/*
 * Builds the simulated world for a checked job and gives the runner its way into it. ConfigOf
 * turns the spec, image bytes and image parts into a world configuration, and the constructor
 * builds the world from that before setting the host's answer, work space and ranges, which need a
 * live host. AlgorithmCreate then starts the module and asks it for the algorithm. Sockets are
 * numbered 1 to 4 on the outside and mapped with SocketIndexOf to the world's own index.
 */
#include "sim/job/JobWorld.h"

#include <cstring>

#include "algorithm/AlgoSignatureBlock.h"
#include "algorithm/LmAlgMain.h"
#include "platform/clock.h"

namespace simjob {

sim::SimWorldConfig JobWorld::ConfigOf(const JobSpec& spec, std::vector<uint8_t> image, std::vector<uint8_t> otp,
                                       std::vector<std::vector<uint8_t>> parts) {
  sim::SimWorldConfig c;
  c.Build(sim::FpgaBuild{spec.usFpgaVersion, spec.ucFpgaRevision});
  uint8_t population = 0;
  for (uint32_t n = 1; n <= 4; ++n) {
    const SocketSpec& s = spec.aSockets[n - 1];
    const int index = sim::SimHost::SocketIndexOf(static_cast<int>(n));
    if (!s.bPopulated) continue;
    population |= static_cast<uint8_t>(1u << index);
    simnand::NandConfig& dev = c.aDevice[index];
    dev.sName = "socket " + std::to_string(n);
    dev.vFactoryBadBlocks = s.vBadBlocks;
    dev.dwBusySpreadPercent = spec.dwBusySpreadPercent;
    // Gives each socket its own random sequence: seed 1 yields 5 to 8 for sockets 1 to 4, seed 2
    // yields 9 to 12.
    dev.qwSeed = spec.qwSeed * 4 + n;
    for (const FaultSpec& f : s.vFaults) {
      simnand::NandFaults::Fault fault;
      std::string error;
      // Relies on the spec being checked: a fault that does not convert is left out and its error
      // text dropped.
      if (simnand::NandFaults::FaultFromFields(f.sKind, f.fields, fault, error)) c.Fault(index, fault);
    }
  }
  c.Population(population);
  for (const ParamSpec& p : spec.vParams) {
    if (p.bHasNumber) c.Param(p.sName, p.dwNumber);
    if (p.bHasText) c.Text(p.sName, p.sText);
  }
  c.Image(std::move(image), std::move(otp));
  for (size_t i = 0; i < parts.size() && i < spec.vImageParts.size(); ++i)
    c.ImagePart(spec.vImageParts[i].dwBlock, std::move(parts[i]));
  c.WindowBlocks(spec.dwWindowBlocks);
  return c;
}

JobWorld::JobWorld(const JobSpec& spec, std::vector<uint8_t> image, std::vector<uint8_t> otp,
                   std::vector<std::vector<uint8_t>> parts)
    : m_world(ConfigOf(spec, std::move(image), std::move(otp), std::move(parts))) {
  sim::SimHost& host = m_world.Host();
  host.FailureAnswerSet(spec.bAnswerGoOn ? 1 : 0);
  host.WorkSpaceSet(spec.dwWorkSpaceBytes);
  sim::SimRanges& ranges = host.Ranges();
  const std::pair<uint32_t, const std::vector<uint32_t>*> kinds[] = {
      {RANGE_ERASE, &spec.vEraseUnits}, {RANGE_PROGRAM, &spec.vProgramUnits}, {RANGE_PROTECT, &spec.vProtectUnits}};
  // Clears each kind first, so that the job's units replace any selection the host already holds.
  for (const auto& k : kinds) {
    ranges.Clear(k.first);
    for (uint32_t u : *k.second) ranges.Select(k.first, u, true);
  }
  ranges.Commit();
}

simnand::NandDevice* JobWorld::DeviceGet(uint32_t socket) const {
  return socket >= 1 && socket <= 4 ? m_world.Device(sim::SimHost::SocketIndexOf(static_cast<int>(socket))) : nullptr;
}

ZyrAlgorithm* JobWorld::AlgorithmCreate() {
  // The module must be started before it can be asked for an algorithm.
  if (!m_world.ModuleStart()) return nullptr;
  return m_world.AlgorithmCreate();
}

uint64_t JobWorld::DeviceTimeNsGet() const { return vclock::NowNs(); }

std::string JobWorld::ModuleBuildStampGet() {
  const AlgoSignatureBlock& b = theAlgoSignatureBlock;
  // strnlen stops at the field's size, so a field filled to its last byte needs no terminator.
  return std::string(theAlgLoadModule.name) + ": " + std::string(b.header, strnlen(b.header, sizeof b.header)) +
         "\n" + std::string(b.build_info, strnlen(b.build_info, sizeof b.build_info));
}

}  // namespace simjob
