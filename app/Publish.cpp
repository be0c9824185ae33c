/*
 * Lets the user set the web page published for the current task: template, player options, and an
 * advertisement picture with its size and link. The result is shown beside the settings. Each
 * control handler writes its value into the task record, then RefreshPreview asks the engine to
 * write the preview page and loads it in a web view limited to that one page. InitForm must be
 * called once a task exists to fill the controls. While InitForm or SetZoom runs, FChanging is
 * set, so the change signals raised by their own writes are ignored. Closing deletes the window,
 * and its destructor asks the main window to restart its preview.
 */
#include "app/Publish.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/AdvertisementGroup.h"
#include "app/Defines.h"
#include "app/Functions.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsButton.h"

namespace app {
namespace {

// The link is stored with room for its terminator and one unit more.
constexpr int kMaxStoredLink = 1022;
// Zoom menu entries in percent, top to bottom; the slider's range of 25..125 spans the same
// extremes.
constexpr int kZoomSteps[5] = {125, 100, 75, 50, 25};

// Runs `work` with FChanging set, unless it is set already.
template <typename Work>
void Guarded(bool& changing, Work work) {
    // A nested call made while work runs returns at once, so signals raised by work's own control
    // updates do not re-enter.
    if (changing) return;
    changing = true;
    work();
    // Also reached when work returns early, since that return only leaves the lambda.
    changing = false;
}

// The preview shows only the page made for it (or the window's own note that there is none):
// links followed in it, scripts that navigate and new windows are refused (the page is opened
// in a real browser with "Open in browser").
class PreviewPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    void Expect(const QUrl& page) { page_ = page; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
        // Typed data: navigations pass, so the note that RefreshPreview sets with setHtml can
        // appear.
        if (type == NavigationTypeTyped && url.scheme() == QLatin1String("data")) return true;
        // Every other navigation must equal the page last passed to Expect. The fragment is
        // removed first, so jumps to anchors within that page still load.
        return url.adjusted(QUrl::RemoveFragment) == page_;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl page_;
};

}  // namespace

TfrmPublish::TfrmPublish() {
    setObjectName(QStringLiteral("frmPublish"));
    // Deleting on close runs the destructor, which posts the preview restart.
    setAttribute(Qt::WA_DeleteOnClose);
    // Its own button on the taskbar: a top-level window without owner.
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Publish"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Panel1: the page's settings.
    Panel1_ = new QWidget(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    // The fixed width leaves all spare width to the page view in Panel2.
    Panel1_->setFixedWidth(420);
    auto* left = new QVBoxLayout(Panel1_);
    left->setContentsMargins(12, 12, 12, 12);
    left->setSpacing(10);
    lblOutputFolder_ = new QLabel(Panel1_);
    lblOutputFolder_->setObjectName(QStringLiteral("lblOutputFolder"));
    lblOutputFolder_->setWordWrap(true);
    // Rich text makes the folder a clickable link; linkActivated ignores the href and always opens
    // the output folder.
    lblOutputFolder_->setTextFormat(Qt::RichText);
    lblOutputFolder_->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                              Qt::LinksAccessibleByKeyboard);
    left->addWidget(lblOutputFolder_);

    auto* templateRow = new QHBoxLayout;
    auto* Label1 = new QLabel(tr("Template:"), Panel1_);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbTemplates_ = new QComboBox(Panel1_);
    cmbTemplates_->setObjectName(QStringLiteral("cmbTemplates"));
    templateRow->addWidget(Label1);
    templateRow->addWidget(cmbTemplates_, 1);
    left->addLayout(templateRow);

    auto* playerRow = new QHBoxLayout;
    cbxAutoplay_ = new QCheckBox(tr("Autoplay"), Panel1_);
    cbxAutoplay_->setObjectName(QStringLiteral("cbxAutoplay"));
    cbxControls_ = new QCheckBox(tr("Controls"), Panel1_);
    cbxControls_->setObjectName(QStringLiteral("cbxControls"));
    cbxLoop_ = new QCheckBox(tr("Loop"), Panel1_);
    cbxLoop_->setObjectName(QStringLiteral("cbxLoop"));
    for (QCheckBox* box : {cbxAutoplay_, cbxControls_, cbxLoop_}) playerRow->addWidget(box);
    playerRow->addStretch(1);
    left->addLayout(playerRow);

    // A typed width or height makes one page, when it is complete.
    GroupBox3_ = new AdvertisementGroup(tr("Advertisement"),
                                        {.pictureCaption = tr("Picture:"),
                                         .addButtonName = "btnAddAd",
                                         .size = true,
                                         .sizeWhenComplete = true},
                                        Panel1_);
    // A minimal range until InitForm sets it from the task's width and height.
    GroupBox3_->SetSizeRange(1, 1, 1);
    left->addWidget(GroupBox3_);

    btnOpen_ =
        new QCommandLinkButton(tr("Open in browser"), tr("Use the default browser"), Panel1_);
    btnOpen_->setObjectName(QStringLiteral("btnOpen"));
    left->addWidget(btnOpen_);
    left->addStretch(1);
    auto* finishRow = new QHBoxLayout;
    finishRow->addStretch(1);
    btnFinish_ = new TGraphicsButton(tr("    Finish"), Panel1_);
    btnFinish_->setObjectName(QStringLiteral("btnFinish"));
    btnFinish_->setMinimumSize(120, 40);
    finishRow->addWidget(btnFinish_);
    left->addLayout(finishRow);
    row->addWidget(Panel1_);

    // Panel2: the page and, below it, the zoom.
    auto* Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    WebBrowser1_ = new QWebEngineView(Panel2);
    WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1_->setPage(new PreviewPage(WebBrowser1_));
    WebBrowser1_->setContextMenuPolicy(Qt::NoContextMenu);
    right->addWidget(WebBrowser1_, 1);
    auto* Panel3 = new QWidget(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* zoomRow = new QHBoxLayout(Panel3);
    zoomRow->setContentsMargins(8, 4, 8, 4);
    btnZoom_ = new QToolButton(Panel3);
    btnZoom_->setObjectName(QStringLiteral("btnZoom"));
    btnZoom_->setToolTip(tr("Zoom"));
    btnZoom_->setPopupMode(QToolButton::MenuButtonPopup);
    btnZoom_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnZoom_->setText(QStringLiteral("   100%"));
    btnZoom_->setMinimumWidth(100);
    tbZoom_ = new QSlider(Qt::Horizontal, Panel3);
    tbZoom_->setObjectName(QStringLiteral("tbZoom"));
    tbZoom_->setRange(25, 125);
    tbZoom_->setPageStep(5);
    tbZoom_->setTickInterval(25);
    tbZoom_->setTickPosition(QSlider::TicksBelow);
    // Starts at 100 to agree with FZoomValue and with the button text.
    tbZoom_->setValue(100);
    tbZoom_->setFixedWidth(200);
    zoomRow->addWidget(btnZoom_);
    zoomRow->addWidget(tbZoom_);
    zoomRow->addStretch(1);
    right->addWidget(Panel3);
    row->addWidget(Panel2, 1);

    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    for (int percent : kZoomSteps) {
        QAction* item = PopupMenu1_->addAction(QStringLiteral("%1%").arg(percent));
        item->setObjectName(QStringLiteral("N%1").arg(percent));
        // CheckZoomMenu compares this stored percent with FZoomValue.
        item->setData(percent);  // the entry's tag
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, percent] {
            // Skipped while FChanging is set, as it is during SetZoom itself.
            if (!FChanging) SetZoom(percent);
        });
    }
    btnZoom_->setMenu(PopupMenu1_);
    connect(PopupMenu1_, &QMenu::aboutToShow, this, &TfrmPublish::CheckZoomMenu);

