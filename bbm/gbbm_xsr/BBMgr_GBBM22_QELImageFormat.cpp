/*
 * Presents a GBBM v2.2 scheme to the registry helpers and leaves the layout and page work to
 * BBMgr_GbbmV22Image, adding just a name, an ID, a factory and log lines.
 */
#include "bbm/gbbm_xsr/BBMgr_GBBM22_QELImageFormat.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "GBBM v2.2 for QEL Image Format";
const char _BBFileName[] = "..\\BBMgr_GBBM22_QELImageFormat.cpp";
const uint32_t _BBUniqueID = 0x5F;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GBBM22_QELImageFormat::Construct;
}  // namespace

bool BBMgr_GBBM22_QELImageFormat::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  // Static, so the scheme can be asked for its name, ID or constructor function before an instance
  // exists.
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GBBM22_QELImageFormat::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GBBM22_QELImageFormat>(p);
}

// The closing false is the one argument the caller does not supply; the others pass through in the
// order received, which must match the base constructor.
BBMgr_GBBM22_QELImageFormat::BBMgr_GBBM22_QELImageFormat(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
    uint32_t bb_mark_offset)
    : BBMgr_GbbmV22Image(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                         dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                         bb_mark_offset, false) {
  dbgprintf("BBMgr_GBBM22_QELImageFormat::ctor\n");
}

BBMgr_GBBM22_QELImageFormat::~BBMgr_GBBM22_QELImageFormat() { dbgprintf("BBMgr_GBBM22_QELImageFormat: dtor\n"); }
