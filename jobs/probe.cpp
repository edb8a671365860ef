#include "jobs/probe.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "files/file_view.h"
#include "files/view_access.h"
#include "job/convert.h"
#include "read/frame_sizes.h"

namespace {

// The headers and trailers tried where the whole dump is no sure picture: a capture tool's few
// bytes of size and format, a BMP's file and information headers (54 and 138 bytes), a device's
// block of up to 4 KiB.
constexpr std::array<std::uint64_t, 15> cut_sizes{4, 8, 12, 16, 32, 54, 64, 122, 128, 138, 256, 512, 1024, 2048, 4096};

// Whether `length` bytes are a whole frame of a common panel in a format the probe tries: a cut
// is probed only where what is left is one, so that the search stays quick.
bool panel_frame(std::uint64_t length, const ProbeLimits& limits) {
  for (const ProbeFormat& format : probe_formats()) {
    if (limits.format && *limits.format != format.format) continue;
    for (const FrameSize& panel : common_frame_sizes()) {
      if (std::uint64_t{panel.width} * panel.height * format.bytes_per_pixel == length) return true;
    }
  }
  return false;
}

// Whether the first `cut` bytes of the dump differ more from the bytes a row of `row` bytes after
// them than its last `cut` bytes from those a row before: a header rather than a trailer.
std::variant<bool, Outcome> junk_first(FileView& view, std::uint64_t cut, std::uint64_t row) {
  const std::uint64_t size = view.file_size();
  if (cut + row > size) return false;
  const auto difference = [&](std::uint64_t at) -> std::variant<std::uint64_t, Outcome> {
    if (std::optional<SystemError> error = view.map_window(at, cut + row))
      return refusal(Ending::cannot_open_input, {}, describe(*error));
    const std::span<const std::uint8_t> bytes = view.bytes();
    std::uint64_t sum = 0;
    if (access_views([&] {
          for (std::uint64_t k = 0; k < cut; ++k)
            sum += static_cast<std::uint64_t>(std::abs(bytes[k] - bytes[k + row]));
        }) != nullptr)
      return refusal(Ending::cannot_open_input, cut_short_reason);
    return sum;
  };
  std::variant<std::uint64_t, Outcome> first = difference(0);
  if (Outcome* refused = std::get_if<Outcome>(&first)) return std::move(*refused);
  std::variant<std::uint64_t, Outcome> last = difference(size - cut - row);
  if (Outcome* refused = std::get_if<Outcome>(&last)) return std::move(*refused);
  return std::get<std::uint64_t>(first) > std::get<std::uint64_t>(last);
}

// The rows sampled for padding: enough to tell, few enough to be quick.
constexpr std::size_t padding_rows = 4096;

// The probe of `length` bytes from `offset` on, and the bytes it read, each range's as it lies in
// that part of the file.
struct Probed {
  ProbeResult result;
  std::vector<ByteRange> ranges;
  std::vector<std::vector<std::uint8_t>> copies;
};

std::variant<Probed, Outcome> probe_part(FileView& view, std::uint64_t offset, std::uint64_t length,
                                         const ProbeLimits& limits) {
  Probed probed;
  probed.ranges = probe_ranges(length);
  // The samples are copied out of their windows, as each window replaces the one before.
  if (std::optional<Failure> failed = within_memory("the dump's samples do not fit in memory", [&] {
        probed.copies.reserve(probed.ranges.size());
        for (const ByteRange& range : probed.ranges) probed.copies.emplace_back(static_cast<std::size_t>(range.length));
      }))
    return refusal(std::move(*failed));
  for (std::size_t i = 0; i < probed.ranges.size(); ++i) {
    if (std::optional<SystemError> error = view.map_window(offset + probed.ranges[i].offset, probed.ranges[i].length))
      return refusal(Ending::cannot_open_input, {}, describe(*error));
    const std::span<const std::uint8_t> window = view.bytes();
    std::uint8_t* copy = probed.copies[i].data();
    if (access_views([&] { std::copy(window.begin(), window.end(), copy); }) != nullptr)
      return refusal(Ending::cannot_open_input, cut_short_reason);
  }
  std::vector<RawSample> samples;
  for (std::size_t i = 0; i < probed.ranges.size(); ++i) samples.push_back({probed.ranges[i].offset, probed.copies[i]});
  probed.result = probe_raw(length, samples, limits);
  for (ProbeGuess& guess : probed.result.ranked) {
    guess.offset = offset;
    guess.trailer = view.file_size() - offset - length;
  }
  return probed;
}

// The pixels at the end of each of `guess`'s rows that are zero in every row sampled, where they
// look like a framebuffer's padding: fewer than a quarter of the row, the row's first pixel not zero
// throughout too (a black border on both sides is the picture's), and the row no longer than the
// pixels before them rounded up to a power of two of at least 16 bytes. 0 for none.
std::uint32_t padding_columns(const Probed& probed, const ProbeGuess& guess) {
  const std::uint32_t pixel = guess.format->bytes_per_pixel;
  const std::uint64_t row = std::uint64_t{guess.width} * pixel;
  std::vector<bool> zero(static_cast<std::size_t>(row), true);
  std::size_t rows = 0;
  for (std::size_t i = 0; i < probed.ranges.size() && rows < padding_rows; ++i) {
    const ByteRange& range = probed.ranges[i];
    for (std::uint64_t start = (range.offset + row - 1) / row * row;
         start + row <= range.offset + range.length && rows < padding_rows; start += row, ++rows) {
      const std::uint8_t* bytes = probed.copies[i].data() + (start - range.offset);
      for (std::size_t k = 0; k < zero.size(); ++k) zero[k] = zero[k] && bytes[k] == 0;
    }
  }
  if (rows < 2 || std::all_of(zero.begin(), zero.begin() + pixel, [](bool z) { return z; })) return 0;
  std::uint32_t columns = 0;
  while (columns < guess.width / 4) {
    const std::size_t first = static_cast<std::size_t>(row - std::uint64_t{columns + 1} * pixel);
    if (!std::all_of(zero.begin() + static_cast<std::ptrdiff_t>(first),
                     zero.begin() + static_cast<std::ptrdiff_t>(first + pixel), [](bool z) { return z; }))
      break;
    ++columns;
  }
  if (columns == 0) return 0;
  const std::uint64_t used = row - std::uint64_t{columns} * pixel;
  for (std::uint64_t align = 16; align <= row; align *= 2) {
    if (row % align == 0 && row - used < align) return columns;
  }
  return 0;
}

}  // namespace

