// Bitmaps, sounds and video streams.
#include <string>

#include "flash/swf/RecordReaders_p.h"
#include "flash/swf/TagReaders_p.h"

namespace flash::swf::detail {

namespace {

Bytes ToBytes(std::span<const uint8_t> s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace

DefineBitsJpeg ReadDefineBitsJpeg(ByteReader& r, int version) {
    DefineBitsJpeg b;
    b.version = static_cast<uint8_t>(version);
    b.id = r.U16();
    if (version >= 3) {
        const uint32_t alphaOffset = r.U32();
        if (version >= 4) b.deblocking = r.Fixed8();
        if (alphaOffset > r.Remaining()) {
            r.Fail("alpha data offset past the end");
            return b;
        }
        b.imageData = ToBytes(r.Bytes(alphaOffset));
        b.alphaData = ToBytes(r.Rest());
    } else {
        b.imageData = ToBytes(r.Rest());
    }
    return b;
}

DefineBitsLossless ReadDefineBitsLossless(ByteReader& r, int version) {
    DefineBitsLossless b;
    b.version = static_cast<uint8_t>(version);
    b.id = r.U16();
    const uint8_t format = r.U8();
    b.width = r.U16();
    b.height = r.U16();
    if (!r.Ok()) return b;
    if (format != 3 && format != 4 && format != 5) {
        r.Fail("unknown lossless bitmap format " + std::to_string(format));
        return b;
    }
    b.format = static_cast<LosslessFormat>(format);
    if (b.format == LosslessFormat::ColorMapped8) b.colorTableSize = uint16_t(r.U8() + 1);
    b.zlibData = ToBytes(r.Rest());
    return b;
}

DefineSound ReadDefineSound(ByteReader& r) {
    DefineSound s;
    s.id = r.U16();
    s.format = static_cast<uint8_t>(r.UBits(4));
    s.rate = static_cast<uint8_t>(r.UBits(2));
    s.is16Bit = r.Flag();
    s.stereo = r.Flag();
    s.sampleCount = r.U32();
    s.data = ToBytes(r.Rest());
    return s;
}

SoundStreamHead ReadSoundStreamHead(ByteReader& r, int version) {
    SoundStreamHead h;
    h.version = static_cast<uint8_t>(version);
    r.UBits(4);
    h.playbackRate = static_cast<uint8_t>(r.UBits(2));
    h.playback16Bit = r.Flag();
    h.playbackStereo = r.Flag();
    h.format = static_cast<uint8_t>(r.UBits(4));
    h.streamRate = static_cast<uint8_t>(r.UBits(2));
    h.stream16Bit = r.Flag();
    h.streamStereo = r.Flag();
    h.samplesPerBlock = r.U16();
    // Some writers leave out the latency field of MP3 streams.
    if (h.format == SoundFormat::Mp3 && r.Remaining() >= 2) h.latencySeek = r.S16();
    return h;
}

DefineVideoStream ReadDefineVideoStream(ByteReader& r) {
    DefineVideoStream v;
    v.id = r.U16();
    v.frameCount = r.U16();
    v.width = r.U16();
    v.height = r.U16();
    r.UBits(4);
    v.deblocking = static_cast<uint8_t>(r.UBits(3));
    v.smoothing = r.Flag();
    v.codec = r.U8();
    return v;
}

StartSound ReadStartSound(ByteReader& r, int version) {
    StartSound s;
    s.version = static_cast<uint8_t>(version);
    if (version == 1) {
        s.soundId = r.U16();
    } else {
        s.className = r.String();
    }
    s.info = ReadSoundInfo(r);
    return s;
}

VideoFrame ReadVideoFrame(ByteReader& r) {
    VideoFrame v;
    v.streamId = r.U16();
    v.frame = r.U16();
    v.data = ToBytes(r.Rest());
    return v;
}

}  // namespace flash::swf::detail
