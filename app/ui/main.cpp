// The profiler program: the main window and its auxiliary windows.
#include "app/installlayout.h"
#include "app/settings.h"
#include "app/ui/profilerwindows.h"
#include "app/ui/startup.h"
#include "app/ui/ttickwatch.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    tickmeter::Settings settings;
    // profiler.cfi lives beside the program file, or in the user's
    // configuration directory for a program installed under a prefix.
    const std::string configFile = tickmeter::ConfigFileLocation(
        QCoreApplication::applicationDirPath().toLocal8Bit().toStdString(),
        tickmeter::UserConfigHome());
    std::string error;
    if (tickmeter::MakeParentDirectories(configFile, error) < 0)
        std::cerr << "profiler: settings cannot be kept: " << error << '\n';
    settings.SetConfigFile(configFile);

    std::vector<std::string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments[i].toLocal8Bit().toStdString());
    const tickmeter::StartupProject start = tickmeter::ResolveStartupProject(args, settings);

    tickmeter::ProfilerWindows windows = tickmeter::CreateProfilerWindows(settings, start);
    QObject::connect(windows.main.get(), &tickmeter::TTickwatch::closed, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
