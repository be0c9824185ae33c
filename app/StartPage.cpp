#include "app/StartPage.h"

#include <QTimer>

#include "app/Defines.h"

namespace app {

class StartPage::Page : public QWebEnginePage {
public:
    explicit Page(StartPage* view) : QWebEnginePage(view), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!view_->documentComplete_ || !isMainFrame) return true;
        const QString address = url.toString();
        QString word;
        for (const QString& candidate : view_->words_) {
            if (address == CommandAddress(candidate.toLatin1().constData())) word = candidate;
        }
        // Acted on after the navigation is refused, outside the browser's callback.
        QTimer::singleShot(0, view_, [view = view_, word] { emit view->command(word); });
        return false;
    }

    // A link that asks for a new window comes back here as a navigation to refuse.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    StartPage* view_;
};

StartPage::StartPage(const QStringList& words, QWidget* parent)
    : QWebEngineView(parent), words_(words) {
    setPage(new Page(this));
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        documentComplete_ = true;
        // The page fills the panel without scroll bars or margins.
        page()->runJavaScript(QStringLiteral(
            "document.body.style.overflow='hidden';document.body.style.border='none';"
            "document.body.style.margin='0px';"));
        emit documentCompleted();
    });
}

void StartPage::Navigate(const QUrl& address) {
    documentComplete_ = false;
    load(address);
}

}  // namespace app
