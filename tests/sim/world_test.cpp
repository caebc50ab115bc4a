// The host driving the four-socket world: socket states, supplies, CE,
// failure reports, ranges, windows, image bytes and memory.
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaRegisters.h"

namespace {

using sim::SimHost;
using sim::SimImage;
using sim::SimWorld;
using sim::SimWorldConfig;
using Op = SimHost::ImageOperation;

// Read through the simulated bus on each call, so the value is current. Bits 12 to 15 hold one
// active bit per socket index, hence the shift by 12 in the test below.
uint16_t SocketRegister() { return *Reg16Ptr(simmap::FpgaRegAddr(simfpga::kRegSocket)); }

// Takes a socket index from 0 to 3 and converts it, because the host numbers its sockets
// differently: its socket 1 is index 3.
void State(SimHost& h, int socketIndex, uint32_t state) {
  h.SocketStateSet(state, static_cast<uint8_t>(SimHost::HostSocketOf(socketIndex)));
}

TEST(SimWorldSockets, TheSocketRegisterFollowsTheHostsSocketStates) {
  struct Step {
    const char* what;
    std::function<void(SimHost&)> act;
    uint8_t active;  // bit s = socket index s
  };
  // The steps act on one world in turn, so each mask builds on the one before and the order
  // matters. Population 0x0B is indices 0, 1 and 3; a report of mask 0x09 takes away 0 and 3 and
  // leaves 0x02. Sockets lost to a report ignore SKT_ACTIVE until JobBegin.
  const Step steps[] = {
      {"populated sockets start active", [](SimHost&) {}, 0x0B},
      {"host socket 1 is index 3", [](SimHost& h) { h.SocketStateSet(SKT_DISABLED, 1); }, 0x03},
      {"and comes back", [](SimHost& h) { h.SocketStateSet(SKT_ACTIVE, 1); }, 0x0B},
      {"an empty socket stays off", [](SimHost& h) { State(h, 2, SKT_ACTIVE); }, 0x0B},
      {"no such socket", [](SimHost& h) { h.SocketStateSet(SKT_ACTIVE, 5); }, 0x0B},
      {"a failure report switches sockets off",
       [](SimHost& h) { h.FailureReport(AlgorithmTypes::PROGRAM, 0x09, 0x5003, 0); }, 0x02},
      {"for the rest of the job", [](SimHost& h) { State(h, 0, SKT_ACTIVE), State(h, 3, SKT_ACTIVE); }, 0x02},
      {"a report of mask 0 changes nothing",
       [](SimHost& h) { h.FailureReport(AlgorithmTypes::VERIFY, 0x00, 0, 0); }, 0x02},
      {"a new job brings them back", [](SimHost& h) { h.JobBegin(); }, 0x0B},
  };
  SimWorld w(SimWorldConfig().Population(0x0B));
  EXPECT_EQ(w.Device(2), nullptr);
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.act(w.Host());
    EXPECT_EQ(SocketRegister() >> 12, st.active);
    EXPECT_EQ(w.Host().ActiveMaskGet(), st.active);
    // The shift binds tighter than the mask, so this tests bit s. With 0x02 just index 1 must be
    // active, and the empty index 2 must answer SKT_DISABLED like one that was switched off.
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(w.Host().SocketStateGet(static_cast<uint16_t>(SimHost::HostSocketOf(s))),
                st.active >> s & 1 ? SKT_ACTIVE : SKT_DISABLED)
          << s;
  }
}

TEST(SimWorldSockets, FailureReportsAreRecordedInOrderWithTheAnswerOfEach) {
  SimWorld w;
  SimHost& h = w.Host();
  h.FailureAnswerSet(1);
  // Queued answers are used up first, one per report; after them the value from FailureAnswerSet
  // applies. Four reports therefore get 0, 1, 0 and then 1.
  h.FailureAnswersSet({0, 1, 0});
  struct Row {
    AlgorithmTypes::DEV_OP_E op;
    uint8_t mask;
    uint32_t address;
    uint16_t data;
    uint8_t answer;
    uint8_t activeAfter;
  };
  // Each report removes its mask from the active sockets whatever the answer is: 0x0F becomes
  // 0x0E, 0x0A, 0x08 and 0x00.
  const Row rows[] = {
      {AlgorithmTypes::PROGRAM, 0x01, 0x00007005, 0x00, 0, 0x0E},
      {AlgorithmTypes::VERIFY, 0x04, 0x00012000, 0xA5, 1, 0x0A},
      {AlgorithmTypes::READ, 0x02, 0, 1, 0, 0x08},
      {AlgorithmTypes::ERASE, 0x08, 0x00FFF000, 0, 1, 0x00},  // the queue is used up: the default
  };
  std::vector<SimHost::FailureRecord> expected;
  for (const Row& r : rows) {
    EXPECT_EQ(h.FailureReport(r.op, r.mask, r.address, r.data), r.answer);
    EXPECT_EQ(h.ActiveMaskGet(), r.activeAfter);
    // The FPGA model is asked as well, since the host's own mask could change without the board
    // following.
    EXPECT_EQ(w.Fpga().ActiveMaskGet(), r.activeAfter);
    expected.push_back({r.op, r.mask, r.address, r.data, r.answer});
  }
  EXPECT_EQ(h.FailuresGet(), expected);
  // Failed sockets add up over the job: 0x01, 0x04, 0x02 and 0x08 together give 0x0F.
  EXPECT_EQ(h.FailedMaskGet(), 0x0F);
}

