// A panel: filled with its colour, a raised one-pixel edge, and a caption on
// one line centred in height, at the left or centred across.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "window/components/style.h"

namespace qvox::window::components {

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    const QString& caption() const noexcept { return caption_; }
    void setCaption(const QString& caption, Qt::Alignment horizontal = Qt::AlignLeft);
    void setColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_{style::kSilver};
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace qvox::window::components
