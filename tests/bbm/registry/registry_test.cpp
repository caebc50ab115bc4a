// The scheme registry: registration order and listing, construction by the
// job's selector, lookups, and the errors of each.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "algorithm/LmAlgMain.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace {

// The 178 schemes in their registration order.
struct Listed {
  // Counts from 1, so it is the array index plus one: 0x35 has position 3 and sits at index 2. It
  // is only printed when a name differs; the order check itself walks the array index.
  int position;
  // Not a key. "Tarvelino2" stands for both 0x33 and 0x41, and "Skip with Partition style" for
  // 0x42, 0x78 and 0x95, so schemes are matched by id and the name is compared afterwards.
  const char* name;
  uint32_t id;
};
// The sequence of the rows is what the order test checks, and the ids do not ascend. A new
// scheme's row therefore goes where the scheme is registered, not where its id would sort, and the
// positions after it move up by one.
const Listed kOrder[] = {
    {1, "None", 0x0}, {2, "Skip Bad Blocks", 0x1}, {3, "Brenzholt Mode4 style", 0x35},
    {4, "Brenzholt Mode5 style", 0x48}, {5, "File System style", 0xB}, {6, "Samsung GBBM2", 0x21},
    {7, "Samsung GBBM2_UPCB", 0x1C}, {8, "Skip Quostel", 0x27}, {9, "Tarvelino2", 0x33},
    {10, "Skip with Specail Bad Block Mark", 0x3C}, {11, "Samsung Windows CE style", 0x10},
    {12, "1000 Logical Block Skip", 0x15}, {13, "1000 Logical Block Skip 2.0", 0x36}, {14, "Tarvelino2", 0x41},
    {15, "Skip with Partition style", 0x42}, {16, "Qualcomm MSM6100 style", 0x6},
    {17, "Qualcomm Multiple Partition style", 0x1A}, {18, "Qualcomm MSM6100 EFS style", 0x9},
    {19, "Skip_Korrelin", 0x58}, {20, "Skip with KVT", 0x54}, {21, "Quostel MultiPartition", 0x5D},
    {22, "Skip with Required Good Blocks", 0x5E}, {23, "Generic Multiple Partition", 0x74},
    {24, "X-Loader Skip", 0x72}, {25, "Qualcomm Multiple Partition v2.1", 0x73},
    {26, "Skip Bad Blocks for MLC", 0x62}, {27, "GBBM v2.2 for QEL Image Format", 0x5F},
    {28, "Skip Bad Blocks within PrivateArea", 0x6B}, {29, "Monahans BBM", 0x6C}, {30, "OVRA GBBM v2.2", 0x70},
    {31, "Skip with Partition style", 0x78}, {32, "Samsung PocketMory Filesystem", 0x6F},
    {33, "Datalight FlashFX Pro 3.0", 0x4C}, {34, "Marvell File System", 0x69},
    {35, "MTK File Trans format", 0x63}, {36, "VOR No Map style", 0x7F}, {37, "NFC MPF", 0x81},
    {38, "Skip_MX31", 0x86}, {39, "Ostrevan Navigation Skip", 0x17}, {40, "Qualcomm MSM6280 EFS style", 0x38},
    {41, "Skip bad blocks MLC2", 0x8A}, {42, "Skip bad blocks MLC4", 0xB0}, {43, "Skip bad blocks MLC5", 0xBA},
    {44, "BBM_ReadBack", 0x8C}, {45, "TI X-Loader and FFX3.0", 0x8D},
    {46, "FlashFX Pro 3.0 with MarvelECC", 0x8E}, {47, "Skip with Partition style", 0x95},
    {48, "Drevamund Navigation large blocks", 0x96}, {49, "Qualcomm MSM EFS Skip", 0x2B},
    {50, "BBM ICERA", 0x98}, {51, "Infinion Multiple Partitions style", 0x88},
    {52, "Multiple Parition Skip for MLC", 0x99}, {53, "Skip bad blocks MLC3", 0x8B},
    {54, "Mixed style Multiple Partition", 0x9C}, {55, "MTK NAND FDM 4.5", 0x9D},
    {56, "Multi-Partition w NFC an BBT", 0xA0}, {57, "Samsung GBBM2.2 For ZUA File", 0x4D},
    {58, "Skip HCC EFFS", 0xA6}, {59, "Generic MPF NFC_IMX_ECC & BBT", 0xAD}, {60, "Halvistor NAND", 0xAE},
    {61, "TOV File System for TKW3B", 0x92}, {62, "Skip with Atmel BBM Largepage", 0xB5},
    {63, "BroadCom XOR Remapping", 0x56}, {64, "Skip_MX51", 0xB1}, {65, "Skip_iMX51_2Kpage", 0xC5},
    {66, "Multiple Partition Uboot", 0xB8}, {67, "Skip in Partitions with Table", 0xB7},
    {68, "Tessvik Multiple Partition style", 0xBE}, {69, "Skip With Monahans ECC", 0xC0},
    {70, "Monahans with AtmelECC", 0xC9}, {71, "Datalight FlashFX Pro 3.3", 0xCE},
    {72, "Mixed style Multiple Partition", 0xCB}, {73, "FlashFX Pro 3.3 with BCM5892", 0xD0},
    {74, "Block 0 Only", 0xD1}, {75, "XSR with ADI solution", 0xAC}, {76, "MTK QPD/RW7/TJ3 Style", 0xB2},
    {77, "YUQ NAND Training", 0x94}, {78, "Datalight FlashFX Pro 4.1", 0xD2},
    {79, "FlashFX Pro 4.1 with OMAP", 0xD4}, {80, "MTK_MTD_MP", 0xD5}, {81, "MTK_MTD_MP", 0xD6},
    {82, "Skip with Partition V21 style", 0xD7}, {83, "Qualcomm Multiple Partition style", 0xD9},
    {84, "VOR No Map Config style", 0xA9}, {85, "Generic MPF NFC BBT ECC", 0xDC},
    {86, "QMP with Special BB Mark", 0xDB}, {87, "Zorimatic R714 0.4", 0xB6}, {88, "Dunvaris RBA style", 0xDE},
    {89, "Tessvik Multiple Partition V2 style", 0xDD}, {90, "Boot Rom", 0xE1}, {91, "Skip_VXQ_BBT", 0xE3},
    {92, "Monahans with InternalECC", 0xE6}, {93, "Monahans with InternalECC V2", 0xE9},
    {94, "MTK QPD/RW7/TJ3 Style V306", 0xB9}, {95, "MTK QPD/RW7/TJ3 Style V310", 0xE8},
    {96, "Monahans_FX41_MIX", 0xEC}, {97, "Skip MPF QRVN", 0xED}, {98, "QMP with BRCM ECC", 0xE7},
    {99, "MTK Android Nand Writer 6516", 0xEE}, {100, "BBM ICERA 4bit ECC", 0xF0},
    {101, "Skip With ReedSolomonECC", 0xF2}, {102, "Multi bad block scheme multi partition style", 0xF3},
    {103, "Mirelkor Bad Block Management", 0x76}, {104, "Skip_VXQ_BBT_MPF", 0xF4}, {105, "Gallovar", 0xDA},
    {106, "Skip BBT", 0xF7}, {107, "Monahans with BCH ECC", 0xF8}, {108, "Skip BCH24-EC", 0xFB},
    {109, "Multi bad block scheme multi partition style", 0xF9}, {110, "MPF MECC", 0xEA},
    {111, "Skip with Check image ECC", 0xFE}, {112, "MPF IECC", 0x101}, {113, "Generic MPF NFC IMX25 BBT", 0xFC},
    {114, "Trelvon UBI Style", 0xFA}, {115, "Skip with mixed ECC", 0x103}, {116, "Skip ECC BL", 0x105},
    {117, "Samsung GBBM2 XSR", 0x106}, {118, "Datalight FlashFX Tera", 0x107}, {119, "QMP v2.1 Enhance", 0x10A},
    {120, "Skip Orvesk", 0x10B}, {121, "Generic MPF IMX27 BBT", 0x10E}, {122, "RBAZKT25", 0x113},
    {123, "ADI With Zelfs System", 0xA3}, {124, "Skip With 3 ByteECC", 0x116}, {125, "RBAZKT14", 0x115},
    {126, "Qualcomm V2.1 FlashFXPro 4", 0x117}, {127, "RBAZKT22", 0x118},
    {128, "Generic MPF NFC IMX28 BBT", 0x119}, {129, "MPF - Davinci", 0x11C},
    {130, "Marvell Multiple Partition style", 0x11B}, {131, "SKIP OMAP4QV3300", 0xE4},
    {132, "Tessvik Multiple Partition V3 Ilvaro", 0x100}, {133, "BBM DRUV", 0x4B},
    {134, "Trelvon Multiple Partition style", 0x9A}, {135, "UBIFS Multiple Partition Style", 0x11A},
    {136, "BCM Rererved Style", 0xC1}, {137, "Tessvik Multiple Partition V2.1", 0xA7},
    {138, "BBM_Calvenor", 0x109}, {139, "V6200 Multiple Partition style", 0x75}, {140, "None_IgnoreBB", 0x111},
    {141, "BBM_Calvenor_UBI", 0x114}, {142, "Skip VXQ BBT MPF V2", 0x110}, {143, "Generic MPF NFC BBT ECC", 0x121},
    {144, "Generic MPF NFC BBT ECC", 0x123}, {145, "Skip QLN", 0x10D}, {146, "Skip MTK8636", 0x122},
    {147, "BBM_Reserve_BBT", 0x11E}, {148, "BBM Mixed QP4417", 0x11F}, {149, "T7XX UBIFS Style", 0x104},
    {150, "Tessvik Multiple Partition v4", 0x124}, {151, "QMP with Partial OOB Region", 0x125},
    {152, "Skip With 3ByteSAMECC", 0x127}, {153, "Tessvik Multiple Partition v4.1", 0x126},
    {154, "MP with MX6 BCH ECC", 0x128}, {155, "QMP v21 En with BB Limitation", 0x12A},
    {156, "Trelvon QX3315E Ubi Style", 0xFD}, {157, "Skip Bad Blocks with ECC", 0x12B},
    {158, "ST Skip Bad Blocks", 0x11D}, {159, "BBM ZUV", 0x12C}, {160, "Skip VXQ BBT MPF V2 2PBBT", 0x12F},
    {161, "MP BBT with 12BitECC", 0x12E}, {162, "Skip BBT With 7ByteECC", 0x131},
    {163, "Qualcomm Multi PartFormat 2.1", 0x132}, {164, "Generic MPF NFC BBT ECC", 0x130},
    {165, "Skip With Block0 BBT", 0x133}, {166, "Skip VXQ BBT MPF BCH4", 0x135},
    {167, "Skip with Segger StorageLayer", 0x136}, {168, "Skip BCH4", 0x137},
    {169, "Pemdar Multiple Partition style", 0x134}, {170, "Skip VXQ BBT MPF BCH8", 0x13A},
    {171, "NewWRD MP With BBT", 0x139}, {172, "Skip BB With Hamming Ecc", 0x13B},
    {173, "QMP v2.1 with Max Bad Blocks", 0x13C}, {174, "MPF DavinCi with Bbt", 0x13E},
    {175, "Skip BBT MPF BCH18 STM", 0x13F}, {176, "Skip with Segger Emfile", 0x13D}, {177, "ZOLP_TR48B", 0x141},
    {178, "Skip BBT MPF KQ51ECC HCC", 0x143},
};

