#include "widgets/tpaintboxg.h"

#include <QPainter>

namespace tickmeter {

namespace {

const QColor Silver(0xc0, 0xc0, 0xc0);

// Fills [left, right) x [top, bottom) with the brush and outlines its border
// pixels with the pen; an empty rectangle draws nothing.
void rectangle(QPainter &p, int left, int top, int right, int bottom, const QColor &brush,
               const QColor &pen)
{
    if (right <= left || bottom <= top) {
        return;
    }
    p.fillRect(QRect(left, top, right - left, bottom - top), pen);
    if (right - left > 2 && bottom - top > 2) {
        p.fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), brush);
    }
}

} // namespace

TPaintBoxG::TPaintBoxG(QWidget *owner) : QWidget(owner)
{
    reset();
}

void TPaintBoxG::reset()
{
    m_valid = false;
    m_values.fill(0);
    update();
}

void TPaintBoxG::showBars()
{
    m_valid = true;
    update();
}

std::int32_t TPaintBoxG::value(int i) const
{
    return i >= 1 && i <= BarCount ? m_values[static_cast<std::size_t>(i - 1)] : 0;
}

void TPaintBoxG::setValue(int i, std::int32_t percent)
{
    if (i >= 1 && i <= BarCount) {
        m_values[static_cast<std::size_t>(i - 1)] = percent;
    }
}

BarLayout TPaintBoxG::layout() const
{
    return layoutBars(width(), height(), m_values);
}

QColor TPaintBoxG::barColour(int i)
{
    // maroon, red, purple, fuchsia, navy, blue, aqua, green, lime, yellow, teal, olive
    static const std::array<QRgb, BarCount> colours = {
        0x800000, 0xff0000, 0x800080, 0xff00ff, 0x000080, 0x0000ff,
        0x00ffff, 0x008000, 0x00ff00, 0xffff00, 0x008080, 0x808000,
    };
    return i >= 1 && i <= BarCount ? QColor(colours[static_cast<std::size_t>(i - 1)])
                                   : QColor(Qt::black);
}

void TPaintBoxG::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    // Clear: white box with a black outline and a black left edge.
    rectangle(p, 0, 0, w, h, Qt::white, Qt::black);
    p.fillRect(QRect(0, 0, 1, h), Qt::black);
    if (!m_valid) {
        return;
    }
    const BarLayout l = layout();
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(std::max(l.barHeight, 1));
    p.setFont(f);
    for (int i = 1; i <= BarCount; ++i) {
        const BarRect &r = l.bars[static_cast<std::size_t>(i - 1)];
        rectangle(p, r.left, r.top, r.right, r.bottom, barColour(i), Qt::black);
        if (i < BarCount && w > 2) {
            p.fillRect(QRect(1, i * l.rowHeight, w - 2, 1), Silver);
        }
    }
}

} // namespace tickmeter
