// Calls on a scheme as the standard NAND algorithm makes them, and an image
// window as the host hands it over, for scheme tests on the BbmFixture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bbm/framework/BadBlockMgr.h"
#include "tests/bbm/shared/BbmFixture.h"
#include "tests/bbm/shared/QmpPartitions.h"

// Blocks first .. first + count - 1.
inline std::vector<uint32_t> Blocks(uint32_t first, uint32_t count) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

// An image of whole blocks starting at `first`, as one window.
class ImageWindow {
 public:
  ImageWindow(uint32_t first, uint32_t blocks, uint8_t fill = 0x5A, uint32_t pagesPerBlk = kPagesPerBlk,
              uint32_t pageBytes = kPageBytes)
      : m_bytes(static_cast<size_t>(blocks) * pagesPerBlk * pageBytes, fill),
        m_pagesPerBlk(pagesPerBlk),
        m_pageBytes(pageBytes),
        m_first(first) {
    m_info.beg_data_p = m_bytes.data();
    m_info.end_data_p = m_bytes.data() + m_bytes.size() - 1;
    m_info.beg_offset = first * pagesPerBlk * pageBytes;
    m_info.beg_sector = first;
    m_info.num_sectors = blocks;
  }
  ImagePageInfo& Info() { return m_info; }
  // The window's bytes of a page of the image.
  uint8_t* Page(uint32_t block, uint32_t page) {
    return m_bytes.data() + (static_cast<size_t>(block - m_first) * m_pagesPerBlk + page) * m_pageBytes;
  }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_pagesPerBlk;
  uint32_t m_pageBytes;
  uint32_t m_first;
  ImagePageInfo m_info{};
};

class SchemeJob : public BbmFixture {
 protected:
  // Built by its ID but not initialised; the fixture releases it.
  BadBlockMgr* Constructed(uint32_t id, BadBlockMgr::BB_SCHEME_PARAMS params) {
    m_params = params;
    Host().ParamSet("Bad block handling type", id);
    BadBlockMgr* s = nullptr;
    EXPECT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
    return Keep(s);
  }
  BadBlockMgr* Constructed(uint32_t id) { return Constructed(id, SchemeParams(&Host())); }

  // Releases a scheme now; what its destructors wrote to the debug console.
  std::string Released(BadBlockMgr* s) {
    m_built.erase(std::remove(m_built.begin(), m_built.end(), s), m_built.end());
    ose::DebugClear();
    s->DeleteObj();
    return ose::DebugText();
  }

  // The bad-block handover after a power-up's detection: new devices, one
  // report per bad block in ascending order, the info array, the summary,
  // the judgement. The judgement's result, or -1 when an error ended it.
  int PowerUp(BadBlockMgr& s, const std::vector<std::vector<uint32_t>>& perSocket) {
    int result = -1;
    std::vector<uint8_t> info(m_params.dev_blocks, 0);
    for (size_t k = 0; k < perSocket.size(); ++k)
      for (uint32_t b : perSocket[k])
        if (b < info.size()) info[b] |= static_cast<uint8_t>(1u << k);
    Host().Run([&] {
      Report(s, perSocket);
      s.ReportBackBadBlock(info.data());
      s.PostBadBlockInfo();
      result = s.BadBlocksReadNotify();
    });
    return result;
  }

  // The scheme's own translation, the four pre-filled with the logical block.
  std::vector<uint32_t> Translate(BadBlockMgr& s, uint32_t logical) {
    uint32_t phys[4] = {logical, logical, logical, logical};
    EXPECT_TRUE(Host().Run([&] { s.BlockNumTranslate(logical, phys); })) << "logical " << logical;
    return std::vector<uint32_t>(phys, phys + 4);
  }