// Holds the strings by value, so a snapshot taken before the registry is reloaded can still be
// compared with one taken after it.
struct Registered {
  std::string name;
  uint32_t id;
  std::string file;
};

// Reads the static entry table directly, not through the lookups under test, and keeps its order.
// The checks inside are EXPECT and not ASSERT because gtest's fatal assertions only compile in
// functions that return void.
std::vector<Registered> RegistryContents() {
  std::vector<Registered> out;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    // The four answers are declared inside the loop and start as null, so an entry that leaves one
    // unset cannot pass with the answer of the entry before it.
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    void* ctr = nullptr;
    BadBlockMgr::BBQueryFn q = BadBlockMgr::BBQ_Ptrs[i];
    EXPECT_TRUE(q(BadBlockMgr::BBQ_SCHEME_NAME, &name) && q(BadBlockMgr::BBQ_UNIQUE_ID, &id) &&
                q(BadBlockMgr::BBQ_FILE_NAME, &file) && q(BadBlockMgr::BBQ_CONSTRUCT, &ctr))
        << "entry " << i;
    // Checked apart from the query's result, because a query may answer true and still hand back a
    // null construct function, as some fakes below do.
    EXPECT_NE(ctr, nullptr) << "entry " << i;
    // The id travels in the pointer's own bits and is not something the pointer points at. It is
    // cast through uintptr_t and then narrowed to 32 bits; dereferencing it would read address
    // 0x143 for the scheme with that id.
    out.push_back({static_cast<const char*>(name), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)),
                   static_cast<const char*>(file)});
  }
  return out;
}

