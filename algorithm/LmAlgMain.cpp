#include "algorithm/LmAlgMain.h"

#include <cstdint>
#include <new>

#include "SW/SRC/include/FlashAlg64.h"
#include "SW/SRC/include/HostError.h"
#include "SW/SRC/include/LmSignals.h"
#include "algorithm/AlgoSignatureBlock.h"
#include "algorithm/ConstText.h"
#include "algorithm/DevDef.h"
#include "algorithm/LM_Phapi.h"
#include "algorithm/LmConfigBlock.h"
#include "bbm/framework/BadBlockMgr.h"

// ---------------------------------------------------------------------------
// The two data blocks that travel with the module.

namespace {

constexpr size_t kCatalogueCodeLen = 8;
constexpr size_t kSignatureLen = 58;

constexpr bool SignatureWellFormed(const char* s) {
  if (ConstTextLen(s) != kSignatureLen) return false;
  for (size_t i = 0; i < kSignatureLen; ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F'))) return false;
  return true;
}
static_assert(ConstTextLen(NAND_CATALOGUE_CODE) == kCatalogueCodeLen, "the catalogue code has eight characters");
static_assert(SignatureWellFormed(NAND_SIGNATURE), "the signature is 58 upper-case hexadecimal digits");

constexpr const char kLmConfigText[] =
    "OSE_LM_IDENTITY=" NAND_CATALOGUE_CODE "\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=" NAND_CATALOGUE_CODE "\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";

constexpr LmConfigBlock LmConfigBlockMake() {
  LmConfigBlock b{};
  b.magic = BE32(0x2BAD4ADAu);
  b.text_area_size = BE32(sizeof b.text);
  b.text_used = BE32(static_cast<uint32_t>(ConstTextPut(b.text, 0, kLmConfigText)));
  ConstTextPut(b.title, 0, "OSE load module");
  return b;
}

#if defined(__clang__)
#define LM_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define LM_COMPILER "gcc " __VERSION__
#else
#define LM_COMPILER "unknown"
#endif

constexpr AlgoSignatureBlock AlgoSignatureBlockMake() {
  AlgoSignatureBlock b{};
  ConstTextPut(b.header, 0, "Tevrolan Corporation Algorithm");
  size_t pos = ConstTextPut(b.build_info, 0, "OS=OSE 4.3.1\nCompiler=" LM_COMPILER "\nBuilddate=");
  // __DATE__ pads a one-digit day with a blank; the block has one blank
  // between the fields.
  constexpr const char kDate[] = __DATE__;
  for (size_t i = 0; kDate[i]; ++i)
    if (!(i == 4 && kDate[i] == ' ')) b.build_info[pos++] = kDate[i];
  pos = ConstTextPut(b.build_info, pos, " " __TIME__ "\nEncryption=1\nSignature=" NAND_SIGNATURE);
  return b;
}

constexpr LmConfigBlock kLmConfigBlock = LmConfigBlockMake();
constexpr AlgoSignatureBlock kAlgoSignatureBlock = AlgoSignatureBlockMake();
static_assert(ConstTextLen(kLmConfigText) == 270, "the loader expects 270 bytes of configuration text");

}  // namespace

// Writable: the block's own address is filled in at start-up.
__attribute__((section(".lmcon"), used)) LmConfigBlock theLmConfigBlock = kLmConfigBlock;
__attribute__((section(".algo_sig"), used)) extern const AlgoSignatureBlock theAlgoSignatureBlock = kAlgoSignatureBlock;

// ---------------------------------------------------------------------------
// Creation, destruction and the signal loop.

namespace {

constexpr const char* kNoFileInfo = "file_info_unavailable";
const SIGSELECT kSelCreate[] = {1, LM_SIG_ALGO_CREATE};
const SIGSELECT kSelAny[] = {0};

ZyrAlgorithm* (*g_create)() = nullptr;

void LmConfigBlockAddrSet() {
  theLmConfigBlock.self_addr = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&theLmConfigBlock));
}

