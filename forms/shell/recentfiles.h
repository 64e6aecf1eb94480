#pragma once
// The "Open Recent" list: the last logs opened, newest first, kept in the settings store.
#include <QObject>
#include <QStringList>

class QMenu;

namespace ts {

class SettingsStore;

class RecentFiles : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxFiles = 10;

    RecentFiles(QMenu* menu, SettingsStore& settings, QObject* parent = nullptr);

    void add(const QString& path);
    void remove(const QString& path);
    QStringList files() const { return files_; }

  signals:
    void openRequested(const QString& path);

  private:
    void store();
    void rebuildMenu();

    QMenu* menu_;
    SettingsStore& settings_;
    QStringList files_;
};

}  // namespace ts
