#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace tickmeter {

// One frame of a flame graph: a method reached along one path of calls.
// Frames are linked as a tree; frame 0 is the root, which spans everything.
struct FlameFrame
{
    std::int32_t parent = -1;
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;
    std::int64_t total = 0; // the frame's width: time including callees
    std::int64_t self = 0;  // time in the frame itself
    std::int64_t calls = 0;
    QString label;
    std::uint32_t colourKey = 0; // frames with one key share a colour (a unit)
    std::int32_t tag = -1;       // the owner's number for the frame (a method)
};

// A frame's place in the drawn graph.
struct FlameBox
{
    std::int32_t frame = -1;
    int left = 0, top = 0, width = 0;
};

// An icicle graph of a call tree, painted like the bar charts: the root on
// top, each frame below its caller and as wide as its time including
// callees. Hovering shows a frame's figures, a click zooms into its
// subtree (its callers stay above it, full wide; a click on one of them or
// on the root zooms out again), a search highlights the frames whose label
// contains the text. Frames narrower than a pixel are not drawn, nor their
// callees, so that a graph of any size paints in time.
class FlameGraph : public QWidget
{
    Q_OBJECT

public:
    explicit FlameGraph(QWidget *owner = nullptr);

    // Takes the frames (frame 0 the root) and shows them unzoomed.
    void setFrames(std::vector<FlameFrame> frames);
    const std::vector<FlameFrame> &frames() const { return m_frames; }

    // Formats a time for the hover text; cycles as whole numbers without it.
    using TimeFormat = std::function<QString(std::int64_t)>;
    void setTimeFormat(TimeFormat format) { m_format = std::move(format); }

    // The frame that fills the width; 0 (the root) when not zoomed.
    std::int32_t zoomFrame() const { return m_zoom; }
    void zoomTo(std::int32_t frame);

    // Highlights the frames whose label contains `text`, without case; an
    // empty text highlights none.
    void setSearch(const QString &text);
    // The part (0..1) of the zoomed frame's time spent in highlighted
    // frames, each counted once with its highlighted callees.
    double searchShare() const { return m_searchShare; }
    bool matches(std::int32_t frame) const;

    // The frames as laid out for the current size and zoom.
    const std::vector<FlameBox> &boxes() const;
    // The frame drawn at a point of the widget, or -1.
    std::int32_t frameAt(QPoint point) const;
    // The hover text of a frame: its label, calls, times and shares.
    QString describe(std::int32_t frame) const;

    static constexpr int RowHeight = 18;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A frame was double-clicked.
    void frameActivated(std::int32_t frame);
    void zoomChanged(std::int32_t frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layout() const;
    void updateSearchShare();
    std::int32_t depthOf(std::int32_t frame) const;
    QString timeText(std::int64_t value) const;

    std::vector<FlameFrame> m_frames;
    std::int32_t m_zoom = 0;
    QString m_search;
    std::vector<std::uint8_t> m_matches;
    double m_searchShare = 0;
    TimeFormat m_format;
    mutable std::vector<FlameBox> m_boxes;
    mutable bool m_layoutValid = false;
    mutable int m_rows = 1; // rows the layout needs
};

} // namespace tickmeter
