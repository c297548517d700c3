#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>

namespace tickmeter {

// Remembers the pixel widths of texts in one font. Measuring a text is slow,
// and fitting a large result table measures every cell. Its columns hold
// tens of thousands of texts that differ only in their digits (numbers,
// times, numbered names): when the font gives every digit the same advance
// and kerns no digit with a character beside it, those texts share one entry.
class TextWidthCache
{
public:
    // Starts over with another font.
    void setFont(const QFont &font);
    bool hasFont() const { return m_hasFont; }
    // True when texts share entries regardless of their digits.
    bool digitsAlike() const { return m_digitsAlike; }
    // Forgets the font and every width.
    void clear();

    // Width of the text as QFontMetrics::horizontalAdvance gives it.
    int width(const QString &text);
    // The same for an 8-bit text taken as Latin-1, without making a QString
    // unless the width is not known yet.
    int width(std::string_view latin1);

private:
    QString key(const QString &text) const;

    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };

    QFont m_font;
    bool m_hasFont = false;
    bool m_digitsAlike = false;
    QHash<QString, int> m_widths;
    std::unordered_map<std::string, int, KeyHash, std::equal_to<>> m_latin1Widths;
    std::string m_key; // the key of the last 8-bit text
};

} // namespace tickmeter
