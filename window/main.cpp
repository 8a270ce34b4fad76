#include <QApplication>

#include "main_window.h"

int main(int argc, char* argv[]) {
    // The program takes no options: Qt sees only the program's own name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    qvox::TForm1 form;
    form.show();
    return app.exec();
}
