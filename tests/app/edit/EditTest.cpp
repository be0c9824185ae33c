// The edit panel, the effects dialog, the poster dialog and the file information against the real
// engine: the trim box arithmetic both ways (spin edits to the record and the preview, a drag in
// the preview back to the spin edits), the output size following the trim, every slider's range
// and field, the reset buttons, and the pictures the poster dialog shows, chooses and saves.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <atomic>
#include <cstddef>

#include "app/Application.h"
#include "app/Edit.h"
#include "app/Effect.h"
#include "app/EngineWindows.h"
#include "app/FlashInfo.h"
#include "app/Home.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/Poster.h"
#include "app/PreviewHost.h"
#include "app/controls/GraphicsGPImage.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/app/support/AppTest.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::Find;

namespace {

// Screenshots go to the folder named by REELWRIGHT_TESTS, or to the working directory when it is
// unset.
QString OutputFolder() { return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral(".")); }

// A movie of width x height at `rate` frames per second: a yellow square on blue, a white bar
// and a red bar, so that trimming and adjustments show.
QString WriteMovie(const testing_support::TempDir& dir, const std::string& name, int width,
                   int height, int rate = 25, int frames = 40) {
    using namespace flash::swf;
    // All three movies share one layout. Every coordinate is a multiple of width or height, so the
    // picture scales with the frame size.
    testing_support::MovieBuilder movie(width, height, rate, frames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x204080)});
    ShapeBuilder square;
    // Character 1, the square, is the only shape that moves. Its matrix shifts it 20 units further
    // right on each frame, so successive frames differ.
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0xF0C020))).Rectangle(0, 0, width * 8, height * 8);
    movie.Add(square.Build(1));
    ShapeBuilder bar;
    bar.Fill1(bar.AddSolidFill(Rgba::FromRgb(0xFFFFFF))).Rectangle(0, 0, width * 20, height * 2);
    movie.Add(bar.Build(2));
    ShapeBuilder red;
    red.Fill1(red.AddSolidFill(Rgba::FromRgb(0xE02020))).Rectangle(0, 0, width * 20, height * 2);
    movie.Add(red.Build(3));
    // Frame 0 creates the square at depth 1 and places both bars once. Each later frame only moves
    // depth 1: it passes no character and sets the move flag.
    for (int f = 0; f < frames; ++f) {
        Matrix m;
        m.tx = width * 2 + f * 20;
        m.ty = height * 4;
        // The character id is given only on the first frame. After that `f > 0` turns the
        // placement into a move of the existing depth.
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m);
        if (f == 0) {
            Matrix top;
            top.ty = height * 2;
            // The white bar goes near the top (ty = 2 * height) and the red bar near the bottom
            // (ty = 15 * height). A trim of the top or bottom edge therefore cuts off one of them.
            movie.Place(2, 2, false, top);
            Matrix bottom;
            bottom.ty = height * 15;
            movie.Place(3, 3, false, bottom);
        }
        movie.ShowFrame();
    }
    // The file lives in the test's temporary directory and is returned as a QString path for
    // `LoadFlashFile`.
    const std::string path = dir.File(name);
    testing_support::WriteBytes(path, movie.Write());
    return QString::fromStdString(path);
}

// Spin edit name and the value typed into it, in order.
using Typed = QList<QPair<QString, int>>;

// A trim rectangle in frame pixels. The defaulted equality lets QCOMPARE check the record and the
// spin edits against one expected value.
struct Box {
    int left, top, width, height;
    bool operator==(const Box&) const = default;
};

// Reads the trim as the current task record holds it, which is separate from what the spin edits
// display.
Box TaskBox() {
    const TaskInfo* t = CurrentTask();
    return {t->m_TrimLeft, t->m_TrimTop, t->m_TrimWidth, t->m_TrimHeight};
}

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// instead of throwing.
QByteArray FileStart(const QString& path, int n) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(n);
}

// Reads the whole file, or returns an empty array if it cannot be opened. Two missing files would
// therefore compare equal.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

namespace QTest {
// Lets QCOMPARE print a Box on failure as "(left, top, width x height)". The string is allocated
// with qstrdup because QTest frees it with delete[].
template <>
char* toString(const Box& b) {
    return qstrdup(QStringLiteral("(%1, %2, %3 x %4)")
                       .arg(b.left).arg(b.top).arg(b.width).arg(b.height).toUtf8().constData());
}
}  // namespace QTest

