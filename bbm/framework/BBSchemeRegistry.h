// Registration of the bad-block schemes.
//
// The registry itself (BBQ_Ptrs, AddBBScheme, GetAllBBSchemes, Construct,
// GetBBSchemeCallBack, BBSchemeGetName, BBSchemeContruct) is static in
// BadBlockMgr. Each scheme file keeps its own registration record (scheme
// name, unique ID, file name, construct function) and answers the
// registry's queries from it with a QueryBBScheme of its own: a static
// member of its class, or, in a registration-only file that builds another
// class, a function in a namespace named after the file. The order of
// registration is the ordered list of bbm/registry/ (BBSchemeListRegister,
// which BadBlockMgr::ModuleInit runs), not the order of static
// initialisation.
//
// A scheme file:
//
//   namespace {
//   const char _BBSchemeName[] = "Skip Bad Blocks";
//   const char _BBFileName[] = "..\\BBMgr_Skip.cpp";
//   const uint32_t _BBUniqueID = 0x1;
//   const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip::Construct;
//   }  // namespace
//   bool BBMgr_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
//     return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
//   }
//
// and one line in the ordered list at its position.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

// Answers one registry query from a file's record: true for the four codes,
// false (answer untouched) for any other.
bool BBSchemeQueryAnswer(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer, const char* name, uint32_t id,
                         const char* file, BadBlockMgr::BBSchemeCtrFn ctr);

// The body of a class's static Construct: the object in the pool, built
// from the thirteen parameter fields in order and a mark offset of 0.
template <class Scheme>
BadBlockMgr* BBSchemeBuild(BadBlockMgr::BB_SCHEME_PARAMS* p) {
  if (!p) return nullptr;
  return new (BadBlockMgr::ALIGNED_BUF)
      Scheme(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_sz, p->flashapi_p,
             p->dev_word_bits, p->die_avail_start, p->die_img_start, p->die_avail_end, p->die_img_end,
             p->dev_avail_max, 0);
}
