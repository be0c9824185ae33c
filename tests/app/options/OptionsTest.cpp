// The Options dialog against the real engine: every page writes the Settings record, the main
// window saves it when the dialog closes (the file on disk then holds exactly the record), and
// the dialog shows a stored record as it is.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cstring>

#include "app/Application.h"
#include "app/Functions.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/Options.h"
#include "app/controls/ListViewEx.h"
#include "tests/app/support/AppTest.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::Find;

namespace {

// Returns the folder named by REELWRIGHT_TESTS, or "." when that variable is unset; pages() saves
// its grabs of each tab there.
QString OutputFolder() {
    return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral("."));
}

// The test reads the saved record back from this path, so it passes only when XDG_CONFIG_HOME
// names the folder the settings are written under.
QString SettingsFile() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tarnwick/mervane/Settings";
}

// Fills a w x h ARGB picture with one colour, saves it as PNG in the temporary folder and returns
// its path. qFatal stops the whole run if the save fails. The sizes come back later as stored
// picture sizes, for example 90 x 60 as m_WatermarkImageWidth 90 and m_WatermarkImageHeight 60.
QString WritePicture(const testing_support::TempDir& dir, const std::string& name, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(0xFF3080F0);
    const QString path = QString::fromStdString(dir.File(name));
    if (!image.save(path, "PNG")) qFatal("cannot write %s", name.c_str());
    return path;
}

}  // namespace

