#include "app/Version.h"

#include <QCoreApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kAppName);
    QCoreApplication::setApplicationVersion(kAppVersion);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
    return 0;
}
