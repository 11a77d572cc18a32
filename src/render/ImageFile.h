#pragma once
// Image files of the drawings through Qt's raster painting, for callers that include no
// Qt header (kivo-cli). Works without a display: when the process has no Qt application
// yet, one is made for the call on the "offscreen" platform.
#include "calculation/Canvas.h"

#include <functional>
#include <string>

namespace kivo {

// Writes what `paint` draws on a width x height canvas as a PNG file; throws
// std::runtime_error naming the file when it cannot be written.
void SavePngImage(const std::string& path, int width, int height, const std::function<void(TCanvas&)>& paint);

} // namespace kivo
