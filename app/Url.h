// The address dialog of "Download From Web" ("Intput web ..."): one edit for the web page's
// address. OK is taken only for an http or https address; a bare host ("example.org/page")
// is read as http.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace app {

class TfrmUrl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUrl(QWidget* parent = nullptr);

    // The address typed, as it is loaded: valid after OK.
    QString address() const { return address_; }

    // The address a typed text stands for: "http://" put in front of a text without a scheme,
    // then accepted only as an http or https address with a host. Empty when refused.
    static QString WebAddress(const QString& typed);

    void accept() override;

private:
    QLineEdit* edHttp_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QString address_;
};

}  // namespace app
