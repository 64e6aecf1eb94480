/*
 * Sets up Qt for drawing without a display and puts the default message handler back at the end.
 */
#include "drawingapplication.h"

#include <cstdio>

namespace ts {
namespace {

void QtErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "trackscope2-cli: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

DrawingApplication::DrawingApplication() {
    // Qt picks its platform while the application is constructed, so this must come first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QtErrorsOnly);
    if (!QCoreApplication::instance()) app_.emplace(argc_, argv_);
}

DrawingApplication::~DrawingApplication() {
    // The application goes before the handler, so that messages from its teardown are still
    // filtered.
    app_.reset();
    qInstallMessageHandler(nullptr);
}

}  // namespace ts
