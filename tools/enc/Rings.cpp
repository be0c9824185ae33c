#include "tools/enc/Rings.h"

#include <algorithm>
#include <cstring>

#include "engine/ipc/Ipc.h"

namespace encoder_tools {

using mervane::ipc::Interlocked;
namespace blocks = mervane::blocks;

MappedView::~MappedView() {
    mervane::ipc::Unmap(view_, size_);
}

bool MappedView::Map(int32_t handle, size_t minimumSize) {
    size_t size = 0;
    void* view = mervane::ipc::MapWhole(handle, &size);
    if (!view) return false;
    if (size < minimumSize) {
        mervane::ipc::Unmap(view, size);
        return false;
    }
    mervane::ipc::Unmap(view_, size_);
    view_ = view;
    size_ = size;
    return true;
}

bool VideoInput::Open(const EncoderJob& job, std::string* error) {
    if (job.m_Width <= 0 || job.m_Height <= 0 || job.m_Width > 16384 || job.m_Height > 16384) {
        *error =
            "bad picture size " + std::to_string(job.m_Width) + "x" + std::to_string(job.m_Height);
        return false;
    }
    slotSize_ = blocks::FrameSlotSize(job.m_Width, job.m_Height);
    const size_t slotsBytes = slotSize_ * blocks::kSlotCount;
    if (job.m_hVideoData == 0) {
        if (!ring_.Map(job.m_hVideoRing, blocks::kVideoSlotsOffset + slotsBytes)) {
            *error = "cannot map the video ring " + std::to_string(job.m_hVideoRing);
            return false;
        }
        slots_ = ring_.Bytes() + blocks::kVideoSlotsOffset;
    } else {
        if (job.m_VideoDataOffset < 0 || !ring_.Map(job.m_hVideoRing, sizeof(VideoRingHeader)) ||
            !data_.Map(job.m_hVideoData, size_t(job.m_VideoDataOffset) + slotsBytes)) {
            *error = "cannot map the video ring " + std::to_string(job.m_hVideoRing) +
                     " with its frames in " + std::to_string(job.m_hVideoData);
            return false;
        }
        slots_ = data_.Bytes() + job.m_VideoDataOffset;
    }
    header_ = reinterpret_cast<VideoRingHeader*>(ring_.Bytes());
    return true;
}

bool VideoInput::HasEntry() const {
    return Interlocked(header_->m_EntriesPending).load() > 0;
}

bool VideoInput::Ended() const {
    // The producer queues before it ends the stream: read the end flag first.
    return Interlocked(header_->m_bEndOfStream).load() != 0 && !HasEntry();
}

const uint8_t* VideoInput::PeekEntry(bool* repeat) const {
    const int slot =
        header_->m_SlotQueue[entry_ & (blocks::kQueueEntries - 1)] & (blocks::kSlotCount - 1);
    *repeat = slot == previousSlot_;
    return slots_ + slotSize_ * size_t(slot);
}

void VideoInput::FinishEntry() {
    const int slot =
        header_->m_SlotQueue[entry_ & (blocks::kQueueEntries - 1)] & (blocks::kSlotCount - 1);
    if (slot != previousSlot_) {
        // The picture has been copied; a repetition of it is served from the copy.
        Interlocked(header_->m_SlotsInUse).fetch_sub(1);
        mervane::ipc::SetEvent(header_->m_hFrameTaken);
    }
    previousSlot_ = slot;
    ++entry_;
    Interlocked(header_->m_EntriesPending).fetch_sub(1);
    mervane::ipc::SetEvent(header_->m_hFrameTaken);
}

bool AudioInput::Open(const EncoderJob& job, std::string* error) {
    if (job.m_AudioRingSize <= 0) {
        *error = "bad audio ring size " + std::to_string(job.m_AudioRingSize);
        return false;
    }
    ringSize_ = size_t(job.m_AudioRingSize);
    if (job.m_hAudioData == 0) {
        if (!ring_.Map(job.m_hAudioRing, blocks::kAudioDataOffset + ringSize_)) {
            *error = "cannot map the audio ring " + std::to_string(job.m_hAudioRing);
            return false;
        }
        bytes_ = ring_.Bytes() + blocks::kAudioDataOffset;
    } else {
        if (job.m_AudioDataOffset < 0 || !ring_.Map(job.m_hAudioRing, sizeof(AudioRingHeader)) ||
            !data_.Map(job.m_hAudioData, size_t(job.m_AudioDataOffset) + ringSize_)) {
            *error = "cannot map the audio ring " + std::to_string(job.m_hAudioRing) +
                     " with its bytes in " + std::to_string(job.m_hAudioData);
            return false;
        }
        bytes_ = data_.Bytes() + job.m_AudioDataOffset;
    }
    header_ = reinterpret_cast<AudioRingHeader*>(ring_.Bytes());
    return true;
}

size_t AudioInput::Queued() const {
    const int32_t queued = Interlocked(header_->m_BytesQueued).load();
    return queued > 0 ? size_t(queued) : 0;
}

bool AudioInput::EndOfStream() const {
    return Interlocked(header_->m_bEndOfStream).load() != 0;
}

void AudioInput::Take(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        const size_t offset = size_t(position_ % ringSize_);
        const size_t piece = std::min(n - done, ringSize_ - offset);
        std::memcpy(out + done, bytes_ + offset, piece);
        done += piece;
        position_ += piece;
    }
    Interlocked(header_->m_BytesQueued).fetch_sub(int32_t(n));
    mervane::ipc::SetEvent(header_->m_hDataTaken);
}

}  // namespace encoder_tools
