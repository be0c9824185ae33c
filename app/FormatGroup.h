// The output-format group box of the settings panel ("Output Formats") and of the Options
// dialog ("Default Output Formats"): the check boxes `cbxWebm`, `cbxMp4`, `cbxOgg`, each with an
// information icon (`Image1`..`Image3`) whose hint lists the browsers that play the format, and
// below them the browser-support list `lvSupport`, which follows the boxes.
//
// The group writes no record: the window loads it with ShowFormats and stores the three flags
// from FormatsChanged, which comes only from the user's clicks. At least one format is always
// chosen: unchecking the last one checks the other two.
#pragma once

#include <QGroupBox>
#include <QString>

class QCheckBox;

namespace app {

class TListViewEx;

class FormatGroup : public QGroupBox {
    Q_OBJECT
public:
    // `name` is the group's object name, `labelName` that of its "Browsers support:" label.
    FormatGroup(const QString& title, const char* name, const char* labelName, QWidget* parent);

    // The browser-support row of the list for the format flags: caption, tip and picture name.
    // Rows: 0 Internet Explorer, 1 Firefox, 2 Safari, 3 Google Chrome, 4 Opera.
    struct SupportRow {
        QString caption;
        QString infoTip;
        const char* image;
    };
    static SupportRow SupportFor(int row, bool webm, bool mp4, bool ogg);

    // Checks the boxes and updates the list; emits nothing.
    void ShowFormats(bool webm, bool mp4, bool ogg);
    // The three boxes and the list (the settings panel has them disabled until a movie is open).
    void SetChoiceEnabled(bool on);

signals:
    // The user clicked a box; the flags are the boxes' states after the at-least-one rule.
    void FormatsChanged(bool webm, bool mp4, bool ogg);

private:
    void BoxClicked(QCheckBox* box);
    void UpdateSupport();

    QCheckBox* cbxWebm_ = nullptr;
    QCheckBox* cbxMp4_ = nullptr;
    QCheckBox* cbxOgg_ = nullptr;
    TListViewEx* lvSupport_ = nullptr;
};

}  // namespace app