    // FormCreate: the main window's state, pictures, the template names, the zoom.
    if (TfrmMain* main = MainWindow()) {
        // Takes the main window's state, such as maximized, but the window never opens minimized.
        setWindowState(main->windowState() & ~Qt::WindowMinimized);
    }
    btnFinish_->SetImage(SharedImage("Finish.png"));
    const QImage* zoomImage = SharedImage("Zoom.png");
    // Without the picture, the button shows only its text.
    if (!zoomImage->isNull()) btnZoom_->setIcon(QIcon(QPixmap::fromImage(*zoomImage)));
    const int count = Low().GetTemplateCount();
    for (int i = 0; i < count; ++i) {
        const TemplateInfo* entry = Low().GetTemplate(i);
        // A null entry still adds an empty row, so combo indices stay equal to template indices,
        // which the template handler stores directly.
        cmbTemplates_->addItem(entry ? FromField(entry->m_Name) : QString());
    }
    FZoomValue = 100;

    connect(lblOutputFolder_, &QLabel::linkActivated, this, [this] { OpenFolder(); });
    connect(cmbTemplates_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Runs under the guard, so the setCurrentIndex in InitForm, made while FChanging is
        // already set, is ignored. An index of -1 is not stored.
        Guarded(FChanging, [&] {
            TaskInfo* task = CurrentTask();
            if (!task || index < 0) return;
            SetTaskWord(task->m_Template, index);
            // Whether the advertisement controls appear depends on the new template, so they are
            // recomputed before the page is refreshed.
            EnableAdvertisement(task->m_AdImageFile[0] != 0, TemplateSupportsAd(index));
            RefreshPreview();
        });
    });
    for (QCheckBox* box : {cbxAutoplay_, cbxControls_, cbxLoop_}) {
        // clicked fires only on user clicks, not on setChecked, so InitForm's updates do not write
        // back to the task.
        connect(box, &QCheckBox::clicked, this, &TfrmPublish::PlayerOptionClicked);
    }
    connect(GroupBox3_, &AdvertisementGroup::PictureChosen, this, [this](const QString& file) {
        if (!FChanging) AddAdvertisement(file);
    });
    connect(GroupBox3_, &AdvertisementGroup::DeleteClicked, this, &TfrmPublish::btnDeleteAdClick);
    connect(GroupBox3_, &AdvertisementGroup::SizeChanged, this, &TfrmPublish::AdSizeChanged);
    connect(GroupBox3_, &AdvertisementGroup::LinkEditingFinished, this, &TfrmPublish::edAdLinkExit);
    connect(btnOpen_, &QPushButton::clicked, this, &TfrmPublish::OpenPage);
    connect(btnFinish_, &QPushButton::clicked, this, &QWidget::close);
    connect(btnZoom_, &QToolButton::clicked, this, [this] {
        if (!FChanging) SetZoom(100);
    });
    connect(tbZoom_, &QSlider::valueChanged, this, [this](int position) {
        if (!FChanging) SetZoom(position);
    });
    // A page load starts at the browser's own zoom: the chosen one is set again.
    connect(WebBrowser1_, &QWebEngineView::loadFinished, this,
            [this] { WebBrowser1_->setZoomFactor(FZoomValue / 100.0); });

    resize(1008, 582);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window on the primary screen's available area.
        move(screen->availableGeometry().center() - rect().center());
    }
}

