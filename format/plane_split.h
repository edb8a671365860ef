// Indices of i1 or i2 split into 1-bit planes, as the drivers of two- and three-colour e-paper take
// a picture: one plane for each colour of the palette but its lightest (the paper), darkest first
// (black, then red or yellow), each a plane of rows of a bit a pixel, a byte's first pixel in its
// high bit unless the bit order says otherwise. A pixel of the plane's colour is the plane's ink
// bit, 0 or 1 as the controller wants it; every other pixel, the paper included, the other.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "format/pixel_format.h"
#include "pixels/pixels.h"

// The entries that get a plane, in the planes' order: every entry but the lightest (by luma, the
// first of equals), darkest first, the earlier entry first among equals.
std::vector<std::uint8_t> plane_entries(std::span<const BgraQuad> palette);

// `height` rows of `format`'s indices (i1 or i2, each row starting on a byte, the first pixel in the
// high bits) into a plane for each of `entries`, one after another, into `out`: `inks` gives each
// plane's ink bit, and `order` the end of a byte that holds its first pixel.
void split_planes(PixelFormat format, std::span<const std::uint8_t> indices, std::uint32_t width, std::uint32_t height,
                  std::span<const std::uint8_t> entries, std::array<std::uint8_t, 2> inks, BitOrder order,
                  std::span<std::uint8_t> out);
