#pragma once
// Every map tile the page shows comes through the program's own scheme (ts-tile://), from
// the source the user chose: an MBTiles file, a tile folder, or the online server through the
// program's tile cache. Online tiles are fetched with Qt's network stack, at most two at a
// time, with a User-Agent naming the program and the server's cache headers honoured; the
// browser's own cache is never used, so what was seen can be read by the program again.
// The page gets no file access: it sees only tile addresses.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

#include "maptiles.h"
#include "tilecache.h"
#include "tilesource.h"

class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace ts {

class TileService : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kScheme = "ts-tile";
    // The public servers' rule for one program.
    static constexpr int kConnections = 2;
    // The online servers' deepest zoom.
    static constexpr int kOnlineMaxZoom = 19;

    // Qt takes schemes only until the browser starts.
    static void RegisterScheme();
    // The one handler of the scheme on the map's profile.
    static void InstallOn(QWebEngineProfile& profile);

    // The cache of online tiles lives in `cacheFolder` (TileCache::DefaultFolder()).
    explicit TileService(QString cacheFolder, QObject* parent = nullptr);
    ~TileService() override;

    // A new source; the page must then use the new urlTemplate(). A source that cannot be
    // read leaves empty tiles and problem() says why.
    void setSource(const TileSourceChoice& choice, const TileSource& online);
    TileSourceChoice::Kind kind() const { return choice_.kind; }
    // "online", "mbtiles" or "folder".
    QString kindName() const;
    // ts-tile://sN/{z}/{x}/{y}, a new host for each source so the page keeps no old tile.
    QString urlTemplate() const;
    // As the page shows it: the online setting's (text and links), an offline source's own
    // as plain text.
    QString attributionHtml() const;
    int minZoom() const;
    int maxZoom() const;
    // "The map source PATH is not an SQLite file."; empty while the source is fine.
    QString problem() const { return problem_; }
    // The cache of the online source, when it could be opened.
    const TileCache* cache() const { return cache_ ? &*cache_ : nullptr; }

    // For tests: requests sent to servers, tiles served with bytes, empty tiles served.
    int networkRequests() const { return networkRequests_; }
    int tilesServed() const { return tilesServed_; }
    int emptyTiles() const { return emptyTiles_; }

  signals:
    void problemChanged(const QString& problem);

  private:
    struct Pending {
        QPointer<QWebEngineUrlRequestJob> job;
        TileId id;
        std::optional<TileCache::Entry> stale;
    };
    friend class TileRequests;
    void serve(QWebEngineUrlRequestJob* job);
    void serveOffline(QWebEngineUrlRequestJob* job, TileId id);
    void serveOnline(QWebEngineUrlRequestJob* job, TileId id);
    void fetchNext();
    void fetched(QNetworkReply* reply, Pending pending);
    void reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes);
    void replyEmpty(QWebEngineUrlRequestJob* job);
    void report(const QString& what);
    QString sourceName() const;

    QString cacheFolder_;
    int id_ = 0;
    TileSourceChoice choice_;
    TileSource online_;
    std::unique_ptr<TileReader> reader_;
    std::optional<TileCache> cache_;
    QString problem_;
    QNetworkAccessManager* network_ = nullptr;
    std::deque<Pending> queue_;
    int inFlight_ = 0;
    int networkRequests_ = 0;
    int tilesServed_ = 0;
    int emptyTiles_ = 0;
};

}  // namespace ts
