// The `installer` program: installs the profiler into a Kylix directory,
// adds it to the IDE's Tools menu and removes it again.
//
//   installer kylixdir [1|2]
#include <QApplication>

#include "installer/ui/thauptform.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    tickmeter::THauptForm form(arguments, QCoreApplication::applicationFilePath());
    form.show();
    return app.exec();
}
