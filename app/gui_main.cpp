#include "guardedapplication.h"
#include "mainwindow.h"

int main(int argc, char** argv) {
    // The map view's browser shares the GUI's graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ts::GuardedApplication app(argc, argv);
    ts::MainWindowSetup setup;
    setup.arguments = app.arguments().mid(1);
    ts::MainWindow window(std::move(setup));
    window.show();
    return app.exec();
}
