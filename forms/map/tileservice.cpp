/*
 * Answers the map page's requests for tiles under the program's own URL scheme. The scheme handler
 * finds the service by the host of the address, and the service answers from an offline reader, or
 * from the tile cache and then the network. Network fetches wait in a queue, and each finished one
 * starts the next. Every change of source takes a new id, which serves as the host name and also
 * marks answers that belong to an earlier source. A tile with nothing to show gets a transparent
 * image, so the page still receives an answer.
 */
#include "tileservice.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "version.h"

namespace ts {
namespace {

// A tile whose server sends no expiry is asked for again after a week.
constexpr qint64 kDefaultLifetimeSeconds = 7 * 24 * 3600;
constexpr int kTransferTimeoutMs = 30000;

// Keyed by host name, "s" and the id. The QPointer turns null when its service is destroyed, so a
// lookup yields either a live service or null.
QHash<QString, QPointer<TileService>>& Services() {
    static QHash<QString, QPointer<TileService>> services;
    return services;
}

// What a request outside the source, or for a tile it lacks, gets: nothing to draw.
const QByteArray& EmptyTile() {
    // Encoded once, on first use, and shared by all later answers.
    static const QByteArray png = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

// Seconds since 1970 until which the answer may be used without asking the server again;
// none when it must not be kept at all.
std::optional<qint64> Expiry(const QNetworkReply& reply) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString control = QString::fromLatin1(reply.rawHeader("Cache-Control")).toLower();
    if (control.contains(QLatin1String("no-store"))) return std::nullopt;
    // An expiry of now still lets the tile be stored, but serveOnline() wants a later time, so the
    // next request asks the server again.
    if (control.contains(QLatin1String("no-cache"))) return now;
    static const QRegularExpression maxAge(QStringLiteral("(?:^|[,\\s])max-age\\s*=\\s*(\\d+)"));
    if (const auto m = maxAge.match(control); m.hasMatch()) {
        const qint64 age = reply.rawHeader("Age").toLongLong();
        // The time the answer already spent in other caches is taken off: max-age=600 with Age 100
        // leaves 500 seconds. A missing Age reads as 0, and an Age above max-age gives now, never
        // a time in the past. Being tested first, max-age wins over Expires.
        return now + std::max<qint64>(0, m.captured(1).toLongLong() - age);
    }
    const QByteArray expires = reply.rawHeader("Expires");
    if (!expires.isEmpty()) {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(expires), Qt::RFC2822Date);
        return at.isValid() ? at.toSecsSinceEpoch() : now;  // an invalid date is in the past
    }
    return now + kDefaultLifetimeSeconds;
}

}  // namespace

// The scheme's one handler: it hands each request to the service whose host it names.
class TileRequests : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QPointer<TileService> service = Services().value(job->requestUrl().host());
        // The host of a replaced source is no longer in the table, so late requests for it fail
        // here.
        if (!service || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        service->serve(job);
    }
};

