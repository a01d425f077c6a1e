/*
 * Paints a three-zone scale with a triangular pointer, on screen or into an image. Both routes
 * pass the stored value and the widget's size to one static draw, so they differ only in the
 * device painted on. The value is used as given, so callers keep it within the scale.
 */
#include "ui/panels/AccuracyView.h"

#include <QPainter>

namespace hl {

AccuracyView::AccuracyView(QWidget* parent) : QWidget(parent) {}

AccuracyView* AccuracyView::defaultAccuracyView(const QRect& frame) {
    static AccuracyView* view = [&] {
        auto* v = new AccuracyView();
        v->setGeometry(frame);
        return v;
    }();
    return view;
}

void AccuracyView::setCurrentAccuracy(int accuracy) {
    m_accuracy = accuracy;
    update();
}

QPointF AccuracyView::pointerTip(const QSizeF& size, int accuracy) {
    const double w = size.width();
    const double m = w / 32.0;
    // For a width of 320, m is 10: 128 gives 0.5 * 300 + 10 = 160, the middle, and 32 gives 47.5,
    // exactly where red meets yellow.
    const double p = accuracy / 256.0 * (w - 2 * m) + m;
    return {p, size.height() / 2.0};
}

QPainterPath AccuracyView::accuracyTrianglePath(const QSizeF& size, int accuracy) {
    const double m = size.width() / 32.0;
    const QPointF tip = pointerTip(size, accuracy);
    // The base lies at the top edge (y 0 here, where y grows downwards).
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip.x() - m, 0);
    path.lineTo(tip.x() + m, 0);
    path.closeSubpath();
    return path;
}

void AccuracyView::draw(QPainter& painter, const QSizeF& size, int accuracy) {
    const double w = size.width();
    const double h = size.height();
    const double m = w / 32.0;
    const double u = (w - 2 * m) / 8.0;
    const double top = h / 2.0; // the zones fill the bottom half
    painter.fillRect(QRectF(m, top, u, h / 2.0), Qt::red);
    painter.fillRect(QRectF(m + u, top, u, h / 2.0), Qt::yellow);
    painter.fillRect(QRectF(m + 2 * u, top, 6 * u, h / 2.0), Qt::green);
    // Set after the rectangles, so it smooths just the pointer's slanted edges.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(accuracyTrianglePath(size, accuracy), Qt::black);
}

void AccuracyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, size(), m_accuracy);
}

QImage AccuracyView::getAccuracyImage() const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and draw leaves most of the upper half unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, size(), m_accuracy);
    return image;
}

QImage GetAccuracyImageDirectory(int width, int height, int accuracy) {
    AccuracyView view;
    view.setGeometry(0, 0, width, height);
    view.setCurrentAccuracy(accuracy);
    return view.getAccuracyImage();
}

} // namespace hl