std::variant<ProbeResult, Outcome> probe_file(const std::string& path, const ProbeLimits& limits,
                                              const DumpPlace& place) {
  std::variant<FileView, Outcome> opened = open_input(path, Ending::cannot_open_input, 1);
  if (Outcome* refused = std::get_if<Outcome>(&opened)) return std::move(*refused);
  FileView& view = std::get<FileView>(opened);
  const std::uint64_t size = view.file_size();
  if (place.offset != 0 && place.offset >= size)
    return refusal(Ending::cannot_open_input, "--offset " + std::to_string(place.offset) + " is past the dump's " +
                                                  std::to_string(size) + " bytes");
  ProbeLimits within = limits;
  within.row_bytes = place.stride;
  std::variant<Probed, Outcome> whole = probe_part(view, place.offset, size - place.offset, within);
  if (Outcome* refused = std::get_if<Outcome>(&whole)) return std::move(*refused);
  Probed best = std::move(std::get<Probed>(whole));
  // A header or a trailer makes the dump's length no picture's, or another picture's: where the
  // whole is no sure picture, the dump less each of the usual sizes at either end, where what is
  // left is a common panel's frame, is probed, and the surest picture among them taken.
  if (best.result.verdict != ProbeVerdict::confident && place.offset == 0 && place.stride == 0) {
    for (const std::uint64_t cut : cut_sizes) {
      if (2 * cut >= size) break;
      if (!panel_frame(size - cut, within)) continue;
      std::optional<Probed> sure;
      for (const std::uint64_t offset : {cut, std::uint64_t{0}}) {
        std::variant<Probed, Outcome> part = probe_part(view, offset, size - cut, within);
        if (Outcome* refused = std::get_if<Outcome>(&part)) return std::move(*refused);
        Probed& probed = std::get<Probed>(part);
        if (probed.result.verdict != ProbeVerdict::confident) continue;
        // A cut of whole pixels reads as well at either end, the picture shifted along its rows: the
        // end whose bytes are least like the row next to them is the one cut.
        if (sure) {
          const ProbeGuess& guess = probed.result.ranked.front();
          std::variant<bool, Outcome> header =
              junk_first(view, cut, std::uint64_t{guess.width} * guess.format->bytes_per_pixel);
          if (Outcome* refused = std::get_if<Outcome>(&header)) return std::move(*refused);
          if (std::get<bool>(header)) continue;
        }
        sure = std::move(probed);
      }
      if (sure && (best.result.verdict != ProbeVerdict::confident ||
                   sure->result.ranked.front().score < best.result.ranked.front().score))
        best = std::move(*sure);
    }
  }
  ProbeResult& result = best.result;
  if (result.ranked.empty() || result.verdict == ProbeVerdict::no_guess) return std::move(result);
  // Rows padded to a stride read as a wider picture with a band of zeros at its right. A picture with
  // a black right edge reads so too, so both readings are listed and neither is taken unseen, unless
  // the stride was given.
  const ProbeGuess first = result.ranked.front();
  if (const std::uint32_t columns = padding_columns(best, first); columns != 0) {
    ProbeGuess padded = first;
    padded.stride = std::uint64_t{first.width} * first.format->bytes_per_pixel;
    padded.width -= columns;
    if (place.stride != 0) {
      result.ranked.front() = padded;
    } else {
      result.ranked.insert(result.ranked.begin(), padded);
      result.ranked.resize(std::min<std::size_t>(result.ranked.size(), 5));
      result.verdict = ProbeVerdict::unsure;
      result.doubt = "the last " +
                     std::to_string(padded.stride - std::uint64_t{padded.width} * first.format->bytes_per_pixel) +
                     " bytes of every row are zero: a framebuffer's padding, or a black edge of the picture";
    }
  }
  return std::move(result);
}