void TileService::RegisterScheme() {
    // An unknown scheme comes back with an empty name, so a second call registers nothing.
    if (QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty()) {
        QWebEngineUrlScheme scheme(kScheme);
        // The syntax must include a host, because the host is what tells the sources apart.
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

void TileService::InstallOn(QWebEngineProfile& profile) {
    // The profile is the handler's parent and deletes it.
    profile.installUrlSchemeHandler(kScheme, new TileRequests(&profile));
}

TileService::TileService(QString cacheFolder, QObject* parent)
    : QObject(parent), cacheFolder_(std::move(cacheFolder)) {
    network_ = new QNetworkAccessManager(this);
    // A stalled transfer ends with finished() and so gives its place back; otherwise two silent
    // servers could block the queue.
    network_->setTransferTimeout(kTransferTimeoutMs);
}

TileService::~TileService() { Services().remove(QStringLiteral("s%1").arg(id_)); }

void TileService::setSource(const TileSourceChoice& choice, const TileSource& online) {
    static int next = 0;
    // The old host goes before the id changes, as the id is the key. The counter is shared by all
    // services, so no two ever have the same host, and as ids start at 1 the initial 0 is never
    // registered.
    Services().remove(QStringLiteral("s%1").arg(id_));
    id_ = ++next;
    Services().insert(QStringLiteral("s%1").arg(id_), this);
    // Set before anything is opened, because sourceName() reads both for the message below.
    choice_ = choice;
    online_ = online;
    reader_.reset();
    cache_.reset();
    queue_.clear();
    const QString before = problem_;
    problem_.clear();
    try {
        if (choice.kind == TileSourceChoice::Kind::Online) {
            choice_.urlTemplate = online.urlTemplate.toStdString();
            const std::string folder = cacheFolder_.toStdString();
            // Without a cache the tiles still come, each from the server.
            if (!folder.empty()) try {
                    // The path depends on the template, so tiles of different servers do not mix.
                    cache_ = TileCache::open(TileCache::PathFor(folder, choice_.urlTemplate),
                                             choice_.urlTemplate);
                } catch (const SqliteError&) {
                }
        } else {
            // On an exception reader_ stays null, and serveOffline() then answers each valid
            // address with an empty tile.
            reader_ = OpenTileReader(choice, cacheFolder_.toStdString());
        }
    } catch (const TileSourceError& e) {
        problem_ =
            QStringLiteral("The map source %1 %2.").arg(sourceName(), QString::fromUtf8(e.what()));
    }
    // Emitted last, when the new state is complete, and only if the text changed; going from a bad
    // source to a good one sends an empty text.
    if (problem_ != before) emit problemChanged(problem_);
}

QString TileService::kindName() const {
    switch (choice_.kind) {
        case TileSourceChoice::Kind::Mbtiles:
            return QStringLiteral("mbtiles");
        case TileSourceChoice::Kind::Folder:
            return QStringLiteral("folder");
        case TileSourceChoice::Kind::Online:
            break;
    }
    return QStringLiteral("online");
}

QString TileService::urlTemplate() const {
    return QStringLiteral("%1://s%2/{z}/{x}/{y}").arg(QLatin1String(kScheme)).arg(id_);
}

QString TileService::attributionHtml() const {
    // Passed on as HTML without escaping; TileSource::resolve() is where a custom attribution goes
    // through SafeAttribution().
    if (choice_.kind == TileSourceChoice::Kind::Online) return online_.attribution;
    if (!reader_) return {};
    // The file's text as it is written: never markup.
    return QString::fromStdString(reader_->info().attribution).toHtmlEscaped();
}

int TileService::minZoom() const { return reader_ ? reader_->info().minZoom : 0; }

int TileService::maxZoom() const {
    // An offline source that could not be opened has the range 0 to 0.
    return reader_                                          ? reader_->info().maxZoom
           : choice_.kind == TileSourceChoice::Kind::Online ? kOnlineMaxZoom
                                                            : 0;
}

QString TileService::sourceName() const {
    return choice_.kind == TileSourceChoice::Kind::Online ? online_.urlTemplate
                                                          : QString::fromStdString(choice_.path);
}

void TileService::report(const QString& what) {
    if (!problem_.isEmpty()) return;  // one message: the first thing found wrong
    problem_ = QStringLiteral("The map source %1 %2.").arg(sourceName(), what);
    emit problemChanged(problem_);
}

void TileService::reply(QWebEngineUrlRequestJob* job, const QByteArray& type,
                        const QByteArray& bytes) {
    // The job reads from the buffer after this method returns, so the buffer belongs to the job
    // and lives as long as it does. The data must be set before opening, since an open QBuffer
    // refuses new data.
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
}

void TileService::replyEmpty(QWebEngineUrlRequestJob* job) {
    ++emptyTiles_;
    reply(job, "image/png", EmptyTile());
}

void TileService::serve(QWebEngineUrlRequestJob* job) {
    // "/z/x/y"
    const QStringList parts = job->requestUrl().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A missing part reads as an empty string, which is no number, so short paths are caught by
    // the flags and long ones by the size: "/5/17/11" passes, "/5/17" and "/5/17/11/2" do not.
    bool ok[3] = {false, false, false};
    const TileId id{parts.value(0).toInt(&ok[0]), parts.value(1).toInt(&ok[1]),
                    parts.value(2).toInt(&ok[2])};
    if (parts.size() != 3 || !ok[0] || !ok[1] || !ok[2]) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    if (choice_.kind == TileSourceChoice::Kind::Online)
        serveOnline(job, id);
    else
        serveOffline(job, id);
}

void TileService::serveOffline(QWebEngineUrlRequestJob* job, TileId id) {
    if (!reader_ || !TileInSource(reader_->info(), id)) {
        replyEmpty(job);
        return;
    }
    std::optional<std::string> bytes;
    try {
        bytes = reader_->tile(id);
    } catch (const TileSourceError& e) {
        // After a read error the source is not tried again until the next setSource(); the zoom
        // range falls to 0 and the attribution becomes empty.
        reader_.reset();
        report(QString::fromUtf8(e.what()));
        replyEmpty(job);
        return;
    }
    // A gap in the source is normal and is not reported.
    if (!bytes) {
        replyEmpty(job);
        return;
    }
    const std::string_view type = TileImageType(*bytes);
    if (type.empty()) {
        // Unlike a read error this keeps the reader, so the other tiles still come.
        report(QStringLiteral("has a tile that is not an image (%1/%2/%3)")
                   .arg(id.z)
                   .arg(id.x)
                   .arg(id.y));
        replyEmpty(job);
        return;
    }
    ++tilesServed_;
    reply(job, QByteArray(type.data(), static_cast<qsizetype>(type.size())),
          QByteArray::fromStdString(*bytes));
}

void TileService::serveOnline(QWebEngineUrlRequestJob* job, TileId id) {
    // Checked before cache and network, so no request goes out for a tile beyond the deepest zoom.
    if (!TileInSource(TileSourceInfo{0, kOnlineMaxZoom, {}, {}}, id)) {
        replyEmpty(job);
        return;
    }
    std::optional<TileCache::Entry> cached;
    if (cache_) try {
            cached = cache_->find(id);
        } catch (const SqliteError&) {
        }
    if (cached && cached->expires > QDateTime::currentSecsSinceEpoch()) {
        const std::string_view type = TileImageType(cached->data);
        ++tilesServed_;
        reply(job, type.empty() ? QByteArray("application/octet-stream") : QByteArray(type.data()),
              QByteArray::fromStdString(cached->data));
        return;
    }
    // An expired entry travels with the request, for its validators and as a fallback.
    queue_.push_back({job, id, std::move(cached)});
    fetchNext();
}

void TileService::fetchNext() {
    // Called for each new request and after each finished one, so free places are filled at once.
    while (inFlight_ < kConnections && !queue_.empty()) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        if (!p.job) continue;  // the page no longer wants it
        QString address = online_.urlTemplate;
        address.replace(QLatin1String("{z}"), QString::number(p.id.z))
            .replace(QLatin1String("{x}"), QString::number(p.id.x))
            .replace(QLatin1String("{y}"), QString::number(p.id.y))
            .replace(QLatin1String("{s}"), QLatin1String("a"));
        QNetworkRequest request{QUrl(address)};
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QStringLiteral("TrackScope2/" TS_VERSION " (flight log viewer)"));
        if (p.stale) {
            // With these headers the server can answer 304 without a body if the tile has not
            // changed.
            if (!p.stale->etag.empty())
                request.setRawHeader("If-None-Match", QByteArray::fromStdString(p.stale->etag));
            if (!p.stale->lastModified.empty())
                request.setRawHeader("If-Modified-Since",
                                     QByteArray::fromStdString(p.stale->lastModified));
        }
        ++inFlight_;
        ++networkRequests_;
        QNetworkReply* r = network_->get(request);
        // Copied now, to be compared with id_ when the answer comes: a reply for an earlier source
        // must not enter the new one's cache, yet it still frees its place.
        const int source = id_;
        connect(r, &QNetworkReply::finished, this, [this, r, source, p = std::move(p)]() mutable {
            r->deleteLater();
            --inFlight_;
            if (source == id_) fetched(r, std::move(p));
            fetchNext();
        });
    }
}

