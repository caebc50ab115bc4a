// What a simulated world is built with: the board, the FPGA build, which
// sockets hold a device, each device's configuration (factory bad blocks,
// faults), the job's parameters and image. Sockets are named by their
// index in FPGA order (0-3, bit s of a socket mask); the host shows index s
// as socket 4 - s. Setters chain:
//
//   sim::SimWorld w(sim::SimWorldConfig()
//                       .Population(0x0B)              // socket 2 empty
//                       .FactoryBad(1, {7, 300})
//                       .Fault(3, programFail)
//                       .Param("Bad block handling type", 1)
//                       .Image(sim::SimImage::Pattern(3)));
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/board/Board.h"
#include "sim/fpga/FpgaBuild.h"
#include "sim/fpga/FpgaFaults.h"
#include "sim/nand/NandConfig.h"
#include "sim/nand/NandFaults.h"

namespace sim {

struct SimWorldConfig {
  static constexpr int kSockets = 4;

  Board::Type eBoard = Board::Type::kFpgaOnCs3;
  FpgaBuild build;
  FpgaFaults fpgaFaults;
  uint8_t ucPopulation = 0x0F;
  std::array<simnand::NandConfig, kSockets> aDevice;
  std::array<std::vector<simnand::NandFaults::Fault>, kSockets> aFaults;
  std::map<std::string, uint32_t> mNumbers;
  std::map<std::string, std::string> mTexts;
  std::vector<uint8_t> vImage;
  std::vector<uint8_t> vOtpImage;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> vImageParts;  // first block, raw pages
  uint32_t dwWindowBlocks = 64;

  SimWorldConfig& BoardType(Board::Type type) { eBoard = type; return *this; }
  SimWorldConfig& Build(const FpgaBuild& b) { build = b; return *this; }
  // Faults of the FPGA model, placed by the build given.
  SimWorldConfig& FpgaFault(const FpgaFaults& f) { fpgaFaults = f; return *this; }
  SimWorldConfig& Population(uint8_t mask) { ucPopulation = mask & 0x0F; return *this; }
  // Adds factory bad blocks to socket s; s < 0 adds them to every socket.
  SimWorldConfig& FactoryBad(int socket, const std::vector<uint32_t>& blocks) {
    for (int s = 0; s < kSockets; ++s)
      if (socket < 0 || socket == s)
        aDevice[s].vFactoryBadBlocks.insert(aDevice[s].vFactoryBadBlocks.end(), blocks.begin(), blocks.end());
    return *this;
  }
  SimWorldConfig& Fault(int socket, const simnand::NandFaults::Fault& fault) {
    for (int s = 0; s < kSockets; ++s)
      if (socket < 0 || socket == s) aFaults[s].push_back(fault);
    return *this;
  }
  SimWorldConfig& Device(int socket, const simnand::NandConfig& config) {
    if (socket >= 0 && socket < kSockets) aDevice[socket] = config;
    return *this;
  }
  SimWorldConfig& Param(const std::string& name, uint32_t value) { mNumbers[name] = value; return *this; }
  SimWorldConfig& Text(const std::string& name, const std::string& text) { mTexts[name] = text; return *this; }
  SimWorldConfig& Image(std::vector<uint8_t> pages, std::vector<uint8_t> otp = {}) {
    vImage = std::move(pages);
    vOtpImage = std::move(otp);
    return *this;
  }
  // Raw pages placed at a block of the host's image buffer, apart from the
  // image and from each other.
  SimWorldConfig& ImagePart(uint32_t first, std::vector<uint8_t> pages) {
    vImageParts.emplace_back(first, std::move(pages));
    return *this;
  }
  SimWorldConfig& WindowBlocks(uint32_t blocks) { dwWindowBlocks = blocks; return *this; }
};

}  // namespace sim
