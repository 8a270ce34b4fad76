// The floor for start-up and memory: a bare Qt window of the same client size,
// built with the same compiler and flags as q_vox, doing nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Bare window"));
    w.setFixedSize(646, 384);
    w.show();
    return app.exec();
}
