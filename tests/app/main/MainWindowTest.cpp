// The main window and the settings panel against the real engine: the state after each handler
// (opening movies, the clip buttons, the status panels, menu enabling, the recent list) and the
// task record the settings panel writes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWebEngineView>

#include "app/Application.h"
#include "app/Home.h"
#include "app/Main.h"
#include "app/PreviewHost.h"
#include "app/controls/ListViewEx.h"
#include "app/controls/MediaPlayTrackBar.h"
#include "tests/app/support/AppTest.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::Find;

namespace {

// A movie of `frames` frames of width x height: a square that moves one step a frame.
QString WriteMovie(const testing_support::TempDir& dir, const std::string& name, int frames,
                   int width = 160, int height = 120) {
    using namespace flash::swf;
    // Frame rate 25. The frame count sets the track bar's range: 29 frames give Max 28 and 60 give
    // Max 59.
    testing_support::MovieBuilder movie(width, height, 25, frames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x204080)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0xF0C020))).Rectangle(0, 0, 400, 400);
    movie.Add(square.Build(1));
    for (int f = 0; f < frames; ++f) {
        Matrix m;
        // Each frame shifts the square 20 units further right.
        m.tx = f * 20;
        // Only frame 0 passes shape 1, the id it was built with. Each later frame passes no shape
        // and true, with only the matrix moved on.
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m).ShowFrame();
    }
    const std::string path = dir.File(name);
    testing_support::WriteBytes(path, movie.Write());
    return QString::fromStdString(path);
}

QAction* FindAction(QWidget* root, const char* name) {
    return Find<QAction>(root, name);
}

// Flattens a menu into its action texts, suffixing disabled ones with " (disabled)". One QCOMPARE
// then checks both the entries and whether they are enabled.
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text() + (a->isEnabled() ? "" : " (disabled)");
    return texts;
}

}  // namespace

// The slots share one main window and run in declaration order. Each starts from the state the
// previous one left: which movie is open, playing or paused, the clip and the settings. Reordering
// slots or running one alone changes what it sees.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    testing_support::TempDir dir_;
    TfrmMain* main_ = nullptr;
    // Collects the texts of message boxes raised during the tests, so a failure's text can be
    // compared.
    app_test::MessageBoxes boxes_;
    // Paths of the three movies written once in initTestCase: 29 frames, 60 frames, and 40 frames
    // at 854 x 480.
    QString short_, long_, wide_;

    TMediaPlayTrackBar* trackBar() { return Find<TMediaPlayTrackBar>(main_, "TrackBar1"); }
    QPushButton* button(const char* name) { return Find<QPushButton>(main_, name); }
    QString label(const char* name) { return Find<QLabel>(main_, name)->text(); }

    // A QVERIFY failing here only returns from Open, not from the calling slot. That slot carries
    // on after the failure has been recorded.
    void Open(const QString& path) {
        QVERIFY(main_->LoadFlashFile(path));
        QVERIFY(CurrentTask());
    }

