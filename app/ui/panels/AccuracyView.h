// The accuracy indicator of a confirmation: red, yellow and green zones along the
// bottom half and a black pointer above them at the precision value (0 to 255).
//
// With margin m = W / 32 the zones are one eighth of W - 2m each for red and
// yellow and six eighths for green; the pointer's tip stands at
// p = accuracy / 256 * (W - 2m) + m, halfway up, its base 2m wide at the top. So
// 0 to 31 points into red, 32 to 63 into yellow, 64 to 255 into green.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>

namespace hl {

class AccuracyView : public QWidget {
    Q_OBJECT
public:
    explicit AccuracyView(QWidget* parent = nullptr);

    // The process-wide view, made with that frame on the first call.
    static AccuracyView* defaultAccuracyView(const QRect& frame);

    void setCurrentAccuracy(int accuracy);
    int currentAccuracy() const { return m_accuracy; }

    // The pointer's tip in a view of that size.
    static QPointF pointerTip(const QSizeF& size, int accuracy);
    static QPainterPath accuracyTrianglePath(const QSizeF& size, int accuracy);
    // Draws the indicator into a painter over a W x H area.
    static void draw(QPainter& painter, const QSizeF& size, int accuracy);

    // The view's drawing of its frame as a picture.
    QImage getAccuracyImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_accuracy = 0;
};

// A picture of the indicator of that size pointing at the accuracy.
QImage GetAccuracyImageDirectory(int width, int height, int accuracy);

} // namespace hl