TEST(SimWorldPower, DevicesArePoweredWhileSupplies1And3AreAppliedAndOn) {
  struct Step {
    int supply;
    uint16_t level;
    uint32_t apply;
    bool powered;
  };
  // State carries from step to step. A level set with apply 0 is held back until a later call with
  // apply 1, on whichever supply, and then the held levels take effect together. So the third step
  // powers the devices through supply 2, although its own level is 0.
  const Step steps[] = {
      {1, 180, 0, false},  // pending
      {3, 175, 0, false},
      {2, 0, 1, true},     // apply switches them all
      {2, 330, 1, true},   // supply 2 plays no part
      {3, 0, 1, false},
      {3, 175, 1, true},
      {1, 0, 0, true},     // pending only
      {3, 175, 1, false},  // applies the pending 0 of supply 1
  };
  // Population 0x05 fills indices 0 and 2, the two devices the loop below looks at.
  SimWorld w(SimWorldConfig().Population(0x05));
  SimHost& h = w.Host();
  for (const Step& st : steps) {
    if (st.supply == 1) h.Supply1Set(st.level, st.apply);
    if (st.supply == 2) h.Supply2Set(st.level, st.apply);
    if (st.supply == 3) h.Supply3Set(st.level, st.apply);
    EXPECT_EQ(h.PoweredGet(), st.powered) << st.supply << " " << st.level << " " << st.apply;
    for (int s : {0, 2}) EXPECT_EQ(w.Device(s)->PoweredGet(), st.powered);
  }
}

TEST(SimWorldPower, PowerOffClearsTheDevicesVolatileStateButKeepsTheirPages) {
  SimWorld w;
  SimHost& h = w.Host();
  h.Supply1Set(180, 0);
  h.Supply3Set(175, 1);
  // Making the pin an output also drives it to the level given here, so CE goes low without a
  // PinLevelSet.
  h.PinModeSet(static_cast<PIN_NAME_E>(SimHost::kCePin), PIN_MODE_OUTPUT, PIN_LOW);
  EXPECT_FALSE(h.CePinHighGet());
  for (int s = 0; s < 4; ++s) EXPECT_FALSE(w.Device(s)->CeHighGet());
  // Writes to the gang port reach all four devices at once. The control word decides how a write
  // is taken: a command under 0x20000000, an address under 0x10000000. Both helpers put it back to
  // 0 so that the plain writes that follow count as data.
  Reg16Ptr gang(simmap::kGangDataPort);
  Reg32Ptr ctrl(simmap::FpgaRegAddr(simfpga::kRegControl));
  auto cmd = [&](uint8_t c) {
    *ctrl = 0x20000000;
    *gang = c;
    *ctrl = 0;
  };
  auto addr = [&](uint8_t a) {
    *ctrl = 0x10000000;
    *gang = a;
    *ctrl = 0;
  };
  cmd(0xFF);
  // Virtual time is moved on so that the reset has finished before the next command is sent.
  vclock::AdvanceNs(2000000);
  // Program page 1 of block 0 with 0x00 in byte 0, and enter OTP mode.
  cmd(0x80);
  // Five address cycles, column first: 0, 0 is column 0, and the row bytes 1, 0, 0 select page 1
  // of block 0.
  for (uint8_t a : {0, 0, 1, 0, 0}) addr(a);
  *gang = 0x00;
  cmd(0x10);
  // The program operation needs time to complete before the feature command that follows.
  vclock::AdvanceNs(300000);
  cmd(0xEF);
  addr(0x90);
  // The four parameter bytes of the feature at address 0x90; the 1 in the first switches OTP mode
  // on.
  for (uint8_t b : {1, 0, 0, 0}) *gang = b;
  // Must hold before the power cycle, otherwise the later check that OTP mode is off would prove
  // nothing.
  for (int s = 0; s < 4; ++s) ASSERT_TRUE(w.Device(s)->OtpModeGet());
  // Dropping supply 1 alone is enough to cut power, since the devices need supplies 1 and 3
  // together. Supply 3 stays at 175, so restoring supply 1 powers them again.
  h.Supply1Set(0, 1);
  h.Supply1Set(180, 1);
  for (int s = 0; s < 4; ++s) {
    EXPECT_FALSE(w.Device(s)->OtpModeGet()) << s;
    EXPECT_EQ(w.Device(s)->PageGet(0, 1)[0], 0x00) << s;
  }
  // CE follows the pin level the host drives.
  h.PinLevelSet(static_cast<PIN_NAME_E>(SimHost::kCePin), PIN_HIGH, 0, 0);
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(w.Device(s)->CeHighGet());
  // A low level on a pin other than kCePin must leave CE high on the devices.
  h.PinLevelSet(static_cast<PIN_NAME_E>(12), PIN_LOW, 0, 0);  // another pin
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(w.Device(s)->CeHighGet());
}

