// The shared pictures of the resource folder: loaded once at start-up, kept for the life of the
// program. Controls hold plain pointers to them.
#pragma once

#include <QImage>
#include <QString>

namespace app {

// Every picture the windows use, by file name.
extern const char* const kSharedImageNames[39];

// Loads a PNG file from the resource folder. A file that cannot be read shows "Faild to load
// file." and gives an empty picture.
QImage LoadResourceImage(const QString& name);

// Loads the shared pictures (each failure as LoadResourceImage reports it).
void LoadSharedImages();

// A shared picture by file name ("Play.png"); an empty picture when it was not loaded. Never
// null; valid for the life of the program.
const QImage* SharedImage(const char* name);

}  // namespace app
