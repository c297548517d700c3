/*
 * Turns a horizontal header into the grid's title row. Its sections can be resized by the user but
 * are never clicked or highlighted. Each section is painted by the grid's DrawCell as row 0, at
 * the height set with setRowHeight.
 */
#include "widgets/titlerowheader.h"

#include "widgets/tstringgridplus.h"

#include <QPainter>

namespace tickmeter {

TitleRowHeader::TitleRowHeader(TStringGridPlus *grid)
    : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(0);
    setStretchLastSection(false);
}

void TitleRowHeader::setRowHeight(int height)
{
    if (height == m_height) {
        return;
    }
    m_height = height;
    // The new height reaches layout through sizeHint, so geometry is updated before repainting.
    updateGeometry();
    viewport()->update();
}

QSize TitleRowHeader::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), m_height};
}

void TitleRowHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid()) {
        return;
    }
    // The cell rectangle starts at y 0 and uses the stored height, not the height of the rectangle
    // passed in.
    m_grid->DrawCell(*painter, logicalIndex, 0, QRect(rect.left(), 0, rect.width(), m_height));
}

} // namespace tickmeter