// An error raised while this process serves a signal must not end it: the
// host waits for the reply. It goes to the debug console instead.
template <typename F>
void RunReportingErrors(F step) {
  try {
    step();
  } catch (const HostError& e) {
    LM_Phapi::ErrorPrint(e.Line(), e.File().c_str(), e.HasText() ? e.Text().c_str() : nullptr);
  }
}

ZyrAlgorithm* CreateAlgorithm() {
  ZyrAlgorithm* alg = nullptr;
  RunReportingErrors([&] { alg = g_create ? g_create() : AlgoCreate(); });
  return alg;
}

// Signal 3: hand the host's interface to the object and answer with the
// object's interface.
void ServeCreate(union SIGNAL* in, ZyrAlgorithm* alg) {
  dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
  // A signal too short to carry the pointer carries none.
  ProgAPI* api = sigsize(&in) >= sizeof(LmProgApiSig) ? in->prog_api.prog_api_p : nullptr;
  RunReportingErrors([&] { alg->ProgApiPtrSet(api); });
  union SIGNAL* out = alloc(sizeof(LmAlgoSig), LM_SIG_ALGO_CREATE);
  out->algo.algo_p = alg;
  send_fl(&out, sender_fl(&in, kNoFileInfo, 0), kNoFileInfo, 0);
  dbgprintf("LmAlgInit():  Sent ptr to ZyrAlgorithm.\n");
}

// Signal 4: destroy the object if there is one, and always answer.
void ServeDestroy(union SIGNAL* in, ZyrAlgorithm*& alg) {
  if (alg) {
    ZyrAlgorithm* doomed = alg;
    alg = nullptr;  // whatever the destruction raises, it is not tried twice
    RunReportingErrors([&] { ZyrAlgorithm::AlgorithmDestruct(doomed); });
  }
  union SIGNAL* out = alloc(sizeof(LmDestroySig), LM_SIG_ALGO_DESTROY);
  send_fl(&out, sender_fl(&in, kNoFileInfo, 0), kNoFileInfo, 0);
}

void (*const kInitialisers[])() = {
    LM_Phapi::ModuleInit,  // first: everything after may use the service layer
    LmConfigBlockAddrSet,
    BadBlockMgr::ModuleInit,  // the schemes register in their listed order
};

}  // namespace

extern const ose::LoadModule theAlgLoadModule = {
    NAND_CATALOGUE_CODE,
    kInitialisers,
    sizeof kInitialisers / sizeof kInitialisers[0],
    lm_alg_main,
};

void LmAlgCreateFnSet(ZyrAlgorithm* (*create)()) { g_create = create; }

ZyrAlgorithm* AlgoCreate() {
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(FlashAlg64));
  if (!mem) return nullptr;
  FlashAlg64* alg = new (mem) FlashAlg64(&devdef::_parms, devdef::_pins, devdef::IntVornSectorGroups, nullptr,
                                         AlgorithmTypes::ALGO_TYPE_NAND);
  alg->PoolResidentSet();
  return alg;
}

void LmAlgInit() {
  ZyrAlgorithm* alg = CreateAlgorithm();
  if (!alg) {
    dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
  } else {
    union SIGNAL* in = receive_fl(kSelCreate, kNoFileInfo, 0);
    if (in->sig_no == LM_SIG_ALGO_CREATE)
      ServeCreate(in, alg);
    else
      dbgprintf("LmAlgInit():  Received unknown signal.\n");
    free_buf_fl(&in, kNoFileInfo, 0);
  }
  for (;;) {
    union SIGNAL* in = receive_fl(kSelAny, kNoFileInfo, 0);
    if (in->sig_no == LM_SIG_ALGO_DESTROY)
      ServeDestroy(in, alg);
    else
      dbgprintf("LmAlgInit(): Received unknown signal\n");
    free_buf_fl(&in, kNoFileInfo, 0);
  }
}

void lm_alg_main() {
  LmAlgInit();
  stop_fl(current_process(), __FILE__, __LINE__);
}
