// A local page of ours in an embedded browser (the start page of the main window, the hint page
// of the recording window). Until the page has loaded, navigation goes on as usual; from then on
// every navigation is cancelled and, when its address is one of the command addresses, reported
// as that command's word; any other address is reported as an empty word.
#pragma once

#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace app {

class StartPage : public QWebEngineView {
    Q_OBJECT
public:
    // `words`: the command words the page may use.
    StartPage(const QStringList& words, QWidget* parent = nullptr);

    bool documentComplete() const { return documentComplete_; }
    // Loads the page anew (documentComplete() is false until it has loaded).
    void Navigate(const QUrl& address);

signals:
    // A navigation was cancelled; `word` is the command it names, empty when it names none.
    void command(const QString& word);
    void documentCompleted();

private:
    class Page;
    QStringList words_;
    bool documentComplete_ = false;
};

}  // namespace app
