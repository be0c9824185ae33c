// The About box, the splash window and the movie's file information.
#pragma once

#include <QDialog>
#include <QWidget>

#include "mervane/Records.h"

class QLabel;

namespace app {

class TGraphicsGPImage;

// About "Reelwright": the logo, the contact links and the version.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);
};

// The splash window shown while the engine starts (498 x 360, no border, centred).
class TfrmFlash : public QWidget {
    Q_OBJECT
public:
    TfrmFlash();
};

}  // namespace app
