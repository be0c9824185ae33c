// "Effect": the eleven picture adjustments of the open movie, one page each, with a reset
// button per page and "Reset All". Every change is stored in the task record at once and the
// preview redraws with it.
#pragma once

#include <QDialog>
#include <vector>

#include "mervane/Records.h"

class QCheckBox;
class QPushButton;
class QSlider;
class QTabWidget;

namespace app {

class TfrmEdit;

class TfrmEffect : public QDialog {
    Q_OBJECT
public:
    // `owner` (may be null) is the edit panel whose brightness and contrast follow the dialog.
    explicit TfrmEffect(TfrmEdit* owner);

    // One slider of the dialog: its name, caption ("" for the single slider of a page), range,
    // page size, tick frequency, page, and the task field it edits (a float field holds whole
    // numbers).
    struct SliderDef {
        const char* name;
        const char* caption;
        int minimum;
        int maximum;
        int pageStep;
        int tickInterval;
        int page;
        int32_t TaskInfo::*intField;
        float TaskInfo::*floatField;
    };
    static const std::vector<SliderDef>& Sliders();
    // The page captions, in page order.
    static const std::vector<const char*>& PageCaptions();

private:
    void OnAdjustChanged();
    void UpdateResetButtons();
    void ResetPage(int page);
    void ResetAll();
    bool PageHasValues(const TaskInfo& task, int page) const;

    TfrmEdit* owner_ = nullptr;
    bool FChanging = false;
    QTabWidget* PageControl1_ = nullptr;
    std::vector<QSlider*> sliders_;
    QCheckBox* cbxExpandEdge_ = nullptr;
    std::vector<QPushButton*> resets_;
    QPushButton* btnResetAll_ = nullptr;
    QPushButton* btnClose_ = nullptr;
};

}  // namespace app
