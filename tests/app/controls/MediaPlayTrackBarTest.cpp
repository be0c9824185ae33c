// The playback bar: tick frequency from the maximum, which changes are reported and how they are
// framed, the selection range on the channel.
#include <QApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>

#include "app/controls/MediaPlayTrackBar.h"

using app::TMediaPlayTrackBar;

namespace {

// Records the bar's signals in order; a change is logged with the position it reports.
class Recorder : public QObject {
public:
    // The position is read when OnChange is emitted, so each entry shows the value the bar
    // reported at that moment.
    explicit Recorder(TMediaPlayTrackBar* bar) {
        connect(bar, &TMediaPlayTrackBar::OnMouseDragBegin, this, [this] { log << "begin"; });
        connect(bar, &TMediaPlayTrackBar::OnChange, this,
                [this, bar] { log << QStringLiteral("change %1").arg(bar->Position()); });
        connect(bar, &TMediaPlayTrackBar::OnMouseDragEnd, this, [this] { log << "end"; });
    }
    QStringList log;
};

// Counts paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets every event still reach the bar, so counting paints does not change how
    // it draws.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

QString OutputFolder() {
    return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral("."));
}

// This point sits on the thumb at the height of the channel, so events sent there land on the
// bar's track.
QPoint ChannelMiddle(const TMediaPlayTrackBar& bar) {
    return QPoint(bar.ThumbRect().center().x(), bar.ChannelRect().center().y());
}

}  // namespace

class MediaPlayTrackBarTest : public QObject {
    Q_OBJECT
private slots:
    // These are the bar's defaults: a range of 0 to 10, ticks at every step, a single step of 1, a
    // page step of 5 and a 20-pixel thumb.
    void startsAsAnEmptyTenStepBar() {
        TMediaPlayTrackBar bar;
        QCOMPARE(bar.size(), QSize(150, 45));
        QCOMPARE(bar.Min(), 0);
        QCOMPARE(bar.Max(), 10);
        QCOMPARE(bar.Position(), 0);
        QCOMPARE(bar.Frequency(), 1);
        QCOMPARE(bar.SelStart(), 0);
        QCOMPARE(bar.SelEnd(), 0);
        QVERIFY(bar.ShowTick());
        QVERIFY(bar.ShowSelRange());
        QCOMPARE(bar.singleStep(), 1);
        QCOMPARE(bar.pageStep(), 5);
        QCOMPARE(bar.ThumbRect().width(), bar.ThumbLength());
        QCOMPARE(bar.ThumbLength(), 20);
        QVERIFY(bar.focusPolicy() & Qt::TabFocus);
    }

    void maxSetsTheTickFrequency_data() {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("frequency");
        // Each pair straddles a threshold. For example, a maximum of 9 gives a frequency of 1 and
        // 10 gives 5, while 99 gives 5 and 100 gives 10. So the frequency changes exactly at 10,
        // 100, 200, 1200 and 3600.
        const int table[][2] = {{9, 1},    {10, 5},    {99, 5},     {100, 10},   {199, 10},
                                {200, 60}, {1199, 60}, {1200, 300}, {3599, 300}, {3600, 600}};
        for (const auto& row : table) {
            QTest::addRow("%d", row[0]) << row[0] << row[1];
        }
    }
    void maxSetsTheTickFrequency() {
        QFETCH(int, max);
        QFETCH(int, frequency);
        TMediaPlayTrackBar bar;
        bar.SetMax(max);
        QCOMPARE(bar.Max(), max);
        QCOMPARE(bar.Frequency(), frequency);
    }

    // Setting the range or the position in code must emit none of the three signals.
    void changesByTheProgramAreNeverReported() {
        TMediaPlayTrackBar bar;
        Recorder recorder(&bar);
        bar.SetMax(100);
        bar.SetPosition(40);
        QCOMPARE(bar.Position(), 40);
        QCOMPARE(bar.value(), 40);
        // With a maximum of 20, the slider value is clamped to 20. Raising the maximum back to 100
        // brings it to 40 again, so the bar keeps the position it was given.
        bar.SetMax(20);  // the thumb is clamped to the new end
        QCOMPARE(bar.value(), 20);
        bar.SetMax(100);
        QCOMPARE(bar.value(), 40);
        bar.SetMin(50);
        // A position of 0 given while the minimum is 50 takes effect once SetMin(0) allows it.
        bar.SetPosition(0);
        bar.SetMin(0);
        QCOMPARE(bar.value(), 0);
        QVERIFY2(recorder.log.isEmpty(), qPrintable(recorder.log.join(", ")));
    }

