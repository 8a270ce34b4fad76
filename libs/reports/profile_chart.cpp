/*
 * Turns stored records and class statistics into the data for the profile bar chart. The
 * categories are the bands from level 1 up, then pseudo-words. Each selected taker becomes one
 * series of yes rates, up to kMostProfileSeries of them, and a lone taker also gets an adjusted
 * series. The class mean, with one SD as spread, is the reference series. shareScale then gives
 * several such charts one common value range, so that charts drawn side by side compare.
 */
#include "reports/profile_chart.h"

#include <QObject>
#include <cmath>
#include <limits>

#include "reports/score_texts.h"

namespace qvox::reports {

QString displayIdentity(const results::RecordStore& store, std::size_t record) {
    // As typed where the item log kept it: a name in another script reads
    // as its taker wrote it, not as the results file's code page lost it.
    const QString name = QString::fromStdString(store.shownName(record)).trimmed();
    // A name that is empty or only spaces after trimming shows as "(no name)".
    return name.isEmpty() ? QObject::tr("(no name)") : name;
}

charts::BarChartData profileChart(const results::RecordStore& store, const results::ClassStats& stats,
                                  const std::vector<std::size_t>& records) {
    charts::BarChartData d;
    for (int level = 1; level < kLevels; ++level) d.categories << bandName(level);
    d.categories << QObject::tr("Pseudo-words (false alarms)");
    d.valueTitle = QObject::tr("Answered yes (%)");
    d.categoryTitle = QObject::tr("Frequency band (20 items each)");
    d.emptyText = QObject::tr("No records yet");

    // Series colours follow the selection order, so the k-th selected taker keeps the same colour
    // whatever is drawn after it.
    for (std::size_t k = 0; k < records.size() && k < kMostProfileSeries; ++k) {
        const std::size_t r = records[k];
        charts::Series s;
        s.name = displayIdentity(store, r);
        s.color = charts::seriesColor(static_cast<int>(k));
        const LevelCounts counts = store.counts(r);
        // The values are taken in results::kProfileLevels order, which has to match the order of
        // the categories built above.
        for (const int level : results::kProfileLevels) s.values.push_back(results::ratePercent(counts[static_cast<std::size_t>(level)]));
        d.series.push_back(std::move(s));
    }
    if (records.size() == 1) {
        const std::size_t r = records.front();
        const LevelCounts adjusted = adjustedCounts(store.counts(r));
        charts::Series s;
        s.name = QObject::tr("adjusted (less the false alarms)");
        // The adjusted series is a lighter shade of the first series' colour, which ties it to its
        // taker. The pseudo category gets NaN, leaving a gap, because adjusted counts have no
        // false-alarm value.
        s.color = charts::seriesColor(0).lighter(165);
        for (const int level : results::kProfileLevels)
            s.values.push_back(level == 0 ? std::numeric_limits<double>::quiet_NaN()
                                          : results::ratePercent(adjusted[static_cast<std::size_t>(level)]));
        d.series.push_back(std::move(s));
        d.valueLabels = true;
        d.title = QObject::tr("Profile of %1").arg(displayIdentity(store, r));
    } else if (records.empty()) {
        d.title = QObject::tr("Class profile (select takers in the table to compare)");
    } else if (records.size() > kMostProfileSeries) {
        d.title =
            QObject::tr("Profile of the first %1 of %2 selected takers").arg(kMostProfileSeries).arg(records.size());
    } else {
        d.title = QObject::tr("Profile of %1 selected takers").arg(records.size());
    }
    // This tests the full selection, not the series actually drawn: 7 selected takers already
    // switch the chart to lines.
    if (records.size() > kMostBarSeries) d.kind = charts::BarChartData::Kind::Lines;

    if (stats.records() > 0) {
        charts::Series mean;
        mean.name = stats.records() > 1 ? QObject::tr("class mean ± 1 SD (%1 records)").arg(stats.records())
                                        : QObject::tr("class mean (1 record)");
        for (const int level : results::kProfileLevels) {
            const results::Distribution& dist = stats.levelRate(level);
            mean.values.push_back(dist.mean().value_or(std::numeric_limits<double>::quiet_NaN()));
            // A missing mean becomes NaN, so that band is skipped. A missing SD becomes 0, which
            // draws no spread.
            mean.spread.push_back(dist.sd().value_or(0));
        }
        d.reference = std::move(mean);
    }
    return d;
}

void shareScale(std::vector<charts::BarChartData>& list) {
    // The range starts at 0–100 so a rate axis always shows the full percentage scale; it only
    // grows past that. It also grows to each chart's own bounds and to every value, but not to
    // mean ± SD, and NaN values are skipped. Example: one chart holding 105 gives every chart a
    // maximum of 105.
    double low = 0, high = 100;
    // As the chart widens its axis: by the values, not by their spread.
    auto widen = [&](const charts::Series& s) {
        for (const double v : s.values) {
            if (std::isnan(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    for (const charts::BarChartData& d : list) {
        low = std::min(low, d.minValue);
        high = std::max(high, d.maxValue);
        for (const charts::Series& s : d.series) widen(s);
        if (d.reference) widen(*d.reference);
    }
    for (charts::BarChartData& d : list) {
        d.minValue = low;
        d.maxValue = high;
    }
}

}  // namespace qvox::reports
