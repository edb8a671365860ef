// The planes of three-colour e-paper: which palette entries get one and in what order, and the bits
// split from rows of indices, each worked out by hand in its comment.
#include "format/plane_split.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr BgraQuad black{0, 0, 0, 255}, white{255, 255, 255, 255}, red{0, 0, 255, 255}, yellow{0, 255, 255, 255};

TEST(PlaneEntries, AreEveryColourButTheLightestDarkestFirst) {
  const struct {
    std::vector<BgraQuad> palette;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {{black, white, red}, {0, 2}},     // red's luma 54: black, then red
      {{white, yellow, black}, {2, 1}},  // yellow's 226 is below white's 255
      {{red, black, white}, {1, 0}},
      {{white, black}, {1}},
      {{black, white}, {0}},
      // Of two entries alike, the first is the paper and the second a plane.
      {{white, white, black}, {2, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(plane_entries(c.palette), c.expected);
}

TEST(SplitPlanes, MarksEachPlanesColourWithItsInk) {
  // Two rows of 10 pixels in i2, two bits each from the high end: row 0 is 0 0 1 1 1 1 1 1 1 2,
  // row 1 is 2 1 1 1 1 1 1 1 1 0, in 3 bytes a row (the last with 4 bits unused).
  const std::vector<std::uint8_t> indices{0x05, 0x55, 0x60, 0x95, 0x55, 0x40};
  const std::vector<std::uint8_t> entries{0, 2};
  const struct {
    std::array<std::uint8_t, 2> inks;
    BitOrder order;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      // Plane of entry 0, rows 0011111111 and 1111111110, then of entry 2: 1111111110, 0111111111;
      // each row 2 bytes, the last 6 bits zero.
      {{0, 0}, BitOrder::high_first, {0x3F, 0xC0, 0xFF, 0x80, 0xFF, 0x80, 0x7F, 0xC0}},
      {{1, 1}, BitOrder::high_first, {0xC0, 0x00, 0x00, 0x40, 0x00, 0x40, 0x80, 0x00}},
      {{0, 1}, BitOrder::high_first, {0x3F, 0xC0, 0xFF, 0x80, 0x00, 0x40, 0x80, 0x00}},
      // The first pixel in bit 0: 0011111111 is 0xFC then 0x03.
      {{0, 0}, BitOrder::low_first, {0xFC, 0x03, 0xFF, 0x01, 0xFF, 0x01, 0xFE, 0x03}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out(8);
    split_planes(PixelFormat::i2, indices, 10, 2, entries, c.inks, c.order, out);
    EXPECT_EQ(out, c.expected);
  }
  // i1: one row 1 0 0 1, the plane of entry 0 with ink 1: 0110 then zeros.
  std::vector<std::uint8_t> one(1);
  split_planes(PixelFormat::i1, std::vector<std::uint8_t>{0x90}, 4, 1, std::vector<std::uint8_t>{0}, {1, 1},
               BitOrder::high_first, one);
  EXPECT_EQ(one, std::vector<std::uint8_t>{0x60});
}

}  // namespace
