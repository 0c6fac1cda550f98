/*
 * Counts the key events that arrive on the touch-debug channel and shows each count beside a check
 * box. The constructor makes a row for each requested code that has a name in kKeyEvents; the
 * model's feedRemoteKeyPress signal then drives on_remote_key_event(), which updates the matching
 * row. The three buttons go through choose(), which stores the action and accepts the dialog,
 * while reject() stores SelectLevel, so action() is meaningful once the dialog has closed.
 */
#include "record/touch/KeyTouchDetectDialog.h"

#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

struct KeyEventName
{
    int code;
    const char* text;
};

// Codes are found by value, not by position, so the gap between 5 and 10 does no harm. The texts
// are only marked for translation here; eventText() translates them at each call, and its context
// string must match the one used here.
const KeyEventName kKeyEvents[] = {
    {0, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "single click")},
    {1, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "long press")},
    {2, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "press and hold")},
    {3, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "long press and release")},
    {4, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "double click")},
    {5, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "triple click")},
    {10, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "touch")},
    {11, QT_TRANSLATE_NOOP("KeyTouchDetectDialog", "release")},
};

// Gives the untranslated text, or null for a code without an entry. The constructor uses the null
// to leave such codes out.
const char* eventSource(int code)
{
    for (const KeyEventName& e : kKeyEvents) {
        if (e.code == code)
            return e.text;
    }
    return nullptr;
}

QPushButton* button(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

KeyTouchDetectDialog::KeyTouchDetectDialog(int level, const std::vector<int>& events, QWidget* parent)
    : KeyTouchDetectDialog(GlobalModel::instance(), level, events, parent)
{
}

KeyTouchDetectDialog::KeyTouchDetectDialog(GlobalModel* model, int level, const std::vector<int>& events,
                                           QWidget* parent)
    : QDialog(parent), m_level(level)
{
    setObjectName(QStringLiteral("KeyTouchDetectDialog"));
    resize(400, 398);
    auto* gridLayout_2 = new QGridLayout(this);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout_2->addLayout(gridLayout, 0, 0);

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumHeight(20);
    gridLayout->addWidget(label, 0, 0);
    labelCurrentLevel = new QLabel(this);
    labelCurrentLevel->setObjectName(QStringLiteral("labelCurrentLevel"));
    gridLayout->addWidget(labelCurrentLevel, 1, 0);
    labelStatus = new QLabel(this);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setFont(QFont(QStringLiteral("Arial"), 20));
    labelStatus->setAlignment(Qt::AlignCenter);
    labelStatus->setMinimumHeight(60);
    gridLayout->addWidget(labelStatus, 2, 0);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* gridLayout_4 = new QGridLayout(groupBox);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    layoutEvents = new QGridLayout;
    layoutEvents->setObjectName(QStringLiteral("layoutEvents"));
    gridLayout_4->addLayout(layoutEvents, 0, 0);
    gridLayout->addWidget(groupBox, 3, 0);
    btnOK = button(this, "btnOK");
    gridLayout->addWidget(btnOK, 4, 0);
    btnSelectLevel = button(this, "btnSelectLevel");
    gridLayout->addWidget(btnSelectLevel, 5, 0);
    btnRecalibration = button(this, "btnRecalibration");
    gridLayout->addWidget(btnRecalibration, 6, 0);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0);

    // With a null model the dialog still opens and its buttons work, but no event reaches it.
    if (model)
        connect(model, &GlobalModel::feedRemoteKeyPress, this, &KeyTouchDetectDialog::on_remote_key_event);
    for (int code : events) {
        if (!eventSource(code))
            continue;
        KeyEventRow row;
        row.code = code;
        row.checkBox = new QCheckBox(groupBox);
        row.countLabel = new QLabel(groupBox);
        // The row number comes from the rows kept so far, so skipped codes leave no gap: events
        // {0, 7, 10} give grid rows 0 and 1.
        const int r = int(m_rows.size());
        layoutEvents->addWidget(row.checkBox, r, 0);
        layoutEvents->addWidget(row.countLabel, r, 1);
        // The row is copied with plain pointers; both widgets belong to groupBox through Qt's
        // parent ownership and die with it.
        m_rows.push_back(row);
    }
    connect(btnOK, &QPushButton::clicked, this, &KeyTouchDetectDialog::on_btnOK_clicked);
    connect(btnSelectLevel, &QPushButton::clicked, this, &KeyTouchDetectDialog::on_btnSelectLevel_clicked);
    connect(btnRecalibration, &QPushButton::clicked, this, &KeyTouchDetectDialog::on_btnRecalibration_clicked);
    // Has to come after all widgets and rows exist, since it writes the text of each of them.
    retranslateUi();
}

QString KeyTouchDetectDialog::eventText(int code)
{
    const char* source = eventSource(code);
    return source ? QCoreApplication::translate("KeyTouchDetectDialog", source) : QString();
}

void KeyTouchDetectDialog::retranslateUi()
{
    setWindowTitle(tr("按键检测"));
    label->setText(tr("请随机触摸按键，确定灵敏度级别"));
    labelCurrentLevel->setText(tr("current level %1").arg(m_level));
    btnOK->setText(tr("OK"));
    btnSelectLevel->setText(tr("Select Level"));
    btnRecalibration->setText(tr("Recalibration"));
    for (const KeyEventRow& row : m_rows)
        row.checkBox->setText(eventText(row.code));
}

void KeyTouchDetectDialog::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, so an open dialog switches
    // its language at once.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void KeyTouchDetectDialog::choose(Action action)
{
    // Stored before accept(), which emits the dialog's finishing signals; a receiver that reads
    // action() then sees the new value.
    m_action = action;
    accept();
}

void KeyTouchDetectDialog::on_btnOK_clicked()
{
    choose(Ok);
}

void KeyTouchDetectDialog::on_btnSelectLevel_clicked()
{
    choose(SelectLevel);
}

void KeyTouchDetectDialog::on_btnRecalibration_clicked()
{
    choose(Recalibration);
}

void KeyTouchDetectDialog::reject()
{
    // Without this a dismissed dialog would still report the initial Ok. It is set before the base
    // call because that call emits the rejection signals.
    m_action = SelectLevel;
    QDialog::reject();
}

// Here key is an event code from kKeyEvents. Events of other channels, and codes that have no row,
// change nothing.
void KeyTouchDetectDialog::on_remote_key_event(int channel, int key)
{
    if (channel != DeviceChannel::kTouchDebug)
        return;
    for (KeyEventRow& row : m_rows) {
        if (row.code != key)
            continue;
        ++row.count;
        row.countLabel->setText(tr("trigger count: %1").arg(row.count));
        // The tick marks an event that has fired at least once; later events do not clear it.
        row.checkBox->setChecked(true);
        // Takes the name from the check box, so the status line uses the language the row is shown
        // in.
        labelStatus->setText(tr("event: %1").arg(row.checkBox->text()));
        // Stops at the first match: a code requested twice gets two rows, and the first one does
        // the counting.
        return;
    }
}
