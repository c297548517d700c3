/*
 * Draws a call tree as an icicle graph and lets the user zoom, search and hover over it. setFrames
 * stores the tree and re-applies the current search, and zoomTo and setSearch recompute the
 * searched share. layout turns the frames into pixel boxes for the current width and zoom, and the
 * boxes stay cached until a new tree, a zoom or a resize marks them stale. Painting, hit testing
 * and the tooltip text all read those cached boxes through boxes(), so they agree on what sits
 * where.
 */
#include "widgets/flamegraph.h"

#include "widgets/tpaintboxg.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace tickmeter {

namespace {

const QColor Silver(0xc0, 0xc0, 0xc0);

// A warm colour per key, as flame graphs are usually drawn: red to yellow.
QColor warmColour(std::uint32_t key)
{
    // The key is scrambled by a multiply and an xor-shift so that neighbouring keys get clearly
    // different hues; the hue stays within 0..54 and the saturation within 150..229.
    std::uint32_t h = key * 2654435761u;
    h ^= h >> 15;
    const int hue = static_cast<int>(h % 55);
    const int saturation = 150 + static_cast<int>((h >> 8) % 80);
    return QColor::fromHsv(hue, saturation, 235);
}

// A part's share of a whole as text with one decimal: 25 of 200 gives "12.5 %"; a whole of zero or
// less gives "-".
QString share(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0)
        return QStringLiteral("-");
    return QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) +
           QStringLiteral(" %");
}

} // namespace