// All test functions share one main window and the one settings record from CurrentSettings(), so
// each test sets the fields it depends on before it builds a dialog.
class OptionsTest : public QObject {
    Q_OBJECT

private:
    testing_support::TempDir dir_;
    TfrmMain* main_ = nullptr;
    // Collects the texts of message boxes shown during the tests; formatsAndPictures clears it and
    // then counts the boxes its refused pictures raise.
    app_test::MessageBoxes boxes_;

private slots:
    void initTestCase() {
        main_ = StartUp();
        QVERIFY(main_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
    }

    void cleanupTestCase() {
        main_->close();
        // The test owns the main window, so it closes and deletes it itself.
        delete main_;
    }

    void everyPageIsSavedWhenTheDialogCloses() {
        const QString folder = QString::fromStdString(dir_.Path());
        const QString mark = WritePicture(dir_, "mark.png", 90, 60);
        const QString ad = WritePicture(dir_, "ad.png", 300, 100);
        Settings* s = CurrentSettings();
        // The record uses -1 for on and 0 for off. All three formats start on, so unticking Ogg
        // later leaves WebM and MP4 on and no format switch is forced.
        s->m_bWebM = s->m_bMP4 = s->m_bOgg = -1;
        // The update checkbox is the inverse of this field: 0 shows it ticked (checked at 105),
        // and unticking it stores -1 (checked at 134).
        s->m_bNoUpdateCheck = 0;
        const int templates = Low().GetTemplateCount();
        // Needs at least two templates, so that choosing the last index is a real change from the
        // first.
        QVERIFY(templates > 1);
        bool changed = false;
        // The menu runs the dialog modally; the changes are made while it is open.
        QTimer::singleShot(0, this, [&] {
            auto* options = app_test::TopLevel<TfrmOptions>("frmOptions");
            // A failed QVERIFY inside the lambda returns only from the lambda; `changed` then
            // stays false, and the check at 112 fails the test.
            QVERIFY(options);
            // The dialog closes even when a check fails.
            const auto close = qScopeGuard([options] { options->reject(); });
            QVERIFY(options->ChooseFolder(folder));
            QTest::mouseClick(Find<QCheckBox>(options, "cbxOgg"), Qt::LeftButton);
            QTest::mouseClick(Find<QCheckBox>(options, "cbxLoop"), Qt::LeftButton);
            QTest::mouseClick(Find<QCheckBox>(options, "cbxAutoplay"), Qt::LeftButton);
            // Index 9 keeps the width and height spin boxes editable (checked at 150), whereas a
            // preset such as index 1 disables them.
            Find<QComboBox>(options, "cmbResolution")->setCurrentIndex(9);
            Find<QSpinBox>(options, "spWidth")->setValue(800);
            Find<QSpinBox>(options, "spHeight")->setValue(448);
            // Index 3 is the entry the reopened dialog shows as "20fps" (checked at 153).
            Find<QComboBox>(options, "cmbFrameRate")->setCurrentIndex(3);
            QVERIFY(options->ChooseWatermark(mark));
            // Combo indices map to alignment codes 0→1, 1→2, 2→4, so index 2 stores 4 ("Right")
            // and vertical index 1 stores 2 ("Center").
            Find<QComboBox>(options, "cmbHPosition")->setCurrentIndex(2);
            Find<QComboBox>(options, "cmbVPosition")->setCurrentIndex(1);
            Find<QSlider>(options, "tbTransparency")->setValue(77);
            // Choosing the advertisement reads the picture, so its 300 pixel width appears in
            // m_AdImageWidth.
            QVERIFY(options->ChooseAdvertisement(ad));
            // The link holds '?', '&' and '=' to show that it is stored character for character.
            Find<QLineEdit>(options, "edAdLink")->setText("https://example.org/a?b=1&c=2");
            Find<QComboBox>(options, "cmbTemplates")->setCurrentIndex(templates - 1);
            auto* update = Find<QCheckBox>(options, "cbxUpdate");
            QVERIFY(!update->isHidden());
            QVERIFY(update->isChecked());
            QTest::mouseClick(update, Qt::LeftButton);
            changed = true;
            // Closing through btnClose is what makes the main window save the record. The scope
            // guard's reject() still runs afterwards.
            QTest::mouseClick(Find<QPushButton>(options, "btnClose"), Qt::LeftButton);
            QVERIFY(!options->isVisible());
        });
        Find<QAction>(main_, "Settings1")->trigger();
        // True only if the lambda ran to its end, which means no check inside it failed.
        QVERIFY(changed);

        QCOMPARE(FromField(s->m_OutputFolder), folder);
        QCOMPARE(s->m_bOgg, 0);
        // Fields the dialog did not touch keep their values, so WebM and Controls stay -1.
        QCOMPARE(s->m_bWebM, -1);
        QCOMPARE(s->m_bLoop, -1);
        QCOMPARE(s->m_bAutoplay, 0);
        QCOMPARE(s->m_bControls, -1);
        QCOMPARE(s->m_Resolution, 9);
        QCOMPARE(s->m_Width, 800);
        QCOMPARE(s->m_Height, 448);
        QCOMPARE(s->m_FrameRate, 3);
        QCOMPARE(FromField(s->m_WatermarkFile), mark);
        QCOMPARE(s->m_WatermarkImageWidth, 90);
        QCOMPARE(s->m_WatermarkImageHeight, 60);
        QCOMPARE(s->m_WatermarkHAlign, 4);
        QCOMPARE(s->m_WatermarkVAlign, 2);
        QCOMPARE(s->m_WatermarkTransparency, 77);
        QCOMPARE(FromField(s->m_AdImageFile), ad);
        QCOMPARE(s->m_AdImageWidth, 300);
        QCOMPARE(FromField(s->m_AdLink), QString("https://example.org/a?b=1&c=2"));
        QCOMPARE(s->m_DefaultTemplate, templates - 1);
        // Unticking cbxUpdate stored -1 here, the inverse of the box.
        QCOMPARE(s->m_bNoUpdateCheck, -1);

        // Saved after closing: the file holds exactly the record.
        QFile file(SettingsFile());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(SettingsFile()));
        const QByteArray stored = file.readAll();
        // The file holds the raw record bytes with nothing added, so its size equals
        // sizeof(Settings) exactly.
        QCOMPARE(stored.size(), int(sizeof(Settings)));
        Settings reloaded;
        // The bytes are copied into a record and compared byte for byte with the live one, so any
        // field that differs fails the check.
        std::memcpy(&reloaded, stored.constData(), sizeof reloaded);
        QVERIFY(std::memcmp(&reloaded, s, sizeof reloaded) == 0);

        // A new dialog shows what was stored.
        TfrmOptions again(main_);
        QCOMPARE(Find<QLineEdit>(&again, "edFolder")->text(), folder);
        QVERIFY(!Find<QCheckBox>(&again, "cbxOgg")->isChecked());
        QCOMPARE(Find<QComboBox>(&again, "cmbResolution")->currentIndex(), 9);
        QVERIFY(Find<QSpinBox>(&again, "spWidth")->isEnabled());
        QCOMPARE(Find<QSpinBox>(&again, "spHeight")->value(), 448);
        // With a custom size, the label shows the ratio that FormatAspect gives for 800 x 448.
        QCOMPARE(Find<QLabel>(&again, "lblAspect")->text(), FormatAspect(800, 448, true));
        QCOMPARE(Find<QComboBox>(&again, "cmbFrameRate")->currentText(), QString("20fps"));
        QCOMPARE(Find<QComboBox>(&again, "cmbHPosition")->currentText(), QString("Right"));
        QCOMPARE(Find<QComboBox>(&again, "cmbVPosition")->currentText(), QString("Center"));
        QCOMPARE(Find<QSlider>(&again, "tbTransparency")->value(), 77);
        QCOMPARE(Find<QLineEdit>(&again, "edAd")->text(), ad);
        QCOMPARE(Find<QComboBox>(&again, "cmbTemplates")->currentIndex(), templates - 1);
        QVERIFY(!again.TemplatePreview().isNull());
        QVERIFY(!Find<QCheckBox>(&again, "cbxUpdate")->isChecked());
    }

