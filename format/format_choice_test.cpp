// The format --format auto chooses: the smallest exact one, weighed with its palette against the
// true-colour format, for each kind of picture. Sizes are worked by hand in each row's comment.
#include "format/format_choice.h"

#include <gtest/gtest.h>

namespace {

struct ChoiceCase {
  const char* name;
  ColourCensus census;
  std::uint32_t width, height;
  PixelFormat expected;
};

constexpr bool opaque = false, translucent = true, colour = false, grey = true;

const ChoiceCase choice_cases[] = {
    // i2: 16 + 10 x 30 = 316 bytes, rgb565 2400.
    {"ThreeColoursTakeI2", {opaque, colour, 3}, 40, 30, PixelFormat::i2},
    // i1: 8 + 5 x 30 = 158, gray8 1200.
    {"TwoGreysTakeI1", {opaque, grey, 2}, 40, 30, PixelFormat::i1},
    // i4: 64 + 8 x 8 = 128, rgb565 512.
    {"SixteenColoursTakeI4", {opaque, colour, 16}, 16, 16, PixelFormat::i4},
    // 17 colours need i8: 1024 + 10000 = 11024, rgb565 20000.
    {"SeventeenColoursTakeI8", {opaque, colour, 17}, 100, 100, PixelFormat::i8},
    // i8: 1024 + 256 = 1280, more than rgb565's 512.
    {"SmallPictureKeepsRgb565", {opaque, colour, 200}, 16, 16, PixelFormat::rgb565},
    // i8: 1024 + 1200 = 2224, gray8 1200.
    {"ThirtyGreysTakeGray8", {opaque, grey, 30}, 40, 30, PixelFormat::gray8},
    {"ManyColoursTakeRgb565", {opaque, colour, std::nullopt}, 40, 30, PixelFormat::rgb565},
    {"ManyGreysTakeGray8", {opaque, grey, std::nullopt}, 40, 30, PixelFormat::gray8},
    // Alpha: the palette holds it; i8 1024 + 192 = 1216 against rgb565a8's 576.
    {"TranslucentFewColoursTakeI2", {translucent, colour, 4}, 16, 12, PixelFormat::i2},
    {"TranslucentSmallKeepsRgb565a8", {translucent, colour, 192}, 16, 12, PixelFormat::rgb565a8},
    {"TranslucentManyColoursTakeRgb565a8", {translucent, colour, std::nullopt}, 16, 12, PixelFormat::rgb565a8},
    {"TranslucentGreysTakeAl88", {translucent, grey, std::nullopt}, 16, 12, PixelFormat::al88},
};

class FormatChoiceTable : public testing::TestWithParam<ChoiceCase> {};

TEST_P(FormatChoiceTable, TakesTheSmallestExactFormat) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(choose_lvgl_format(c.census, c.width, c.height).format, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FormatChoiceTable, testing::ValuesIn(choice_cases),
                         [](const testing::TestParamInfo<ChoiceCase>& param_info) { return param_info.param.name; });

TEST(FormatChoice, SaysWhy) {
  EXPECT_EQ(choose_lvgl_format({false, false, 3}, 40, 30).reason, "i2, for the picture's 3 colours, each exact");
  EXPECT_EQ(choose_lvgl_format({false, true, 30}, 40, 30).reason,
            "gray8, for a grey picture of 30 colours, smaller than i8 with its palette");
  EXPECT_EQ(choose_lvgl_format({true, false, std::nullopt}, 40, 30).reason,
            "rgb565a8, for a colour picture with alpha of more than 256 colours");
}

}  // namespace
