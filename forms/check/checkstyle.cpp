/*
 * Stateless helpers that turn a check's verdict and result into the colour, words and value text a
 * view shows, and into the table cell it leads to.
 */
#include "checkstyle.h"

#include <cmath>

#include "numbertext.h"
#include "verdictcolours.h"

namespace ts {

QColor VerdictColour(CheckVerdict verdict, const QPalette& palette) {
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    if (const std::optional<Rgb> rgb = VerdictRgb(verdict, dark))
        return QColor::fromRgb(static_cast<QRgb>(*rgb));
    return palette.color(QPalette::Disabled, QPalette::WindowText);
}

QColor OverallVerdictColour(CheckVerdict worst, const QPalette& palette) {
    // Relies on the order of the verdicts: whatever ranks below Warn is painted as Pass.
    return VerdictColour(worst >= CheckVerdict::Warn ? worst : CheckVerdict::Pass, palette);
}

QString OverallVerdictWords(CheckVerdict worst) {
    return QString::fromLatin1(OverallVerdictText(worst));
}

QString CheckValueText(const CheckResult& r) {
    if (!r.value) return {};
    const QString unit = QString::fromStdString(r.unit);
    // Volts get two decimals even when whole; other values get one only when they have a fraction,
    // so 93.3 keeps one and 2 none.
    int decimals = 0;
    if (unit == QLatin1String("V"))
        decimals = 2;
    else if (std::round(*r.value) != *r.value)
        decimals = 1;
    QString text = QString::fromStdString(CommaFixedText(*r.value, decimals));
    // A degree sign follows the number directly, other units after a space.
    if (!unit.isEmpty())
        text += (unit == QStringLiteral("°") ? QString() : QStringLiteral(" ")) + unit;
    return text;
}

int CheckColumn(const LogTable& table, const CheckResult& result) {
    return result.column.empty() ? -1 : table.findColumn(result.column, 1);
}

int CheckRow(const CheckResult& result) { return result.point ? result.point : result.first; }

}  // namespace ts
