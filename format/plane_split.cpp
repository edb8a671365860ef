#include "format/plane_split.h"

#include <algorithm>
#include <cassert>

std::vector<std::uint8_t> plane_entries(std::span<const BgraQuad> palette) {
  const auto luma_of = [&](std::size_t k) { return luma(palette[k].red, palette[k].green, palette[k].blue); };
  std::size_t paper = 0;
  for (std::size_t k = 1; k < palette.size(); ++k) {
    if (luma_of(k) > luma_of(paper)) paper = k;
  }
  std::vector<std::uint8_t> entries;
  for (std::size_t k = 0; k < palette.size(); ++k) {
    if (k != paper) entries.push_back(static_cast<std::uint8_t>(k));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [&](std::uint8_t a, std::uint8_t b) { return luma_of(a) < luma_of(b); });
  return entries;
}

void split_planes(PixelFormat format, std::span<const std::uint8_t> indices, std::uint32_t width, std::uint32_t height,
                  std::span<const std::uint8_t> entries, std::array<std::uint8_t, 2> inks, BitOrder order,
                  std::span<std::uint8_t> out) {
  assert(format == PixelFormat::i1 || format == PixelFormat::i2);
  assert(entries.size() <= inks.size());
  const unsigned bits = format == PixelFormat::i1 ? 1 : 2;
  const std::size_t index_row = (std::size_t{width} * bits + 7) / 8;
  const std::size_t plane_row = (std::size_t{width} + 7) / 8;
  assert(indices.size() >= index_row * height);
  assert(out.size() == plane_row * height * entries.size());
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  const unsigned per_byte = 8 / bits;
  for (std::size_t plane = 0; plane < entries.size(); ++plane) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = indices.data() + index_row * y;
      std::uint8_t* to = out.data() + plane_row * (plane * height + y);
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned shift = 8 - bits * (x % per_byte + 1);
        const unsigned index = (row[x / per_byte] >> shift) & ((1u << bits) - 1);
        const unsigned bit = (index == entries[plane]) == (inks[plane] != 0) ? 1 : 0;
        to[x / 8] |= static_cast<std::uint8_t>(bit << (order == BitOrder::high_first ? 7 - x % 8 : x % 8));
      }
    }
  }
}
