#pragma once
// The map page's answer to a script, run after every script sent to it before; the GUI
// thread runs a real event loop meanwhile, as the browser needs it.
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <memory>

// A reply after the wait still finds where to write: the loop and the value are shared.
inline QVariant RunOnPage(QWebEnginePage* page, const QString& script, int waitMs = 60000) {
    struct Reply {
        QEventLoop loop;
        QVariant value;
    };
    const auto reply = std::make_shared<Reply>();
    page->runJavaScript(script, [reply](const QVariant& v) {
        reply->value = v;
        reply->loop.quit();
    });
    QTimer::singleShot(waitMs, &reply->loop, &QEventLoop::quit);
    reply->loop.exec();
    return reply->value;
}
