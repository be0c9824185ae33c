// dec <handle>: the decoder of the transcode pass. Maps the DecoderJob block whose mapping handle
// is on the command line, loads the feed plug-in it names and decodes the live pass's output
// file into the plug-in's buffers, one picture per decoded frame, as W x H I420. The plug-in's
// end entry ends the process; on failure the plug-in's error entry is called and dec exits 1.
#include <dlfcn.h>

#include <csignal>
#include <cstring>
#include <string>

#include "engine/core/WideString.h"
#include "framefeed/FrameFeed.h"
#include "tools/common/ChildLog.h"
#include "tools/common/JobArgument.h"
#include "tools/common/LibraryLog.h"
#include "tools/dec/PictureDecoder.h"

namespace {

using encoder_tools::ChildLog;

// Binds the plug-in's table through ordinal 1 of its ordinal table.
bool LoadFeed(const std::string& path, FramefeedTable* table, ChildLog& log) {
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        log.Error("cannot load the feed plug-in %s: %s", path.c_str(), ::dlerror());
        return false;
    }
    const auto* ordinals =
        static_cast<const FramefeedFunction*>(::dlsym(library, "g_FramefeedOrdinals"));
    const auto getFeedTable =
        ordinals ? reinterpret_cast<GetFeedTableFunction>(ordinals[kOrdGetFeedTable]) : nullptr;
    if (!getFeedTable) {
        log.Error("%s has no ordinal %d", path.c_str(), kOrdGetFeedTable);
        return false;
    }
    *table = FramefeedTable{};
    getFeedTable(0, table);
    const auto* entries = reinterpret_cast<void* const*>(table);
    for (size_t i = 0; i < sizeof(FramefeedTable) / sizeof(void*); ++i) {
        if (!entries[i]) {
            log.Error("%s left entry %zu of its table empty", path.c_str(), i);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A window whose reader is gone makes a post fail, not the process die.
    std::signal(SIGPIPE, SIG_IGN);
    int exitCode = 0;
    const DecoderJob* mapped =
        encoder_tools::MapJobArgument<DecoderJob>(argc, argv, "dec", "a decoder job", &exitCode);
    if (!mapped) return exitCode;
    const DecoderJob& job = *mapped;
    ChildLog log(job.m_hLogFile, "dec");
    encoder_tools::RouteLibraryLog(&log);

    FramefeedTable feed;
    if (!LoadFeed(mervane::ToUtf8(mervane::View(job.m_PluginFile)), &feed, log)) return 1;
    if (feed.FeedOpen(&job) != 0) {
        log.Error("the feed plug-in cannot open its transcode blocks");
        feed.FeedError(0);
        return 1;
    }
    const std::string source(job.m_SourceFile,
                             ::strnlen(job.m_SourceFile, sizeof(job.m_SourceFile)));
    std::string error;
    int64_t pictures = 0;
    {
        decoder_tool::PictureDecoder decoder(feed, log);
        if (!decoder.Run(source, &error)) {
            log.Error("%s: %s", source.c_str(), error.c_str());
            feed.FeedError(0);
            return 1;
        }
        pictures = decoder.Pictures();
    }
    log.Info("%s: %lld pictures delivered", source.c_str(), static_cast<long long>(pictures));
    feed.FeedEnd();  // ends the process
    return 0;
}
