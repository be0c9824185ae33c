/*
 * Plays the engine's producer side for the enc process in tests. Shared mappings hold a video
 * ring, an audio ring and an EncoderJob block, and the child inherits only their descriptors.
 * RunLiveEncoder builds these pieces, spawns enc and feeds one frame or repeat plus its matching
 * sound per entry. It then marks both ends of stream, waits for the exit code and snapshots the
 * ring headers and log. Producer calls block on the taken events until the consumer frees room, so
 * enc must already be running when feeding starts. Probe, DecodesCleanly and LumaAtFrames then
 * inspect the written file through ffprobe and ffmpeg.
 */
#include "tests/tools/EncoderHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "engine/ipc/Ipc.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace encoder_harness {

using mervane::ipc::Interlocked;
namespace blocks = mervane::blocks;

// Rows are indexed by kWebM, kMP4 and kOgg; name is written into the job as the container name.
const FormatRow kFormatTable[3] = {
    {"webm", "webm", "libvpx", "libvorbis"},
    {"mp4", "mp4", "libx264", "libfaac"},
    {"ogg", "ogv", "libtheora", "flac"},
};

namespace {

// Widens each byte to a char16_t and always leaves a terminator, so text longer than N - 1
// characters is cut to N - 1.
template <size_t N>
void CopyText(char16_t (&target)[N], const std::string& text) {
    size_t i = 0;
    // The test paths and names are ASCII.
    for (; i + 1 < N && i < text.size(); ++i) target[i] = char16_t(uint8_t(text[i]));
    target[i] = 0;
}

}  // namespace

SharedBlock::SharedBlock(size_t size) : size_(size) {
    handle_ = mervane::ipc::CreateMapping(size);
    bytes_ = static_cast<uint8_t*>(mervane::ipc::MapWhole(handle_));
}

SharedBlock::~SharedBlock() {
    mervane::ipc::Unmap(bytes_, size_);
    if (handle_ >= 0) ::close(handle_);
}

VideoRing::VideoRing(int width, int height, bool holdsData)
    : width_(width),
      height_(height),
      block_(holdsData ? blocks::VideoRingSize(width, height) : blocks::kVideoRingHeaderSize) {
    // The events live in the header itself so the consumer finds their descriptors there;
    // Descriptors lists them because they must be inherited too.
    Header().m_hFrameTaken = mervane::ipc::CreateEvent();
    Header().m_hFrameReady = mervane::ipc::CreateEvent();
}

VideoRing::~VideoRing() {
    ::close(Header().m_hFrameTaken);
    ::close(Header().m_hFrameReady);
}

std::vector<int> VideoRing::Descriptors() const {
    return {Handle(), Header().m_hFrameReady, Header().m_hFrameTaken};
}

void VideoRing::PutFrame(const std::vector<uint8_t>& picture) {
    VideoRingHeader& h = Header();
    // Room means a free frame slot and a free queue entry; the counters are rechecked after every
    // wake-up.
    while (Interlocked(h.m_SlotsInUse).load() >= blocks::kSlotCount ||
           Interlocked(h.m_EntriesPending).load() >= blocks::kQueueEntries) {
        mervane::ipc::WaitEvent(h.m_hFrameTaken);
    }
    // slot_ starts at -1, so the first picture lands in slot 0; the mask wraps after slot 15 back
    // to 0.
    slot_ = (slot_ + 1) & 15;
    // Copies at most one slot's worth; a shorter picture leaves the rest of the slot as it was.
    std::memcpy(Slots() + size_t(slot_) * blocks::FrameSlotSize(width_, height_), picture.data(),
                std::min<size_t>(picture.size(), blocks::FrameSlotSize(width_, height_)));
    // The picture and queue entry are written before the counters rise, which is when the consumer
    // can see the entry.
    h.m_SlotQueue[counter_] = uint8_t(slot_);
    Interlocked(h.m_SlotsInUse).fetch_add(1);
    Interlocked(h.m_EntriesPending).fetch_add(1);
    mervane::ipc::SetEvent(h.m_hFrameReady);
    // counter_ is the queue position of the next entry, wrapping after 1023 back to 0.
    counter_ = (counter_ + 1) & 1023;
}

