#include "reports/pdf_file.h"

#include <unistd.h>

#include <QObject>
#include <QPdfWriter>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace qvox::reports {

QString writePdfFile(const QString& path, const std::function<bool(QPdfWriter& pdf)>& draw) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    bool drawn = false;
    {
        QPdfWriter pdf(&file);
        drawn = draw(pdf);
    }
    // The writer ignores what its device says; a write that failed on the
    // way (a full disk, the file-size limit) shows only in the file's error.
    QString reason;
    if (!drawn) reason = QObject::tr("the PDF could not be drawn");
    else if (!file.flush() || file.error() != QFileDevice::NoError) reason = file.errorString();
    // The commit syncs too, but does not say when that fails: a PDF the disk
    // did not take must not replace one it holds.
    else if (::fsync(file.handle()) != 0) reason = QString::fromLocal8Bit(std::strerror(errno));
    if (!reason.isEmpty()) {
        file.cancelWriting();  // the temporary file goes; the old one stays
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace qvox::reports