// Builds the expected line for one scheme. The widths are minimums: id 0x1 gives "0x 1" with a
// blank and not a zero, 0x143 gives "0x143", and a name over 30 characters pushes the tab to the
// right instead of being cut.
std::string ListingLine(const std::string& name, uint32_t id, const std::string& file) {
  // snprintf cuts a line that does not fit, which would spoil the comparison. The longest lines
  // that ALongListingIsWrittenWhole builds are 110 characters, well under this size.
  char line[512];
  std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", name.c_str(), id, file.c_str());
  return line;
}

// ---- Queries a test registers: entry N answers from g_fakes[N]. ----

struct Fake {
  const char* name = "Fake";
  uint32_t id = 0;
  const char* file = "..\\Fake.cpp";
  // Null by default, which gives the tests an entry whose construct query can succeed without a
  // function to call.
  BadBlockMgr::BBSchemeCtrFn ctr = nullptr;
  int failCode = -1;  // this query code answers false
};
// Has to exceed the registry's limit of 256 entries, so that the overflow test still has a
// distinct query left for its 257th registration.
constexpr int kFakes = 260;
// A query function gets only a code and an answer slot, with no room for context, so what it
// should answer has to live in a global.
Fake g_fakes[kFakes];

// Every N yields a separate function with its own address. That lets the lookup tests compare
// function pointers to see which entry was found, even where two entries share a name or an id.
template <int N>
bool FakeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer) {
  // The slot is read when the query is called, not when it is registered, so a test can change an
  // entry's answers at any time before the call.
  const Fake& f = g_fakes[N];
  // Returns before the answer slot is written, so the caller's variable keeps its value. With
  // failCode at -1 no query code matches and each query goes on to BBSchemeQueryAnswer.
  if (static_cast<int>(code) == f.failCode) return false;
  return BBSchemeQueryAnswer(code, answer, f.name, f.id, f.file, f.ctr);
}