TfrmPublish::~TfrmPublish() {
    if (TfrmMain* main = MainWindow()) {
        // Asks the main window, through its notify window, to restart its preview once this window
        // is closed.
        Low().PostWindowMessage(main->notifyHandle(), WM_PREVIEW_RESTART, 0, 0);
    }
}

void TfrmPublish::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The folder label takes the height its text needs at its width.
    lblOutputFolder_->setFixedHeight(lblOutputFolder_->heightForWidth(lblOutputFolder_->width()) +
                                     4);
}

bool TfrmPublish::TemplateSupportsAd(int index) const {
    // Out-of-range indices, including -1 for no selection, and null entries count as unsupported.
    if (index < 0 || index >= Low().GetTemplateCount()) return false;
    const TemplateInfo* entry = Low().GetTemplate(index);
    return entry && entry->m_bHasAd != 0;
}

void TfrmPublish::InitForm() {
    // Does nothing when called inside another guarded change.
    if (FChanging) return;
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // Every control write below raises change signals; with FChanging set, the handlers ignore
    // them instead of writing the same values back into the task.
    FChanging = true;
    const QString folder = QString::fromStdU16String(Low().GetOutputFolder());
    // The folder is shown as text: a name with markup characters stays a name.
    lblOutputFolder_->setText(
        tr("Output Folder(Click link to open folder):") +
        QStringLiteral("<br><a href=\"folder\">%1</a>").arg(folder.toHtmlEscaped()));
    // Recomputed because the new text may need more or fewer lines than the old one.
    lblOutputFolder_->setFixedHeight(lblOutputFolder_->heightForWidth(lblOutputFolder_->width()) +
                                     4);
    // A stored template past the last entry selects nothing, which also hides the advertisement
    // group below. Example: template 7 with five entries gives index -1.
    cmbTemplates_->setCurrentIndex(task->m_Template < cmbTemplates_->count() ? task->m_Template
                                                                             : -1);
    cbxAutoplay_->setChecked(task->m_bAutoplay != 0);
    cbxControls_->setChecked(task->m_bControls != 0);
    cbxLoop_->setChecked(task->m_bLoop != 0);
    const bool hasPicture = task->m_AdImageFile[0] != 0;
    GroupBox3_->ShowPicture(FromField(task->m_AdImageFile), task->m_AdImageWidth,
                            task->m_AdImageHeight);
    GroupBox3_->ShowLink(FromField(task->m_AdLink));
    GroupBox3_->SetSizeRange(1, task->m_Width, task->m_Height);
    GroupBox3_->ShowSize(task->m_AdWidth, task->m_AdHeight);
    // Uses the combo's index rather than the stored one, so an out-of-range template counts as
    // unsupported.
    EnableAdvertisement(hasPicture, TemplateSupportsAd(cmbTemplates_->currentIndex()));
    FChanging = false;
    // Called after FChanging is cleared, so the preview reflects the settled controls.
    RefreshPreview();
}

