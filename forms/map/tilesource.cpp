/*
 * Turns an attribution written as HTML into what the map page may show. Links of the one accepted
 * form are taken apart and rebuilt from their address and text, and everything around them is
 * escaped. Each piece of the input passes through EscapeText() on its way out.
 */
#include "tilesource.h"

#include <QRegularExpression>

namespace ts {

namespace {

// "&copy;", "&#169;", "&#xA9;": text already, kept as written.
const QRegularExpression& CharacterReference() {
    static const QRegularExpression re(
        QStringLiteral("&(?:[A-Za-z][A-Za-z0-9]{0,31}|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});"));
    return re;
}

QString EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            const QRegularExpressionMatch m =
                CharacterReference().match(text, i, QRegularExpression::NormalMatch,
                                           QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                out += m.captured(0);
                // The loop adds the last step: "&copy;" at 0 has length 6, so i becomes 5 and then
                // 6.
                i += m.capturedLength(0) - 1;
            } else {
                out += QLatin1String("&amp;");
            }
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else if (c == QLatin1Char('"')) {
            out += QLatin1String("&quot;");
        } else if (c == QLatin1Char('\'')) {
            out += QLatin1String("&#39;");
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString TileSource::SafeAttribution(const QString& html) {
    // A link with only an http(s) address and plain text, in either quotes.
    static const QRegularExpression link(
        QString::fromLatin1(
            R"re(<a\s+href\s*=\s*(?:"(https?://[^"'<>\s]+)"|'(https?://[^"'<>\s]+)'))re"
            R"re(\s*>([^<>]*)</a\s*>)re"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype done = 0;
    // A link with another scheme or a further attribute does not match and ends up as visible,
    // escaped text.
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += EscapeText(html.mid(done, m.capturedStart() - done));
        // Just one group is filled, depending on the quotes, and a filled one is never empty.
        const QString address = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        out += QStringLiteral("<a href=\"%1\">%2</a>")
                   .arg(EscapeText(address), EscapeText(m.captured(3)));
        done = m.capturedEnd();
    }
    // The rest after the last link, or the whole text if there was none.
    out += EscapeText(html.mid(done));
    return out;
}

}  // namespace ts
