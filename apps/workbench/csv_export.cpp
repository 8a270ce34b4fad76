/*
 * Turns chosen records of the record store into CSV text through the results library's header and
 * row writers, and writes such text to disk through QSaveFile. Before writing, the target is
 * compared with each file the window reads, by file identity where one is known and by absolute
 * path otherwise, and a match is refused with a message.
 */
#include "workbench/csv_export.h"

#include <QFileInfo>
#include <QObject>
#include <QSaveFile>
#include <QStringList>

#include "results/csv_rows.h"
#include "results/record.h"
#include "results/test_match.h"
#include "workbench/live_file.h"

namespace qvox::workbench {

std::string csvText(const results::RecordStore& store, const std::vector<std::size_t>& records) {
    std::string out;
    // About 120 bytes a row plus 200 for the header, to spare regrowth; the text still grows past
    // this when needed.
    out.reserve(records.size() * 120 + 200);
    results::appendCsvHeader(out);
    std::vector<std::string> fileFields;
    // Each file name is made a CSV field once here and reused by file index for all of its rows.
    for (const std::string& f : store.files()) fileFields.push_back(results::csvTextField(f));
    for (const std::size_t i : records) {
        const results::StoredRecord& r = store[i];
        // The reader takes scores without leading zeros, so their decimal
        // text is the text stored in the line.
        const std::string raw = std::to_string(r.raw);
        const std::string adjusted = std::to_string(r.adjusted);
        results::RecordFields fields;
        fields.identity = store.identity(i);
        fields.rawText = raw;
        fields.adjustedText = adjusted;
        fields.label = store.label(i);
        fields.raw = r.raw;
        fields.adjusted = r.adjusted;
        fields.counts = store.counts(i);
        // Test fields are written only for a record with a known code (code >= 0); its finish time
        // becomes UTC text only when it too is known, otherwise the code goes out with an empty
        // time.
        const std::string test =
            r.code >= 0 ? results::testFieldsText(r.finished >= 0 ? results::utcText(r.finished) : std::string(), r.code)
                        : std::string();
        results::appendCsvRow(out, fileFields[r.file], r.line, fields, test);
    }
    return out;
}

bool sameFile(const QString& a, const QString& b) {
    const FileIdentity x = identityOf(a);
    // An inode of 0 is taken as no identity known, and the two absolute paths are compared
    // instead; that comparison does not resolve links.
    if (x.inode != 0) return x == identityOf(b);
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QString openFileRefusal(const QString& path) {
    return QObject::tr("%1 is open in this window; choose another name.").arg(path);
}

QString openAsResults(const QString& path, const QStringList& readOnly) {
    for (const QString& open : readOnly)
        if (sameFile(path, open)) return openFileRefusal(path);
    return {};
}

QString writeCsvFile(const QString& path, const std::string& text, const QStringList& readOnly) {
    if (QString refused = openAsResults(path, readOnly); !refused.isEmpty()) return refused;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // A short write cancels the save, so any file already at path is left as it was; the reason is
    // read before cancelWriting.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit replaces the target, and a failed commit leaves the old file in place.
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace qvox::workbench