// The private slots run in declaration order against one main window, so they share state.
// `opened_` remembers which movie is loaded, and `EditFresh` puts the trim, resolution and
// adjustments back to neutral. Later tests therefore depend on the earlier ones only through the
// movie that is open.
class EditTest : public QObject {
    Q_OBJECT

private:
    // Owns the generated movies and the pictures saved by the poster tests.
    testing_support::TempDir dir_;
    // Created in initTestCase and deleted in cleanupTestCase. Every test reaches the edit panel
    // and the dialogs through it.
    TfrmMain* main_ = nullptr;
    // Collects the text of each message box shown, so tests can clear it and then count or compare
    // the messages.
    app_test::MessageBoxes boxes_;
    QString vga_, hd_, small_;
    // Empty until the first load. Tests that load a movie directly also set it, so `EditFresh` and
    // the poster tests skip a reload.
    QString opened_;

    TfrmEdit* edit() { return main_->edit(); }
    QSpinBox* spin(const char* name) { return Find<QSpinBox>(edit(), name); }
    // The trim as the four spin edits display it, to compare with `TaskBox`.
    Box SpinBox() {
        return {spin("spTrimLeft")->value(), spin("spTrimTop")->value(),
                spin("spTrimWidth")->value(), spin("spTrimHeight")->value()};
    }

    // Opens the movie (once) and shows the edit panel with the whole frame as trim, the
    // resolution "Original" and every adjustment neutral.
    void EditFresh(const QString& movie) {
        // A movie is loaded from control 0 (home); the edit panel is control 1.
        if (opened_ != movie) {
            main_->SetCurrentControl(0);
            QVERIFY(main_->LoadFlashFile(movie));
            opened_ = movie;
        }
        main_->SetCurrentControl(1);
        // Index 0 is the "Original" resolution, the only choice whose output size follows the
        // trim.
        Find<QComboBox>(main_, "cmbResolution")->setCurrentIndex(0);
        Find<QPushButton>(edit(), "btnTrimReset")->click();
        TfrmEffect effect(edit());
        // Exposure is moved off zero first so that "Reset all" is enabled. Test
        // `effectPagesResetsAndPanel` shows the button is disabled when everything is already
        // neutral. The click then clears every adjustment, whatever state an earlier test left.
        Find<QSlider>(&effect, "tbExposure")->setValue(1);
        Find<QPushButton>(&effect, "btnResetAll")->click();
    }

    void Pause() {
        // Clicks Play only while playing, because the same button would otherwise start playback.
        // The short wait lets the last frame settle before pictures are compared.
        if (main_->playing()) Find<QPushButton>(main_, "btnPlay")->click();
        QTest::qWait(100);
    }