TEST(SimWorldConfigTest, BuildsDevicesWithTheirBadBlocksFaultsAndTheJob) {
  simnand::NandFaults::Fault f;
  f.eKind = simnand::NandFaults::Kind::kOtpLocked;
  // The config is built up by chained calls and handed to the world as one value. Population 0x0D
  // leaves index 1 empty. The bad block list given with -1 names no single socket and reaches
  // socket 0 too, while the list given with 3 must not.
  SimWorld w(SimWorldConfig()
                 .Population(0x0D)
                 .FactoryBad(-1, {5})
                 .FactoryBad(3, {77, 4095})
                 .Fault(2, f)
                 .Param("Bad block handling type", 1)
                 .Text("Name", "x")
                 .Image(std::vector<uint8_t>(100, 0x11), std::vector<uint8_t>(10, 0x22))
                 .WindowBlocks(8));
  EXPECT_EQ(w.Device(1), nullptr);
  EXPECT_TRUE(w.Device(0)->FactoryBadGet(5));
  EXPECT_FALSE(w.Device(0)->FactoryBadGet(77));
  EXPECT_TRUE(w.Device(3)->FactoryBadGet(77));
  EXPECT_TRUE(w.Device(3)->FactoryBadGet(4095));
  EXPECT_TRUE(w.Device(2)->FaultsGet().Has(simnand::NandFaults::Kind::kOtpLocked));
  EXPECT_FALSE(w.Device(0)->FaultsGet().Has(simnand::NandFaults::Kind::kOtpLocked));
  // Devices are named by the host's numbering, so index 3 is "socket 1".
  EXPECT_EQ(w.Device(3)->ConfigGet().sName, "socket 1");
  uint32_t v = 0;
  EXPECT_TRUE(w.Host().SFValueGet("Bad block handling type", &v));
  EXPECT_EQ(v, 1u);
  // Job info 18 is the length of the main image as decimal text, without padding: 100 bytes stay
  // "100" although they occupy a whole block.
  EXPECT_STREQ(w.Host().JobInfoStringGet(18), "100");
  EXPECT_STREQ(w.Host().JobInfoStringGet(19), "");
  EXPECT_EQ(w.Host().Image().BlocksGet(), 1u);
  EXPECT_TRUE(w.Host().Image().HasOtp());
}

TEST(SimWorldConfigTest, AFaultOutOfRangeIsRefused) {
  simnand::NandFaults::Fault bad;
  bad.eKind = simnand::NandFaults::Kind::kStuckBit;
  // Bits of a byte run from 0 to 7, so 9 names none. Building the config and building the world
  // both sit inside the checked expression, so the exception may come from either.
  bad.ucBit = 9;
  EXPECT_THROW(SimWorld(SimWorldConfig().Fault(0, bad)), std::invalid_argument);
}

// --- ranges and windows ------------------------------------------------------

TEST(SimHostRanges, SelectIsSeenAtOnceInsideEachKindsDomain) {
  // Three blocks of main image and a single OTP byte. That one byte is enough to make it an OTP
  // part, so sectors 4096 to 4125 start out selected for program.
  SimWorld w(SimWorldConfig().Image(std::vector<uint8_t>(3 * SimImage::kBlockBytes, 0), {1}));
  SimHost& h = w.Host();
  struct Row {
    uint32_t kind;
    uint32_t unit;
    bool initially;
  };
  const Row rows[] = {
      {0, 0, true},     {0, 4095, true},  {0, 4096, false},  // erase: every physical block
      {1, 0, true},     {1, 2, true},     {1, 3, false},     // program: the image's blocks
      {1, 4096, true},  {1, 4125, true},  {1, 4126, false},  // and the OTP sectors of an OTP part
      {2, 4096, false}, {2, 4125, false}, {2, 5, false},     // protect: nothing until asked
      {3, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.unit));
    EXPECT_EQ(h.RangeUnitSelected(r.kind, r.unit), r.initially);
    // Each row is flipped to the opposite of its start state, and the change has to be visible
    // without a commit.
    h.RangeUnitSelect(r.kind, r.unit, r.initially ? 0 : 1);
    bool inDomain = sim::SimRanges::InDomain(r.kind, r.unit);
    // A unit selected at first must now be off. One that was off comes on if it lies in its kind's
    // domain; outside the domain the request has no effect.
    EXPECT_EQ(h.RangeUnitSelected(r.kind, r.unit), !r.initially && inDomain);
  }
  // Kinds are separate.
  h.RangeUnitSelect(0, 7, 0);
  // Block 1 of the program range is in none of the rows, so it still has its default and shows
  // that the erase range was changed alone.
  EXPECT_TRUE(h.RangeUnitSelected(1, 1));
  EXPECT_FALSE(h.RangeUnitSelected(0, 7));
}

