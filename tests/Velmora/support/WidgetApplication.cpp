#include "TestSupport.h"

#include <QApplication>

// The application's tests show its windows (the production progress window, its alerts).
std::unique_ptr<QCoreApplication> TestSupport::makeApplication(int &argc, char **argv)
{
    return std::make_unique<QApplication>(argc, argv);
}