void TileService::fetched(QNetworkReply* r, Pending p) {
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const std::optional<qint64> expires = Expiry(*r);
    QByteArray bytes;
    if (r->error() == QNetworkReply::NoError && status == 200) {
        bytes = r->readAll();
        // Stored before the job is checked, so a tile the page has given up on is still kept for
        // next time.
        if (cache_ && expires && !TileImageType(bytes.toStdString()).empty()) try {
                cache_->store(p.id,
                              {bytes.toStdString(), *expires, r->rawHeader("ETag").toStdString(),
                               r->rawHeader("Last-Modified").toStdString()});
            } catch (const SqliteError&) {
            }
    } else if (p.stale) {
        // Not modified, or no answer at all: the tile kept is what there is.
        if (status == 304 && cache_) try {
                // Only a 304 extends the entry's life; after an error it stays expired and is
                // asked for again.
                cache_->renew(p.id, expires.value_or(QDateTime::currentSecsSinceEpoch()));
            } catch (const SqliteError&) {
            }
        bytes = QByteArray::fromStdString(p.stale->data);
    }
    if (!p.job) return;
    const std::string_view type = TileImageType(bytes.toStdString());
    // Without a 200 answer or a kept tile the bytes are empty, and the page is told of the failure
    // instead of getting a blank tile.
    if (type.empty()) {
        p.job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    ++tilesServed_;
    reply(p.job, QByteArray(type.data(), static_cast<qsizetype>(type.size())), bytes);
}

}  // namespace ts