std::string layout_options(const ProbeGuess& guess) {
  std::string options;
  if (guess.format->format != PixelFormat::rgb565) options += "--format " + std::string(guess.format->name) + " ";
  options += "--size " + std::to_string(guess.width) + "x" + std::to_string(guess.height);
  if (guess.format->byte_order_matters && guess.order_told && guess.bytes == ByteOrder::high_first)
    options += " --bytes be";
  if (guess.offset != 0) options += " --offset " + std::to_string(guess.offset);
  if (guess.stride != 0) options += " --stride " + std::to_string(guess.stride);
  return options;
}

std::string placement_text(const ProbeGuess& guess) {
  std::string text;
  if (guess.offset != 0) text += ", past a header of " + std::to_string(guess.offset) + " bytes";
  if (guess.trailer != 0) text += ", before a trailer of " + std::to_string(guess.trailer) + " bytes";
  if (guess.stride != 0) text += ", rows " + std::to_string(guess.stride) + " bytes apart";
  return text;
}

LvglRead lvgl_image_at(const std::string& path) {
  std::variant<FileView, Outcome> opened =
      open_input(path, Ending::cannot_open_input, lvgl_header_size + lvgl_compression_head_size);
  FileView* view = std::get_if<FileView>(&opened);
  if (view == nullptr) return std::monostate{};
  LvglRead read;
  if (access_views([&] { read = read_lvgl(view->bytes(), view->file_size()); }) != nullptr) return std::monostate{};
  return read;
}