    // A key that moves the thumb is logged as begin, change, end. With a page step of 5, Page Up
    // from 2 gives 7 and Page Down from 7 gives 2. A key that cannot move the thumb logs nothing,
    // not even begin or end.
    void aKeyStepIsFramedByBeginAndEnd_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("expected");
        const QStringList nothing;
        QTest::newRow("right") << 5 << int(Qt::Key_Right)
                               << QStringList{"begin", "change 6", "end"};
        QTest::newRow("left") << 5 << int(Qt::Key_Left) << QStringList{"begin", "change 4", "end"};
        QTest::newRow("page up") << 2 << int(Qt::Key_PageUp)
                                 << QStringList{"begin", "change 7", "end"};
        QTest::newRow("page down")
            << 7 << int(Qt::Key_PageDown) << QStringList{"begin", "change 2", "end"};
        QTest::newRow("home") << 5 << int(Qt::Key_Home) << QStringList{"begin", "change 0", "end"};
        QTest::newRow("end") << 5 << int(Qt::Key_End) << QStringList{"begin", "change 10", "end"};
        QTest::newRow("end at the end") << 10 << int(Qt::Key_End) << nothing;
        QTest::newRow("left at the start") << 0 << int(Qt::Key_Left) << nothing;
    }
    void aKeyStepIsFramedByBeginAndEnd() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(QStringList, expected);
        TMediaPlayTrackBar bar;
        bar.SetPosition(start);
        // The recorder is connected after SetPosition, so the log holds only what the key click
        // causes.
        Recorder recorder(&bar);
        QTest::keyClick(&bar, Qt::Key(key));
        QCOMPARE(recorder.log, expected);
    }

    void aWheelStepIsFramedByBeginAndEnd() {
        TMediaPlayTrackBar bar;
        bar.SetPosition(5);
        Recorder recorder(&bar);
        const QPointF at = ChannelMiddle(bar);
        // A delta of 120 is one wheel notch. Neither the direction nor the size of the step is
        // checked, only that the thumb moves and the change is framed.
        QWheelEvent wheel(at, bar.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &wheel);
        QCOMPARE(recorder.log.size(), 3);
        QCOMPARE(recorder.log.first(), QStringLiteral("begin"));
        QVERIFY(recorder.log.at(1).startsWith("change"));
        QCOMPARE(recorder.log.last(), QStringLiteral("end"));
        QVERIFY(bar.Position() != 5);
    }

    void aClickOnTheChannelIsOneFramedChange() {
        TMediaPlayTrackBar bar;
        bar.resize(300, 45);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        Recorder recorder(&bar);
        // The click lands 3 pixels inside the channel's right end, away from the thumb, which sits
        // at the left when the position is 0.
        const QPoint far(bar.ChannelRect().right() - 3, bar.ChannelRect().center().y());
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, far);
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, far);
        // A click on the channel may report several changes, but all of them must come between one
        // begin and one end.
        QVERIFY2(recorder.log.size() >= 3, qPrintable(recorder.log.join(", ")));
        QCOMPARE(recorder.log.first(), QStringLiteral("begin"));
        QCOMPARE(recorder.log.last(), QStringLiteral("end"));
        for (int i = 1; i < recorder.log.size() - 1; ++i) {
            QVERIFY2(recorder.log.at(i).startsWith("change"), qPrintable(recorder.log.join(", ")));
        }
        QVERIFY(bar.Position() > 0);
        QCOMPARE(bar.Position(), bar.value());
    }

    void draggingTheThumbReportsEachNewPositionOnce() {
        TMediaPlayTrackBar bar;
        bar.resize(600, 42);
        bar.SetMax(100);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        Recorder recorder(&bar);
        QPoint at = bar.ThumbRect().center();
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, at);
        // Pressing on the thumb reports begin at once, before any movement.
        QCOMPARE(recorder.log, QStringList{"begin"});
        for (int dx : {60, 0, 1, 120, -40}) {
            at.rx() += dx;
            QTest::mouseMove(&bar, at);
        }
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, at);

        QCOMPARE(recorder.log.first(), QStringLiteral("begin"));
        QCOMPARE(recorder.log.last(), QStringLiteral("end"));
        QCOMPARE(recorder.log.count("begin"), 1);
        QCOMPARE(recorder.log.count("end"), 1);
        const QStringList changes = recorder.log.mid(1, recorder.log.size() - 2);
        // The move by 0 reports nothing; a move by 1 pixel may or may not reach a new position.
        QVERIFY2(changes.size() >= 3 && changes.size() <= 4, qPrintable(changes.join(", ")));
        for (int i = 1; i < changes.size(); ++i) {
            QVERIFY2(changes.at(i) != changes.at(i - 1), qPrintable(changes.join(", ")));
        }
        // The last change reported equals the final value, so no step is lost at release.
        QCOMPARE(changes.last(), QStringLiteral("change %1").arg(bar.value()));
        QCOMPARE(bar.Position(), bar.value());
        QVERIFY(bar.Position() > 0);
    }

    void aDragEndsWhenTheBarLosesTheMouse_data() {
        QTest::addColumn<bool>("hide");
        QTest::newRow("disabled") << false;
        QTest::newRow("hidden") << true;
    }
    // The drag is interrupted while the mouse button is still held, either by disabling the bar or
    // by hiding it.
    void aDragEndsWhenTheBarLosesTheMouse() {
        QFETCH(bool, hide);
        QWidget window;
        window.resize(620, 60);
        TMediaPlayTrackBar bar(&window);
        bar.setGeometry(10, 10, 600, 42);
        bar.SetMax(100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Recorder recorder(&bar);
        QPoint at = bar.ThumbRect().center();
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, at);
        at.rx() += 100;
        QTest::mouseMove(&bar, at);
        if (hide) {
            bar.hide();
        } else {
            bar.setEnabled(false);
        }
        QCOMPARE(recorder.log.first(), QStringLiteral("begin"));
        QCOMPARE(recorder.log.last(), QStringLiteral("end"));
        QCOMPARE(recorder.log.count("end"), 1);
        // Losing the mouse must close the drag with exactly one end and leave the slider released.
        QVERIFY(!bar.isSliderDown());

        // Nothing of the lost drag is left behind: the next key step is framed on its own.
        bar.setEnabled(true);
        bar.show();
        recorder.log.clear();
        QTest::keyClick(&bar, Qt::Key_Home);
        // If the lost drag were still open, this key step would lack its own begin or end.
        QCOMPARE(recorder.log, (QStringList{"begin", "change 0", "end"}));
    }

    void theSelectionIsHighlightedOnTheChannel() {
        TMediaPlayTrackBar bar;
        bar.resize(300, 45);
        bar.SetPosition(2);
        // The thumb's centres at positions 2 and 6 give the channel's x for those values. The
        // thumb is then moved to 10 so it covers neither point.
        const int x2 = bar.ThumbRect().center().x();
        bar.SetPosition(6);
        const int x6 = bar.ThumbRect().center().x();
        bar.SetPosition(10);
        // This point is halfway between positions 2 and 6, which is inside the selection.
        const QPoint inside((x2 + x6) / 2, bar.ChannelRect().center().y());
        const QColor highlight = bar.palette().color(QPalette::Active, QPalette::Highlight);

        bar.SetSelection(2, 6);
        QCOMPARE(bar.SelStart(), 2);
        QCOMPARE(bar.SelEnd(), 6);
        QImage shot = bar.grab().toImage();
        shot.save(OutputFolder() + "/controls-trackbar-selection.png");
        // The grab is in device pixels, so the logical point is scaled by the device pixel ratio
        // before reading.
        QCOMPARE(shot.pixelColor(inside * shot.devicePixelRatio()), highlight);
        // Past the end of the selection the channel is not highlighted.
        const QPoint outside((x6 + bar.ThumbRect().left()) / 2, inside.y());
        QVERIFY(shot.pixelColor(outside * shot.devicePixelRatio()) != highlight);

        // When SetShowSelRange is off, the same point is no longer highlighted.
        bar.SetShowSelRange(false);
        shot = bar.grab().toImage();
        QVERIFY(shot.pixelColor(inside * shot.devicePixelRatio()) != highlight);
        bar.SetShowSelRange(true);

        // A selection from 0 to 0 is empty and draws no highlight.
        bar.SetSelection(0, 0);
        QCOMPARE(bar.SelStart(), 0);
        QCOMPARE(bar.SelEnd(), 0);
        shot = bar.grab().toImage();
        QVERIFY(shot.pixelColor(inside * shot.devicePixelRatio()) != highlight);
    }

    void theSameSelectionAgainDoesNothing() {
        TMediaPlayTrackBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        PaintCounter counter;
        bar.installEventFilter(&counter);
        bar.SetSelection(3, 7);
        // QTRY_VERIFY waits for the first change to be painted, and the count is then reset.
        QTRY_VERIFY(counter.paints > 0);
        counter.paints = 0;
        bar.SetSelection(3, 7);
        // Two passes of the event loop give any update a repeated selection might have scheduled a
        // chance to paint.
        QApplication::processEvents();
        QApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(bar.SelStart(), 3);
        QCOMPARE(bar.SelEnd(), 7);
    }

    void pictures() {
        // What the bar looks like, for a person to check: the small one of the preview window and
        // a wide one with a long movie.
        QWidget window;
        window.resize(620, 110);
        TMediaPlayTrackBar small(&window);
        small.move(10, 5);
        small.SetPosition(3);
        small.SetSelection(2, 8);
        TMediaPlayTrackBar wide(&window);
        wide.setGeometry(10, 60, 600, 42);
        // A maximum of 3700 is at least 3600, so by the table above the ticks fall every 600
        // steps.
        wide.SetMax(3700);
        wide.SetPosition(1500);
        wide.SetSelection(600, 2400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.grab().save(OutputFolder() + "/controls-trackbar.png"));
        // The second picture shows the wide bar with ticks off and disabled.
        wide.SetShowTick(false);
        wide.setEnabled(false);
        QVERIFY(window.grab().save(OutputFolder() + "/controls-trackbar-noticks-disabled.png"));
    }
};

QTEST_MAIN(MediaPlayTrackBarTest)
#include "MediaPlayTrackBarTest.moc"
