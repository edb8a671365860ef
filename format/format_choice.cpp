#include "format/format_choice.h"

#include <array>

namespace {

// The bytes of a picture in `format` without padding: the palette, then the rows.
std::uint64_t image_bytes(PixelFormat format, std::uint32_t width, std::uint32_t height) {
  const FormatInfo& info = format_info(format);
  const std::uint64_t palette = info.index_bits == 0 ? 0 : std::uint64_t{4} << info.index_bits;
  return palette + (std::uint64_t{width} * info.bits_per_pixel + 7) / 8 * height;
}

std::string plural(unsigned count, const char* one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

}  // namespace

FormatChoice choose_lvgl_format(const ColourCensus& census, std::uint32_t width, std::uint32_t height) {
  // Grey pixels keep their level exactly in gray8 (al88 beside alpha); colour is rounded to rgb565's
  // levels, the format of the panels LVGL draws on most.
  const PixelFormat true_colour = census.grey ? (census.translucent ? PixelFormat::al88 : PixelFormat::gray8)
                                              : (census.translucent ? PixelFormat::rgb565a8 : PixelFormat::rgb565);
  const char* kind = census.grey ? (census.translucent ? "a grey picture with alpha" : "a grey picture")
                                 : (census.translucent ? "a colour picture with alpha" : "an opaque colour picture");
  if (!census.colours)
    return {true_colour, std::string(format_info(true_colour).name) + ", for " + kind + " of more than 256 colours"};
  constexpr std::array indexed{PixelFormat::i1, PixelFormat::i2, PixelFormat::i4, PixelFormat::i8};
  for (PixelFormat format : indexed) {
    if (*census.colours > (1u << format_info(format).index_bits)) continue;
    const std::string colours = plural(*census.colours, "colour");
    if (image_bytes(format, width, height) <= image_bytes(true_colour, width, height))
      return {format, std::string(format_info(format).name) + ", for the picture's " + colours + ", each exact"};
    return {true_colour, std::string(format_info(true_colour).name) + ", for " + kind + " of " + colours +
                             ", smaller than " + std::string(format_info(format).name) + " with its palette"};
  }
  return {true_colour, std::string(format_info(true_colour).name)};
}