FlameGraph::FlameGraph(QWidget *owner) : QWidget(owner)
{
    setMouseTracking(true);
    // The width takes what the layout offers, while the height is at least what sizeHint asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void FlameGraph::setFrames(std::vector<FlameFrame> frames)
{
    m_frames = std::move(frames);
    // Old indexes mean nothing in a new tree, so the zoom falls back to the root; setSearch is run
    // again with the current text so that m_matches is resized to, and recomputed for, the new
    // frames.
    m_zoom = 0;
    m_layoutValid = false;
    setSearch(m_search);
    updateGeometry();
    update();
}

void FlameGraph::zoomTo(std::int32_t frame)
{
    // An index outside the tree, such as the root's parent -1 after a click on the zoomed root,
    // zooms to the root.
    if (frame < 0 || frame >= static_cast<std::int32_t>(m_frames.size()))
        frame = 0;
    // An unchanged zoom causes no relayout and no signal.
    if (frame == m_zoom)
        return;
    m_zoom = frame;
    m_layoutValid = false;
    updateSearchShare();
    updateGeometry();
    update();
    emit zoomChanged(frame);
}

void FlameGraph::setSearch(const QString &text)
{
    m_search = text;
    // There is one flag per frame; the loop starts at 1, so the root never matches.
    m_matches.assign(m_frames.size(), 0);
    if (!text.isEmpty()) {
        for (std::size_t i = 1; i < m_frames.size(); ++i)
            m_matches[i] = m_frames[i].label.contains(text, Qt::CaseInsensitive);
    }
    updateSearchShare();
    update();
}

bool FlameGraph::matches(std::int32_t frame) const
{
    return frame >= 0 && static_cast<std::size_t>(frame) < m_matches.size() &&
           m_matches[static_cast<std::size_t>(frame)] != 0;
}

// The share is 1 when the zoomed frame itself matches. Example: a zoomed total of 200 with a
// matching child of total 50, which holds a matching callee of total 20, gives 50 / 200 = 0.25.
void FlameGraph::updateSearchShare()
{
    m_searchShare = 0;
    if (m_frames.empty() || m_search.isEmpty())
        return;
    const std::int64_t whole = m_frames[static_cast<std::size_t>(m_zoom)].total;
    // A zoomed frame without time leaves the share at 0 instead of dividing by zero.
    if (whole <= 0)
        return;
    if (matches(m_zoom)) {
        m_searchShare = 1;
        return;
    }
    // The outermost matching frames below the zoomed one: their callees are
    // inside their time already.
    std::int64_t matched = 0;
    std::vector<std::int32_t> stack;
    for (std::int32_t c = m_frames[static_cast<std::size_t>(m_zoom)].firstChild; c >= 0;
         c = m_frames[static_cast<std::size_t>(c)].nextSibling)
        stack.push_back(c);
    while (!stack.empty()) {
        const std::int32_t f = stack.back();
        stack.pop_back();
        const FlameFrame &frame = m_frames[static_cast<std::size_t>(f)];
        if (matches(f)) {
            matched += frame.total;
            continue;
        }
        for (std::int32_t c = frame.firstChild; c >= 0;
             c = m_frames[static_cast<std::size_t>(c)].nextSibling)
            stack.push_back(c);
    }
    m_searchShare = static_cast<double>(matched) / static_cast<double>(whole);
}

// Counts parent links up to the root, so the root has depth 0 and its children depth 1.
std::int32_t FlameGraph::depthOf(std::int32_t frame) const
{
    std::int32_t depth = 0;
    for (std::int32_t f = m_frames[static_cast<std::size_t>(frame)].parent; f >= 0;
         f = m_frames[static_cast<std::size_t>(f)].parent)
        ++depth;
    return depth;
}

// The method is const because it only fills the mutable cache, and it does its work once until
// m_layoutValid is cleared. Boxes come off a stack, so they are not ordered by row.
void FlameGraph::layout() const
{
    if (m_layoutValid)
        return;
    m_layoutValid = true;
    m_boxes.clear();
    m_rows = 1;
    if (m_frames.empty())
        return;
    const int w = std::max(width(), 1);
    // The zoomed frame's callers, full wide, above it.
    const std::int32_t zoomDepth = depthOf(m_zoom);
    for (std::int32_t f = m_zoom, d = zoomDepth; f >= 0;
         f = m_frames[static_cast<std::size_t>(f)].parent, --d)
        m_boxes.push_back({f, 0, d * RowHeight, w});
    // The chain was collected from the zoomed frame upward, and reversing it puts the root first.
    std::reverse(m_boxes.begin(), m_boxes.end());
    m_rows = zoomDepth + 1;

    const FlameFrame &zoomed = m_frames[static_cast<std::size_t>(m_zoom)];
    // Without time there is nothing to scale by, so only the caller rows remain.
    if (zoomed.total <= 0)
        return;
    // Example: a width of 400 and a zoomed total of 1000 give 0.4 pixels per unit, so a child of
    // total 2 is 0.8 pixels wide and is dropped.
    const double scale = static_cast<double>(w) / static_cast<double>(zoomed.total);
    struct Pending
    {
        std::int32_t frame;
        double left;
        int depth;
    };
    std::vector<Pending> stack;
    const auto pushChildren = [&](const FlameFrame &parent, double left, int depth) {
        double x = left;
        for (std::int32_t c = parent.firstChild; c >= 0;
             c = m_frames[static_cast<std::size_t>(c)].nextSibling) {
            const double width = static_cast<double>(m_frames[static_cast<std::size_t>(c)].total) * scale;
            // A frame narrower than a pixel is left out with its callees.
            if (width >= 1.0)
                stack.push_back({c, x, depth});
            // The position advances past a dropped child too, so its siblings keep their places.
            x += width;
        }
    };
    pushChildren(zoomed, 0, zoomDepth + 1);
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        const FlameFrame &frame = m_frames[static_cast<std::size_t>(p.frame)];
        // The left and right edges are rounded separately instead of the width, so neighbouring
        // siblings meet without gaps or overlaps.
        const int left = static_cast<int>(p.left + 0.5);
        const int right = static_cast<int>(p.left + static_cast<double>(frame.total) * scale + 0.5);
        m_boxes.push_back({p.frame, left, p.depth * RowHeight, std::max(right - left, 1)});
        m_rows = std::max(m_rows, p.depth + 1);
        pushChildren(frame, p.left, p.depth + 1);
    }
}

const std::vector<FlameBox> &FlameGraph::boxes() const
{
    // The layout is renewed first if it is stale, so every caller sees boxes for the current size
    // and zoom.
    layout();
    return m_boxes;
}

// This is a linear search; each row's hit area is the full RowHeight, including the pixel line
// left blank between painted rows.
std::int32_t FlameGraph::frameAt(QPoint point) const
{
    for (const FlameBox &b : boxes()) {
        if (point.y() >= b.top && point.y() < b.top + RowHeight && point.x() >= b.left &&
            point.x() < b.left + b.width)
            return b.frame;
    }
    return -1;
}