    // Sends a mouse event to the preview host as the window system would.
    void PreviewMouse(QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
        // The event carries both the local point and its global equivalent, as a real mouse event
        // does.
        PreviewHost* host = main_->palRender();
        QMouseEvent event(type, QPointF(at), QPointF(host->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        // sendEvent delivers synchronously. Pumping the queue service and the event loop
        // afterwards lets work queued by the handler finish before the caller reads the task
        // record.
        QApplication::sendEvent(host, &event);
        QueueService::PumpNow();
        QApplication::processEvents();
    }

private slots:
    void initTestCase() {
        // The 320x240 movie at 25 frames per second is the one `flashInfo` later expects to see
        // reported.
        main_ = StartUp();
        QVERIFY(main_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        vga_ = WriteMovie(dir_, "vga.swf", 640, 480);
        hd_ = WriteMovie(dir_, "hd.swf", 1280, 720);
        small_ = WriteMovie(dir_, "small.swf", 320, 240, 25);
    }

    void cleanupTestCase() {
        main_->close();
        delete main_;
    }

    // Must run first. It checks that Edit and Poster are disabled before any movie is loaded, then
    // loads the VGA movie itself and records it in `opened_`.
    void panelReachedFromMenuHomeAndReturn() {
        QAction* miEdit = Find<QAction>(main_, "miEdit");
        QVERIFY(!miEdit->isEnabled());
        QVERIFY(!Find<QPushButton>(main_, "btnEdit")->isEnabled());
        QVERIFY(!Find<QPushButton>(main_, "btnPoster")->isEnabled());
        // Loading a movie enables the menu item and both home buttons.
        QVERIFY(main_->LoadFlashFile(vga_));
        opened_ = vga_;
        QVERIFY(miEdit->isEnabled());
        QVERIFY(Find<QPushButton>(main_, "btnPoster")->isEnabled());
        QVERIFY(Find<QPushButton>(main_, "btnEdit")->isEnabled());
        QVERIFY(main_->grab().save(OutputFolder() + "/edit-home.png"));
        // The menu item is checkable. Showing the panel checks it and unchecks Home, and Return
        // reverses both.
        miEdit->trigger();
        QVERIFY(edit()->isVisible());
        QVERIFY(!main_->home()->isVisible());
        QVERIFY(miEdit->isChecked());
        QVERIFY(!Find<QAction>(main_, "miHome")->isChecked());
        Find<QPushButton>(edit(), "btnReturn")->click();
        QVERIFY(main_->home()->isVisible());
        QVERIFY(!edit()->isVisible());
        QVERIFY(!miEdit->isChecked());
        Find<QPushButton>(main_, "btnEdit")->click();
        QVERIFY(edit()->isVisible());
        // The effects exist wherever the engine reports a system newer than major version 5.
        QCOMPARE(Find<QPushButton>(edit(), "btnEffect")->isVisibleTo(edit()),
                 Low().IsVistaOrLater() != 0);
    }

    void trimSpinEdits_data() {
        QTest::addColumn<Typed>("typed");
        QTest::addColumn<Box>("expected");
        // Sides pushed past the frame shrink the box; they never move it.
        QTest::newRow("left shrinks width") << Typed{{"spTrimLeft", 100}} << Box{100, 0, 540, 480};
        QTest::newRow("top shrinks height") << Typed{{"spTrimTop", 50}} << Box{0, 50, 640, 430};
        // Worked case: width 300, then left 400. Only 640 - 400 = 240 pixels remain, so the width
        // drops to 240.
        QTest::newRow("width then left")
            << Typed{{"spTrimWidth", 300}, {"spTrimLeft", 400}} << Box{400, 0, 240, 480};
        // Left 200 leaves 440 pixels, so a typed width of 600 is cut to 440.
        QTest::newRow("width limited by left")
            << Typed{{"spTrimLeft", 200}, {"spTrimWidth", 600}} << Box{200, 0, 440, 480};
        // Top 100 leaves 380 rows, so a typed height of 479 becomes 380.
        QTest::newRow("height limited by top")
            << Typed{{"spTrimTop", 100}, {"spTrimHeight", 479}} << Box{0, 100, 640, 380};
        // The spin edits clamp before the trim logic sees the values. Left 5000 becomes its
        // maximum of 639, which leaves a width of 1, and height 0 becomes its minimum of 1.
        QTest::newRow("spin limits clamp")
            << Typed{{"spTrimLeft", 5000}, {"spTrimHeight", 0}} << Box{639, 0, 1, 1};
    }

    void trimSpinEdits() {
        QFETCH(Typed, typed);
        QFETCH(Box, expected);
        EditFresh(vga_);
        QCOMPARE(SpinBox(), (Box{0, 0, 640, 480}));
        // For a 640x480 frame, left and top can go up to one less than the frame size, and width
        // and height range from 1 to the full size.
        QCOMPARE(spin("spTrimLeft")->maximum(), 639);
        QCOMPARE(spin("spTrimTop")->maximum(), 479);
        QCOMPARE(spin("spTrimWidth")->minimum(), 1);
        QCOMPARE(spin("spTrimWidth")->maximum(), 640);
        QCOMPARE(spin("spTrimHeight")->maximum(), 480);
        QSignalSpy sent(edit(), &TfrmEdit::TrimSent);
        // Each value goes through setValue, so the panel handles it exactly as if it were typed.
        for (const auto& [name, value] : typed) spin(name.toLatin1().constData())->setValue(value);
        QCOMPARE(TaskBox(), expected);
        QCOMPARE(SpinBox(), expected);
        // Each typed value sends exactly one TrimSent, even when the trim logic changes another
        // field as a result.
        QCOMPARE(sent.count(), typed.size());
        // While any trim is set, the first resolution entry is relabelled "Original(Trimed)". The
        // reset restores the whole frame and the plain label.
        QCOMPARE(Find<QComboBox>(main_, "cmbResolution")->itemText(0), QString("Original(Trimed)"));
        Find<QPushButton>(edit(), "btnTrimReset")->click();
        QCOMPARE(TaskBox(), (Box{0, 0, 640, 480}));
        QCOMPARE(Find<QComboBox>(main_, "cmbResolution")->itemText(0), QString("Original"));
    }

    void outputSizeFollowsTrimOnlyForOriginal() {
        EditFresh(vga_);
        TaskInfo* task = CurrentTask();
        spin("spTrimWidth")->setValue(300);
        spin("spTrimHeight")->setValue(170);
        // Under "Original" the output size is the trim rounded up to a multiple of 16: 300 becomes
        // 304 and 170 becomes 176. 304:176 divided by 16 gives the 19:11 aspect, while the clip
        // itself stays 300:170, or 30:17.
        QCOMPARE(task->m_Width, 304);
        QCOMPARE(task->m_Height, 176);
        QCOMPARE(Find<QSpinBox>(main_, "spWidth")->value(), 304);
        QCOMPARE(Find<QSpinBox>(main_, "spHeight")->value(), 176);
        QCOMPARE(Find<QLabel>(main_, "lblAspect")->text(), QString("19:11"));
        QCOMPARE(Find<QComboBox>(main_, "cmbResolution")->currentIndex(), 0);
        QVERIFY(Find<QLabel>(edit(), "lblClipAspect")->text().contains("30:17"));
        // Any other choice keeps its size.
        Find<QComboBox>(main_, "cmbResolution")->setCurrentIndex(4);
        spin("spTrimWidth")->setValue(200);
        QCOMPARE(task->m_TrimWidth, 200);
        QCOMPARE(task->m_Width, 640);
        QCOMPARE(task->m_Height, 480);
        QCOMPARE(Find<QComboBox>(main_, "cmbResolution")->currentIndex(), 4);
    }

    void clipAspect_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("item");
        QTest::addColumn<Box>("expected");
        // For 640x480, 16:9 keeps the full width and sets the height to 640 * 9 / 16 = 360. For
        // 1280x720, 4:3 keeps the full height and sets the width to 720 * 4 / 3 = 960.
        QTest::newRow("16:9 of 640x480") << vga_ << 0 << "ClipAspect16x9" << Box{0, 0, 640, 360};
        QTest::newRow("4:3 of 1280x720") << hd_ << 0 << "ClipAspect4x3" << Box{0, 0, 960, 720};
        // Left 600 leaves 680: 16:9 rounds it up to 688 x 387, which moves the box left.
        QTest::newRow("16:9 moves left") << hd_ << 600 << "ClipAspect16x9" << Box{592, 0, 688, 387};
        // Left 1001 leaves 279 pixels. 4:3 rounds this up to 280 x 210, and 1001 + 280 would pass
        // 1280, so the box moves to left 1000.
        QTest::newRow("4:3 moves left") << hd_ << 1001 << "ClipAspect4x3" << Box{1000, 0, 280, 210};
    }

    void clipAspect() {
        QFETCH(QString, movie);
        QFETCH(int, left);
        QFETCH(QString, item);
        QFETCH(Box, expected);
        EditFresh(movie);
        spin("spTrimLeft")->setValue(left);
        // The spy starts after the left edit, so it counts only the TrimSent caused by the menu
        // choice.
        QSignalSpy sent(edit(), &TfrmEdit::TrimSent);
        auto* link = Find<QLabel>(edit(), "lblClipAspect");
        // Activating the aspect link builds and opens the aspect menu. Its actions are checked
        // while the menu is open, and the menu is closed before an action is triggered.
        emit link->linkActivated(QStringLiteral("aspect"));
        auto* menu = Find<QMenu>(edit(), "PopupMenu3");
        QAction* action = Find<QAction>(edit(), item.toLatin1().constData());
        QVERIFY(action->isEnabled());
        QVERIFY(!action->isChecked());
        menu->close();
        action->trigger();
        QCOMPARE(TaskBox(), expected);
        QCOMPARE(SpinBox(), expected);
        QCOMPARE(sent.count(), 1);
        // The ratio it now has is offered no more.
        emit link->linkActivated(QStringLiteral("aspect"));
        // After the choice, the matching ratio is checked and disabled.
        QVERIFY(!action->isEnabled());
        QVERIFY(action->isChecked());
        menu->close();
    }

    void spinEditsRedrawPreview() {
        EditFresh(vga_);
        Pause();
        PreviewHost* host = main_->palRender();
        // Waits for the first rendered picture and then a little longer, so `before` is a settled
        // frame and not one still arriving.
        QTRY_VERIFY_WITH_TIMEOUT(!host->picture().isNull(), 5000);
        QTest::qWait(200);
        const QImage before = host->picture();
        spin("spTrimLeft")->setValue(200);
        spin("spTrimHeight")->setValue(240);
        // The trim change alone must produce a different picture. Playback is paused, so the
        // movie's own motion cannot cause the difference.
        QTRY_VERIFY_WITH_TIMEOUT(host->picture() != before, 5000);
        QTest::qWait(200);
        QVERIFY(main_->grab().save(OutputFolder() + "/edit-trim-from-spins.png"));
    }

    void previewDragUpdatesSpinsWithoutEcho() {
        EditFresh(vga_);
        Pause();
        PreviewHost* host = main_->palRender();
        QTRY_VERIFY_WITH_TIMEOUT(!host->picture().isNull(), 5000);
        QSignalSpy sent(edit(), &TfrmEdit::TrimSent);
        // Over the whole-frame box a press starts a new selection (rubber band).
        const QPoint from = host->rect().center() - QPoint(80, 60);
        const QPoint to = host->rect().center() + QPoint(60, 40);
        // A hover move comes before the press, as a real pointer would send, so the preview knows
        // the position when the press arrives.
        PreviewMouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        PreviewMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            // Four equal steps from `from` to `to`, each one a quarter of the distance further,
            // with the left button held.
            PreviewMouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton,
                         Qt::LeftButton);
        }
        // The record already shrinks while the button is still down. The screenshot shows the
        // selection in progress.
        QTRY_VERIFY_WITH_TIMEOUT(TaskBox().width < 640, 5000);
        QTest::qWait(100);
        QVERIFY(main_->grab().save(OutputFolder() + "/edit-trim-dragging.png"));
        PreviewMouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        const Box box = TaskBox();
        QVERIFY(box.width > 10 && box.height > 10 && box.width < 640 && box.height < 480);
        QCOMPARE(SpinBox(), box);
        // A trim that comes from the preview updates the spin edits without sending TrimSent back,
        // so the change does not echo.
        QCOMPARE(sent.count(), 0);
        // The output size followed ("Original").
        QCOMPARE(CurrentTask()->m_Width, (box.width + 15) / 16 * 16);
        QVERIFY(Find<QLabel>(edit(), "lblClipAspect")->text().contains(":"));
        // And back: the spin edits move the box in the engine the preview edits.
        spin("spTrimLeft")->setValue(0);
        QCOMPARE(TaskBox().left, 0);
    }