    // Choosing a preset writes its index and its size into the record at once and locks the spin
    // boxes. Here index 1 gives 320 x 240, which the label shows as 4:3.
    void presetResolutionIsStored() {
        TfrmOptions options(main_);
        Find<QComboBox>(&options, "cmbResolution")->setCurrentIndex(1);
        QCOMPARE(Find<QComboBox>(&options, "cmbResolution")->currentText(), QString("320 x 240"));
        QCOMPARE(CurrentSettings()->m_Resolution, 1);
        QCOMPARE(CurrentSettings()->m_Width, 320);
        QCOMPARE(CurrentSettings()->m_Height, 240);
        QVERIFY(!Find<QSpinBox>(&options, "spWidth")->isEnabled());
        QCOMPARE(Find<QSpinBox>(&options, "spWidth")->value(), 320);
        QCOMPARE(Find<QLabel>(&options, "lblAspect")->text(), QString("4:3"));
        // "Original" keeps the stored size and shows no ratio.
        Find<QComboBox>(&options, "cmbResolution")->setCurrentIndex(0);
        QCOMPARE(CurrentSettings()->m_Width, 320);
        QVERIFY(Find<QLabel>(&options, "lblAspect")->text().isEmpty());
    }

    // Only codes 1, 2 and 4 select an entry (indices 0, 1, 2). Any other code, such as 0, 3, 8 or
    // -1, leaves both combos with no current entry and empty text.
    void alignmentCodesAndCombos() {
        struct Case {
            int code;
            int index;
        } cases[] = {{1, 0}, {2, 1}, {4, 2}, {0, -1}, {3, -1}, {8, -1}, {-1, -1}};
        for (const Case& c : cases) {
            CurrentSettings()->m_WatermarkHAlign = c.code;
            CurrentSettings()->m_WatermarkVAlign = c.code;
            // A new dialog is built for each case because the combos are filled only when a dialog
            // is constructed.
            TfrmOptions options(main_);
            for (const char* name : {"cmbHPosition", "cmbVPosition"}) {
                auto* combo = Find<QComboBox>(&options, name);
                QCOMPARE(combo->currentIndex(), c.index);
                if (c.index < 0) QVERIFY(combo->currentText().isEmpty());
            }
        }
        TfrmOptions options(main_);
        for (int index = 0; index < 3; ++index) {
            Find<QComboBox>(&options, "cmbVPosition")->setCurrentIndex(index);
            // Selecting an entry writes the same code back that AlignCodeOfIndex gives for its
            // index.
            QCOMPARE(CurrentSettings()->m_WatermarkVAlign, TfrmOptions::AlignCodeOfIndex(index));
        }
        QCOMPARE(TfrmOptions::AlignCodeOfIndex(2), 4);
    }

