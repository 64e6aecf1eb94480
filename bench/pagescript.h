#pragma once
// The map page's answer to a script, run after every script sent to it before; the GUI
// thread runs a real event loop meanwhile, as the browser needs it.
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

inline QVariant RunOnPage(QWebEnginePage* page, const QString& script, int waitMs = 60000) {
    QVariant result;
    QEventLoop loop;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}
