#include "maplink.h"

#include "mapmarks.h"
#include "mapview.h"
#include "rowselection.h"
#include "shownlog.h"
#include "trackcolours.h"

namespace ts {

MapLink::MapLink(MapView& map, const ShownLog& shown, RowSelection& selection, QObject* parent)
    : QObject(parent), map_(map), shown_(shown), selection_(selection) {
    connect(&map_, &MapView::pointChosen, this,
            [this](int row, int column) { selection_.select(row, column, SelectionOrigin::Map); });
    connect(&map_, &MapView::colourByChosen, this, [this](const QString& colourBy) {
        map_.setColouring(ReadTrackColouring(shown_.table(), colourBy.toStdString()));
    });
    // Closed by its own button, it is off.
    connect(&map_, &MapView::closedByUser, this, [this] { setOn(false); });
    // The photos of a run belong to the log they were placed on.
    connect(&shown_, &ShownLog::logChanged, this, [this] { map_.setPhotos({}); });
}

void MapLink::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    emit onChanged(on);
}

void MapLink::switchTo(bool on) {
    setOn(on);
    if (!on) {
        map_.hide();
        return;
    }
    refresh();
    // A map opened later shows the point the user is on, not the first one.
    if (selection_.row() >= 1) showMarkerAt(selection_.row());
}

void MapLink::refresh() {
    if (!on_) return;
    const LogTable& table = shown_.table();
    const QString error = map_.RefreshTrack(table);
    if (!error.isEmpty()) {
        emit failed(shown_.path() + ": " + error);
        return;
    }
    const LoadedLog& log = shown_.log();
    map_.setColourColumns(NumericColumns(table));
    map_.setColouring(ReadTrackColouring(table, map_.colourBy().toStdString()));
    map_.setMarks(ReadMapMarks(table, log.errorLines, &shown_.errorCodes(),
                               log.summary ? &*log.summary : nullptr,
                               log.check ? &*log.check : nullptr));
}

void MapLink::beginTrack() {
    if (on_) map_.BeginTrack();
}

void MapLink::showMarkerAt(int row) {
    if (on_) map_.ShowMarkerAt(row);
}

}  // namespace ts