void TfrmPublish::RefreshPreview() {
    // Zeroed with one extra unit, so the path stays terminated even if the engine fills all
    // kPathUnits.
    char16_t page[kPathUnits + 1] = {};
    Low().PublishPage(-1, page);
    const QUrl address = QUrl::fromLocalFile(FromField(page));
    // Set before loading, so PreviewPage accepts the navigation to this address.
    static_cast<PreviewPage*>(WebBrowser1_->page())->Expect(address);
    // The page is shown when publishing succeeded or a file already exists at the address;
    // otherwise the note below takes its place.
    if (Low().GetPublishResult() == mervane::kPublishOk ||
        QFileInfo(address.toLocalFile()).isFile()) {
        // The same address again is a reload that reads every file anew.
        if (WebBrowser1_->url() == address) {
            WebBrowser1_->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        } else {
            WebBrowser1_->load(address);
        }
    } else {
        WebBrowser1_->setHtml(
            QStringLiteral("<p style=\"font-family:sans-serif\">%1</p>")
                .arg(tr("The web page could not be made; the details are in the log.")
                         .toHtmlEscaped()));
    }
}

void TfrmPublish::EnableAdvertisement(bool hasPicture, bool supported) {
    // Autoplay is locked only when a picture is set and the template can show it.
    cbxAutoplay_->setEnabled(!(hasPicture && supported));
    GroupBox3_->SetAddEnabled(supported);
    const TaskInfo* task = CurrentTask();
    // The size controls need both a picture and a task; the task's width and height bound them.
    GroupBox3_->EnableControls(hasPicture && task, task ? task->m_Width : 0,
                               task ? task->m_Height : 0);
    // A template without advertisement support hides the whole group.
    GroupBox3_->setVisible(supported);
}

void TfrmPublish::PlayerOptionClicked() {
    if (FChanging) return;
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // True is stored as -1 and false as 0; the readers in this window test only for nonzero.
    SetTaskWord(task->m_bAutoplay, cbxAutoplay_->isChecked() ? -1 : 0);
    SetTaskWord(task->m_bControls, cbxControls_->isChecked() ? -1 : 0);
    SetTaskWord(task->m_bLoop, cbxLoop_->isChecked() ? -1 : 0);
    RefreshPreview();
}

