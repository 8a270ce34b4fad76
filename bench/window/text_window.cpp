// A second reference: the bare window with one line of text on it. Any window
// that draws text pays for the font machinery (font configuration, the font
// database, shaping); this shows that share of q_vox's start-up and memory.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "engine/version.h"

int main(int argc, char* argv[]) {
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Text window"));
    w.setFixedSize(646, 384);
    auto* label = new QLabel(QStringLiteral("Q_Vox v ") + QString::fromLatin1(qvox::kVersion), &w);
    label->move(8, 8);
    w.show();
    return app.exec();
}
