// The format --format auto chooses for an LVGL image, from what the picture's pixels need: the
// smallest format that keeps every colour exactly, where one is no larger than the true-colour
// format the picture would take otherwise (rgb565 for colour, gray8 for grey, each with alpha
// beside it when a pixel is not opaque).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "format/pixel_format.h"

// What was found in every pixel of the picture.
struct ColourCensus {
  bool translucent = false;  // a pixel's alpha is below 255
  bool grey = true;          // every pixel's red, green and blue are equal
  // The distinct colours (alpha counted), while there are at most 256 of them.
  std::optional<unsigned> colours;
};

struct FormatChoice {
  PixelFormat format = PixelFormat::rgb565;
  // Why, for the message and the C source's opening comment: "i2, for the picture's 3 colours".
  std::string reason;
};

FormatChoice choose_lvgl_format(const ColourCensus& census, std::uint32_t width, std::uint32_t height);