// Expands the sequence 0 to kFakes - 1 into one instantiation per index, so that kFakeQueries[i]
// is the function that answers from g_fakes[i].
template <int... N>
constexpr std::array<BadBlockMgr::BBQueryFn, sizeof...(N)> FakeTable(std::integer_sequence<int, N...>) {
  return {FakeQuery<N>...};
}
const auto kFakeQueries = FakeTable(std::make_integer_sequence<int, kFakes>());

// The fakes are global and outlast a test. Without the reset, names, ids and fail codes set by one
// test would still answer in the next.
void FakesReset() {
  for (int i = 0; i < kFakes; ++i) g_fakes[i] = Fake{};
}

// A scheme that only counts: what a construct function builds here.
class CountingScheme : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  // A stub that reports success and leaves the physical block array unwritten, so this class can
  // show that a scheme was built but not where its blocks would lie.
  int BlockNumTranslate(uint32_t, uint32_t*) override { return 0; }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return m_img_blocks; }
  // Static, so it can be stored as a plain construct function in a fake. The count goes up before
  // the build starts, so s_built == 0 means that no construction was even attempted.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
    ++s_built;
    return BBSchemeBuild<CountingScheme>(p);
  }
  static int s_built;
};
int CountingScheme::s_built = 0;

class Registry : public BbmFixture {
 protected:
  // The base fixture is set up first. Only the fakes and the counter are reset here; a test that
  // wants a registry of its own declares a ScopedRegistry, and the others work on the module's
  // schemes.
  void SetUp() override {
    BbmFixture::SetUp();
    FakesReset();
    CountingScheme::s_built = 0;
  }
};

// ---- The module's registry ----

