// Velbor: an ant-hill simulation.
#include <QApplication>

#include "ui/program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velbor"));
    return Run_Program();
}
