/*
 * Builds a web page in an output folder from g_TaskInfo and its template entry, and exports the
 * call that runs this and the call that reports how it ended. GeneratePage cleans the folder,
 * copies the template's files, makes the poster and advertisement pictures through SaveScaledPng,
 * then expands the copied index.html with ExpandPage. Before the page step, the first failure
 * decides the result. A failing page step returns its own result at once. PublishPage stores the
 * result in an atomic that GetPublishResult reads.
 */
#include "engine/publish/PageGenerator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "engine/capture/Job.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "engine/imaging/Scale.h"
#include "engine/platform/UniqueFd.h"
#include "engine/publish/FolderOps.h"
#include "engine/publish/Placeholders.h"
#include "engine/publish/Templates.h"
#include "mervane/Exports.h"
#include "mervane/Messages.h"

namespace mervane {
namespace {

// Holds kPublishNotRun until PublishPage runs with generate set; being atomic, it can be read from
// another thread than the one that stores it.
std::atomic<int32_t> g_PublishResult{kPublishNotRun};

// A name that stays one folder below Templates/.
bool IsPlainName(std::u16string_view name) {
    // Rejects empty, ".", ".." and any name containing a slash, so Templates/<name> can neither
    // climb out of the templates folder nor reach deeper into it.
    return !name.empty() && name != u"." && name != u".." &&
           name.find(u'/') == std::u16string_view::npos;
}

bool IsRegularFile(int dirFd, const char* name) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Colours over black with full alpha: the page's pictures carry no transparency.
void FlattenOverBlack(Picture& picture) {
    // Takes four bytes per pixel with alpha last; a trailing partial pixel is left alone. Adding
    // 127 rounds each colour to the nearest value: colour 200 at alpha 128 gives (25600 + 127) /
    // 255 = 100.
    for (size_t at = 0; at + 3 < picture.pixels.size(); at += 4) {
        const unsigned alpha = picture.pixels[at + 3];
        for (size_t c = 0; c < 3; ++c) {
            picture.pixels[at + c] =
                static_cast<uint8_t>((picture.pixels[at + c] * alpha + 127) / 255);
        }
        picture.pixels[at + 3] = 255;
    }
    picture.hasAlpha = false;
}

}  // namespace

bool SaveScaledPng(const std::string& source, const std::string& destination, int32_t width,
                   int32_t height) {
    Picture picture;
    std::string error;
    if (!LoadPicture(source, picture, error)) {
        LogMessage(kLogError, "Faild to load the picture %s: %s\n", source.c_str(), error.c_str());
        return false;
    }
    // The target size is checked before scaling, and an empty result from ScalePicture is treated
    // as the same failure.
    if (!PictureSizeAllowed(width, height)) {
        LogMessage(kLogError, "Faild to scale %s to %dx%d\n", source.c_str(), width, height);
        return false;
    }
    Picture scaled = ScalePicture(picture, width, height);
    if (scaled.Empty()) {
        LogMessage(kLogError, "Faild to scale %s to %dx%d\n", source.c_str(), width, height);
        return false;
    }
    FlattenOverBlack(scaled);
    std::vector<uint8_t> bytes;
    if (!EncodePicture(scaled, g_ImageEncoderSlots[4].data(), bytes)) {
        LogMessage(kLogError, "Faild to encode %s as PNG\n", destination.c_str());
        return false;
    }
    const size_t slash = destination.rfind('/');
    // "/out/poster.png" splits into folder "/out" and name "poster.png"; a destination without a
    // slash is written in the current folder.
    const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash);
    const std::string name =
        slash == std::string::npos ? destination : destination.substr(slash + 1);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // WriteFileInFolder replaces a link named like the picture instead of writing through it.
    if (!dir || !WriteFileInFolder(dir.get(), name, bytes)) {
        LogMessage(kLogError, "Faild(%d) to write %s\n", errno, destination.c_str());
        return false;
    }
    return true;
}

