// The playback bar of the preview: a horizontal slider with tick marks on both sides and a
// selection range highlighted on its channel.
#pragma once

#include <QRect>
#include <QSlider>

class QStyleOptionSlider;

namespace app {

// Positions the user makes are reported with three signals: OnMouseDragBegin when a left-button
// drag starts, OnChange once for every new position, OnMouseDragEnd when the drag ends (button
// up, or the mouse taken away: the bar disabled or hidden, a popup, focus moved by a popup).
// A change made without the mouse (keys, wheel) is framed the same way: begin, change, end.
// Changes made by the program (SetPosition, SetMin, SetMax) are never reported.
class TMediaPlayTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TMediaPlayTrackBar(QWidget* parent = nullptr);

    // The stored position. Setting it moves the thumb (shown clamped to Min..Max) and emits
    // nothing.
    int Position() const { return position_; }
    void SetPosition(int position);

    int Min() const { return minimum(); }
    void SetMin(int min);
    int Max() const { return maximum(); }
    // Also sets the tick frequency from the new maximum (FrequencyForMax).
    void SetMax(int max);

    bool ShowSelRange() const { return showSelRange_; }
    void SetShowSelRange(bool show);
    bool ShowTick() const { return showTick_; }
    void SetShowTick(bool show);

    int SelStart() const { return selStart_; }
    int SelEnd() const { return selEnd_; }
    // Does nothing unless a value differs. (0, 0) shows no selection; anything else shows the
    // channel highlighted from selStart to selEnd.
    void SetSelection(int selStart, int selEnd);

    // Distance between two ticks, in positions.
    int Frequency() const { return tickInterval(); }
    // The tick distance that suits a bar ending at `max`: 1 below 10, 5 up to 99, 10 up to 199,
    // 60 up to 1199, 300 up to 3599, 600 from 3600 on (positions are usually seconds).
    static int FrequencyForMax(int max);

    // Length of the thumb along the channel, in device-independent pixels.
    int ThumbLength() const { return thumbLength_; }

    // Where the thumb and the channel are drawn now, in widget coordinates.
    QRect ThumbRect() const;
    QRect ChannelRect() const;

    QSize sizeHint() const override;

signals:
    void OnMouseDragBegin();
    void OnChange();
    void OnMouseDragEnd();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ValueChanged();
    // Takes the bar's value as the new position; emits OnChange when it differs.
    bool ReadPosition();
    void EndDrag();
    // The mouse went away while dragging: the slider forgets its press, the drag ends.
    void LoseMouse();
    // Runs a change of the slider made by the program without reporting it.
    template <typename F>
    void Silently(F&& change);
    int PixelForValue(const QStyleOptionSlider& option, int value) const;

    int position_ = 0;
    int selStart_ = 0;
    int selEnd_ = 0;
    int thumbLength_ = 20;
    bool showSelRange_ = true;
    bool showTick_ = true;
    bool mouseDrag_ = false;
    bool inPress_ = false;
    bool programmatic_ = false;
};

}  // namespace app
