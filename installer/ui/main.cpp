// The `installer` program: installs the profiler into a Kylix directory,
// adds it to the IDE's Tools menu and removes it again.
//
//   installer [kylixdir [1|2]]                          the window (asks for
//                                                       kylixdir when none is named)
//   installer kylixdir [1|2] --install|--uninstall      without a window
#include <iostream>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include "installer/headless.h"
#include "installer/ui/thauptform.h"

int main(int argc, char *argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (tickmeter::IsHeadlessCommandLine(args)) {
        // The path of the running program, as the window takes it.
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        const std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : argv[0];
        return tickmeter::RunHeadless(args, program, std::cout, std::cerr);
    }
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        // Started from the desktop menu, which names no directory: ask for
        // it. Cancelled, the window says that no Kylix path was named.
        const QString kylix = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Kylix directory to install Tickmeter into"), QDir::homePath());
        if (!kylix.isEmpty())
            arguments << kylix;
    }
    tickmeter::THauptForm form(arguments, QCoreApplication::applicationFilePath());
    form.show();
    return app.exec();
}
