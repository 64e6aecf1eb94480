#pragma once
// Where the map view fetches its background tiles: a URL template with {z}, {x} and {y}
// (Leaflet's form) and the attribution the tile provider asks for (HTML, text and links only).
#include <QString>

namespace ts {

struct TileSource {
    QString urlTemplate;
    QString attribution;

    static TileSource openStreetMap() {
        return {QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"),
                QStringLiteral("&copy; <a href=\"https://www.openstreetmap.org/copyright\">"
                               "OpenStreetMap</a> contributors")};
    }
    static TileSource satellite() {
        return {QStringLiteral("https://server.arcgisonline.com/ArcGIS/rest/services/"
                               "World_Imagery/MapServer/tile/{z}/{y}/{x}"),
                QStringLiteral("Tiles &copy; Esri &mdash; Source: Esri, i-cubed, USDA, USGS, AEX, "
                               "GeoEye, Getmapping, Aerogrid, IGN, IGP, UPR-EGP, and the GIS User "
                               "Community")};
    }
    // "Satellite" (any case) picks that preset; anything else OpenStreetMap. A template of
    // its own replaces the preset.
    static TileSource resolve(const QString& preset, const QString& urlTemplate,
                              const QString& attribution) {
        if (!urlTemplate.trimmed().isEmpty())
            return {urlTemplate.trimmed(), SafeAttribution(attribution)};
        return preset.trimmed().compare(QLatin1String("Satellite"), Qt::CaseInsensitive) == 0
                   ? satellite()
                   : openStreetMap();
    }

    // The attribution as the page may show it: text, character references and links
    // <a href="http(s)://...">text</a> stay; every other "<", ">", quote and "&" is escaped,
    // so the setting can bring no markup or script into the page.
    static QString SafeAttribution(const QString& html);
};

}  // namespace ts
