/*
 * Horizontal slider used as a playback position bar. position_ holds the last value reported
 * through OnChange. programmatic_ marks changes made by setters (see Silently) so they are not
 * reported; only user changes emit OnChange. A left press starts a drag bracketed by
 * OnMouseDragBegin and OnMouseDragEnd. The drag ends on release or when the mouse is lost through
 * focus loss, hiding, disabling or an ungrab. Other user changes get a begin, change, end triple
 * each. Painting draws an unfilled channel, an optional selection band and then the thumb, with a
 * proxy style supplying the thumb length.
 */
#include "app/controls/MediaPlayTrackBar.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <utility>

namespace app {

namespace {

// The platform style with the thumb length of one bar (set on that bar only: the style does
// not always say which widget a metric is for).
class ThumbLengthStyle : public QProxyStyle {
public:
    explicit ThumbLengthStyle(const TMediaPlayTrackBar* bar) : bar_(bar) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Any slider-length query through this style returns the bar's ThumbLength, whatever
        // widget it names.
        if (metric == PM_SliderLength) return bar_->ThumbLength();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    const TMediaPlayTrackBar* bar_;
};

}  // namespace

TMediaPlayTrackBar::TMediaPlayTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    auto* style = new ThumbLengthStyle(this);
    // setStyle does not take ownership, so the bar is made the style's parent and deletes it.
    style->setParent(this);
    setStyle(style);
    setFocusPolicy(Qt::StrongFocus);
    Silently([this] {
        setRange(0, 10);
        setValue(0);
    });
    setTickInterval(1);
    setTickPosition(QSlider::TicksBothSides);
    setSingleStep(1);
    setPageStep(5);
    resize(150, 45);
    // Connected last, so the setup above never reaches ValueChanged.
    connect(this, &QAbstractSlider::valueChanged, this, &TMediaPlayTrackBar::ValueChanged);
}

template <typename F>
void TMediaPlayTrackBar::Silently(F&& change) {
    // The previous flag is restored afterwards, so Silently calls can nest.
    const bool was = programmatic_;
    programmatic_ = true;
    change();
    programmatic_ = was;
}

void TMediaPlayTrackBar::SetPosition(int position) {
    position_ = position;
    // position_ keeps the requested value even when setValue clamps it. Example: in range 0..10,
    // SetPosition(25) shows 10, and a later SetMax(30) moves the thumb to 25.
    Silently([&] { setValue(position); });
}

void TMediaPlayTrackBar::SetMin(int min) {
    Silently([&] {
        setMinimum(min);
        setValue(position_);
    });
}

void TMediaPlayTrackBar::SetMax(int max) {
    Silently([&] {
        setMaximum(max);
        setValue(position_);
    });
    // The tick interval follows the new maximum.
    setTickInterval(FrequencyForMax(max));
}

int TMediaPlayTrackBar::FrequencyForMax(int max) {
    // Example: a maximum of 90 gives 5, and 3000 gives 300.
    if (max < 10) return 1;
    if (max < 100) return 5;
    if (max < 200) return 10;
    if (max < 1200) return 60;
    if (max < 3600) return 300;
    return 600;
}

void TMediaPlayTrackBar::SetShowSelRange(bool show) {
    if (show == showSelRange_) return;
    showSelRange_ = show;
    update();
}

void TMediaPlayTrackBar::SetShowTick(bool show) {
    if (show == showTick_) return;
    showTick_ = show;
    // The thumb keeps its shape; only the marks come and go.
    update();
}

void TMediaPlayTrackBar::SetSelection(int selStart, int selEnd) {
    if (selStart == selStart_ && selEnd == selEnd_) return;
    selStart_ = selStart;
    selEnd_ = selEnd;
    update();
}

QSize TMediaPlayTrackBar::sizeHint() const {
    // Fixed hint, matching the constructor's resize.
    return QSize(150, 45);
}

QRect TMediaPlayTrackBar::ThumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

QRect TMediaPlayTrackBar::ChannelRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

int TMediaPlayTrackBar::PixelForValue(const QStyleOptionSlider& option, int value) const {
    // Works on a copy so the caller's option stays as it was; the value is clamped into the range
    // the style expects.
    QStyleOptionSlider at = option;
    at.sliderPosition = qBound(option.minimum, value, option.maximum);
    return style()
        ->subControlRect(QStyle::CC_Slider, &at, QStyle::SC_SliderHandle, this)
        .center()
        .x();
}

void TMediaPlayTrackBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The tick marks always leave room on both sides, so the channel and the thumb stay where
    // they are when ShowTick changes.
    option.tickPosition = QSlider::TicksBothSides;

    // The channel is drawn empty (some styles fill it up to the thumb): the only highlight on it
    // is the selection.
    QStyleOptionSlider channel = option;
    channel.subControls = QStyle::SC_SliderGroove;
    if (showTick_) channel.subControls |= QStyle::SC_SliderTickmarks;
    channel.activeSubControls = QStyle::SC_None;
    // The channel pass puts the thumb at the start of the range (the maximum when upside down), so
    // styles that fill up to the thumb fill nothing.
    channel.sliderPosition = option.upsideDown ? option.maximum : option.minimum;
    channel.sliderValue = channel.sliderPosition;
    // Focus is left to the thumb pass, so the channel draws no focus frame.
    channel.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_Slider, channel);

    // A selection of 0 to 0 means none.
    if (showSelRange_ && !(selStart_ == 0 && selEnd_ == 0)) {
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        int from = PixelForValue(option, qMin(selStart_, selEnd_));
        int to = PixelForValue(option, qMax(selStart_, selEnd_));
        // Upside-down bars can map the larger value to the smaller x.
        if (from > to) std::swap(from, to);
        // The band sits 1 px inside the groove and is at least 2 px wide and tall, so a
        // single-value selection still shows.
        const QRect band(from, groove.top() + 1, qMax(to - from, 2), qMax(groove.height() - 2, 2));
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(band, palette().color(group, QPalette::Highlight));
        // Small marks at both ends of the range, outside the channel.
        painter.setPen(palette().color(group, QPalette::WindowText));
        for (int x : {from, to}) {
            painter.drawLine(x, groove.top() - 3, x, groove.top() - 1);
            painter.drawLine(x, groove.bottom() + 1, x, groove.bottom() + 3);
        }
    }

    QStyleOptionSlider thumb = option;
    thumb.subControls = QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, thumb);
}

void TMediaPlayTrackBar::ValueChanged() {
    // Changes made during the base press are reported afterwards by mousePressEvent, not here.
    if (programmatic_ || inPress_) return;
    // During a drag each change is a single OnChange inside the open drag.
    if (mouseDrag_) {
        ReadPosition();
        return;
    }
    // Outside a drag (keys, wheel) each real change is wrapped in its own begin and end.
    if (value() == position_) return;
    emit OnMouseDragBegin();
    ReadPosition();
    emit OnMouseDragEnd();
}

bool TMediaPlayTrackBar::ReadPosition() {
    const int now = value();
    // Returns false without emitting when the value equals the last reported position.
    if (now == position_) return false;
    position_ = now;
    emit OnChange();
    return true;
}

void TMediaPlayTrackBar::mousePressEvent(QMouseEvent* event) {
    // Whatever the press does to the value (a jump or a page step) is reported after the drag
    // has begun.
    const bool was = inPress_;
    inPress_ = true;
    QSlider::mousePressEvent(event);
    inPress_ = was;
    // A receiver of these signals may delete the bar; the QPointer check stops any further access
    // after each emit.
    QPointer<TMediaPlayTrackBar> alive(this);
    // Only the left button starts a drag; changes from other buttons are reported as a single
    // triple below.
    if (event->button() == Qt::LeftButton && !mouseDrag_) {
        mouseDrag_ = true;
        emit OnMouseDragBegin();
        if (!alive) return;
    }
    if (mouseDrag_) {
        ReadPosition();
    } else if (value() != position_) {
        emit OnMouseDragBegin();
        if (!alive) return;
        ReadPosition();
        if (!alive) return;
        emit OnMouseDragEnd();
    }
}

void TMediaPlayTrackBar::mouseMoveEvent(QMouseEvent* event) {
    // A move with the left button no longer held means its release was missed.
    if (mouseDrag_ && !(event->buttons() & Qt::LeftButton)) {
        // The button went up where this bar could not see it.
        LoseMouse();
        return;
    }
    QSlider::mouseMoveEvent(event);
}

void TMediaPlayTrackBar::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    // Releases of other buttons leave the drag open.
    if (event->button() == Qt::LeftButton) EndDrag();
}

void TMediaPlayTrackBar::EndDrag() {
    if (!mouseDrag_) return;
    mouseDrag_ = false;
    emit OnMouseDragEnd();
}

void TMediaPlayTrackBar::LoseMouse() {
    if (!mouseDrag_) return;
    // A release of the left button clears the slider's pressed part and its repeat timer.
    const QPointF at = mapFromGlobal(QCursor::pos());
    // A synthetic release at the current cursor resets the slider. programmatic_ hides any change
    // it causes from ValueChanged, and ReadPosition then reports the final value once before the
    // drag ends.
    QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    const bool was = programmatic_;
    programmatic_ = true;
    QSlider::mouseReleaseEvent(&release);
    programmatic_ = was;
    // Clears the slider's down state in case the synthetic release did not.
    setSliderDown(false);
    ReadPosition();
    EndDrag();
}

void TMediaPlayTrackBar::focusOutEvent(QFocusEvent* event) {
    QSlider::focusOutEvent(event);
    // Only a popup or window deactivation ends the drag; other focus changes leave it open.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        LoseMouse();
    }
}

void TMediaPlayTrackBar::hideEvent(QHideEvent* event) {
    QSlider::hideEvent(event);
    LoseMouse();
}

void TMediaPlayTrackBar::changeEvent(QEvent* event) {
    QSlider::changeEvent(event);
    // Disabling the bar during a drag ends it.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) LoseMouse();
}

bool TMediaPlayTrackBar::event(QEvent* event) {
    // The drag is closed before the base class handles the ungrab.
    if (event->type() == QEvent::UngrabMouse) LoseMouse();
    return QSlider::event(event);
}

}  // namespace app
