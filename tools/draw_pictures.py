#!/usr/bin/python3
"""Draw Nocturo's pictures into res/.

Run with Debian's /usr/bin/python3; it needs nothing beyond the standard library.
Every picture is drawn pixel by pixel from simple geometry, in a small classic
style, and written in the format the program loads:

  res/start.bmp     Start button glyph, 44 x 22, 24 bpp: enabled and disabled image
  res/save.bmp      Save button glyph, 40 x 20, 24 bpp: enabled and disabled image
  res/clock.png     tray picture, 16 x 16 RGBA, the 16 standard colours only
  res/clock-N.png   the same clock drawn for N x N, N = 22, 24, 32, 48
  res/clock.ico     the tray picture in all five sizes as a 16-colour icon, for nocturo.exe
  res/nocturo.ico   MAINICON, 32 x 32, 48 x 48 and 64 x 64, 16 colours (4 bpp) with a
                    1-bit mask
  res/nocturo.png   the same icon as RGBA, for the desktop entry and the window
  res/nocturo-64.png, res/nocturo-128.png
                    the same icon with each pixel drawn 2 x 2 and 4 x 4, for the
                    icon theme's larger sizes (software centres show 64 and 128)

In both glyphs every pixel that has the colour of the bottom-left pixel is shown
transparent by the program. The output is the same, byte for byte, on every run.

Usage: /usr/bin/python3 tools/draw_pictures.py [OUTPUT_DIR]   (default: res/)
"""

import math
import os
import struct
import sys
import zlib

# The 16 standard Windows colours, in the order of the 16-colour palette.
BLACK = (0, 0, 0)
MAROON = (128, 0, 0)
GREEN = (0, 128, 0)
OLIVE = (128, 128, 0)
NAVY = (0, 0, 128)
PURPLE = (128, 0, 128)
TEAL = (0, 128, 128)
SILVER = (192, 192, 192)
GRAY = (128, 128, 128)
RED = (255, 0, 0)
LIME = (0, 255, 0)
YELLOW = (255, 255, 0)
BLUE = (0, 0, 255)
FUCHSIA = (255, 0, 255)
AQUA = (0, 255, 255)
WHITE = (255, 255, 255)
PALETTE16 = [BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER,
             GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE]

# Glyph backgrounds: the colour that the program makes transparent.
START_BACKGROUND = (249, 241, 239)
SAVE_BACKGROUND = (127, 127, 0)

# Colours of the Start glyph.
GLYPH_RED = (224, 32, 32)
GLYPH_RED_EDGE = (160, 0, 0)
GLYPH_STRIKE = (112, 0, 0)

TRANSPARENT = None


class Picture:
    """A grid of pixels; a pixel is an (r, g, b) tuple or TRANSPARENT."""

    def __init__(self, width, height, fill):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def fill_rect(self, left, top, right, bottom, colour):
        """Fill the pixels from (left, top) to (right, bottom), both included."""
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.set(x, y, colour)

    def paste(self, other, left, top):
        for y in range(other.height):
            for x in range(other.width):
                self.set(left + x, top + y, other.get(x, y))


def side_by_side(first, second):
    both = Picture(first.width + second.width, first.height, TRANSPARENT)
    both.paste(first, 0, 0)
    both.paste(second, first.width, 0)
    return both


# --- Geometry ----------------------------------------------------------------
# Shapes are tested at pixel centres (x + 0.5, y + 0.5): a pixel belongs to a
# shape when its centre does. No anti-aliasing.

def in_rounded_square(x, y, left, top, right, bottom, radius):
    """Pixel (x, y) lies in the square from (left, top) to (right, bottom)
    (pixel edges) with corners rounded by radius."""
    px, py = x + 0.5, y + 0.5
    if not (left <= px <= right and top <= py <= bottom):
        return False
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2


def in_power_symbol(x, y, cx, cy, radius, stroke, gap, bar_top, bar_half):
    """Pixel (x, y) belongs to the power symbol: a ring of the given radius and
    stroke around (cx, cy), open at the top where |dx| < gap, and a vertical bar
    of half-width bar_half from bar_top down to the centre."""
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    distance = math.hypot(dx, dy)
    on_ring = abs(distance - radius) <= stroke / 2 and not (dy < 0 and abs(dx) < gap)
    on_bar = abs(dx) <= bar_half and bar_top <= y + 0.5 <= cy
    return on_ring or on_bar


