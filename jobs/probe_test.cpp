// Where the picture lies in a dump: past a header, before a trailer, in rows padded to a stride.
// ffmpeg's dumps of common panels' sizes, with bytes added around or between their rows here; each
// expectation is the layout ffmpeg wrote and the bytes added.
#include "jobs/probe.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_files.h"

namespace {

Bytes dump(const char* name) { return read_file(std::string(PROBE_DUMPS) + "/" + name).value_or(Bytes{}); }

// `picture`'s rows of `row` bytes, each followed by `padding` zeros, and the first and last `edge`
// bytes of each row zero too.
Bytes padded_rows(const Bytes& picture, std::size_t row, std::size_t padding, std::size_t edge = 0) {
  Bytes out;
  for (std::size_t at = 0; at + row <= picture.size(); at += row) {
    Bytes line(picture.begin() + static_cast<std::ptrdiff_t>(at),
               picture.begin() + static_cast<std::ptrdiff_t>(at + row));
    std::fill(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(edge), 0);
    std::fill(line.end() - static_cast<std::ptrdiff_t>(edge), line.end(), 0);
    out.insert(out.end(), line.begin(), line.end());
    out.insert(out.end(), padding, 0);
  }
  return out;
}

struct PlaceCase {
  const char* name;
  Bytes (*make)();
  DumpPlace given;
  ProbeVerdict verdict;
  std::uint32_t width, height;
  std::uint64_t offset, trailer, stride;
};

const PlaceCase place_cases[] = {
    {"Header",
     [] {
       Bytes bytes;
       for (int k = 0; k < 128; ++k) bytes.push_back(static_cast<std::uint8_t>(k * 37 + 11));
       const Bytes picture = dump("lavender_135x240.rgb565be");
       bytes.insert(bytes.end(), picture.begin(), picture.end());
       return bytes;
     },
     {},
     ProbeVerdict::confident,
     135,
     240,
     128,
     0,
     0},
    {"Trailer",
     [] {
       Bytes bytes = dump("lavender_135x240.rgb565be");
       bytes.insert(bytes.end(), 512, 0);
       return bytes;
     },
     {},
     ProbeVerdict::confident,
     135,
     240,
     0,
     512,
     0},
    // 240 RGB565 pixels are 480 bytes, padded to 512: read as 256 pixels with zeros at the right, or
    // as 240 of a stride of 512, and neither taken unseen.
    {"Padding",
     [] { return padded_rows(dump("coarse_240x320.rgb565le"), 480, 32); },
     {},
     ProbeVerdict::unsure,
     240,
     320,
     0,
     0,
     512},
    {"PaddingGiven",
     [] { return padded_rows(dump("coarse_240x320.rgb565le"), 480, 32); },
     {0, 512},
     ProbeVerdict::confident,
     240,
     320,
     0,
     0,
     512},
    // Zeros at both ends of every row are a black border of the picture.
    {"BlackBorderIsThePictures",
     [] { return padded_rows(dump("amber_240x240.rgb565be"), 480, 0, 4); },
     {},
     ProbeVerdict::confident,
     240,
     240,
     0,
     0,
     0},
};

class DumpPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(DumpPlaces, AreFoundAndSaid) {
  const PlaceCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("dump.bin"), c.make());
  const std::variant<ProbeResult, Outcome> probed = probe_file(dir.file("dump.bin"), {}, c.given);
  ASSERT_TRUE(std::holds_alternative<ProbeResult>(probed)) << std::get<Outcome>(probed).reason;
  const ProbeResult& result = std::get<ProbeResult>(probed);
  ASSERT_FALSE(result.ranked.empty());
  EXPECT_EQ(result.verdict, c.verdict) << result.doubt;
  const ProbeGuess& first = result.ranked.front();
  EXPECT_EQ(first.format->format, PixelFormat::rgb565);
  EXPECT_EQ(first.width, c.width);
  EXPECT_EQ(first.height, c.height);
  EXPECT_EQ(first.offset, c.offset);
  EXPECT_EQ(first.trailer, c.trailer);
  EXPECT_EQ(first.stride, c.stride);
}

INSTANTIATE_TEST_SUITE_P(Dumps, DumpPlaces, testing::ValuesIn(place_cases),
                         [](const testing::TestParamInfo<PlaceCase>& param_info) { return param_info.param.name; });

TEST(DumpPlaces, AreWrittenAsTheOptionsThatReadThem) {
  const ProbeFormat& rgb565 = probe_formats().front();
  ProbeGuess guess{&rgb565, ByteOrder::high_first, true, 240, 320, 0, 100, 128, 64, 512};
  EXPECT_EQ(layout_options(guess), "--size 240x320 --bytes be --offset 128 --stride 512");
  EXPECT_EQ(placement_text(guess), ", past a header of 128 bytes, before a trailer of 64 bytes, rows 512 bytes apart");
}

}  // namespace
