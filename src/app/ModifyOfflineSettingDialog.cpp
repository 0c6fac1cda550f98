/*
 * Edits the segment counts of a JSON chip configuration in a modal dialog, with one spin box per
 * entry of "eq_groups". setChipConfig stores the object, buildBoxes turns it into boxes once, each
 * spin box mirrors its value into m_counts, and accept copies the counts into the stored object,
 * which chipConfig then returns. The position of an entry in "eq_groups" is also its index in
 * m_counts and m_countBoxes, so the three must stay in step. The configuration therefore has to be
 * set before the boxes are built.
 */
#include "app/ModifyOfflineSettingDialog.h"

#include "model/GlobalModel.h"
#include "widgets/FormParts.h"
#include "widgets/ShellGlobals.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Chinese configuration texts are shown as they are in the Chinese interface,
// otherwise through the reverse table.
QString configText(const QString& text)
{
    if (isChineseUi())
        return text;
    // Without a model there is no reverse table to ask, so the text is shown unchanged.
    const GlobalModel* model = GlobalModel::instance();
    return model ? model->reverseTranslate(text) : text;
}

// Missing, non-integer or out-of-range numbers read as 0.
int intField(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // The range test has to come before the cast, because converting a double that does not fit an
    // int is undefined. Written as a negated "inside" test, it refuses NaN as well.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return 0;
    // The cast drops the fraction, so only whole numbers compare equal: 12.0 gives 12, while 12.5
    // is compared with 12 and reads as 0.
    return d == static_cast<double>(static_cast<int>(d)) ? static_cast<int>(d) : 0;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    // Texts from a file: never read as rich text.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Sets up only the fixed parts. The configuration is not known yet, so the scroll area starts with
// an empty layout that buildBoxes fills.
ModifyOfflineSettingDialog::ModifyOfflineSettingDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ModifyOfflineSettingDialog"));
    resize(473, 380);
    auto* grid = new QGridLayout(this);
    m_label = namedChild<QLabel>(this, "label");
    m_label->setStyleSheet(QStringLiteral("background-color: yellow"));
    // The group boxes scroll: a chip configuration with many EQ groups is taller than
    // any screen, and OK and Cancel must stay in reach.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // The inner widget follows the width of the viewport. With the horizontal scroll bar off,
    // boxes wider than that would be cut, which is why fitTo asks for their full width.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* boxes = new QWidget(m_scrollArea);
    m_layout = new QVBoxLayout(boxes);
    m_layout->setObjectName(QStringLiteral("layout"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setWidget(boxes);
    m_btnOK = namedChild<QPushButton>(this, "btnOK");
    m_btnCancel = namedChild<QPushButton>(this, "btnCancel");
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_scrollArea, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    grid->addWidget(m_btnOK, 4, 0);
    grid->addWidget(m_btnCancel, 4, 1);
    retranslateUi();
    // Connected to the class's own accept, which stores the counts before the dialog closes;
    // Cancel goes straight to reject and leaves m_data as it was.
    connect(m_btnOK, &QPushButton::clicked, this, &ModifyOfflineSettingDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ModifyOfflineSettingDialog::retranslateUi()
{
    setWindowTitle(tr("Modify UI Settings"));
    m_label->setText(tr("Segment count should not bigger than max count in SDK"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
}

void ModifyOfflineSettingDialog::setChipConfig(const QJsonObject& data)
{
    m_data = data;
}

QSpinBox* ModifyOfflineSettingDialog::countBox(int i) const
{
    return i >= 0 && i < static_cast<int>(m_countBoxes.size()) ? m_countBoxes[static_cast<size_t>(i)] : nullptr;
}

void ModifyOfflineSettingDialog::buildBoxes()
{
    // A second pass would append another set of boxes to the layout. The flag lets a caller run
    // buildBoxes first and buildAndExec later, and tells accept that m_counts holds real values.
    if (m_built)
        return;
    m_built = true;

    struct ModeUse
    {
        QString name;
        std::vector<int> groups;
    };
    std::vector<ModeUse> modes;
    for (const QJsonValue& m : m_data.value(QLatin1String("modes")).toArray()) {
        const QJsonObject mode = m.toObject();
        ModeUse use;
        use.name = mode.value(QLatin1String("name")).toString();
        // An id that is no number becomes 0, the same value that intField gives a group entry
        // without a usable id.
        for (const QJsonValue& g : mode.value(QLatin1String("groups")).toArray())
            use.groups.push_back(g.isDouble() ? g.toInt() : 0);
        modes.push_back(std::move(use));
    }

    const QJsonArray groups = m_data.value(QLatin1String("eq_groups")).toArray();
    // Both vectors get their full size before the loop, so the index captured by each spin box's
    // lambda is valid from the start.
    m_counts.assign(static_cast<size_t>(groups.size()), 0);
    m_countBoxes.assign(static_cast<size_t>(groups.size()), nullptr);
    for (int i = 0; i < groups.size(); ++i) {
        const QJsonObject entry = groups.at(i).toObject();
        const int id = intField(entry, "id");
        // The cast to unsigned is for the hexadecimal form: id 32 is titled "EQ 0x20", and a
        // negative id shows its bit pattern instead of a minus sign.
        auto* box = new QGroupBox(tr("EQ 0x%1").arg(static_cast<uint>(id), 0, 16), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(tr("Segement Count"), box), 0, 0);
        auto* spin = new QSpinBox(box);
        spin->setRange(kMinSegments, kMaxSegments);
        // setValue clamps to the range set above: a count of 40 becomes 32, and a missing count,
        // read as 0, becomes 1.
        spin->setValue(intField(entry, "count"));
        grid->addWidget(spin, 0, 1);
        const QString tips = entry.value(QLatin1String("tips")).toString();
        if (!tips.isEmpty()) {
            QLabel* tip = plainLabel(configText(tips), box);
            tip->setStyleSheet(QStringLiteral("background-color: red"));
            grid->addWidget(tip, 1, 0, 2, 1);
        }
        for (const ModeUse& mode : modes) {
            if (std::find(mode.groups.begin(), mode.groups.end(), id) == mode.groups.end())
                continue;
            // rowCount is the first row below everything placed so far, so each mode gets its own
            // line. With a tip spanning rows 1 and 2 the first mode lands in row 3, without one in
            // row 1.
            grid->addWidget(plainLabel(tr("Use in mode: %1").arg(configText(mode.name)), box), grid->rowCount(), 0,
                            1, 2);
        }
        // What the box shows (the count clamped to its range) is what gets written.
        m_counts[static_cast<size_t>(i)] = spin->value();
        // Connected after setValue, so the starting value raises no call here and had to be stored
        // by hand just above.
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, i](int value) { m_counts[static_cast<size_t>(i)] = value; });
        m_countBoxes[static_cast<size_t>(i)] = spin;
        m_layout->addWidget(box);
    }
    m_layout->addStretch();
}

int ModifyOfflineSettingDialog::buildAndExec()
{
    buildBoxes();
    // The dialog has not been shown yet, so the parent's screen decides the size; without a parent
    // it is the primary screen.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        fitTo(screen->availableGeometry());
    return exec();
}

void ModifyOfflineSettingDialog::fitTo(const QRect& available)
{
    // Room for the title bar and frame that the window system adds.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth)
        + style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The lower bound wins over the screen: on a very small screen the dialog keeps its minimum
    // height.
    const int maxHeight = std::max(minimumSizeHint().height(), available.height() - frame);
    // As tall as every box needs, up to the screen; the rest scrolls. The boxes' width
    // keeps clear of the scroll bar.
    const QWidget* boxes = m_scrollArea->widget();
    // The scroll area's own size hint is capped and says little about its content. It is taken out
    // of the dialog's hint and replaced by the full height of the boxes; the width below works the
    // same way.
    const int wanted = sizeHint().height() - m_scrollArea->sizeHint().height() + boxes->sizeHint().height();
    const int wantedWidth = sizeHint().width() - m_scrollArea->sizeHint().width() + boxes->sizeHint().width()
        + m_scrollArea->verticalScrollBar()->sizeHint().width();
    // The dialog grows but does not shrink below its current size unless the screen demands it.
    // With maxHeight 1000 and a current height of 380, a wanted 1500 gives 1000, and a wanted 300
    // stays at 380.
    resize(std::min(std::max(width(), wantedWidth), available.width()), std::min(std::max(wanted, height()), maxHeight));
}

void ModifyOfflineSettingDialog::accept()
{
    const QJsonArray groups = m_data.value(QLatin1String("eq_groups")).toArray();
    QJsonArray edited;
    for (int i = 0; i < groups.size() && i < static_cast<int>(m_counts.size()); ++i) {
        // The entry is copied whole and only "count" is replaced, so id, tips and any other fields
        // survive.
        QJsonObject entry = groups.at(i).toObject();
        entry.insert(QStringLiteral("count"), m_counts[static_cast<size_t>(i)]);
        edited.append(entry);
    }
    // Before the boxes are built m_counts is empty and so is edited; writing it then would wipe
    // out the stored groups.
    if (m_built)
        m_data.insert(QStringLiteral("eq_groups"), edited);
    QDialog::accept();
}
