// rgb565 probe, and unpack's guess of a raw dump's layout: the probe of read/raw_probe.h run over the
// parts of a file it asks for, read a window at a time so that a dump of any size costs a few
// megabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "containers/lvgl_image.h"
#include "job/job.h"
#include "read/raw_probe.h"

// What the user knows of where the picture lies in a dump: past a header of `offset` bytes, its
// rows `stride` bytes apart (0 for each: not known).
struct DumpPlace {
  std::uint64_t offset = 0;
  std::uint64_t stride = 0;
};

// The ranked guesses for the dump at `path`, or the refusal that names why it could not be read.
// Where the place is not given and the whole dump is no sure picture, the dump less a header or a
// trailer of a usual size is probed too; rows that end in zeros are read as padded to a stride as
// well (ProbeGuess's offset, trailer and stride say where each guess lies).
std::variant<ProbeResult, Outcome> probe_file(const std::string& path, const ProbeLimits& limits = {},
                                              const DumpPlace& place = {});

// The options of `rgb565 unpack` that read a dump as `guess` lays it out: "--format xrgb8888 --size
// 800x480 --bytes be", the format left out for rgb565 and the byte order for low byte first.
std::string layout_options(const ProbeGuess& guess);

// Where `guess` lies in its dump, for a message: ", past a header of 128 bytes, rows 512 bytes
// apart"; empty for a picture that is the whole dump, unpadded.
std::string placement_text(const ProbeGuess& guess);

// The LVGL image at `path`, when the file starts with an LVGL header that fits its length: such a
// file names its own size and format, and needs no guess.
LvglRead lvgl_image_at(const std::string& path);
