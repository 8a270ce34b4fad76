#include <QApplication>

#include "window/components/style.h"
#include "window/main_window.h"

int main(int argc, char* argv[]) {
    // The program takes no options: Qt sees only the program's own name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    // Every control draws in the window font; making it the application's too
    // spares loading a second, unused face at start-up.
    QApplication::setFont(qvox::window::components::style::windowFont());
    qvox::window::TForm1 form;
    form.show();
    return app.exec();
}
