#pragma once
// The program's pictures as pixels, written into the program at build time from the
// files in res/ (tools/picture_pixels.cpp): shown without a picture decoder.

#include <cstdint>

struct PicturePixels {
    int width;
    int height;
    // Premultiplied ARGB when true, opaque RGB otherwise.
    bool alpha;
    // Rows from the top, in QImage's 32-bit words.
    const std::uint32_t* pixels;
};

namespace picture_pixels {
extern const PicturePixels start;   // the Start button's glyph strip
extern const PicturePixels save;    // the Save button's glyph strip
extern const PicturePixels clock16; // the tray icon's clock at 16, 22, 24, 32 and 48 pixels
extern const PicturePixels clock22;
extern const PicturePixels clock24;
extern const PicturePixels clock32;
extern const PicturePixels clock48;
extern const PicturePixels program; // the program's icon, 32 x 32
} // namespace picture_pixels