private slots:
    void initTestCase() {
        main_ = StartUp();
        QVERIFY(main_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        short_ = WriteMovie(dir_, "short.swf", 29);
        long_ = WriteMovie(dir_, "long.swf", 60);
        wide_ = WriteMovie(dir_, "wide.swf", 40, 854, 480);
    }

    void cleanupTestCase() {
        main_->close();
        delete main_;
    }

    void beforeAnyMovie() {
        QVERIFY(!CurrentTask());
        QVERIFY(!trackBar()->isEnabled());
        QVERIFY(!button("btnPlay")->isEnabled());
        QVERIFY(!FindAction(main_, "FileInformation1")->isEnabled());
        QVERIFY(!FindAction(main_, "miHome")->isEnabled());
        // With no movie opened yet, the recent list is a single disabled "None" entry.
        QCOMPARE(MenuTexts(Find<QMenu>(main_, "miHistory")), QStringList{"None (disabled)"});
        QVERIFY(Find<QWebEngineView>(main_, "WebBrowser1")->isVisibleTo(main_));
        QVERIFY(!Find<QPushButton>(main_, "btnStart")->isEnabled());
        QVERIFY(Find<QPushButton>(main_, "btnOpen")->isEnabled());
        QVERIFY(!Find<QLineEdit>(main_, "edTitle")->isEnabled());
    }

    void unreadableFileChangesNothing() {
        const std::string bad = dir_.File("bad.swf");
        testing_support::WriteBytes(bad, {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
        boxes_.texts.clear();
        // Bytes that are not a movie make LoadFlashFile fail with exactly one message box and
        // leave no task.
        QVERIFY(!main_->LoadFlashFile(QString::fromStdString(bad)));
        QCOMPARE(boxes_.texts, QStringList{"Failed to open the file."});
        QVERIFY(!CurrentTask());
    }

    // 29 frames give Max 28, also shown in status panel 4. A movie this short gets no clip
    // controls and a disabled track bar, and it starts playing on open.
    void shortMovieHasNoClipControls() {
        Open(short_);
        QVERIFY(!trackBar()->isEnabled());
        for (const char* b : {"btnClipStart", "btnClipStop", "btnClipReset"}) {
            QVERIFY2(!button(b)->isVisibleTo(main_), b);
        }
        QVERIFY(button("btnPlay")->isEnabled());
        QCOMPARE(trackBar()->Max(), 28);
        QCOMPARE(main_->StatusText(4), QString("28"));
        QCOMPARE(main_->StatusText(0), QString("Playing ..."));
        QVERIFY(main_->playing());
        QVERIFY(FindAction(main_, "FileInformation1")->isEnabled());
        QVERIFY(FindAction(main_, "miHome")->isEnabled());
        QVERIFY(!Find<QWebEngineView>(main_, "WebBrowser1")->isVisibleTo(main_));
        QVERIFY(Find<QPushButton>(main_, "btnStart")->isEnabled());
        // The open movie is not in its own recent list.
        QCOMPARE(MenuTexts(Find<QMenu>(main_, "miHistory")), QStringList{"None (disabled)"});
        // The preview shows pictures in the host.
        QTRY_VERIFY_WITH_TIMEOUT(!main_->palRender()->picture().isNull(), 5000);
    }

    // Relies on the short movie still playing from the previous slot.
    void playPauseAndPlayerReports() {
        QVERIFY(main_->playing());
        button("btnPlay")->click();
        QVERIFY(!main_->playing());
        QCOMPARE(main_->StatusText(0), QString("Pause"));
        button("btnPlay")->click();
        QCOMPARE(main_->StatusText(0), QString("Playing ..."));
        // The player's position reports move the thumb; its time reports fill panel 6.
        QTRY_VERIFY_WITH_TIMEOUT(trackBar()->Position() > 0, 5000);
        // With 25 frames a second, panel 6 should read "00:01" once about a second has played.
        QTRY_COMPARE_WITH_TIMEOUT(main_->StatusText(6), QString("00:01"), 5000);
    }

    // Opening a second movie lists the first under "&1". The long movie is left paused for the
    // clip tests that follow.
    void longMovieEnablesClipsAndListsTheOtherMovie() {
        Open(long_);
        QVERIFY(trackBar()->isEnabled());
        for (const char* b : {"btnClipStart", "btnClipStop", "btnClipReset"}) {
            QVERIFY2(button(b)->isVisibleTo(main_), b);
        }
        QCOMPARE(trackBar()->Max(), 59);
        const QStringList recent = MenuTexts(Find<QMenu>(main_, "miHistory"));
        QCOMPARE(recent.size(), 1);
        QVERIFY2(recent.first().startsWith("&1 short"), qPrintable(recent.first()));
        button("btnPlay")->click();  // pause
        QVERIFY(!main_->playing());
    }

    // Each step moves the thumb and clicks a button; with 60 frames the total is computed as
    // follows. Start 10 alone gives 60 - 10 = 50, and start 10 with end 30 gives 30 - 10 = 20. End
    // 5 before start 10 moves start to 1, giving 5 - 1 = 4. Start 40 after end 20 clears the end,
    // giving 60 - 40 = 20. Start at the last frame 59 or end at 0 changes nothing.
    void clipButtons_data() {
        using Steps = QList<QPair<QString, int>>;
        QTest::addColumn<Steps>("steps");  // button, thumb position
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("total");
        QTest::newRow("front only") << Steps{{"btnClipStart", 10}} << 10 << 0 << "From Frame:10"
                                    << "" << "Total Frame:50";
        QTest::newRow("front and end") << Steps{{"btnClipStart", 10}, {"btnClipStop", 30}} << 10
                                       << 30 << "From Frame:10" << "End Frame:30"
                                       << "Total Frame:20";
        QTest::newRow("end before the start sets the start to 1")
            << Steps{{"btnClipStart", 10}, {"btnClipStop", 5}} << 1 << 5 << "From Frame:1"
            << "End Frame:5" << "Total Frame:4";
        QTest::newRow("front after the end clears the end")
            << Steps{{"btnClipStop", 20}, {"btnClipStart", 40}} << 40 << 0 << "From Frame:40"
            << "" << "Total Frame:20";
        QTest::newRow("front at the last frame does nothing")
            << Steps{{"btnClipStart", 59}} << 0 << 0 << "" << "" << "";
        QTest::newRow("end at frame 0 does nothing") << Steps{{"btnClipStop", 0}} << 0 << 0 << ""
                                                     << "" << "";
        QTest::newRow("reset") << Steps{{"btnClipStart", 10}, {"btnClipStop", 30},
                                        {"btnClipReset", 30}}
                               << 0 << 0 << "" << "" << "";
    }

    // Every row begins from a reset clip. Buttons are enabled first because click() on a disabled
    // button does nothing. The expected selection is start..end with an end, and up to 60, one
    // past Max 59, with only a start.
    void clipButtons() {
        using Steps = QList<QPair<QString, int>>;
        QFETCH(Steps, steps);
        TaskInfo* task = CurrentTask();
        button("btnClipReset")->setEnabled(true);
        button("btnClipReset")->click();
        for (const auto& [name, position] : steps) {
            trackBar()->SetPosition(position);
            QPushButton* b = button(name.toLatin1().constData());
            b->setEnabled(true);  // the thumb was placed from code: the click is what counts
            b->click();
        }
        // QTEST compares with the current row's column by name; start and end are fetched again
        // below for the branches.
        QTEST(int(task->m_ClipStart), "start");
        QTEST(int(task->m_ClipEnd), "end");
        QTEST(label("lblFrameStart"), "from");
        QTEST(label("lblFrameStop"), "to");
        QTEST(label("lblTotalFrame"), "total");
        QFETCH(int, start);
        QFETCH(int, end);
        QCOMPARE(button("btnClipReset")->isEnabled(), start > 0 || end != 0);
        if (end != 0) {
            QCOMPARE(trackBar()->SelStart(), start);
            QCOMPARE(trackBar()->SelEnd(), end);
        } else if (start > 0) {
            QCOMPARE(trackBar()->SelEnd(), 60);
        } else {
            QCOMPARE(trackBar()->SelEnd(), 0);
        }
    }

    // A clip of 20..30 is set with the thumb at 45, beyond its end. Play must seek to the clip
    // start, so the reported position lands in 20..30. Pausing and resetting afterwards leave a
    // clean clip for the next slot.
    void playOutsideTheClipSeeksToItsStart() {
        TaskInfo* task = CurrentTask();
        trackBar()->SetPosition(0);
        button("btnClipReset")->click();
        trackBar()->SetPosition(20);
        button("btnClipStart")->click();
        trackBar()->SetPosition(30);
        button("btnClipStop")->click();
        trackBar()->SetPosition(45);  // beyond the end
        button("btnPlay")->click();
        QVERIFY(main_->playing());
        // The first report after the seek is at the clip start or just after it.
        QTRY_VERIFY_WITH_TIMEOUT(trackBar()->Position() >= 20 && trackBar()->Position() <= 30,
                                 5000);
        button("btnPlay")->click();
        QCOMPARE(task->m_ClipStart, 20);
        button("btnClipReset")->click();
    }

    // Seeking while paused writes the frame to panel 2 and keeps "Pause". The 200 ms wait gives
    // any queued position report time to arrive.
    void seekingWithTheTrackBar() {
        TrackBar1Seek(35);
        QCOMPARE(main_->StatusText(2), QString("35"));
        QCOMPARE(main_->StatusText(0), QString("Pause"));
        // A queued report from before the seek never moves the thumb back.
        QTest::qWait(200);
        QCOMPARE(trackBar()->Position(), 35);
    }

    // Seeks as a user would: the thumb is placed one before the target and a Right key press moves
    // it by one, so the change comes from keyboard input. Its parameter keeps QtTest from running
    // it as a test of its own.
    void TrackBar1Seek(int position) {
        trackBar()->setFocus();
        trackBar()->SetPosition(position - 1);
        QTest::keyClick(trackBar(), Qt::Key_Right);
        QCOMPARE(trackBar()->Position(), position);
    }

    // The settings panel writes the task. With only WebM checked, the support list's tips and
    // texts change per browser. Unchecking the last format turns the other two back on, stored as
    // -1.
    void settingsPanelWritesTheTask() {
        TaskInfo* task = CurrentTask();
        auto* webm = Find<QCheckBox>(main_, "cbxWebm");
        auto* mp4 = Find<QCheckBox>(main_, "cbxMp4");
        auto* ogg = Find<QCheckBox>(main_, "cbxOgg");
        auto* list = Find<TListViewEx>(main_, "lvSupport");
        // Only WebM: the browsers that play it are coloured, the others grey.
        if (!webm->isChecked()) webm->click();
        if (mp4->isChecked()) mp4->click();
        if (ogg->isChecked()) ogg->click();
        QVERIFY(task->m_bWebM != 0);
        QCOMPARE(task->m_bMP4, 0);
        QCOMPARE(task->m_bOgg, 0);
        QCOMPARE(list->ItemInfoTip(0), QString(" Internet Explorer "));
        QCOMPARE(list->ItemInfoTip(1), QString("Firefox 4+"));
        QCOMPARE(list->item(3)->text(), QString("6+"));
        QCOMPARE(list->ItemInfoTip(4), QString("Opera 10.6+"));
        QCOMPARE(list->item(2)->text(), QString());
        // Taking away the last format chooses the other two.
        webm->click();
        QCOMPARE(task->m_bWebM, 0);
        QCOMPARE(task->m_bMP4, -1);
        QCOMPARE(task->m_bOgg, -1);
        QVERIFY(mp4->isChecked() && ogg->isChecked());
        QCOMPARE(list->ItemInfoTip(1), QString("Firefox 3.5+"));

        // Title: stored, cut to 62 characters.
        Find<QLineEdit>(main_, "edTitle")->setText(QString(80, QLatin1Char('t')));
        // An 80-character title is stored cut to 62, the title recentListOpensAMovieWithItsTitle
        // expects to see again.
        QCOMPARE(QString::fromStdU16String(task->m_Title).size(), 62);

        // Frame rate codes 1..4.
        Find<QComboBox>(main_, "cmbFrameRate")->setCurrentIndex(3);
        // Index 3 is stored as 4, so the frame-rate codes run one above the combo index.
        QCOMPARE(task->m_FrameRate, 4);
    }

    // "Original" stores 864 x 480 for this 854 x 480 movie, and 864 / 96 : 480 / 96 reads 9:5.
    // Index 6 stores 854 and reads 16:9. Index 9 enables the spin boxes and turns the aspect into
    // a link. Both aspect actions turn the typed width 1000 into 1024 and derive the height: 1024
    // * 3 / 4 = 768 and 1024 * 9 / 16 = 576.
    void resolutionAndAspect() {
        Open(wide_);  // 854 x 480
        TaskInfo* task = CurrentTask();
        auto* resolution = Find<QComboBox>(main_, "cmbResolution");
        auto* width = Find<QSpinBox>(main_, "spWidth");
        auto* height = Find<QSpinBox>(main_, "spHeight");
        auto* aspect = Find<QLabel>(main_, "lblAspect");
        resolution->setCurrentIndex(0);
        QCOMPARE(resolution->itemText(0), QString("Original"));
        QCOMPARE(task->m_Width, 864);
        QCOMPARE(task->m_Height, 480);
        QCOMPARE(width->value(), 864);
        QCOMPARE(aspect->text(), QString("9:5"));
        QVERIFY(!width->isEnabled());
        resolution->setCurrentIndex(6);
        QCOMPARE(task->m_Width, 854);
        QCOMPARE(aspect->text(), QString("16:9"));
        resolution->setCurrentIndex(9);
        QCOMPARE(task->m_Resolution, 9);
        QVERIFY(width->isEnabled());
        QVERIFY(aspect->text().contains("<a "));
        width->setValue(1000);
        QCOMPARE(task->m_Width, 1000);
        FindAction(main_, "Aspect4x3")->trigger();
        QCOMPARE(task->m_Width, 1024);
        QCOMPARE(task->m_Height, 768);
        QCOMPARE(height->value(), 768);
        width->setValue(1000);
        FindAction(main_, "Aspect16x9")->trigger();
        QCOMPARE(task->m_Width, 1024);
        QCOMPARE(task->m_Height, 576);
        QCOMPARE(aspect->text(), QString("<a href=\"aspect\">16:9</a>"));
        // A trim that is not the whole frame names the first choice.
        task->m_TrimLeft = 8;
        main_->home()->CheckTrimed();
        QCOMPARE(resolution->itemText(0), QString("Original(Trimed)"));
        QCOMPARE(resolution->currentIndex(), 9);
        task->m_TrimLeft = 0;
        main_->home()->CheckTrimed();
        QCOMPARE(resolution->itemText(0), QString("Original"));
    }

    // Recent entries carry the full path as tool tip. Reopening the long movie from the list
    // brings back the 62-character title set while it was open.
    void recentListOpensAMovieWithItsTitle() {
        QMenu* recent = Find<QMenu>(main_, "miHistory");
        QAction* longEntry = nullptr;
        for (QAction* a : recent->actions()) {
            if (a->toolTip() == long_) longEntry = a;
        }
        QVERIFY(longEntry);
        longEntry->trigger();
        QCOMPARE(QString::fromStdU16String(CurrentTask()->m_FlashFile), long_);
        QCOMPARE(Find<QLineEdit>(main_, "edTitle")->text(), QString(62, QLatin1Char('t')));
    }
};

APP_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