// Stands in for the algorithm: records the windows and answers what the
// test says, optionally acting on the host during the call.
class WindowRecorder : public AlgImagePaging {
 public:
  explicit WindowRecorder(SimHost& host) : m_host(host) {}
  // Program, Verify and Read share one path, so the recorder tells operations apart by the host's
  // current operation and not by the method called.
  int Program(ImagePageInfo& info) override { return Call(info); }
  int Verify(ImagePageInfo& info) override { return Call(info); }
  int Read(ImagePageInfo& info) override { return Call(info); }
  int VerifySecProt() override { return 0; }
  int ReadSecProt() override { return 0; }

  // Left empty, each window succeeds with 0. A nonzero return ends the operation and becomes its
  // result.
  std::function<int(SimHost&, ImagePageInfo&)> onCall;
  std::vector<uint32_t> ops;

 private:
  int Call(ImagePageInfo& info) {
    // Noted before the callback runs, so a window whose callback raises is still on record.
    ops.push_back(m_host.CurrentOperationGet()[0]);
    return onCall ? onCall(m_host, info) : 0;
  }
  // Held by reference: the host has to outlive the recorder.
  SimHost& m_host;
};

// Sets up a nine-block pattern with its last half block cut off, an OTP part of one page and 3
// bytes, and windows of four blocks. By default that gives main windows starting at 0, 4 and 8,
// and then the OTP window.
struct WindowTest : ::testing::Test {
  static constexpr uint32_t kBlocks = 9;
  // 8.5 blocks of image: the last block is half padding.
  WindowTest()
      : m_image(SimImage::Pattern(kBlocks)),
        m_world(SimWorldConfig()
                    .Image(std::vector<uint8_t>(m_image.begin(), m_image.end() - SimImage::kBlockBytes / 2),
                           std::vector<uint8_t>(SimImage::kPageBytes + 3, 0x5A))
                    .WindowBlocks(4)),
        m_alg(m_world.Host()) {}
  SimHost& Host() { return m_world.Host(); }
  // Reduces the recorded calls to their first sectors, so a test can compare which windows came
  // and in what order.
  std::vector<uint32_t> Firsts() {
    std::vector<uint32_t> v;
    for (const SimHost::WindowCall& c : Host().WindowCallsGet()) v.push_back(c.info.beg_sector);
    return v;
  }
  // The declaration order is needed: the world's image is cut from m_image and the recorder takes
  // the world's host, so each member must be built before the next. Destruction in reverse lets
  // the recorder go before its host.
  std::vector<uint8_t> m_image;
  SimWorld m_world;
  WindowRecorder m_alg;
};

TEST_F(WindowTest, WindowsAreWholeBlocksWithTheOtpSectorsLast) {
  EXPECT_EQ(Host().ImageOperationRun(m_alg, Op::kProgram), 0);
  struct Row {
    uint32_t first;
    uint32_t count;
    uint32_t offset;
  };
  // 8.5 blocks round up to 9, which windows of 4 split into 4, 4 and 1. The 30 OTP sectors follow
  // in a window of their own at offset 0x21000000, where the device's main area ends.
  const Row rows[] = {{0, 4, 0}, {4, 4, 4 * SimImage::kBlockBytes}, {8, 1, 8 * SimImage::kBlockBytes},
                      {4096, 30, 0x21000000}};
  const auto& calls = Host().WindowCallsGet();
  ASSERT_EQ(calls.size(), 4u);
  const uint8_t* main = Host().Image().MainData();
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const ImagePageInfo& info = calls[i].info;
    EXPECT_EQ(info.beg_sector, rows[i].first);
    EXPECT_EQ(info.num_sectors, rows[i].count);
    EXPECT_EQ(info.beg_offset, rows[i].offset);
    EXPECT_EQ(info.beg_offset_hi, 0u);
    EXPECT_EQ(info.paging_mode, 0u);
    uint32_t bytes = i < 3 ? rows[i].count * SimImage::kBlockBytes : SimImage::kOtpBytes;
    // end_data_p points at the last byte itself, not one past it, hence the 1 added here and in
    // the other size checks.
    EXPECT_EQ(info.end_data_p - info.beg_data_p + 1, static_cast<ptrdiff_t>(bytes));
    // Main windows point straight into the host's image buffer. The OTP window is checked by size
    // and content instead.
    if (i < 3) {
      EXPECT_EQ(info.beg_data_p, main + size_t{rows[i].first} * SimImage::kBlockBytes);
    }
  }
  // The last block: image bytes, then 0xFF pages.
  const uint8_t* last = calls[2].info.beg_data_p;
  size_t half = SimImage::kBlockBytes / 2;
  EXPECT_TRUE(std::equal(last, last + half, m_image.begin() + 8 * SimImage::kBlockBytes));
  EXPECT_TRUE(std::all_of(last + half, last + SimImage::kBlockBytes, [](uint8_t b) { return b == 0xFF; }));
  // The OTP part: the given bytes, then 0xFF.
  const uint8_t* otp = calls[3].info.beg_data_p;
  EXPECT_EQ(otp[0], 0x5A);
  EXPECT_EQ(otp[SimImage::kPageBytes + 2], 0x5A);
  EXPECT_EQ(otp[SimImage::kPageBytes + 3], 0xFF);
  EXPECT_EQ(m_alg.ops, (std::vector<uint32_t>{3, 3, 3, 3}));
  // The reported size is that of the bytes given, 8.5 blocks, not of the 9 padded ones.
  EXPECT_STREQ(Host().JobInfoStringGet(18), std::to_string(8 * SimImage::kBlockBytes + half).c_str());
}