    void panelSlidersAndResets() {
        EditFresh(vga_);
        TaskInfo* task = CurrentTask();
        auto* brightness = Find<QSlider>(edit(), "tbBrightness");
        auto* contrast = Find<QSlider>(edit(), "tbContrast");
        auto* resetB = Find<QPushButton>(edit(), "btnResetBrightness");
        auto* resetC = Find<QPushButton>(edit(), "btnResetContrast");
        // A reset button is enabled only while its value differs from zero.
        QVERIFY(!resetB->isEnabled());
        QVERIFY(!resetC->isEnabled());
        // The panel sliders clamp at their ranges: 250 becomes brightness 100, -80 becomes
        // contrast -50, and -300 becomes -100.
        brightness->setValue(250);
        contrast->setValue(-80);
        QCOMPARE(task->m_Brightness, 100);
        QCOMPARE(task->m_Contrast, -50);
        QVERIFY(resetB->isEnabled());
        QVERIFY(resetC->isEnabled());
        brightness->setValue(-300);
        QCOMPARE(task->m_Brightness, -100);
        // Resetting brightness sets the record and the slider to zero and disables only its own
        // button. Contrast keeps -50 until its own reset.
        resetB->click();
        QCOMPARE(task->m_Brightness, 0);
        QCOMPARE(brightness->value(), 0);
        QVERIFY(!resetB->isEnabled());
        QCOMPARE(task->m_Contrast, -50);
        resetC->click();
        QCOMPARE(task->m_Contrast, 0);
        QVERIFY(!resetC->isEnabled());
        brightness->setValue(40);
        contrast->setValue(20);
        Pause();
        QTest::qWait(300);
        QVERIFY(main_->grab().save(OutputFolder() + "/edit-panel.png"));
        // Puts both adjustments back to neutral after the screenshot.
        brightness->setValue(0);
        contrast->setValue(0);
    }

