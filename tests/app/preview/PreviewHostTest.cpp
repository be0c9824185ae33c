// The preview host's input forwarding: mouse and keys over the engine's child arrive at the
// child as Win32-numbered messages with child coordinates, only over the child unless it holds
// the capture, and a lost focus during a capture tells the child.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "app/Application.h"
#include "app/EngineWindows.h"
#include "app/PreviewHost.h"

using namespace app;

namespace {

// One message exactly as the child's handler received it.
struct Received {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// Reads the low and high 16-bit words as signed values, so coordinates left of or above the child
// come out negative: -5 is stored as 0xFFFB and read back as -5.
int X(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
int Y(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

}  // namespace

class PreviewHostTest : public QObject {
    Q_OBJECT

private:
    // Filled by the child's handler; Take() empties it.
    std::vector<Received> received_;
    std::unique_ptr<MessageTarget> child_;
    std::unique_ptr<PreviewHost> host_;

    // Pumps the engine queue, handles Qt events, then pumps again, so messages queued while Qt
    // events were handled are also delivered. It then hands back all received messages and leaves
    // the list empty.
    std::vector<Received> Take() {
        QueueService::PumpNow();
        QApplication::processEvents();
        QueueService::PumpNow();
        auto taken = std::move(received_);
        received_.clear();
        return taken;
    }

private slots:
    // Connects the engine once for all test functions.
    void initTestCase() { ConnectEngine(); }

    void init() {
        // The child records every message it gets and answers each with 0.
        child_ = std::make_unique<MessageTarget>([this](uint32_t m, uintptr_t w, intptr_t l) {
            received_.push_back({m, w, l});
            return intptr_t{0};
        });
        host_ = std::make_unique<PreviewHost>();
        host_->resize(320, 240);
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
        // The renderer put its picture at (10, 20), 200 x 150.
        host_->PlaceChildAt(child_->handle(), QRect(10, 20, 200, 150));
        // Discards whatever placing the child produced, so each test sees only its own messages.
        Take();
    }

    void cleanup() {
        // The host is released before the child whose handle it was given.
        host_.reset();
        child_.reset();
    }

    // The child starts at (10, 20), so a press at (50, 40) arrives as (40, 20) and a release at
    // (52, 41) as (42, 21). The Shift modifier adds MK_SHIFT to the button flag in wParam.
    void mouseOverTheChild() {
        QTest::mousePress(host_.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 40));
        QTest::mouseRelease(host_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(52, 41));
        const auto got = Take();
        QCOMPARE(got.size(), size_t(2));
        QCOMPARE(got[0].message, 0x0201u);  // WM_LBUTTONDOWN
        QCOMPARE(got[0].wParam, uintptr_t{0x01 | 0x04});  // MK_LBUTTON | MK_SHIFT
        QCOMPARE(X(got[0].lParam), 40);
        QCOMPARE(Y(got[0].lParam), 20);
        QCOMPARE(got[1].message, 0x0202u);  // WM_LBUTTONUP
        QCOMPARE(X(got[1].lParam), 42);
        QCOMPARE(Y(got[1].lParam), 21);
    }

    void rightButtonAndWheel() {
        // With Control held, the right press carries MK_RBUTTON | MK_CONTROL.
        QTest::mousePress(host_.get(), Qt::RightButton, Qt::ControlModifier, QPoint(100, 100));
        QWheelEvent wheel(QPointF(60, 60), host_->mapToGlobal(QPointF(60, 60)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(host_.get(), &wheel);
        const auto got = Take();
        QCOMPARE(got.size(), size_t(2));
        QCOMPARE(got[0].message, 0x0204u);  // WM_RBUTTONDOWN
        QCOMPARE(got[0].wParam, uintptr_t{0x02 | 0x08});
        QCOMPARE(got[1].message, 0x020Au);  // WM_MOUSEWHEEL, delta in the high word
        QCOMPARE(static_cast<int16_t>(got[1].wParam >> 16), int16_t(-120));
        // The wheel at host point (60, 60) arrives in child coordinates as (50, 40), and one notch
        // down puts -120 in the high word of wParam.
        QCOMPARE(X(got[1].lParam), 50);
        QCOMPARE(Y(got[1].lParam), 40);
    }

    void outsideTheChildOnlyWithCapture() {
        // (300, 200) lies outside the child, which spans x 10 to 209 and y 20 to 169, so without a
        // capture nothing is sent.
        QTest::mousePress(host_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QVERIFY(Take().empty());
        host_->SetCaptureChild(child_->handle());
        QTest::mouseMove(host_.get(), QPoint(5, 230));
        auto got = Take();
        QVERIFY(!got.empty());
        QCOMPARE(got.back().message, 0x0200u);  // WM_MOUSEMOVE, outside: negative x
        // With the capture held, a move to (5, 230) is still sent, as (-5, 210).
        QCOMPARE(X(got.back().lParam), -5);
        QCOMPARE(Y(got.back().lParam), 210);
        // Losing the focus while the capture is held tells the child.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        host_->setFocus();
        QApplication::processEvents();
        other.activateWindow();
        other.setFocus();
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(host_.get(), &out);
        got = Take();
        QVERIFY(!got.empty());
        QCOMPARE(got.back().message, 0x0215u);  // WM_CAPTURECHANGED
    }

    // Qt key clicks become WM_KEYDOWN with the virtual key, WM_CHAR for keys that type text
    // (lower-case 'a' without Shift), then WM_KEYUP.
    void keys() {
        host_->setFocus();
        QTest::keyClick(host_.get(), Qt::Key_A);
        QTest::keyClick(host_.get(), Qt::Key_Left);
        const auto got = Take();
        // 'A': down, the character, up; Left: down, up (no character).
        QCOMPARE(got.size(), size_t(5));
        QCOMPARE(got[0].message, 0x0100u);
        QCOMPARE(got[0].wParam, uintptr_t{0x41});
        QCOMPARE(got[1].message, 0x0102u);
        QCOMPARE(got[1].wParam, uintptr_t{'a'});
        QCOMPARE(got[2].message, 0x0101u);
        QCOMPARE(got[3].wParam, uintptr_t{0x25});  // VK_LEFT
        QCOMPARE(got[4].message, 0x0101u);
    }

    // Letters and digits map to their upper-case ASCII codes, other keys to their Win32
    // virtual-key codes, and keys with no mapping give 0.
    void virtualKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<uint>("code");
        QTest::newRow("Z") << int(Qt::Key_Z) << 0x5Au;
        QTest::newRow("7") << int(Qt::Key_7) << 0x37u;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0x70u;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0x0Du;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0x20u;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0x1Bu;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0x28u;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0x2Eu;
        QTest::newRow("Shift") << int(Qt::Key_Shift) << 0x10u;
        QTest::newRow("unknown") << int(Qt::Key_MediaPlay) << 0u;
    }

    void virtualKeys() {
        QFETCH(int, key);
        QFETCH(uint, code);
        QCOMPARE(PreviewHost::VirtualKey(key), code);
    }
};

QTEST_MAIN(PreviewHostTest)
#include "PreviewHostTest.moc"
