#include "widgets/Spoiler.h"

#include "platform/DocumentOpener.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>

Spoiler::Spoiler(const QString& title, const QString& helpFileName, int animationMs, QWidget* parent)
    : QWidget(parent), m_heightAnimation(this), m_animationMs(animationMs)
{
    m_headerButton.setObjectName(QStringLiteral("headerButton"));
    m_headerRule.setObjectName(QStringLiteral("headerRule"));
    m_heightAnimation.setObjectName(QStringLiteral("heightAnimation"));
    m_bodyArea.setObjectName(QStringLiteral("bodyArea"));
    m_helpLink.setObjectName(QStringLiteral("helpLink"));

    m_headerButton.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_headerButton.setArrowType(Qt::RightArrow);
    m_headerButton.setText(title);
    m_headerButton.setCheckable(true);
    m_headerButton.setChecked(false);

    if (!helpFileName.isEmpty()) {
        m_helpLink.setText(QStringLiteral("<a href='%1'>%2</a>").arg(helpPath(helpFileName), tr("Help")));
        m_helpLink.setContentsMargins(0, 0, 0, -2);
        connect(&m_helpLink, &QLabel::linkActivated, this, &Spoiler::openHelp);
    }
    m_helpLink.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_headerRule.setFrameShape(QFrame::HLine);
    m_headerRule.setFrameShadow(QFrame::Sunken);
    m_headerRule.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    m_bodyArea.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bodyArea.setMaximumHeight(0);
    m_bodyArea.setMinimumHeight(0);

    // The group owns its animations; the body's own height comes last.
    m_heightAnimation.addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    m_heightAnimation.addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    m_heightAnimation.addAnimation(new QPropertyAnimation(&m_bodyArea, "maximumHeight"));

    m_sectionLayout.setVerticalSpacing(0);
    m_sectionLayout.setContentsMargins(0, 0, 0, 0);
    m_sectionLayout.addWidget(&m_headerButton, 0, 0, 1, 1, Qt::AlignLeft);
    m_sectionLayout.addWidget(&m_helpLink, 0, 1, 1, 1, Qt::AlignLeft);
    m_sectionLayout.addWidget(&m_headerRule, 0, 3, 1, 1);
    m_sectionLayout.addWidget(&m_bodyArea, 1, 0, 1, 4);
    setLayout(&m_sectionLayout);

    connect(&m_headerButton, &QToolButton::toggled, this, &Spoiler::onToggled);
    // One made in its place stays there: its sheets come now, before its body.
    if (parent)
        ensureSheets();
}

Spoiler::~Spoiler()
{
    // The animations point at this widget and at the body, which die before
    // the group as members go down.
    m_heightAnimation.stop();
}

void Spoiler::setContentLayout(QLayout* layout)
{
    delete m_bodyArea.layout();
    m_bodyArea.setLayout(layout);
    // Measuring polishes the body. A section not yet polished is measured when it is, in
    // the place it is shown in: polished here, its widgets would be polished again when
    // the section moves into its page. It opens now all the same; only the heights and
    // the opening wait for the measure.
    m_measurePending = !testAttribute(Qt::WA_WState_Polished);
    if (!m_measurePending)
        measure();
    if (!m_headerButton.isChecked())
        m_headerButton.setChecked(true);
}

bool Spoiler::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Polish) {
        ensureSheets();
        if (m_measurePending) {
            m_measurePending = false;
            measure();
            if (m_openingPending)
                m_heightAnimation.start();
        }
        m_openingPending = false;
    }
    return handled;
}

QSize Spoiler::sizeHint() const
{
    const_cast<Spoiler*>(this)->ensureSheets();
    return QWidget::sizeHint();
}

QSize Spoiler::minimumSizeHint() const
{
    const_cast<Spoiler*>(this)->ensureSheets();
    return QWidget::minimumSizeHint();
}

void Spoiler::ensureSheets()
{
    // A section made without a parent takes the parts' sheets when it is first polished
    // or measured: a widget with a sheet of its own re-polishes all it holds each time
    // it moves into a parent, and such a section is filled apart and moved afterwards.
    if (!m_headerButton.styleSheet().isEmpty())
        return;
    m_headerButton.setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    m_bodyArea.setStyleSheet(QStringLiteral("QScrollArea { background-color: white; border: none; }"));
}

void Spoiler::measure()
{
    m_collapsedHeight = sizeHint().height() - m_bodyArea.maximumHeight();
    refreshContentHeight();
}

void Spoiler::refreshContentHeight()
{
    if (m_measurePending)
        return; // the polish measures it all
    QLayout* layout = m_bodyArea.layout();
    const int contentHeight = layout ? layout->sizeHint().height() : 0;
    const int last = m_heightAnimation.animationCount() - 1;
    for (int i = 0; i <= last; ++i) {
        auto* animation = static_cast<QPropertyAnimation*>(m_heightAnimation.animationAt(i));
        animation->setDuration(m_animationMs);
        if (i < last) {
            animation->setStartValue(m_collapsedHeight);
            animation->setEndValue(m_collapsedHeight + contentHeight);
        } else {
            animation->setStartValue(0);
            animation->setEndValue(contentHeight);
        }
    }
    // A running animation goes to the new ends by itself.
    if (m_headerButton.isChecked() && m_heightAnimation.state() == QAbstractAnimation::Stopped) {
        setMinimumHeight(m_collapsedHeight + contentHeight);
        setMaximumHeight(m_collapsedHeight + contentHeight);
        m_bodyArea.setMaximumHeight(contentHeight);
    }
}

void Spoiler::setExpanded(bool expanded)
{
    if (m_headerButton.isChecked() != expanded)
        m_headerButton.setChecked(expanded);
}

void Spoiler::onToggled(bool checked)
{
    m_headerButton.setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
    m_heightAnimation.setDirection(checked ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // Before the measure the animation has no heights to run between.
    m_openingPending = m_measurePending && checked;
    if (!m_measurePending)
        m_heightAnimation.start();
}

QString Spoiler::helpPath(const QString& fileName)
{
    // QDir::filePath keeps an absolute name as it is.
    return QDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("helpdoc"))).filePath(fileName);
}

void Spoiler::openHelp(const QString& link)
{
    const QString path = helpPath(link);
    if (QFile::exists(path)) {
        if (!openLocalDocument(path))
            Prompt::instance().information(this, tr("Failed to open help file"),
                                           tr("May be you don't have pdf reader installed"));
    } else {
        Prompt::instance().warning(this, tr("file not exists"),
                                   tr("document %1 not exists, check if your installation if complete").arg(path));
    }
}
