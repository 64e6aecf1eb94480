#include <QCommandLineParser>
#include <QIcon>
#include <cstring>

#include "guardedapplication.h"
#include "mainwindow.h"
#include "version.h"

namespace {

// --help and --version must work without a display, so they are answered before the GUI starts.
bool AsksForInformation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* o : {"-h", "--help", "-?", "-v", "--version", "--help-all"})
            if (std::strcmp(argv[i], o) == 0) return true;
    return false;
}

int PrintInformation(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trackscope2"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TS_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("TrackScope2: viewer and analyser for multicopter flight logs (GPX)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("log"),
                                 QStringLiteral("The flight log to open; without it the open "
                                                "dialog appears."),
                                 QStringLiteral("[LOG]"));
    parser.process(core);  // prints and exits for --help and --version
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForInformation(argc, argv)) return PrintInformation(argc, argv);
    // The map view's browser shares the GUI's graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ts::GuardedApplication app(argc, argv);
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/trackscope2-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("trackscope2"));
    ts::MainWindowSetup setup;
    setup.arguments = app.arguments().mid(1);
    ts::MainWindow window(std::move(setup));
    window.show();
    return app.exec();
}
