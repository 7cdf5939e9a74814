// "LOGOLUMUNWRAP.3DS": the logo, a ring that is its child, a target camera and a light,
// animated over 300 frames of which 60 to 300 loop seamlessly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t LogoSceneEndFrame = 300;

// The whole 3DS file; the logo's material names `opacityMapName` as its opacity map.
std::vector<uint8_t> writeLogoScene(const std::string& opacityMapName);
