#include "mappage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLibraryInfo>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "datafiles.h"
#include "platform.h"
#include "tileservice.h"
#include "userdialogs.h"
#include "version.h"

namespace ts {

namespace {

constexpr char kScheme[] = "trackscope";
constexpr char kHost[] = "map";

// The page and Leaflet come through a scheme of their own, so the page needs no access to
// file URLs: a file URL page loses its own scripts when that access is off. Only the page
// and the files of Leaflet's folder beside it are served; that folder may be a link to the
// system's Leaflet (Debian's libjs-leaflet in an installed program).
class PageFiles : public QWebEngineUrlSchemeHandler {
  public:
    PageFiles(const QString& folder, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent),
          folder_(QDir(folder).canonicalPath()),
          leaflet_(folder.isEmpty() ? QString()
                                    : QDir(folder + QStringLiteral("/leaflet")).canonicalPath()) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const QString name = QDir::cleanPath(url.path()).mid(1);
        const QLatin1String inLeaflet("leaflet/");
        const bool page = name == QLatin1String(MapPage::kPageFile);
        const bool leaflet = name.startsWith(inLeaflet);
        const QString root = page ? folder_ : leaflet ? leaflet_ : QString();
        const QFileInfo file(root + QLatin1Char('/') + (page ? name : name.mid(inLeaflet.size())));
        const bool served = !root.isEmpty() && job->requestMethod() == "GET" &&
                            url.host() == QLatin1String(kHost) && file.isFile() &&
                            file.canonicalFilePath().startsWith(root + QLatin1Char('/'));
        auto* content = new QFile(file.filePath(), job);
        if (!served || !content->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(ContentType(name), content);
    }

  private:
    static QByteArray ContentType(const QString& name) {
        if (name.endsWith(QLatin1String(".html"))) return "text/html";
        if (name.endsWith(QLatin1String(".js"))) return "text/javascript";
        if (name.endsWith(QLatin1String(".css"))) return "text/css";
        if (name.endsWith(QLatin1String(".png"))) return "image/png";
        return "application/octet-stream";
    }

    QString folder_;
    QString leaflet_;
};

// Qt takes new schemes only until the browser starts, which the first profile does.
void RegisterPageScheme() {
    if (QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty()) {
        QWebEngineUrlScheme scheme(kScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

// Chromium will not run its sandbox as root: it ends the whole process, the window with it.
// As root the browser therefore starts without it. Qt reads the variable when its browser
// starts, which the first profile does (it also sets a variable of its own there).
void StartBrowserWithoutSandboxAsRoot() {
    if (os::RunsAsRoot() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// Qt ends the whole program when it cannot find its browser's helper program, so the map looks
// where Qt looks first: only QTWEBENGINEPROCESS_PATH when that is set, else Qt's own folders
// and the program's.
bool BrowserHelperFound() {
#if defined(Q_OS_MACOS)
    return true;  // inside Qt's framework bundle
#else
#if defined(Q_OS_WIN)
    const QStringList names{"QtWebEngineProcess.exe", "QtWebEngineProcessd.exe"};
#else
    const QStringList names{"QtWebEngineProcess"};
#endif
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty()) return QFileInfo::exists(fromEnvironment);
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
          QLibraryInfo::path(QLibraryInfo::BinariesPath), QCoreApplication::applicationDirPath()})
        for (const QString& name : names)
            if (QFileInfo::exists(folder + QLatin1Char('/') + name)) return true;
    return false;
#endif
}

// One profile for every map page of the run. It goes when the last page does.
std::shared_ptr<QWebEngineProfile> MapProfile(const QString& pageFolder) {
    static std::weak_ptr<QWebEngineProfile> shared;
    if (auto profile = shared.lock()) return profile;
    RegisterPageScheme();
    TileService::RegisterScheme();
    StartBrowserWithoutSandboxAsRoot();
    auto profile = std::make_shared<QWebEngineProfile>(QStringLiteral("TrackScope2"));
    profile->installUrlSchemeHandler(kScheme, new PageFiles(pageFolder, profile.get()));
    // Every tile comes through the program's own handler and cache: the page fetches nothing
    // over HTTP.
    TileService::InstallOn(*profile);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    shared = profile;
    return profile;
}

}  // namespace

MapPage::MapPage(PageTiles tiles, QWidget* parent) : QWidget(parent), tiles_(std::move(tiles)) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    UserDialogs::MakePlain(message_);
    message_->setWordWrap(true);
    message_->setMargin(20);
    stack_->addWidget(message_);
}

MapPage::~MapPage() {
    // The page must go before the profile it was made with.
    delete view_;
    view_ = nullptr;
    profile_.reset();
}

void MapPage::start(int timeoutMs) {
    if (view_) return;
    if (!BrowserHelperFound()) {
        fail(QStringLiteral("its browser's helper program QtWebEngineProcess was not found."));
        return;
    }
    const QString file = QString::fromStdString(FindDataFile(kPageFile));
    profile_ = MapProfile(file.isEmpty() ? QString() : QFileInfo(file).absolutePath());
    view_ = new QWebEngineView(this);
    auto* page = new QWebEnginePage(profile_.get(), view_);
    // Nothing on the page may read the user's files.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    view_->setPage(page);
    // The channel's script comes from Qt's own resources, so the page needs no file of it.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelScript.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("qwebchannel"));
        script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        page->scripts().insert(script);
    }
    auto* host = new MapPageHost(this);
    connect(host, &MapPageHost::viewReported, this, &MapPage::viewChanged);
    connect(host, &MapPageHost::markClicked, this, &MapPage::markClicked);
    connect(host, &MapPageHost::lineClicked, this, &MapPage::lineClicked);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("tsHost"), host);
    page->setWebChannel(channel_);
    stack_->addWidget(view_);
    stack_->setCurrentWidget(view_);
    if (os::RunsAsRoot()) emit withoutSandbox();