TEST_F(WindowTest, TheCommittedRangeDecidesWhichWindowsAreHandedOver) {
  struct Row {
    const char* what;
    std::function<int(SimHost&, ImagePageInfo&)> during;
    std::vector<uint32_t> firsts;
    int result;
  };
  // Switches off count units of the program range from first on. The commit is a choice because
  // selection queries see the change at once, while the windows follow it after a commit.
  auto deselect = [](SimHost& h, uint32_t first, uint32_t count, bool commit) {
    for (uint32_t b = first; b < first + count; ++b) h.RangeUnitSelect(1, b, 0);
    if (commit) h.RangeUnitCommit();
  };
  const Row rows[] = {
      {"everything", nullptr, {0, 4, 8, 4096}, 0},
      {"a commit drops the windows left without a block",
       [&](SimHost& h, ImagePageInfo& i) {
         // Runs during the first window's call, so it shows that a commit affects windows still to
         // come in the same operation.
         if (i.beg_sector == 0) deselect(h, 4, 4, true);
         return 0;
       },
       {0, 8, 4096}, 0},
      {"deselected without a commit: still handed over, the block not selected",
       [&](SimHost& h, ImagePageInfo& i) {
         if (i.beg_sector == 0) deselect(h, 4, 4, false);
         if (i.beg_sector == 4) {
           // The algorithm must ask for each block itself: the window is still handed over, but
           // its blocks already read as off.
           EXPECT_FALSE(h.RangeUnitSelected(1, 5));
         }
         return 0;
       },
       {0, 4, 8, 4096}, 0},
      {"one block left keeps its window",
       [&](SimHost& h, ImagePageInfo& i) {
         // Takes out blocks 4 to 6. Block 7 remains, and the window still starts at 4 and is not
         // trimmed to it.
         if (i.beg_sector == 0) deselect(h, 4, 3, true);
         return 0;
       },
       {0, 4, 8, 4096}, 0},
      {"no OTP sector selected: no OTP window",
       [&](SimHost& h, ImagePageInfo& i) {
         if (i.beg_sector == 0) deselect(h, 4096, 30, true);
         return 0;
       },
       {0, 4, 8}, 0},
      {"a failing window ends the operation", [](SimHost&, ImagePageInfo& i) { return i.beg_sector == 4 ? 6 : 0; },
       {0, 4}, 6},
      {"so does a raised error",
       [](SimHost& h, ImagePageInfo&) {
         h.ExceptionThrow(553, 1, "x.cpp", "boom");
         return 0;
       },
       {0}, SimHost::kRaised},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Range changes outlive an operation, so without a new job the blocks one row takes out would
    // be absent in the next.
    Host().JobBegin();
    m_alg.onCall = r.during;
    // A failing window passes its own code through, here 6, while a raised error is caught in the
    // host and reported as kRaised.
    EXPECT_EQ(Host().ImageOperationRun(m_alg, Op::kVerify), r.result);
    EXPECT_EQ(Firsts(), r.firsts);
  }
  EXPECT_EQ(Host().LastError()->Text(), "boom");
  EXPECT_EQ(Host().CurrentOperationGet()[0], 0u);  // only during a call
}

