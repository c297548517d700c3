#include "widgets/textwidthcache.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>

namespace tickmeter {

namespace {

// The soft hyphen takes no room between two characters, so a text holding
// one keeps its own entry.
constexpr char16_t SoftHyphen = 0xad;

// Whether every digit has one advance in the font and no digit is kerned
// or joined with a character beside it: then replacing the digits of any
// text leaves its width as it is. Found once per font.
bool digitsInterchangeable(const QFont &font)
{
    static QHash<QString, bool> known;
    const QString fontKey = font.key();
    const auto found = known.constFind(fontKey);
    if (found != known.constEnd()) {
        return found.value();
    }
    const QFontMetricsF fm(font);
    bool alike = true;
    const qreal digit = fm.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9' && alike; ++c) {
        alike = fm.horizontalAdvance(QLatin1Char(c)) == digit;
    }
    // Every printable Latin-1 character before and after a digit.
    for (int code = 0x20; code <= 0xff && alike; ++code) {
        if ((code >= 0x7f && code < 0xa0) || code == SoftHyphen) {
            continue;
        }
        const QChar other(code);
        const qreal advance = fm.horizontalAdvance(other);
        for (char d = '0'; d <= '9' && alike; ++d) {
            const QChar dc = QLatin1Char(d);
            alike = fm.horizontalAdvance(QString(other) + dc) == advance + digit &&
                    fm.horizontalAdvance(QString(dc) + other) == advance + digit;
        }
    }
    known.insert(fontKey, alike);
    return alike;
}

} // namespace

void TextWidthCache::setFont(const QFont &font)
{
    m_font = font;
    m_hasFont = true;
    m_widths.clear();
    m_latin1Widths.clear();
    m_digitsAlike = digitsInterchangeable(font);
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
    if (!m_digitsAlike || text.contains(QChar(SoftHyphen))) {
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
    if (m_digitsAlike && latin1.find(static_cast<char>(SoftHyphen)) == std::string_view::npos) {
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
