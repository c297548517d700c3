#pragma once

#include "widgets/gridlayout.h"

#include <QWidget>

#include <array>
#include <cstdint>

namespace tickmeter {

// Twelve horizontal bars for twelve percentages, one per row of the box,
// each in its own colour, the rows separated by silver lines. The owner
// writes the values, then calls showBars().
class TPaintBoxG : public QWidget
{
    Q_OBJECT

public:
    explicit TPaintBoxG(QWidget *owner = nullptr);

    // Forgets the bars: nothing is drawn until the next showBars(); all values 0.
    void reset();
    // Marks the values as valid and redraws the bars.
    void showBars();
    bool isValid() const { return m_valid; }

    // Bar length of bar i (1 to 12) in percent.
    std::int32_t value(int i) const;
    void setValue(int i, std::int32_t percent);

    // The layout for the box's current size.
    BarLayout layout() const;
    // Colour of bar i (1 to 12).
    static QColor barColour(int i);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<std::int32_t, BarCount> m_values{};
    bool m_valid = false;
};

} // namespace tickmeter