TEST_F(WindowTest, BlocksSelectedPastTheImageComeInWindowsOfErasedPages) {
  // As a scheme adds its table blocks at the top of the device.
  for (uint32_t b : {100u, 4095u}) Host().RangeUnitSelect(1, b, 1);
  Host().RangeUnitCommit();
  // One block and one page fill block 20 and reach into 21, so the part occupies both and the rest
  // of 21 is padding. Adding at 21 is then refused, as is block 8, which belongs to the image even
  // though half of it is padding.
  ASSERT_TRUE(Host().ImagePartAdd(20, std::vector<uint8_t>(SimImage::kBlockBytes + SimImage::kPageBytes, 0x3C)));
  EXPECT_FALSE(Host().ImagePartAdd(21, std::vector<uint8_t>(1, 0))) << "over the part";
  EXPECT_FALSE(Host().ImagePartAdd(8, std::vector<uint8_t>(1, 0))) << "over the image";
  EXPECT_FALSE(Host().ImagePartAdd(4095, std::vector<uint8_t>(SimImage::kBlockBytes + 1, 0))) << "past the device";
  // The part's blocks join the default range; the image size reaches its end.
  EXPECT_STREQ(Host().JobInfoStringGet(18),
               std::to_string(21 * SimImage::kBlockBytes + SimImage::kPageBytes).c_str());
  Host().RangeUnitSelect(1, 4095, 1);
  // As a scheme takes an image block out of the range.
  Host().RangeUnitSelect(1, 6, 0);
  Host().RangeUnitCommit();

  // The bytes each window shows during its call (erased windows are the
  // host's for that call only).
  std::vector<std::pair<uint8_t, uint8_t>> seen;
  m_alg.onCall = [&](SimHost&, ImagePageInfo& i) {
    seen.emplace_back(*i.beg_data_p, *i.end_data_p);
    return 0;
  };
  for (Op op : {Op::kProgram, Op::kRead}) {
    SCOPED_TRACE(static_cast<int>(op));
    seen.clear();
    ASSERT_EQ(Host().ImageOperationRun(m_alg, op), 0);
    // Block 6 is off, yet program shows blocks 4 to 7 as one window and leaves the skipping to the
    // algorithm. Read splits them into 4 to 5 and 7, and in the same way cuts the window at 4092
    // down to block 4095.
    struct Row {
      uint32_t first, count;
      int fill;  // -1: the image's bytes
    };
    // Cut on the grid of 4 and where data starts or ends. A read asks no
    // range: its windows are cut again to the blocks selected in them.
    const std::vector<Row> rows =
        op == Op::kProgram
            ? std::vector<Row>{{0, 4, -1}, {4, 4, -1}, {8, 1, -1}, {20, 2, 0x3C}, {4092, 4, 0xFF}, {4096, 30, -1}}
            : std::vector<Row>{{0, 4, -1},     {4, 2, -1},     {7, 1, -1},     {8, 1, -1},
                               {20, 2, 0x3C}, {4095, 1, 0xFF}, {4096, 30, -1}};
    // The list covers the latest operation alone: no new job starts between the two passes, and
    // the count still matches each one.
    const auto& calls = Host().WindowCallsGet();
    ASSERT_EQ(calls.size(), rows.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      const ImagePageInfo& info = calls[i].info;
      EXPECT_EQ(info.beg_sector, rows[i].first) << i;
      EXPECT_EQ(info.num_sectors, rows[i].count) << i;
      if (rows[i].first >= 4096) continue;
      const uint64_t offset = uint64_t{rows[i].first} * SimImage::kBlockBytes;
      EXPECT_EQ(info.beg_offset, static_cast<uint32_t>(offset)) << i;
      EXPECT_EQ(info.end_data_p - info.beg_data_p + 1, static_cast<ptrdiff_t>(rows[i].count * SimImage::kBlockBytes));
      if (op == Op::kProgram && rows[i].fill >= 0) {
        EXPECT_EQ(seen[i].first, rows[i].fill) << i;
        // The window at 20 ends inside block 21, beyond the one page of data there, so its last
        // byte is 0xFF while its first is 0x3C.
        EXPECT_EQ(seen[i].second, rows[i].first == 20 ? 0xFF : rows[i].fill) << i;  // the part's padding
      }
      if (op == Op::kRead) {
        EXPECT_EQ(seen[i].first, 0x00) << i;  // read-back starts cleared
      }
    }
  }
  // What the read stored: the image's blocks in the host's copy of the
  // image, the blocks past it kept beside; nothing for a block not read.
  EXPECT_EQ(Host().ReadBackBlockGet(7), Host().ReadBackGet().data() + 7 * SimImage::kBlockBytes);
  // Blocks 20 and 21 were read in one window and are kept next to each other, so their addresses
  // differ by exactly one block. Block 4094 lay in a program window but was not selected, so the
  // read stored nothing for it.
  ASSERT_NE(Host().ReadBackBlockGet(21), nullptr);
  EXPECT_EQ(Host().ReadBackBlockGet(21) - Host().ReadBackBlockGet(20), SimImage::kBlockBytes);
  EXPECT_NE(Host().ReadBackBlockGet(4095), nullptr);
  EXPECT_EQ(Host().ReadBackBlockGet(22), nullptr);
  EXPECT_EQ(Host().ReadBackBlockGet(4094), nullptr);
  // Block 100 was deselected before the part came: the part resets the
  // default range, the scheme selects again after.
  EXPECT_FALSE(Host().RangeUnitSelected(1, 100));
}

TEST_F(WindowTest, TheSuperBoostStreamRunsOverTheWholeDeviceBuffer) {
  const uint64_t end = uint64_t{kBlocks} * SimImage::kBlockBytes;  // the padded image's end
  std::vector<uint8_t> got(64, 0xEE);
  // 32 bytes of the last block's padding and 32 bytes past the image: the stream crosses the
  // image's end without a break, and both sides read as 0xFF.
  ASSERT_TRUE(Host().StreamRead(end - 32, got.data(), 64));
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 0xFF; }));
  ASSERT_TRUE(Host().StreamRead(SimImage::kBlockBytes, got.data(), 64));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), m_image.begin() + SimImage::kBlockBytes));
  // The last start at which 64 bytes still fit. One byte further on, the read is refused as a
  // whole instead of being shortened.
  EXPECT_TRUE(Host().StreamRead(SimImage::kDeviceBytes - 64, got.data(), 64));
  EXPECT_FALSE(Host().StreamRead(SimImage::kDeviceBytes - 63, got.data(), 64)) << "past the device";
}

