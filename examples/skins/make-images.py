#!/usr/bin/env python3
# Writes the sample skins' small PNG images (standard library only): for each skin a button face
# and an emblem, and the stand-by image dummy_icon.png beside the skins. Run from this folder.
import struct
import zlib


def png(path, width, height, pixel):
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def gradient(top, bottom, height):
    def pixel(x, y):
        t = y / max(height - 1, 1)
        return [round(a + (b - a) * t) for a, b in zip(top, bottom)] + [255]
    return pixel


def disc(colour, size):
    def pixel(x, y):
        r = size / 2 - 0.5
        inside = (x - r) ** 2 + (y - r) ** 2 <= r * r
        return list(colour) + [255 if inside else 0]
    return pixel


png("Ocean/buttons/ok.png", 96, 28, gradient((70, 140, 210), (20, 70, 140), 28))
png("Ocean/emblem.png", 32, 32, disc((30, 110, 190), 32))
png("Ember/buttons/ok.png", 96, 28, gradient((240, 150, 60), (170, 60, 20), 28))
png("Ember/emblem.png", 32, 32, disc((200, 80, 30), 32))
png("dummy_icon.png", 16, 16, lambda x, y: [128, 128, 128, 255 if (x + y) % 4 < 2 else 0])
