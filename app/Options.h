// The Options dialog: the defaults in the Settings record that a newly opened movie starts with
// (publish folder, formats, web player, output size and frame rate, watermark, advertisement,
// template, update check). Every change is written to the record at once; the main window saves
// the record after the dialog closed.
#pragma once

#include <QDialog>
#include <QImage>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace app {

class AdvertisementGroup;
class FormatGroup;
class TGraphicsGPImage;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // The parts of btnBrowse, btnImage and btnImageAd after their dialogs: check the choice and
    // store it. False (after a message) when it is refused; nothing changes then.
    bool ChooseFolder(const QString& folder);
    bool ChooseWatermark(const QString& file);
    bool ChooseAdvertisement(const QString& file);

    // Alignment code (1, 2, 4) of a position combo's item index (0, 1, 2), and back; -1 and 0
    // for anything else.
    static int AlignCodeOfIndex(int index);
    static int IndexOfAlignCode(int code);

    // The loaded preview picture of the chosen template (empty when none loaded).
    const QImage& TemplatePreview() const { return FImageTemplete; }

private:
    void FormCreate();
    void FormatsChanged(bool webm, bool mp4, bool ogg);
    void PlayerClicked();
    void cmbResolutionChange();
    void SizeChanged();
    void ShowDefaultSize();
    void lblAspectLinkClick();
    void ApplyAspect(int unitWidth, int unitHeight, int step);
    void cmbTemplatesChange();
    void btnBrowseClick();
    void btnImageClick();

    bool FChanging = false;
    QImage FImageTemplete;
    QTabWidget* PageControl1_ = nullptr;
    QLineEdit* edFolder_ = nullptr;
    FormatGroup* GroupBox1_ = nullptr;
    QCheckBox* cbxAutoplay_ = nullptr;
    QCheckBox* cbxControls_ = nullptr;
    QCheckBox* cbxLoop_ = nullptr;
    QComboBox* cmbResolution_ = nullptr;
    QSpinBox* spWidth_ = nullptr;
    QSpinBox* spHeight_ = nullptr;
    QLabel* lblAspect_ = nullptr;
    QComboBox* cmbFrameRate_ = nullptr;
    QLineEdit* edWatermark_ = nullptr;
    QComboBox* cmbHPosition_ = nullptr;
    QComboBox* cmbVPosition_ = nullptr;
    QSlider* tbTransparency_ = nullptr;
    AdvertisementGroup* GroupBox3_ = nullptr;
    QComboBox* cmbTemplates_ = nullptr;
    TGraphicsGPImage* imgTemplates_ = nullptr;
    QCheckBox* cbxUpdate_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QAction* Aspect4x3_ = nullptr;
    QAction* Aspect16x9_ = nullptr;
};

}  // namespace app