TEST_F(WindowTest, AProgramPassNotesTheBlocksItOwedThatTheAlgorithmNeverAskedAbout) {
  // A stand-in for the algorithm that goes through its windows up to a
  // block count of 4094, as the core does with its scheme's.
  m_alg.onCall = [](SimHost& h, ImagePageInfo& i) {
    // Asking whether a block is selected is what counts as dealing with it. The limit leaves 4094
    // and 4095 unasked, and the OTP window, which starts at 4096, asks nothing at all.
    for (uint32_t b = i.beg_sector; b < i.beg_sector + i.num_sectors && b < 4094; ++b) h.RangeUnitSelected(1, b);
    return 0;
  };
  EXPECT_EQ(Host().ImageOperationRun(m_alg, Op::kProgram), 0);
  // The OTP sectors went unasked too, yet the list is empty: it does not report them.
  EXPECT_TRUE(Host().LeftOutGet().empty());

  for (uint32_t b : {4093u, 4094u, 4095u}) Host().RangeUnitSelect(1, b, 1);
  Host().RangeUnitCommit();
  Host().RangeUnitSelect(1, 3000, 1);  // never committed: its window is never handed over
  EXPECT_EQ(Host().ImageOperationRun(m_alg, Op::kProgram), 0);
  // Block 4093 is missing from the list because the callback asked about it in the window that
  // starts at 4092. Block 3000 is listed because being selected is enough to be owed, even without
  // a commit.
  EXPECT_EQ(Host().LeftOutGet(), (std::vector<uint32_t>{3000, 4094, 4095}));
  // Verify and read owe nothing; a pass that fails says nothing either.
  EXPECT_EQ(Host().ImageOperationRun(m_alg, Op::kVerify), 0);
  // The three entries are those of the program pass before; a verify does not reset them. The
  // failing program pass below does.
  EXPECT_EQ(Host().LeftOutGet().size(), 3u);
  m_alg.onCall = [](SimHost&, ImagePageInfo&) { return 6; };
  EXPECT_EQ(Host().ImageOperationRun(m_alg, Op::kProgram), 6);
  EXPECT_TRUE(Host().LeftOutGet().empty());
}

TEST_F(WindowTest, EachOperationSetsItsCurrentOperationAndReadFillsTheReadBackCopy) {
  struct Row {
    Op op;
    uint32_t current;
  };
  // The numbers are what CurrentOperationGet shows during the calls. Read is 0, the same value as
  // outside a call, so the four entries per run are what show that its windows came.
  for (Row r : {Row{Op::kProgram, 3}, Row{Op::kVerify, 10}, Row{Op::kVerifyRead, 13}, Row{Op::kRead, 0}}) {
    m_alg.ops.clear();
    m_alg.onCall = nullptr;
    Host().ImageOperationRun(m_alg, r.op);
    EXPECT_EQ(m_alg.ops, std::vector<uint32_t>(4, r.current));
  }
  m_alg.onCall = [](SimHost&, ImagePageInfo& i) {
    // Marks each window with the low byte of its first sector. Block 5 lies in the window starting
    // at 4 and so reads back as 4; 4096 cut to a byte is 0.
    std::fill(i.beg_data_p, i.end_data_p + 1, static_cast<uint8_t>(i.beg_sector));
    return 0;
  };
  Host().ImageOperationRun(m_alg, Op::kRead);
  const std::vector<uint8_t>& rb = Host().ReadBackGet();
  // The read-back copy is the nine padded blocks with the OTP part directly behind them, so the
  // OTP bytes start at index kBlocks * kBlockBytes.
  ASSERT_EQ(rb.size(), kBlocks * SimImage::kBlockBytes + SimImage::kOtpBytes);
  EXPECT_EQ(rb[5 * SimImage::kBlockBytes], 4);
  EXPECT_EQ(rb[kBlocks * SimImage::kBlockBytes], static_cast<uint8_t>(4096));
  EXPECT_EQ(Host().Image().MainData()[0], m_image[0]);  // the image itself is untouched
}

