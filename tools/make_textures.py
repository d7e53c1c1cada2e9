#!/usr/bin/env python3
"""Draws the program's five texture pictures and writes them as baseline JPEGs.

Only the standard library draws; ImageMagick's `convert` turns the PPM into a baseline,
three-component, 8-bit JPEG. Run from anywhere:  python3 tools/make_textures.py
The results go to resources/ and are committed; the build embeds them as they are.
"""
import math
import os
import random
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


# ---------------------------------------------------------------- helpers

def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Noise:
    """Value noise on a lattice that wraps, so that floor tiles repeat without a seam."""

    def __init__(self, seed, period):
        rnd = random.Random(seed)
        self.period = period
        self.cells = [[rnd.random() for _ in range(period)] for _ in range(period)]

    def at(self, x, y):
        p = self.period
        xi, yi = math.floor(x), math.floor(y)
        fx, fy = x - xi, y - yi
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        c = self.cells
        x0, x1, y0, y1 = xi % p, (xi + 1) % p, yi % p, (yi + 1) % p
        top = c[y0][x0] + (c[y0][x1] - c[y0][x0]) * fx
        bottom = c[y1][x0] + (c[y1][x1] - c[y1][x0]) * fx
        return top + (bottom - top) * fy


def fbm(noises, u, v, base):
    """Fractal sum over octaves; u, v in 0..1 of the image; base = lattice cells at octave 0."""
    total, amp, norm = 0.0, 1.0, 0.0
    for i, n in enumerate(noises):
        f = base << i
        total += amp * n.at(u * f, v * f)
        norm += amp
        amp *= 0.5
    return total / norm


def octaves(seed, base, count):
    return [Noise(seed + i, base << i) for i in range(count)]


def write_jpeg(name, size, pixel, quality=92):
    """pixel(x, y) gives (r, g, b) in 0..1 for the pixel x, y counted from the top left."""
    w, h = size
    data = bytearray()
    for y in range(h):
        for x in range(w):
            data.extend(int(clamp(c) * 255 + 0.5) for c in pixel(x, y))
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(data))
        ppm = f.name
    try:
        out = os.path.join(ROOT, name)
        subprocess.run(["convert", ppm, "-strip", "-interlace", "none", "-colorspace", "sRGB",
                        "-type", "TrueColor", "-quality", str(quality), "JPEG:" + out], check=True)
    finally:
        os.unlink(ppm)


# ---------------------------------------------------------------- floors

def joint_shade(x, y, size, tiles, width):
    """0 on a joint between tiles, 1 inside a tile; the image edge carries half a joint on
    each side so that the repeated texture shows joints of even width."""
    cell = size / tiles
    dx = min(x % cell, cell - x % cell - 1)
    dy = min(y % cell, cell - y % cell - 1)
    d = min(dx, dy)
    return smoothstep(width * 0.5 - 0.5, width * 0.5 + 1.0, d), d


