#include "checkstyle.h"

#include <cmath>

#include "numbertext.h"

namespace ts {

QColor VerdictColour(CheckVerdict verdict, const QPalette& palette) {
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    switch (verdict) {
        case CheckVerdict::Pass:
            return dark ? QColor(0x3f, 0xb9, 0x50) : QColor(0x1a, 0x7f, 0x37);
        case CheckVerdict::Warn:
            return dark ? QColor(0xe3, 0xb3, 0x41) : QColor(0x9a, 0x67, 0x00);
        case CheckVerdict::Fail:
            return dark ? QColor(0xff, 0x6b, 0x61) : QColor(0xc0, 0x00, 0x00);
        case CheckVerdict::Info:
            return dark ? QColor(0x58, 0xa6, 0xff) : QColor(0x09, 0x69, 0xda);
        case CheckVerdict::None:
            break;
    }
    return palette.color(QPalette::Disabled, QPalette::WindowText);
}

QColor OverallVerdictColour(CheckVerdict worst, const QPalette& palette) {
    return VerdictColour(worst >= CheckVerdict::Warn ? worst : CheckVerdict::Pass, palette);
}

QString OverallVerdictWords(CheckVerdict worst) {
    return QString::fromLatin1(OverallVerdictText(worst));
}

QString CheckValueText(const CheckResult& r) {
    if (!r.value) return {};
    const QString unit = QString::fromStdString(r.unit);
    int decimals = 0;
    if (unit == QLatin1String("V"))
        decimals = 2;
    else if (std::round(*r.value) != *r.value)
        decimals = 1;
    QString text = QString::fromStdString(CommaFixedText(*r.value, decimals));
    if (!unit.isEmpty())
        text += (unit == QStringLiteral("°") ? QString() : QStringLiteral(" ")) + unit;
    return text;
}

int CheckColumn(const LogTable& table, const CheckResult& result) {
    return result.column.empty() ? -1 : table.findColumn(result.column, 1);
}

int CheckRow(const CheckResult& result) { return result.point ? result.point : result.first; }

}  // namespace ts
