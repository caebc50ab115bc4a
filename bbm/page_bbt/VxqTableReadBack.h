// The read-back of a page-level table from a device programmed before
// (bad-block style BBMARK_TABLE), as the table schemes of the VXQ line and
// the MTD-style table schemes share it: the core reads the scheme's table
// pages from the top physical blocks of every active socket; a socket's
// first recognised copy gives its bad blocks, and the merged result goes
// back to the core in place of the factory-mark scan. A socket without a
// table among sockets with one is reported, and keeps no bad blocks from
// the read-back.
#pragma once

#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"

class VxqTableReadBack {
 public:
  static constexpr int SOCKETS = 4;

  VxqTableReadBack();

  // The info array (one byte per block) from the host, once; false when
  // the host has none.
  bool InfoTake(FlashProgAPI* api, uint32_t dev_blocks);
  void InfoRelease(FlashProgAPI* api);
  // No copy recognised on any socket.
  void FoundClear();
  // New devices: no socket has taken a table yet.
  void NewDevices();
  // A new detection: nothing found, nothing taken, the info array clear.
  void Start();
  // Socket s is active and has taken no table yet.
  bool Pending(int s) const;
  // The socket's copy starts at page `page` of the read; its blocks come
  // from logical table block `table_block`.
  void Taken(int s, uint32_t table_block, int32_t page);
  // Bit s of the info byte of every block whose two-bit pair in `map`
  // (one 16-bit element per map byte, the byte in the low half) is 00,
  // for map bytes j < bytes and blocks below `below`; an element 0xFF
  // holds no bad block. With `trace`, one debug line a block.
  void MapMerge(int s, const uint16_t* map, uint32_t bytes, uint32_t below, bool trace);
  // MTD-style tables: the pattern at `rec` (four 16-bit elements, each
  // byte in the low half) sets the socket's BBT0 ("Bbt0") or BBT1 ("1tbB")
  // flag.
  void PatternNote(int s, const uint16_t* rec);
  // MTD-style tables: when either flag of socket s is set, every block the
  // map names bad (the table blocks too) is taken, with a debug line each,
  // and the socket's table is logical block `table_block` at read page
  // `page`.
  void MtdMapTake(int s, const uint16_t* map, uint32_t main_bytes, uint32_t dev_blocks, uint32_t table_block,
                  int32_t page);
  // Whether any socket is active (the core reads on while it is).
  static bool AnyActive();
  // Hands the merged bad blocks to the core: false when no socket had a
  // table; else each active socket without one is posted "Fresh and
  // Reprogram devices are mixed %x" and reported (READ, address 0x4242,
  // data 1; the answer is not used), and `info` gets the array.
  bool InfoGet(uint8_t* info, FlashProgAPI* api);

  uint8_t m_bBbt0Found[SOCKETS];
  uint8_t m_bBbt1Found[SOCKETS];
  uint8_t* m_pBadBlockInfo;  // m_dwInfoBytes bytes of host memory, bit s = bad on s
  uint32_t m_dwInfoBytes;
  int32_t m_lLastTablePage;          // -1 = nothing taken
  uint32_t m_dwTableBlock[SOCKETS];  // 0 = none taken yet
};