// Queues another entry naming the slot of the last PutFrame so that picture is shown again; it
// needs only a free queue entry, not a slot, and relies on a PutFrame having run first.
void VideoRing::RepeatFrame() {
    VideoRingHeader& h = Header();
    while (Interlocked(h.m_EntriesPending).load() >= blocks::kQueueEntries) {
        mervane::ipc::WaitEvent(h.m_hFrameTaken);
    }
    h.m_SlotQueue[counter_] = uint8_t(slot_);
    Interlocked(h.m_EntriesPending).fetch_add(1);
    mervane::ipc::SetEvent(h.m_hFrameReady);
    counter_ = (counter_ + 1) & 1023;
}

// The event is set so a consumer waiting on m_hFrameReady wakes and sees the flag.
void VideoRing::EndVideo() {
    Interlocked(Header().m_bEndOfStream).exchange(1);
    mervane::ipc::SetEvent(Header().m_hFrameReady);
}

AudioRing::AudioRing(bool holdsData)
    : block_(holdsData ? blocks::kAudioRingMappingSize : size_t(blocks::kAudioHeaderSize)) {
    Header().m_hDataTaken = mervane::ipc::CreateEvent();
    Header().m_hDataReady = mervane::ipc::CreateEvent();
}

AudioRing::~AudioRing() {
    ::close(Header().m_hDataTaken);
    ::close(Header().m_hDataReady);
}

std::vector<int> AudioRing::Descriptors() const {
    return {Handle(), Header().m_hDataReady, Header().m_hDataTaken};
}

void AudioRing::PutAudio(const uint8_t* bytes, size_t n) {
    // Leaves room for n more bytes without overwriting bytes the encoder has not read; n must not
    // exceed the ring size.
    WaitQueuedAtMost(int32_t(blocks::kAudioRingSize - n));
    // position_ counts every byte written and, masked, gives the write offset; with 100 bytes left
    // before the end and n = 300, 100 go at the end and 200 at the start, and without wrapping the
    // second copy is empty.
    const uint32_t offset = position_ & blocks::kAudioRingMask;
    const size_t first = std::min<size_t>(n, blocks::kAudioRingSize - offset);
    std::memcpy(Data() + offset, bytes, first);
    std::memcpy(Data(), bytes + first, n - first);
    Queue(n);
    position_ += uint32_t(n);
}

void AudioRing::Queue(size_t n) {
    Interlocked(Header().m_BytesQueued).fetch_add(int32_t(n));
    mervane::ipc::SetEvent(Header().m_hDataReady);
}

void AudioRing::WaitQueuedAtMost(int32_t limit) {
    while (Interlocked(Header().m_BytesQueued).load() > limit) {
        mervane::ipc::WaitEvent(Header().m_hDataTaken);
    }
}

void AudioRing::EndAudio() {
    Interlocked(Header().m_bEndOfStream).exchange(1);
    mervane::ipc::SetEvent(Header().m_hDataReady);
}

EncoderJobBlock::EncoderJobBlock(const EncoderJobSettings& settings, const VideoRing& video,
                                 const AudioRing& audio, const VideoRing* videoData,
                                 const AudioRing* audioData)
    : block_(sizeof(EncoderJob)) {
    EncoderJob& job = Job();
    const FormatRow& row = kFormatTable[settings.format];
    CopyText(job.m_OutputFile, settings.outputFile);
    CopyText(job.m_FormatName, row.name);
    CopyText(job.m_VideoCodec, row.videoCodec);
    CopyText(job.m_AudioCodec, row.audioCodec);
    // The time base is the inverse of the frame rate: 25/1 fps gives 1/25.
    job.m_TimeBaseNum = settings.rateDen;
    job.m_TimeBaseDen = settings.rateNum;
    job.m_Width = settings.width;
    job.m_Height = settings.height;
    job.m_AudioBitRate = 96000;
    job.m_SampleRate = 44100;
    job.m_Channels = 2;
    job.m_hVideoRing = video.Handle();
    // Without separate data rings the handles and offsets are 0, as in RunLiveEncoder's job.
    job.m_hVideoData = videoData ? videoData->Handle() : 0;
    job.m_VideoDataOffset = videoData ? blocks::kVideoSlotsOffset : 0;
    job.m_hAudioRing = audio.Handle();
    job.m_hAudioData = audioData ? audioData->Handle() : 0;
    job.m_AudioDataOffset = audioData ? blocks::kAudioDataOffset : 0;
    job.m_AudioRingSize = blocks::kAudioRingSize;
    job.m_hLogFile = settings.logFile;
    job.m_hNotifyWnd = settings.notifyWindow;
    job.m_NotifyMsg = int32_t(blocks::WM_ENCODER_FINISHED);
    job.m_Index = settings.index;
    // The same number that RunLiveEncoder passes on enc's command line.
    job.m_hSelf = Handle();
}

