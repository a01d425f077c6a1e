// A panel filled with one colour of a small table, with corners rounded by 3
// points or square. Two table entries are chosen: one for the highlighted state,
// one for the plain state; both are white at creation. The application's screens
// and every instrument plug-in draw their panels with it.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>
#include <array>
#include <optional>

namespace hl {

inline constexpr int COLOR_TABLE_SIZE = 4;

// The panel colours (device RGB, opaque): white, dark grey, mid grey, light grey.
inline constexpr std::array<std::array<double, 3>, COLOR_TABLE_SIZE> BACKGROUND_RGB = {{
    {1.0, 1.0, 1.0},
    {0.457, 0.465, 0.461},
    {0.639, 0.655, 0.651},
    {0.859, 0.859, 0.859},
}};

class RoundRectView_Main : public QWidget {
    Q_OBJECT
public:
    explicit RoundRectView_Main(QWidget* parent = nullptr);

    // Nothing happens for the current index or one outside the table.
    void setBackgroundColorIndex(int index);
    void setDefaultColorIndex(int index);
    int currentBackgroundColorIndex() const { return m_backgroundIndex; }
    int currentDefaultColorIndex() const { return m_defaultIndex; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor defaultColor() const { return m_defaultColor; }

    void setRoundRect(bool round);
    bool isRoundRect() const { return m_isRoundRect; }
    void setHighlight(bool highlight);
    bool isHighlight() const { return m_isHighlight; }

    void changeViewSize(const QSize& size);

    // The table's colour; none for an index outside the table.
    static std::optional<QColor> getColorFromColorTable(int index);
    // The outline with corners of radius 3 inside the rectangle.
    static QPainterPath roundRectPath(const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_backgroundIndex = 0;
    int m_defaultIndex = 0;
    QColor m_backgroundColor = Qt::white;
    QColor m_defaultColor = Qt::white;
    bool m_isRoundRect = true;
    bool m_isHighlight = false;
};

} // namespace hl
