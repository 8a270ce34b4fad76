#include "workbench/class_table.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "workbench/results_model.h"

namespace qvox::workbench {

ClassTable::ClassTable(ResultsModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      filter_(new QLineEdit(this)),
      attempts_(new QComboBox(this)),
      view_(new QTableView(this)),
      count_(new QLabel(this)),
      filterDelay_(new QTimer(this)) {
    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(tr("&Filter by identity:"), this);
    label->setBuddy(filter_);
    filter_->setObjectName(QStringLiteral("identityFilter"));
    filter_->setClearButtonEnabled(true);
    filter_->setPlaceholderText(tr("part of a name"));
    filter_->setToolTip(tr("Shows only the records whose identity contains this text (case is ignored)"));
    count_->setObjectName(QStringLiteral("recordCount"));
    attempts_->setObjectName(QStringLiteral("attemptFilter"));
    attempts_->addItems({tr("All attempts"), tr("First attempt only"), tr("Latest attempt only")});
    attempts_->setToolTip(tr("A name that comes more than once in a file is a retake: show every attempt, each "
                             "taker's first, or each taker's latest"));
    auto* attemptsLabel = new QLabel(tr("&Retakes:"), this);
    attemptsLabel->setBuddy(attempts_);
    bar->addWidget(label);
    bar->addWidget(filter_, 1);
    bar->addWidget(attemptsLabel);
    bar->addWidget(attempts_);
    bar->addWidget(count_);

    view_->setObjectName(QStringLiteral("classTable"));
    view_->setModel(&model_);
    view_->setSortingEnabled(true);
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    // Rows of one height need no measuring: a million rows scroll at once.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->horizontalHeader()->setSectionsMovable(true);
    // The flags say whom to look at: keep them in sight beside the scores.
    view_->horizontalHeader()->moveSection(static_cast<int>(Column::Flags), static_cast<int>(Column::WordList));
    // When and which form: beside the name, as a teacher reads a register.
    for (const Column c : {Column::Attempt, Column::Code, Column::Finished})
        view_->horizontalHeader()->moveSection(view_->horizontalHeader()->visualIndex(static_cast<int>(c)),
                                               view_->horizontalHeader()->visualIndex(static_cast<int>(Column::Identity)) + 1);
    view_->setToolTip(QString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    setTabOrder(filter_, view_);

    // Filtering a million rows takes a moment: wait for a pause in the typing.
    filterDelay_->setSingleShot(true);
    filterDelay_->setInterval(200);
    connect(filter_, &QLineEdit::textChanged, filterDelay_, qOverload<>(&QTimer::start));
    connect(filterDelay_, &QTimer::timeout, this, [this] { model_.setIdentityFilter(filter_->text()); });
    connect(attempts_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { model_.setAttemptFilter(static_cast<ResultsModel::Attempts>(index)); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ClassTable::selectionChanged);
    // Columns are measured when other records come in, not at every reset a
    // filter makes: measuring takes a moment, and a width the user set stays.
    connect(&model_, &ResultsModel::recordsReplaced, this, [this] { columnsMeasured_ = false; });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        updateCount();
        if (!columnsMeasured_) updateColumns();
        emit selectionChanged();
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &ClassTable::updateCount);
    // A column that comes into use while the files are followed (the first
    // finish time, the first retake) shows when it does.
    auto showNewColumns = [this] {
        auto hidden = [this](Column c) { return view_->isColumnHidden(static_cast<int>(c)); };
        if (hidden(Column::Finished) == model_.hasTests() || hidden(Column::Attempt) == model_.hasRetakes())
            updateColumns();
    };
    connect(&model_, &QAbstractItemModel::rowsInserted, this, showNewColumns);
    connect(&model_, &QAbstractItemModel::dataChanged, this, showNewColumns);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!columnsMeasured_) updateColumns();
        emit selectionChanged();
    });
    updateCount();
    updateColumns();
}

void ClassTable::updateColumns() {
    view_->setColumnHidden(static_cast<int>(Column::File), model_.store().files().size() < 2);
    view_->setColumnHidden(static_cast<int>(Column::Finished), !model_.hasTests());
    view_->setColumnHidden(static_cast<int>(Column::Code), !model_.hasTests());
    view_->setColumnHidden(static_cast<int>(Column::Attempt), !model_.hasRetakes());
    // Widths from the header and a sample of rows, never from a million.
    QHeaderView* header = view_->horizontalHeader();
    header->setResizeContentsPrecision(200);
    for (int c = 0; c < kColumnCount; ++c)
        if (!view_->isColumnHidden(c)) view_->resizeColumnToContents(c);
    header->resizeSection(static_cast<int>(Column::Identity),
                          std::clamp(header->sectionSize(static_cast<int>(Column::Identity)), 140, 280));
    header->resizeSection(static_cast<int>(Column::Flags),
                          std::clamp(header->sectionSize(static_cast<int>(Column::Flags)), 90, 320));
    // A large class filtered on opening has no row yet: measured again when rows come.
    columnsMeasured_ = model_.rowCount() > 0;
}

void ClassTable::updateCount() {
    const auto all = static_cast<int>(model_.store().size());
    const auto shown = static_cast<int>(model_.visibleRecords().size());
    count_->setText(shown == all ? (all == 1 ? tr("1 record") : tr("%1 records").arg(all))
                                 : (all == 1 ? tr("%1 of 1 record").arg(shown) : tr("%1 of %2 records").arg(shown).arg(all)));
}

std::vector<std::size_t> ClassTable::selectedRecords() const {
    std::vector<std::size_t> records;
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::vector<int> sorted;
    sorted.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& i : rows) sorted.push_back(i.row());
    std::sort(sorted.begin(), sorted.end());
    for (const int r : sorted) records.push_back(model_.recordAt(r));
    return records;
}

}  // namespace qvox::workbench
