#!/usr/bin/env python3
"""Draws the program's icon: a yellow smiling face with an open mouth in 16
colours, written as an indexed PNG (4 bits a pixel). The face is drawn on a
32 x 32 grid; other sizes redraw the same shapes at that size, one colour a
pixel, so that no size is a blurred copy of another.

    ui/qt/icons/make-icon.py > ui/qt/icons/fettafile.png          (32 x 32)
    ui/qt/icons/make-icon.py SIZE > fettafile.png               (SIZE x SIZE)
    ui/qt/icons/make-icon.py --part SIZE > part.png             (a part file)
    ui/qt/icons/make-icon.py --hicolor FOLDER                   (every size)
    ui/qt/icons/make-icon.py --ico [--part] > fettafile.ico       (Windows icon)
"""
import math
import os
import struct
import sys
import zlib

GRID = 32
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The sizes Windows asks an icon for, at 100 % to 200 % of its pixel density.
ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)

# 16 colours: index 0 is see-through, the others are colours of the classic
# 16-colour VGA palette.
PALETTE = [
    (0, 0, 0), (0, 0, 0), (128, 0, 0), (128, 128, 0),
    (255, 0, 0), (255, 255, 0), (255, 255, 255), (192, 192, 192),
    (128, 128, 128), (0, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (0, 255, 0), (0, 0, 255), (0, 255, 255),
]
CLEAR, OUTLINE, DARK_RED, OLIVE, RED, YELLOW, WHITE, SILVER, GREY = range(9)


def face_at(x, y):
    """The colour of the face at point (x, y) of the 32 x 32 grid, where the
    pixel centres lie on whole numbers."""
    cx = cy = (GRID - 1) / 2
    colour = CLEAR
    d = math.hypot(x - cx, y - cy)
    if d <= 13.6:
        colour = YELLOW
        # a darker rim on the lower right gives the face some depth
        if d > 11.6 and (x - cx) + (y - cy) > 8:
            colour = OLIVE
    elif d <= 15.3:
        colour = OUTLINE
    # eyes: upright ovals with a white glint
    for ex in (11, 20):
        if 6.5 <= y < 14.5 and ex - 2.5 <= x < ex + 2.5:
            if ((x - ex) / 2.2) ** 2 + ((y - 10.5) / 3.6) ** 2 <= 1:
                colour = OUTLINE
        if round(x) == ex - 1 and round(y) == 8:
            colour = WHITE
    # open mouth: the lower half of an ellipse, a red tongue at its bottom
    if 16.5 <= y < 27.5 and 5.5 <= x < 25.5:
        u = (x - 15.5) / 9.5
        v = (y - 17.5) / 8.0
        if u * u + v * v <= 1:
            inner = (x - 15.5) / 8.2, (y - 17.5) / 6.6
            if inner[0] ** 2 + inner[1] ** 2 <= 1 and y > 18:
                colour = DARK_RED
                if ((x - 15.5) / 5.0) ** 2 + ((y - 24.0) / 2.6) ** 2 <= 1:
                    colour = RED
            else:
                colour = OUTLINE
    # teeth along the upper lip
    if round(y) == 19 and 8.5 <= x < 22.5:
        colour = WHITE
    return colour


def part_at(x, y):
    """A part file: a sheet with a folded corner, a dashed cut across it and a
    small face on it."""
    top, bottom, left, right, fold = 1.5, 29.5, 4.5, 26.5, 7
    if not (top - 1 <= y <= bottom + 1 and left - 1 <= x <= right + 1):
        return CLEAR
    if x + (top - y) > right - fold + 1:  # cut off by the fold
        return CLEAR
    if x - (right - fold) + (top - y) > 0 and y <= top + fold and x >= right - fold:
        # the folded-over corner
        edge = abs((x - (right - fold)) - (y - top)) < 0.75 or x >= right - fold - 0.5 and abs(y - (top + fold)) < 0.75
        return OUTLINE if edge or abs(x - (right - fold)) < 0.75 else SILVER
    if y < top or y > bottom or x < left or x > right:
        return OUTLINE
    if abs(x + (top - y) - (right - fold + 1)) < 0.75:
        return OUTLINE
    # the dashed cut line across the sheet
    if abs(y - 22) < 0.75 and int(x) % 4 < 2:
        return GREY
    # the face, at half size, in the upper half of the sheet
    c = face_at((x - 6.5) * 2, (y - 4.5) * 2)
    return c if c != CLEAR else WHITE


def draw(shape, size):
    step = GRID / size
    return [[shape((x + 0.5) * step - 0.5, (y + 0.5) * step - 0.5) for x in range(size)]
            for y in range(size)]


def png(pixels):
    size = len(pixels)
    rows = b""
    for row in pixels:
        line = bytearray([0])  # no filter
        for i in range(0, size, 2):
            line.append((row[i] << 4) | row[i + 1])
        rows += bytes(line)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    out += chunk(b"tRNS", bytes([0]))  # index 0 fully transparent
    out += chunk(b"IDAT", zlib.compress(rows, 9))
    out += chunk(b"IEND", b"")
    return out


def dib(pixels):
    """One image of an icon file in the old form: a 32-bit bottom-up bitmap,
    its height doubled for the mask that follows it (set bits see-through)."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b""
    for row in reversed(pixels):
        for index in row:
            r, g, b = PALETTE[index]
            colours += bytes((b, g, r, 0 if index == CLEAR else 255))
    stride = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, index in enumerate(row):
            if index == CLEAR:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
    return header + colours + mask


def ico(shape):
    """A Windows icon file holding the drawing at every size of ICO_SIZES: a
    bitmap for each, a PNG for 256 pixels, as Windows keeps them."""
    images = []
    for size in ICO_SIZES:
        pixels = draw(shape, size)
        images.append((size, png(pixels) if size >= 256 else dib(pixels)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[:1] == ["--hicolor"]:
        for size in SIZES:
            for kind, shape, name in (("apps", face_at, "fettafile"),
                                      ("mimetypes", part_at, "application-x-fettafile-part")):
                folder = os.path.join(args[1], f"{size}x{size}", kind)
                os.makedirs(folder, exist_ok=True)
                with open(os.path.join(folder, name + ".png"), "wb") as f:
                    f.write(png(draw(shape, size)))
    elif args[:1] == ["--ico"]:
        sys.stdout.buffer.write(ico(part_at if args[1:2] == ["--part"] else face_at))
    elif args[:1] == ["--part"]:
        sys.stdout.buffer.write(png(draw(part_at, int(args[1]))))
    else:
        sys.stdout.buffer.write(png(draw(face_at, int(args[0]) if args else GRID)))
