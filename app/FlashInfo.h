// "Shockwave Flash Object Information": the open movie's file, dimension and frame rate.
#pragma once

#include <QDialog>

#include "mervane/Records.h"

namespace app {

class TfrmFlashInfo : public QDialog {
    Q_OBJECT
public:
    TfrmFlashInfo(QWidget* owner, const TaskInfo& task);
};

}  // namespace app
