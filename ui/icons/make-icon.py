#!/usr/bin/env python3
"""Draws the program's icon: a yellow smiling face with an open mouth,
32 x 32 pixels in 16 colours, written as an indexed PNG (4 bits a pixel).

    ui/icons/make-icon.py > ui/icons/fettafile.png
"""
import math
import struct
import sys
import zlib

SIZE = 32

# 16 colours: index 0 is see-through, the others are colours of the classic
# 16-colour VGA palette.
PALETTE = [
    (0, 0, 0), (0, 0, 0), (128, 0, 0), (128, 128, 0),
    (255, 0, 0), (255, 255, 0), (255, 255, 255), (192, 192, 192),
    (128, 128, 128), (0, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (0, 255, 0), (0, 0, 255), (0, 255, 255),
]
CLEAR, OUTLINE, DARK_RED, OLIVE, RED, YELLOW, WHITE = range(7)


def face():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    cx = cy = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - cx, y - cy)
            if d <= 13.6:
                pixels[y][x] = YELLOW
                # a darker rim on the lower right gives the face some depth
                if d > 11.6 and (x - cx) + (y - cy) > 8:
                    pixels[y][x] = OLIVE
            elif d <= 15.3:
                pixels[y][x] = OUTLINE
    # eyes: upright ovals with a white glint
    for ex in (11, 20):
        for y in range(7, 15):
            for x in range(ex - 2, ex + 3):
                if ((x - ex) / 2.2) ** 2 + ((y - 10.5) / 3.6) ** 2 <= 1:
                    pixels[y][x] = OUTLINE
        pixels[8][ex - 1] = WHITE
    # open mouth: the lower half of an ellipse, a red tongue at its bottom
    for y in range(17, 28):
        for x in range(6, 26):
            u = (x - 15.5) / 9.5
            v = (y - 17.5) / 8.0
            if u * u + v * v <= 1:
                inner = (x - 15.5) / 8.2, (y - 17.5) / 6.6
                if inner[0] ** 2 + inner[1] ** 2 <= 1 and y > 18:
                    pixels[y][x] = DARK_RED
                    if ((x - 15.5) / 5.0) ** 2 + ((y - 24.0) / 2.6) ** 2 <= 1:
                        pixels[y][x] = RED
                else:
                    pixels[y][x] = OUTLINE
    # teeth along the upper lip
    for x in range(9, 23):
        pixels[19][x] = WHITE
    return pixels


def png(pixels):
    rows = b""
    for row in pixels:
        line = bytearray([0])  # no filter
        for i in range(0, SIZE, 2):
            line.append((row[i] << 4) | row[i + 1])
        rows += bytes(line)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    out += chunk(b"tRNS", bytes([0]))  # index 0 fully transparent
    out += chunk(b"IDAT", zlib.compress(rows, 9))
    out += chunk(b"IEND", b"")
    return out


if __name__ == "__main__":
    sys.stdout.buffer.write(png(face()))
