// Page bytes that the devices of one world share while they hold the same.
//
// A gang programs the same page with the same bytes on every socket, one
// socket after the other, so the page a device stores is mostly the one
// another device stored just before. Stores keep their programmed pages
// behind shared pointers; a store that programs an erased page asks here
// for the bytes, and gets the page stored last when it holds the same bytes,
// else a new one. A page held by more than one owner is never changed in
// place: whoever changes it takes a copy first.
//
// The devices of one world are driven by one thread at a time, so one share
// serves them all; devices of other worlds need shares of their own.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sim/nand/NandGeometry.h"

namespace simnand {

using NandPage = std::array<uint8_t, NandGeometry::kPageBytes>;
using NandPagePtr = std::shared_ptr<NandPage>;

class NandPageShare {
 public:
  // A page holding `bytes` (a page long).
  NandPagePtr Store(const uint8_t* bytes) {
    if (m_pLast && std::memcmp(m_pLast->data(), bytes, NandGeometry::kPageBytes) == 0) return m_pLast;
    m_pLast = PageOf(bytes);
    return m_pLast;
  }

  // A page of its own holding `bytes`.
  static NandPagePtr PageOf(const uint8_t* bytes) {
    NandPagePtr p = std::make_shared<NandPage>();
    std::memcpy(p->data(), bytes, NandGeometry::kPageBytes);
    return p;
  }

 private:
  NandPagePtr m_pLast;
};

using NandPageSharePtr = std::shared_ptr<NandPageShare>;

}  // namespace simnand
