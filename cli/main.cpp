// readerctl: the engine without a window, one subcommand per job (readerctl --help).
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "Cli.h"
#include "CountingOutput.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("readerctl");
    cli::CountingOutput stdoutDevice(stdout);
    QTextStream out(&stdoutDevice);
    QTextStream err(stderr);
    const int code = cli::Run(QCoreApplication::arguments(), out, err);
    out.flush();
    err.flush();
    return code;
}