    connect(page, &QWebEnginePage::loadFinished, this, &MapPage::buildMapOnFirstLoad);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { fail(QStringLiteral("its browser process ended.")); });

    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this, timeoutMs] {
        if (!ready_)
            fail(QStringLiteral("the map page did not load within %1 seconds.")
                     .arg(timeoutMs / 1000.0));
    });
    timeout_->start(timeoutMs);

    if (file.isEmpty()) {
        fail(QStringLiteral("the map page %1 is missing.").arg(QLatin1String(kPageFile)));
        return;
    }
    view_->load(
        QUrl(QStringLiteral("%1://%2/%3")
                 .arg(QLatin1String(kScheme), QLatin1String(kHost), QLatin1String(kPageFile))));
}

void MapPage::buildMapOnFirstLoad(bool ok) {
    if (loadSeen_ || ready_) return;
    loadSeen_ = true;
    if (!ok) {
        fail(QStringLiteral("the map page could not be loaded."));
        return;
    }
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray{tiles_.urlTemplate, tiles_.attributionHtml,
                                                   tiles_.kind, tiles_.maxNativeZoom})
                              .toJson(QJsonDocument::Compact));
    view_->page()->runJavaScript(
        QStringLiteral("typeof tsBuildMap === 'function' && tsBuildMap.apply(null, %1) === true")
            .arg(args),
        [this](const QVariant& built) {
            if (!built.toBool()) {
                fail(QStringLiteral("the map library (Leaflet) could not be loaded."));
                return;
            }
            ready_ = true;
            timeout_->stop();
            // A page that came up late replaces the message.
            failure_.clear();
            stack_->setCurrentWidget(view_);
            emit mapReady();
        });
}

void MapPage::fail(const QString& reason) {
    ready_ = false;
    failure_ = QStringLiteral("The map could not start: ") + reason;
    message_->setText(failure_);
    stack_->setCurrentWidget(message_);
}

void MapPage::runScript(const QString& script) {
    if (ready_) view_->page()->runJavaScript(script);
}

void MapPage::setTiles(const PageTiles& tiles) {
    tiles_ = tiles;
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray{tiles_.urlTemplate, tiles_.attributionHtml,
                                                   tiles_.kind, tiles_.maxNativeZoom})
                              .toJson(QJsonDocument::Compact));
    runScript(QStringLiteral("tsSetTiles.apply(null, %1);").arg(args));
}

QWebEnginePage* MapPage::page() const { return view_ ? view_->page() : nullptr; }

}  // namespace ts