bool TfrmPublish::AddAdvertisement(const QString& file) {
    TaskInfo* task = CurrentTask();
    if (!task) return false;
    int width = 0, height = 0;
    // A rejected picture returns before anything is written, leaving the task and the group
    // unchanged. The field's capacity is passed, so the path must fit in it.
    if (!AcceptPicture(this, file, std::size(task->m_AdImageFile), &width, &height)) return false;
    GroupBox3_->ShowPicture(file, width, height);
    ToField(task->m_AdImageFile, file);
    SetTaskWord(task->m_AdImageWidth, width);
    SetTaskWord(task->m_AdImageHeight, height);
    // The shown size is fitted into the task's width and height and stored as the advertisement
    // size, replacing any earlier one.
    const SizePair shown = FitPicture(width, height, task->m_Width, task->m_Height);
    SetTaskWord(task->m_AdWidth, shown.width);
    SetTaskWord(task->m_AdHeight, shown.height);
    GroupBox3_->ShowSize(shown.width, shown.height);
    // supported is passed as true because pictures come from the group, which EnableAdvertisement
    // shows only for templates that support ads.
    EnableAdvertisement(true, true);
    RefreshPreview();
    return true;
}

void TfrmPublish::btnDeleteAdClick() {
    if (FChanging) return;
    TaskInfo* task = CurrentTask();
    if (!task) return;
    GroupBox3_->ShowPicture(QString(), 0, 0);
    // Only the file name is cleared; the stored picture size, advertisement size and link stay in
    // the task.
    ToField(task->m_AdImageFile, QString());
    EnableAdvertisement(false, true);
    RefreshPreview();
}

void TfrmPublish::AdSizeChanged(int width, int height) {
    // Guarded, so size signals raised while InitForm fills the group are ignored.
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        SetTaskWord(task->m_AdWidth, width);
        SetTaskWord(task->m_AdHeight, height);
        RefreshPreview();
    });
}

void TfrmPublish::edAdLinkExit() {
    if (FChanging) return;
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // Cut to kMaxStoredLink units before comparing, so an over-long link that was stored truncated
    // compares equal and does not republish.
    const QString link = GroupBox3_->link().left(kMaxStoredLink);
    // An unchanged link leaves the page as it is, so focus merely leaving the field causes no
    // republish.
    if (link == FromField(task->m_AdLink)) return;
    ToField(task->m_AdLink, link);
    RefreshPreview();
}

void TfrmPublish::OpenPage() {
    char16_t page[kPathUnits + 1] = {};
    // Publishes with 0, where RefreshPreview uses -1, then opens the resulting file.
    Low().PublishPage(0, page);
    // The desktop's opener (xdg-open) with the file as its one argument; no shell.
    QDesktopServices::openUrl(QUrl::fromLocalFile(FromField(page)));
}

void TfrmPublish::OpenFolder() {
    const QString folder = QString::fromStdU16String(Low().GetOutputFolder());
    // An empty folder name opens nothing.
    if (!folder.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The only place where the button text, the slider and the view's zoom are set together.
// FZoomValue keeps the value for CheckZoomMenu and for reapplying it after each page load.
void TfrmPublish::SetZoom(int percent) {
    Guarded(FChanging, [&] {
        FZoomValue = percent;
        btnZoom_->setText(QStringLiteral("   %1%").arg(percent));
        // Moving the slider raises valueChanged, and the guard makes its handler skip the nested
        // SetZoom. Every caller passes 100, a menu step or a slider position, all within the
        // slider's 25..125 range.
        tbZoom_->setValue(percent);
        WebBrowser1_->setZoomFactor(percent / 100.0);
    });
}

void TfrmPublish::CheckZoomMenu() {
    for (QAction* item : PopupMenu1_->actions()) {
        // A slider position between steps, such as 90, leaves every entry unchecked.
        item->setChecked(item->data().toInt() == FZoomValue);
    }
}

}  // namespace app
