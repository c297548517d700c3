#include "widgets/textwidthcache.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>

namespace tickmeter {

namespace {

// Characters of formatted numbers.
const QString NumberChars = QStringLiteral("0123456789.,:+-% ");

bool isNumberText(const QString &text)
{
    for (const QChar c : text) {
        if (!NumberChars.contains(c)) {
            return false;
        }
    }
    return true;
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == ':' || c == '+' || c == '-' ||
           c == '%' || c == ' ';
}

} // namespace

void TextWidthCache::setFont(const QFont &font)
{
    m_font = font;
    m_hasFont = true;
    m_widths.clear();
    m_latin1Widths.clear();
    // Digits are interchangeable when all have one advance and no pair of
    // number characters is kerned or joined: then a text's width is the sum
    // of its characters' advances, whatever its digits.
    const QFontMetricsF fm(font);
    m_digitsAlike = true;
    const qreal digit = fm.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9' && m_digitsAlike; ++c) {
        m_digitsAlike = fm.horizontalAdvance(QLatin1Char(c)) == digit;
    }
    for (const QChar a : NumberChars) {
        for (const QChar b : NumberChars) {
            if (!m_digitsAlike) {
                return;
            }
            m_digitsAlike = fm.horizontalAdvance(QString(a) + b) ==
                            fm.horizontalAdvance(a) + fm.horizontalAdvance(b);
        }
    }
}

void TextWidthCache::clear()
{
    m_hasFont = false;
    m_digitsAlike = false;
    m_widths.clear();
    m_latin1Widths.clear();
}

QString TextWidthCache::key(const QString &text) const
{
    if (!m_digitsAlike || !isNumberText(text)) {
        return text;
    }
    QString k = text;
    for (QChar &c : k) {
        if (c.isDigit()) {
            c = QLatin1Char('0');
        }
    }
    return k;
}

int TextWidthCache::width(const QString &text)
{
    const QString k = key(text);
    const auto found = m_widths.constFind(k);
    if (found != m_widths.constEnd()) {
        return found.value();
    }
    if (m_widths.size() > 1'000'000) {
        m_widths.clear();
    }
    const int w = QFontMetrics(m_font).horizontalAdvance(text);
    m_widths.insert(k, w);
    return w;
}

int TextWidthCache::width(std::string_view latin1)
{
    m_key.assign(latin1);
    if (m_digitsAlike && std::all_of(latin1.begin(), latin1.end(), isNumberChar)) {
        for (char &c : m_key) {
            if (c >= '1' && c <= '9') {
                c = '0';
            }
        }
    }
    const auto found = m_latin1Widths.find(std::string_view(m_key));
    if (found != m_latin1Widths.end()) {
        return found->second;
    }
    if (m_latin1Widths.size() > 1'000'000) {
        m_latin1Widths.clear();
    }
    const int w = QFontMetrics(m_font).horizontalAdvance(
        QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size())));
    m_latin1Widths.emplace(m_key, w);
    return w;
}

} // namespace tickmeter
