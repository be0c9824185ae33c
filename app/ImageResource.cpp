/*
 * Loads each picture named in kSharedImageNames from the resource folder once, into a name-keyed
 * map, and hands out pointers into that map. LoadSharedImages must run before any SharedImage call
 * that should find a picture.
 */
#include "app/ImageResource.h"

#include <QApplication>
#include <QMessageBox>
#include <map>
#include <string>

#include "app/Defines.h"
#include "app/Functions.h"

namespace app {

const char* const kSharedImageNames[39] = {
    "OpenFile.png", "Download.png", "AddFile.png", "Delete.png", "IE.png", "Opera.png",
    "FireFox.png", "Chrome.png", "Safari.png", "IE2.png", "Opera2.png", "FireFox2.png",
    "Chrome2.png", "Safari2.png", "Play.png", "Pause.png", "Clip.png", "Start.png", "Info.png",
    "Capture.png", "Back.png", "Reset.png", "Return.png", "Finish.png",
    "graphics-align-bottom.png", "graphics-align-center.png", "graphics-align-centered.png",
    "graphics-align-left.png", "graphics-align-right.png", "graphics-align-top.png",
    "Aspect.png", "Zoom.png", "Record.png", "Recording.png", "FullSpeed.png", "Fast.png",
    "SpeakerMute.png", "SpeakerUnmute.png", "Complete.png"};

namespace {

std::map<std::string, QImage>& Images() {
    // Allocated and never freed, so pointers from SharedImage stay valid to the very end of the
    // process.
    static auto* images = new std::map<std::string, QImage>;
    return *images;
}

}  // namespace

QImage LoadResourceImage(const QString& name) {
    QImage image(ResourceFolder() + name);
    if (image.isNull()) {
        QMessageBox::critical(nullptr, ProductTitle(),
                              QCoreApplication::translate("ImageResource", "Faild to load file."));
        return {};
    }
    return image;
}

void LoadSharedImages() {
    for (const char* name : kSharedImageNames) {
        // A failed load is stored as an empty picture under its name after the message.
        Images()[name] = LoadResourceImage(QString::fromLatin1(name));
    }
}

const QImage* SharedImage(const char* name) {
    // operator[] inserts an empty picture for an unknown name, so the result is never null; map
    // nodes never move, so the pointer survives later insertions.
    return &Images()[name];
}

}  // namespace app