WindowPipe::WindowPipe() {
    int fds[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of children unless SpawnChild's keep list names one; on
    // failure both stay -1.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        read_ = fds[0];
        write_ = fds[1];
    }
}

WindowPipe::~WindowPipe() {
    if (read_ >= 0) ::close(read_);
    if (write_ >= 0) ::close(write_);
}

std::vector<MervaneWindowRecord> WindowPipe::ReadAllAfterClose() {
    // read returns 0 only once every write end is closed, so with this one open ReadOne would wait
    // forever.
    if (write_ >= 0) ::close(write_);
    write_ = -1;
    std::vector<MervaneWindowRecord> records;
    MervaneWindowRecord record;
    while (ReadOne(&record)) records.push_back(record);
    return records;
}

bool WindowPipe::HasRecord() const {
    pollfd p{read_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool WindowPipe::ReadOne(MervaneWindowRecord* record) {
    size_t got = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    // A pipe read can return part of a record, so reads repeat until it is whole; EINTR retries,
    // while end of file or an error gives false.
    while (got < sizeof(*record)) {
        const ssize_t n = ::read(read_, bytes + got, sizeof(*record) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

LogFile::LogFile(const std::string& path) : path_(path) {
    // O_APPEND makes each write land at the end, so lines from several children sharing the
    // descriptor do not overwrite each other.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string LogFile::Text() const {
    return testing_support::ReadText(path_);
}

pid_t SpawnChild(const std::string& program, const std::string& argument,
                 const std::vector<int>& keep) {
    // Read before fork, since in the child getpid gives the child's own id.
    const pid_t parent = ::getpid();
    // Flushing stdio first keeps buffered output from being written once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    // The parent gets the child's id, or -1 when fork failed.
    if (child != 0) return child;
    mervane::ipc::DieWithParent(parent);
    // Everything but the named handles closes at exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) ::_exit(126);
    for (int fd : keep) {
        if (fd > 2 && ::fcntl(fd, F_SETFD, 0) != 0) ::_exit(126);
    }
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                    nullptr};
    ::execv(argv[0], argv);
    ::_exit(127);
}

int WaitChild(pid_t child) {
    if (child <= 0) return -1;
    int status = 0;
    // A waitpid interrupted by a signal is retried; any other error gives -1, as does death by a
    // signal.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TakeSignal(int event) {
    return mervane::ipc::WaitEvent(event, 0);
}

bool IsSignalled(int event) {
    // A zero-timeout poll reports readiness without reading, so unlike TakeSignal the signal stays
    // pending.
    pollfd p{event, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

void PauseBriefly() {
    ::usleep(500);
}

int PictureLuma(int n) {
    // Cycles through 32 levels from 40 to 195: picture 33 gets 45, the same as picture 1.
    return 40 + 5 * (n % 32);
}

std::vector<uint8_t> MakePicture(int width, int height, int n) {
    const size_t area = size_t(width) * size_t(height);
    // The whole slot starts at the neutral chroma value 128, then only the first width x height
    // bytes get the luma.
    std::vector<uint8_t> picture(blocks::FrameSlotSize(width, height), 128);
    std::memset(picture.data(), PictureLuma(n), area);
    return picture;
}

std::vector<uint8_t> MakeSound(int64_t first, int64_t count) {
    std::vector<uint8_t> bytes(size_t(count) * 4);
    for (int64_t i = 0; i < count; ++i) {
        // Time comes from the absolute sample index, so consecutive calls continue one unbroken
        // tone.
        const double t = double(first + i) / 44100.0;
        const auto value = int16_t(std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * t)));
        for (int c = 0; c < 2; ++c) {
            // 4 bytes per sample frame: the same 16-bit value for both channels, low byte first.
            bytes[size_t(i) * 4 + size_t(c) * 2] = uint8_t(value & 0xFF);
            bytes[size_t(i) * 4 + size_t(c) * 2 + 1] = uint8_t((value >> 8) & 0xFF);
        }
    }
    return bytes;
}

int64_t SamplesBefore(int64_t frames, int rateNum, int rateDen) {
    // Flooring the running total makes per-frame counts vary without drift: at 30000/1001 frames
    // 0, 1 and 2 get 1471, 1471 and 1472 samples; at 25/1 each gets 1764.
    return frames * 44100 * rateDen / rateNum;
}

LiveRun RunLiveEncoder(const EncoderJobSettings& given, const std::vector<bool>& repeats,
                       PictureMaker picture) {
    testing_support::TempDir dir;
    LogFile log(dir.File("enc.log"));
    EncoderJobSettings settings = given;
    settings.logFile = log.Descriptor();
    VideoRing video(settings.width, settings.height, true);
    AudioRing audio(true);
    // No data rings, so enc reads frames and sound from these rings themselves.
    EncoderJobBlock job(settings, video, audio);

    std::vector<int> keep = {job.Handle(), log.Descriptor()};
    for (int fd : video.Descriptors()) keep.push_back(fd);
    for (int fd : audio.Descriptors()) keep.push_back(fd);
    LiveRun run;
    const pid_t child =
        SpawnChild(testing_support::BinPath("enc"), std::to_string(job.Handle()), keep);
    for (size_t n = 0; n < repeats.size(); ++n) {
        if (repeats[n]) {
            video.RepeatFrame();
        } else {
            video.PutFrame(picture(settings.width, settings.height, int(n)));
        }
        // Sound for entry n spans SamplesBefore(n) to SamplesBefore(n + 1), so repeated entries
        // get sound too.
        const int64_t first = SamplesBefore(int64_t(n), settings.rateNum, settings.rateDen);
        const int64_t next = SamplesBefore(int64_t(n) + 1, settings.rateNum, settings.rateDen);
        const std::vector<uint8_t> sound = MakeSound(first, next - first);
        audio.PutAudio(sound.data(), sound.size());
    }
    video.EndVideo();
    audio.EndAudio();
    run.exitCode = WaitChild(child);
    // Copied after enc exited, so the counters are final; the rings are destroyed on return.
    run.video = video.Header();
    run.audio = audio.Header();
    run.log = log.Text();
    return run;
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry means the current directory.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "/usr/bin/" + name;
}

namespace {

// "key=value" lines of ffprobe's flat output, quotes removed.
std::map<std::string, std::string> FlatValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // A repeated key keeps its last value; only a value quoted at both ends loses its quotes.
        values[line.substr(0, equals)] = value;
    }
    return values;
}

double ToSeconds(const std::string& text) {
    // Empty text and N/A become -1, while other text that is not a number gives 0.
    if (text.empty() || text == "N/A") return -1;
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

FileFacts Probe(const std::string& path) {
    FileFacts facts;
    const auto streams = testing_support::RunProcess(
        {FindProgram("ffprobe"), "-v", "error", "-show_entries",
         "stream=index,codec_type,codec_name,width,height,r_frame_rate,start_time:"
         "format=format_name,start_time",
         "-of", "flat", path});
    facts.probeErrors = streams.err;
    // On failure probed stays false and only probeErrors is filled.
    if (streams.exitCode != 0) return facts;
    const auto values = FlatValues(streams.out);
    facts.format = values.count("format.format_name") ? values.at("format.format_name") : "";
    facts.startTime =
        values.count("format.start_time") ? ToSeconds(values.at("format.start_time")) : -1;
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = "streams.stream." + std::to_string(i) + ".";
        // Streams are numbered from 0, so the scan stops at the first missing index and looks at
        // four at most.
        if (!values.count(prefix + "codec_type")) break;
        // Any stream that is not video is taken as audio, and a later stream of the same kind
        // overwrites an earlier one.
        StreamFacts& s = values.at(prefix + "codec_type") == "video" ? facts.video : facts.audio;
        s.codec = values.at(prefix + "codec_name");
        s.width =
            std::atoi(values.count(prefix + "width") ? values.at(prefix + "width").c_str() : "0");
        s.height =
            std::atoi(values.count(prefix + "height") ? values.at(prefix + "height").c_str() : "0");
        s.frameRate =
            values.count(prefix + "r_frame_rate") ? values.at(prefix + "r_frame_rate") : "";
        s.startTime = ToSeconds(
            values.count(prefix + "start_time") ? values.at(prefix + "start_time") : std::string());
    }
    // Decoded frames: pictures counted, sample frames summed, times spanned.
    const auto frames = testing_support::RunProcess(
        {FindProgram("ffprobe"), "-v", "error", "-show_entries",
         "frame=media_type,pts_time,pkt_duration_time,nb_samples", "-of", "csv=p=0", path});
    facts.probeErrors += frames.err;
    if (frames.exitCode != 0) return facts;
    std::stringstream lines(frames.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ',')) fields.push_back(field);
        // Fields are media_type, pts_time, pkt_duration_time and, when a fourth exists,
        // nb_samples.
        if (fields.size() < 3) continue;
        StreamFacts* s = fields[0] == "video"   ? &facts.video
                         : fields[0] == "audio" ? &facts.audio
                                                : nullptr;
        if (!s) continue;
        const double time = ToSeconds(fields[1]);
        // An unknown duration (-1) counts as 0, so endTime is then the frame's own time.
        const double duration = std::max(0.0, ToSeconds(fields[2]));
        const bool first = s->frames == 0;
        ++s->frames;
        if (fields.size() > 3) s->samples += std::atoll(fields[3].c_str());
        // The first frame seeds both bounds and later ones only widen them, so out-of-order times
        // still give the earliest start and latest end.
        s->firstTime = first ? time : std::min(s->firstTime, time);
        s->endTime = first ? time + duration : std::max(s->endTime, time + duration);
    }
    facts.probed = true;
    return facts;
}

bool DecodesCleanly(const std::string& path, std::string* messages) {
    const auto result = testing_support::RunProcess(
        {FindProgram("ffmpeg"), "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    *messages = result.err;
    // With -v error stderr holds only errors, so any text there fails the check even with exit
    // code 0.
    return result.exitCode == 0 && result.err.empty();
}

std::vector<double> LumaAtFrames(const std::string& path, int width, int height,
                                 double frameDuration, int frames) {
    const auto times = testing_support::RunProcess({FindProgram("ffprobe"), "-v", "error",
                                                    "-select_streams", "v:0", "-show_entries",
                                                    "frame=pts_time", "-of", "csv=p=0", path});
    // passthrough neither duplicates nor drops pictures, so they line up with the times listed
    // above.
    const auto pixels = testing_support::RunProcess(
        {FindProgram("ffmpeg"), "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
         "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    std::vector<double> pictureTimes;
    std::stringstream lines(times.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) pictureTimes.push_back(ToSeconds(line));
    }
    const size_t area = size_t(width) * size_t(height);
    // Chroma planes round up: 640x480 gives 307200 + 2 x 320 x 240 = 460800 bytes, and 161x121
    // gives 19481 + 2 x 81 x 61.
    const size_t frame = area + 2 * size_t((width + 1) / 2) * size_t((height + 1) / 2);
    // A byte count other than one picture per listed time gives an empty result.
    if (times.exitCode != 0 || pixels.exitCode != 0 || area == 0 ||
        pixels.out.size() != frame * pictureTimes.size()) {
        return {};
    }
    std::vector<double> pictureMeans;
    for (size_t at = 0; at < pixels.out.size(); at += frame) {
        double sum = 0;
        for (size_t i = 0; i < area; ++i) sum += uint8_t(pixels.out[at + i]);
        pictureMeans.push_back(sum / double(area));
    }
    std::vector<double> means;
    for (int n = 0; n < frames; ++n) {
        // Samples each frame at its midpoint: at 25 fps frame 3 is looked up at 0.14 s.
        const double time = n * frameDuration + frameDuration / 2;
        std::optional<size_t> shown;
        for (size_t i = 0; i < pictureTimes.size(); ++i) {
            // Takes the latest time not after the sample; on equal times the later picture in
            // decode order wins.
            if (pictureTimes[i] <= time && (!shown || pictureTimes[i] >= pictureTimes[*shown])) {
                shown = i;
            }
        }
        // A sample time before the first picture empties the whole result.
        if (!shown) return {};
        means.push_back(pictureMeans[*shown]);
    }
    return means;
}

}  // namespace encoder_harness
