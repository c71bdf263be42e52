#!/usr/bin/python3
"""Writes assets/sound/woman/cstx.mp3, the default reminder music: a short
three-note chime synthesised here and encoded with libmp3lame (loaded
through ctypes, so no encoder program is needed)."""
import ctypes
import math
import struct
import sys

RATE = 22050


def chime():
    samples = []
    for freq, length in ((880.0, 0.35), (659.25, 0.35), (523.25, 0.8)):
        n = int(RATE * length)
        for i in range(n):
            t = i / RATE
            env = math.exp(-4.0 * t) * min(1.0, i / 200.0)
            v = env * (0.6 * math.sin(2 * math.pi * freq * t) + 0.2 * math.sin(4 * math.pi * freq * t))
            samples.append(int(max(-1.0, min(1.0, v)) * 20000))
    return samples


def encode(samples, path):
    lame = ctypes.CDLL("libmp3lame.so.0")
    lame.lame_init.restype = ctypes.c_void_p
    g = ctypes.c_void_p(lame.lame_init())
    lame.lame_set_in_samplerate(g, RATE)
    lame.lame_set_out_samplerate(g, RATE)
    lame.lame_set_num_channels(g, 1)
    lame.lame_set_mode(g, 3)  # mono
    lame.lame_set_brate(g, 64)
    if lame.lame_init_params(g) < 0:
        sys.exit("lame_init_params failed")
    pcm = (ctypes.c_short * len(samples))(*samples)
    size = int(1.25 * len(samples)) + 7200
    buf = (ctypes.c_ubyte * size)()
    n = lame.lame_encode_buffer(g, pcm, pcm, len(samples), buf, size)
    out = bytes(buf[:n])
    n = lame.lame_encode_flush(g, buf, size)
    out += bytes(buf[:n])
    lame.lame_close(g)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    encode(chime(), sys.argv[1] if len(sys.argv) > 1 else "assets/sound/woman/cstx.mp3")