    void formatsAndPictures() {
        Settings* s = CurrentSettings();
        s->m_bWebM = -1;
        s->m_bMP4 = 0;
        s->m_bOgg = 0;
        TfrmOptions options(main_);
        auto* list = Find<TListViewEx>(&options, "lvSupport");
        // With only WebM on, the support list's second row shows "Firefox 4+".
        QCOMPARE(list->ItemInfoTip(1), QString("Firefox 4+"));
        // Taking away the last format chooses the other two.
        QTest::mouseClick(Find<QCheckBox>(&options, "cbxWebm"), Qt::LeftButton);
        // Unticking the last ticked format turns it off and turns both others on; the support list
        // then shows the older browser versions.
        QCOMPARE(s->m_bWebM, 0);
        QCOMPARE(s->m_bMP4, -1);
        QCOMPARE(s->m_bOgg, -1);
        QVERIFY(Find<QCheckBox>(&options, "cbxMp4")->isChecked());
        QCOMPARE(list->ItemInfoTip(0), QString("Internet Explorer 9+"));
        QCOMPARE(list->ItemInfoTip(1), QString("Firefox 3.5+"));

        const QString before = FromField(s->m_WatermarkFile);
        const std::string bad = dir_.File("bad.gif");
        // These six bytes are only a GIF signature with no image data, so neither picture chooser
        // can read them.
        testing_support::WriteBytes(bad, {'G', 'I', 'F', '8', '9', 'a'});
        boxes_.texts.clear();
        QVERIFY(!options.ChooseWatermark(QString::fromStdString(bad)));
        QVERIFY(!options.ChooseAdvertisement(QString::fromStdString(bad)));
        // Each refused picture shows one message box, so two refusals give two texts, and the
        // stored watermark stays as it was.
        QCOMPARE(boxes_.texts.size(), 2);
        QCOMPARE(boxes_.texts.first(),
                 QString("Does not support the file or the file is not a valid image file."));
        QCOMPARE(FromField(s->m_WatermarkFile), before);
        QTest::mouseClick(Find<QPushButton>(&options, "btnDelete"), Qt::LeftButton);
        // Deleting the watermark leaves a zero first UTF-16 unit, which makes the field empty.
        QCOMPARE(s->m_WatermarkFile[0], u'\0');
        QVERIFY(Find<QLineEdit>(&options, "edWatermark")->text().isEmpty());
    }

    void updateSwitchOnlyWithAnAddress() {
        // With "none" as the update address, a newly built dialog hides the update checkbox. The
        // variable is set to a real address again afterwards, so dialogs built later show the box.
        qputenv("REELWRIGHT_UPDATE_URL", "none");
        {
            TfrmOptions options(main_);
            QVERIFY(Find<QCheckBox>(&options, "cbxUpdate")->isHidden());
        }
        qputenv("REELWRIGHT_UPDATE_URL", "http://127.0.0.1:9/version");
    }

    // Sets a custom 640 x 480 size and right/top alignment before the dialog is built, so the
    // saved pictures of each page show these values.
    void pages() {
        Settings* s = CurrentSettings();
        s->m_Resolution = 9;
        s->m_Width = 640;
        s->m_Height = 480;
        s->m_WatermarkHAlign = 4;
        s->m_WatermarkVAlign = 1;
        TfrmOptions options(main_);
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        auto* pages = Find<QTabWidget>(&options, "PageControl1");
        // The titles are the tab texts exactly as the dialog shows them, in order.
        const QStringList titles = {"General", "Output Video Sizie", "Business", "Templates",
                                    "Performance"};
        QCOMPARE(pages->count(), 5);
        for (int i = 0; i < pages->count(); ++i) {
            QCOMPARE(pages->tabText(i), titles[i]);
            pages->setCurrentIndex(i);
            // Waits briefly so that the newly selected tab has painted before the dialog is
            // grabbed into options-page1.png to options-page5.png.
            QTest::qWait(50);
            QVERIFY(
                options.grab().save(OutputFolder() + QString("/options-page%1.png").arg(i + 1)));
        }
        QCOMPARE(options.windowTitle(), QString("Options ..."));
        QCOMPARE(options.size(), QSize(489, 375));
    }
};

APP_TEST_MAIN(OptionsTest)
#include "OptionsTest.moc"
