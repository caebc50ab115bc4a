// What the boot-structure skip schemes share: the boot structure kept in the
// first pages of each of the device's last four blocks. The image holds
// those pages at the start of its block device blocks - 4; they are read
// into the host's work space at Initialize and, after each detection,
// copied per socket with the structure's block numbers made physical and
// the socket's bad-block count filled in. The copy goes into the socket's
// four highest good blocks; every block below the reserve skips bad blocks
// upward.
//
// Work space: the structure pages as read, then one patched copy per
// socket, each as long as the structure pages; words in it are
// little-endian (see KvtBootStructure).
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_BootStructSkip : public BBMgr_Skip {
 public:
  static constexpr uint32_t BOOT_BLOCKS = 4;

  // `struct_pages` pages of structure; `spare_gap` bytes follow the first
  // sector's data in a page.
  BBMgr_BootStructSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                       uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                       uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset, uint32_t struct_pages,
                       uint32_t spare_gap);

  using BBMgr_Skip::BlockNumTranslate;
  // Entry `logical` of each socket's map; 40 past the device.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // The whole device.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The framework's, then every socket's copy back to the pages as read.
  void NewDevicesNotify() override;
  ~BBMgr_BootStructSkip() override;

  // Little-endian words of the work space at a byte offset.
  uint32_t GetWordOutOfWorkspace(uint32_t offset);
  void PutWordIntoWorkspace(uint32_t offset, uint32_t value);
  // True when the four bytes at the offset are the word, low byte first.
  bool CompareWordOutOfWorkspace(uint32_t offset, uint32_t value);

 protected:
  // Bytes of the structure pages and of each socket's copy.
  uint32_t CopyBytesGet() const;
  uint8_t* CopyGet(int socket);
  void CopiesReset();
  // Each socket's map from the host, all ones, once; false after raising.
  bool MapsAllocate(const char* no_memory_text);
  // The work space, and the structure pages from the image into it (what
  // the image does not hold reads as erased); false after raising.
  bool StructPagesRead();
  // The records' flag and block words from the pages as read.
  void RecordsRead();
  // Every socket's map: upward skip below device blocks - maximum bad
  // blocks, the boot blocks placed downward on the highest good blocks.
  void MapsBuild();
  // Socket s's copy from the pages as read: the block word, the bad-block
  // count and the block of every record in use made physical.
  uint8_t* CopyPatch(int s);
  // Pages of the boot blocks served from each socket's copy; false for any
  // other page.
  bool BootPageServe(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]);

  uint32_t m_main_bytes;
  uint32_t m_page_bytes;
  uint32_t m_struct_pages;
  uint32_t m_spare_gap;
  uint32_t* m_map[MAX_SOCKET_NUM];
  uint32_t m_phys[MAX_SOCKET_NUM];
  uint32_t m_rec_flag[16];
  uint32_t m_rec_block[16];
  uint8_t* m_work;
};
