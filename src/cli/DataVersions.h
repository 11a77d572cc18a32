#pragma once
// What `kivo-cli --version` names besides the program: the data it calculates with, so
// that a result can be traced to the catalogue edition, dictionary and climate data.
#include <string>

namespace kivo {

// "kivo-cli 2.0.0" and one line each for the materials catalogues of the program folder
// (file, edition, date), the dictionary (keys, MD5 digest) and the climate data (files,
// the normals they come from). Data that cannot be read is named as missing.
std::string VersionText(const std::string& programVersion);

} // namespace kivo