TEST_F(WindowTest, ImageBytesByHostOffsetFollowTheSectorGroups) {
  struct Row {
    const char* what;
    uint32_t offset;
    uint32_t length;
    uint32_t copied;
    int first;  // expected first byte, -1 none
  };
  const uint32_t end = kBlocks * SimImage::kBlockBytes;
  // A request is cut at the end of the area it starts in. From 4 bytes before 0x21000000, 16 bytes
  // asked give 4 and do not run on into the OTP sectors. The OTP data is one page and 3 bytes
  // long, so sector 4097 still starts with 0x5A and 4098 is erased.
  const Row rows[] = {
      {"block 1", SimImage::kBlockBytes, 64, 64, m_image[SimImage::kBlockBytes]},
      {"padding of the last block", end - 1, 1, 1, 0xFF},
      {"across the end of the image: erased pages after it", end - 10, 64, 64, 0xFF},
      {"past the image: the buffer's erased pages", end, 64, 64, 0xFF},
      {"the device's last bytes", 0x21000000 - 4, 16, 4, 0xFF},
      {"OTP sector 4096", 0x21000000, 16, 16, 0x5A},
      {"OTP sector 4097", 0x21000000 + SimImage::kPageBytes, 16, 16, 0x5A},
      {"OTP sector 4098", 0x21000000 + 2 * SimImage::kPageBytes, 16, 16, 0xFF},
      {"past the OTP sectors", 0x21000000 + SimImage::kOtpBytes - 4, 16, 4, 0xFF},
      {"beyond both", 0x21000000 + SimImage::kOtpBytes, 16, 0, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // One byte more than the longest request of 64, so the byte after the copied ones can be
    // checked in each row, even at index 64. It must keep its 0xEE.
    std::vector<uint8_t> buf(65, 0xEE);
    uint8_t* p = buf.data();
    EXPECT_EQ(Host().ImageBufGet(r.offset, &p, r.length), r.copied);
    if (r.first >= 0) {
      EXPECT_EQ(buf[0], r.first);
    }
    EXPECT_EQ(buf[r.copied], 0xEE);
  }
  // Without a destination nothing is copied and the count is 0.
  EXPECT_EQ(Host().ImageBufGet(0, nullptr, 4), 0u);
}

// --- memory, abort, work space ------------------------------------------------

TEST(SimHostMemory, FailureInjectionAndLeakCount) {
  struct Row {
    const char* what;
    uint32_t after;
    uint32_t count;
    std::vector<bool> served;  // of the next requests
  };
  // The first number is how many requests are served before failures start, the second how many
  // then fail, with 0 meaning no end. So 2 and 1 serve two, refuse the third and serve the fourth.
  const Row rows[] = {
      {"the first fails", 0, 1, {false, true, true}},
      {"the third fails", 2, 1, {true, true, false, true}},
      {"two in a row", 1, 2, {true, false, false, true}},
      {"every one from the second", 1, 0, {true, false, false, false, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SimHost h;
    h.MemFailSet(r.after, r.count);
    std::vector<void*> taken;
    for (size_t i = 0; i < r.served.size(); ++i) {
      void* p = h.MemAlloc(16);
      EXPECT_EQ(p != nullptr, r.served[i]) << "request " << i;
      if (p) taken.push_back(p);
    }
    // Refused requests count as requests too, while the live count covers just those that were
    // served.
    EXPECT_EQ(h.MemAllocCountGet(), r.served.size());
    EXPECT_EQ(h.MemLiveCount(), taken.size());
    for (void* p : taken) h.MemFree(p);
    EXPECT_EQ(h.MemLiveCount(), 0u);
  }
}

TEST(SimHostJob, AbortAfterNChecksAndTheWorkSpace) {
  SimHost h;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(h.SysEvtChk(), 0);  // never by default
  // Two checks pass and the abort shows from the third on, and it stays. Counting starts afresh
  // here: the ten checks above are not part of the 4 expected below.
  h.AbortAfterSet(2);
  EXPECT_EQ(h.SysEvtChk(), 0);
  EXPECT_EQ(h.SysEvtChk(), 0);
  EXPECT_NE(h.SysEvtChk(), 0);
  EXPECT_NE(h.SysEvtChk(), 0);
  EXPECT_EQ(h.SysEvtChkCountGet(), 4u);
  // Starts out non-null, so the null found afterwards must have been written by WorkSpaceGet,
  // which does so when no work space is set.
  void* base = &h;
  EXPECT_EQ(h.WorkSpaceGet(&base), 0u);
  EXPECT_EQ(base, nullptr);
  h.WorkSpaceSet(4096);
  EXPECT_EQ(h.WorkSpaceGet(&base), 4096u);
  EXPECT_NE(base, nullptr);
  h.JobTypeSet(1);
  EXPECT_EQ(h.JobTypeGet(), 1u);
}

TEST(SimHostJob, AbortOnceTheClockReachesItsMark) {
  SimHost h;
  // The mark is taken relative to the present time, as the virtual clock need not stand at 0 when
  // the test starts.
  h.AbortAtClockSet(vclock::NowNs() + 1000);
  EXPECT_EQ(h.SysEvtChk(), 0);
  vclock::AdvanceNs(999);
  EXPECT_EQ(h.SysEvtChk(), 0);
  // 999 ns were one short. At exactly 1000 the mark counts as reached, and the abort then shows on
  // each check.
  vclock::AdvanceNs(1);
  EXPECT_NE(h.SysEvtChk(), 0);
  EXPECT_NE(h.SysEvtChk(), 0);
  // Moving the mark out of reach ends the abort, so it follows from the clock and the mark at each
  // check and is not latched.
  h.AbortAtClockSet(UINT64_MAX);
  EXPECT_EQ(h.SysEvtChk(), 0);
}

}  // namespace
