// The encoder's side of its video and audio rings: maps them as its job block names them and
// consumes entries and bytes in stream order, releasing slots and bytes to the producer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mervane/EncoderBlocks.h"

namespace encoder_tools {

// A whole mapping, unmapped at destruction.
class MappedView {
public:
    MappedView() = default;
    ~MappedView();
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    // Maps the mapping whose handle is `handle`; false when it is not one or is smaller than
    // `minimumSize`.
    bool Map(int32_t handle, size_t minimumSize);
    uint8_t* Bytes() const { return static_cast<uint8_t*>(view_); }
    size_t Size() const { return size_; }

private:
    void* view_ = nullptr;
    size_t size_ = 0;
};

class VideoInput {
public:
    bool Open(const EncoderJob& job, std::string* error);

    bool HasEntry() const;
    // True once the producer ended the stream and every entry has been consumed.
    bool Ended() const;
    int ReadyEvent() const { return header_->m_hFrameReady; }

    // The next entry's picture (I420, the frame slot layout) and whether it repeats the entry
    // before. Call FinishEntry when done with it.
    const uint8_t* PeekEntry(bool* repeat) const;
    // Consumes the entry from PeekEntry: releases its slot unless it was a repetition (the
    // picture must have been copied), then counts the entry consumed.
    void FinishEntry();

private:
    MappedView ring_;
    MappedView data_;
    VideoRingHeader* header_ = nullptr;
    const uint8_t* slots_ = nullptr;
    size_t slotSize_ = 0;
    uint32_t entry_ = 0;
    int previousSlot_ = -1;
};

class AudioInput {
public:
    bool Open(const EncoderJob& job, std::string* error);

    size_t Queued() const;
    // The producer's end flag (more bytes may still be queued).
    bool EndOfStream() const;
    int ReadyEvent() const { return header_->m_hDataReady; }

    // Copies n queued bytes (n <= Queued()) to `out` in stream order and releases them.
    void Take(uint8_t* out, size_t n);

private:
    MappedView ring_;
    MappedView data_;
    AudioRingHeader* header_ = nullptr;
    const uint8_t* bytes_ = nullptr;
    size_t ringSize_ = 0;
    uint64_t position_ = 0;
};

}  // namespace encoder_tools