def near_segment(x, y, x0, y0, x1, y1, half_width):
    """Pixel (x, y) lies within half_width of the segment (x0, y0)-(x1, y1)."""
    px, py = x + 0.5, y + 0.5
    sx, sy = x1 - x0, y1 - y0
    t = ((px - x0) * sx + (py - y0) * sy) / (sx * sx + sy * sy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(px - (x0 + t * sx), py - (y0 + t * sy)) <= half_width


# --- The pictures --------------------------------------------------------------

def draw_power_button(size, background, red, edge, white, margin, radius, symbol, rim=1):
    """The program's mark: a white power symbol on a red square with rounded
    corners and a rim of the edge colour, rim pixels wide.
    symbol = (cx, cy, ring radius, stroke, gap, bar_top, bar_half)."""
    picture = Picture(size, size, background)
    inner = radius - rim
    for y in range(size):
        for x in range(size):
            if not in_rounded_square(x, y, margin, margin, size - margin, size - margin, radius):
                continue
            inside = in_rounded_square(x, y, margin + rim, margin + rim,
                                       size - margin - rim, size - margin - rim, inner)
            colour = red if inside else edge
            if in_power_symbol(x, y, *symbol):
                colour = white
            picture.set(x, y, colour)
    return picture


def draw_start_image():
    return draw_power_button(22, START_BACKGROUND, GLYPH_RED, GLYPH_RED_EDGE, WHITE,
                             margin=1, radius=4.5,
                             symbol=(11.0, 12.0, 6.0, 2.0, 2.6, 3.0, 1.0))


def draw_start_glyph():
    enabled = draw_start_image()
    disabled = draw_start_image()
    for y in range(22):
        for x in range(22):
            if near_segment(x, y, 2.5, 2.5, 19.5, 19.5, 1.3):
                disabled.set(x, y, GLYPH_STRIKE)
    return side_by_side(enabled, disabled)


def floppy_parts(x, y):
    """What part of the 20 x 20 floppy disk pixel (x, y) shows: 'outline', 'body',
    'label', 'label line', 'shutter', 'slot' or None (outside the disk)."""
    left, top, right, bottom = 2, 2, 17, 17
    cut = 2  # the bevelled upper right corner
    if not (left <= x <= right and top <= y <= bottom):
        return None
    beyond_cut = x - (right - cut) - (y - top)
    if beyond_cut > 0:
        return None
    if x in (left, right) or y in (top, bottom) or beyond_cut == 0:
        return 'outline'
    if 5 <= x <= 14 and 3 <= y <= 9:  # the label, open to the top edge
        if y == 9 or x in (5, 14):
            return 'outline'
        if y in (5, 7) and 7 <= x <= 12:
            return 'label line'
        return 'label'
    if 6 <= x <= 13 and 12 <= y <= 16:  # the metal shutter, at the bottom edge
        if y == 12 or x in (6, 13):
            return 'outline'
        if 10 <= x <= 11 and 13 <= y <= 15:
            return 'slot'
        return 'shutter'
    return 'body'


def draw_save_glyph():
    enabled = Picture(20, 20, SAVE_BACKGROUND)
    disabled = Picture(20, 20, SAVE_BACKGROUND)
    colours = {'outline': NAVY, 'body': BLUE, 'label': WHITE, 'label line': SILVER,
               'shutter': SILVER, 'slot': NAVY}
    for y in range(20):
        for x in range(20):
            part = floppy_parts(x, y)
            if part is None:
                continue
            enabled.set(x, y, colours[part])
            if part == 'outline':
                disabled.set(x, y, GRAY)
    return side_by_side(enabled, disabled)


def draw_clock(size=16):
    """The tray's clock in the 16 standard colours, drawn for a square of size
    pixels. Every length is the 16-pixel picture's, scaled: at 16 the picture is
    the original one, pixel for pixel, and larger sizes are the same clock drawn
    anew (never a scaled-up bitmap)."""
    scale = size / 16

    def scaled(length, least=1):
        return max(least, round(length * scale))

    def odd_width(length):
        # Hands and marks have an odd width, so that they sit on the centre pixel.
        return 2 * int(length * scale / 2) + 1

    picture = Picture(size, size, SILVER)
    # A bevelled square: silver upper and left edges, grey lower and right edges.
    bevel = scaled(1)
    picture.fill_rect(0, size - bevel, size - 1, size - 1, GRAY)
    picture.fill_rect(size - bevel, 0, size - 1, size - 1, GRAY)
    # The face: a red square in a black outline, centred on the centre pixel.
    centre = size // 2
    margin = scaled(2)
    outline = scaled(1)
    picture.fill_rect(margin, margin, size - margin, size - margin, BLACK)
    picture.fill_rect(margin + outline, margin + outline, size - margin - outline,
                      size - margin - outline, RED)
    # Hands, each with a black shadow down and to the right:
    # the minute hand towards 12, the hour hand towards 3.
    half = odd_width(1) // 2
    minute = [(centre + w, centre - d) for d in range(0, scaled(3) + 1)
              for w in range(-half, half + 1)]
    hour = [(centre + d, centre + w) for d in range(0, scaled(2) + 1)
            for w in range(-half, half + 1)]
    shadow = scaled(1)
    for x, y in minute + hour:
        for k in range(1, shadow + 1):
            if picture.get(x + k, y + k) == RED:
                picture.set(x + k, y + k, BLACK)
    for x, y in minute + hour:
        picture.set(x, y, YELLOW)
    # Hour marks at 12, 3, 6 and 9 o'clock, reaching over the outline.
    for d in range(scaled(5), scaled(7) + 1):
        for w in range(-half, half + 1):
            picture.set(centre + w, centre - d, YELLOW)
            picture.set(centre + w, centre + d, YELLOW)
            picture.set(centre - d, centre + w, YELLOW)
            picture.set(centre + d, centre + w, YELLOW)
    return picture


def draw_clock_16_original():
    """The 16 x 16 clock as it was first drawn, kept to check that draw_clock(16)
    leaves the tray's small picture exactly as it is."""
    picture = Picture(16, 16, SILVER)
    for i in range(16):
        picture.set(i, 15, GRAY)
        picture.set(15, i, GRAY)
    picture.fill_rect(2, 2, 14, 14, BLACK)
    picture.fill_rect(3, 3, 13, 13, RED)
    centre = 8
    minute = [(centre, centre - d) for d in range(0, 4)]
    hour = [(centre + d, centre) for d in range(0, 3)]
    for x, y in minute + hour:
        if picture.get(x + 1, y + 1) == RED:
            picture.set(x + 1, y + 1, BLACK)
    for x, y in minute + hour:
        picture.set(x, y, YELLOW)
    for k in range(1, 4):
        picture.set(centre, k, YELLOW)
        picture.set(centre, 16 - k, YELLOW)
        picture.set(k, centre, YELLOW)
        picture.set(16 - k, centre, YELLOW)
    return picture


def draw_icon(size=32):
    """MAINICON in the 16 standard colours, transparent outside the rounded square:
    the 32 x 32 picture, and the same mark drawn anew, its lengths scaled, for the
    larger sizes of a high-DPI screen."""
    scale = size / 32
    return draw_power_button(size, TRANSPARENT, RED, MAROON, WHITE,
                             margin=max(1, round(scale)), radius=6.5 * scale,
                             symbol=(size / 2, 17.0 * scale, 8.5 * scale, 3.0 * scale,
                                     3.6 * scale, 5.0 * scale, 2.0 * scale),
                             rim=max(1, round(scale)))


def enlarged(picture, factor):
    """The picture with each pixel drawn factor x factor: pixel art stays sharp only
    at whole multiples of its size."""
    large = Picture(picture.width * factor, picture.height * factor, TRANSPARENT)
    for y in range(large.height):
        for x in range(large.width):
            large.set(x, y, picture.get(x // factor, y // factor))
    return large


# --- File formats ----------------------------------------------------------------

def bmp24(picture):
    """A Windows bitmap: BITMAPFILEHEADER, BITMAPINFOHEADER, 24 bpp BI_RGB,
    rows bottom-up, each padded to four bytes."""
    row_size = (picture.width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(picture.height)):
        row = bytearray()
        for x in range(picture.width):
            r, g, b = picture.get(x, y)
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        rows.append(bytes(row))
    pixels = b''.join(rows)
    info = struct.pack('<IiiHHIIiiII', 40, picture.width, picture.height, 1, 24, 0,
                       len(pixels), 0, 0, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0,
                         14 + len(info))
    return header + info + pixels


def png_rgba(picture):
    """An 8-bit RGBA PNG; TRANSPARENT pixels get alpha 0, all others 255."""
    raw = bytearray()
    for y in range(picture.height):
        raw.append(0)  # filter: none
        for x in range(picture.width):
            colour = picture.get(x, y)
            raw += bytes((0, 0, 0, 0)) if colour is TRANSPARENT else bytes((*colour, 255))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack('>IIBBBBB', picture.width, picture.height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def ico_16_colours(*pictures):
    """A classic icon file holding each picture in the order given: ICONDIR, one
    ICONDIRENTRY per picture, then each image: a BITMAPINFOHEADER of double
    height, the 16-colour palette, the 4 bpp colour bits and the 1 bpp AND mask
    (1 = transparent), both bottom-up."""
    images = [ico_image_16_colours(picture) for picture in pictures]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b''
    for picture, image in zip(pictures, images):
        # A width or height of 256 is written as 0.
        entries += struct.pack('<BBBBHHII', picture.width % 256, picture.height % 256, 16, 0,
                               1, 4, len(image), offset)
        offset += len(image)
    return directory + entries + b''.join(images)


def ico_image_16_colours(picture):
    width, height = picture.width, picture.height
    xor_row = ((width * 4 + 31) // 32) * 4
    and_row = ((width + 31) // 32) * 4
    xor_bits = bytearray()
    and_bits = bytearray()
    for y in reversed(range(height)):
        indices = []
        mask = []
        for x in range(width):
            colour = picture.get(x, y)
            if colour is TRANSPARENT:
                indices.append(0)
                mask.append(1)
            else:
                indices.append(PALETTE16.index(colour))
                mask.append(0)
        row = bytearray()
        for i in range(0, width, 2):
            row.append((indices[i] << 4) | (indices[i + 1] if i + 1 < width else 0))
        xor_bits += row + bytes(xor_row - len(row))
        row = bytearray()
        for i in range(0, width, 8):
            byte = 0
            for bit, value in enumerate(mask[i:i + 8]):
                byte |= value << (7 - bit)
            row.append(byte)
        and_bits += row + bytes(and_row - len(row))
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE16)
    info = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 4, 0,
                       len(xor_bits) + len(and_bits), 0, 0, 16, 0)
    return info + palette + bytes(xor_bits) + bytes(and_bits)


def check_16_colours(picture, name):
    for row in picture.pixels:
        for colour in row:
            if colour is not TRANSPARENT and colour not in PALETTE16:
                raise SystemExit(f'{name}: {colour} is not one of the 16 standard colours')


# The tray's clock: 16 x 16 as the notification area has it at 96 DPI, and the same
# clock drawn for the larger trays (Plasma's 22, GNOME's 24) and high-DPI screens.
CLOCK_SIZES = (16, 22, 24, 32, 48)
# The program's icon: 32 x 32, and larger for high-DPI screens (150 %, 200 %).
ICON_SIZES = (32, 48, 64)


def clock_png_name(size):
    return 'clock.png' if size == 16 else f'clock-{size}.png'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, '..', 'res'))
    os.makedirs(out, exist_ok=True)

    start = draw_start_glyph()
    assert start.get(0, start.height - 1) == START_BACKGROUND
    save = draw_save_glyph()
    assert save.get(0, save.height - 1) == SAVE_BACKGROUND
    clocks = [draw_clock(size) for size in CLOCK_SIZES]
    assert clocks[0].pixels == draw_clock_16_original().pixels, 'the 16 x 16 clock changed'
    for clock in clocks:
        check_16_colours(clock, f'clock {clock.width}')
    icons = [draw_icon(size) for size in ICON_SIZES]
    for icon in icons:
        check_16_colours(icon, f'icon {icon.width}')

    files = {
        'start.bmp': bmp24(start),
        'save.bmp': bmp24(save),
        **{clock_png_name(clock.width): png_rgba(clock) for clock in clocks},
        'clock.ico': ico_16_colours(*clocks),
        'nocturo.ico': ico_16_colours(*icons),
        'nocturo.png': png_rgba(icons[0]),
        'nocturo-64.png': png_rgba(enlarged(icons[0], 2)),
        'nocturo-128.png': png_rgba(enlarged(icons[0], 4)),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
        print(f'{os.path.join(out, name)}: {len(data)} bytes')


if __name__ == '__main__':
    main()