def marble_floor():
    size, tiles = 200, 2
    veins = octaves(11, 2, 5)
    cloud = octaves(23, 2, 4)
    base = (0.93, 0.88, 0.78)
    vein = (0.62, 0.55, 0.46)
    joint = (0.24, 0.21, 0.19)
    tint = [(1.0, 1.0, 1.0), (0.97, 0.95, 0.93), (0.96, 0.96, 0.95), (1.0, 0.98, 0.95)]

    def pixel(x, y):
        u, v = x / size, y / size
        tile = int(x // (size / tiles)) + tiles * int(y // (size / tiles))
        turb = fbm(veins, u, v, 2)
        # Veins: thin dark bands where a warped diagonal wave crosses zero.
        wave = math.sin((u * 2 + v * 3 + 4.0 * turb) * math.pi * 2)
        band = (1 - smoothstep(0.0, 0.5, abs(wave))) ** 3
        fine = 1 - smoothstep(0.0, 0.06, abs(math.sin((u * 3 - v * 2 + 2.5 * turb) * math.pi * 2)))
        c = mix(base, vein, 0.6 * band + 0.12 * fine)
        shade = 0.93 + 0.12 * fbm(cloud, u, v, 2)
        c = tuple(ch * shade * t for ch, t in zip(c, tint[tile]))
        inside, d = joint_shade(x, y, size, tiles, 3)
        # A faint bevel darkens the tile edge next to the joint.
        c = tuple(ch * (0.88 + 0.12 * smoothstep(1.5, 6, d)) for ch in c)
        return mix(joint, c, inside)

    write_jpeg("floor.jpg", (size, size), pixel)


def stone_floor():
    size, tiles = 200, 2
    grain = octaves(37, 8, 4)
    patches = octaves(41, 2, 3)
    rnd = random.Random(5)
    speckle = [[rnd.random() for _ in range(size)] for _ in range(size)]
    light = (0.58, 0.53, 0.47)
    dark = (0.38, 0.34, 0.30)
    joint = (0.16, 0.14, 0.12)
    tint = [(1.0, 0.98, 0.95), (0.94, 0.93, 0.92), (0.97, 0.94, 0.90), (0.92, 0.92, 0.93)]

    def pixel(x, y):
        u, v = x / size, y / size
        tile = int(x // (size / tiles)) + tiles * int(y // (size / tiles))
        g = fbm(grain, u, v, 8)
        p = fbm(patches, u, v, 2)
        c = mix(dark, light, clamp(0.15 + 1.1 * g * (0.6 + 0.6 * p) - 0.2))
        s = speckle[y][x]
        if s > 0.992:
            c = mix(c, (0.80, 0.77, 0.72), 0.6)
        elif s < 0.008:
            c = mix(c, (0.18, 0.16, 0.14), 0.6)
        c = tuple(ch * t for ch, t in zip(c, tint[tile]))
        inside, d = joint_shade(x, y, size, tiles, 4)
        c = tuple(ch * (0.82 + 0.18 * smoothstep(1.5, 7, d)) for ch in c)
        return mix(joint, c, inside)

    write_jpeg("floor2.jpg", (size, size), pixel)


# ---------------------------------------------------------------- cube pictures

FRAME_OUT, FRAME_IN = 26, 46  # frame edges, pixels from the border of the 256-pixel face


def framed(picture, frame_dark, frame_light):
    """Light grey ground, a bevelled frame, a thin mat, and the picture inside it."""
    ground = octaves(61, 4, 3)

    def pixel(x, y):
        d = min(x, y, 255 - x, 255 - y)
        if d < FRAME_OUT:
            g = 0.80 + 0.05 * fbm(ground, x / 256, y / 256, 4)
            shadow = 1 - 0.25 * smoothstep(FRAME_OUT - 6, FRAME_OUT, d + 0.0)
            return (g * shadow, g * shadow, g * 1.01 * shadow)
        if d < FRAME_IN - 4:
            # Bevel: the top and left sides catch the light, the others are in shade.
            t = (d - FRAME_OUT) / (FRAME_IN - 4 - FRAME_OUT)
            lit = 0.5 + 0.5 * (1 if (y == d or x == d) else -1)
            ridge = 1 - abs(t - 0.5) * 1.6
            return mix(frame_dark, frame_light, clamp(0.25 + 0.5 * lit * ridge + 0.25 * ridge))
        if d < FRAME_IN:
            return (0.95, 0.93, 0.88)  # mat
        return picture((x - FRAME_IN) / (255 - 2 * FRAME_IN), (y - FRAME_IN) / (255 - 2 * FRAME_IN))

    return pixel


def sunset(u, v):
    """Sunset over layered hills and a lake; u, v in 0..1 from the top left."""
    horizon = 0.62
    sun = (0.62, 0.33, 0.08)
    if v < horizon:
        sky = mix((0.22, 0.16, 0.42), (0.98, 0.55, 0.25), smoothstep(0.0, horizon, v))
        sky = mix(sky, (1.0, 0.85, 0.45), smoothstep(0.25, horizon, v) * 0.6)
        r = math.hypot(u - sun[0], v - sun[1])
        sky = mix(sky, (1.0, 0.95, 0.75), 1 - smoothstep(sun[2] - 0.01, sun[2] + 0.01, r))
        sky = mix(sky, (1.0, 0.80, 0.45), 0.5 * math.exp(-(r / 0.22) ** 2))
        for k, (height, freq, phase, colour) in enumerate([
                (0.42, 7.0, 0.3, (0.45, 0.25, 0.40)),
                (0.50, 11.0, 1.7, (0.30, 0.16, 0.30)),
                (0.56, 5.0, 4.1, (0.16, 0.09, 0.18))]):
            ridge = height + 0.04 * math.sin(u * freq + phase) + 0.02 * math.sin(u * freq * 2.7 + k)
            if v > ridge:
                sky = mix(sky, colour, smoothstep(ridge, ridge + 0.006, v))
        return sky
    # Lake: the sky mirrored, darker, with ripples and the sun's glitter path.
    depth = (v - horizon) / (1 - horizon)
    water = mix((0.60, 0.35, 0.30), (0.10, 0.08, 0.20), depth)
    ripple = math.sin(v * 260 + 3 * math.sin(u * 20)) * 0.5 + 0.5
    glitter = math.exp(-((u - sun[0]) / (0.05 + 0.12 * depth)) ** 2) * ripple
    return mix(water, (1.0, 0.85, 0.55), clamp(glitter * (1 - depth * 0.5)))


def moonlit_sea(u, v):
    """Night sea under a full moon with stars and a lighthouse on a headland."""
    horizon = 0.66
    moon = (0.30, 0.26, 0.075)
    if v < horizon:
        c = mix((0.02, 0.03, 0.12), (0.10, 0.20, 0.40), smoothstep(0.0, horizon, v))
        r = math.hypot(u - moon[0], v - moon[1])
        c = mix(c, (0.45, 0.55, 0.75), 0.5 * math.exp(-(r / 0.2) ** 2))
        disc = 1 - smoothstep(moon[2] - 0.008, moon[2] + 0.008, r)
        crater = 0.06 * (math.sin(u * 90) * math.sin(v * 70) > 0.6)
        c = mix(c, (0.98 - crater, 0.96 - crater, 0.86 - crater), disc)
        h = (int(u * 157) * 73 + int(v * 157) * 151) % 997
        if h < 6 and r > moon[2] + 0.03 and v < horizon - 0.1:
            c = mix(c, (1.0, 1.0, 0.95), 0.9)
        # Headland with a lighthouse on the right.
        land = horizon - 0.07 * smoothstep(0.62, 0.80, u) - 0.02 * math.sin(u * 30) * (u > 0.62)
        if v > land and u > 0.6:
            c = (0.03, 0.04, 0.06)
        if abs(u - 0.80) < 0.018 - (0.58 - v) * 0.03 and 0.42 < v < 0.60:
            stripe = int((v - 0.42) * 40) % 2
            c = (0.85, 0.85, 0.85) if stripe == 0 else (0.70, 0.12, 0.10)
            c = tuple(ch * 0.55 for ch in c)
        beam = math.exp(-((v - 0.415) / 0.012) ** 2) * smoothstep(0.80, 0.35, u) * (u < 0.80)
        lamp = math.exp(-(math.hypot(u - 0.80, v - 0.415) / 0.02) ** 2)
        return mix(c, (1.0, 0.93, 0.65), clamp(0.55 * beam + lamp))
    depth = (v - horizon) / (1 - horizon)
    c = mix((0.06, 0.12, 0.26), (0.01, 0.03, 0.08), depth)
    wave = math.sin(v * 300 + 4 * math.sin(u * 25 + v * 40)) * 0.5 + 0.5
    path = math.exp(-((u - moon[0]) / (0.04 + 0.10 * depth)) ** 2) * wave
    return mix(c, (0.85, 0.88, 0.80), clamp(path))


# ---------------------------------------------------------------- particle

def particle():
    size = 128

    def pixel(x, y):
        dx, dy = (x + 0.5 - size / 2) / (size / 2), (y + 0.5 - size / 2) / (size / 2)
        r = math.hypot(dx, dy)
        a = math.atan2(dy, dx)
        core = math.exp(-(r / 0.10) ** 2)
        halo = math.exp(-(r / 0.35) ** 2) * 0.55
        # Four long spikes and four short ones between them, thinning with distance.
        spikes = 0.0
        for k, (length, width) in enumerate([(0.95, 0.045), (0.55, 0.03)]):
            phase = a - k * math.pi / 4
            across = abs(math.sin(2 * phase)) * r
            spikes += math.exp(-(across / width) ** 2) * clamp(1 - r / length) ** 1.5
        i = clamp(core + halo + 0.8 * spikes)
        fade = 1 - smoothstep(0.9, 1.0, r)  # black at the border: no square edge on screen
        white, orange = (1.0, 0.98, 0.92), (1.0, 0.55, 0.12)
        c = mix(orange, white, smoothstep(0.45, 1.0, i))
        return tuple(ch * i * fade for ch in c)

    write_jpeg("particle.jpg", (size, size), pixel, quality=95)


if __name__ == "__main__":
    marble_floor()
    stone_floor()
    write_jpeg("cube1.jpg", (256, 256), framed(sunset, (0.30, 0.17, 0.07), (0.78, 0.56, 0.28)))
    write_jpeg("cube2.jpg", (256, 256), framed(moonlit_sea, (0.12, 0.12, 0.14), (0.62, 0.63, 0.68)))
    particle()
