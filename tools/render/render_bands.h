// Pictures too large to hold at once: drawn and written a band of rows at a
// time, so that memory follows the band and not the picture. The PNG comes
// out byte for byte as the whole picture's would.
#pragma once

#include <cstdint>
#include <string>

#include "tools/render/render_picture.h"

// Pictures of more pixels than this are drawn in bands of about this many
// (24 MB of colour and depth); smaller ones are one band anyway and are drawn
// whole, so that they can be written on another thread.
constexpr uint64_t RENDER_BAND_PIXELS = uint64_t{1} << 23;

// Whether the loaded map's picture at these options is drawn in bands.
bool PictureNeedsBands(const PictureOptions& options);

// The loaded map at the zoom, in bands of bandRows picture rows (0: chosen
// from RENDER_BAND_PIXELS), written as PNG beside path and renamed over it.
// false with the reason ("cannot write PATH: ..." when the file failed).
bool WriteMapPictureInBands(const PictureOptions& options, const std::string& path,
                            int32_t bandRows, std::string* error);
