#include "coloursdialog.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "cellstyle.h"
#include "mapmarks.h"
#include "trackcolours.h"

namespace ts {

namespace {

QString Hex(Rgb rgb) { return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

QString Row(Rgb rgb, const char* meaning) {
    return QStringLiteral("<tr><td width=\"48\" bgcolor=\"%1\">&nbsp;</td><td>%2</td></tr>")
        .arg(Hex(rgb), QString::fromUtf8(meaning));
}

QString Heading(const char* text) {
    return QStringLiteral("<tr><td colspan=\"2\"><h3>%1</h3></td></tr>")
        .arg(QString::fromUtf8(text));
}

}  // namespace

QString ColourKeyHtml() {
    const std::vector<Rgb> scale = ColourScale(false);
    const std::vector<Rgb> battery = ColourScale(true);
    QString html = QStringLiteral("<table cellspacing=\"4\" cellpadding=\"3\">");
    html += Heading("Table cells");
    html += Row(FlagColour(Flag::Error),
                "Error: an error code, an emergency landing, low battery or a failsafe");
    html += Row(FlagColour(Flag::Warning),
                "Warning: a value outside its usual range (magnetic field, compass, motor power, "
                "angles)");
    html += Row(FlagColour(Flag::GpsWarning), "No GPS fix (GPS_NOK)");
    html += Row(FlagColour(Flag::MotorEvent),
                "A motor event: a restart, five restarts, overcurrent or a short circuit");
    html += Row(kSelectedRowColour, "The selected point");
    html += Row(kChecksumFailedColour, "A point whose checksum is wrong");
    html += Row(kEvenRowColour, "Even points");
    html += Row(kOddRowColour, "Odd points");
    html += Row(ApplyColumnTint(kEvenRowColour, "_Current"), "Motor currents: a touch of blue");
    html += Row(ApplyColumnTint(kEvenRowColour, "_Temp"), "Temperatures: a touch of red");
    html += Heading("Map");
    html += Row(kMapErrorFaultColour, "A logged error where it happened");
    html += Row(kMapWarningFaultColour, "A logged warning where it happened");
    html += Row(kMapHomeColour, "Home: where the flight started");
    html += Row(kMapEndColour, "End: where the log ends");
    html += Row(kMapLostColour, "Last known position of a log that ends early");
    html += Row(kMapPhotoColour, "A photo placed by a photo log run");
    html += Row(scale.front(), "Track coloured by a value: lowest ...");
    html += Row(scale.back(), "... highest");
    html += Row(battery.front(), "Track coloured by voltage: lowest ...");
    html += Row(battery.back(), "... highest");
    html += QStringLiteral("</table>");
    return html;
}

ColoursDialog::ColoursDialog(QWidget* parent) : QDialog(parent), text_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Colours"));
    text_->setHtml(ColourKeyHtml());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(560, 640);
}

}  // namespace ts