int32_t GeneratePage(std::u16string_view folderText) {
    // Only an absolute path is accepted, so the folder never depends on the current directory.
    if (folderText.empty() || folderText[0] != u'/') {
        LogMessage(kLogError, "No output folder to make a page in\n");
        return kPublishNoFolder;
    }
    const std::string folder = ToUtf8(folderText);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        LogMessage(kLogError, "Faild(%d) to open the output folder %s\n", errno, folder.c_str());
        return kPublishNoFolder;
    }
    const TaskInfo& task = g_TaskInfo;
    const TemplateInfo* entry = FindTemplate(task.m_Template);
    // The template's name becomes a path component, so it must be a plain name.
    if (!entry || !IsPlainName(View(entry->m_Name))) {
        LogMessage(kLogError, "There is no page template %d (%d installed)\n", task.m_Template,
                   g_TemplateCount);
        return kPublishNoTemplate;
    }
    int32_t result = kPublishOk;
    const std::string templateFolder =
        ToUtf8(View(g_AppFolder)) + "/Templates/" + ToUtf8(View(entry->m_Name));

    // The videos and an existing poster.png survive. Everything else is removed, in subfolders
    // too, before the template's files go in.
    DeleteFolderContentsExcept(folder, {u"video.webm", u"video.mp4", u"video.ogv", u"poster.png"});
    // A failed copy is recorded, but the poster, the advertisement and the page are still
    // attempted.
    if (!CopyFilesExcept(templateFolder, folder, {})) {
        LogMessage(kLogError, "Faild to copy the page template %s\n", templateFolder.c_str());
        result = kPublishNoTemplate;
    }
    // A poster.png kept by the clean-up is reused; otherwise one is made at the video's size. Each
    // later failure sets the result only when nothing has failed before.
    if (!IsRegularFile(dir.get(), "poster.png") &&
        !SaveScaledPng(ToUtf8(View(g_PosterImagePath)), folder + "/poster.png", task.m_Width,
                       task.m_Height)) {
        if (result == kPublishOk) result = kPublishNoPoster;
    }
    if (task.m_AdImageFile[0] != 0 && entry->m_bHasAd) {
        const std::string adFolder = folder + "/ad";
        ::mkdirat(dir.get(), "ad", 0755);
        // ad.html is not copied, because its text is expanded into index.html by ExpandPage.
        const bool copied = CopyFilesExcept(templateFolder + "/ad", adFolder, {u"ad.html"});
        if (!copied || !SaveScaledPng(ToUtf8(View(task.m_AdImageFile)), adFolder + "/logo.png",
                                      task.m_AdWidth, task.m_AdHeight)) {
            if (result == kPublishOk) result = kPublishNoAdvertisement;
        }
    }

    std::u16string text;
    // This index.html is the copy just taken from the template, read as UTF-16.
    if (!ReadTemplateText(folder + "/index.html", text)) {
        LogMessage(kLogError, "Faild to read the page %s/index.html\n", folder.c_str());
        // A template page with its placeholders is no page to show.
        ::unlinkat(dir.get(), "index.html", 0);
        return kPublishNoPage;
    }
    const std::string page = ToUtf8(ExpandPage(task, *entry, text));
    // The expanded page is written as UTF-8 over the template copy.
    if (!WriteFileInFolder(dir.get(), "index.html",
                           std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()))) {
        LogMessage(kLogError, "Faild(%d) to write %s/index.html\n", errno, folder.c_str());
        return kPublishNoPage;
    }
    return result;
}

extern "C" void PublishPage(BOOL32 generate, char16_t* out) {
    // With generate zero, the stored result is left as it was.
    if (generate) g_PublishResult.store(GeneratePage(View(g_OutputPath)));
    // out receives the page path whether or not a page was made, with kPathUnits as the limit
    // given to CopyBounded.
    if (out) CopyBounded(out, kPathUnits, std::u16string(View(g_OutputPath)) + u"/index.html");
}

extern "C" int32_t GetPublishResult() {
    return g_PublishResult.load();
}

}  // namespace mervane
