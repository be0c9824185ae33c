// The watermark and advertisement panel: the third left panel of the main window. It sets the
// open movie's watermark picture (size, position, alignment, transparency), which the engine
// blends into every frame, and the advertisement picture with its link, which the page generator
// puts into the published page. While it is shown the preview lets the user drag the watermark.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

namespace app {

class AdvertisementGroup;
class TGraphicsButton;
class TGraphicsGroupRadio;

class TfrmWatermark : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWatermark(QWidget* parent = nullptr);

    // The output size or the trim changed: an aligned watermark follows its edge or centre and
    // the advertisement is fitted again. Calls no engine export; the caller redraws.
    void OnVideoSizeChanged();
    // The preview moved the watermark: it is free (no alignment) at the task's new position.
    void OnWatermakPosChanged();

    // The part of btnAdd / btnAddAd after the file dialog: checks the picture and takes it.
    // False (after the message) when the picture is refused; nothing changes then.
    bool AddWatermark(const QString& file);
    bool AddAdvertisement(const QString& file);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void EnableWatermarkControls(bool on);
    void EnableAdControls(bool on);
    void AlignButtonsFromRecord();
    void RealignWatermark();
    void RefitAdvertisement();
    void ShowWatermarkRect();

    void btnAddClick();
    void btnDeleteClick();
    void tbTransparencyChange();
    void seWidthChange();
    void seHeightChange();
    void seLeftChange();
    void seTopChange();
    void AlignClick(TGraphicsGroupRadio* button, bool down);
    void btnDeleteAdClick();
    void edAdLinkChange(const QString& text);
    // seWidthAd or seHeightAd changed (the other side followed with "Keep aspect ratio").
    void AdSizeChange(int width, int height);

    bool FChanging = false;
    TGraphicsButton* btnReturn_ = nullptr;
    QLineEdit* edWatermark_ = nullptr;
    TGraphicsButton* btnAdd_ = nullptr;
    TGraphicsButton* btnDelete_ = nullptr;
    QSlider* tbTransparency_ = nullptr;
    QSpinBox* seLeft_ = nullptr;
    QSpinBox* seTop_ = nullptr;
    QSpinBox* seWidth_ = nullptr;
    QSpinBox* seHeight_ = nullptr;
    QCheckBox* cbxKeepScale_ = nullptr;
    TGraphicsGroupRadio* btnLeft_ = nullptr;
    TGraphicsGroupRadio* btnCenter_ = nullptr;
    TGraphicsGroupRadio* btnRight_ = nullptr;
    TGraphicsGroupRadio* btnTop_ = nullptr;
    TGraphicsGroupRadio* btnCenterd_ = nullptr;
    TGraphicsGroupRadio* btnBottom_ = nullptr;
    QLabel* lblSizeHint_ = nullptr;
    AdvertisementGroup* GroupBox3_ = nullptr;
};

}  // namespace app
