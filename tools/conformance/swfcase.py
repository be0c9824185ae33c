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
