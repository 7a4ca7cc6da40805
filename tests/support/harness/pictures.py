"""Pictures read back from files and windows, and compared with what they should show: the
320 x 200 picture in the 16 colours, as it is, scaled into a window, or enlarged in blocks.

One rule compares them, here and in the page's tests (tests/web/page_test.mjs, pictureRect,
logicalPixels and checkScreenshot): a picture in a window is read at the centre of each logical
pixel of the largest centred 4:3 rectangle, and a screenshot is exact blocks of 5 x 6. The window
shows sharp pixels and is compared exactly; the page's canvas may be scaled smoothly by the
browser, and its samples are allowed a small difference there."""

import json
import os
import struct
import subprocess

from harness.checks import check

WIDTH, HEIGHT = 320, 200

STANDARD_PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0),
                    (170, 0, 170), (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255),
                    (85, 255, 85), (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85),
                    (255, 255, 255)]


class Picture:
    """A captured window: rows of (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row_is_black(self, y):
        start = y * self.width * 3
        return not any(self.data[start:start + self.width * 3])


def read_ppm(data):
    # P6, then width, height and maxval as whitespace-separated fields, one whitespace byte,
    # then the pixels.
    fields, pos = [], 0
    while len(fields) < 4:
        if pos >= len(data):
            # A converter that failed writes nothing.
            raise ValueError("not a PPM: it ends before its header does")
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return Picture(width, height, data[pos + 1:pos + 1 + width * height * 3])


def png_chunks(path):
    """The header's fields (width, height, bit depth, colour type, compression, filter,
    interlace) and the palette's colours, straight from the PNG's chunks; (None, None) for a
    file that is no PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, header, palette = 8, None, None
    while data[:8] == b"\x89PNG\r\n\x1a\n" and pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        pos += 12 + length
    return header, palette


def rgb_pixels(path):
    """The image's pixels as RGB bytes, decoded by ImageMagick."""
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True, timeout=60).stdout


def read_picture(path):
    """An image file as a Picture, decoded by ImageMagick."""
    return read_ppm(subprocess.run(["convert", path, "ppm:-"], capture_output=True, check=True,
                                   timeout=10).stdout)


def rows(picture):
    """A 320 x 200 picture as rows of (r, g, b)."""
    return [[picture.at(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def first_unlike_row(enlarged, width, height, picture, across, row_of):
    """The first of the enlarged image's rows (RGB bytes, `width` x `height`) that is not the
    picture's row `row_of(y)` (rows of (r, g, b)) with each pixel repeated `across` times; None
    when every row is. This is how an enlarged picture is compared: exactly, pixel by pixel."""
    stride = width * 3
    for y in range(height):
        row = b"".join(bytes(colour) * across for colour in picture[row_of(y)])
        if enlarged[y * stride:(y + 1) * stride] != row:
            return y
    return None


def in_blocks(enlarged, picture, *others):
    """The first row of a 1600 x 1200 image (RGB bytes) that is not `picture` (rows of 320
    (r, g, b)), nor one of `others`, in blocks of 5 x 6: None when every row is."""
    wrong = None
    for candidate in (picture, *others):
        wrong_here = first_unlike_row(enlarged, 1600, 1200, candidate, 5, lambda y: y // 6)
        if wrong_here is None:
            return None
        wrong = wrong if wrong is not None else wrong_here
    return wrong


def check_screenshot(path, expected, what, *others):
    """A screenshot: 1600 x 1200 in the 16 colours, every pixel of `expected` (rows of 320
    (r, g, b)), or of one of `others`, an exact block of 5 x 6."""
    header, palette = png_chunks(path)
    if not check(header is not None and header[:4] == (1600, 1200, 4, 3)
                 and palette == STANDARD_PALETTE,
                 f"{what}: 1600 x 1200, 4-bit indexed in the 16 colours ({header}, "
                 f"{palette and len(palette)} colours)"):
        return
    wrong = in_blocks(read_picture(path).data, expected, *others)
    check(wrong is None, f"{what}: every pixel a block of 5 x 6 of the expected picture"
          + (f"; output row {wrong} differs" if wrong is not None else ""))


def recorded_frames(capture, folder):
    """The frames vemu-capture records of the whole run as PNGs in `folder`: its frames.json."""
    subprocess.run([capture, "--png-frames", folder], check=True, timeout=120)
    with open(os.path.join(folder, "frames.json")) as manifest:
        return json.load(manifest)


def frame_at(frames, seconds):
    """The recorded frame on show at `seconds`; a moment at a frame's start (a refresh, given
    to a microsecond) is that frame's."""
    return next(f for f in frames if f["start"] <= seconds + 1e-6 < f["start"] + f["duration"])


def frame_rows(folder, frame):
    """A recorded frame's pixels, as rows of 320 (r, g, b)."""
    return rows(read_picture(os.path.join(folder, frame["file"])))


def picture_rect(width, height):
    """The 4:3 rectangle the 320 x 200 picture fills, centred in the window."""
    w = min(width, height * 4 // 3)
    h = w * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


def logical_pixels(picture):
    """The 320 x 200 picture read back at the centre of each logical pixel."""
    x0, y0, w, h = picture_rect(picture.width, picture.height)
    return [[picture.at(x0 + int((x + 0.5) * w / WIDTH), y0 + int((y + 0.5) * h / HEIGHT))
             for x in range(WIDTH)] for y in range(HEIGHT)]


def shows(pixels):
    """Whether a read of a window shows these pixels (rows of 320 (r, g, b)) as its picture,
    without a message over them."""
    return lambda window: describe_differences(logical_pixels(window), pixels)[0] == 0


def crt_look(reference, numbers, width, height):
    """The reference tool's render of a picture (rows of 320 colour numbers) in the crt look at
    `width` x `height`: RGB bytes."""
    text = "".join("".join("%x" % n for n in row) + "\n" for row in numbers)
    return subprocess.run([reference, "look", "crt", str(width), str(height)],
                          input=text.encode(), capture_output=True, check=True,
                          timeout=60).stdout


def describe_differences(actual, expected, origin_y=0, limit=8):
    lines = []
    for y, (got_row, want_row) in enumerate(zip(actual, expected)):
        for x, (got, want) in enumerate(zip(got_row, want_row)):
            if got != want:
                lines.append(f"  ({x}, {origin_y + y}): {got}, expected {want}")
    shown = lines[:limit] + ([f"  ... {len(lines) - limit} more"] if len(lines) > limit else [])
    return len(lines), "\n".join(shown)