    void effectSliders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("pageStep");
        QTest::addColumn<int>("tick");
        QTest::addColumn<int>("page");
        // Column `page` is the zero-based tab index. Each page's reset button is numbered from
        // one, as btnReset<page + 1>.
        QTest::addColumn<int>("offset");  // of the field in the task record
        struct Row {
            const char* name;
            int minimum, maximum, pageStep, tick, page;
            int offset;
        };
        // The sign of `offset` marks the field type. A positive offset is an int32 field, and a
        // negated offset is a float field (blur radius, sharpen radius and sharpen amount).
        const Row rows[] = {
            {"tbBrightness", -100, 100, 9, 10, 0, offsetof(TaskInfo, m_Brightness)},
            {"tbContrast", -50, 50, 5, 5, 0, offsetof(TaskInfo, m_Contrast)},
            {"tbHue", -90, 90, 9, 9, 1, offsetof(TaskInfo, m_Hue)},
            {"tbSaturation", -50, 50, 5, 5, 1, offsetof(TaskInfo, m_Saturation)},
            {"tbLightness", -50, 50, 5, 5, 1, offsetof(TaskInfo, m_Lightness)},
            {"tbRadius", 0, 100, 5, 10, 2, -int(offsetof(TaskInfo, m_BlurRadius))},
            {"tbRadius1", 0, 100, 5, 10, 3, -int(offsetof(TaskInfo, m_SharpenRadius))},
            {"tbAmount", 0, 50, 5, 5, 3, -int(offsetof(TaskInfo, m_SharpenAmount))},
            {"tbHue1", -90, 90, 9, 9, 4, offsetof(TaskInfo, m_TintHue)},
            {"tbAmount1", -50, 50, 5, 5, 4, offsetof(TaskInfo, m_TintAmount)},
            {"tbCyanRed", -50, 50, 5, 5, 5, offsetof(TaskInfo, m_CyanRed)},
            {"tbMagentaGreen", -50, 50, 5, 5, 5, offsetof(TaskInfo, m_MagentaGreen)},
            {"tbYellowBlue", -50, 50, 5, 5, 5, offsetof(TaskInfo, m_YellowBlue)},
            {"tbHighlight", 0, 50, 5, 5, 6, offsetof(TaskInfo, m_Highlight)},
            {"tbMidtone", 0, 50, 5, 5, 6, offsetof(TaskInfo, m_Midtone)},
            {"tbShadow", 0, 50, 5, 5, 6, offsetof(TaskInfo, m_Shadow)},
            {"tbExposure", -100, 100, 10, 10, 7, offsetof(TaskInfo, m_Exposure)},
            {"tbDensity", -100, 100, 10, 10, 8, offsetof(TaskInfo, m_Density)},
            {"tbWhite", 0, 100, 10, 10, 9, offsetof(TaskInfo, m_WhiteSaturation)},
            {"tbBlack", 0, 100, 10, 10, 10, offsetof(TaskInfo, m_BlackSaturation)},
        };
        for (const Row& r : rows) {
            QTest::newRow(r.name) << r.name << r.minimum << r.maximum << r.pageStep << r.tick
                                  << r.page << r.offset;
        }
    }

    // Range, steps and page of every slider, and the task field it writes, clamped to its range
    // (a negative offset names a float field).
    void effectSliders() {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, pageStep);
        QFETCH(int, tick);
        QFETCH(int, page);
        QFETCH(int, offset);
        EditFresh(vga_);
        TaskInfo* task = CurrentTask();
        // Reads the field straight from the record at the fetched offset, as float or int32
        // depending on the sign, and widens it to double for comparison.
        auto field = [&]() -> double {
            auto* base = reinterpret_cast<const char*>(task);
            if (offset < 0) return *reinterpret_cast<const float*>(base - offset);
            return *reinterpret_cast<const int32_t*>(base + offset);
        };
        TfrmEffect effect(edit());
        auto* slider = Find<QSlider>(&effect, name.toLatin1().constData());
        auto* pages = Find<QTabWidget>(&effect, "PageControl1");
        // The slider's parent widget is its tab page, so its index in the tab widget must match
        // the expected page.
        QCOMPARE(pages->indexOf(slider->parentWidget()), page);
        QCOMPARE(slider->pageStep(), pageStep);
        QCOMPARE(slider->tickInterval(), tick);
        // Values 1000 beyond either end are clamped by the slider, and the record must hold
        // exactly that end.
        slider->setValue(maximum + 1000);
        QCOMPARE(field(), double(maximum));
        slider->setValue(minimum - 1000);
        QCOMPARE(field(), double(minimum));
        auto* reset = Find<QPushButton>(&effect, QStringLiteral("btnReset%1").arg(page + 1)
                                                     .toLatin1().constData());
        // After the minimum is set, the field equals the minimum. That value is neutral only when
        // the minimum is 0, so only then is the reset disabled.
        QCOMPARE(reset->isEnabled(), minimum != 0);
        // Picks a value that is never zero. For example, -100..100 gives 7 and 0..50 gives 32, so
        // the reset is always enabled before it is clicked.
        slider->setValue(minimum / 2 + maximum / 2 + 7);
        QVERIFY(reset->isEnabled());
        reset->click();
        QCOMPARE(field(), 0.0);
        QVERIFY(!reset->isEnabled());
    }

    void effectPagesResetsAndPanel() {
        EditFresh(vga_);
        TaskInfo* task = CurrentTask();
        // The blur radius is stored as a float. The atomic store writes 12.6 through an atomic_ref
        // to the float field, and the dialog must show it rounded to 13.
        std::atomic_ref<float>(task->m_BlurRadius).store(12.6f);
        task->m_Hue = 30;
        TfrmEffect effect(edit());
        auto* pages = Find<QTabWidget>(&effect, "PageControl1");
        QStringList captions;
        for (int i = 0; i < pages->count(); ++i) captions << pages->tabText(i);
        QCOMPARE(captions, (QStringList{"Brightness Contrast", "Hue Saturation Lightness", "Blur",
                                        "Sharpen", "Tint", "ColorBalance", "Levels", "Exposure",
                                        "Density", "White Saturation", "Black Saturation"}));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(effect.windowTitle(), QString("Effect"));
        // From the record, floats rounded.
        QCOMPARE(Find<QSlider>(&effect, "tbRadius")->value(), 13);
        QCOMPARE(Find<QSlider>(&effect, "tbHue")->value(), 30);
        // Page reset buttons are numbered 1 to 11, one for each tab in the caption list.
        auto reset = [&](int page) {
            return Find<QPushButton>(&effect, QStringLiteral("btnReset%1").arg(page).toLatin1().constData());
        };
        auto* resetAll = Find<QPushButton>(&effect, "btnResetAll");
        // Hue is set, so page 2 is enabled. Blur radius is set, so page 3 is enabled. Brightness
        // is zero, so page 1 stays disabled.
        QVERIFY(reset(2)->isEnabled());
        QVERIFY(reset(3)->isEnabled());
        QVERIFY(!reset(1)->isEnabled());
        QVERIFY(resetAll->isEnabled());
        // The panel's sliders follow the dialog.
        Find<QSlider>(&effect, "tbBrightness")->setValue(30);
        QCOMPARE(Find<QSlider>(edit(), "tbBrightness")->value(), 30);
        QVERIFY(Find<QPushButton>(edit(), "btnResetBrightness")->isEnabled());
        // Expand edge alone enables the Blur page's reset.
        reset(3)->click();
        QCOMPARE(task->m_BlurRadius, 0.0f);
        auto* expand = Find<QCheckBox>(&effect, "cbxExpandEdge");
        expand->setChecked(true);
        // The checked box is stored as -1, not 1. Because it differs from zero, it alone keeps the
        // Blur reset enabled after the radius is cleared.
        QCOMPARE(task->m_bBlurExpandEdge, -1);
        QVERIFY(reset(3)->isEnabled());
        // Resetting a page leaves the others alone.
        reset(3)->click();
        QCOMPARE(task->m_bBlurExpandEdge, 0);
        QCOMPARE(task->m_Hue, 30);
        QCOMPARE(task->m_Brightness, 30);
        QVERIFY(resetAll->isEnabled());
        // "Reset all" clears every page, disables every reset including its own, and brings the
        // panel's brightness back to zero.
        resetAll->click();
        QCOMPARE(task->m_Hue, 0);
        QCOMPARE(task->m_Brightness, 0);
        QVERIFY(!resetAll->isEnabled());
        for (int page = 1; page <= 11; ++page) QVERIFY(!reset(page)->isEnabled());
        QCOMPARE(Find<QSlider>(edit(), "tbBrightness")->value(), 0);
        QVERIFY(!Find<QPushButton>(edit(), "btnResetBrightness")->isEnabled());
    }

    void effectScreenshots() {
        EditFresh(vga_);
        Pause();
        TfrmEffect effect(edit());
        effect.show();
        QVERIFY(QTest::qWaitForWindowExposed(&effect));
        auto* pages = Find<QTabWidget>(&effect, "PageControl1");
        Find<QSlider>(&effect, "tbBrightness")->setValue(35);
        Find<QSlider>(&effect, "tbContrast")->setValue(20);
        Find<QCheckBox>(&effect, "cbxExpandEdge")->setChecked(true);
        // One screenshot per tab, numbered from 1, after the event loop has redrawn the newly
        // selected page.
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QApplication::processEvents();
            QVERIFY(effect.grab().save(OutputFolder() + QStringLiteral("/edit-effect-%1.png").arg(i + 1)));
        }
        QTest::qWait(300);
        QVERIFY(main_->grab().save(OutputFolder() + "/edit-effect-preview.png"));
        // Leaves every adjustment neutral for the tests that follow.
        Find<QPushButton>(&effect, "btnResetAll")->click();
    }

    void posterAsPosterOnceAndSave() {
        main_->SetCurrentControl(0);
        QVERIFY(main_->LoadFlashFile(small_));
        opened_ = small_;
        Pause();
        // Seeks to frame 30 before grabbing. The check below requires the grabbed picture to
        // differ from the current poster file, so the copy made by "As Poster" can be seen.
        Low().Seek(30);
        QTest::qWait(300);
        Low().GrabFrame();
        const QString grab = QString::fromStdU16String(Low().GetGrabImagePath());
        const QString poster = QString::fromStdU16String(Low().GetPosterImagePath());
        QVERIFY(FileBytes(grab) != FileBytes(poster));
        TfrmPoster dialog(main_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("Capture Image & Poster"));
        auto* pages = Find<QTabWidget>(&dialog, "PageControl1");
        QCOMPARE(pages->tabText(0), QString("Captured"));
        QCOMPARE(pages->tabText(1), QString("Poster"));
        // The captured picture has the movie's own size, 320x240.
        QCOMPARE(Find<TGraphicsGPImage>(&dialog, "Image1")->Image()->size(), QSize(320, 240));
        QVERIFY(dialog.grab().save(OutputFolder() + "/poster-captured.png"));
        auto* asPoster = Find<QPushButton>(&dialog, "btnPoster");
        // "As Poster" copies the grab file's bytes into the poster file and then disables itself,
        // so it works once per dialog.
        asPoster->click();
        QVERIFY(!asPoster->isEnabled());
        QCOMPARE(FileBytes(poster), FileBytes(grab));
        QCOMPARE(*Find<TGraphicsGPImage>(&dialog, "Image2")->Image(),
                 *Find<TGraphicsGPImage>(&dialog, "Image1")->Image());
        // Saved in the format of the extension.
        const QString png = QString::fromStdString(dir_.File("shot.png"));
        const QString jpg = QString::fromStdString(dir_.File("shot.jpg"));
        QVERIFY(dialog.SavePicture(0, png));
        QVERIFY(dialog.SavePicture(1, jpg));
        // The format follows the extension: the PNG file starts with the PNG signature and the
        // JPEG file with the JPEG start-of-image marker.
        QCOMPARE(FileStart(png, 4), QByteArray("\x89PNG", 4));
        QCOMPARE(FileStart(jpg, 3), QByteArray("\xFF\xD8\xFF", 3));
        QCOMPARE(QImage(png).size(), QSize(320, 240));
        // An unknown extension shows one message, writes no file and returns false.
        boxes_.texts.clear();
        const QString other = QString::fromStdString(dir_.File("shot.xyz"));
        QVERIFY(!dialog.SavePicture(0, other));
        QCOMPARE(boxes_.texts.size(), 1);
        QVERIFY(!QFile::exists(other));
        // The save dialog filter offers five entries separated by ";;".
        QCOMPARE(TfrmPoster::SaveFilter().split(";;").size(), 5);
    }

    void posterChangeAndInvalid() {
        // Depends on an earlier test only for the open movie, and loads the small movie itself if
        // another one is open.
        if (opened_ != small_) {
            QVERIFY(main_->LoadFlashFile(small_));
            opened_ = small_;
        }
        const QString own = QString::fromStdU16String(Low().GetPosterImagePath());
        TfrmPoster dialog(main_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* image2 = Find<TGraphicsGPImage>(&dialog, "Image2");
        const QImage before = *image2->Image();
        // Not a picture: a message, nothing changes.
        const QString bad = QString::fromStdString(dir_.File("bad.png"));
        // Four ASCII bytes under a .png name: the extension fits, but the content is not a
        // picture.
        testing_support::WriteBytes(bad.toStdString(), {'n', 'o', 'p', 'e'});
        boxes_.texts.clear();
        dialog.ChangePoster(bad);
        QCOMPARE(boxes_.texts,
                 QStringList{"Does not support the file or the file is not a valid image file."});
        // After the failure, the engine's poster path and the shown picture are both unchanged.
        QCOMPARE(QString::fromStdU16String(Low().GetPosterImagePath()), own);
        QCOMPARE(*image2->Image(), before);
        // A picture: shown, and the poster path of the published page.
        QImage picture(50, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString chosen = QString::fromStdString(dir_.File("chosen.png"));
        QVERIFY(picture.save(chosen));
        const QByteArray chosenBytes = FileBytes(chosen);
        // A valid picture becomes the poster path as it is and is shown at its own size, 50x40.
        dialog.ChangePoster(chosen);
        QCOMPARE(QString::fromStdU16String(Low().GetPosterImagePath()), chosen);
        QCOMPARE(image2->Image()->size(), QSize(50, 40));
        Find<QTabWidget>(&dialog, "PageControl1")->setCurrentIndex(1);
        QApplication::processEvents();
        QVERIFY(dialog.grab().save(OutputFolder() + "/poster-poster.png"));
        // "As Poster" afterwards writes the engine's own file, never the chosen picture.
        Find<QPushButton>(&dialog, "btnPoster")->click();
        // Clicking "As Poster" afterwards switches the path back to the engine's own file and
        // leaves the chosen file's bytes untouched.
        QCOMPARE(QString::fromStdU16String(Low().GetPosterImagePath()), own);
        QCOMPARE(FileBytes(chosen), chosenBytes);
    }

    void flashInfo() {
        if (opened_ != small_) {
            QVERIFY(main_->LoadFlashFile(small_));
            opened_ = small_;
        }
        // The dialog gets the current task record and shows its path, frame size and frame rate in
        // read-only fields.
        TfrmFlashInfo info(main_, *CurrentTask());
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        QCOMPARE(info.windowTitle(), QString("Shockwave Flash Object Information"));
        QCOMPARE(Find<QLineEdit>(&info, "Edit1")->text(), small_);
        QCOMPARE(Find<QLineEdit>(&info, "Edit2")->text(), QString("320 * 240"));
        QCOMPARE(Find<QLineEdit>(&info, "Edit3")->text(), QString("25 Frames per second"));
        QVERIFY(Find<QLineEdit>(&info, "Edit1")->isReadOnly());
        QVERIFY(info.grab().save(OutputFolder() + "/flash-info.png"));
    }
};

APP_TEST_MAIN(EditTest)
#include "EditTest.moc"