  // One page's answer.
  struct PageAnswer {
    bool ran = false;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
  };
  PageAnswer PageGet(BadBlockMgr& s, uint32_t block, uint32_t page, ImagePageInfo& window) {
    PageAnswer a;
    a.mode = static_cast<BadBlockMgr::DATA_MODE_E>(0x55);  // the scheme must set it
    a.ran = Host().Run([&] { s.PageDataGet(block, page, a.mode, a.data, window); });
    return a;
  }
  // A page of block 0 the scheme fills itself, as the socket gets it; empty
  // when an error ended the call or the socket got no buffer.
  std::vector<uint8_t> SchemePageGet(BadBlockMgr& s, uint32_t page, int socket, uint32_t pageBytes = kPageBytes) {
    ImageWindow w(1, 1);  // the scheme's own page needs no window
    PageAnswer a = PageGet(s, 0, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return std::vector<uint8_t>(a.data[socket], a.data[socket] + pageBytes);
  }
  // Page `page` of logical block `block` as socket index `socket` gets it
  // (the scheme's own page needs no window); empty when an error ended the
  // call or the socket got no buffer.
  std::vector<uint8_t> SocketPageGet(BadBlockMgr& s, uint32_t block, uint32_t page, int socket,
                                     BadBlockMgr::DATA_MODE_E* mode = nullptr, uint32_t pageBytes = kPageBytes) {
    ImageWindow w(0, 1);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << "block " << block << " page " << page << ": error "
                       << (Host().LastError() ? Host().LastError()->Code() : 0) << " " << LastText();
    if (mode) *mode = a.mode;
    if (!a.ran || !a.data[socket]) return {};
    return std::vector<uint8_t>(a.data[socket], a.data[socket] + pageBytes);
  }
  // The page of a block the scheme fills itself, as socket `socket` gets it.
  std::vector<uint8_t> SchemePageGetAt(BadBlockMgr& s, uint32_t block, uint32_t page, int socket = 0) {
    return SocketPageGet(s, block, page, socket);
  }
  // The read placement; NULL also when an error ended it.
  uint8_t* PageRead(BadBlockMgr& s, uint32_t block, uint32_t page, ImagePageInfo& window, bool* ran = nullptr) {
    uint8_t* p = reinterpret_cast<uint8_t*>(1);
    const bool ok = Host().Run([&] { s.PageDataGetRead(block, page, p, window); });
    if (ran) *ran = ok;
    return ok ? p : nullptr;
  }

  // The job refused while building: NULL from `make`, the error's code and
  // text; whatever was built is released for the next case.
  void RefusalExpect(const std::function<BadBlockMgr*()>& make, uint32_t code, const std::string& text) {
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(Host().LastError() ? Host().LastError()->Code() : 0u, code);
    EXPECT_EQ(Host().LastError() ? Host().LastError()->Text() : std::string(), text);
    for (auto it = m_built.rbegin(); it != m_built.rend(); ++it) (*it)->DeleteObj();
    m_built.clear();
  }

  // Partition layouts refused while building, each with 553 and its text.
  struct PartitionRefusal {
    std::vector<qmptest::Partition> parts;
    const char* text;
  };
  void PartitionRefusalsExpect(const std::function<BadBlockMgr*()>& make, const std::vector<PartitionRefusal>& rows) {
    for (const PartitionRefusal& r : rows) {
      SCOPED_TRACE(r.text);
      qmptest::PartitionsSet(Host(), r.parts);
      RefusalExpect(make, 553, r.text);
    }
  }

  // Bad-block detection over table pages as the algorithm runs it:
  // pages[i][s] is socket s's page i as bytes (empty = an erased page), each
  // byte one read word. Stops when the scheme answers 0; the answers in
  // `answers` when given. Whether the scheme filled the information.
  bool TableDetect(BadBlockMgr& s, const std::vector<std::vector<std::vector<uint8_t>>>& pages,
                   std::vector<uint8_t>* info, std::vector<int>* answers = nullptr) {
    bool filled = false;
    EXPECT_TRUE(Host().Run([&] {
      s.BB_InitialHandleBBMark();
      for (size_t i = 0; i < pages.size(); ++i) {
        std::vector<uint16_t> words[4];
        uint16_t* ptr[4];
        for (int k = 0; k < 4; ++k) {
          words[k].assign(kPageBytes, 0xFF);
          for (size_t n = 0; n < pages[i][k].size() && n < kPageBytes; ++n) words[k][n] = pages[i][k][n];
          ptr[k] = words[k].data();
        }
        const int r = s.BB_TableAnalyzeResult(static_cast<int>(i), ptr);
        if (answers) answers->push_back(r);
        if (!r) break;
      }
      info->assign(m_params.dev_blocks, 0);
      filled = s.BB_GetBadBlockInfo(info->data());
    })) << (Host().LastError() ? Host().LastError()->Text() : std::string());
    return filled;
  }

  bool EventLogHas(const std::string& line) {
    for (const std::string& l : Host().EventLog())
      if (l == line) return true;
    return false;
  }
};

// A scheme by its registration: unique ID, name, and class (which names its
// destructor's line).
struct SchemeEntry {
  uint32_t id;
  const char* name;
  const char* cls;
};

// A test per scheme of a table of SchemeEntry.
class SchemeEach : public SchemeJob, public testing::WithParamInterface<SchemeEntry> {
 public:
  static std::string ParamName(const testing::TestParamInfo<SchemeEntry>& i) { return i.param.cls; }

 protected:
  // Built by its ID, the scheme posts its name; released, it writes its own
  // destructor line before the base's.
  void RegistrationCheck() {
    BadBlockMgr* s = Build(GetParam().id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + GetParam().name));
    EXPECT_EQ(Released(s), std::string(GetParam().cls) + ": dtor\nBadBlockMgr: dtor\n");
  }
};
