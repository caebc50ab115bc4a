// What the EFS placement schemes share: a boot/code partition of B logical
// blocks on the first B good blocks from block 0, and an embedded
// file-system area that the image holds from image block I on and that
// must start at device block D:
//   "EFS: Boot/Code Partition Size"  B, default 900
//   "EFS: Image Start block"         I, default 1023
//   "EFS: Device Start block"        D, default 1023
// The image blocks B .. I - 1 are filler between the two parts and leave
// the program range; the D - B blocks between the boot/code partition and
// D (the padding) absorb the bad blocks below the file-system start.
//
// Each socket gets a map with one entry per device block, built after each
// bad-block report that passes the scheme's check; all ones = not mapped.
// The schemes differ in their check and in where the filler is mapped.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Qualcomm.h"

class BBMgr_QualcommEFSLayout : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t EFS_UNMAPPED = 0xFFFFFFFFu;

  BBMgr_QualcommEFSLayout(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                          uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                          uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  // The framework's initialisation, the three parameters, the maps (taken
  // once) and the filler out of the program range. Raises 553 when I > D,
  // and for a layout whose boot/code partition reaches past D or whose D
  // lies beyond the device.
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map entry; a block not mapped takes the entry of
  // logical block I - 1.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // Returns the maps to the host.
  ~BBMgr_QualcommEFSLayout() override;

 protected:
  // The framework's checks, then per socket: with `fs_start_checked` a bad
  // block D refuses the socket; more listed bad blocks at or below D than
  // the padding refuse it. A refused socket is failed through the host;
  // its answer stop makes the result 1.
  int PaddingCheck(bool fs_start_checked);
  // Fails socket s with `text` in the event log; 1 when the host answers
  // stop, else 0.
  int SocketRefuse(int s, const char* text);
  // Builds the four maps from the bad-block lists. With `filler_placed` the
  // filler takes the good blocks after the boot/code partition as far as
  // they lie below D; otherwise it stays unmapped.
  void EFSBlocksMap(bool filler_placed);

  uint32_t m_img_fs_start;   // I
  uint32_t m_dev_fs_start;   // D
  uint32_t m_pad_blocks;     // D - B
  uint32_t m_boot_code_size;  // B
  const char* m_sf_dev_start_name;
  const char* m_sf_img_start_name;
  const char* m_sf_boot_size_name;
  uint32_t* m_map[MAX_SOCKET_NUM];  // m_dev_blocks entries each, from the host's memory
};
