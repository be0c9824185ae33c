// Drives the publish window as a person does: choose a template, set the player options, the
// advertisement picture, link and size, and read back the page the preview shows. Every step
// that makes the page anew waits until the preview has loaded it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/Publish.h"
#include "tests/app/support/AppTest.h"

namespace app_test {

class PublishDriver {
public:
    explicit PublishDriver(app::TfrmPublish* window) : window_(window) {
        loaded_ = QObject::connect(window->browser(), &QWebEngineView::loadFinished, window,
                                   [this](bool ok) {
                                       ++loads_;
                                       lastLoadOk_ = ok;
                                   });
    }
    ~PublishDriver() { QObject::disconnect(loaded_); }
    PublishDriver(const PublishDriver&) = delete;
    PublishDriver& operator=(const PublishDriver&) = delete;

    app::TfrmPublish* window() const { return window_; }
    int loads() const { return loads_; }

    // Waits for a page load that finished after `before` loads (false on time-out or when the
    // load failed).
    bool WaitForLoad(int before, int ms = 30000) {
        return QTest::qWaitFor([&] { return loads_ > before; }, ms) && lastLoadOk_;
    }

    // The index.html the preview shows, and its folder.
    QString PageFile() const { return window_->browser()->url().toLocalFile(); }
    QDir Folder() const { return QFileInfo(PageFile()).dir(); }

    // The generated file's text (UTF-8).
    QString PageText() const {
        QFile file(PageFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The preview's document as the browser holds it.
    QString PreviewHtml() const {
        QString html;
        bool done = false;
        window_->browser()->page()->toHtml([&](const QString& text) {
            html = text;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000)) return {};
        return html;
    }

    // The value of a script run in the preview's page.
    QVariant Evaluate(const QString& script) const {
        QVariant value;
        bool done = false;
        window_->browser()->page()->runJavaScript(script, [&](const QVariant& v) {
            value = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000)) return {};
        return value;
    }

    // Chooses the template by name; true once the preview has loaded its page.
    bool ChooseTemplate(const QString& name) {
        auto* list = Find<QComboBox>(window_, "cmbTemplates");
        const int index = list->findText(name);
        if (index < 0) return false;
        if (index == list->currentIndex()) return true;
        const int before = loads_;
        list->setCurrentIndex(index);
        return WaitForLoad(before);
    }

    // Clicks a player option box ("cbxAutoplay", "cbxControls", "cbxLoop") to the given state.
    bool SetOption(const char* name, bool on) {
        auto* box = Find<QCheckBox>(window_, name);
        if (box->isChecked() == on) return true;
        const int before = loads_;
        QTest::mouseClick(box, Qt::LeftButton);
        return WaitForLoad(before);
    }

    // Takes the picture as advertisement (what the file dialog's OK does).
    bool SetAdvertisementPicture(const QString& file) {
        const int before = loads_;
        return window_->AddAdvertisement(file) && WaitForLoad(before);
    }

    // Types the link and leaves the field.
    bool SetAdvertisementLink(const QString& link) {
        auto* edit = Find<QLineEdit>(window_, "edAdLink");
        const int before = loads_;
        edit->setText(link);
        // Leaving the field ends the editing.
        QMetaObject::invokeMethod(edit, "editingFinished");
        return WaitForLoad(before);
    }

    // Sets the advertisement's width (height follows with "Keep aspect ratio").
    bool SetAdvertisementWidth(int width) {
        auto* spin = Find<QSpinBox>(window_, "seWidthAd");
        const int before = loads_;
        spin->setValue(width);
        return WaitForLoad(before);
    }

    // "Finish": the window closes and the main window comes back.
    void Finish() { Find<QPushButton>(window_, "btnFinish")->click(); }

private:
    QPointer<app::TfrmPublish> window_;
    QMetaObject::Connection loaded_;
    int loads_ = 0;
    bool lastLoadOk_ = false;
};

}  // namespace app_test