TEST_F(Registry, TheModuleRegistersItsSchemesInTheListedOrder) {
  // Two checks that complete each other: the walk rejects unknown, renamed or misplaced schemes
  // but passes over listed rows that are not registered, and the family loops then demand
  // particular ids by name.
  const std::vector<Registered> got = RegistryContents();
  // Every registered scheme is one of the list, in the list's order, under
  // its listed name, and no ID twice.
  size_t at = 0;
  // The index only moves forward, so the registered ids must form a subsequence of the list. With
  // 0x0 and then 0x35 registered, row 0 matches, row 1 (0x1) is passed over and row 2 matches.
  // Were 0x1 registered after 0x35, the search would start at index 3, run to the end and fail.
  for (const Registered& r : got) {
    while (at < std::size(kOrder) && kOrder[at].id != r.id) ++at;
    // Fatal, because the next line reads kOrder[at], which would lie past the end of the array.
    ASSERT_LT(at, std::size(kOrder)) << "ID 0x" << std::hex << r.id << " out of order or unknown";
    EXPECT_EQ(r.name, kOrder[at].name) << "position " << kOrder[at].position;
    // rfind with start position 0 can match only at the front, so a result of 0 means that the
    // file name begins with "..\".
    EXPECT_EQ(r.file.rfind("..\\", 0), 0u) << r.file;
    ++at;
  }
  // The skip family is all there.
  std::vector<uint32_t> ids;
  // Gathers the ids for the searches below, which catch a scheme that has dropped out of the
  // registry; the walk above would pass over its row without a failure.
  for (const Registered& r : got) ids.push_back(r.id);
  for (uint32_t id : {0x1u, 0xB5u, 0xC0u, 0xD1u, 0xFBu, 0x116u, 0x12Bu, 0x13Bu})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // So are the GBBM, XSR and reserved-area remapping schemes of the Samsung
  // and file-system styles.
  for (uint32_t id : {0xBu, 0x10u, 0x1Cu, 0x21u, 0x4Du, 0x5Fu, 0x70u, 0x94u, 0xA3u, 0xACu, 0xD6u, 0x106u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // And the page-level table family.
  for (uint32_t id : {0xE3u, 0xF4u, 0x110u, 0x11Du, 0x12Eu, 0x12Fu, 0x133u, 0x135u, 0x13Au, 0x13Fu, 0x141u, 0x143u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // So is the reserved-block-area family.
  for (uint32_t id : {0x6Cu, 0x7Fu, 0xA9u, 0xAEu, 0xC1u, 0xC9u, 0xDAu, 0xDEu, 0xE1u, 0xE6u, 0xE9u, 0xF8u, 0x113u,
                      0x115u, 0x118u, 0x11Eu, 0x11Fu})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // So is the flash-translation-layer line.
  for (uint32_t id : {0x33u, 0x41u, 0x4Cu, 0x6Fu, 0x8Du, 0x8Eu, 0xCEu, 0xD0u, 0xD2u, 0xD4u, 0xECu, 0x107u, 0x117u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // So are the MediaTek image schemes.
  for (uint32_t id : {0x63u, 0x9Du, 0xB2u, 0xB9u, 0xE8u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // So are the UBI image schemes.
  for (uint32_t id : {0xFAu, 0xFDu, 0x104u, 0x11Au})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // So are the ICERA layouts, the 7-byte-code table and the partition-range
  // and version 2.1 variants.
  for (uint32_t id : {0x98u, 0xF0u, 0x131u, 0x5Du, 0xD7u, 0x78u, 0x95u, 0x132u, 0x12Au, 0x13Cu, 0xB6u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // So are the controller-table schemes.
  for (uint32_t id : {0x4Bu, 0x75u, 0x119u, 0x121u, 0x123u, 0x12Cu, 0x130u, 0x139u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  // And the i.MX, NFC and DaVinci table schemes.
  for (uint32_t id : {0x9Cu, 0xA0u, 0xDCu, 0xEAu, 0xFCu, 0x101u, 0x10Eu, 0x11Cu, 0x134u, 0x13Eu})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
}

// Fills an emptied registry by running the load module's initialisers in table order, then loads
// once more and compares the two snapshots.
TEST_F(Registry, TheLoadModulesInitialisersFillTheRegistry) {
  // Empties the registry first, so that the entries counted afterwards come from the initialisers
  // and not from an earlier load.
  BadBlockMgr::BBRegistryReset();
  for (size_t i = 0; i < theAlgLoadModule.initialiser_count; ++i) theAlgLoadModule.initialisers[i]();
  theLM_Phapi.LMRegisterAPI(&Host());  // the service layer's initialiser forgot the host
  const std::vector<Registered> loaded = RegistryContents();
  // Only a lower bound, so adding a scheme does not disturb this test; which schemes must be there
  // is settled by the order test.
  EXPECT_GE(loaded.size(), 8u);
  BadBlockMgr::ModuleInit();  // a second load registers the same, not twice as many
  const std::vector<Registered> again = RegistryContents();
  // Fatal, because the loop indexes the second snapshot by the size of the first.
  ASSERT_EQ(again.size(), loaded.size());
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(again[i].id, loaded[i].id) << i;
}

// The expected text comes from the entries' own queries, so the listing and the queries have to
// agree. The literal line at the end pins the format itself, which a matching mistake in
// ListingLine could otherwise hide.
TEST_F(Registry, TheListingShowsEverySchemeLineForLine) {
  const int n = BadBlockMgr::GetAllBBSchemes();
  EXPECT_EQ(n, BadBlockMgr::iNumBBQEntries);
  std::string expect = "Registered Bad Blocking schemes are:\n";
  for (const Registered& r : RegistryContents()) expect += ListingLine(r.name, r.id, r.file);
  // Compares the whole debug text, so any other debug output earlier in this test would make it
  // fail.
  EXPECT_EQ(ose::DebugText(), expect);
  // The skip scheme, as the console shows it.
  EXPECT_NE(ose::DebugText().find("    Skip Bad Blocks               \tID=0x 1  FileName=..\\BBMgr_Skip.cpp   \n"),
            std::string::npos);
}

// ---- A registry of the test's own ----

TEST_F(Registry, ListingFormatsIdsWithAFieldWidthOfTwoAndReportsFailingQueries) {
  ScopedRegistry own;
  g_fakes[0] = {"None", 0x0, "..\\BBMgr_None.cpp", CountingScheme::Construct, -1};
  g_fakes[1] = {"Skip BBT MPF KQ51ECC HCC", 0x143, "..\\X.cpp", CountingScheme::Construct, -1};
  // The last field is the query that fails, here the file name. The entry can still give its name,
  // yet the listing shows the error line alone and no half-written line for "Broken".
  g_fakes[2] = {"Broken", 0x7, "..\\B.cpp", CountingScheme::Construct, BadBlockMgr::BBQ_FILE_NAME};
  for (int i = 0; i < 3; ++i) BadBlockMgr::AddBBScheme(kFakeQueries[i]);
  // The entry whose query fails is counted too: the result is the number of entries, not the
  // number of lines listed properly.
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 3);
  EXPECT_EQ(ose::DebugText(), std::string("Registered Bad Blocking schemes are:\n") +
                                  "    None                          \tID=0x 0  FileName=..\\BBMgr_None.cpp   \n" +
                                  "    Skip BBT MPF KQ51ECC HCC      \tID=0x143  FileName=..\\X.cpp            \n" +
                                  "Error querying BadBlocking Scheme\n");
}

// Fills the registry with long lines to show that the listing is not cut. A line has 110
// characters (57 of name, 29 of file name, 24 of fixed text and id), so 256 lines and the
// 37-character heading make 28197.
TEST_F(Registry, ALongListingIsWrittenWhole) {
  ScopedRegistry own;
  // Static because g_fakes stores only pointers to these names and keeps them after the test body
  // ends, until the next reset.
  static char names[BadBlockMgr::BBQ_MAX_ENTRIES][80];
  std::string expect = "Registered Bad Blocking schemes are:\n";
  for (int i = 0; i < BadBlockMgr::BBQ_MAX_ENTRIES; ++i) {
    std::snprintf(names[i], sizeof names[i], "A rather long scheme name of sixty characters or so, #%03d", i);
    g_fakes[i] = {names[i], static_cast<uint32_t>(i), "..\\SomeLongSchemeFileName.cpp", CountingScheme::Construct,
                  -1};
    // A successful registration returns the new number of entries, so index i gives i + 1. This
    // also shows that the test's registry starts out empty.
    ASSERT_EQ(BadBlockMgr::AddBBScheme(kFakeQueries[i]), i + 1);
    expect += ListingLine(names[i], static_cast<uint32_t>(i), "..\\SomeLongSchemeFileName.cpp");
  }
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), BadBlockMgr::BBQ_MAX_ENTRIES);
  EXPECT_EQ(ose::DebugText(), expect);
}

TEST_F(Registry, The257thRegistrationIsRefusedAndTheFirst256StayUsable) {
  ScopedRegistry own;
  for (int i = 0; i < BadBlockMgr::BBQ_MAX_ENTRIES; ++i) {
    // Each id encodes its index, running from 0x1000 to 0x10FF, so a lookup by id tells exactly
    // which slot it reached.
    g_fakes[i] = {"Fake", static_cast<uint32_t>(0x1000 + i), "..\\Fake.cpp", CountingScheme::Construct, -1};
    ASSERT_EQ(BadBlockMgr::AddBBScheme(kFakeQueries[i]), i + 1);
  }
  g_fakes[256] = {"Late", 0x2000, "..\\Late.cpp", CountingScheme::Construct, -1};
  // Clears the debug text so that the comparison below sees only the message of the refused
  // registration.
  ose::DebugClear();
  EXPECT_EQ(BadBlockMgr::AddBBScheme(kFakeQueries[256]), -1);
  EXPECT_EQ(ose::DebugText(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
  // The refusal must leave the count alone; a count of 257 would send every walk over the table
  // one entry past its end.
  EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);

  BadBlockMgr::BBQueryFn found = nullptr;
  // Id 0x10FF is in the last slot, index 255, so finding it shows both that the search covers the
  // full table and that the refused entry did not overwrite it.
  EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x1000 + 255, &found));
  EXPECT_EQ(found, kFakeQueries[255]);
  EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0x2000, &found));
  // The pointer still held the previous match, so null here shows that a failed lookup clears it.
  EXPECT_EQ(found, nullptr);
}

TEST_F(Registry, LookupsTakeTheFirstMatchAndReachEachOfTwoNamesakes) {
  ScopedRegistry own;
  g_fakes[0] = {"Mixed style Multiple Partition", 0x9C, "..\\A.cpp", CountingScheme::Construct, -1};
  g_fakes[1] = {"Mixed style Multiple Partition", 0xCB, "..\\B.cpp", CountingScheme::Construct, -1};
  g_fakes[2] = {"Second with 0x9C", 0x9C, "..\\C.cpp", CountingScheme::Construct, -1};
  for (int i = 0; i < 3; ++i) BadBlockMgr::AddBBScheme(kFakeQueries[i]);
  struct Row {
    int id;
    bool found;
    BadBlockMgr::BBQueryFn expect;
  } rows[] = {{0x9C, true, kFakeQueries[0]}, {0xCB, true, kFakeQueries[1]}, {0x9D, false, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    // Starts from a query that is not registered here, so neither a null nor a correct match can
    // be a leftover of the initial value.
    BadBlockMgr::BBQueryFn found = kFakeQueries[7];
    EXPECT_EQ(BadBlockMgr::GetBBSchemeCallBack(r.id, &found), r.found);
    EXPECT_EQ(found, r.expect);
  }
}

// The queries are handed to the helpers directly and nothing is registered, so this test needs no
// ScopedRegistry.
TEST_F(Registry, NameAndConstructQueriesAnswerOnlyWhatTheirQueryGives) {
  g_fakes[0] = {"Named", 5, "f", CountingScheme::Construct, -1};
  g_fakes[1] = {"NoName", 6, "f", CountingScheme::Construct, BadBlockMgr::BBQ_SCHEME_NAME};
  // Its queries succeed but answer null for both the name and the construct function. The helpers
  // must treat that as a failure, just like a query that returns false.
  g_fakes[2] = {nullptr, 7, "f", nullptr, -1};
  g_fakes[3] = {"NoCtr", 8, "f", CountingScheme::Construct, BadBlockMgr::BBQ_CONSTRUCT};

  const char* name = "untouched";
  EXPECT_TRUE(BadBlockMgr::BBSchemeGetName(kFakeQueries[0], &name));
  EXPECT_STREQ(name, "Named");
  for (int i : {1, 2}) {
    name = "untouched";
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(kFakeQueries[i], &name)) << i;
    // On failure the name is set to null, replacing the marker text. BBSchemeContruct behaves
    // differently, as checked below: it leaves its output alone.
    EXPECT_EQ(name, nullptr) << i;
  }

  m_params = SchemeParams(&Host());
  BadBlockMgr* built = nullptr;
  EXPECT_TRUE(BadBlockMgr::BBSchemeContruct(kFakeQueries[0], &m_params, &built));
  Keep(built);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(CountingScheme::s_built, 1);
  for (int i : {2, 3}) {
    // A non-null marker address that is only compared and not dereferenced. A null start value
    // could not tell "left untouched" from "set to null".
    BadBlockMgr* other = reinterpret_cast<BadBlockMgr*>(&m_params);
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(kFakeQueries[i], &m_params, &other)) << i;
    EXPECT_EQ(other, reinterpret_cast<BadBlockMgr*>(&m_params)) << "left untouched";
  }

  // A query answers the four codes and nothing else.
  void* answer = &m_params;
  // The code just past the last valid one: the query must return false and leave the answer slot
  // as it was.
  EXPECT_FALSE(kFakeQueries[0](static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &answer));
  EXPECT_EQ(answer, &m_params);
}

// The valid entry comes first, so the listing has to get through it and meet the null at index 1.
// The assertion arrives as error 32 carrying the failed expression, which lets the test go on and
// read it.
TEST_F(Registry, ANullEntryFailsTheListingWithAnAssertion) {
  ScopedRegistry own;
  g_fakes[0] = {"Fine", 1, "f", CountingScheme::Construct, -1};
  BadBlockMgr::AddBBScheme(kFakeQueries[0]);
  BadBlockMgr::AddBBScheme(nullptr);
  EXPECT_EQ(RunCode([] { BadBlockMgr::GetAllBBSchemes(); }), 32u);
  EXPECT_EQ(LastText(), "assert failed: fpQuery!=NULL");
}

// ---- Construction by the job's selector ----

TEST_F(Registry, ConstructBuildsTheSelectedSchemeAndPostsItsName) {
  struct Row {
    uint32_t id;
    const char* name;
    // What the destructors print, most derived class first, without the closing "BadBlockMgr:
    // dtor" line that is common to all rows and added in the comparison. It shows which class was
    // really built, which the name alone would not.
    const char* dtorLine;
  } rows[] = {
      {0x1, "Skip Bad Blocks", "BBMgr_Skip: dtor\n"},
      {0xB5, "Skip with Atmel BBM Largepage", "BBMgr_Skip: dtor\n"},
      {0xC0, "Skip With Monahans ECC", "BBMgr_Skip_Monahans_ECC: dtor\n"},
      {0xFB, "Skip BCH24-EC", "BBMgr_Skip_BCH24EC: dtor\nBBMgr_Skip: dtor\n"},
      {0xD1, "Block 0 Only", "BBMgr_Block0OnlyType: dtor\nBBMgr_Skip: dtor\n"},
      {0x13B, "Skip BB With Hamming Ecc", "BBMgr_Skip: dtor\n"},
      {0xFE, "Skip with Check image ECC", "BBMgr_Skip_with_Check_image_ECC: dtor\nBBMgr_Skip: dtor\n"},
      {0xE4, "SKIP OMAP4QV3300", "BBMgr_SKIP_OMAP4QV3300: dtor\nBBMgr_Skip: dtor\n"},
      {0x122, "Skip MTK8636", "BBMgr_Skip_MTK8636: dtor\nBBMgr_Skip: dtor\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Drops the events of the previous row, since the event log is compared as a whole and must
    // hold exactly one entry.
    Host().RecordsClear();
    m_params = SchemeParams(&Host());
    // The selector has to be in the host before Construct runs, because the scheme is chosen from
    // it. The null second argument below selects this default parameter name.
    Host().ParamSet("Bad block handling type", r.id);
    BadBlockMgr* s = nullptr;
    ASSERT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Host().EventLog(), std::vector<std::string>{std::string("Bad blocking scheme = ") + r.name});
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 1u) << "the scheme lives in the pool";
    // Most rows keep kBadMax blocks back as replacements for bad ones, so they program that many
    // fewer than the device has. "Block 0 Only" (0xD1) holds nothing back and reports the full
    // device.
    EXPECT_EQ(s->NumBlocksProgGet(), r.id == 0xD1 ? kDevBlocks : kDevBlocks - kBadMax);
    ose::DebugClear();
    // The object lives in a pool buffer, so it is released through DeleteObj and not with delete.
    // The buffer count falls from 1 to 0, and the pointer must not be used afterwards.
    s->DeleteObj();
    EXPECT_EQ(ose::DebugText(), std::string(r.dtorLine) + "BadBlockMgr: dtor\n");
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  }
}

TEST_F(Registry, ConstructRefusesAMissingOrUnknownSelector) {
  struct Row {
    const char* what;
    // Used both as the parameter's name in the host and as the argument to Construct, so the
    // message must quote this name and not the default one.
    const char* selectorName;  // NULL = the default
    bool set;
    uint32_t value;
    const char* text;
  } rows[] = {
      {"missing", nullptr, false, 0, "Missing parameter: Bad block handling type"},
      {"missing, own name", "Other selector", false, 0, "Missing parameter: Other selector"},
      {"unknown 0x7F0", nullptr, true, 0x7F0, "Unsupported Bad block handling type ID=0x7F0"},
      {"unknown 0x144", nullptr, true, 0x144, "Unsupported Bad block handling type ID=0x144"},
      {"unknown 2", nullptr, true, 2, "Unsupported Bad block handling type ID=0x 2"},
      {"a name that looks like a format", "%s%n%x", true, 0x7F0, "Unsupported %s%n%x ID=0x7F0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Removes the default selector in each row, so that a row that expects a missing or
    // differently named parameter is not satisfied by it.
    Host().ParamRemove("Bad block handling type");
    if (r.set) Host().ParamSet(r.selectorName ? r.selectorName : "Bad block handling type", r.value);
    m_params = SchemeParams(&Host());
    BadBlockMgr* s = nullptr;
    EXPECT_EQ(RunCode([&] { s = BadBlockMgr::Construct(&m_params, r.selectorName); }), 553u);
    // The id has the same two-wide hex format as the listing, so 2 appears as "0x 2". The selector
    // name must come through unchanged, including one that contains percent signs.
    EXPECT_EQ(LastText(), r.text);
    EXPECT_EQ(s, nullptr);
    // No pool buffer may remain after a refused construction.
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
    // Takes away what this row set, including a parameter under its own name, which the removal at
    // the top of the loop does not cover.
    if (r.set) Host().ParamRemove(r.selectorName ? r.selectorName : "Bad block handling type");
  }
}

// Covers both ways each step can fail: a query that returns false (0x10, 0x12) and one that
// succeeds with a null answer (0x11, 0x13). Either way the job gets the same text for that step.
TEST_F(Registry, ConstructReportsAnEntryThatCannotNameOrBuildItsScheme) {
  ScopedRegistry own;
  g_fakes[0] = {"NoName", 0x10, "f", CountingScheme::Construct, BadBlockMgr::BBQ_SCHEME_NAME};
  g_fakes[1] = {nullptr, 0x11, "f", CountingScheme::Construct, -1};
  g_fakes[2] = {"NoCtr", 0x12, "f", CountingScheme::Construct, BadBlockMgr::BBQ_CONSTRUCT};
  g_fakes[3] = {"NullCtr", 0x13, "f", nullptr, -1};
  for (int i = 0; i < 4; ++i) BadBlockMgr::AddBBScheme(kFakeQueries[i]);
  struct Row {
    uint32_t id;
    const char* text;
  } rows[] = {{0x10, "Error querying BadBlocking Scheme"},
              {0x11, "Error querying BadBlocking Scheme"},
              {0x12, "Error constructing BadBlocking Scheme"},
              {0x13, "Error constructing BadBlocking Scheme"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    Host().ParamSet("Bad block handling type", r.id);
    m_params = SchemeParams(&Host());
    EXPECT_EQ(RunCode([&] { BadBlockMgr::Construct(&m_params, nullptr); }), 553u);
    EXPECT_EQ(LastText(), r.text);
  }
  // Entries 0x10 and 0x11 have a working construct function, so a count of zero shows that the
  // name is asked for first and that a failure there stops the job before anything is built.
  EXPECT_EQ(CountingScheme::s_built, 0);
}

}  // namespace
