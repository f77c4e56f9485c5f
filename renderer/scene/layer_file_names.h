// The files a render writes are named after its layers: a layer's name with
// every character other than a letter, a digit, '-' and '_' made '_'. Two
// layers whose names give the same part, or one that gives the contact
// sheet's, would write the same file.
#pragma once

#include <string>

namespace vorn::scene {

inline constexpr const char* contactSheetFileName = "contact";

std::string fileNamePart(const std::string& layer);

} // namespace vorn::scene
