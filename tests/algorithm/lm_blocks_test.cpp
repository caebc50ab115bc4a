// The two data blocks that travel with the module, byte for byte, and the
// sections the loader and the host find them in.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "algorithm/AlgoSignatureBlock.h"
#include "algorithm/LmAlgMain.h"
#include "algorithm/LmConfigBlock.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RawOf(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return Bytes(b, b + n);
}

void Put(Bytes& b, size_t at, const std::string& s) { std::copy(s.begin(), s.end(), b.begin() + at); }

void PutBE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

struct Section {
  bool found = false;
  uint64_t addr = 0;
  uint64_t size = 0;
  uint64_t flags = 0;
};

// The named section of this test program, from its own ELF headers.
Section SectionOfSelf(const char* name) {
  std::ifstream f("/proc/self/exe", std::ios::binary);
  auto read = [&](uint64_t at, void* to, size_t n) {
    f.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(f.read(static_cast<char*>(to), static_cast<std::streamsize>(n)));
  };
  Section s;
  Elf64_Ehdr eh;
  if (!read(0, &eh, sizeof eh)) return s;
  std::vector<Elf64_Shdr> headers(eh.e_shnum);
  for (size_t i = 0; i < headers.size(); ++i)
    if (!read(eh.e_shoff + i * eh.e_shentsize, &headers[i], sizeof headers[i])) return s;
  std::string names(headers[eh.e_shstrndx].sh_size, '\0');
  if (!read(headers[eh.e_shstrndx].sh_offset, &names[0], names.size())) return s;
  for (const Elf64_Shdr& sh : headers) {
    if (std::strcmp(names.c_str() + sh.sh_name, name) != 0) continue;
    s.found = true;
    s.addr = sh.sh_addr;
    s.size = sh.sh_size;
    s.flags = sh.sh_flags;
    // A position-independent program is placed at a load base.
    Dl_info info;
    if (eh.e_type == ET_DYN && dladdr(reinterpret_cast<void*>(&SectionOfSelf), &info))
      s.addr += reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
  return s;
}

TEST(LmBlocks, ConfigurationBlockHoldsTheLoadersBytes) {
  const std::string code = NAND_CATALOGUE_CODE;
  const std::string text = "OSE_LM_IDENTITY=" + code +
                           "\n"
                           "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
                           "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
                           "OSE_LM_POOL_SIZE=0x8000\n"
                           "OSE_LM_SUPERVISOR_MODE=YES\n"
                           "OSE_LM_MAIN_NAME=" +
                           code +
                           "\n"
                           "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
                           "OSE_LM_MAIN_PRIORITY=20\n";
  ASSERT_EQ(text.size(), 270u);
  Bytes want(4164, 0);
  PutBE32(want, 0, 0x2BAD4ADA);
  PutBE32(want, 4, 0x1000);
  PutBE32(want, 8, 270);
  Put(want, 36, "OSE load module");
  Put(want, 68, text);

  // The block's own address is filled in by the module's start-up.
  for (size_t i = 0; i < theAlgLoadModule.initialiser_count; ++i) theAlgLoadModule.initialisers[i]();
  Bytes got = RawOf(&theLmConfigBlock, sizeof theLmConfigBlock);
  ASSERT_EQ(got.size(), want.size());
  uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&theLmConfigBlock));
  PutBE32(want, 20, self);
  EXPECT_EQ(got, want);
  EXPECT_STREQ(theAlgLoadModule.name, code.c_str());
}

TEST(LmBlocks, SignatureBlockHoldsTheHeaderAndTheBuildInformation) {
  Bytes got = RawOf(&theAlgoSignatureBlock, sizeof theAlgoSignatureBlock);
  ASSERT_EQ(got.size(), 1052u);
  std::string info(theAlgoSignatureBlock.build_info, strnlen(theAlgoSignatureBlock.build_info, 1012));
  // Only the compiler and the build date change from build to build.
  std::smatch m;
  const std::regex form(
      "OS=OSE 4\\.3\\.1\nCompiler=([^\n]+)\nBuilddate=([A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9])"
      "\nEncryption=1\nSignature=([0-9A-F]{58})");
  ASSERT_TRUE(std::regex_match(info, m, form)) << info;
  EXPECT_EQ(m[3].str(), NAND_SIGNATURE);

  Bytes want(1052, 0);
  Put(want, 0, "Tevrolan Corporation Algorithm");
  Put(want, 40,
      "OS=OSE 4.3.1\nCompiler=" + m[1].str() + "\nBuilddate=" + m[2].str() + "\nEncryption=1\nSignature=" +
          NAND_SIGNATURE);
  EXPECT_EQ(got, want);
}

TEST(LmBlocks, EachBlockIsAloneInTheSectionOfItsName) {
  struct Row {
    const char* section;
    const void* block;
    uint64_t size;
    bool writable;
  };
  const Row rows[] = {
      {".lmcon", &theLmConfigBlock, 4164, true},  // its own address is written at start-up
      {".algo_sig", &theAlgoSignatureBlock, 1052, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.section);
    Section s = SectionOfSelf(r.section);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.addr, reinterpret_cast<uintptr_t>(r.block));
    EXPECT_EQ(s.size, r.size);
    EXPECT_TRUE(s.flags & SHF_ALLOC);
    EXPECT_EQ((s.flags & SHF_WRITE) != 0, r.writable);
  }
}

}  // namespace