QString FlameGraph::timeText(std::int64_t value) const
{
    // Without a formatter the raw value is shown, so 1500 appears as "1500".
    return m_format ? m_format(value) : QString::number(value);
}

// Example: a child of total 300 and self 100 under an unzoomed root of 1200 gives its label, a
// Calls line, "RT-Sum incl. child: 300  (25.0 % of all)" and "Own RT-Sum: 100". The root gets no
// Calls line, and a zoom adds the share of the zoomed frame.
QString FlameGraph::describe(std::int32_t frame) const
{
    if (frame < 0 || frame >= static_cast<std::int32_t>(m_frames.size()))
        return {};
    const FlameFrame &f = m_frames[static_cast<std::size_t>(frame)];
    QString text = f.label;
    if (frame != 0)
        text += QStringLiteral("\nCalls: ") + QString::number(f.calls);
    text += QStringLiteral("\nRT-Sum incl. child: ") + timeText(f.total) + QStringLiteral("  (") +
            share(f.total, m_frames[0].total) + QStringLiteral(" of all");
    if (m_zoom != 0)
        text += QStringLiteral(", ") + share(f.total, m_frames[static_cast<std::size_t>(m_zoom)].total) +
                QStringLiteral(" of the zoomed frame");
    text += QStringLiteral(")\nOwn RT-Sum: ") + timeText(f.self);
    return text;
}

QSize FlameGraph::sizeHint() const
{
    layout();
    // At least four rows are asked for, so a nearly empty graph still gets some height.
    return {400, std::max(m_rows, 4) * RowHeight};
}

QSize FlameGraph::minimumSizeHint() const
{
    layout();
    return {50, m_rows * RowHeight};
}

void FlameGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout depends on the width, and a new width can hide or show narrow frames and so
    // change the row count; only a changed count asks the parent to renew the geometry.
    const int rows = m_rows;
    m_layoutValid = false;
    layout();
    if (rows != m_rows)
        updateGeometry();
}

void FlameGraph::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect dirty = event->rect();
    const QFontMetrics metrics(font());
    const bool searching = !m_search.isEmpty();
    const std::int32_t zoomDepth = m_frames.empty() ? 0 : depthOf(m_zoom);
    for (const FlameBox &b : boxes()) {
        // Each box is one pixel shorter than its row, which leaves a blank line between rows.
        const QRect r(b.left, b.top, b.width, RowHeight - 1);
        // Only boxes that touch the dirty rectangle are painted.
        if (!r.intersects(dirty))
            continue;
        const FlameFrame &f = m_frames[static_cast<std::size_t>(b.frame)];
        QColor fill = b.frame == 0 ? Silver : warmColour(f.colourKey);
        // The highlight is the bar charts' fuchsia; the rest fades.
        if (searching)
            fill = matches(b.frame) ? TPaintBoxG::barColour(4) : fill.lighter(125);
        // The callers above a zoomed frame are drawn paler.
        if (b.top < zoomDepth * RowHeight)
            fill = fill.lighter(115);
        p.fillRect(r, fill);
        // A border is drawn only on boxes wider than two pixels, and a label only on boxes wider
        // than 24 pixels, elided so that three pixels stay free on each side.
        if (b.width > 2) {
            p.setPen(fill.darker(130));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (b.width > 24) {
            p.setPen(Qt::black);
            const QString text = metrics.elidedText(f.label, Qt::ElideRight, b.width - 6);
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }
    }
}

void FlameGraph::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const std::int32_t frame = frameAt(event->position().toPoint());
    // A click on the zoomed frame zooms out to its parent, a click on any other box (callers
    // included) zooms to that box, and a click on empty space does nothing.
    if (frame >= 0)
        zoomTo(frame == m_zoom ? m_frames[static_cast<std::size_t>(frame)].parent : frame);
}

void FlameGraph::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::int32_t frame = frameAt(event->position().toPoint());
    // The root (0) and empty space (-1) emit nothing.
    if (frame > 0)
        emit frameActivated(frame);
}

bool FlameGraph::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::int32_t frame = frameAt(help->pos());
        if (frame >= 0)
            QToolTip::showText(help->globalPos(), describe(frame), this);
        else
            QToolTip::hideText();
        // The tooltip event is consumed either way, so the base class shows no tooltip of its own;
        // away from a frame, any shown tooltip is hidden.
        return true;
    }
    return QWidget::event(event);
}

} // namespace tickmeter
