#include "bbm/framework/BBSchemeRegistry.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "platform/ose.h"

BadBlockMgr::BBQueryFn BadBlockMgr::BBQ_Ptrs[BadBlockMgr::BBQ_MAX_ENTRIES];
int BadBlockMgr::iNumBBQEntries = 0;

namespace {

constexpr size_t kListingBuf = 2048;
constexpr size_t kListingFlush = 1024;
constexpr size_t kSelectorMax = 100;
constexpr size_t kTextMax = 256;

// Before a scheme exists errors go through the host of the parameters.
void RegistryRaise(FlashProgAPI* api, uint32_t code, uint16_t line, const char* text) {
  if (api) api->ExceptionThrow(code, line, __FILE__, text);
  LM_Phapi::ExceptionThrow(code, line, __FILE__, text);
}

bool QueryId(BadBlockMgr::BBQueryFn query, uintptr_t* id) {
  void* answer = nullptr;
  if (!query || !query(BadBlockMgr::BBQ_UNIQUE_ID, &answer)) return false;
  *id = reinterpret_cast<uintptr_t>(answer);
  return true;
}

bool QueryCtr(BadBlockMgr::BBQueryFn query, BadBlockMgr::BBSchemeCtrFn* ctr) {
  void* answer = nullptr;
  if (!query || !query(BadBlockMgr::BBQ_CONSTRUCT, &answer)) return false;
  *ctr = reinterpret_cast<BadBlockMgr::BBSchemeCtrFn>(answer);
  return true;
}

}  // namespace

bool BBSchemeQueryAnswer(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer, const char* name, uint32_t id,
                         const char* file, BadBlockMgr::BBSchemeCtrFn ctr) {
  if (!answer) return false;
  switch (code) {
    case BadBlockMgr::BBQ_SCHEME_NAME:
      *answer = const_cast<char*>(name);
      return true;
    case BadBlockMgr::BBQ_UNIQUE_ID:
      *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      return true;
    case BadBlockMgr::BBQ_FILE_NAME:
      *answer = const_cast<char*>(file);
      return true;
    case BadBlockMgr::BBQ_CONSTRUCT:
      *answer = reinterpret_cast<void*>(ctr);
      return true;
  }
  return false;
}

void BadBlockMgr::BBRegistryReset() {
  std::memset(BBQ_Ptrs, 0, sizeof BBQ_Ptrs);
  iNumBBQEntries = 0;
}

int BadBlockMgr::AddBBScheme(BBQueryFn query) {
  if (iNumBBQEntries >= BBQ_MAX_ENTRIES) {
    dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
    return -1;
  }
  BBQ_Ptrs[iNumBBQEntries++] = query;
  return iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes() {
  char buf[kListingBuf];
  size_t len = static_cast<size_t>(std::snprintf(buf, sizeof buf, "Registered Bad Blocking schemes are:\n"));
  for (int i = 0; i < iNumBBQEntries; ++i) {
    BBQueryFn query = BBQ_Ptrs[i];
    if (!query) {
      ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: fpQuery!=NULL");
      continue;  // no host: the assertion only printed
    }
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    void* ctr = nullptr;
    const bool ok = query(BBQ_SCHEME_NAME, &name) && query(BBQ_UNIQUE_ID, &id) && query(BBQ_FILE_NAME, &file) &&
                    query(BBQ_CONSTRUCT, &ctr);
    char line[kListingFlush];
    if (ok)
      std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n",
                    name ? static_cast<const char*>(name) : "",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)),
                    file ? static_cast<const char*>(file) : "");
    else
      std::snprintf(line, sizeof line, "Error querying BadBlocking Scheme\n");
    const size_t lineLen = std::strlen(line);
    // A line always fits beside a buffer below the flush mark.
    std::memcpy(buf + len, line, lineLen + 1);
    len += lineLen;
    if (len >= kListingFlush) {
      dbgprintf("%s", buf);
      len = 0;
      buf[0] = '\0';
    }
  }
  if (len > 0) dbgprintf("%s", buf);
  return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* selector_name) {
  FlashProgAPI* api = params ? params->flashapi_p : nullptr;
  char selector[kSelectorMax];
  std::snprintf(selector, sizeof selector, "%s", selector_name ? selector_name : m_spec_func_BB_type);
  char text[kTextMax];

  uint32_t value = 0;
  if (!api || !api->SFValueGet(selector, &value)) {
    std::snprintf(text, sizeof text, "Missing parameter: %s", selector);
    RegistryRaise(api, ERR_ALG, __LINE__, text);
    return nullptr;
  }
  BBQueryFn query = nullptr;
  if (!GetBBSchemeCallBack(static_cast<int>(value), &query)) {
    // The selector's name is data, never the format.
    std::snprintf(text, sizeof text, "Unsupported %s ID=0x%2X", selector, value);
    RegistryRaise(api, ERR_ALG, __LINE__, text);
    return nullptr;
  }
  const char* name = nullptr;
  if (!BBSchemeGetName(query, &name)) {
    RegistryRaise(api, ERR_ALG, __LINE__, "Error querying BadBlocking Scheme");
    return nullptr;
  }
  std::snprintf(text, sizeof text, "Bad blocking scheme = %s", name);
  api->EvtLogPost(text);
  BBSchemeCtrFn ctr = nullptr;
  if (!QueryCtr(query, &ctr) || !ctr) {
    RegistryRaise(api, ERR_ALG, __LINE__, "Error constructing BadBlocking Scheme");
    return nullptr;
  }
  return ctr(params);
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBQueryFn* found) {
  if (found) *found = nullptr;
  for (int i = 0; i < iNumBBQEntries; ++i) {
    uintptr_t entryId = 0;
    if (QueryId(BBQ_Ptrs[i], &entryId) && entryId == static_cast<uintptr_t>(static_cast<uint32_t>(id))) {
      if (found) *found = BBQ_Ptrs[i];
      return true;
    }
  }
  return false;
}

bool BadBlockMgr::BBSchemeGetName(BBQueryFn query, const char** name) {
  if (!name) return false;
  *name = nullptr;
  void* answer = nullptr;
  if (!query || !query(BBQ_SCHEME_NAME, &answer) || !answer) return false;
  *name = static_cast<const char*>(answer);
  return true;
}

bool BadBlockMgr::BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** built) {
  BBSchemeCtrFn ctr = nullptr;
  if (!QueryCtr(query, &ctr) || !ctr) return false;
  BadBlockMgr* scheme = ctr(params);
  if (built) *built = scheme;
  return true;
}
