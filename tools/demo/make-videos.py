#!/usr/bin/env python3
"""Makes the videos of the demo and of the tests: frames drawn here, in code,
encoded by Debian's ffmpeg command-line tool (Ogg Theora, and H.264 in MP4
for the tests).

  tools/demo/make-videos.py            writes both sets

Alpha videos ("_a.ogv") hold the colour in the left half of each picture and
the alpha, as a grey level, in the right half.
"""
import math
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def encode(path, width, height, fps, frames, codec):
    """frames yields bytes of width x height RGB pixels, top row first."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if codec == "theora":
        options = ["-c:v", "libtheora", "-q:v", "9"]
    else:
        options = ["-c:v", "libx264", "-preset", "veryslow", "-crf", "4", "-pix_fmt", "yuv420p",
                   "-g", "4", "-bf", "0", "-movflags", "+faststart"]
    command = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
               "-s", f"{width}x{height}", "-r", str(fps), "-i", "-", "-an", "-map_metadata", "-1",
               "-fflags", "+bitexact", "-flags:v", "+bitexact"] + options + [path]
    process = subprocess.Popen(command, stdin=subprocess.PIPE)
    for frame in frames:
        process.stdin.write(frame)
    process.stdin.close()
    if process.wait() != 0:
        sys.exit(f"ffmpeg failed for {path}")
    print("wrote", os.path.relpath(path, ROOT))


# --- Test clips -------------------------------------------------------------------
# 64 x 48, 10 frames a second, 12 frames (steps68 and steps72: 68 or 72 x 48,
# 3 frames). Frame k: the left half in the colour step_colour(k), the right
# half grey at step_grey(k) (the alpha, when the clip is read as an alpha
# video). tests/Kit/VideoClips.h holds the same rule.

def step_colour(k):
    return (10 + 20 * k, 230 - 18 * k, 40 + 15 * k)


def step_grey(k):
    return 250 - 20 * k


def step_frames(width=64, height=48, count=12):
    for k in range(count):
        left = bytes(step_colour(k)) * (width // 2)
        g = step_grey(k)
        right = bytes((g, g, g)) * (width // 2)
        yield (left + right) * height


def make_test_clips():
    folder = os.path.join(ROOT, "tests", "Kit", "clips")
    encode(os.path.join(folder, "steps.ogv"), 64, 48, 10, step_frames(), "theora")
    encode(os.path.join(folder, "steps.mp4"), 64, 48, 10, step_frames(), "h264")
    # Widths that are no multiple of 16, as 854 x 480 has: the converter's
    # fast paths work in blocks of 16 pixels and must still fill the last
    # columns (68 leaves 4 over) without writing past the picture (72 leaves
    # 8). Their halves stay even so no 2 x 2 colour block mixes them.
    for width in (68, 72):
        encode(os.path.join(folder, f"steps{width}.mp4"), width, 48, 10, step_frames(width, 48, 3), "h264")


# --- Demo clips -------------------------------------------------------------------

def canvas(width, height, colour):
    return bytearray(bytes(colour) * (width * height))


def fill_rect(pixels, width, height, x0, y0, x1, y1, colour):
    x0, y0 = max(0, int(x0)), max(0, int(y0))
    x1, y1 = min(width, int(x1)), min(height, int(y1))
    if x1 <= x0:
        return
    row = bytes(colour) * (x1 - x0)
    for y in range(y0, y1):
        start = (y * width + x0) * 3
        pixels[start:start + len(row)] = row


def fill_circle(pixels, width, height, cx, cy, r, colour):
    for y in range(max(0, int(cy - r)), min(height, int(cy + r) + 1)):
        dy = y - cy
        half = r * r - dy * dy
        if half < 0:
            continue
        dx = math.sqrt(half)
        fill_rect(pixels, width, height, cx - dx, y, cx + dx + 1, y + 1, colour)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def cutscene_frames():
    """A boat crossing the bay at dusk while the lighthouse beam sweeps:
    4 seconds at 15 frames a second."""
    width, height, count = 320, 240, 60
    for k in range(count):
        t = k / (count - 1)
        sky = mix((240, 150, 80), (40, 40, 90), t)
        pixels = canvas(width, height, sky)
        fill_circle(pixels, width, height, 250, 60 + 80 * t, 22, mix((255, 230, 120), (255, 120, 60), t))
        fill_rect(pixels, width, height, 0, 150, width, height, mix((40, 90, 140), (15, 30, 60), t))
        fill_rect(pixels, width, height, 30, 80, 50, 150, (230, 230, 220))  # tower
        fill_rect(pixels, width, height, 26, 70, 54, 82, (200, 40, 40))
        beam = (math.sin(k * 0.35) + 1) / 2
        fill_rect(pixels, width, height, 54, 72, 54 + 200 * beam, 78, (255, 250, 180))
        bx = 300 - 260 * t
        fill_rect(pixels, width, height, bx, 160, bx + 46, 172, (90, 50, 30))  # hull
        fill_rect(pixels, width, height, bx + 20, 130, bx + 23, 160, (60, 40, 20))  # mast
        fill_rect(pixels, width, height, bx + 23, 134, bx + 40, 156, (245, 240, 225))  # sail
        yield bytes(pixels)


def waves_frames():
    """Sea waves rolling, 2 seconds at 10 frames a second; loops seamlessly.
    The shore's background (make-locations.sh) paints the sea beside the
    video in its two colours: keep them together."""
    width, height, count = 256, 64, 20
    for k in range(count):
        pixels = canvas(width, height, (30, 80, 130))
        for x in range(width):
            crest = 24 + 8 * math.sin(2 * math.pi * (x / 64.0 - k / count))
            fill_rect(pixels, width, height, x, crest, x + 1, crest + 5, (200, 230, 245))
            fill_rect(pixels, width, height, x, crest + 5, x + 1, height, (20, 60, 110))
        yield bytes(pixels)


def firefly_frames():
    """A glowing firefly drifting, as an alpha video: colour left, alpha
    right. 2 seconds at 10 frames a second."""
    half, height, count = 64, 64, 20
    for k in range(count):
        colour = canvas(half, height, (255, 230, 90))
        alpha = canvas(half, height, (0, 0, 0))
        cx = 32 + 14 * math.cos(2 * math.pi * k / count)
        cy = 32 + 10 * math.sin(4 * math.pi * k / count)
        for r, level in ((14, 60), (9, 150), (5, 255)):
            fill_circle(alpha, half, height, cx, cy, r, (level, level, level))
        rows = []
        for y in range(height):
            rows.append(bytes(colour[y * half * 3:(y + 1) * half * 3]))
            rows.append(bytes(alpha[y * half * 3:(y + 1) * half * 3]))
        yield b"".join(rows)


def make_demo_clips():
    folder = os.path.join(ROOT, "demo", "data", "movies")
    encode(os.path.join(folder, "crossing.ogv"), 320, 240, 15, cutscene_frames(), "theora")
    encode(os.path.join(folder, "waves.ogv"), 256, 64, 10, waves_frames(), "theora")
    encode(os.path.join(folder, "firefly_a.ogv"), 128, 64, 10, firefly_frames(), "theora")


if __name__ == "__main__":
    make_test_clips()
    make_demo_clips()
