"""What the conformance measurements share: reading the start of a case's movie and finding
the swfplay binary to run. Standard library only."""

import lzma
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def movie_body(swf_path, size):
    """Up to `size` bytes of the movie after its 8-byte file header, decompressed. ValueError
    when the file is not a SWF movie or does not decompress."""
    with open(swf_path, "rb") as f:
        data = f.read()
    if len(data) < 8 or data[:3] not in (b"FWS", b"CWS", b"ZWS"):
        raise ValueError("not a SWF movie")
    try:
        if data[:3] == b"CWS":
            return zlib.decompressobj().decompress(data[8:], size)
        if data[:3] == b"ZWS":
            header = data[12:17] + struct.pack("<q", -1)
            return lzma.LZMADecompressor(lzma.FORMAT_ALONE).decompress(header + data[17:], size)
        return data[8:8 + size]
    except (zlib.error, lzma.LZMAError) as e:
        raise ValueError(f"does not decompress: {e}") from e


def locate_swfplay(parser, args):
    """Fills in args.swfplay (absolute) from the project's build folders when it was not given."""
    if not args.swfplay:
        for build in ("build", "build-display"):
            candidate = os.path.join(ROOT, build, "bin", "swfplay")
            if os.path.exists(candidate):
                args.swfplay = candidate
                break
    if not args.swfplay or not os.path.exists(args.swfplay):
        parser.error("swfplay not found; give --swfplay")
    args.swfplay = os.path.abspath(args.swfplay)


def _tags(body, pos, end):
    """(code, start, length) of each tag from pos to end."""
    while pos + 2 <= end:
        code_length = struct.unpack("<H", body[pos:pos + 2])[0]
        code, length = code_length >> 6, code_length & 0x3F
        pos += 2
        if length == 0x3F:
            if pos + 4 > end:
                return
            length = struct.unpack("<I", body[pos:pos + 4])[0]
            pos += 4
        yield code, pos, min(length, end - pos)
        if code == 0:
            return
        pos += length


def has_scripts(swf_path):
    """True when the movie (or one of its sprites) carries ActionScript 1/2: frame actions, init
    actions, clip actions or button actions."""
    try:
        body = movie_body(swf_path, 64 << 20)
    except ValueError:
        return False
    if not body:
        return False
    nbits = body[0] >> 3
    start = (5 + 4 * nbits + 7) // 8 + 4

    def scan(pos, end):
        for code, at, length in _tags(body, pos, end):
            if code in (12, 59, 7):  # DoAction, DoInitAction, DefineButton
                return True
            if code in (26, 70) and length and body[at] & 0x80:  # PlaceObject2/3 clip actions
                return True
            if code == 34 and length >= 5 and struct.unpack("<H", body[at + 3:at + 5])[0]:
                return True  # DefineButton2 with condition actions
            if code == 39 and scan(at + 4, at + length):  # DefineSprite
                return True
        return False

    return scan(start, len(body))
