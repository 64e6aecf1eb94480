#pragma once
// What the map window shows of the shown log while the map is on ("Google Maps View", kept in
// the settings): the track, its colouring, the marks and the marker on the selected row. The
// menu item shows the state; the link keeps it.
#include <QObject>

namespace ts {

class MapView;
class RowSelection;
class ShownLog;

class MapLink : public QObject {
    Q_OBJECT
  public:
    // The map, the log and the selection outlive the link.
    MapLink(MapView& map, const ShownLog& shown, RowSelection& selection, QObject* parent);

    bool on() const { return on_; }
    // The state alone (the stored setting, a tick): nothing is drawn or hidden.
    void setOn(bool on);
    // The user's switch: on draws the shown log and the selected point, off hides the window.
    void switchTo(bool on);

    // While on: the shown log's track, colouring and marks.
    void refresh();
    // While on: a fresh, empty track, as rebuilding the charts begins.
    void beginTrack();
    // While on: the marker on that row of the log.
    void showMarkerAt(int row);

  signals:
    void onChanged(bool on);
    // The track could not be drawn; the text names the file and what is wrong.
    void failed(const QString& text);

  private:
    MapView& map_;
    const ShownLog& shown_;
    RowSelection& selection_;
    bool on_ = false;
};

}  // namespace ts
