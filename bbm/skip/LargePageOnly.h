// Schemes that serve only large-page devices (64 spare-area words or bytes
// per page, as each scheme counts them) refuse any other with this text.
#pragma once

#include <cstdint>

inline constexpr uint32_t LARGE_PAGE_SPARE_WORDS = 64;
inline constexpr char LARGE_PAGE_ONLY_TEXT[] = "Only Large page devices supportted by this BBM now";
