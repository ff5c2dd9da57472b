// tembrel: the desktop program.
#include "ui/shell/tembrel_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    tembrel::CTembrelApp app;
    if (!app.InitInstance())
        return 1;
    return application.exec();
}
