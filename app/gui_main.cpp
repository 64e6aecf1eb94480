#include "guardedapplication.h"
#include "mainwindow.h"

int main(int argc, char** argv) {
    ts::GuardedApplication app(argc, argv);
    ts::MainWindowSetup setup;
    setup.arguments = app.arguments().mid(1);
    ts::MainWindow window(std::move(setup));
    window.show();
    return app.exec();
}
